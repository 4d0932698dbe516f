// Score changes from the in-game menu, locks and the saves backup, through the real plug-in
// with real folders on disk.

#include "harness/harness.h"
#include "harness/simulated_system.h"
#include "harness/unix_side.h"
#include "menu_reading.h"
#include "scenario_matchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>

#include <windows.h>

#include <fstream>

namespace {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// A game with a saves folder of its own, named in Varleck.ini.
struct Changes : ::testing::Test {
    ScenarioOptions options;
    std::unique_ptr<Scenario> game;

    void SetUp() override { options.game.jason.profile = 3.4f; }
    fs::path saves() const { return game->folder() / "saves"; }
    // A file of the test's own beside the games' folders, for a fixture's check.
    static fs::path game_folder_probe() {
        return fs::temp_directory_path() / "varleck-delete-sharing-probe.txt";
    }
    void start(const std::string& ini = "") {
        game = std::make_unique<Scenario>(options);
        fs::create_directories(saves() / "slot 1");
        std::ofstream(saves() / "profile.sav", std::ios::binary) << std::string(5000, 'p');
        std::ofstream(saves() / "slot 1" / "game.sav", std::ios::binary) << std::string(70000, 'g');
        std::filesystem::create_directories(game->data_folder());
        std::ofstream(game->data_folder() / "Varleck.ini", std::ios::binary)
            << "[Varleck]\r\nsaves=" << saves().string() << "\r\n"
            << ini;
        game->start_story();
        game->press_key(vk_f12);
    }
    Names messages() { return message_lines(game->last_frame_drawing()); }
    std::vector<fs::path> backups() {
        std::vector<fs::path> found;
        if (fs::exists(game->data_folder() / "backups"))
            for (const auto& entry : fs::directory_iterator(game->data_folder() / "backups"))
                found.push_back(entry.path());
        return found;
    }
    Names change_lines() {
        Names lines;
        for (const std::string& line : game->log_after_start())
            if (line.rfind("menu:", 0) == 0 || line.rfind("lock:", 0) == 0 ||
                line.rfind("saves copied", 0) == 0 || line.rfind("backup", 0) == 0 ||
                line.rfind("the saves", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(Changes, FiveRightsWithin400MsMakeOneWrite) {
    start();
    for (int i = 0; i < 5; ++i) game->press_key(vk_right);
    EXPECT_EQ(row_value(game->last_frame_drawing(), {"Criminal profile"}),
              "8"); // shown before it is written
    EXPECT_EQ(game->game().writes, 0u);
    game->run_for(400);
    EXPECT_EQ(game->game().writes, 1u);
    EXPECT_FLOAT_EQ(game->game().jason.profile, 8.0f);
    EXPECT_EQ(game->game().bad_arguments, 0u);
    ASSERT_EQ(backups().size(), 1u);
    std::string name = backups()[0].filename().string();
    EXPECT_EQ(change_lines(),
              (Names{"saves copied to backups\\" + name, "menu: Jason was 3.4, asked for 8.0"}));
    EXPECT_EQ(messages(), Names{"Changed. Your saves were copied first: backup " + name + "."});
    // Which folder was copied, in a line of its own right before the backup's: to put it back.
    Names log = game->log_after_start();
    auto copied = std::find(log.begin(), log.end(), "saves copied to backups\\" + name);
    ASSERT_NE(copied, log.begin());
    ASSERT_NE(copied, log.end());
    EXPECT_EQ(*(copied - 1), "saves folder: " + saves().string());
    // And right after it, what this backup and all of them hold.
    ASSERT_NE(copied + 1, log.end());
    EXPECT_EQ(*(copied + 1), "copied 2 files, 0.1 MB; 1 backup holds 0.1 MB");

    // Its record: where the copy came from, the story, what it holds.
    std::string record = read_file_bytes(backups()[0] / "backup.txt");
    std::string head = "Varleck backup " + name + "\r\nsaves: " + saves().string() + "\r\n";
    EXPECT_EQ(record.substr(0, head.size()), head);
    for (const char* line :
         {"\r\nstory: Jason 3.4, Lucia -50.0, relationship 40\r\nnumber: 1\r\nfirst: yes\r\n",
          "\r\nhashes: xxh3-128\r\ncomplete: yes\r\nfiles: 2\r\nbytes: 75000\r\n"})
        EXPECT_NE(record.find(line), std::string::npos) << line << record;
    // Each file with its time and its hash, as xxhsum -H2 prints it.
    for (const char* file : {"5000 [-0-9T:]{19}Z [0-9a-f]{32} profile\\.sav",
                             "70000 [-0-9T:]{19}Z [0-9a-f]{32} slot 1\\\\game\\.sav"})
        EXPECT_TRUE(
            std::regex_search(record, std::regex(std::string("\r\nfile: ") + file + "\r\n")))
            << file << record;

    // The copy is whole, under backups\NAME\saves.
    EXPECT_EQ(fs::file_size(backups()[0] / "saves" / "profile.sav"), 5000u);
    EXPECT_EQ(fs::file_size(backups()[0] / "saves" / "slot 1" / "game.sav"), 70000u);

    // The second change of the same story makes no copy and shows the default hint.
    game->press_key(vk_left);
    game->run_for(500);
    EXPECT_EQ(backups().size(), 1u);
    EXPECT_EQ(messages(), Names{"A change is for the loaded game. Your next save keeps it."});
    EXPECT_FLOAT_EQ(game->game().jason.profile, 7.0f);
}

TEST_F(Changes, RightThenLeftWithdrawsTheRequest) {
    options.game.jason.profile = 3.0f;
    start();
    game->press_key(vk_right);
    game->press_key(vk_left);
    game->run_for(1000);
    EXPECT_EQ(game->game().writes, 0u);
    EXPECT_TRUE(backups().empty());
}

TEST_F(Changes, BackupOffNeverCopies) {
    start("backup=0\r\n");
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(game->game().writes, 1u);
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(messages(), Names{"A change is for the loaded game. Your next save keeps it."});
}

// "0" and the words the file's other on/off keys would take for off mean no backup; anything
// else, nothing at all included, means a backup before the first change.
TEST_F(Changes, BackupValuesAsAPlayerWritesThem) {
    struct Case {
        const char* line;
        bool copies;
    } cases[] = {
        {"backup=off\r\n", false},
        {"backup=No\r\n", false},
        {"backup=FALSE\r\n", false},
        {"backup=0\r\n", false},
        {"backup=on\r\n", true},
        {"backup=\r\n", true},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        game.reset(); // one scenario at a time
        start(c.line);
        game->press_key(vk_right);
        game->run_for(500);
        EXPECT_EQ(game->game().writes, 1u);
        EXPECT_EQ(backups().size(), c.copies ? 1u : 0u);
    }
}

TEST_F(Changes, NoSavesFolderMeansNoChange) {
    game = nullptr;
    start();
    fs::remove_all(saves());
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(game->game().writes, 0u);
    EXPECT_EQ(change_lines(),
              (Names{"the saves folder was not found: put its path after saves= in Varleck.ini",
                     "backup failed: no change"}));
    EXPECT_EQ(messages(),
              (Names{"The copy of your saves failed, so nothing changed. See \"saves\" in",
                     "the README."}));
    EXPECT_FALSE(fs::exists(game->data_folder() / "backups"));
}

TEST_F(Changes, EmptySavesFolderIsNoBackup) {
    start();
    fs::remove_all(saves());
    fs::create_directories(saves() / "empty" / "deeper");
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(game->game().writes, 0u);
    EXPECT_EQ(change_lines(), Names{"backup failed: no change"});
    ASSERT_EQ(backups().size(), 1u); // the attempt keeps its record, and nothing else
    EXPECT_FALSE(fs::exists(backups()[0] / "saves"));
    EXPECT_FALSE(fs::exists(backups()[0] / "backup.partial"));
    // Its record says it is no backup to rely on, and why.
    std::string record = read_file_bytes(backups()[0] / "backup.txt");
    EXPECT_NE(record.find("\r\ncomplete: no\r\nreason: the saves folder holds no file\r\n"),
              std::string::npos)
        << record;
}

// saves= naming a folder that holds the data folder (or the data folder itself) would copy the
// backups into themselves until the paths grow too long: such a folder is not found.
TEST_F(Changes, ASavesFolderAroundTheDataFolderIsNotFound) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        game = std::make_unique<Scenario>(options);
        fs::path named = which == 0   ? game->data_folder()
                         : which == 1 ? game->folder()
                                      : game->folder().parent_path();
        fs::create_directories(game->data_folder());
        std::ofstream(game->data_folder() / "Varleck.ini", std::ios::binary)
            << "[Varleck]\r\nsaves=" << named.string() << "\r\n";
        game->start_story();
        game->press_key(vk_f12);
        game->press_key(vk_right);
        game->run_for(500);
        EXPECT_EQ(game->game().writes, 0u);
        EXPECT_EQ(change_lines(),
                  (Names{"the saves folder was not found: put its path after saves= in Varleck.ini",
                         "backup failed: no change"}));
        EXPECT_FALSE(fs::exists(game->data_folder() / "backups"));
        if (which == 3) fs::remove(named);
        game = nullptr;
    }
}

// saves= with letters beyond ASCII, in each encoding a player's editor may save the file in:
// Notepad's UTF-8 without a byte-order mark, UTF-16 with one, the ANSI code page, and a plain
// ASCII path. Each finds the folder, and the log names it in UTF-8.
TEST(SavesSetting, NonAsciiFoldersInEveryEncodingOfTheFile) {
    enum Encoding { utf8, utf16, ansi, ascii };
    for (Encoding encoding : {utf8, utf16, ansi, ascii}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        ScenarioOptions options;
        Scenario game(options);
        std::wstring name = encoding == ascii ? L"Joerg" : L"J\u00F6rg \u00C9t\u00E9";
        fs::path saves = game.folder() / name / L"saves";
        fs::create_directories(saves);
        std::ofstream(saves / "game.sav", std::ios::binary) << std::string(1000, 's');
        std::wstring line = L"[Varleck]\r\nsaves=" + saves.wstring() + L"\r\n";
        std::string bytes;
        if (encoding == utf16) {
            bytes = "\xFF\xFE";
            bytes.append(reinterpret_cast<const char*>(line.data()), line.size() * 2);
        } else {
            UINT page = encoding == ansi ? CP_ACP : CP_UTF8;
            int size = WideCharToMultiByte(page, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
            bytes.assign(static_cast<size_t>(size), '\0');
            WideCharToMultiByte(page, 0, line.c_str(), -1, bytes.data(), size, nullptr, nullptr);
            bytes.pop_back();
        }
        fs::create_directories(game.data_folder());
        std::ofstream(game.data_folder() / "Varleck.ini", std::ios::binary) << bytes;
        game.start_story();
        game.press_key(vk_f12);
        game.press_key(vk_right);
        game.run_for(500);
        EXPECT_EQ(game.game().writes, 1u);
        auto utf8_saves = saves.u8string();
        std::string expected = "saves folder: " + std::string(utf8_saves.begin(), utf8_saves.end());
        Names log = game.log_after_start();
        EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << expected;
    }
}

// Backups of the same second already there, whichever second the copy comes in: the new
// backup gets a folder of its own, and theirs stay as they were.
TEST_F(Changes, BackupOfTheSameNameIsNeverOverwritten) {
    start();
    std::set<std::string> there;
    for (uint64_t second = 0; second < 3; ++second) {
        SimulatedLocalTime t = simulated_local_time(game->now() + second * 1000);
        char name[32];
        std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d%02d%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        fs::create_directories(game->data_folder() / "backups" / name / "saves");
        std::ofstream(game->data_folder() / "backups" / name / "saves" / "profile.sav") << "first";
        there.insert(name);
    }
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(game->game().writes, 1u);
    ASSERT_EQ(backups().size(), 4u);
    for (const fs::path& backup : backups()) {
        std::string name = backup.filename().string();
        if (there.count(name)) {
            EXPECT_EQ(read_file_bytes(backup / "saves" / "profile.sav"), "first");
            continue;
        }
        EXPECT_TRUE(there.count(name.substr(0, name.size() - 2)) && name.ends_with("-2")) << name;
        EXPECT_EQ(fs::file_size(backup / "saves" / "profile.sav"), 5000u);
    }
}

TEST_F(Changes, LockPutsTheScoreBackWithinASecond) {
    start("lock jason=on\r\n");
    game->game().jason.profile = 1.4f; // the story lowers it by 2
    game->run_for(1000);
    EXPECT_FLOAT_EQ(game->game().jason.profile, 3.4f);
    Names lines = change_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "lock: Jason was 1.4, set to 3.4");
    // A drift below 0.05 is left alone.
    game->game().jason.profile = 3.43f;
    game->run_for(2000);
    EXPECT_FLOAT_EQ(game->game().jason.profile, 3.43f);
}

TEST_F(Changes, LockWhoseCopyFailsIsSwitchedOff) {
    start("lock jason=on\r\n");
    fs::remove_all(saves());
    game->game().jason.profile = 1.4f;
    game->run_for(1000);
    EXPECT_FLOAT_EQ(game->game().jason.profile, 1.4f);
    EXPECT_EQ(messages(),
              (Names{"The copy of your saves failed, so the lock is off. See \"saves\" in",
                     "the README."}));
    EXPECT_EQ(row_value(game->last_frame_drawing(), {"Lock"}), "Off");
    game->run_for(3000); // off: no further attempts
    EXPECT_EQ(change_lines().size(), 2u);
}

TEST_F(Changes, StoryThatKeepsTheRelationshipSaysSo) {
    options.game.keeps_relationship = true;
    start("backup=0\r\n");
    select_row(*game, {"Jump to level", "Relationship"});
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(messages(), Names{"The story keeps the relationship at 40 for now."});
    EXPECT_EQ(change_lines(), Names{"menu: relationship was 40.0, asked for 61.0"});
}

TEST_F(Changes, RelationshipIsWrittenWholeWithItsLevel) {
    start("backup=0\r\n");
    select_row(*game, {"Relationship"});
    game->press_key(vk_left);
    game->run_for(500);
    EXPECT_FLOAT_EQ(game->game().relationship, 39.0f);
    EXPECT_EQ(game->game().relationship_level, 1);
    game->press_key(vk_down); // row 5: jump down a level to 0
    game->press_key(vk_left);
    game->run_for(500);
    EXPECT_FLOAT_EQ(game->game().relationship, 0.0f);
    EXPECT_EQ(game->game().relationship_level, 0);
    EXPECT_EQ(game->game().bad_arguments, 0u);
}

TEST_F(Changes, GameWithoutTheProfileWriterRefuses) {
    options.game.missing[0] = sim_native::profile_set;
    options.game.missing_count = 1;
    start("backup=0\r\n");
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(messages(), Names{"This game version has no function for this change."});
    EXPECT_FLOAT_EQ(game->game().jason.profile, 3.4f);
}

TEST_F(Changes, UndoGoesBackToTheScoresAtLoad) {
    start("backup=0\r\n");
    game->press_key(vk_right);
    game->run_for(500);
    select_row(*game, {"Undo: back to the scores at load"});
    game->press_key(vk_enter);
    game->run_for(500);
    EXPECT_FLOAT_EQ(game->game().jason.profile, 3.4f);
    game->press_key(vk_enter);
    EXPECT_EQ(messages(), Names{"Nothing to undo: the scores are as they were at load."});
}

TEST_F(Changes, CharacterSwitchBeforeTheWriteDropsIt) {
    start("backup=0\r\n");
    game->press_key(vk_right);
    ++game->game().character_token; // the next poll comes after the write is due, or before
    game->run_for(1500);
    EXPECT_EQ(game->game().writes, 0u);
}

TEST_F(Changes, IrredeemableProfileIsLeftAlone) {
    options.game.jason.warnings = 3;
    start("backup=0\r\n");
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(messages(), Names{"This profile is Irredeemable. The mod leaves it as it is."});
    EXPECT_EQ(game->game().writes, 0u);
}

// CopyFileW as a player's Windows answers it, put in the plug-in's imports: Wine copies a file
// that another program holds open for writing, Windows fails with a sharing violation ("no
// thread can have the source file opened for writing", Moving and Replacing Files). Paths are
// recorded; a file named `refused_name` fails with `refused_error`.
// The sources that the plug-in opens to copy them, through a CreateFileW of its own: each is
// noted, and one whose name ends in `refuse` fails with `error`, as Windows may answer.
struct OpenAsWindows {
    static inline std::vector<std::wstring> sources;
    static inline std::wstring refused_name;
    static inline DWORD refused_error = ERROR_SHARING_VIOLATION;
    static HANDLE WINAPI open(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
        std::wstring_view path = name;
        if (access & GENERIC_READ && disposition == OPEN_EXISTING &&
            path.find(L"\\backups\\") == std::wstring_view::npos) {
            sources.push_back(name);
            if (!refused_name.empty() && path.ends_with(refused_name)) {
                SetLastError(refused_error);
                return INVALID_HANDLE_VALUE;
            }
        }
        return CreateFileW(name, access, share, security, disposition, flags, model);
    }
    explicit OpenAsWindows(Scenario& game, const std::wstring& refuse = L"",
                           DWORD error = ERROR_SHARING_VIOLATION) {
        sources.clear();
        refused_name = refuse;
        refused_error = error;
        EXPECT_EQ(patch_import(game.plugin_module(), "KERNEL32.dll", "CreateFileW",
                               reinterpret_cast<void*>(open)),
                  1);
    }
};

// A save that another program holds open for writing, sharing only reading, as a game, a
// launcher or a cloud client may: a reader that does not share writing (as CopyFileW's) fails
// on it, and the copy, through a handle that shares everything, takes it whole.
TEST_F(Changes, ASaveHeldOpenForWritingIsCopiedAllTheSame) {
    start();
    HANDLE writer = CreateFileW((saves() / "profile.sav").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The fixture: a reader that does not share writing is refused, as CopyFileW's source is.
    HANDLE strict = CreateFileW((saves() / "profile.sav").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(strict, INVALID_HANDLE_VALUE);
    if (strict != INVALID_HANDLE_VALUE) CloseHandle(strict);

    game->press_key(vk_right);
    game->run_for(500);
    CloseHandle(writer);
    EXPECT_EQ(game->game().writes, 1u);
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(fs::file_size(backups()[0] / "saves" / "profile.sav"), 5000u);
    EXPECT_EQ(read_file_bytes(backups()[0] / "saves" / "profile.sav"), std::string(5000, 'p'));
}

// Paths past MAX_PATH: the backup of a game whose folder is long goes to Windows as \\?\ paths
// and is made whole. (Wine takes long paths either way; Windows does not without the prefix.)
TEST_F(Changes, BackupPathsOfThreeHundredCharacters) {
    // As long as a game folder can be for Varleck.ini's path to stay within MAX_PATH.
    // Backslashes only: a \\?\ path takes no other separator.
    std::wstring base =
        (binary_folder().parent_path() / "scenarios" / "deep").make_preferred().wstring();
    std::wstring folder = base;
    while (folder.size() + 11 < 239) folder += L"\\abcdefghij";
    folder += L"\\" + std::wstring(239 - folder.size() - 1, L'x');
    remove_long_folder(base);
    options.folder = folder;
    start();
    fs::path deep = L"\\\\?\\" + (saves() / "slot 1" / "a folder of its own").wstring();
    fs::create_directories(deep);
    std::ofstream(deep / "third.sav", std::ios::binary) << std::string(300, 't');
    OpenAsWindows windows(*game);
    game->press_key(vk_right);
    game->run_for(500);
    ASSERT_EQ(backups().size(), 1u);
    size_t longest = 0;
    for (const std::wstring& source : OpenAsWindows::sources) {
        EXPECT_EQ(source.rfind(L"\\\\?\\", 0), 0u);
        EXPECT_EQ(source.find(L'/'), std::wstring::npos);
        longest = std::max(longest, source.size());
    }
    EXPECT_GT(longest, 260u);
    fs::path copied =
        L"\\\\?\\" +
        (backups()[0] / "saves" / "slot 1" / "a folder of its own" / "third.sav").wstring();
    EXPECT_GE(copied.wstring().size(), 4u + 300u);
    EXPECT_EQ(fs::file_size(copied), 300u);
    game.reset();
    remove_long_folder(base);
}

// A copy that fails for good: one log line with the operation, the error's number and text,
// and both paths; the change is refused.
TEST_F(Changes, AFailedCopyLogsOneLineWithItsNumber) {
    start();
    OpenAsWindows windows(*game, L"game.sav", ERROR_ACCESS_DENIED);
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(game->game().writes, 0u);
    Names lines;
    for (const std::string& line : game->log_after_start())
        if (line.rfind("backup: ", 0) == 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(
            R"(backup: cannot copy file \(error 5: [^\r\n]+\) \[.*game\.sav\] \[.*game\.sav\])")))
        << lines[0];
    EXPECT_EQ(game->log().find("\r\n\r\n"), std::string::npos);
}

// A volume with less room than the saves and a tenth more: the backup is refused before it
// copies anything, and so is the change. The volume's free space is a stand-in's, put in the
// plug-in's imports: 64 KB, where the saves take 75,000 bytes.
BOOL WINAPI small_volume(LPCWSTR, PULARGE_INTEGER available, PULARGE_INTEGER total,
                         PULARGE_INTEGER free) {
    if (available) available->QuadPart = 64 * 1024;
    if (total) total->QuadPart = 1 << 30;
    if (free) free->QuadPart = 64 * 1024;
    return TRUE;
}

TEST_F(Changes, NotEnoughFreeSpaceRefusesTheChange) {
    start();
    ASSERT_EQ(patch_import(game->plugin_module(), "KERNEL32.dll", "GetDiskFreeSpaceExW",
                           reinterpret_cast<void*>(small_volume)),
              1);
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(game->game().writes, 0u);
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(change_lines(), (Names{"backup: not enough free space: 0.1 MB needed, 0.1 MB free",
                                     "backup failed: no change"}));
    EXPECT_EQ(messages(),
              (Names{"The copy of your saves failed, so nothing changed. See \"saves\" in",
                     "the README."}));
}

// A scanner or a cloud client opens a new backup's mark of a copy under way without letting
// it be deleted, through the plug-in's CreateFileW: the first file the plug-in opens after
// making the mark is the moment the other program opens the mark, and holds it until the test
// lets go.
struct HoldTheMark {
    static inline std::wstring mark;
    static inline HANDLE held = INVALID_HANDLE_VALUE;
    static inline bool armed = false;
    static HANDLE WINAPI open(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
        std::wstring_view path = name;
        if (armed && !mark.empty() && held == INVALID_HANDLE_VALUE && path != mark)
            held = CreateFileW(mark.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE handle = CreateFileW(name, access, share, security, disposition, flags, model);
        if (armed && disposition == CREATE_NEW && path.ends_with(L"\\backup.partial")) mark = name;
        return handle;
    }
    static void let_go() {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        mark.clear();
        armed = false;
    }
};

// The mark that Windows will not let go of: the change goes on with the backup the player is
// told of, which the same call never removes, and the next backup proves it whole, removes the
// mark and counts it.
TEST_F(Changes, ABackupWhoseMarkIsHeldIsKeptAndCountedOnceProven) {
    // The fixture: Wine refuses the removal of a file that another handle holds without delete
    // sharing, with a sharing violation, as Windows does.
    fs::path probe = game_folder_probe();
    std::ofstream(probe) << "";
    HANDLE holder = CreateFileW(probe.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(probe.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(holder);
    fs::remove(probe);

    start("keep backups=1\r\n");
    ASSERT_EQ(patch_import(game->plugin_module(), "KERNEL32.dll", "CreateFileW",
                           reinterpret_cast<void*>(HoldTheMark::open)),
              1);
    auto change_in_a_new_story = [&](int story) {
        if (story > 1) {
            game->load_another_story();
        }
        game->press_key(story % 2 ? vk_right : vk_left);
        game->run_for(500);
        Names log = game->log_after_start();
        auto copied = std::find_if(log.rbegin(), log.rend(), [](const std::string& line) {
            return line.rfind("saves copied to backups\\", 0) == 0;
        });
        return copied == log.rend() ? std::string()
                                    : copied->substr(std::strlen("saves copied to backups\\"));
    };
    std::string first = change_in_a_new_story(1), second = change_in_a_new_story(2);
    HoldTheMark::armed = true;
    std::string third = change_in_a_new_story(3);
    ASSERT_NE(HoldTheMark::held, INVALID_HANDLE_VALUE);
    fs::path backups_folder = game->data_folder() / "backups";
    EXPECT_TRUE(fs::exists(backups_folder / third / "backup.partial"));
    EXPECT_EQ(messages(), Names{"Changed. Your saves were copied first: backup " + third + "."});
    std::set<std::string> there;
    for (const auto& entry : fs::directory_iterator(backups_folder))
        there.insert(entry.path().filename().string());
    EXPECT_EQ(there, (std::set<std::string>{first, second, third}));
    Names log = game->log_after_start();
    EXPECT_EQ(std::count(log.begin(), log.end(), "removed the old backup backups\\" + third), 0);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.rfind("backup: cannot remove ", 0) == 0 &&
                                       line.find("backup.partial (error 32: ") != std::string::npos;
                            }),
              1)
        << testing::PrintToString(log);

    HoldTheMark::let_go();
    std::string fourth = change_in_a_new_story(4);
    EXPECT_FALSE(fs::exists(backups_folder / third / "backup.partial"));
    there.clear();
    for (const auto& entry : fs::directory_iterator(backups_folder))
        there.insert(entry.path().filename().string());
    EXPECT_EQ(there, (std::set<std::string>{first, fourth}));
    log = game->log_after_start();
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   "backups\\" + third + " is whole: its mark of a copy under way was removed"),
        1)
        << testing::PrintToString(log);
}

// The player deleted the first backup: the next is numbered on, is not marked first, and the
// log says why in the line that names it.
TEST_F(Changes, ABackupMadeWhenTheFirstIsGoneSaysSo) {
    start();
    game->press_key(vk_right);
    game->run_for(500);
    ASSERT_EQ(backups().size(), 1u);
    fs::remove_all(backups()[0]);
    game->load_another_story();
    game->press_key(vk_right);
    game->run_for(500);
    ASSERT_EQ(backups().size(), 1u);
    std::string name = backups()[0].filename().string();
    Names log = game->log_after_start();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "saves copied to backups\\" + name +
                             "; the first backup of these saves, from before any change, is no "
                             "longer in the backups folder: this one is not marked first"),
              1)
        << testing::PrintToString(log);
    std::string record = read_file_bytes(backups()[0] / "backup.txt");
    EXPECT_NE(record.find("\r\nnumber: 2\r\nversion: "), std::string::npos) << record;
}

// Six stories, each with its first change and so its backup, with keep backups= at 0, 1 and 3.
// Beside them from the start: a copy cut short (a backup's name, its mark of a copy under way,
// no record), which goes whatever keep backups says, and a folder the player renamed. The
// second backup gets a link to a folder outside the backups.
TEST_F(Changes, KeepBackupsOverSixBackups) {
    struct Case {
        int keep;
        std::vector<int> kept; // the backups still there, counted from 1
    } cases[] = {{0, {1, 2, 3, 4, 5, 6}}, {1, {1, 2, 6}}, {3, {1, 2, 4, 5, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("keep backups=" + std::to_string(c.keep));
        start("keep backups=" + std::to_string(c.keep) + "\r\n");
        fs::path backups_folder = game->data_folder() / "backups";
        fs::create_directories(backups_folder / "2026-12-20_200000" / "saves"); // failed
        std::ofstream(backups_folder / "2026-12-20_200000" / "saves" / "a.sav") << "partial";
        std::ofstream(backups_folder / "2026-12-20_200000" / "backup.partial");
        fs::create_directories(backups_folder / "before the patch" / "saves");
        std::ofstream(backups_folder / "before the patch" / "saves" / "a.sav") << "mine";
        fs::path outside = game->folder() / "outside";
        fs::create_directories(outside);
        std::ofstream(outside / "keep.sav") << "not a backup's";

        std::vector<std::string> names;
        std::unique_ptr<UnixLink> link;
        for (int story = 1; story <= 6; ++story) {
            if (story > 1) {
                game->load_another_story();
            }
            uint32_t writes = game->game().writes;
            game->press_key(story % 2 ? vk_right : vk_left);
            game->run_for(500);
            ASSERT_EQ(game->game().writes, writes + 1) << "story " << story;
            Names log = game->log_after_start();
            auto copied = std::find_if(log.rbegin(), log.rend(), [](const std::string& line) {
                return line.rfind("saves copied to backups\\", 0) == 0;
            });
            ASSERT_NE(copied, log.rend());
            names.push_back(copied->substr(std::strlen("saves copied to backups\\")));
            if (story == 2) {
                link = std::make_unique<UnixLink>(outside,
                                                  backups_folder / names[1] / "saves" / "linked");
                ASSERT_TRUE(link->made);
            }
        }
        std::set<std::string> expected = {"before the patch"};
        for (int kept : c.kept) expected.insert(names[kept - 1]);
        std::set<std::string> there;
        for (const auto& entry : fs::directory_iterator(backups_folder))
            there.insert(entry.path().filename().string());
        EXPECT_EQ(there, expected);
        // What the link led to is untouched; Wine cannot remove the link itself, so its backup
        // stays, named in the log once.
        EXPECT_EQ(read_file_bytes(outside / "keep.sav"), "not a backup's");
        Names log = game->log_after_start();
        int removed = 0, not_removed = 0;
        for (const std::string& line : log) {
            removed += line.rfind("removed the old backup backups\\", 0) == 0;
            not_removed +=
                line.rfind("the old backup backups\\" + names[1] + " was not removed: ", 0) == 0;
        }
        // The copy cut short, and each complete one beyond what is kept but the linked one.
        EXPECT_EQ(removed, 1 + (c.keep == 0 ? 0 : 6 - static_cast<int>(c.kept.size())))
            << testing::PrintToString(log);
        EXPECT_EQ(not_removed, c.keep != 0 ? 1 : 0);
        link.reset();
        game.reset();
    }
}

} // namespace
