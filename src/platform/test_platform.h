#pragma once
// The seam as the core's unit tests see it: a settable clock and local time, modules made of
// named exports, and files and folders kept in memory. Not thread-safe; tests drive it from
// one thread.

#include "platform/platform.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct TestModule {
    Path path;
    std::map<std::string, void*> exports;
};

struct TestPlatform {
    uint64_t tick_ms = 0;
    LocalTime local_time{2026, 12, 20, 21, 5, 9};
    std::map<std::wstring, TestModule> modules; // by file name
    std::map<Path, std::string> files;
    std::map<Path, bool> folders; // true when it exists
    bool folders_can_be_created = true;
    int guarded_calls = 0;
    // Set by code inside a guarded call to play a hardware fault there: the call then answers
    // 0 with its fault reported, as the real guard does.
    bool fault_raised = false;

    // The private profile, as [section] key -> value, keys in lower case; writes land there too
    // and are listed in order as "key=value".
    std::map<std::string, std::u16string> profile;
    std::vector<std::string> profile_writes;

    Path executable = "C:/Game/game.exe";
    std::map<std::wstring, std::wstring> environment;

    // Called before each file copy with the source; a test changes the saves under the copy.
    std::function<void(const std::filesystem::path&)> before_copy;

    // The process-wide claim of the running copy, and what a copy that stayed off left there.
    bool running_copy_claimed = false;
    Path other_copy_path;

    bool has_foreground_window = true;
    int window_width = 1920, window_height = 1080;
};

// The one instance; reset it with `test_platform = {}` at the start of each test.
extern TestPlatform test_platform;
