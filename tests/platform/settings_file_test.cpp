// Varleck.ini through the operating system's own private-profile reader and writer, on real
// files.

#include "platform/platform.h"
#include "platform/win32_calls.h"
#include "settings/settings.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::string read_bytes(const Path& path) {
    std::ifstream file(std_path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

struct SettingsFile : ::testing::Test {
    std::filesystem::path folder;
    Path ini;
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("varleck-settings-" + std::to_string(GetCurrentProcessId()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ini = to_path(folder / "Varleck.ini");
    }
    void TearDown() override {
        use_win32_calls({});
        std::filesystem::remove_all(folder);
    }
    void write(const std::string& bytes) {
        std::ofstream(std_path(ini), std::ios::binary) << bytes;
    }
};

TEST_F(SettingsFile, MissingFileGetsTheTemplateAndItsDefaults) {
    Settings loaded = load_settings(ini);
    EXPECT_EQ(read_bytes(ini), std::string(ini_template));
    Settings defaults;
    EXPECT_EQ(loaded.profile, defaults.profile);
    EXPECT_EQ(loaded.relationship, defaults.relationship);
    EXPECT_EQ(loaded.characters, defaults.characters);
    EXPECT_EQ(loaded.position, defaults.position);
    EXPECT_EQ(loaded.size, defaults.size);
    EXPECT_EQ(loaded.flash, defaults.flash);
    EXPECT_EQ(loaded.seconds, 6);
    EXPECT_EQ(loaded.key, 0x7B);
    EXPECT_EQ(loaded.pad, 0x240);
    EXPECT_TRUE(loaded.backup);
    for (int id = 0; id < 3; ++id) EXPECT_EQ(loaded.lock[id], 0);
}

const char hand_edited[] = "; my settings\r\n"
                           "[Varleck]\r\n"
                           "PROFILE = On ; always\r\n"
                           "relationship=OFF\r\n"
                           "Characters=Both\r\n"
                           "position=Bottom Right ; my choice\r\n"
                           "size=Huge\r\n"
                           "; flash line deleted\r\n"
                           "lock jason=ON\r\n"
                           "lock lucia=dynamic\r\n"
                           "lock relationship=off\r\n"
                           "seconds=45\r\n"
                           "key=0X7A\r\n"
                           "pad=LB + RB\r\n"
                           "backup=00\r\n"
                           "saves=D:\\My Saves ; here\r\n"
                           "[Other]\r\n"
                           "profile=off\r\n";

TEST_F(SettingsFile, HandEditedFileIsReadByTheRules) {
    write(hand_edited);
    Settings loaded = load_settings(ini);
    EXPECT_EQ(loaded.profile, display_on);
    EXPECT_EQ(loaded.relationship, display_off);
    EXPECT_EQ(loaded.characters, characters_both);
    EXPECT_EQ(loaded.position, position_bottom_right);
    EXPECT_EQ(loaded.size, size_huge);
    EXPECT_EQ(loaded.flash, 1);
    EXPECT_EQ(loaded.lock[0], 1);
    EXPECT_EQ(loaded.lock[1], 0);
    EXPECT_EQ(loaded.seconds, 30);
    EXPECT_EQ(loaded.key, 0x7A);
    EXPECT_EQ(loaded.pad, 0x300);
    EXPECT_TRUE(loaded.backup);
    EXPECT_EQ(read_ini_value(ini, "saves"), "D:\\My Saves ; here");
    EXPECT_EQ(read_bytes(ini), hand_edited); // reading changes nothing
}

// A save writes only what a menu changed: every other line stays as the player wrote it, in
// its spelling, with its comments, a value the menus could not show included.
TEST_F(SettingsFile, SaveKeepsCommentsAndUntouchedKeys) {
    write(hand_edited);
    Settings values = load_settings(ini);
    use_settings(values); // as the script takes them at start
    values.position = position_top_left;
    values.lock[score_lucia] = 1;
    save_settings(ini, values);
    std::string saved = read_bytes(ini);

    EXPECT_EQ(read_ini_value(ini, "profile"), "On ; always");
    for (const char* kept :
         {"; my settings", "relationship=OFF", "Characters=Both", "size=Huge",
          "; flash line deleted", "lock jason=ON", "lock relationship=off", "seconds=45",
          "key=0X7A", "pad=LB + RB", "backup=00", "saves=D:\\My Saves ; here", "[Other]"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    // The changed ones are ours, in lower case, where the player had them.
    for (const char* written : {"\r\nposition=top left\r\n", "\r\nlock lucia=on\r\n"})
        EXPECT_NE(saved.find(written), std::string::npos) << written;
    EXPECT_EQ(saved.find("; my choice"), std::string::npos);
    EXPECT_EQ(saved.find("flash="), std::string::npos);

    Settings again = load_settings(ini);
    EXPECT_EQ(again.position, position_top_left);
    EXPECT_EQ(again.lock[score_lucia], 1);
    EXPECT_NE(saved.find("[Other]\r\nprofile=off"), std::string::npos);
}

// What each rename found at its moment: the file it was to replace, the one to take its
// place, and whether that one had been put on the disk.
struct RenameSeen {
    std::wstring from, to;
    std::string replaced, replacement;
    bool flushed;
};
struct WritesSeen {
    static inline std::vector<RenameSeen> renames;
    static inline std::vector<std::wstring> flushed;
    static std::wstring name_of(const std::filesystem::path& path) {
        return path.filename().wstring();
    }
    static BOOL WINAPI flush(HANDLE file) {
        wchar_t path[MAX_PATH * 2] = {};
        GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0);
        flushed.push_back(name_of(path));
        return FlushFileBuffers(file);
    }
    static BOOL WINAPI move(LPCWSTR from, LPCWSTR to, DWORD flags) {
        bool put_on_disk =
            std::find(flushed.begin(), flushed.end(), name_of(from)) != flushed.end();
        renames.push_back({name_of(from), name_of(to), read_bytes(Path(to)), read_bytes(Path(from)),
                           put_on_disk});
        return MoveFileExW(from, to, flags);
    }
    static void use() {
        renames.clear();
        flushed.clear();
        Win32Calls calls;
        calls.flush_file_buffers = flush;
        calls.move_file = move;
        use_win32_calls(calls);
    }
};

// A crash during a save leaves the old file or the new one, never an empty or half one: the
// file is not touched until a whole copy, on the disk, takes its place in one rename.
TEST_F(SettingsFile, ASaveReplacesTheFileWithAWholeCopyOnTheDisk) {
    write(hand_edited);
    Settings values = load_settings(ini);
    use_settings(values);
    values.size = size_small;
    values.lock[score_relationship] = 1;
    WritesSeen::use();
    EXPECT_TRUE(save_settings(ini, values));
    std::string saved = read_bytes(ini);

    ASSERT_EQ(WritesSeen::renames.size(), 1u);
    const RenameSeen& rename = WritesSeen::renames[0];
    EXPECT_EQ(rename.from, L"Varleck.new");
    EXPECT_EQ(rename.to, L"Varleck.ini");
    EXPECT_EQ(rename.replaced, hand_edited);
    EXPECT_EQ(rename.replacement, saved);
    EXPECT_TRUE(rename.flushed);
    EXPECT_NE(saved.find("\r\nsize=small\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nlock relationship=on\r\n"), std::string::npos) << saved;
    EXPECT_FALSE(std::filesystem::exists(folder / "Varleck.new"));
}

TEST_F(SettingsFile, SaveNeverWritesTheFileOnlySettings) {
    write("[Varleck]\r\nseconds=abc\r\nkey=F99\r\npad=RB+XX\r\nbackup=maybe\r\nsaves=\r\n"
          "keep backups=50\r\nlanguage=nl\r\n");
    Settings values = load_settings(ini);
    use_settings(values);
    values.seconds = 12;
    values.backup = false;
    values.size = size_small; // another row
    save_settings(ini, values);
    std::string saved = read_bytes(ini);
    for (const char* kept : {"seconds=abc", "key=F99", "pad=RB+XX", "backup=maybe",
                             "saves=", "keep backups=50", "language=nl", "size=small"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
}

TEST_F(SettingsFile, SaveIntoTheTemplateKeepsItsShape) {
    Settings values = load_settings(ini);
    use_settings(values);
    values.size = size_large;
    save_settings(ini, values);
    std::string expected = ini_template;
    expected.replace(expected.find("size=medium"), 11, "size=large");
    EXPECT_EQ(read_bytes(ini), expected);
}

TEST_F(SettingsFile, UnreadableFileGivesDefaultsAndIsLeftAlone) {
    write("[Varleck]\r\nposition=top left\r\n");
    HANDLE locked = CreateFileW(ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    Settings loaded = load_settings(ini);
    save_settings(ini, loaded);
    CloseHandle(locked);
    EXPECT_EQ(loaded.position, position_bottom_right);
    EXPECT_EQ(read_bytes(ini), "[Varleck]\r\nposition=top left\r\n");
}

TEST_F(SettingsFile, LongValuesAreCutAt127Characters) {
    write("[Varleck]\r\nsaves=" + std::string(3000, 's') + "\r\nseconds=" + std::string(3000, '9') +
          "\r\n");
    EXPECT_EQ(read_ini_value(ini, "saves"), std::string(127, 's'));
    EXPECT_EQ(load_settings(ini).seconds, 30);
}

TEST_F(SettingsFile, FolderThatDoesNotExistIsNoError) {
    auto nowhere = folder / "missing" / "Varleck.ini";
    Settings loaded = load_settings(to_path(nowhere));
    save_settings(to_path(nowhere), loaded);
    EXPECT_EQ(loaded.position, position_bottom_right);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

} // namespace
