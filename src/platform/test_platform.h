#pragma once
// The seam as the core's unit tests see it: a settable clock and local time, modules made of
// named exports, and files and folders kept in memory. Not thread-safe; tests drive it from
// one thread.

#include "platform/platform.h"

#include <map>
#include <string>

struct TestModule {
    std::filesystem::path path;
    std::map<std::string, void*> exports;
};

struct TestPlatform {
    uint64_t tick_ms = 0;
    LocalTime local_time{2026, 12, 20, 21, 5, 9};
    std::map<std::wstring, TestModule> modules; // by file name
    std::map<std::filesystem::path, std::string> files;
    std::map<std::filesystem::path, bool> folders; // true when it exists
    bool folders_can_be_created = true;
    int guarded_calls = 0;
};

// The one instance; reset it with `test_platform = {}` at the start of each test.
extern TestPlatform test_platform;
