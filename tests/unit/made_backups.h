#pragma once
// What the tests of the backups folder share: a game folder with its saves and data folder, and
// backups made into it as the plug-in makes them.

#include "backup/backup.h"
#include "fake_host.h"
#include "settings/settings.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// Backups made one a minute into a real data folder, of the saves folder that saves= names, with
// keep backups= as the test says.
struct MadeBackups : ::testing::Test {
    std::filesystem::path root, saves, backups;
    int minute = 0;
    void SetUp() override {
        install_fake_host({});
        root = std_path(test_scratch_folder()) / "game";
        saves = root / "saves";
        write(saves / "a.sav", 1000);
        write(saves / "slot" / "b.sav", 2000);
        std::filesystem::create_directories(root / "Varleck");
        place_data_folder(to_path(root / "Varleck"));
        backups = root / "Varleck" / "backups";
        test_platform.profile["varleck.saves"] = saves.u16string();
        use_settings({}); // keep every backup, whatever a test before asked
    }
    static void write(const std::filesystem::path& file, size_t size) {
        std::filesystem::create_directories(file.parent_path());
        write(file, std::string(size, 'x'));
    }
    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // The backups folder as the plug-in uses it.
    BackupsFolder in() const { return {to_path(backups), false, data_folder}; }
    void keep(int count) {
        Settings values;
        values.keep_backups = count;
        use_settings(values);
    }
    std::string backup(BackupSummary* summary = nullptr) {
        test_platform.local_time = {2025, 3, 7, 21, ++minute, 0};
        std::string name;
        EXPECT_TRUE(backup_saves(name, nullptr, summary));
        return name;
    }
    // The folders in the backups folder, or in `folder`.
    std::set<std::string> folders(const std::filesystem::path& folder = {}) const {
        std::set<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(folder.empty() ? backups : folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};
