#pragma once
// What the tests of restore.exe share: trees of files compared whole, and a game folder whose
// saves the stand-in game played once, so that the plug-in's first backup holds them as they
// were and the game saved since; the test build of restore.exe is in the data folder under the
// name that the player's has.

#include "harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using Tree = std::map<std::string, std::string>; // path below the folder -> bytes

// An ASCII name as the program's arguments take it.
inline std::wstring wide(const std::string& name) {
    return std::wstring(name.begin(), name.end());
}

inline Tree tree_of(const std::filesystem::path& folder) {
    Tree tree;
    if (!std::filesystem::is_directory(folder)) return tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            tree[std::filesystem::relative(entry.path(), folder).generic_string()] =
                read_file_bytes(entry.path());
    return tree;
}

inline void write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The folder of the test that runs, under the scenarios folder, its name after `prefix`.
inline std::filesystem::path scenario_folder(const std::string& prefix) {
    return binary_folder().parent_path() / "scenarios" /
           (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

struct RestoreScene : ::testing::Test {
    std::filesystem::path folder, saves, data, restore;
    std::filesystem::path backups; // the data folder's, or the one backups= names
    std::string first;             // the first backup's name
    Tree at_start, saved;

    // The scene in the test's folder after `prefix`, its saves at first `saves_at_start`;
    // with backups= set to the full path of `backups_setting` below the test's folder when one
    // is given, which the backups go into when `taken`.
    void play(const std::string& prefix, const Tree& saves_at_start,
              const std::string& backups_setting = "", bool taken = true) {
        folder = scenario_folder(prefix);
        std::filesystem::remove_all(folder);
        saves = folder / "saves";
        data = folder / "Varleck";
        backups = data / "backups";
        std::wstring setting;
        if (!backups_setting.empty()) {
            setting = (folder / backups_setting).wstring();
            if (taken) backups = folder / backups_setting;
        }
        for (const auto& [path, bytes] : saves_at_start) write(saves / path, bytes);
        at_start = tree_of(saves);
        ProgramRun game = run_program(binary_folder() / "stand_in_game.exe",
                                      L"play \"" + folder.wstring() + L"\"" +
                                          (setting.empty() ? L"" : L" \"" + setting + L"\""));
        ASSERT_EQ(game.status, 0u) << game.output;
        // The player's package puts restore.exe into the data folder.
        restore = data / "restore.exe";
        std::filesystem::copy_file(binary_folder() / "restore-test.exe", restore);
        std::vector<std::string> names = backup_names();
        ASSERT_EQ(names.size(), 1u);
        first = names[0];
        saved = tree_of(saves);
        ASSERT_NE(saved, at_start);
        ASSERT_EQ(tree_of(backup(first) / "saves"), at_start);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path backup(const std::string& name) const { return backups / name; }
    std::vector<std::string> backup_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(backups))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
