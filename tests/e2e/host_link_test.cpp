// Start-up and unload of the real plug-in beside each stand-in host.

#include "harness/harness.h"
#include "scenario_matchers.h"

#include <varleck_version.h>

#include <gtest/gtest.h>

#include <regex>

#include <windows.h>

namespace {

using Names = std::vector<std::string>;

TEST(HostLink, WithoutHostThePluginIsInert) {
    ScenarioOptions options;
    options.host = "";
    options.install_icons = false;
    Scenario game(options);
    game.start();
    ASSERT_TRUE(game.plugin_loaded());
    game.run_frames(10);
    EXPECT_FALSE(std::filesystem::exists(game.data_folder()));
    EXPECT_FALSE(std::filesystem::exists(binary_folder() / "Varleck"));
    game.unload(); // and unloading it touches nothing either
}

TEST(HostLink, CompleteHostStartsAndSaysSo) {
    // The version the log names is CMake's project version, in its three numbers.
    EXPECT_TRUE(std::regex_match(VARLECK_VERSION, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
    Scenario game;
    game.start();
    EXPECT_EQ(call_names(game.calls()), Names{"scriptRegister"});
    game.run_frames(3);
    EXPECT_EQ(game.log_lines(),
              (Names{"loaded, version " VARLECK_VERSION ", in ViceHook", "11 of 11 icons"}));
    EXPECT_EQ(game.notifications(), Names{"Varleck on"});
    EXPECT_EQ(game.host().keyboard_handler_count(), 1);

    // Twelve required natives, the three that allow writing and the meters' hiding, once each.
    auto calls = game.calls();
    EXPECT_EQ(count_calls(calls, HostCallKind::native_exists), 16);
    // Before a story, a frame reads the controller and yields.
    auto frame = game.last_frame_calls();
    EXPECT_EQ(call_names(frame), (Names{"getPadState", "scriptWait"}));
    EXPECT_EQ(frame.back().value, 0u);
}

TEST(HostLink, EveryVariantWithTheRequiredExportsStarts) {
    struct Case {
        const char* host;
        const char* start_line;
        const char* icons_line;
    } cases[] = {
        {"complete", "loaded, version " VARLECK_VERSION ", in ViceHook", "11 of 11 icons"},
        {"vise", "loaded, version " VARLECK_VERSION ", in VISE", "0 of 11 icons"},
        {"no_optional", "loaded, version " VARLECK_VERSION ", in ViceHook", "0 of 11 icons"},
        {"texture_no_image", "loaded, version " VARLECK_VERSION ", in ViceHook", "0 of 11 icons"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        ScenarioOptions options;
        options.host = c.host;
        Scenario game(options);
        game.start();
        game.run_frames(2);
        EXPECT_EQ(game.log_lines(), (Names{c.start_line, c.icons_line}));
        EXPECT_EQ(game.notifications(), Names{"Varleck on"});
    }
}

TEST(HostLink, HostWithoutBlockGameInputGetsNoScript) {
    ScenarioOptions options;
    options.host = "no_block_input";
    Scenario game(options);
    game.start();
    game.run_frames(20);
    EXPECT_EQ(game.log_lines(), Names{"ViceHook 0.6.0 or later is needed"});
    EXPECT_TRUE(game.calls().empty());
    EXPECT_EQ(game.host().script_count(), 0);

    // Unloading still hands back what the host might hold, since it bound scriptUnregister.
    game.unload();
    EXPECT_EQ(call_names(game.calls()), (Names{"keyboardHandlerUnregister", "scriptUnregister"}));
}

TEST(HostLink, ExplicitUnloadTakesBackHandlerThenScript) {
    Scenario game;
    game.start();
    game.run_frames(5);
    game.clear_calls();
    game.unload();
    EXPECT_EQ(call_names(game.calls()), (Names{"keyboardHandlerUnregister", "scriptUnregister"}));
    EXPECT_EQ(game.host().script_count(), 0);
    EXPECT_EQ(game.host().keyboard_handler_count(), 0);
    // The host goes on with its frames without us.
    game.run_frames(5);
    EXPECT_TRUE(game.last_frame_calls().empty());
}

TEST(HostLink, UnloadBeforeTheFirstFrameIsClean) {
    Scenario game;
    game.start();
    game.unload();
    EXPECT_EQ(call_names(game.calls()),
              (Names{"scriptRegister", "keyboardHandlerUnregister", "scriptUnregister"}));
    EXPECT_FALSE(std::filesystem::exists(game.data_folder() / "Varleck.log"));
}

TEST(HostLink, ReloadedPluginStartsAfresh) {
    Scenario game;
    game.start();
    game.run_frames(3);
    for (int cycle = 0; cycle < 3; ++cycle) {
        game.reload();
        game.run_frames(3);
    }
    EXPECT_EQ(game.notifications(), (Names(4, "Varleck on")));
    EXPECT_EQ(game.host().script_count(), 1);
    EXPECT_EQ(game.host().keyboard_handler_count(), 1);
}

TEST(HostLink, ProcessExitCallsNothingOnTheHost) {
    // The child runs a few frames and exits with the plug-in loaded.
    EXPECT_EQ(host_calls_at_process_exit("complete"), Names{});
}

// A game folder deep in a library: the host's path is read whole, whatever its length. When
// the data folder's files would have paths longer than the file functions take, the plug-in
// runs on its defaults and writes nothing anywhere; just within the limit, everything works.
TEST(HostLink, LongGameFoldersNeverSendFilesElsewhere) {
    struct Case {
        size_t ini_path_length; // of Varleck\Varleck.ini in the game folder
        bool files_written;
    } cases[] = {{259, true}, {260, false}, {300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini_path_length);
        // The scenario's folder, padded with folders of ten characters to the length wanted.
        std::wstring base = (binary_folder().parent_path() / "scenarios").wstring();
        std::wstring folder = base + L"\\long";
        size_t tail = std::wstring(L"\\Varleck\\Varleck.ini").size();
        while (folder.size() + tail + 11 + 2 <= c.ini_path_length) folder += L"\\abcdefghij";
        folder += L"\\" + std::wstring(c.ini_path_length - folder.size() - tail - 1, L'x');
        ASSERT_EQ(folder.size() + tail, c.ini_path_length);
        remove_long_folder(base + L"\\long");
        ScenarioOptions options;
        options.folder = folder;
        options.install_icons = false;
        Scenario game(options);
        game.start();
        game.run_frames(3);
        game.run_for(1500);
        game.press_key(0x7B);
        game.press_key(0x27); // a change: refused or made, but never a file elsewhere
        game.run_for(600);
        EXPECT_EQ(game.notifications().at(0), "Varleck on");
        EXPECT_EQ(std::filesystem::exists(game.data_folder() / "Varleck.ini"), c.files_written);
        EXPECT_EQ(std::filesystem::exists(game.data_folder() / "Varleck.log"), c.files_written);
        // Nowhere else: not in the game's current folder, not in the Windows folder.
        EXPECT_FALSE(std::filesystem::exists("Varleck.ini"));
        EXPECT_FALSE(std::filesystem::exists("Varleck.log"));
        wchar_t windows[MAX_PATH];
        GetWindowsDirectoryW(windows, MAX_PATH);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(windows) / "Varleck.ini"));
    }
    remove_long_folder((binary_folder().parent_path() / "scenarios" / "long").wstring());
}

} // namespace
