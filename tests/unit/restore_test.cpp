#include "backup/backup.h"
#include "backup/restore.h"
#include "fake_host.h"
#include "settings/settings.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <varleck_version.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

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
                                                {"number", ""},
                                                {"first", ""},
                                                {"hashes", ""},
                                                {"complete", "yes"},
                                                {"files", "1"},
                                                {"bytes", "5"},
                                                {"file", "5 profile\\slot1.sav"}};
    std::string text = "Varleck backup 2025-03-07_214512\r\n";
    if (!key.empty()) lines[key] = value;
    for (const char* name : {"saves", "game", "made", "story", "number", "first", "version",
                             "hashes", "complete", "files", "bytes", "file"})
        if (!lines[name].empty() || std::string(name) == "story")
            text += std::string(name) + ": " + lines[name] + "\r\n";
    return text;
}

TEST(BackupRecordReader, ReadsWhatTheBackupWrites) {
    BackupRecord record;
    record.name = "2025-03-07_214512-2";
    record.saves = Path(L"C:\\saves");
    record.game = Path(L"C:\\Game\\Game.exe");
    record.made = {2025, 3, 7, 21, 45, 12};
    record.story = "Jason -42.0, Lucia 5.0, relationship 40";
    record.note = "made before restoring 2025-01-01_000000";
    record.number = 12;
    record.first = true;
    record.locked = true;
    record.label = "before the boss, «Lucia»";
    record.hashed = true;
    record.complete = true;
    record.files = {{1048576,
                     Path(L"profile\\slot 1.sav"),
                     {2025, 3, 7, 20, 45, 12},
                     {0x0123456789abcdefu, 0xfedcba9876543210u}},
                    {0, Path(L"empty.sav"), {2024, 12, 31, 23, 59, 59}, {}}};
    std::string text = record_text(record);
    EXPECT_NE(text.find("\r\nnote: made before restoring 2025-01-01_000000\r\nnumber: 12\r\n"
                        "first: yes\r\nlocked: yes\r\nlabel: before the boss, «Lucia»\r\n"
                        "version: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nhashes: xxh3-128\r\ncomplete: yes\r\nfiles: 2\r\nbytes: 1048576\r\n"
                        "file: 1048576 2025-03-07T20:45:12Z 0123456789abcdeffedcba9876543210 "
                        "profile\\slot 1.sav\r\n"),
              std::string::npos)
        << text;
    if (Path::separator == L'/') {
        text.replace(text.find("C:\\saves"), 8, "/saves");
        record.saves = Path(L"/saves");
    }
    record.version = VARLECK_VERSION; // as the writer gives a record without one
    // The same record with LF line ends, as an editor may save it, reads alike.
    std::string lf = text;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    for (const std::string& form : {text, lf}) {
        BackupRecord read;
        std::string refusal;
        ASSERT_TRUE(parse_record(form, read, refusal)) << refusal;
        EXPECT_TRUE(read == record) << form;
    }
}

// Each line of the record's table, in the table's order: written where the record has it, read
// back into the same record, and a record without a line that every record has is refused.
TEST(BackupRecordReader, EveryLineOfTheTableIsWrittenInItsPlaceAndReadBack) {
    BackupRecord whole;
    whole.name = "2025-03-07_214512";
    whole.saves = Path::separator == L'/' ? Path(L"/saves") : Path(L"C:\\saves");
    whole.game = Path(L"C:\\Game\\Game.exe");
    whole.made = {2025, 3, 7, 21, 45, 12};
    whole.story = "none";
    whole.note = "a note";
    whole.number = 3;
    whole.first = whole.locked = whole.hashed = whole.complete = true;
    whole.label = "a label";
    whole.version = "9.9.9";
    whole.files = {{5, Path(L"a.sav"), {2025, 3, 7, 20, 45, 12}, {1, 2}}};
    BackupRecord failed = whole;
    failed.complete = false;
    failed.reason = "a file changed while it was copied";
    failed.files.clear();
    for (const BackupRecord& record : {whole, failed}) {
        std::string text = record_text(record);
        size_t at = 0;
        for (size_t i = 0; i < record_line_count; ++i) {
            const RecordLine& line = record_lines[i];
            size_t found = text.find("\r\n" + std::string(line.key) + ": ");
            if (!line.write(record)) {
                EXPECT_EQ(found, std::string::npos) << line.key;
                continue;
            }
            ASSERT_NE(found, std::string::npos) << line.key << "\n" << text;
            EXPECT_GT(found, at) << line.key << " out of its place";
            at = found;
        }
        BackupRecord read;
        std::string refusal;
        ASSERT_TRUE(parse_record(text, read, refusal)) << refusal;
        EXPECT_TRUE(read == record) << text;
        for (size_t i = 0; i < record_line_count; ++i) {
            const RecordLine& line = record_lines[i];
            if (!line.required) continue;
            std::string key = "\r\n" + std::string(line.key) + ": ";
            size_t from = text.find(key) + 2;
            std::string without = text;
            without.erase(from, text.find("\r\n", from) + 2 - from);
            EXPECT_FALSE(parse_record(without, read, refusal)) << line.key;
            EXPECT_NE(refusal.find("ends without " + std::string(line.key)), std::string::npos)
                << refusal;
        }
    }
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
        {record_with("file", "5 profile\\.\\slot1.sav"), "outside the saves folder"},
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
        {record_with("saves", "C:\\..\\Windows"), "not a full path of a folder"},
        {record_with("number", "0"), "not a number from 1"},
        {record_with("first", "no"), "is not yes"},
        {record_with("hashes", "md5"), "hashes of another kind"},
        {record_with("hashes", "xxh3-128"), "has no time of the file"},
        {record_with("hashes", "xxh3-128")
             .replace(record_with("hashes", "xxh3-128").find("file: 5 "), 8,
                      "file: 5 2025-03-07T20:45:12Z 0123 "),
         "has no hash of the file"},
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
    // A name that ends in a dot or a space is a name of its own, which NTFS keeps: the backup
    // holds it as it is.
    for (const char* name : {"slot1.sav.", "slot1 ", "profile.\\slot1.sav"}) {
        BackupRecord record;
        std::string refusal;
        EXPECT_TRUE(parse_record(record_with("file", std::string("5 ") + name), record, refusal))
            << name << ": " << refusal;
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
    static void write(const fs::path& file, const std::string& contents) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }
    std::map<std::string, std::string> files_of(const fs::path& folder) const {
        std::map<std::string, std::string> files;
        if (!fs::is_directory(folder)) return files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).generic_string()] =
                    file_text(to_path(entry.path()));
        return files;
    }
    fs::path backup_folder(const std::string& backup) const { return data / "backups" / backup; }
    std::set<std::string> backup_names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(data / "backups"))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The backup `folder` planned and restored; a refusal or failure fails the test.
    struct Restored {
        bool done;
        bool saves_missing;
        std::string before; // the backup of the saves before, "" when there was none
        std::string said, reason;
    };
    Restored restore(const std::string& folder = "", bool expect_done = true) {
        Restored done{};
        RestorePlan plan;
        if (!plan_restore(to_path(data), folder.empty() ? name : folder, plan, done.reason)) {
            if (expect_done) ADD_FAILURE() << "refused: " << done.reason;
            return done;
        }
        done.saves_missing = plan.saves_missing;
        done.done = restore_backup(to_path(data), plan, done.before, done.said, done.reason);
        if (expect_done && !done.done) ADD_FAILURE() << "failed: " << done.reason;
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
    EXPECT_EQ(done.said, "");
    EXPECT_EQ(files_of(saves), files_of(backup_folder(name) / "saves"));
    EXPECT_EQ(files_of(saves),
              (std::map<std::string, std::string>{{"a.sav", "old a"}, {"slot/b.sav", "old b"}}));
    EXPECT_EQ(files_of(backup_folder(before) / "saves"), now);
    std::string record = file_text(to_path(backup_folder(before) / "backup.txt"));
    EXPECT_NE(record.find("note: made before restoring 2025-03-07_214512\r\nnumber: 2\r\n"),
              std::string::npos)
        << record;
    // The game of the backup restored, not the restore program: restoring this one also
    // waits for the game to close.
    EXPECT_NE(record.find("\r\ngame: C:/Game/game.exe\r\n"), std::string::npos) << record;
    EXPECT_EQ(log_text(), "2025-03-08 10:00:00  restored backups\\2025-03-07_214512 into " +
                              utf8(saves) + "; the saves before it are in backups\\" + before +
                              "\r\n");
    // Nothing of the restore is left beside the saves or in the data folder; every file it
    // wrote of the player's was flushed.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    std::set<std::string> flushed;
    for (const Path& file : test_platform.flushed) flushed.insert(utf8(std_path(file)));
    for (const fs::path& file : {fs::path("a.sav"), fs::path("slot") / "c.sav"})
        EXPECT_TRUE(flushed.count(utf8(backup_folder(before) / "saves" / file))) << file;
    EXPECT_TRUE(flushed.count(utf8(root / "saves.varleck-new" / "a.sav")));
}

TEST_F(RestoreTest, TheListIsByNumberAndMarksTheFirstBackup) {
    std::string before = restore().before;
    ASSERT_FALSE(HasFailure());
    // A record without a number ranks below every numbered one, whatever its name says; a
    // folder without a record is no backup.
    fs::create_directories(backup_folder("2025-03-09_000000") / "saves");
    fs::create_directories(backup_folder("2030-01-01_000000"));
    std::string unnumbered = file_text(to_path(backup_folder(name) / "backup.txt"));
    const std::string marks = "number: 1\r\nfirst: yes\r\n";
    unnumbered.erase(unnumbered.find(marks), marks.size());
    unnumbered.replace(0, unnumbered.find("\r\n"), "Varleck backup 2030-01-01_000000");
    write(backup_folder("2030-01-01_000000") / "backup.txt", unnumbered);
    fs::copy(backup_folder(name) / "saves", backup_folder("2030-01-01_000000") / "saves",
             fs::copy_options::recursive);
    std::vector<ListedBackup> list = complete_backups(to_path(data));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].folder, before);
    EXPECT_FALSE(list[0].first);
    EXPECT_EQ(list[1].folder, name);
    EXPECT_TRUE(list[1].first);
    EXPECT_EQ(list[2].folder, "2030-01-01_000000");
    EXPECT_FALSE(list[2].first);
}

// A backup of another saves folder (another copy of the game sharing the backups folder) is
// listed for that folder, and restored into it alone.
TEST_F(RestoreTest, ABackupOfOtherSavesIsListedForThemAndRestoredIntoThem) {
    fs::path other = root / "other game" / "saves";
    write(other / "x.sav", "other x");
    test_platform.profile["varleck.saves"] = other.u16string();
    std::string theirs;
    test_platform.local_time = {2025, 3, 7, 22, 0, 0};
    ASSERT_TRUE(backup_saves(theirs));
    write(other / "x.sav", "other x, played");
    test_platform.profile["varleck.saves"] = saves.u16string();
    std::vector<ListedBackup> list = complete_backups(to_path(data));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].folder, theirs);
    EXPECT_TRUE(list[0].other_saves);
    EXPECT_TRUE(list[0].first); // the first of their saves
    EXPECT_FALSE(list[1].other_saves);
    auto ours = files_of(saves);
    test_platform.local_time = {2025, 3, 8, 10, 0, 0};
    restore(theirs);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(files_of(other), (std::map<std::string, std::string>{{"x.sav", "other x"}}));
    EXPECT_EQ(files_of(saves), ours);
}

TEST_F(RestoreTest, ABackupOfTheSameSecondGetsAFolderOfItsOwn) {
    fs::create_directories(backup_folder("2025-03-08_100000"));
    std::string before = restore().before;
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(before, "2025-03-08_100000-2");
    EXPECT_EQ(test_platform.slept_ms, 0u);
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

// What the player may have done to a backup folder, and how a saves= may have been written:
// the backup is restored all the same.
TEST_F(RestoreTest, ARenamedBackupAndAnOddlyWrittenSavesFolderAreRestored) {
    fs::rename(backup_folder(name), backup_folder("before the boss"));
    restore("before the boss");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(files_of(saves), files_of(backup_folder("before the boss") / "saves"));

    std::string separator(1, static_cast<char>(Path::separator));
    std::string odd = utf8(root) + separator + separator + "." + separator + "saves" + separator;
    test_platform.profile["varleck.saves"] = std::u16string(odd.begin(), odd.end());
    test_platform.local_time = {2025, 3, 9, 10, 0, 0};
    std::string made;
    ASSERT_TRUE(backup_saves(made));
    BackupRecord record;
    std::string why;
    ASSERT_TRUE(read_record(to_path(backup_folder(made)), record, why)) << why;
    EXPECT_EQ(record.saves, saves);
    EXPECT_NE(file_text(to_path(backup_folder(made) / "backup.txt"))
                  .find("\r\nsaves: " + utf8(saves) + "\r\n"),
              std::string::npos);
    test_platform.local_time = {2025, 3, 10, 10, 0, 0};
    restore(made);
    EXPECT_FALSE(HasFailure());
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
    EXPECT_EQ(refusal(), "the game runs: close game.exe first");
    // Any program of the game's folder may be the game, moved or renamed.
    test_platform.running_programs = {to_path(root / "bin" / "Renamed.exe")};
    EXPECT_EQ(refusal(), "the game runs: close Renamed.exe first");
    test_platform.running_programs = {to_path(root.parent_path() / "Other.exe")};
    RestorePlan plan;
    EXPECT_TRUE(plan_restore(to_path(data), name, plan, why)) << why;
    test_platform.running_programs.clear();

    EXPECT_NE(refusal("2024-01-01_000000").find("there is no backup 2024-01-01_000000"),
              std::string::npos);
    EXPECT_NE(refusal("..").find("there is no backup .."), std::string::npos);

    write(backup_folder(name) / "saves" / "a.sav", "changed size");
    EXPECT_NE(refusal().find("has another size than its record says: a.sav"), std::string::npos);
    fs::remove(backup_folder(name) / "saves" / "a.sav");
    EXPECT_NE(refusal().find("a file of the backup is missing: a.sav"), std::string::npos);
    write(backup_folder(name) / "saves" / "a.sav", "old a");

    test_platform.free_bytes = (256u << 20) + 5;
    EXPECT_NE(refusal().find("not enough free space beside the saves folder"), std::string::npos);
    test_platform.free_bytes.reset();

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

// The check before anything is written: a folder made and removed beside the saves folder, and
// the saves folder opened as a rename would; what blocks either is named, with what to do.
TEST_F(RestoreTest, TheWriteCheckSaysWhatBlocksIt) {
    auto now = files_of(saves);
    test_platform.folders_can_be_created = false;
    std::string blocked = refusal();
    EXPECT_NE(blocked.find("the saves folder cannot be written: the folder " + utf8(root) +
                           " cannot be written (error 5: Access is denied.). Windows' ransomware "
                           "protection may block restore.exe: allow it in Windows Security"),
              std::string::npos)
        << blocked;
    test_platform.folders_can_be_created = true;
    test_platform.refuse = [](const char* call, const Path&, std::error_code& error) {
        if (std::string(call) != "can_delete") return false;
        error = {32, std::system_category()};
        return true;
    };
    std::string held = refusal();
    EXPECT_NE(held.find(" cannot be renamed now (error 32: "), std::string::npos) << held;
    EXPECT_NE(held.find("close Explorer windows and programs that use it"), std::string::npos);
    test_platform.refuse = {};
    EXPECT_EQ(files_of(saves), now);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

// A byte of the backup that changed at the same size: the hashes find it before the saves
// are touched.
TEST_F(RestoreTest, AFlippedByteIsRefusedAndTheSavesStay) {
    auto now = files_of(saves);
    write(backup_folder(name) / "saves" / "a.sav", "old b");
    Restored done = restore(name, false);
    EXPECT_FALSE(done.done);
    EXPECT_EQ(done.reason,
              "backups\\" + name + "\\saves\\a.sav has changed since it was backed up");
    EXPECT_EQ(files_of(saves), now);
    EXPECT_FALSE(fs::exists(root / "saves.varleck-new"));
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    EXPECT_EQ(backup_names(), std::set<std::string>{name});
}

// A file that hard links share among backups changed in all of them: the refusal names the
// others, which are no better.
TEST_F(RestoreTest, AChangedFileSharedByBackupsNamesThemAll) {
    use_settings({});
    std::string second, third;
    ASSERT_TRUE(backup_saves(second));
    ASSERT_TRUE(backup_saves(third)); // nothing changed: its saves are links of the second's
    ASSERT_GT(names_of_file(backup_folder(third) / "saves" / "a.sav"), 1u);
    write(backup_folder(third) / "saves" / "a.sav", "newer a, LONGER");
    Restored done = restore(third, false);
    EXPECT_FALSE(done.done);
    EXPECT_EQ(done.reason, "backups\\" + third +
                               "\\saves\\a.sav has changed since it was backed up, and so has the "
                               "same file in backups\\" +
                               second + ", which share it");
}

// Another name of the backups folder (a share, a drive letter, a short name) is the same
// folder: told by identity, not by the text of the path.
TEST_F(RestoreTest, AnAliasOfTheDataFolderIsRefused) {
    fs::path alias = root / "alias";
    fs::create_directories(alias / "saves");
    FileIdentity identity;
    std::error_code error;
    ASSERT_TRUE(platform_file_identity(to_path(data), identity, error));
    test_platform.identities[comparable(to_path(alias))] = identity;
    fs::path record = backup_folder(name) / "backup.txt";
    std::string text = file_text(to_path(record));
    text.replace(text.find("saves: " + utf8(saves)), 7 + utf8(saves).size(),
                 "saves: " + utf8(alias / "saves"));
    fs::remove(record);
    write(record, text);
    EXPECT_NE(refusal().find("is the data folder, lies in it or holds it"), std::string::npos);
    EXPECT_TRUE(fs::exists(alias / "saves"));
}

// The game, or a cloud client, writes a save while the backup is copied beside: both the new
// file and the changed one end up in the backup of before.
TEST_F(RestoreTest, ASaveWrittenDuringTheRestoreIsKept) {
    bool written = false;
    test_platform.before_copy = [&](const fs::path& from) {
        if (written || from.string().find("saves.varleck-new") != std::string::npos ||
            from.string().find(name) == std::string::npos)
            return;
        written = true;
        write(saves / "slot" / "d.sav", "saved during the restore");
        write(saves / "a.sav", "changed during the restore");
    };
    Restored done = restore();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(written);
    EXPECT_EQ(files_of(saves), files_of(backup_folder(name) / "saves"));
    auto kept = files_of(backup_folder(done.before) / "saves");
    EXPECT_EQ(kept["slot/d.sav"], "saved during the restore");
    EXPECT_EQ(kept["a.sav"], "changed during the restore");
    EXPECT_EQ(kept["slot/c.sav"], "added");
    BackupRecord record;
    std::string why;
    ASSERT_TRUE(read_record(to_path(backup_folder(done.before)), record, why)) << why;
    EXPECT_EQ(record.files.size(), 4u);
    // The record vouches for what the folder holds: the backup restores as it is.
    test_platform.before_copy = {};
    test_platform.local_time = {2025, 3, 9, 10, 0, 0};
    restore(done.before);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(files_of(saves), kept);
}

// A cloud client or a scanner opens the new backup of before's mark without delete sharing:
// its removal is tried again, patiently, and the saves go only once the mark is gone. Held for
// longer than the wait, the restore changes nothing. A backup whose mark stayed is listed, and
// restored with every file checked.
TEST_F(RestoreTest, TheSavesGoOnlyOnceTheBackupOfBeforeHasNoMark) {
    auto hold_the_mark = [&](int times) {
        test_platform.refuse = [times](const char* call, const Path& path,
                                       std::error_code& error) mutable {
            if (std::string(call) != "remove_file" || path.filename() != Path("backup.partial") ||
                utf8_text(path.native()).find("2025-03-08_100000") == std::string::npos ||
                times == 0)
                return false;
            times -= times > 0;
            error = {32, std::system_category()};
            return true;
        };
    };
    auto now = files_of(saves);
    hold_the_mark(-1);
    Restored refused = restore(name, false);
    EXPECT_FALSE(refused.done);
    EXPECT_NE(refused.reason.find("its backup.partial stays: see Varleck.log), so nothing was "
                                  "changed"),
              std::string::npos)
        << refused.reason;
    EXPECT_EQ(files_of(saves), now);
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    EXPECT_NE(log_text().find("restore: cannot remove "), std::string::npos) << log_text();

    SetUp();
    hold_the_mark(3);
    Restored done = restore();
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(fs::exists(backup_folder(done.before) / "backup.partial"));
    EXPECT_EQ(files_of(backup_folder(done.before) / "saves"), now);
    EXPECT_EQ(files_of(saves), files_of(backup_folder(name) / "saves"));
    EXPECT_GT(test_platform.slept_ms, 0u);

    // The backup restored had kept its mark: listed and restored all the same.
    test_platform.refuse = {};
    write(backup_folder(done.before) / "backup.partial", "");
    std::vector<ListedBackup> list = complete_backups(to_path(data));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].folder, done.before);
    test_platform.local_time = {2025, 3, 9, 10, 0, 0};
    restore(done.before);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(files_of(saves), now);
}

// Where a save found after the swap cannot be renamed into the backup of before, the log says
// why with the rename's own error, not that of the cleanup after it.
TEST_F(RestoreTest, TheLogKeepsTheRenamesOwnError) {
    test_platform.before_copy = [&](const fs::path& from) {
        if (from.string().find(name) != std::string::npos &&
            from.string().find("saves.varleck-new") == std::string::npos)
            write(saves / "a.sav", "changed during the restore");
    };
    test_platform.refuse = [](const char* call, const Path& path, std::error_code& error) {
        if (std::string(call) != "rename_over" ||
            !utf8_text(path.native()).ends_with(".varleck-new"))
            return false;
        error = {5, std::system_category()};
        return true;
    };
    Restored done = restore();
    ASSERT_FALSE(HasFailure());
    std::string log = log_text();
    EXPECT_NE(log.find("restore: the saves found cannot be added to the backup: cannot rename "
                       "file (error 5: Access is denied.)"),
              std::string::npos)
        << log;
    EXPECT_NE(done.said.find("the saves found in the folder during the restore are in"),
              std::string::npos)
        << done.said;
}

// Windows refuses a folder's rename while another program holds a file below it. Each rename
// that is refused for a while is tried again; one refused for longer leaves the saves at a
// place the player is told of, and the next run restores.
TEST_F(RestoreTest, RefusedRenamesAreWaitedForOrTold) {
    auto backup = files_of(backup_folder(name) / "saves");
    struct Case {
        const char* what;
        int refused;             // which rename of the restore is refused: 1 the saves aside
        uint64_t refused_for_ms; // how long, from its first refusal
        bool also_the_way_back;  // the rename that puts the saves back is refused as well
        bool game_saves_meanwhile;
        bool restored; // by the first run
    } cases[] = {
        {"the first rename for a second", 1, 1000, false, false, true},
        {"the second rename for a second", 2, 1000, false, false, true},
        {"the second rename for a minute", 2, 60000, false, false, false},
        {"the second rename and the way back for minutes", 2, 120000, true, false, false},
        {"the same, and the game made a new saves folder", 2, 120000, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto now = files_of(saves);
        std::optional<uint64_t> since;
        test_platform.refuse = [&](const char* call, const Path& from, std::error_code& error) {
            if (std::string(call) != "rename") return false;
            // Which rename it is, by the folder it moves: the saves aside, the copy in.
            std::string moved = utf8(std_path(from));
            int number = moved.ends_with("saves.varleck-new") ? 2
                         : moved.ends_with("saves")           ? 1
                                                              : 0;
            bool way_back = moved.ends_with("saves.varleck-old");
            if (way_back ? !c.also_the_way_back : number != c.refused) return false;
            if (!since) since = test_platform.slept_ms;
            if (test_platform.slept_ms - *since >= c.refused_for_ms) return false;
            error = {32, std::system_category()};
            return true;
        };
        Restored done = restore(name, false);
        test_platform.refuse = {};
        EXPECT_EQ(done.done, c.restored) << done.reason;
        EXPECT_NE(log_text().find("waiting for another program to let go of "), std::string::npos);
        if (c.restored) {
            EXPECT_EQ(files_of(saves), backup);
            continue;
        }
        if (c.also_the_way_back) {
            EXPECT_EQ(done.reason, "Your saves are in " + utf8(root / "saves.varleck-old") +
                                       ". Do not start the game: close Explorer windows and "
                                       "pause cloud sync, then run restore.exe again.");
            EXPECT_EQ(files_of(root / "saves.varleck-old"), now);
        } else {
            EXPECT_EQ(files_of(saves), now);
        }
        if (c.game_saves_meanwhile) write(saves / "new.sav", "saved meanwhile");
        // The next run: what was left is finished or rolled back, then the restore is made.
        std::string said;
        Leftover left = recover_restore(to_path(data), said);
        EXPECT_NE(left, Leftover::stuck) << said;
        if (left != Leftover::finished) restore();
        EXPECT_EQ(files_of(saves), backup) << said;
        if (c.game_saves_meanwhile) {
            EXPECT_NE(
                said.find("the saves found in the folder during the restore are in backups\\"),
                std::string::npos)
                << said;
            bool found = false;
            for (const std::string& folder : backup_names())
                found = found || files_of(backup_folder(folder) / "saves").count("new.sav");
            EXPECT_TRUE(found);
        }
        EXPECT_FALSE(fs::exists(root / "saves.varleck-old"));
        EXPECT_FALSE(fs::exists(root / "saves.varleck-new"));
    }
}

// The old saves' removal refused for good (a scanner holds a file, FAT's delete pending): the
// restore is made, the player told that the folder stays, and the next run removes it once a
// checked backup holds every file of it.
TEST_F(RestoreTest, ARefusedRemovalOfTheOldSavesIsFinishedByTheNextRun) {
    fs::path old = root / "saves.varleck-old";
    test_platform.refuse = [&](const char* call, const Path& path, std::error_code& error) {
        if (std::string(call) != "remove_file" ||
            utf8(std_path(path)).find("saves.varleck-old") == std::string::npos)
            return false;
        error = {32, std::system_category()};
        return true;
    };
    Restored done = restore();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(files_of(saves), files_of(backup_folder(name) / "saves"));
    EXPECT_NE(done.said.find("could not be removed: every file of it is in a backup"),
              std::string::npos)
        << done.said;
    ASSERT_TRUE(fs::exists(old));
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    test_platform.refuse = {};
    test_platform.local_time = {2025, 3, 9, 10, 0, 0};
    restore(done.before);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_NE(log_text().find("left by an earlier restore: every file of it is in a backup"),
              std::string::npos);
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

// A link or junction inside the saves folder (a slot kept on another drive): the backup of
// before follows it, and so does the comparison of the old saves with that backup; the old
// folder then goes, the link as a link, and what it leads to stays whole. The next run finds
// nothing left to do.
TEST_F(RestoreTest, ALinkInsideTheSavesIsFollowedAndRemovedAsALink) {
    fs::path elsewhere = root / "elsewhere";
    write(elsewhere / "e.sav", "kept elsewhere");
    std::error_code error;
    fs::create_directory_symlink(elsewhere, saves / "linked", error);
    if (error || !fs::is_symlink(saves / "linked")) GTEST_SKIP() << "no symbolic link here";
    Restored done = restore();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(done.said, "");
    EXPECT_EQ(files_of(backup_folder(done.before) / "saves")["linked/e.sav"], "kept elsewhere");
    EXPECT_FALSE(fs::exists(root / "saves.varleck-old"));
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    EXPECT_EQ(files_of(elsewhere),
              (std::map<std::string, std::string>{{"e.sav", "kept elsewhere"}}));
    std::string said;
    EXPECT_EQ(recover_restore(to_path(data), said), Leftover::none) << said;
}

TEST_F(RestoreTest, ALinkInTheBackupIsRefused) {
    std::error_code error;
    fs::create_symlink(saves / "a.sav", backup_folder(name) / "saves" / "link.sav", error);
    if (error || !fs::is_symlink(backup_folder(name) / "saves" / "link.sav"))
        GTEST_SKIP() << "no symbolic link here";
    EXPECT_NE(refusal().find("it holds a link or a device, which is never copied: link.sav"),
              std::string::npos);
}

// With backups= naming a folder elsewhere, the restore takes the backup from there and makes
// the backup of before there; its journal keeps that folder, which the next run goes by
// whatever backups= says by then.
TEST_F(RestoreTest, ABackupsFolderElsewhereIsTheJournalsToo) {
    fs::path chosen = root / "chosen";
    fs::rename(data / "backups", chosen);
    test_platform.profile["varleck.backups"] = chosen.u16string();
    Restored done = restore();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(files_of(chosen / done.before / "saves").count("slot/c.sav"), 1u);
    EXPECT_FALSE(fs::exists(data / "backups"));
    EXPECT_NE(log_text().find("restored " + utf8(chosen / name) + " into " + utf8(saves) +
                              "; the saves before it are in " + utf8(chosen / done.before)),
              std::string::npos)
        << log_text();

    // Cut short after the swap, with the folder named in the journal alone.
    test_platform.profile.erase("varleck.backups");
    auto journal = [&](const std::string& folder) {
        write(data / "restoring.txt",
              "backups: " + folder + "\r\nrestoring: " + name + "\r\nsaves: " + utf8(saves) +
                  "\r\ngame: \r\nbefore: " + done.before + "\r\nstep: swapping\r\n");
    };
    journal(utf8(chosen));
    std::string said;
    EXPECT_EQ(recover_restore(to_path(data), said), Leftover::finished) << said;
    EXPECT_NE(said.find("the saves before it are in " + utf8(chosen / done.before)),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    journal("chosen"); // not a full path: no journal of ours
    EXPECT_EQ(recover_restore(to_path(data), said), Leftover::stuck);
    EXPECT_NE(said.find("cannot be read: nothing was changed"), std::string::npos) << said;
}

// The journal and the folders as a kill leaves them at each step; the next run finishes the
// restore or rolls it back, the saves folder holds one of the two trees whole, and every save
// of the old folder is in a backup.
TEST_F(RestoreTest, ARestoreCutShortIsFinishedOrRolledBack) {
    fs::path copy = root / "saves.varleck-new", old = root / "saves.varleck-old";
    const std::string before = "2025-03-08_100000";
    auto journal = [&](const std::string& step, const std::string& named) {
        write(data / "restoring.txt", "restoring: " + name + "\r\nsaves: " + utf8(saves) +
                                          "\r\ngame: \r\nbefore: " + named + "\r\nstep: " + step +
                                          "\r\n");
    };
    auto copy_backup = [&](const fs::path& to) {
        fs::copy(backup_folder(name) / "saves", to, fs::copy_options::recursive);
    };
    // The backup of the saves as they were, as the restore makes it.
    auto back_up = [&] {
        BackupRecord record;
        record.name = before;
        record.made = test_platform.local_time;
        record.story = "none";
        record.note = "made before restoring " + name;
        ASSERT_TRUE(
            make_backup(restore_backups_folder(to_path(data)), to_path(saves), record, true));
    };
    struct Case {
        const char* what;
        std::function<void()> leave;
        Leftover outcome;
        bool restored;
        bool before_stays;
        const char* extra_file; // a save the game wrote into the old folder meanwhile
    } cases[] = {
        {"during the backup of the saves of now",
         [&] {
             journal("backing up", before);
             write(backup_folder(before) / "saves" / "a.sav", "new");
             write(backup_folder(before) / "backup.partial", "");
         },
         Leftover::rolled_back, false, false, nullptr},
        {"during the copy beside",
         [&] {
             back_up();
             journal("copying", before);
             write(copy / "a.sav", "old");
         },
         Leftover::rolled_back, false, true, nullptr},
        {"before the first rename: the game may have saved since, so it rolls back",
         [&] {
             back_up();
             journal("swapping", before);
             copy_backup(copy);
         },
         Leftover::rolled_back, false, true, nullptr},
        {"between the renames",
         [&] {
             back_up();
             journal("swapping", before);
             copy_backup(copy);
             fs::rename(saves, old);
         },
         Leftover::finished, true, true, nullptr},
        {"between the renames, with a copy that is not whole",
         [&] {
             back_up();
             journal("swapping", before);
             copy_backup(copy);
             fs::remove(copy / "a.sav");
             fs::rename(saves, old);
         },
         Leftover::rolled_back, false, true, nullptr},
        {"after the renames, with a save written meanwhile",
         [&] {
             back_up();
             journal("swapping", before);
             write(saves / "late.sav", "late");
             fs::rename(saves, old);
             copy_backup(saves);
         },
         Leftover::finished, true, true, "late.sav"},
        {"while a save written meanwhile was added to the backup of before: our copy of it "
         "there is cut short",
         [&] {
             back_up();
             journal("keeping the saves found", before);
             write(saves / "late.sav", "late");
             fs::rename(saves, old);
             copy_backup(saves);
             write(backup_folder(before) / "saves" / "late.sav.varleck-new", "la");
         },
         Leftover::finished, true, true, "late.sav"},
        {"while the old saves were removed (1.0.3)",
         [&] {
             back_up();
             journal("removing the old saves", before);
             fs::rename(saves, old);
             copy_backup(saves);
             fs::remove(old / "a.sav");
         },
         Leftover::finished, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(saves);
        fs::remove_all(copy);
        fs::remove_all(old);
        fs::remove_all(backup_folder(before));
        write(saves / "a.sav", "newer a, longer");
        write(saves / "slot" / "b.sav", "old b");
        write(saves / "slot" / "c.sav", "added");
        auto old_saves = files_of(saves), backup = files_of(backup_folder(name) / "saves");
        c.leave();
        std::string said;
        EXPECT_EQ(recover_restore(to_path(data), said), c.outcome) << said;
        EXPECT_EQ(files_of(saves), c.restored ? backup : old_saves) << said;
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(fs::exists(old));
        EXPECT_FALSE(fs::exists(data / "restoring.txt"));
        EXPECT_EQ(fs::exists(backup_folder(before)), c.before_stays);
        if (c.extra_file) {
            auto kept = files_of(backup_folder(before) / "saves");
            EXPECT_EQ(kept[c.extra_file], "late");
            for (const auto& [path, bytes] : kept)
                EXPECT_FALSE(path.ends_with(".varleck-new")) << path;
        }
        EXPECT_EQ(recover_restore(to_path(data), said), Leftover::none);
    }
}

// The files to restore are the record's, however the player writes them; one that the backup
// does not hold is refused by the name given, and a record without hashes (1.0.3) for any.
TEST_F(RestoreTest, TheFilesToRestoreAreTheRecordsOwn) {
    RestorePlan plan;
    std::string reason;
    ASSERT_TRUE(plan_restore(to_path(data), name, plan, reason)) << reason;
    ASSERT_TRUE(plan.record.hashed);
    std::string slot_b = "slot" + std::string(1, static_cast<char>(Path::separator)) + "b.sav";
    struct Case {
        std::vector<Path> asked;
        std::vector<std::string> only; // as the record names them, in its order
        std::string refusal;
    } cases[] = {
        {{Path("A.SAV")}, {"a.sav"}, ""},
        {{Path("SLOT\\B.sav"), Path("a.sav"), Path("slot/b.sav")}, {"a.sav", slot_b}, ""},
        {{Path("a.sav"), Path("slot\\c.sav")}, {}, "slot\\c.sav is not in the backup " + name},
        {{Path("slot")}, {}, "slot is not in the backup " + name},
    };
    for (const Case& c : cases) {
        RestorePlan narrowed = plan;
        bool chosen = restore_only(narrowed, c.asked, reason);
        EXPECT_EQ(chosen, c.refusal.empty()) << reason;
        if (!chosen) {
            EXPECT_EQ(reason, c.refusal);
            continue;
        }
        std::vector<std::string> only;
        for (const Path& path : narrowed.only) only.push_back(utf8(std_path(path)));
        EXPECT_EQ(only, c.only);
    }
    plan.record.hashed = false;
    EXPECT_FALSE(restore_only(plan, {Path("a.sav")}, reason));
    EXPECT_EQ(reason, "the backup " + name +
                          " has no hashes of its files (it was made by version 1.0.3): it is "
                          "restored whole or not at all");
}

// A restore of some files: the saves of now with those of the backup in their place, the saves
// of now in the backup of before; a file where a named one needs its folder refuses it, after
// the backup of now, and changes nothing.
TEST_F(RestoreTest, SomeFilesGoBackIntoTheSavesOfNow) {
    auto now = files_of(saves);
    auto restore_of = [&](const std::vector<Path>& files, Restored& done) {
        RestorePlan plan;
        if (!plan_restore(to_path(data), name, plan, done.reason) ||
            !restore_only(plan, files, done.reason))
            return false;
        done.done = restore_backup(to_path(data), plan, done.before, done.said, done.reason);
        return done.done;
    };
    // The journal names the file while the copy beside is made, for a recovery to check it.
    std::string journal;
    test_platform.before_copy = [&](const fs::path& from) {
        if (journal.empty() && from.string().find("saves.varleck-new") == std::string::npos)
            journal = file_text(to_path(data / "restoring.txt"));
    };
    Restored done{};
    ASSERT_TRUE(restore_of({Path("a.sav")}, done)) << done.reason;
    test_platform.before_copy = {};
    EXPECT_NE(journal.find("\r\nbefore: " + done.before + "\r\nonly: a.sav\r\nstep: "),
              std::string::npos)
        << journal;
    auto expected = now;
    expected["a.sav"] = "old a";
    EXPECT_EQ(files_of(saves), expected);
    EXPECT_EQ(files_of(backup_folder(done.before) / "saves"), now);
    EXPECT_EQ(log_text(), "2025-03-08 10:00:00  restored a.sav of backups\\" + name + " into " +
                              utf8(saves) +
                              ", every other file as it was; the saves before it are in "
                              "backups\\" +
                              done.before + "\r\n");

    fs::remove_all(saves / "slot");
    write(saves / "slot", "a file where the backup has a folder");
    now = files_of(saves);
    auto names = backup_names();
    test_platform.local_time = {2025, 3, 9, 10, 0, 0};
    Restored refused{};
    EXPECT_FALSE(restore_of({Path("slot/b.sav")}, refused));
    EXPECT_NE(refused.reason.find(" cannot go back while the saves folder holds slot"),
              std::string::npos)
        << refused.reason;
    EXPECT_EQ(files_of(saves), now);
    EXPECT_EQ(backup_names(), names);
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    EXPECT_FALSE(fs::exists(root / "saves.varleck-new"));

    // No saves at all: the named files alone.
    fs::remove_all(saves);
    Restored into_nothing{};
    ASSERT_TRUE(restore_of({Path("slot/b.sav")}, into_nothing)) << into_nothing.reason;
    EXPECT_EQ(into_nothing.before, "");
    EXPECT_EQ(files_of(saves), (std::map<std::string, std::string>{{"slot/b.sav", "old b"}}));
}

// The game saves other slots while some files are restored (a cloud client writing another
// slot): those stay as they are now, in the new saves folder and in the backup of before. One that
// the game wrote again after the swap is left as it is then, and the closing lines name it.
TEST_F(RestoreTest, ARestoreOfSomeFilesKeepsTheOtherSavesAsTheyAreNow) {
    bool saved = false, saved_again = false;
    test_platform.before_copy = [&](const fs::path& from) {
        std::string path = from.string();
        if (!saved && path.find(name) != std::string::npos &&
            path.find("saves.varleck-new") == std::string::npos) {
            saved = true; // during the copy beside
            write(saves / "slot" / "b.sav", "b saved during the restore");
            write(saves / "slot" / "d.sav", "d, new during the restore");
        }
        if (!saved_again && path.find("saves.varleck-old") != std::string::npos) {
            saved_again = true; // after the swap, as the first of them is put back
            write(saves / "slot" / "d.sav", "d saved after the swap");
        }
    };
    RestorePlan plan;
    std::string reason, before, said;
    ASSERT_TRUE(plan_restore(to_path(data), name, plan, reason)) << reason;
    ASSERT_TRUE(restore_only(plan, {Path("a.sav")}, reason)) << reason;
    std::vector<Path> newer;
    ASSERT_TRUE(restore_backup(to_path(data), plan, before, said, reason, &newer)) << reason;
    ASSERT_TRUE(saved && saved_again);
    EXPECT_EQ(files_of(saves),
              (std::map<std::string, std::string>{{"a.sav", "old a"},
                                                  {"slot/b.sav", "b saved during the restore"},
                                                  {"slot/c.sav", "added"},
                                                  {"slot/d.sav", "d saved after the swap"}}));
    auto kept = files_of(backup_folder(before) / "saves");
    EXPECT_EQ(kept["slot/b.sav"], "b saved during the restore");
    EXPECT_EQ(kept["slot/c.sav"], "added");
    EXPECT_EQ(kept["slot/d.sav"], "d, new during the restore");
    EXPECT_EQ(kept["a.sav"], "newer a, longer");
    std::string slot_d = "slot" + std::string(1, static_cast<char>(Path::separator)) + "d.sav";
    ASSERT_EQ(newer.size(), 1u);
    EXPECT_EQ(utf8(std_path(newer[0])), slot_d);
    EXPECT_EQ(said, slot_d + " was saved again during the restore: the newer copy is in backups\\" +
                        before);
    EXPECT_NE(log_text().find("restored a.sav of backups\\" + name + " into " + utf8(saves) +
                              ", every other file as it was but " + slot_d + ";"),
              std::string::npos)
        << log_text();
}

// A journal that names the files restored: the copy beside must hold the tree merged from the
// backup of before and the backup, or the next run rolls back.
TEST_F(RestoreTest, ARestoreOfSomeFilesCutShortChecksTheMergedCopy) {
    fs::path copy = root / "saves.varleck-new", old = root / "saves.varleck-old";
    auto old_saves = files_of(saves), merged = old_saves;
    merged["a.sav"] = "old a";
    BackupRecord record;
    record.name = "2025-03-08_100000";
    record.made = test_platform.local_time;
    record.story = "none";
    record.note = "made before restoring " + name;
    ASSERT_TRUE(make_backup(restore_backups_folder(to_path(data)), to_path(saves), record, true));
    ASSERT_NE(files_of(backup_folder(name) / "saves"), merged);
    struct Case {
        const char* what;
        std::string only;  // the journal's "only: " line
        bool whole_backup; // the copy beside holds the backup's tree, not the merged one
        Leftover outcome;
    } cases[] = {
        {"the merged copy", "only: a.sav\r\n", false, Leftover::finished},
        {"the backup's tree: a whole restore's copy", "only: a.sav\r\n", true,
         Leftover::rolled_back},
        {"a file that the backup does not hold", "only: nothing.sav\r\n", false,
         Leftover::rolled_back},
        {"an only line that is not UTF-8", "only: \xff\r\n", false, Leftover::stuck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {saves, copy, old}) fs::remove_all(folder);
        for (const auto& [path, bytes] : old_saves) write(old / path, bytes);
        // Between the renames: the saves aside, the copy not yet in their place.
        if (c.whole_backup) {
            fs::copy(backup_folder(name) / "saves", copy, fs::copy_options::recursive);
        } else {
            for (const auto& [path, bytes] : merged) write(copy / path, bytes);
        }
        write(data / "restoring.txt", "restoring: " + name + "\r\nsaves: " + utf8(saves) +
                                          "\r\ngame: \r\nbefore: " + record.name + "\r\n" + c.only +
                                          "step: swapping\r\n");
        std::string said;
        EXPECT_EQ(recover_restore(to_path(data), said), c.outcome) << said;
        if (c.outcome == Leftover::stuck) {
            EXPECT_NE(said.find("cannot be read: nothing was changed"), std::string::npos);
            EXPECT_EQ(files_of(old), old_saves);
            continue;
        }
        EXPECT_EQ(files_of(saves), c.outcome == Leftover::finished ? merged : old_saves) << said;
        if (c.outcome == Leftover::finished) {
            EXPECT_NE(said.find("restored a.sav of backups\\" + name), std::string::npos) << said;
        }
        EXPECT_EQ(files_of(backup_folder(record.name) / "saves"), old_saves);
        EXPECT_FALSE(fs::exists(old));
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    }
}

TEST_F(RestoreTest, AJournalThatCannotBeReadTouchesNothing) {
    write(data / "restoring.txt", "restoring: x\r\nsaves");
    std::string said;
    EXPECT_EQ(recover_restore(to_path(data), said), Leftover::stuck);
    EXPECT_NE(said.find("cannot be read: nothing was changed"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(data / "restoring.txt"));
}

// Folders an earlier restore left beside the saves without a journal: one whose files are all
// in a backup goes, one with a save of its own stays and the restore is refused.
TEST_F(RestoreTest, LeftoversOfAnEarlierRestore) {
    fs::path copy = root / "saves.varleck-new";
    fs::copy(backup_folder(name) / "saves", copy, fs::copy_options::recursive);
    restore();
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_NE(log_text().find("left by an earlier restore: every file of it is in a backup"),
              std::string::npos)
        << log_text();
    write(copy / "only here.sav", "precious");
    Restored done = restore(name, false);
    EXPECT_FALSE(done.done);
    EXPECT_NE(done.reason.find("holds files that no backup holds"), std::string::npos);
    EXPECT_EQ(file_text(to_path(copy / "only here.sav")), "precious");
    // A leftover whose file its backup's record names, but whose copy in the backup changed
    // since: the leftover is the last whole copy, and stays.
    fs::remove_all(copy);
    fs::copy(backup_folder(name) / "saves", copy, fs::copy_options::recursive);
    fs::remove(backup_folder(name) / "saves" / "a.sav");
    write(backup_folder(name) / "saves" / "a.sav", "OLD A");
    done = restore(name, false);
    EXPECT_FALSE(done.done);
    EXPECT_EQ(file_text(to_path(copy / "a.sav")), "old a");
}

} // namespace
