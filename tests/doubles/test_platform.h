#pragma once
// The operating-system seam as the core's unit tests, the fuzz targets and the native
// benchmark see it. Files and folders are real, on the disk: each test keeps its own under
// the scratch folder, which install_fake_host (fake_host.h) empties, or under a temporary
// folder of its own. Everything else comes from this record, in memory: the clock and the
// local time, modules made of named exports, the environment, the foreground window, the
// claim of the running copy and the private profile (tests/platform tests the real one). Not
// thread-safe but for the locks; tests drive it from one thread.

#include "platform/platform.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

struct TestModule {
    Path path;
    std::map<std::string, void*> exports;
};

struct TestPlatform {
    uint64_t tick_ms = 0;
    LocalTime local_time{2026, 12, 20, 21, 5, 9};
    std::map<std::wstring, TestModule> modules; // by file name
    // False: creating any folder that is not there yet fails with "access denied", as under a
    // folder the player may not write to (the data folder and the backup's alike). Files are
    // still written in folders that are there.
    bool folders_can_be_created = true;
    int guarded_calls = 0;
    // Set by code inside a guarded call to play a hardware fault there: the call then answers
    // 0 with its fault reported, as the real guard does.
    bool fault_raised = false;

    // The private profile, as [section] key -> value, keys in lower case; writes land there too,
    // in place or beside alike, and are listed in order as "key=value". No file is read or
    // written for it.
    std::map<std::string, std::u16string> profile;
    std::vector<std::string> profile_writes;

    Path executable = "C:/Game/game.exe";
    std::map<std::wstring, std::wstring> environment;

    // What the volumes have free, when a test says so; else what the disk has.
    std::optional<uint64_t> free_bytes;

    // Called before each file copy with the source, before the source is opened; a test
    // changes the saves under the copy.
    std::function<void(const std::filesystem::path&)> before_copy;

    // Asked first by the calls that change or hold files: rename and rename_over (with
    // `from`), remove_file, remove_folder, copy_file_hashed (with the source), create_file,
    // replace_file, write_profile and write_profile_beside (with the file), create_hard_link
    // (with the new name), can_delete and take_lock; and read_file, as a program that holds a
    // file without sharing its reading refuses it. `call` is the function's name without
    // "platform_". True: the call changes nothing and fails with `error`, which tests give as
    // Windows' numbers in the system category (1 invalid function, 5 access denied, 17 not the same
    // device, 32 sharing violation, 33 lock violation).
    std::function<bool(const char* call, const Path& path, std::error_code& error)> refuse;
    // Every file flushed to the disk, in order: copies and created files with `flush`, and
    // every replaced file. Nothing is flushed for real.
    std::vector<Path> flushed;
    // Identities that a test gives paths by hand, by a path's comparable text (path.h): to play
    // two names of one folder, which the disk cannot make. Any other path has its real one.
    std::map<std::wstring, FileIdentity> identities;
    // The lock files that this process holds, in the order taken; a test that plays the end of
    // the process that took one removes it here (its file stays on the disk).
    std::vector<Path> locks;

    // The process-wide claim of the running copy, and what a copy that stayed off left there.
    bool running_copy_claimed = false;
    Path other_copy_path;

    // The executables of the programs that run now, as the restore program asks; each is
    // listed with the file name of its path.
    std::vector<Path> running_programs;
    // Milliseconds slept, in all; sleeping moves the clock and the local time on as well.
    uint64_t slept_ms = 0;

    uint16_t ui_language = 0x0409;                   // English, United States
    std::vector<std::string> preferred_ui_languages; // language tags, first first

    bool has_foreground_window = true;
    int window_width = 1920, window_height = 1080;
};

// The one instance; install_fake_host resets it with `test_platform = {}`.
extern TestPlatform test_platform;

// A folder of this process's own under the system's temporary folder; the same path for the
// whole run, removed when the process ends.
const Path& test_scratch_folder();
// Removes the scratch folder with everything in it and makes it anew, empty.
void empty_test_scratch_folder();

// How many names (hard links) a file has, as its volume says; 0 when it cannot be asked. The
// C++ library's hard_link_count gives 1 for every file under Windows.
uint32_t names_of_file(const std::filesystem::path& file);
