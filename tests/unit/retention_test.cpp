#include "backup/backup.h"
#include "backup/restore.h"
#include "backup/retention.h"
#include "fake_host.h"
#include "made_backups.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;

using RetentionTest = MadeBackups;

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

// A locked backup stays whatever keep backups says, and does not count; unlocked, the next
// prune takes it.
TEST_F(RetentionTest, ALockedBackupStaysUntilUnlocked) {
    keep(0);
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) names.push_back(backup());
    std::string reason;
    ASSERT_TRUE(lock_backup(to_path(root / "Varleck"), names[2], true, reason)) << reason;
    keep(1);
    std::string newest = backup();
    EXPECT_EQ(folders(), (std::set<std::string>{names[0], names[2], newest}));
    ASSERT_TRUE(lock_backup(to_path(root / "Varleck"), names[2], false, reason)) << reason;
    std::string next = backup();
    EXPECT_EQ(folders(), (std::set<std::string>{names[0], next}));
}

// What the next backup would remove is what its prune then removes.
TEST_F(RetentionTest, TheNextBackupRemovesWhatWasForetold) {
    keep(0);
    for (int i = 0; i < 6; ++i) backup(); // kept all: the first and five counted
    struct Case {
        int keep;
        int removes;
    } cases[] = {{0, 0}, {1, 5}, {3, 3}, {6, 0}, {20, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(old_backups_the_next_removes(in(), to_path(saves), c.keep), c.removes) << c.keep;
    keep(3);
    size_t before = folders().size();
    backup();
    EXPECT_EQ(folders().size(), before + 1 - 3);
}

// Only what is proven to be a failed attempt or a counted backup goes; every folder that may
// be the player's, or a backup retention cannot read, stays.
TEST_F(RetentionTest, RemovesOnlyWhatItCanProve) {
    keep(1);
    std::string first = backup();
    std::string second = backup();
    // The player renamed one backup and put a note into another.
    fs::rename(backups / second, backups / "before the boss");
    std::string third = backup();
    write(backups / third / "note.txt", 10);
    // A copy cut short (the game closed during it), and an attempt whose record says it failed.
    fs::create_directories(backups / "2025-03-07_215800" / "saves");
    write(backups / "2025-03-07_215800" / "backup.partial", 0);
    std::string failed = backup();
    std::string record = file_text(to_path(backups / failed / "backup.txt"));
    record.replace(record.find("complete: yes"), 13, "complete: no\r\nreason: a test");
    fs::remove(backups / failed / "backup.txt");
    std::ofstream(backups / failed / "backup.txt", std::ios::binary) << record;
    // A folder of a backup's name without a record (a player's own copy), one whose record no
    // reader takes, and the first backup's record saved with LF line ends.
    fs::create_directories(backups / "2025-03-07_215901" / "saves");
    fs::create_directories(backups / "2025-03-07_215902" / "saves");
    std::ofstream(backups / "2025-03-07_215902" / "backup.txt") << "complete: no\r\n";
    std::string lf = file_text(to_path(backups / first / "backup.txt"));
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    fs::remove(backups / first / "backup.txt");
    std::ofstream(backups / first / "backup.txt", std::ios::binary) << lf;
    std::string fourth = backup();
    EXPECT_EQ(folders(), (std::set<std::string>{first, "before the boss", third,
                                                "2025-03-07_215901", "2025-03-07_215902", fourth}));
    std::string log = log_text();
    EXPECT_NE(log.find("removed the old backup backups\\2025-03-07_215800 (0.0 MB)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("removed the old backup backups\\" + failed), std::string::npos);
    EXPECT_NE(log.find("backups\\2025-03-07_215901 is kept: it has no record"), std::string::npos)
        << log;
    EXPECT_NE(log.find("backups\\2025-03-07_215902 is kept: the record is not sound"),
              std::string::npos);
    // Named once, not at every backup.
    backup();
    EXPECT_EQ(log_text().find("2025-03-07_215901 is kept", log.find("215901 is kept") + 1),
              std::string::npos);
}

// keep backups=0 keeps every backup, but not the failed attempts.
TEST_F(RetentionTest, FailedAttemptsGoWhateverKeepSays) {
    keep(0);
    backup();
    fs::create_directories(backups / "2025-03-07_215800" / "saves" / "slot");
    write(backups / "2025-03-07_215800" / "saves" / "slot" / "a.sav", 500);
    write(backups / "2025-03-07_215800" / "backup.partial", 0);
    backup();
    EXPECT_EQ(folders().count("2025-03-07_215800"), 0u);
    EXPECT_EQ(folders().size(), 2u);
}

// The clock went back an hour at the end of summer time: the second backup has the smaller
// name. The first stays, and it is the one marked.
TEST_F(RetentionTest, TheFirstStaysWhenTheClockGoesBack) {
    keep(1);
    std::string name;
    test_platform.local_time = {2025, 10, 26, 2, 45, 0};
    ASSERT_TRUE(backup_saves(name));
    EXPECT_EQ(name, "2025-10-26_024500");
    test_platform.local_time = {2025, 10, 26, 2, 15, 0};
    ASSERT_TRUE(backup_saves(name));
    test_platform.local_time = {2025, 10, 27, 9, 0, 0};
    ASSERT_TRUE(backup_saves(name));
    EXPECT_EQ(folders(), (std::set<std::string>{"2025-10-26_024500", "2025-10-27_090000"}));
    std::vector<ListedBackup> list = complete_backups(to_path(root / "Varleck"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].folder, "2025-10-26_024500");
    EXPECT_TRUE(list[1].first);
    EXPECT_NE(file_text(to_path(backups / "2025-10-26_024500" / "backup.txt")).find("first: yes"),
              std::string::npos);
    // A second backup in the same second gets a folder of its own, and counts.
    ASSERT_TRUE(backup_saves(name));
    EXPECT_EQ(name, "2025-10-27_090000-2");
    EXPECT_EQ(folders(), (std::set<std::string>{"2025-10-26_024500", "2025-10-27_090000-2"}));
}

// Backups of a version that marked none: the oldest complete one by its made: line gets the
// line "first: yes", once, and every other byte of its record stays.
TEST_F(RetentionTest, TheFirstOfAnOlderVersionIsMarkedOnce) {
    keep(1);
    auto older = [&](const std::string& folder, const std::string& made) {
        fs::create_directories(backups / folder / "saves");
        write(backups / folder / "saves" / "a.sav", 7);
        std::ofstream(backups / folder / "backup.txt", std::ios::binary)
            << "Varleck backup " << folder << "\r\nsaves: " << utf8_text(saves.wstring())
            << "\r\ngame: \r\nmade: " << made
            << "\r\nstory: none\r\nversion: 1.0.3\r\ncomplete: yes\r\nfiles: 1\r\n"
               "bytes: 7\r\nfile: 7 a.sav\r\n";
    };
    // The clock went back between these two: the older is the larger name.
    older("2025-03-01_100000", "2025-03-01 10:00:00");
    older("2025-03-01_093000", "2025-03-01 10:30:00");
    std::string was = file_text(to_path(backups / "2025-03-01_100000" / "backup.txt"));
    std::string name = backup();
    std::string now = file_text(to_path(backups / "2025-03-01_100000" / "backup.txt"));
    std::string expected = was;
    expected.insert(expected.find("version: "), "first: yes\r\n");
    EXPECT_EQ(now, expected);
    // The new backup is numbered and not the first; the unmarked one of 1.0.3 went with keep=1.
    std::string made = file_text(to_path(backups / name / "backup.txt"));
    EXPECT_NE(made.find("\r\nnumber: 1\r\nversion: "), std::string::npos) << made;
    EXPECT_EQ(folders(), (std::set<std::string>{"2025-03-01_100000", name}));
    backup();
    EXPECT_EQ(file_text(to_path(backups / "2025-03-01_100000" / "backup.txt")), expected);
    EXPECT_EQ(log_text().find("marked backups\\", log_text().find("marked backups\\") + 1),
              std::string::npos);
}

// The oldest backup of a version that marked none, whose record cannot be rewritten now (a
// scanner holds it): it stays all the same, and no newer backup takes its mark.
TEST_F(RetentionTest, AnOldestThatCannotBeMarkedStaysAndKeepsItsPlace) {
    keep(1);
    std::string oldest = backup();
    std::string record = file_text(to_path(backups / oldest / "backup.txt"));
    const std::string marks = "number: 1\r\nfirst: yes\r\n";
    record.erase(record.find(marks), marks.size());
    fs::remove(backups / oldest / "backup.txt");
    std::ofstream(backups / oldest / "backup.txt", std::ios::binary) << record;
    fs::remove(std_path(data_folder / "numbering.txt")); // a version that kept none
    test_platform.refuse = [](const char* call, const Path&, std::error_code& error) {
        if (std::string(call) != "replace_file") return false;
        error = {32, std::system_category()};
        return true;
    };
    backup();
    std::string third = backup();
    EXPECT_EQ(folders(), (std::set<std::string>{oldest, third}));
    EXPECT_EQ(file_text(to_path(backups / third / "backup.txt")).find("first: yes"),
              std::string::npos);
    EXPECT_NE(log_text().find("backup: cannot mark the first backup ("), std::string::npos);
    test_platform.refuse = {};
    backup();
    EXPECT_NE(file_text(to_path(backups / oldest / "backup.txt")).find("first: yes"),
              std::string::npos);
}

// A backup with a note holds saves that no other backup may: the one restore.exe made before a
// restore undoes it, and the one of saves it found in the folder during a restore. keep
// backups=1 counts neither.
TEST_F(RetentionTest, ABackupWithANoteIsNeverCounted) {
    for (const char* note : {"made before restoring 2025-03-07_210100",
                             "saves found in the folder during the restore of 2025-03-07_210100"}) {
        SCOPED_TRACE(note);
        SetUp();
        minute = 0;
        keep(1);
        backup();
        std::string kept = "2025-03-07_215000";
        BackupRecord record;
        record.name = kept;
        record.made = {2025, 3, 7, 21, 50, 0};
        record.story = "none";
        record.note = note;
        ASSERT_TRUE(make_backup(in(), to_path(saves), record, true));
        backup();
        backup();
        EXPECT_EQ(folders().count(kept), 1u);
        EXPECT_EQ(folders().size(), 3u);
        EXPECT_EQ(old_backups_the_next_removes(in(), to_path(saves), 1), 1);
    }
}

// Windows will not let go of a new backup's mark (a cloud client or a scanner opened the empty
// file without delete sharing): the backup the player was told of stays, the call that made it
// never removes it, and it counts once a later prune has read every file against its record and
// removed the mark. One whose file no longer matches stays, and is never counted.
TEST_F(RetentionTest, AMarkWindowsHoldsIsOursToRemoveNeverAVerdict) {
    keep(1);
    std::string first = backup();
    std::string second = backup();
    int held = 1;
    test_platform.refuse = [&](const char* call, const Path& path, std::error_code& error) {
        if (std::string(call) != "remove_file" || path.filename() != Path("backup.partial") ||
            held == 0)
            return false;
        --held;
        error = {32, std::system_category()};
        return true;
    };
    std::string third = backup();
    ASSERT_TRUE(fs::exists(backups / third / "backup.partial"));
    EXPECT_EQ(folders(), (std::set<std::string>{first, second, third}));
    EXPECT_EQ(log_text().find("removed the old backup backups\\" + third), std::string::npos)
        << log_text();
    // Listed for a restore all the same, and not linked to.
    std::vector<ListedBackup> listed = complete_backups(data_folder);
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [&](const ListedBackup& each) { return each.folder == third; }));

    std::string fourth = backup();
    EXPECT_FALSE(fs::exists(backups / third / "backup.partial"));
    EXPECT_NE(log_text().find("backups\\" + third +
                              " is whole: its mark of a copy under way was removed"),
              std::string::npos)
        << log_text();
    EXPECT_EQ(folders(), (std::set<std::string>{first, fourth}));

    // The mark stays again, and the copy changes meanwhile: never unmarked, never counted.
    held = 1;
    std::string fifth = backup();
    fs::remove(backups / fifth / "saves" / "a.sav"); // a link of the fourth's file: not that one
    write(backups / fifth / "saves" / "a.sav", 999);
    backup();
    std::string seventh = backup();
    EXPECT_EQ(folders(), (std::set<std::string>{first, fifth, seventh}));
    EXPECT_TRUE(fs::exists(backups / fifth / "backup.partial"));
    EXPECT_NE(log_text().find("backups\\" + fifth +
                              " is kept, and not counted: its file a.sav no longer matches its "
                              "record"),
              std::string::npos)
        << log_text();
}

// Read as Windows may answer: a record another program holds cannot be read now, and proves
// nothing, beside a mark that stayed or not; a folder listed as a copy under way that another
// copy of the game finished since is its backup, not a failed attempt.
TEST_F(RetentionTest, WhatCannotBeReadNowOrChangedSinceIsNoFailedAttempt) {
    keep(1);
    std::string first = backup();
    write(backups / first / "backup.partial", 0); // its mark stayed
    test_platform.refuse = [&](const char* call, const Path& path, std::error_code& error) {
        if (std::string(call) != "read_file" || path.filename() != Path("backup.txt") ||
            utf8_text(path.native()).find(first) == std::string::npos)
            return false;
        error = {32, std::system_category()};
        return true;
    };
    backup();
    std::string third = backup();
    EXPECT_TRUE(fs::exists(backups / first / "saves" / "a.sav"));
    EXPECT_EQ(log_text().find("removed the old backup backups\\" + first), std::string::npos)
        << log_text();
    test_platform.refuse = {};

    // Listed as a mark alone; the other game's record lands before the prune.
    std::string other = "2025-03-07_215900";
    write(backups / other / "saves" / "a.sav", 1000);
    write(backups / other / "backup.partial", 0);
    std::vector<FoundBackup> listed = found_backups(to_path(backups));
    BackupRecord record;
    std::string why;
    ASSERT_TRUE(read_record(to_path(backups / third), record, why)) << why;
    record.name = other;
    record.saves = to_path(root / "other game");
    ASSERT_TRUE(write_record(to_path(backups / other), record));
    fs::remove(backups / other / "backup.partial");
    prune_listed_backups(in(), to_path(saves), 1, "", listed);
    EXPECT_TRUE(fs::exists(backups / other / "saves" / "a.sav"));
}

// A removal that Windows refuses (a scanner holds a file) is said once and made at the next
// prune.
TEST_F(RetentionTest, ARefusedRemovalWaitsForTheNextPrune) {
    keep(1);
    backup();
    std::string second = backup();
    test_platform.refuse = [&](const char* call, const Path& path, std::error_code& error) {
        if (std::string(call) != "remove_file" ||
            utf8_text(path.native()).find(second) == std::string::npos)
            return false;
        error = {32, std::system_category()};
        return true;
    };
    backup();
    backup();
    EXPECT_EQ(folders().count(second), 1u);
    std::string log = log_text();
    size_t said = log.find("the old backup backups\\" + second + " was not removed");
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find("the old backup backups\\" + second + " was not removed", said + 1),
              std::string::npos);
    // Its record still vouches for it: nothing of a half-removed backup is taken for whole.
    BackupRecord record;
    std::string why;
    EXPECT_TRUE(read_record(to_path(backups / second), record, why)) << why;
    test_platform.refuse = {};
    backup();
    EXPECT_EQ(folders().count(second), 0u);
}

// A link inside an old backup goes as a link: what it leads to stays whole.
TEST_F(RetentionTest, ALinkInABackupIsRemovedAsALink) {
    keep(1);
    backup();
    std::string second = backup();
    write(root / "elsewhere" / "precious.sav", 500);
    std::error_code error;
    fs::create_directory_symlink(root / "elsewhere", backups / second / "saves" / "link", error);
    // Wine makes no link this way (README, "Windows is not Wine"): then there is nothing to prove
    // here.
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
