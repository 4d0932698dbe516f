#include "backup/backup.h"
#include "fake_host.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// Backups made one a minute into a real data folder, with keep backups= as the test says.
struct RetentionTest : ::testing::Test {
    fs::path root, saves, backups;
    int minute = 0;
    void SetUp() override {
        install_fake_host({});
        root = std_path(test_scratch_folder()) / "game";
        saves = root / "saves";
        write(saves / "a.sav", 1000);
        write(saves / "slot" / "b.sav", 2000);
        fs::create_directories(root / "Varleck");
        place_data_folder(to_path(root / "Varleck"));
        backups = root / "Varleck" / "backups";
        test_platform.profile["varleck.saves"] = saves.u16string();
    }
    static void write(const fs::path& file, size_t size) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    }
    void keep(int count) {
        Settings values;
        values.keep_backups = count;
        use_settings(values);
    }
    std::string backup() {
        test_platform.local_time = {2025, 3, 7, 21, ++minute, 0};
        std::string name;
        EXPECT_TRUE(backup_saves(name));
        return name;
    }
    std::set<std::string> folders() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(backups))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(RetentionTest, KeepsTheFirstAndTheNewest) {
    struct Case {
        int keep;
        std::set<std::string> left; // of the six, by minute
    } cases[] = {
        {0, {"01", "02", "03", "04", "05", "06"}},
        {1, {"01", "06"}},
        {3, {"01", "04", "05", "06"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        SetUp();
        minute = 0;
        keep(c.keep);
        for (int i = 0; i < 6; ++i) backup();
        std::set<std::string> left;
        for (const std::string& name : c.left) left.insert("2025-03-07_21" + name + "00");
        EXPECT_EQ(folders(), left);
    }
}

TEST_F(RetentionTest, LeavesThePlayersFoldersAndRemovesFailedAttempts) {
    keep(1);
    std::string first = backup();
    std::string second = backup();
    // The player renamed one backup and put a note into another; one attempt failed.
    fs::rename(backups / second, backups / "before the boss");
    std::string third = backup();
    write(backups / third / "note.txt", 10);
    fs::create_directories(backups / "2025-03-07_215900" / "saves");
    std::ofstream(backups / "2025-03-07_215900" / "backup.txt") << "complete: no\r\n";
    fs::create_directories(backups / "2025-03-07_215901" / "saves"); // no record at all
    std::string fourth = backup();
    EXPECT_EQ(folders(), (std::set<std::string>{first, "before the boss", third, fourth}));
    std::string log = log_text();
    EXPECT_NE(log.find("removed the old backup backups\\2025-03-07_215900 (0.0 MB)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("removed the old backup backups\\2025-03-07_215901"), std::string::npos);
}

// A link inside an old backup goes as a link: what it leads to stays whole.
TEST_F(RetentionTest, ALinkInABackupIsRemovedAsALink) {
    keep(1);
    backup();
    std::string second = backup();
    write(root / "elsewhere" / "precious.sav", 500);
    std::error_code error;
    fs::create_directory_symlink(root / "elsewhere", backups / second / "saves" / "link", error);
    // Wine makes no link this way (ENGINEERING.md): then there is nothing to prove here.
    if (error || !fs::is_symlink(backups / second / "saves" / "link"))
        GTEST_SKIP() << "no symbolic link here";
    backup();
    backup();
    EXPECT_FALSE(fs::exists(backups / second));
    EXPECT_EQ(fs::file_size(root / "elsewhere" / "precious.sav"), 500u);
}

// Before the copy: a volume without room for the saves and a tenth more refuses the backup,
// and no partial copy is begun.
TEST_F(RetentionTest, NotEnoughFreeSpaceRefusesTheBackup) {
    write(saves / "big.sav", 3 << 20);
    test_platform.free_bytes = (3 << 20);
    std::string name;
    EXPECT_FALSE(backup_saves(name));
    EXPECT_FALSE(fs::exists(backups));
    EXPECT_NE(log_text().find("backup: not enough free space: 3.3 MB needed, 3.0 MB free\r\n"),
              std::string::npos)
        << log_text();
    test_platform.free_bytes = 4 << 20;
    EXPECT_TRUE(backup_saves(name));
}

} // namespace
