#include "backup/backup.h"
#include "backup/restore.h"
#include "fake_host.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
    return utf8_text(path.wstring());
}

// A sound record of one file, with one line to put in or replace.
std::string record_with(const std::string& key, const std::string& value) {
    std::map<std::string, std::string> lines = {{"saves", "C:\\Users\\Lucia\\saves"},
                                                {"game", "C:\\Game\\Game.exe"},
                                                {"made", "2025-03-07 21:45:12"},
                                                {"story", "none"},
                                                {"version", "1.0.4"},
                                                {"complete", "yes"},
                                                {"files", "1"},
                                                {"bytes", "5"},
                                                {"file", "5 profile\\slot1.sav"}};
    std::string text = "Varleck backup 2025-03-07_214512\r\n";
    if (!key.empty()) lines[key] = value;
    for (const char* name :
         {"saves", "game", "made", "story", "version", "complete", "files", "bytes", "file"})
        if (!lines[name].empty() || std::string(name) == "story")
            text += std::string(name) + ": " + lines[name] + "\r\n";
    return text;
}

TEST(BackupRecordReader, ReadsWhatTheBackupWrites) {
    BackupRecord record{"2025-03-07_214512",
                        Path(L"C:\\saves"),
                        Path(L"C:\\Game\\Game.exe"),
                        {2025, 3, 7, 21, 45, 12},
                        "Jason -42.0, Lucia 5.0, relationship 40",
                        "made before restoring 2025-01-01_000000",
                        true,
                        "",
                        {{1048576, Path(L"profile\\slot1.sav")}, {0, Path(L"empty.sav")}}};
    std::string text = record_text(record);
    if (Path::separator == L'/') text.replace(text.find("C:\\saves"), 8, "/saves");
    BackupRecord read;
    std::string refusal;
    ASSERT_TRUE(parse_record(text, read, refusal)) << refusal;
    EXPECT_EQ(read.name, record.name);
    EXPECT_EQ(read.game, record.game);
    EXPECT_EQ(read.made.second, 12);
    EXPECT_EQ(read.story, record.story);
    EXPECT_EQ(read.note, record.note);
    EXPECT_TRUE(read.complete);
    ASSERT_EQ(read.files.size(), 2u);
    EXPECT_EQ(read.files[0].size, 1048576u);
    EXPECT_EQ(read.files[0].path, Path(L"profile\\slot1.sav"));
}

// Every record that lies is refused as a whole, with the line that lies.
TEST(BackupRecordReader, RefusesARecordThatLies) {
    std::string long_name(100000, 'a');
    struct Case {
        std::string text, refusal;
    } cases[] = {
        {"", "line 1 is missing"},
        {record_with("", "").substr(0, 150), "has no end: the file was cut"},
        {"Varleck backup 2025-03-07_214512\r\nsaves: C:\\saves\r\n", "ends without made"},
        {record_with("file", "5 ..\\..\\Windows\\win.ini"), "outside the saves folder"},
        {record_with("file", "5 profile\\..\\..\\x"), "outside the saves folder"},
        {record_with("file", "5 C:\\Windows\\win.ini"), "outside the saves folder"},
        {record_with("file", "5 \\Windows\\win.ini"), "outside the saves folder"},
        {record_with("file", "5 /etc/passwd"), "outside the saves folder"},
        {record_with("file", "5 slot1.sav:hidden"), "outside the saves folder"},
        {record_with("file", "5 profile\\CON"), "outside the saves folder"},
        {record_with("file", "5 com1.txt"), "outside the saves folder"},
        {record_with("file", "5 slot1.sav."), "outside the saves folder"},
        {record_with("file", "5 profile\\\\slot1.sav"), "outside the saves folder"},
        {record_with("file", "5 " + long_name), "is too long"},
        {record_with("file", "99999999999999999999 slot1.sav"), "no size that a file can have"},
        {record_with("file", "281474976710657 slot1.sav"), "no size that a file can have"},
        {record_with("file", "-5 slot1.sav"), "no size that a file can have"},
        {record_with("file", "5slot1.sav"), "no size that a file can have"},
        {record_with("files", "2"), "other files than it counts"},
        {record_with("bytes", "6"), "other bytes than its files hold"},
        {record_with("saves", "saves"), "not a full path of a folder"},
        {record_with("saves", "C:\\"), "not a full path of a folder"},
        {record_with("saves", "\\\\?\\C:\\saves"), "not a full path of a folder"},
        {record_with("saves", "C:\\saves\\..\\Windows"), "not a full path of a folder"},
        {record_with("complete", "maybe"), "neither yes nor no"},
        {record_with("made", "yesterday"), "not a date and time"},
        {record_with("story", "\xff\xfe"), "is not UTF-8"},
        {record_with("", "") + "complete: no\r\n", "repeats complete"},
        {record_with("files", "2") + "file: 5 PROFILE\\SLOT1.SAV\r\n",
         "names a file a second time"},
    };
    for (const Case& c : cases) {
        BackupRecord record;
        std::string refusal;
        EXPECT_FALSE(parse_record(c.text, record, refusal)) << c.text.substr(0, 200);
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal << "\n" << c.refusal;
    }
}

TEST(BackupRecordReader, SizesThatOverflowTogetherAreRefused) {
    std::string text = "Varleck backup 2025-03-07_214512\r\nsaves: " +
                       std::string(Path::separator == L'/' ? "/saves" : "C:\\saves") +
                       "\r\nmade: 2025-03-07 21:45:12\r\ncomplete: yes\r\nfiles: 70000\r\n"
                       "bytes: 0\r\n";
    for (int i = 0; i < 70000; ++i) text += "file: 281474976710656 f" + std::to_string(i) + "\r\n";
    BackupRecord record;
    std::string refusal;
    EXPECT_FALSE(parse_record(text, record, refusal));
    EXPECT_NE(refusal.find("overflow"), std::string::npos) << refusal;
}

// A data folder with a backup of two files, made by the backup code, and saves that changed
// since: one file newer, one added.
struct RestoreTest : ::testing::Test {
    fs::path root, saves, data;
    std::string name;
    void SetUp() override {
        install_fake_host({});
        root = std_path(test_scratch_folder()) / "game";
        saves = root / "saves";
        data = root / "Varleck";
        write(saves / "a.sav", "old a");
        write(saves / "slot" / "b.sav", "old b");
        fs::create_directories(data);
        place_data_folder(to_path(data));
        test_platform.profile["varleck.saves"] = saves.u16string();
        test_platform.local_time = {2025, 3, 7, 21, 45, 12};
        ASSERT_TRUE(backup_saves(name));
        write(saves / "a.sav", "newer a, longer");
        write(saves / "slot" / "c.sav", "added");
        test_platform.local_time = {2025, 3, 8, 10, 0, 0};
        test_platform.executable = to_path(data / "restore.exe");
    }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::map<std::string, std::string> files_of(const fs::path& folder) const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).generic_string()] =
                    file_text(to_path(entry.path()));
        return files;
    }
    fs::path backup_folder(const std::string& backup) const { return data / "backups" / backup; }
    // The backup `name` planned and restored; a refusal or failure fails the test.
    struct Restored {
        bool saves_missing;
        std::string before; // the backup of the saves before, "" when there was none
    };
    Restored restore() {
        Restored done{};
        RestorePlan plan;
        std::string reason;
        if (!plan_restore(to_path(data), name, plan, reason)) {
            ADD_FAILURE() << "refused: " << reason;
            return done;
        }
        done.saves_missing = plan.saves_missing;
        if (!restore_backup(to_path(data), plan, done.before, reason))
            ADD_FAILURE() << "failed: " << reason;
        return done;
    }
    std::string refusal(const std::string& backup = "2025-03-07_214512") {
        RestorePlan plan;
        std::string reason;
        EXPECT_FALSE(plan_restore(to_path(data), backup, plan, reason));
        return reason;
    }
};

TEST_F(RestoreTest, PutsTheBackupBackAndKeepsTheSavesOfNowInANewOne) {
    auto now = files_of(saves);
    Restored done = restore();
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(done.saves_missing);
    const std::string& before = done.before;
    EXPECT_EQ(before, "2025-03-08_100000");
    EXPECT_EQ(files_of(saves), files_of(backup_folder(name) / "saves"));
    EXPECT_EQ(files_of(saves),
              (std::map<std::string, std::string>{{"a.sav", "old a"}, {"slot/b.sav", "old b"}}));
    EXPECT_EQ(files_of(backup_folder(before) / "saves"), now);
    std::string record = file_text(to_path(backup_folder(before) / "backup.txt"));
    EXPECT_NE(record.find("note: made before restoring 2025-03-07_214512\r\n"), std::string::npos);
    // The game of the backup restored, not the restore program: restoring this one also
    // waits for the game to close.
    EXPECT_NE(record.find("\r\ngame: C:/Game/game.exe\r\n"), std::string::npos) << record;
    EXPECT_EQ(log_text(), "2025-03-08 10:00:00  restored backups\\2025-03-07_214512 into " +
                              utf8(saves) + "; the saves before it are in backups\\" + before +
                              "\r\n");
    // Nothing of the restore is left beside the saves or in the data folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
}

TEST_F(RestoreTest, TheListIsNewestFirstAndMarksTheFirstBackup) {
    std::string before = restore().before;
    ASSERT_FALSE(HasFailure());
    fs::create_directories(backup_folder("2025-03-09_000000") / "saves"); // no record
    std::vector<ListedBackup> list = complete_backups(to_path(data));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].record.name, before);
    EXPECT_FALSE(list[0].first);
    EXPECT_EQ(list[1].record.name, name);
    EXPECT_TRUE(list[1].first);
}

TEST_F(RestoreTest, ABackupOfTheSameSecondWaitsForTheNext) {
    fs::create_directories(backup_folder("2025-03-08_100000"));
    std::string before = restore().before;
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(before, "2025-03-08_100001");
    EXPECT_GT(test_platform.slept_ms, 0u);
}

TEST_F(RestoreTest, ASavesFolderThatVanishedIsMade) {
    fs::remove_all(saves);
    Restored done = restore();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(done.saves_missing);
    EXPECT_EQ(done.before, "");
    EXPECT_EQ(files_of(saves), files_of(backup_folder(name) / "saves"));
    EXPECT_NE(log_text().find("; the saves folder held no file before"), std::string::npos);
}

TEST_F(RestoreTest, RefusesAndChangesNothing) {
    auto now = files_of(saves);
    fs::path record = backup_folder(name) / "backup.txt";
    std::string text = file_text(to_path(record));
    auto rewrite = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        fs::remove(record);
        write(record, changed);
    };

    BackupRecord read;
    std::string why;
    ASSERT_TRUE(read_record(to_path(backup_folder(name)), read, why)) << why;
    test_platform.running_programs = {read.game};
    EXPECT_EQ(refusal(), "the game runs: close the game first");
    test_platform.running_programs.clear();

    EXPECT_NE(refusal("2024-01-01_000000").find("there is no backup 2024-01-01_000000"),
              std::string::npos);
    EXPECT_NE(refusal("..").find("there is no backup .."), std::string::npos);

    write(backup_folder(name) / "saves" / "a.sav", "changed size");
    EXPECT_NE(refusal().find("has another size than its record says: a.sav"), std::string::npos);
    fs::remove(backup_folder(name) / "saves" / "a.sav");
    EXPECT_NE(refusal().find("a file of the backup is missing: a.sav"), std::string::npos);
    write(backup_folder(name) / "saves" / "a.sav", "old a");

    rewrite("complete: yes", "complete: no\r\nreason: a file changed while it was copied");
    EXPECT_NE(refusal().find("is not complete: a file changed while it was copied"),
              std::string::npos);
    rewrite("saves: " + utf8(saves), "saves: " + utf8(data / "saves"));
    EXPECT_NE(refusal().find("is the data folder, lies in it or holds it"), std::string::npos);
    fs::remove(record);
    EXPECT_NE(refusal().find("it has no record"), std::string::npos);

    EXPECT_EQ(files_of(saves), now);
    EXPECT_EQ(std::distance(fs::directory_iterator(data / "backups"), fs::directory_iterator()), 1);
}

// A saves folder that is a link: the restore goes into the folder it leads to, and the link
// stays a link.
TEST_F(RestoreTest, ASavesFolderThatIsALinkIsRestoredWhereItLeads) {
    fs::path target = root / "elsewhere";
    fs::rename(saves, target);
    std::error_code error;
    fs::create_directory_symlink(target, saves, error);
    if (error || !fs::is_symlink(saves)) GTEST_SKIP() << "no symbolic link here";
    restore();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(fs::is_symlink(saves));
    EXPECT_EQ(files_of(target), files_of(backup_folder(name) / "saves"));
}

TEST_F(RestoreTest, ALinkInTheBackupIsRefused) {
    std::error_code error;
    fs::create_symlink(saves / "a.sav", backup_folder(name) / "saves" / "link.sav", error);
    if (error || !fs::is_symlink(backup_folder(name) / "saves" / "link.sav"))
        GTEST_SKIP() << "no symbolic link here";
    EXPECT_NE(refusal().find("it holds a link or a device, which is never copied: link.sav"),
              std::string::npos);
}

// The journal and the folders as a kill leaves them at each step; the next run finishes the
// restore or rolls it back, and the saves folder holds one of the two trees whole.
TEST_F(RestoreTest, ARestoreCutShortIsFinishedOrRolledBack) {
    auto old_saves = files_of(saves), backup = files_of(backup_folder(name) / "saves");
    fs::path copy = root / "saves.varleck-new", old = root / "saves.varleck-old";
    auto journal = [&](const std::string& step, const std::string& before) {
        write(data / "restoring.txt", "restoring: " + name + "\r\nsaves: " + utf8(saves) +
                                          "\r\ngame: \r\nbefore: " + before + "\r\nstep: " + step +
                                          "\r\n");
    };
    auto copy_backup = [&](const fs::path& to) {
        fs::copy(backup_folder(name) / "saves", to, fs::copy_options::recursive);
    };
    struct Case {
        const char* what;
        std::function<void()> leave;
        Leftover outcome;
        bool restored;
    } cases[] = {
        {"during the backup of the saves of now",
         [&] {
             journal("backing up", "2025-03-08_100000");
             write(backup_folder("2025-03-08_100000") / "saves" / "a.sav", "new");
         },
         Leftover::rolled_back, false},
        {"during the copy beside",
         [&] {
             journal("copying", "");
             write(copy / "a.sav", "old");
         },
         Leftover::rolled_back, false},
        {"before the first rename: the game may have saved since, so it rolls back",
         [&] {
             journal("swapping", "");
             copy_backup(copy);
         },
         Leftover::rolled_back, false},
        {"between the renames",
         [&] {
             journal("swapping", "");
             copy_backup(copy);
             fs::rename(saves, old);
         },
         Leftover::finished, true},
        {"between the renames, with a copy that is not whole",
         [&] {
             journal("swapping", "");
             copy_backup(copy);
             fs::remove(copy / "a.sav");
             fs::rename(saves, old);
         },
         Leftover::rolled_back, false},
        {"after the renames",
         [&] {
             journal("swapping", "");
             fs::rename(saves, old);
             copy_backup(saves);
         },
         Leftover::finished, true},
        {"while the old saves were removed",
         [&] {
             journal("removing the old saves", "");
             fs::rename(saves, old);
             copy_backup(saves);
             fs::remove(old / "a.sav");
         },
         Leftover::finished, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(saves);
        fs::remove_all(copy);
        fs::remove_all(old);
        fs::remove_all(backup_folder("2025-03-08_100000"));
        write(saves / "a.sav", "newer a, longer");
        write(saves / "slot" / "b.sav", "old b");
        write(saves / "slot" / "c.sav", "added");
        c.leave();
        std::string said;
        EXPECT_EQ(recover_restore(to_path(data), said), c.outcome) << said;
        EXPECT_EQ(files_of(saves), c.restored ? backup : old_saves) << said;
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(fs::exists(old));
        EXPECT_FALSE(fs::exists(data / "restoring.txt"));
        EXPECT_FALSE(fs::exists(backup_folder("2025-03-08_100000")));
        EXPECT_EQ(recover_restore(to_path(data), said), Leftover::none);
    }
}

TEST_F(RestoreTest, AJournalThatCannotBeReadTouchesNothing) {
    write(data / "restoring.txt", "restoring: x\r\nsaves");
    std::string said;
    EXPECT_EQ(recover_restore(to_path(data), said), Leftover::stuck);
    EXPECT_NE(said.find("cannot be read: nothing was changed"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(data / "restoring.txt"));
}

} // namespace
