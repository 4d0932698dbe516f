#include "backup/backup.h"
#include "backup/tree.h"
#include "fake_host.h"
#include "host/binding.h"
#include "settings/settings.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>

#include <varleck_version.h>

namespace {

namespace fs = std::filesystem;

// As `xxhsum -H2` prints the hashes of 100 and of 2000 bytes "x".
const std::string hash_of_100_x = "add9998d55ed3962e18dc405a95cc094";
const std::string hash_of_2000_x = "7ae37b26e8d28a63b500ad12968c7634";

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
        use_settings({}); // keep every backup, whatever a test before asked
    }
    void TearDown() override { fs::remove_all(root); }
    static void write(const fs::path& file, size_t size) {
        std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    }
    std::string log() { return log_text(); }
    std::string record_of(const std::string& name) {
        return file_text(data_folder / "backups" / name / "backup.txt");
    }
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
    EXPECT_NE(record_of(name).find("\r\nreason: the saves folder holds no file\r\n"),
              std::string::npos);
    EXPECT_EQ(log(), "");
}

// The backup copies the saves as one listing saw them when it began, and checks each file
// after the copy: a file that changed since its copy fails it, one that vanished since is no
// longer part of the saves, one that appeared meanwhile is not part of this backup.
TEST_F(BackupTest, SavesChangingUnderTheCopy) {
    // Each change is made to the file copied first, before the next one is copied.
    std::vector<fs::path> copied;
    auto after_the_first_copy = [&](std::function<void(const fs::path&)> change) {
        return [&copied, change](const fs::path& from) {
            if (copied.size() == 1) change(copied[0]);
            copied.push_back(from);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change; // just before each file is copied
        bool result;
    } cases[] = {
        {"a file grows after its copy",
         after_the_first_copy([&](const fs::path& first) { write(first, 3000); }), false},
        {"a file vanishes after its copy",
         after_the_first_copy([&](const fs::path& first) { fs::remove(first); }), true},
        {"a file appears during the copy",
         after_the_first_copy([&](const fs::path&) { write(saves / "slot" / "late.sav", 10); }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        copied.clear();
        test_platform.before_copy = c.change;
        std::string name;
        EXPECT_EQ(backup_saves(name), c.result);
        EXPECT_EQ(log(), "");
        EXPECT_EQ(record_of(name).find("late.sav"), std::string::npos);
        if (!c.result) {
            EXPECT_NE(record_of(name).find("\r\nreason: a file changed while it was copied\r\n"),
                      std::string::npos);
        }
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

// A second backup in the same second gets a folder of its own; the first stays as it was.
TEST_F(BackupTest, SameSecondGetsAFolderOfItsOwn) {
    std::string first, second;
    ASSERT_TRUE(backup_saves(first));
    write(saves / "a.sav", 300);
    ASSERT_TRUE(backup_saves(second));
    EXPECT_EQ(second, first + "-2");
    EXPECT_EQ(fs::file_size(copy_of(first) / "a.sav"), 100u);
    EXPECT_EQ(fs::file_size(copy_of(second) / "a.sav"), 300u);
    EXPECT_NE(record_of(first).find("\r\nnumber: 1\r\nfirst: yes\r\n"), std::string::npos);
    EXPECT_NE(record_of(second).find("Varleck backup " + second + "\r\n"), std::string::npos);
    EXPECT_NE(record_of(second).find("\r\nnumber: 2\r\nversion: "), std::string::npos);
}

// A save unchanged since the backup before is a hard link of that backup's file, never of the
// first backup's: every backup stays a whole tree of its own, and the first shares no byte.
TEST_F(BackupTest, UnchangedSavesAreLinkedToTheBackupBefore) {
    std::string first, second, third;
    ASSERT_TRUE(backup_saves(first));
    ASSERT_TRUE(backup_saves(second)); // nothing changed, but the first is linked to by none
    EXPECT_EQ(names_of_file(copy_of(second) / "a.sav"), 1u);
    // Changed at its size and given its old time back: only the hash tells it.
    fs::path b = saves / "slot" / "deep" / "b.sav";
    auto b_written = fs::last_write_time(b);
    std::ofstream(b, std::ios::binary) << std::string(2000, 'y');
    fs::last_write_time(b, b_written);
    BackupSummary summary{};
    ASSERT_TRUE(backup_saves(third, nullptr, &summary));

    EXPECT_EQ(names_of_file(copy_of(third) / "a.sav"), 2u);
    EXPECT_TRUE(fs::equivalent(copy_of(third) / "a.sav", copy_of(second) / "a.sav"));
    EXPECT_EQ(names_of_file(copy_of(third) / "slot" / "deep" / "b.sav"), 1u);
    EXPECT_EQ(file_text(to_path(copy_of(third) / "slot" / "deep" / "b.sav")),
              std::string(2000, 'y'));
    for (const char* file : {"a.sav", "slot/deep/b.sav"})
        EXPECT_EQ(names_of_file(copy_of(first) / file), 1u) << file;
    EXPECT_NE(record_of(third).find("\r\nfiles: 2\r\nbytes: 2100\r\n"), std::string::npos);
    EXPECT_NE(record_of(third).find(" " + hash_of_100_x + " a.sav\r\n"), std::string::npos);
    EXPECT_EQ(summary.files, 1);
    EXPECT_EQ(summary.bytes, 2000u);
    EXPECT_EQ(summary.linked.files, 1);
    EXPECT_EQ(summary.linked.bytes, 100u);
    EXPECT_EQ(summary.all.count, 3);
    EXPECT_EQ(summary.all.bytes, 2100u + 2100u + 2000u); // the shared file counted once

    // The second goes: what it freed is its own bytes alone, and the third stays whole.
    uint64_t freed = 0;
    std::error_code error;
    ASSERT_TRUE(remove_tree(to_path(copy_of(second)), freed, error));
    EXPECT_EQ(freed, 2000u);
    EXPECT_EQ(names_of_file(copy_of(third) / "a.sav"), 1u);
    EXPECT_EQ(file_text(to_path(copy_of(third) / "a.sav")), std::string(100, 'x'));
    EXPECT_EQ(log(), "");
}

// The older backup's file changed at its size and time (an editor that keeps times, a fault of
// the disk): its record no longer vouches for it, so the save is copied, not linked to it, and
// the log names the file.
TEST_F(BackupTest, ALinkIsMadeOnlyToAFileThatStillHoldsTheSave) {
    std::string first, second, third;
    ASSERT_TRUE(backup_saves(first));
    ASSERT_TRUE(backup_saves(second));
    fs::path held = copy_of(second) / "a.sav";
    auto written = fs::last_write_time(held);
    std::ofstream(held, std::ios::binary) << std::string(100, 'z');
    fs::last_write_time(held, written);
    ASSERT_EQ(fs::file_size(held), 100u);

    BackupSummary summary{};
    ASSERT_TRUE(backup_saves(third, nullptr, &summary));
    EXPECT_EQ(names_of_file(copy_of(third) / "a.sav"), 1u);
    EXPECT_EQ(file_text(to_path(copy_of(third) / "a.sav")), std::string(100, 'x'));
    EXPECT_EQ(names_of_file(copy_of(third) / "slot" / "deep" / "b.sav"), 2u); // still the same
    EXPECT_EQ(summary.linked.files, 1);
    std::string slot_a = "a.sav";
    EXPECT_NE(log().find("backup: the file " + slot_a + " of backups\\" + second +
                         " no longer matches its record: the save was copied instead"),
              std::string::npos)
        << log();
}

// A saves folder that tells case apart (WSL, fsutil's case sensitivity) with Save.sav and
// save.sav: no backup could hold both, so none is begun, and the log names both.
TEST_F(BackupTest, TwoSavesThatDifferOnlyInCaseFailTheBackupBeforeItBegins) {
    write(saves / "slot" / "Save.sav", 10);
    write(saves / "slot" / "save.sav", 20);
    if (fs::file_size(saves / "slot" / "Save.sav") != 10u)
        GTEST_SKIP() << "this file system folds case";
    std::string name;
    EXPECT_FALSE(backup_saves(name));
    EXPECT_FALSE(fs::exists(std_path(data_folder / "backups")));
    std::string said = log();
    EXPECT_NE(
        said.find("backup: cannot copy: two saves have one name but for its capitals, which a "
                  "backup cannot hold side by side: rename one of them ("),
        std::string::npos)
        << said;
    for (const char* file : {"Save.sav", "save.sav"})
        EXPECT_NE(said.find(file + std::string("]")), std::string::npos) << file;
}

// backups= under the player's Documents, where Windows' ransomware protection refuses the game
// a new folder as "access denied": the log says what to do, once a backup.
TEST_F(BackupTest, AFolderRefusedUnderDocumentsGetsTheProtectionsHint) {
    fs::path documents = root / "user" / "Documents";
    fs::create_directories(documents);
    test_platform.environment[L"USERPROFILE"] = (root / "user").wstring();
    struct Case {
        fs::path backups;
        bool hinted;
    } cases[] = {{documents / "Varleck backups", true}, {root / "elsewhere", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backups.string());
        fs::remove(std_path(data_folder / "Varleck.log"));
        test_platform.profile["varleck.backups"] = c.backups.u16string();
        test_platform.folders_can_be_created = false;
        std::string name;
        EXPECT_FALSE(backup_saves(name));
        std::string said = log();
        EXPECT_NE(said.find("backup: cannot create folder (error 5"), std::string::npos) << said;
        EXPECT_EQ(said.find("backup: Windows' ransomware protection may keep the game from writing "
                            "into " +
                            utf8_text((c.backups / name).wstring()) +
                            ": allow the game in Windows Security, Virus & threat protection, "
                            "Ransomware protection, Allow an app through Controlled folder "
                            "access, or set backups= in Varleck.ini to a folder outside "
                            "Documents\r\n") != std::string::npos,
                  c.hinted)
            << said;
    }
}

// Where the volume takes no links (FAT32, exFAT, a share, another volume), the unchanged saves
// are copied, and the log says so once.
TEST_F(BackupTest, ALinkRefusedMakesACopy) {
    std::string first, second, third;
    ASSERT_TRUE(backup_saves(first));
    ASSERT_TRUE(backup_saves(second));
    int asked = 0;
    test_platform.refuse = [&](const char* call, const Path&, std::error_code& error) {
        if (std::string(call) != "create_hard_link") return false;
        ++asked;
        error = {1, std::system_category()}; // "incorrect function", as FAT32 answers
        return true;
    };
    BackupSummary summary{};
    ASSERT_TRUE(backup_saves(third, nullptr, &summary));
    EXPECT_EQ(asked, 1); // the volume said no: the other files are not asked for again
    for (const char* file : {"a.sav", "slot/deep/b.sav"})
        EXPECT_EQ(names_of_file(copy_of(third) / file), 1u) << file;
    EXPECT_EQ(summary.files, 2);
    EXPECT_EQ(summary.linked.files, 0);
    EXPECT_EQ(summary.all.bytes, 3 * 2100u);
    std::string said = log();
    EXPECT_NE(said.find("backup: cannot link unchanged files, copied instead ("), std::string::npos)
        << said;
    EXPECT_EQ(said.find("cannot link", said.find("cannot link") + 1), std::string::npos) << said;
}

// The record says where the copy came from and what it holds, in lines a player reads.
TEST_F(BackupTest, AWholeBackupRecordsWhatItHolds) {
    test_platform.local_time = {2025, 3, 7, 21, 45, 12};
    test_platform.executable = to_path(root / "game" / "Game.exe");
    // A story whose scores the record keeps: a host to read them through.
    test_platform.modules[L"ViceHook.dll"].exports = fake_host_exports();
    bind_host(find_host_module());
    load_story({{-42.0f, 5.0f, 40.0f}, {0, 0}, 0, false});
    std::string name;
    ASSERT_TRUE(backup_saves(name));
    std::string slot = std::string("slot") + static_cast<char>(Path::separator) + "deep" +
                       static_cast<char>(Path::separator) + "b.sav";
    std::string expected = "Varleck backup 2025-03-07_214512\r\n"
                           "saves: " +
                           saves.string() +
                           "\r\n"
                           "game: " +
                           (root / "game" / "Game.exe").string() +
                           "\r\n"
                           "made: 2025-03-07 21:45:12\r\n"
                           "story: Jason -42.0, Lucia 5.0, relationship 40\r\n"
                           "number: 1\r\n"
                           "first: yes\r\n"
                           "version: " VARLECK_VERSION "\r\n"
                           "hashes: xxh3-128\r\n"
                           "complete: yes\r\n"
                           "files: 2\r\n"
                           "bytes: 2100\r\n";
    std::string record = record_of(name);
    ASSERT_EQ(record.substr(0, expected.size()), expected);
    // One line per file, in the order of the listing: its size, its last-write time in UTC and
    // its hash as xxhsum -H2 prints it. The copy keeps the time: games pick their latest save
    // by it.
    std::string files = record.substr(expected.size());
    auto line = [&](const fs::path& file, const std::string& path) {
        auto time = std::chrono::file_clock::to_sys(fs::last_write_time(file));
        EXPECT_EQ(fs::last_write_time(file),
                  fs::last_write_time(copy_of(name) / fs::relative(file, saves)));
        std::time_t seconds =
            std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&seconds));
        return "file: " + std::to_string(fs::file_size(file)) + " " + std::string(stamp) + " " +
               (fs::file_size(file) == 100 ? hash_of_100_x : hash_of_2000_x) + " " + path + "\r\n";
    };
    std::string a = line(saves / "a.sav", "a.sav"),
                b = line(saves / "slot" / "deep" / "b.sav", slot);
    EXPECT_TRUE(files == a + b || files == b + a) << files;
}

// A record that cannot be written (a full disk) leaves no backup to rely on: the folder keeps
// its mark of a copy under way, which the next pruning takes for a failed attempt.
TEST_F(BackupTest, ARecordThatCannotBeWrittenFailsTheBackup) {
    test_platform.refuse = [](const char* call, const Path& file, std::error_code& error) {
        if (std::string(call) != "create_file" || file.filename() != Path("backup.txt"))
            return false;
        error = {112, std::system_category()}; // the disk is full
        return true;
    };
    std::string name;
    EXPECT_FALSE(backup_saves(name));
    EXPECT_NE(log().find("backup: cannot write the record ["), std::string::npos) << log();
    fs::path folder = std_path(data_folder / "backups" / name);
    EXPECT_FALSE(fs::exists(folder / "backup.txt"));
    EXPECT_TRUE(fs::exists(folder / "backup.partial"));
    EXPECT_EQ(total_of_backups(data_folder / "backups").count, 0);
}

// A failed attempt that got its folder says so, and why; none of them counts as a backup.
TEST_F(BackupTest, AFailedAttemptRecordsWhy) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(const fs::path&)> before_copy;
        const char* reason;
    } cases[] = {
        {"no file",
         [&] {
             fs::remove_all(saves);
             fs::create_directories(saves / "empty");
         },
         {},
         "reason: the saves folder holds no file\r\n"},
        {"a file changed",
         {},
         [&](const fs::path& from) {
             if (from.filename() == "b.sav") write(saves / "a.sav", 150);
             if (from.filename() == "a.sav") write(saves / "slot" / "deep" / "b.sav", 2500);
         },
         "reason: a file changed while it was copied\r\n"},
        {"a file gone before its copy",
         {},
         [&](const fs::path& from) {
             if (from.filename() == "b.sav") fs::remove(from);
         },
         "reason: cannot copy file ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.prepare) c.prepare();
        test_platform.before_copy = c.before_copy;
        std::string name;
        EXPECT_FALSE(backup_saves(name));
        std::string record = record_of(name);
        EXPECT_NE(record.find("complete: no\r\n"), std::string::npos) << record;
        EXPECT_NE(record.find(c.reason), std::string::npos) << record;
        EXPECT_EQ(total_of_backups(data_folder / "backups").count, 0);
        // Its record only: no part of a copy keeps the disk full, and no mark of one under way.
        EXPECT_FALSE(fs::exists(copy_of(name)));
        EXPECT_FALSE(fs::exists(std_path(data_folder / "backups" / name / "backup.partial")));
        TearDown();
    }
}

} // namespace
