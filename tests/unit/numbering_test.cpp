#include "backup/backup.h"
#include "backup/numbering.h"
#include "backup/retention.h"
#include "fake_host.h"
#include "made_backups.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The fixture of the backups folder's tests, with the folders that backups= and saves= name.
struct NumberingTest : MadeBackups {
    static void use_saves(const fs::path& folder) {
        test_platform.profile["varleck.saves"] = folder.u16string();
    }
    static void use_backups(const fs::path& folder) {
        test_platform.profile["varleck.backups"] = folder.u16string();
    }
    // The number and first lines of a backup's record, as "number: N" or "number: N, first".
    static std::string marks_of(const fs::path& folder) {
        BackupRecord record;
        std::string why;
        if (!read_record(to_path(folder), record, why)) return why;
        return "number: " + std::to_string(record.number) + (record.first ? ", first" : "");
    }
    fs::path numbering_file() const { return root / "Varleck" / "numbering.txt"; }
};

// Two copies of the game, each with its own saves, back up into one backups= folder: each has
// its own first backup, its own numbers and its own count of keep backups.
TEST_F(NumberingTest, TwoSavesFoldersShareOneBackupsFolder) {
    fs::path shared = root / "shared backups", other = root / "other game" / "saves";
    write(other / "b.sav", 10);
    use_backups(shared);
    std::string first = backup();
    std::string second = backup();
    use_saves(other);
    std::string others_first = backup();
    EXPECT_EQ(marks_of(shared / others_first), "number: 1, first");
    use_saves(saves);
    keep(1);
    std::string third = backup();
    std::string fourth = backup();
    EXPECT_EQ(marks_of(shared / fourth), "number: 4");
    EXPECT_EQ(folders(shared), (std::set<std::string>{first, others_first, fourth}));
    EXPECT_EQ(old_backups_the_next_removes(backups_folder_in_use(data_folder, to_path(saves)),
                                           to_path(saves), 1),
              1);
    std::string numbering = file_text(to_path(numbering_file()));
    EXPECT_NE(numbering.find("saves: " + saves.string() + "\r\nhighest: 4\r\nfirst: yes\r\n"),
              std::string::npos)
        << numbering;
    EXPECT_NE(numbering.find("saves: " + other.string() + "\r\nhighest: 1\r\nfirst: yes\r\n"),
              std::string::npos)
        << numbering;
}

// The numbers go on, and no backup made after a change is taken for the first, whatever
// happened to the backups folder meanwhile.
TEST_F(NumberingTest, TheNumbersGoOnWhateverHappensToTheBackups) {
    fs::path elsewhere = root / "elsewhere";
    {
        SCOPED_TRACE("a new backups= folder");
        backup();
        use_backups(elsewhere);
        std::string moved = backup();
        EXPECT_EQ(marks_of(elsewhere / moved), "number: 2");
    }
    {
        SCOPED_TRACE("the first backup deleted");
        SetUp();
        minute = 0;
        std::string first = backup();
        backup();
        fs::remove_all(backups / first);
        BackupSummary summary{};
        std::string after = backup(&summary);
        EXPECT_EQ(marks_of(backups / after), "number: 3");
        EXPECT_TRUE(summary.first_gone);
        // The oldest left is no first either: keep backups=1 counts it.
        keep(1);
        std::string newest = backup();
        EXPECT_EQ(folders(backups), (std::set<std::string>{newest}));
    }
    {
        SCOPED_TRACE("the old backups moved into the new folder");
        SetUp();
        fs::remove_all(elsewhere);
        minute = 0;
        std::string first = backup(), second = backup(), third = backup();
        use_backups(elsewhere);
        std::string fourth = backup();
        for (const std::string& name : {first, second, third})
            fs::rename(backups / name, elsewhere / name);
        keep(1);
        std::string fifth = backup();
        EXPECT_EQ(marks_of(elsewhere / fifth), "number: 5");
        EXPECT_EQ(folders(elsewhere), (std::set<std::string>{first, fifth}));
    }
}

// numbering.txt missing, damaged, ahead of the records or refused by Windows: the numbers come
// from the records and the file, whichever is higher, a damaged file is said once and made
// anew, and a file that cannot be written fails no backup.
TEST_F(NumberingTest, ANumberingThatIsMissingDamagedOrRefusedFailsNoBackup) {
    struct Case {
        const char* what;
        const char* text; // null: no file
        bool refused;
        const char* marks;
        const char* said;
    } cases[] = {
        {"missing", nullptr, false, "number: 3", nullptr},
        {"damaged", "Varleck numbering\r\nsaves: \r\n", false, "number: 3",
         "numbering.txt is damaged: the backups are numbered from their records, and it is "
         "written anew"},
        {"cut", "Varleck numbering\r\nbackups: C:\\b", false, "number: 3", "is damaged"},
        {"ahead of the records",
         "Varleck numbering\r\nsaves: SAVES\r\nhighest: 40\r\nfirst: yes\r\n", false, "number: 41",
         nullptr},
        {"refused", nullptr, true, "number: 3",
         "backup: cannot write " /* numbering.txt (error 5 */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        minute = 0;
        backup();
        backup();
        fs::remove(numbering_file());
        if (c.text) {
            std::string text = c.text;
            if (size_t at = text.find("SAVES"); at != std::string::npos)
                text.replace(at, 5, saves.string());
            write(numbering_file(), text);
        }
        if (c.refused)
            test_platform.refuse = [](const char* call, const Path& path, std::error_code& error) {
                if (std::string(call) != "replace_file" || path.filename() != Path("numbering.txt"))
                    return false;
                error = {5, std::system_category()};
                return true;
            };
        std::string third = backup();
        EXPECT_EQ(marks_of(backups / third), c.marks);
        std::string log = log_text();
        if (c.said) {
            size_t said = log.find(c.said);
            EXPECT_NE(said, std::string::npos) << log;
            backup(); // said once
            EXPECT_EQ(log_text().find(c.said, said + 1), std::string::npos) << log_text();
        } else {
            EXPECT_EQ(log.find("numbering"), std::string::npos) << log;
        }
        Numbering numbering;
        EXPECT_EQ(parse_numbering(file_text(to_path(numbering_file())), numbering), !c.refused);
        test_platform.refuse = {};
    }
}

// numbering.txt held by another program for a moment, after the first backup was deleted: it
// is the one that knows a first was made, so no backup is marked first on a guess, and the file
// is left as it is.
TEST_F(NumberingTest, ANumberingThatCannotBeReadNowMarksNoFirst) {
    std::string first = backup();
    std::string second = backup();
    fs::remove_all(backups / first);
    std::string before = file_text(to_path(numbering_file()));
    test_platform.refuse = [](const char* call, const Path& path, std::error_code& error) {
        if (std::string(call) != "read_file" || path.filename() != Path("numbering.txt"))
            return false;
        error = {32, std::system_category()};
        return true;
    };
    std::string third = backup();
    test_platform.refuse = {};
    EXPECT_EQ(marks_of(backups / second), "number: 2");
    EXPECT_EQ(marks_of(backups / third), "number: 3");
    EXPECT_EQ(file_text(to_path(numbering_file())), before);
    EXPECT_NE(log_text().find("backup: cannot read "), std::string::npos) << log_text();
    EXPECT_EQ(log_text().find("as the first backup"), std::string::npos) << log_text();
    std::string fourth = backup();
    EXPECT_EQ(marks_of(backups / fourth), "number: 4");
    EXPECT_EQ(marks_of(backups / second), "number: 2");
}

// What the file says, read back as written; any other text is damaged.
TEST(NumberingText, ReadsWhatItWritesAndNothingElse) {
    Numbering numbering{
        Path("C:\\Varleck backups"),
        {{Path("C:\\Games\\data\\saves"), 12, true}, {Path("D:\\Other\\saves"), 3, false}}};
#ifndef _WIN32
    numbering = {Path("/b"), {{Path("/games/saves"), 12, true}, {Path("/other/saves"), 3, false}}};
#endif
    std::string text = numbering_text(numbering);
    Numbering read;
    ASSERT_TRUE(parse_numbering(text, read)) << text;
    EXPECT_EQ(numbering_text(read), text);
    EXPECT_TRUE(parse_numbering("Varleck numbering\r\n", read));
    EXPECT_TRUE(read.saves.empty());
    for (std::string damaged :
         {std::string(), std::string("Varleck numbering"), std::string("Varleck numbering\n"),
          text.substr(0, text.size() - 2), text + "saves: /x\r\n",
          std::string("Varleck numbering\r\nsaves: relative\r\nhighest: "
                      "1\r\nfirst: no\r\n"),
          std::string("Varleck numbering\r\nsaves: /x\r\nhighest: "
                      "-1\r\nfirst: no\r\n"),
          std::string("Varleck numbering\r\nsaves: /x\r\nhighest: "
                      "1\r\nfirst: maybe\r\n")}) {
        EXPECT_FALSE(parse_numbering(damaged, read)) << damaged;
        EXPECT_TRUE(read.saves.empty());
    }
}

} // namespace
