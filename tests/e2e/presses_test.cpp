// What a press costs: no press of the menus reads the backups folder, however many backups it
// holds; the count that Keep backups' message goes by was made at start and is kept by each
// backup.

#include "harness/harness.h"
#include "harness/simulated_system.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t vk_f12 = 0x7B, vk_up = 0x26, vk_down = 0x28, vk_right = 0x27, vk_left = 0x25,
                   vk_enter = 0x0D;

// The plug-in's own file calls, through its imports: folders listed, and files opened under a
// backups folder (a record, a copy).
struct FileCalls {
    static inline int listings = 0, in_backups = 0;
    static HANDLE WINAPI find(LPCWSTR name, FINDEX_INFO_LEVELS level, LPVOID data,
                              FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
        ++listings;
        return FindFirstFileExW(name, level, data, search, filter, flags);
    }
    static HANDLE WINAPI open(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
        if (std::wstring_view(name).find(L"\\backups\\") != std::wstring_view::npos) ++in_backups;
        return CreateFileW(name, access, share, security, disposition, flags, model);
    }
};

TEST(Presses, NoPressOfKeepBackupsReadsTheBackups) {
    ScenarioOptions options;
    Scenario game(options);
    fs::path saves = game.folder() / "saves";
    fs::create_directories(saves);
    std::ofstream(saves / "a.sav", std::ios::binary) << std::string(3000, 'a');
    fs::create_directories(game.data_folder());
    std::ofstream(game.data_folder() / "Varleck.ini", std::ios::binary)
        << "[Varleck]\r\nsaves=" << saves.string() << "\r\nkeep backups=0\r\n";
    game.start_story();
    // Three stories, three backups: the first, and two that keep backups counts.
    for (int story = 1; story <= 3; ++story) {
        if (story > 1) game.load_another_story();
        game.press_key(vk_f12);
        game.press_key(story % 2 ? vk_right : vk_left);
        game.run_for(500);
        game.press_key(vk_f12);
    }
    ASSERT_EQ(std::distance(fs::directory_iterator(game.data_folder() / "backups"),
                            fs::directory_iterator()),
              3);
    ASSERT_EQ(patch_import(game.plugin_module(), "KERNEL32.dll", "FindFirstFileExW",
                           reinterpret_cast<void*>(FileCalls::find)),
              1);
    ASSERT_EQ(patch_import(game.plugin_module(), "KERNEL32.dll", "CreateFileW",
                           reinterpret_cast<void*>(FileCalls::open)),
              1);
    // The settings page, on Keep backups (All).
    game.press_key(vk_f12);
    game.press_key(vk_up);
    game.press_key(vk_up);
    game.press_key(vk_enter);
    game.press_key(vk_down);
    struct Step {
        uint32_t key;
        const char* message; // the message line's first line afterwards
    } steps[] = {
        {vk_right, "The next backup removes 2 old backups."},
        {vk_right, "The next backup removes 1 old backups."},
        {vk_right, nullptr},
        {vk_left, "The next backup removes 1 old backups."},
    };
    for (const Step& step : steps) {
        game.press_key(step.key);
        game.run_frames(2);
        // The settings page's message line is among its texts of 18 units (a meter's change
        // is another).
        std::vector<std::string> lines;
        for (const HostCall& call : game.last_frame_drawing())
            if (call.kind == HostCallKind::draw_text && std::lround(call.size * 1080) == 18)
                lines.push_back(call.text);
        if (step.message) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), step.message), lines.end())
                << testing::PrintToString(lines);
        }
    }
    EXPECT_EQ(FileCalls::listings, 0);
    EXPECT_EQ(FileCalls::in_backups, 0);
}

} // namespace
