#include "backup/backup.h"
#include "fake_host.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Real folders: a saves tree, a data folder; the log and saves= through the test platform.
struct BackupTest : ::testing::Test {
    fs::path root, saves;
    void SetUp() override {
        install_fake_host({});
        root = fs::temp_directory_path() /
               ("varleck-backup-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        saves = root / "Profiles";
        fs::create_directories(saves / "slot" / "deep");
        write(saves / "a.sav", 100);
        write(saves / "slot" / "deep" / "b.sav", 2000);
        // Made for the log; the backup makes its own folders in it.
        fs::create_directories(root / "game" / "Varleck");
        place_data_folder(to_path(root / "game" / "Varleck"));
        test_platform.profile["varleck.saves"] = saves.u16string();
    }
    void TearDown() override { fs::remove_all(root); }
    static void write(const fs::path& file, size_t size) {
        std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    }
    std::string log() { return log_text(); }
    fs::path copy_of(const std::string& name) {
        return std_path(data_folder / "backups" / name / "saves");
    }
};

TEST_F(BackupTest, CopiesTheWholeTreeUnderADatedName) {
    test_platform.local_time = {2025, 3, 7, 21, 45, 12};
    std::string name;
    ASSERT_TRUE(backup_saves(name));
    EXPECT_EQ(name, "2025-03-07_214512");
    EXPECT_EQ(fs::file_size(copy_of(name) / "a.sav"), 100u);
    EXPECT_EQ(fs::file_size(copy_of(name) / "slot" / "deep" / "b.sav"), 2000u);
    EXPECT_EQ(log(), ""); // the callers log the outcome
}

TEST_F(BackupTest, MakesTheDataFolderWhenItIsNotThereYet) {
    fs::remove_all(std_path(data_folder));
    std::string name;
    ASSERT_TRUE(backup_saves(name));
    EXPECT_EQ(fs::file_size(copy_of(name) / "a.sav"), 100u);
}

TEST_F(BackupTest, NoSavesFolderCreatesNothing) {
    test_platform.profile["varleck.saves"] = (root / "missing").u16string();
    std::string name;
    EXPECT_FALSE(backup_saves(name));
    EXPECT_FALSE(fs::exists(std_path(data_folder / "backups")));
    EXPECT_EQ(log(), "2026-12-20 21:05:09  the saves folder was not found: put its path after "
                     "saves= in Varleck.ini\r\n");
}

TEST_F(BackupTest, TreeWithoutFilesIsNoBackup) {
    fs::remove_all(saves);
    fs::create_directories(saves / "only" / "folders");
    std::string name;
    EXPECT_FALSE(backup_saves(name));
    EXPECT_TRUE(fs::is_directory(copy_of(name) / "only" / "folders"));
    EXPECT_EQ(log(), "");
}

TEST_F(BackupTest, SavesChangingUnderTheCopy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change; // just before each file is copied
        bool result;
        bool logs;
    } cases[] = {
        // a.sav is copied first or last; either way one of the two is changed after its copy
        // by the change made before the other file's copy.
        {"a file grows after its copy",
         [&](const fs::path& from) {
             if (from.filename() == "b.sav") write(saves / "a.sav", 150);
             if (from.filename() == "a.sav") write(saves / "slot" / "deep" / "b.sav", 2500);
         },
         false, false},
        {"a file vanishes after its copy",
         [&](const fs::path& from) {
             if (from.filename() == "b.sav") fs::remove(saves / "a.sav");
             if (from.filename() == "a.sav") fs::remove(saves / "slot" / "deep" / "b.sav");
         },
         true, false},
        {"a file appears after the copy of its folder",
         [&](const fs::path& from) {
             if (from.filename() == "b.sav") write(saves / "late.sav", 10);
             if (from.filename() == "a.sav") write(saves / "slot" / "deep" / "late.sav", 10);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        test_platform.before_copy = c.change;
        std::string name;
        EXPECT_EQ(backup_saves(name), c.result);
        EXPECT_EQ(log().find("backup: ") != std::string::npos, c.logs) << log();
        TearDown();
    }
}

TEST_F(BackupTest, AFileThatCannotBeCopiedFailsWithItsReason) {
    test_platform.before_copy = [&](const fs::path& from) {
        if (from.filename() == "b.sav") fs::remove(from); // gone between the listing and the copy
    };
    std::string name;
    EXPECT_FALSE(backup_saves(name));
    EXPECT_NE(log().find("backup: "), std::string::npos);
    EXPECT_NE(log().find("b.sav"), std::string::npos) << log(); // the line names the file
}

TEST_F(BackupTest, SameSecondMeetsTheFirstCopyAndLeavesIt) {
    std::string first, second;
    ASSERT_TRUE(backup_saves(first));
    write(saves / "a.sav", 300);
    EXPECT_FALSE(backup_saves(second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(fs::file_size(copy_of(first) / "a.sav"), 100u);
    EXPECT_NE(log().find("backup: "), std::string::npos);
}

} // namespace
