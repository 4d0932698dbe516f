// What version 1.0.3 wrote, as checked in under tests/golden/journal-1.0.3: the plug-in's
// records, and what restore.exe left on the disk when it was killed in each state of a
// restore. Today's reader takes each record for what it says, and a restore that 1.0.3 left cut
// short is finished or rolled back with no save lost.

#include "backup/backup_record.h"
#include "backup/restore.h"
#include "fake_host.h"
#include "host/data_layout.h"
#include "host/time_text.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path golden() {
    return fs::path(TEST_SOURCE_DIR) / "golden" / "journal-1.0.3";
}

// The backup that 1.0.3 was restoring, made by the plug-in at the first change.
constexpr char restored[] = "2026-12-20_210501";

// Paths below the saves folder, in UTF-8 with "/", and the size of each file.
using Sizes = std::map<std::string, uint64_t>;
// The saves before the first change, as the backup restored holds them.
const Sizes backup_sizes = {{"empty.sav", 0},
                            {"profile.sav", 5000},
                            {"settings/options.cfg", 7},
                            {"slot 1/game.sav", 7000},
                            {"slot 2/Luc\u00eda.sav", 400},
                            {"slot 2/deep/game.sav", 11},
                            {"slot 2/deep/photo.jpg", 3000}};
// The saves as the player had them when restoring: the game had saved since, in a new slot too,
// and the options were gone.
const Sizes player_sizes = {{"empty.sav", 0},
                            {"profile.sav", 5022},
                            {"slot 1/game.sav", 7300},
                            {"slot 2/Luc\u00eda.sav", 400},
                            {"slot 2/deep/game.sav", 11},
                            {"slot 2/deep/photo.jpg", 3000},
                            {"slot 3/game.sav", 2500}};

fs::path from_utf8(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const fs::path& path) {
    std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// A file's bytes in the layouts: its name and a line feed, again and again, cut at its size.
std::string layout_bytes(const std::string& name, uint64_t size) {
    std::string unit = name + "\n", bytes;
    while (bytes.size() < size) bytes += unit;
    bytes.resize(size);
    return bytes;
}

// Paths below a folder, as Sizes names them, and what each file holds: "N bytes" when they are
// the layout's bytes for its name and size.
using Tree = std::map<std::string, std::string>;

std::string held(const std::string& name, const std::string& bytes) {
    std::string said = std::to_string(bytes.size()) + " bytes";
    return bytes == layout_bytes(name, bytes.size()) ? said : said + " of another file";
}

Tree tree_with(const Sizes& sizes) {
    Tree tree;
    for (const auto& [path, size] : sizes) tree[path] = std::to_string(size) + " bytes";
    return tree;
}

Tree tree_of(const fs::path& folder) {
    Tree tree;
    if (!fs::is_directory(folder)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            tree[utf8_of(fs::relative(entry.path(), folder))] =
                held(utf8_of(entry.path().filename()), file_text(to_path(entry.path())));
    return tree;
}

Sizes sizes_of(const BackupRecord& record) {
    Sizes sizes;
    for (const RecordedFile& file : record.files) {
        std::string path = utf8_text(file.path.native());
        for (char& c : path)
            if (c == '\\') c = '/';
        sizes[path] = file.size;
    }
    return sizes;
}

// When a backup's record says it was made, and its made: line as the plug-in wrote it.
struct Made {
    LocalTime time;
    std::string line;
};
Made made_at(const fs::path& record_path) {
    std::ifstream record(record_path);
    Made made{};
    LocalTime& t = made.time;
    while (std::getline(record, made.line)) {
        if (!made.line.empty() && made.line.back() == '\r') made.line.pop_back(); // CR LF
        if (std::sscanf(made.line.c_str(), "made: %d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day,
                        &t.hour, &t.minute, &t.second) == 6)
            break;
    }
    return made;
}

// The data folder as 1.0.3 laid it out is spelled as today's code spells it: each backup's
// folder is named for the time its record says it was made, and every name in the layouts
// that the restores left is one that data_layout.h gives.
TEST(Version1_0_3, TheDataFolderIsLaidOutAsItsNamesSay) {
    int backups = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(golden())) {
        fs::path parent = entry.path().parent_path();
        bool backup = parent.filename() == backups_folder_name ||
                      parent.parent_path().filename() == "records";
        if (!backup) continue;
        ++backups;
        SCOPED_TRACE(entry.path().string());
        ASSERT_TRUE(fs::is_regular_file(entry.path() / record_file_name));
        Made made = made_at(entry.path() / record_file_name);
        EXPECT_EQ(made.line, std::string("made: ") + time_text(made.time, TimeForm::readable).text);
        EXPECT_EQ(backup_name(made.time), entry.path().filename().string());
        EXPECT_TRUE(is_backup_name(entry.path().filename().wstring()));
    }
    EXPECT_GT(backups, 20);

    const std::set<std::string> layout_names = {data_folder_name,  backups_folder_name,
                                                journal_file_name, record_file_name,
                                                partial_mark_name, backup_saves_folder_name};
    int paths = 0;
    for (const fs::directory_entry& state : fs::directory_iterator(golden())) {
        std::ifstream layout(state.path() / "layout.txt");
        for (std::string line; std::getline(layout, line);) {
            // "folder PATH" or "file SIZE PATH", below the folder that holds the saves' folder.
            if (line.rfind("folder ", 0) != 0 && line.rfind("file ", 0) != 0) continue;
            std::string path = line.substr(line.find(' ') + 1);
            if (line[1] == 'i') path = path.substr(path.find(' ') + 1);
            std::vector<std::string> parts;
            for (size_t at = 0, next = 0; next != std::string::npos; at = next + 1) {
                next = path.find('\\', at);
                parts.push_back(path.substr(at, next == std::string::npos ? next : next - at));
            }
            if (parts[0] != data_folder_name) continue;
            ++paths;
            SCOPED_TRACE(path);
            // Varleck\backups\NAME\saves\...
            EXPECT_TRUE(parts.size() < 2 || layout_names.count(parts[1]));
            EXPECT_TRUE(parts.size() < 3 || is_backup_name(widened(parts[2].c_str())));
            EXPECT_TRUE(parts.size() < 4 || layout_names.count(parts[3]));
        }
    }
    EXPECT_GT(paths, 100);
}

TEST(Version1_0_3, ThePlugInsRecordsReadAsTheySay) {
    struct Case {
        const char* folder;
        const wchar_t* saves;
        const wchar_t* game;
        bool complete;
        std::string reason;
        Sizes files;
    } cases[] = {
        {"complete", L"Z:\\tmp\\varleck-journal-1.0.3\\saves",
         L"Z:\\tmp\\varleck-journal-1.0.3\\stand_in_game.exe", true, "", backup_sizes},
        // A file that the game held open: the copy failed at it, and the record names no file.
        {"failed",
         L"Z:\\tmp\\varleck-record-1.0.3\\saves",
         L"Z:\\tmp\\varleck-record-1.0.3\\stand_in_game.exe",
         false,
         "cannot copy file (error 32: Sharing violation.) "
         "[Z:\\tmp\\varleck-record-1.0.3\\saves\\slot 1\\game.sav] "
         "[Z:\\tmp\\varleck-record-1.0.3\\Varleck\\backups\\2026-12-20_210501"
         "\\saves\\slot 1\\game.sav]",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::path folder = golden() / "records" / c.folder / restored;
        ASSERT_TRUE(fs::exists(folder / "backup.txt"));
        BackupRecord record;
        std::string refusal;
        ASSERT_TRUE(read_record(to_path(folder), record, refusal)) << refusal;
        EXPECT_EQ(record.name, restored);
        EXPECT_EQ(record.saves, Path(c.saves));
        EXPECT_EQ(record.game, Path(c.game));
        const LocalTime& made = record.made;
        EXPECT_EQ(std::vector<int>(
                      {made.year, made.month, made.day, made.hour, made.minute, made.second}),
                  std::vector<int>({2026, 12, 20, 21, 5, 1}));
        EXPECT_EQ(record.story, "Jason 3.4, Lucia -50.0, relationship 40");
        EXPECT_EQ(record.note, "");
        EXPECT_EQ(record.complete, c.complete);
        EXPECT_EQ(record.reason, c.reason);
        EXPECT_EQ(sizes_of(record), c.files);
    }
}

// The cases in the order a restore goes through them; each layout.txt says at which change to
// the disk restore.exe was killed.
const char* const journal_cases[] = {
    "0-journal-not-yet-in-place",
    "1-backing-up-no-backup-folder",
    "1-backing-up-empty-backup-folder",
    "1-backing-up-backup-cut-short",
    "1-backing-up-backup-without-record",
    "1-backing-up-backup-complete",
    "1-backing-up-next-journal-beside",
    "2-copying-no-copy-yet",
    "2-copying-empty-copy",
    "2-copying-partial-copy",
    "2-copying-whole-copy",
    "2-copying-next-journal-beside",
    "3-swapping-saves-and-new",
    "3-swapping-old-and-new",
    "3-swapping-saves-and-old",
    "3-swapping-next-journal-beside",
    "4-removing-old-whole",
    "4-removing-old-partly-removed",
    "4-removing-old-without-files",
    "4-removing-old-gone",
};

// Every record that restore.exe left is read for what it says: the backup restored, or the
// backup of the player's saves that it made first (complete or not there yet).
TEST(Version1_0_3, TheRecordsBesideTheJournalsReadAsTheySay) {
    int backups_of_before = 0;
    for (const char* name : journal_cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(golden() / name / "backups" / restored / "backup.txt"));
        for (const auto& entry : fs::directory_iterator(golden() / name / "backups")) {
            BackupRecord record;
            std::string refusal;
            ASSERT_TRUE(read_record(to_path(entry.path()), record, refusal)) << refusal;
            EXPECT_TRUE(record.complete);
            EXPECT_EQ(record.saves, Path(L"Z:\\tmp\\varleck-journal-1.0.3\\saves"));
            EXPECT_EQ(record.game, Path(L"Z:\\tmp\\varleck-journal-1.0.3\\stand_in_game.exe"));
            if (record.name == restored) {
                EXPECT_EQ(record.note, "");
                EXPECT_EQ(sizes_of(record), backup_sizes);
                continue;
            }
            ++backups_of_before;
            EXPECT_EQ(record.note, std::string("made before restoring ") + restored);
            EXPECT_EQ(record.story, "none");
            EXPECT_EQ(sizes_of(record), player_sizes);
        }
    }
    EXPECT_GT(backups_of_before, 0);
}

// A line of layout.txt for each folder and file under `game`; the journal and the records,
// which lie beside layout.txt, are left out.
std::set<std::string> layout_of(const fs::path& game) {
    std::set<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
        fs::path relative = fs::relative(entry.path(), game);
        std::u8string native = relative.u8string();
        std::string text(native.begin(), native.end());
        if (entry.is_directory()) {
            lines.insert("folder " + text);
        } else if (relative.filename() != "backup.txt" && relative.filename() != "restoring.txt" &&
                   relative.filename() != "restoring.new") {
            lines.insert("file " + std::to_string(entry.file_size()) + " " + text);
        }
    }
    return lines;
}

std::set<std::string> lines_of_layout(const fs::path& case_folder) {
    std::set<std::string> lines;
    std::ifstream layout(case_folder / "layout.txt", std::ios::binary);
    for (std::string line; std::getline(layout, line);)
        if (!line.empty() && line[0] != '#') lines.insert(line);
    return lines;
}

// The disk as restore.exe 1.0.3 left it in `case_folder`'s state, at the place it ran.
void rebuild(const fs::path& case_folder, const fs::path& game) {
    fs::remove_all(game);
    for (const std::string& line : lines_of_layout(case_folder)) {
        if (line.starts_with("folder ")) {
            fs::create_directories(game / from_utf8(line.substr(7)));
            continue;
        }
        size_t space = line.find(' ', 5);
        ASSERT_TRUE(line.starts_with("file ") && space != std::string::npos) << line;
        fs::path file = game / from_utf8(line.substr(space + 1));
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            << layout_bytes(utf8_of(file.filename()), std::stoull(line.substr(5, space - 5)));
    }
    for (const char* journal : {"restoring.txt", "restoring.new"})
        if (fs::exists(case_folder / journal))
            fs::copy_file(case_folder / journal, game / "Varleck" / journal);
    for (const auto& entry : fs::directory_iterator(case_folder / "backups"))
        fs::copy_file(entry.path() / "backup.txt",
                      game / "Varleck" / "backups" / entry.path().filename() / "backup.txt");
}

// A backup that the restore program lists as complete holds `tree`.
bool a_complete_backup_holds(const fs::path& data, const Tree& tree) {
    for (const ListedBackup& listed : complete_backups(to_path(data)))
        if (tree_of(data / "backups" / listed.record.name / "saves") == tree) return true;
    return false;
}

// Each state, rebuilt where 1.0.3 left it, is recovered: the saves folder holds the backup's
// files (finished) or the player's saves as they were (rolled back, or never touched), the
// other of the two is whole in a complete backup, and nothing of the restore is left to do.
TEST(Version1_0_3, ARestoreItLeftCutShortIsFinishedOrRolledBackWithNoSaveLost) {
    if (Path::separator != L'\\')
        GTEST_SKIP() << "the journals name Z:\\tmp\\varleck-journal-1.0.3, a path under Wine";
    const fs::path game = L"Z:\\tmp\\varleck-journal-1.0.3";
    const fs::path saves = game / "saves", data = game / "Varleck";
    const Tree backup = tree_with(backup_sizes), player = tree_with(player_sizes);
    for (const char* name : journal_cases) {
        SCOPED_TRACE(name);
        fs::path case_folder = golden() / name;
        install_fake_host({});
        rebuild(case_folder, game);
        ASSERT_FALSE(HasFatalFailure());
        place_data_folder(to_path(data));
        ASSERT_EQ(layout_of(game), lines_of_layout(case_folder));
        ASSERT_EQ(fs::exists(data / "restoring.txt"), fs::exists(case_folder / "restoring.txt"));
        ASSERT_EQ(tree_of(data / "backups" / restored / "saves"), backup);

        std::string said;
        Leftover left = recover_restore(to_path(data), said);
        EXPECT_NE(left, Leftover::stuck) << said;
        EXPECT_EQ(tree_of(saves), left == Leftover::finished ? backup : player) << said;
        EXPECT_TRUE(a_complete_backup_holds(data, backup));
        EXPECT_TRUE(tree_of(saves) == player || a_complete_backup_holds(data, player));
        std::set<std::string> beside;
        for (const auto& entry : fs::directory_iterator(game))
            beside.insert(entry.path().filename().string());
        EXPECT_EQ(beside, (std::set<std::string>{"Varleck", "saves"}));
        EXPECT_EQ(recover_restore(to_path(data), said), Leftover::none) << said;
    }
    fs::remove_all(game);
}

} // namespace
