// The plug-in inside a game that misbehaves: faulting natives, hosts with any set of optional
// exports, files that other programs hold, and being loaded and unloaded over and over.

#include "harness/harness.h"
#include "menu_reading.h"
#include "scenario_matchers.h"

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <fstream>
#include <random>

namespace {

using Names = std::vector<std::string>;

bool logged_internal_error(const Scenario& game) {
    for (const std::string& line : game.log_lines())
        if (line.find("internal error") != std::string::npos) return true;
    return false;
}

TEST(Robustness, NativesFaultingAtRandomThroughTwentyThousandFrames) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nlock jason=on\r\nprofile=on\r\n";
    options.game.random_fault_percent = 5;
    options.game.random_state = 12345;
    Scenario game(options);
    game.start();
    game.host().set_recording(false);
    std::mt19937 random(7);
    for (int frame = 0; frame < 20'000; ++frame) {
        if (frame % 300 == 0)
            game.game().jason.profile = -50.0f + static_cast<float>(random() % 40);
        if (frame % 500 == 0) game.game().relationship = static_cast<float>(random() % 100);
        if (frame % 700 == 0) game.press_key(vk_f12);
        if (frame % 90 == 0) game.press_key(random() % 2 ? vk_right : vk_down);
        game.run_frames(1);
    }
    game.host().set_recording(true);
    game.game().random_fault_percent = 0;
    game.run_for(3000);
    EXPECT_GT(game.game().faults_raised, 100u);
    EXPECT_FALSE(logged_internal_error(game));
    EXPECT_EQ(game.last_frame_calls().back().kind, HostCallKind::script_wait);
    EXPECT_EQ(game.last_frame_calls().back().value, 0u); // still running frame by frame
    EXPECT_EQ(game.game().bad_arguments, 0u);
    std::printf("faults raised and survived: %u\n", game.game().faults_raised);
}

TEST(Robustness, EverySubsetOfTheOptionalExports) {
    for (int pad = 0; pad < 2; ++pad)
        for (int texture = 0; texture < 2; ++texture)
            for (int image = 0; image < 2; ++image) {
                std::string variant = "optional_" + std::to_string(pad) + std::to_string(texture) +
                                      std::to_string(image);
                SCOPED_TRACE(variant);
                ScenarioOptions options;
                options.host = variant;
                options.ini = "[Varleck]\r\nprofile=on\r\n";
                Scenario game(options);
                game.start();
                game.run_for(1100);
                EXPECT_EQ(game.notifications(), Names{"Varleck on"});
                EXPECT_EQ(game.log_lines().at(1),
                          texture && image ? "11 of 11 icons" : "0 of 11 icons");
                bool images = count_calls(game.last_frame_drawing(), HostCallKind::draw_image) > 0;
                EXPECT_EQ(images, texture && image);
                // The chord works only where the controller can be read; the keyboard always.
                game.set_pad(0x0200);
                game.run_frames(1);
                game.set_pad(0x0240);
                game.run_frames(1);
                EXPECT_EQ(menu_is_drawn(game.last_frame_drawing()), pad == 1);
                game.set_pad(0);
                game.press_key(vk_f12);
                EXPECT_EQ(menu_is_drawn(game.last_frame_drawing()), pad == 0);
            }
}

TEST(Robustness, LogAndSettingsHeldByAnotherProgram) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nsize=small\r\n";
    Scenario game(options);
    std::filesystem::create_directories(game.data_folder());
    std::ofstream(game.data_folder() / "Varleck.log") << "";
    // Another program holds the log, and then the settings, without sharing them.
    auto hold = [](const std::filesystem::path& path) {
        return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE log = hold(game.data_folder() / "Varleck.log");
    ASSERT_NE(log, INVALID_HANDLE_VALUE);
    game.start(); // the settings file is written by start()
    game.run_for(1100);
    HANDLE ini = hold(game.data_folder() / "Varleck.ini");
    ASSERT_NE(ini, INVALID_HANDLE_VALUE);
    game.press_key(vk_f12);
    select_row(game, {"Size"});
    game.press_key(vk_right); // size: small -> medium, saved if it can be
    EXPECT_EQ(row_value(game.last_frame_drawing(), {"Size"}), "Medium");
    EXPECT_EQ(game.notifications(), Names{"Varleck on"});
    CloseHandle(log);
    CloseHandle(ini);
    EXPECT_EQ(read_file_bytes(game.data_folder() / "Varleck.log"), "");
    EXPECT_EQ(read_file_bytes(game.data_folder() / "Varleck.ini"),
              "[Varleck]\r\nbackup=0\r\nsize=small\r\n");
    // The next line finds the log free again.
    game.game().relationship = 50.0f;
    game.run_for(1100);
    EXPECT_FALSE(game.log_lines().empty());
}

int thread_count() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// What a process holds, as far as a plug-in that unloads clean must give it all back.
struct ProcessHoldings {
    int handles;      // by probing: GetProcessHandleCount answers 0 under Wine
    DWORD lowest_tls; // the lowest free TLS index
    int threads;
    size_t private_kb; // committed private memory

    std::string text() const {
        return "handles " + std::to_string(handles) + ", lowest free TLS index " +
               std::to_string(lowest_tls) + ", threads " + std::to_string(threads) +
               ", private memory " + std::to_string(private_kb) + " KB";
    }
};

ProcessHoldings holdings() {
    ProcessHoldings now{};
    // Handle values are multiples of four; past 512 unused values in a row there are no more.
    DWORD flags;
    for (uintptr_t value = 4, misses = 0; misses < 512; value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++now.handles;
            misses = 0;
        } else {
            ++misses;
        }
    }
    now.lowest_tls = TlsAlloc();
    TlsFree(now.lowest_tls);
    now.threads = thread_count();
    // Committed private pages, region by region: Wine answers 0 for the process's PrivateUsage.
    MEMORY_BASIC_INFORMATION region{};
    size_t committed = 0;
    for (auto* at = static_cast<char*>(nullptr); VirtualQuery(at, &region, sizeof region);
         at = static_cast<char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            committed += region.RegionSize;
    }
    now.private_kb = committed / 1024;
    return now;
}

// Loads and unloads the plug-in `cycles` times with a story, the menu and the VISE page, and
// checks that the process holds afterwards what it held before.
void unload_cycles(int cycles) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\n";
    // No icons: the host keeps every texture it was asked to make (it has no call to free one),
    // which would hide what the plug-in itself leaves behind.
    options.install_icons = false;
    Scenario game(options);
    game.start();
    game.load_vise_menu();
    game.run_for(1500);
    game.unload();
    auto cycle = [&] {
        game.reload();
        game.run_frames(70); // loaded, the page added
        game.press_key(vk_f12);
        game.run_frames(200);
        game.unload();
    };
    // The first cycle warms what the harness and the stand-ins keep for good (their record of
    // calls, the host's fibers); every later one must leave nothing of the plug-in's.
    cycle();
    game.clear_calls();
    ProcessHoldings before = holdings();
    for (int i = 0; i < cycles; ++i) {
        cycle();
        game.clear_calls();
    }
    ProcessHoldings after = holdings();
    // Wine's loader keeps about 70 KB for each load of any DLL: measured on one that holds
    // nothing, VISE Menu's stand-in, as often.
    size_t loader_before = holdings().private_kb;
    for (int i = 0; i < cycles; ++i) FreeLibrary(LoadLibraryW(vise_menu_path().c_str()));
    size_t loader_kb = holdings().private_kb - loader_before;
    std::printf("%d cycles: before %s\n%*s after %s\n  Wine's loader, as many loads of an "
                "empty DLL: %zu KB\n",
                cycles, before.text().c_str(), static_cast<int>(std::to_string(cycles).size()) + 7,
                "", after.text().c_str(), loader_kb);
    EXPECT_TRUE(game.vise_menu().page()->present == false);
    EXPECT_EQ(game.host().script_count(), 0);
    EXPECT_EQ(game.host().keyboard_handler_count(), 0);
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_EQ(after.lowest_tls, before.lowest_tls);
    EXPECT_EQ(after.threads, before.threads);
    // A heap keeps some pages it once committed: a quarter of a megabyte of slack.
    EXPECT_LE(after.private_kb, before.private_kb + loader_kb + 256);
    game.reload();
    game.run_frames(70);
    EXPECT_EQ(game.notifications().back(), "Varleck on");
}

// One simulated hour of play in the soak command (scripts/soak); a minute of it in the tests.
void soak(uint64_t simulated_ms) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\nrelationship=dynamic\r\n";
    Scenario game(options);
    game.start();
    game.load_vise_menu();
    game.host().set_recording(false);
    std::mt19937 random(2026);
    const uint32_t keys[] = {vk_f12, vk_up, vk_down, vk_left, vk_right, vk_enter, vk_back, 0x41};
    uint64_t end = game.now() + simulated_ms;
    size_t log_after_first_minute = 0;
    uint64_t minute = game.now() + 60'000;
    int events = 0;
    while (game.now() < end) {
        uint32_t roll = random() % 1000;
        if (roll < 20)
            game.send_key(keys[random() % 8], random() % 2);
        else if (roll < 22)
            game.set_pad(static_cast<uint16_t>(random() % 2 ? 0x0240 : 0));
        else if (roll < 24)
            game.game().relationship = static_cast<float>(random() % 101);
        else if (roll < 25)
            game.game().jason.profile = -100.0f + static_cast<float>(random() % 110);
        else if (roll == 26) {
            ++game.game().character_token;
            game.game().character_id ^= 0x257E5BAC ^ 0x2FE5AF54;
        } else if (roll == 27)
            game.game().story_present = !game.game().story_present;
        events += roll < 28;
        game.run_frames(1);
        if (!log_after_first_minute && game.now() >= minute)
            log_after_first_minute = game.log().size();
    }
    game.host().set_recording(true);
    game.run_frames(2);
    EXPECT_FALSE(logged_internal_error(game));
    EXPECT_EQ(game.last_frame_calls().back().kind, HostCallKind::script_wait);
    // The log grows by the events' lines only, not by frames: well under a line per event.
    size_t lines = game.log_lines().size();
    EXPECT_LT(lines, static_cast<size_t>(events) * 3 + 20);
    std::printf("soak: %llu simulated s, %d events, %zu log lines (%zu bytes after a minute, %zu "
                "at the end)\n",
                static_cast<unsigned long long>(simulated_ms / 1000), events, lines,
                log_after_first_minute, game.log().size());
}

// Twelve hundred cycles in the soak command (past the 1,088 TLS slots of a process); twenty in
// the tests.
TEST(Robustness, TwentyUnloadCycles) {
    unload_cycles(20);
}

TEST(Robustness, DISABLED_TwelveHundredUnloadCycles) {
    unload_cycles(1200);
}

TEST(Robustness, SoakForAMinute) {
    soak(60'000);
}

TEST(Robustness, DISABLED_SoakForAnHour) {
    soak(3'600'000);
}

} // namespace
