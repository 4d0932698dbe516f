// The seam where Windows answers otherwise than Wine: Windows' own answers put in its table of
// calls (win32_calls.h), each with the source that says Windows answers so.

#include "backup/backup.h"
#include "harness/harness.h"
#include "host/binding.h"
#include "platform/platform.h"
#include "platform/win32_calls.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct WindowsAnswers : ::testing::Test {
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("varleck-answers-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        use_win32_calls({});
        use_data_folder({});
        fs::remove_all(root);
    }
    static void write(const fs::path& file, size_t size) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(size, 's');
    }
};

// FormatMessageW gives the user's language; on a German or Japanese Windows a text may hold a
// line break in its middle and end in "\u3002\r\n" (Microsoft's FormatMessage documentation:
// the system's texts carry their own line breaks). Wine's texts are English.
DWORD WINAPI german_message(DWORD, LPCVOID, DWORD, DWORD, LPWSTR buffer, DWORD, va_list*) {
    static const wchar_t text[] =
        L"Der Prozess kann nicht auf die Datei zugreifen,\r\nda sie von einem anderen Prozess "
        L"verwendet wird \u3002\r\n";
    auto* copy = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, sizeof text));
    std::memcpy(copy, text, sizeof text);
    *reinterpret_cast<wchar_t**>(buffer) = copy;
    return static_cast<DWORD>(std::size(text) - 1);
}

TEST_F(WindowsAnswers, AnErrorTextIsOneLineOfUtf8WithItsNumberFirst) {
    Win32Calls calls;
    calls.format_message = german_message;
    use_win32_calls(calls);
    std::string text = platform_error_text(std::error_code(32, std::system_category()));
    EXPECT_EQ(text, "error 32: Der Prozess kann nicht auf die Datei zugreifen, da sie von einem "
                    "anderen Prozess verwendet wird \xE3\x80\x82");
    // And with Windows' (here Wine's) own text: the number, then the words, on one line.
    use_win32_calls({});
    text = platform_error_text(std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
    EXPECT_EQ(text.rfind("error 5: ", 0), 0u) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(platform_error_text(std::make_error_code(std::errc::not_supported)),
              std::make_error_code(std::errc::not_supported).message());
}

// Network shares and some drivers list no "." or "..", so FindFirstFileExW on an empty folder
// fails with ERROR_FILE_NOT_FOUND (its documentation: "If the function fails because no
// matching files can be found"); Wine always lists both.
HANDLE WINAPI nothing_found(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID, DWORD) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

TEST_F(WindowsAnswers, AnEmptyFolderThatListsAsNotFoundIsEmpty) {
    fs::create_directories(root / "empty");
    Win32Calls calls;
    calls.find_first_file = nothing_found;
    use_win32_calls(calls);
    std::vector<FolderEntry> entries{{}};
    std::error_code error;
    EXPECT_TRUE(platform_list_folder(to_path(root / "empty"), entries, error)) << error.message();
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(platform_list_folder(to_path(root / "missing"), entries, error));
    EXPECT_TRUE(platform_is_not_found(error));
}

// Listings as Windows gives them: each found entry's reparse tag and attributes, and an old
// size for a file that a program holds open for writing (NTFS updates the size in the
// directory entry lazily: FindFirstFile's documentation, and "Why is the file size reported
// incorrectly for files that are still being written to?", The Old New Thing).
struct ListingAsWindows {
    static inline DWORD tag;
    static inline DWORD extra_attributes;
    static inline bool stale_sizes;
    static void change(WIN32_FIND_DATAW* found) {
        std::wstring name = found->cFileName;
        if (name == L"." || name == L"..") return;
        if (tag != 0 || extra_attributes != 0) {
            found->dwFileAttributes |= extra_attributes;
            if (tag != 0) found->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            found->dwReserved0 = tag;
        }
        if (stale_sizes) found->nFileSizeLow = 1, found->nFileSizeHigh = 0;
    }
    static HANDLE WINAPI first(LPCWSTR name, FINDEX_INFO_LEVELS level, LPVOID data,
                               FINDEX_SEARCH_OPS ops, LPVOID filter, DWORD flags) {
        HANDLE search = FindFirstFileExW(name, level, data, ops, filter, flags);
        if (search != INVALID_HANDLE_VALUE) change(static_cast<WIN32_FIND_DATAW*>(data));
        return search;
    }
    static BOOL WINAPI next(HANDLE search, LPWIN32_FIND_DATAW data) {
        BOOL found = FindNextFileW(search, data);
        if (found) change(data);
        return found;
    }
    static void use(DWORD reparse_tag, DWORD attributes, bool stale) {
        tag = reparse_tag, extra_attributes = attributes, stale_sizes = stale;
        Win32Calls calls;
        calls.find_first_file = first;
        calls.find_next_file = next;
        use_win32_calls(calls);
    }
};

// Only a symbolic link or a junction is a link; a cloud client's placeholder or a deduplicated
// file, reparse points too, are the file or folder itself, in a listing and asked alone.
TEST_F(WindowsAnswers, OnlyNameSurrogatesAreLinks) {
    write(root / "folder" / "inside.sav", 10);
    struct Case {
        const char* what;
        DWORD tag;
        bool link;
    } cases[] = {
        {"a symbolic link", IO_REPARSE_TAG_SYMLINK, true},
        {"a junction", IO_REPARSE_TAG_MOUNT_POINT, true},
        {"a cloud client's placeholder", 0x9000601A /* IO_REPARSE_TAG_CLOUD_6 */, false},
        {"a deduplicated file's", IO_REPARSE_TAG_DEDUP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListingAsWindows::use(c.tag, 0, false);
        std::vector<FolderEntry> entries;
        std::error_code error;
        ASSERT_TRUE(platform_list_folder(to_path(root), entries, error));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].is_link, c.link);
        EXPECT_TRUE(entries[0].is_folder);
        // A path asked alone is read from its own entry the same way.
        EXPECT_EQ(platform_is_link(to_path(root / "folder" / "inside.sav")), c.link);
    }
    ListingAsWindows::use(0, 0, false);
    EXPECT_FALSE(platform_is_link(to_path(root / "folder" / "inside.sav")));
}

// The backup's check takes each size from the file, never from the listing: saves that the
// game holds open list with old sizes, and the backup is made all the same.
TEST_F(WindowsAnswers, ABackupOfSavesThatListWithOldSizesIsWhole) {
    write(root / "saves" / "profile.sav", 5000);
    write(root / "saves" / "slot" / "game.sav", 70000);
    fs::create_directories(root / "Varleck");
    std::ofstream(root / "Varleck" / "Varleck.ini")
        << "[Varleck]\r\nsaves=" << (root / "saves").string() << "\r\n";
    use_data_folder(to_path(root / "Varleck"));
    ListingAsWindows::use(0, 0, true);
    std::string name;
    ASSERT_TRUE(backup_saves(name));
    EXPECT_EQ(fs::file_size(root / "Varleck" / "backups" / name / "saves" / "slot" / "game.sav"),
              70000u);
}

// A cloud client's file that is not on the device: its copy fails offline, and the log names
// it so that the player knows what to make available.
TEST_F(WindowsAnswers, AFileOnlyInTheCloudIsNamedWhenItsCopyFails) {
    write(root / "saves" / "profile.sav", 5000);
    fs::create_directories(root / "Varleck");
    std::ofstream(root / "Varleck" / "Varleck.ini")
        << "[Varleck]\r\nsaves=" << (root / "saves").string() << "\r\n";
    use_data_folder(to_path(root / "Varleck"));
    ListingAsWindows::use(0, FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS, false);
    // Reading the file would download it, which fails offline.
    Win32Calls calls = win32_calls;
    calls.create_file = [](LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flags, HANDLE model) -> HANDLE {
        if ((access & GENERIC_READ) && std::wstring_view(name).ends_with(L"profile.sav")) {
            SetLastError(ERROR_NETWORK_UNREACHABLE);
            return INVALID_HANDLE_VALUE;
        }
        return CreateFileW(name, access, share, security, disposition, flags, model);
    };
    use_win32_calls(calls);
    std::string name;
    EXPECT_FALSE(backup_saves(name));
    std::ifstream log(root / "Varleck" / "Varleck.log");
    std::string line;
    std::getline(log, line);
    EXPECT_NE(line.find("backup: cannot copy file, which is only in the cloud: make it available "
                        "offline (error 1231"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("profile.sav]"), std::string::npos) << line;
}

// Explorer marks a customised folder read-only, and Windows then refuses to remove it (error
// 5; Wine keeps no such mark on folders). The folder goes once the mark is off; one that stays
// for another reason (not empty) gets its mark back.
struct ReadOnlyFolder {
    static inline std::wstring folder;
    static inline bool marked;
    static DWORD WINAPI attributes(LPCWSTR path) {
        DWORD found = GetFileAttributesW(path);
        if (found != INVALID_FILE_ATTRIBUTES && marked && path == folder)
            found |= FILE_ATTRIBUTE_READONLY;
        return found;
    }
    static BOOL WINAPI mark(LPCWSTR path, DWORD attributes) {
        if (path == folder) marked = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        return SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    static BOOL WINAPI remove(LPCWSTR path) {
        if (path == folder && marked) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return RemoveDirectoryW(path);
    }
    static void use(const fs::path& path) {
        folder = L"\\\\?\\" + path.wstring();
        marked = true;
        Win32Calls calls;
        calls.get_file_attributes = attributes;
        calls.set_file_attributes = mark;
        calls.remove_directory = remove;
        use_win32_calls(calls);
    }
};

TEST_F(WindowsAnswers, AReadOnlyFolderIsRemovedOnceTheMarkIsOff) {
    fs::create_directories(root / "customised");
    ReadOnlyFolder::use(root / "customised");
    ASSERT_FALSE(ReadOnlyFolder::remove(ReadOnlyFolder::folder.c_str()));
    std::error_code error;
    EXPECT_TRUE(platform_remove_folder(to_path(root / "customised"), error)) << error.value();
    EXPECT_FALSE(fs::exists(root / "customised"));

    write(root / "full" / "desktop.ini", 10);
    ReadOnlyFolder::use(root / "full");
    EXPECT_FALSE(platform_remove_folder(to_path(root / "full"), error));
    EXPECT_EQ(error.value(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(ReadOnlyFolder::marked);
    EXPECT_TRUE(fs::exists(root / "full" / "desktop.ini"));
}

// A file with the read-only attribute is neither written nor replaced on Windows (the
// attribute's documentation: applications can read the file, but cannot write to it or delete
// it): the private-profile writer fails with 5 (ERROR_ACCESS_DENIED), and so does MoveFileExW
// putting another file in its place. Wine lets root write it.
struct ReadOnlyFile {
    static bool marked(LPCWSTR path) {
        DWORD attributes = GetFileAttributesW(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    }
    static BOOL WINAPI write_profile(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
        if (marked(file)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return WritePrivateProfileStringW(section, key, value, file);
    }
    static BOOL WINAPI move(LPCWSTR from, LPCWSTR to, DWORD flags) {
        if (to && marked(to)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return MoveFileExW(from, to, flags);
    }
};

// A change that a read-only Varleck.ini refuses waits, logged once, and is written by the
// first save after the mark is off (the frame loop saves again every few seconds).
TEST_F(WindowsAnswers, ASettingAReadOnlyFileRefusedIsWrittenOnceTheMarkIsOff) {
    fs::path data = root / "Varleck";
    fs::create_directories(data);
    use_data_folder(to_path(data));
    Path ini = to_path(data / "Varleck.ini");
    const std::string before = "; mine\r\n[Varleck]\r\nsize=medium\r\nopacity=100\r\n";
    std::ofstream(data / "Varleck.ini", std::ios::binary) << before;
    use_settings(load_settings(ini));
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(ReadOnlyFile::marked(ini.c_str()));
    Win32Calls calls;
    calls.write_private_profile_string = ReadOnlyFile::write_profile;
    calls.move_file = ReadOnlyFile::move;
    use_win32_calls(calls);

    Settings values = settings;
    values.size = size_large;
    EXPECT_FALSE(save_settings(ini, values));
    EXPECT_FALSE(save_settings(ini, values)); // tried again, still read-only
    EXPECT_EQ(read_file_bytes(data / "Varleck.ini"), before);
    EXPECT_FALSE(fs::exists(data / "Varleck.new"));
    std::vector<std::string> said = {
        "Varleck.ini: could not write size; trying again every 10 s: error 5: Access denied."};
    EXPECT_EQ(log_messages(read_file_bytes(data / "Varleck.log")), said);

    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL)); // as the README says
    EXPECT_TRUE(save_settings(ini, values));
    EXPECT_EQ(read_file_bytes(data / "Varleck.ini"),
              "; mine\r\n[Varleck]\r\nsize=large\r\nopacity=100\r\n");
    said.push_back("Varleck.ini: every setting is written now");
    EXPECT_EQ(log_messages(read_file_bytes(data / "Varleck.log")), said);
}

// GetDiskFreeSpaceExW takes a share (\\server\share) only with a backslash at its end (its
// documentation); a folder on a drive or a share is given as it is.
TEST_F(WindowsAnswers, AShareIsAskedForItsFreeSpaceWithItsBackslash) {
    static std::wstring asked;
    Win32Calls calls;
    calls.get_disk_free_space = [](LPCWSTR path, PULARGE_INTEGER available, PULARGE_INTEGER,
                                   PULARGE_INTEGER) -> BOOL {
        asked = path;
        available->QuadPart = 1234;
        return TRUE;
    };
    use_win32_calls(calls);
    struct Case {
        const wchar_t* folder;
        const wchar_t* asked;
    } cases[] = {
        {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share\\"},
        {L"\\\\server\\share\\", L"\\\\?\\UNC\\server\\share\\"},
        {L"\\\\server\\share\\Games\\Saves", L"\\\\?\\UNC\\server\\share\\Games\\Saves\\"},
        {L"C:\\Games\\Saves", L"\\\\?\\C:\\Games\\Saves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(c.folder).string());
        uint64_t bytes = 0;
        std::error_code error;
        EXPECT_TRUE(platform_free_space(c.folder, bytes, error));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(bytes, 1234u);
    }
}

// ReFS gives 128-bit file ids, and its 64-bit index is not unique (FILE_ID_INFO's
// documentation); FAT and exFAT give no FILE_ID_INFO (ERROR_INVALID_PARAMETER), only the index.
TEST_F(WindowsAnswers, AFileIdIsReFSs128BitsOrElseTheIndex) {
    fs::create_directories(root / "saves");
    HANDLE handle = CreateFileW((root / "saves").c_str(), 0, 7, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION index{};
    ASSERT_TRUE(GetFileInformationByHandle(handle, &index));
    CloseHandle(handle);

    Win32Calls calls;
    calls.get_file_information_by_handle_ex = [](HANDLE, FILE_INFO_BY_HANDLE_CLASS kind,
                                                 LPVOID answer, DWORD size) -> BOOL {
        if (kind != FileIdInfo || size != sizeof(FILE_ID_INFO)) return FALSE;
        auto* id = static_cast<FILE_ID_INFO*>(answer);
        id->VolumeSerialNumber = 0x1122334455667788;
        for (int i = 0; i < 16; ++i) id->FileId.Identifier[i] = static_cast<BYTE>(0xA0 + i);
        return TRUE;
    };
    use_win32_calls(calls);
    FileIdentity identity;
    std::error_code error;
    ASSERT_TRUE(platform_file_identity(to_path(root / "saves"), identity, error));
    EXPECT_EQ(identity, (FileIdentity{0x1122334455667788, 0xAFAEADACABAAA9A8, 0xA7A6A5A4A3A2A1A0}));

    calls.get_file_information_by_handle_ex = [](HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID,
                                                 DWORD) -> BOOL {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    };
    use_win32_calls(calls);
    ASSERT_TRUE(platform_file_identity(to_path(root / "saves"), identity, error));
    EXPECT_EQ(identity, (FileIdentity{index.dwVolumeSerialNumber, 0,
                                      uint64_t{index.nFileIndexHigh} << 32 | index.nFileIndexLow}));
}

// A display language installed as a language pack has no language identifier of its own:
// GetUserDefaultUILanguage answers LOCALE_CUSTOM_UI_DEFAULT, and GetUserPreferredUILanguages
// names it, with the user's other display languages after it (Microsoft's documentation of
// LOCALE_CUSTOM_UI_DEFAULT and of GetUserPreferredUILanguages, "language names, each ended by
// a null character, and the list by one more"). Wine has no language packs.
struct LanguagePack {
    static inline std::wstring names; // as Windows hands them out, zeros and all
    static inline bool refuses;
    static LANGID WINAPI default_ui_language() { return LOCALE_CUSTOM_UI_DEFAULT; }
    static BOOL WINAPI preferred(DWORD flags, PULONG count, PZZWSTR buffer, PULONG size) {
        if (refuses || flags != MUI_LANGUAGE_NAME) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *count = static_cast<ULONG>(std::count(names.begin(), names.end(), L'\0') - 1);
        if (buffer && *size < names.size()) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (buffer) std::copy(names.begin(), names.end(), buffer);
        *size = static_cast<ULONG>(names.size());
        return TRUE;
    }
};

TEST_F(WindowsAnswers, ALanguagePacksDisplayLanguageIsNamedByItsTag) {
    using namespace std::string_literals;
    Win32Calls calls;
    calls.get_user_default_ui_language = LanguagePack::default_ui_language;
    calls.get_user_preferred_ui_languages = LanguagePack::preferred;
    use_win32_calls(calls);
    ASSERT_EQ(platform_ui_language(), 0x1400);
    struct Case {
        std::wstring names;
        bool refuses;
        std::vector<std::string> tags;
        const char* chosen;
    } cases[] = {
        {L"xx-XX\0pl-PL\0de-DE\0\0"s, false, {"xx-XX", "pl-PL", "de-DE"}, "pl"},
        {L"pt-PT\0xx-XX\0\0"s, false, {"pt-PT", "xx-XX"}, "en"},
        {L"\0"s, false, {}, "en"},
        {L"pl-PL\0\0"s, true, {}, "en"},
    };
    for (const Case& c : cases) {
        LanguagePack::names = c.names;
        LanguagePack::refuses = c.refuses;
        EXPECT_EQ(platform_preferred_ui_languages(), c.tags) << c.chosen;
        EXPECT_EQ(chosen_language("auto"), c.chosen);
    }
    // And Windows' own calls, here Wine's: a language of its own, and a list that names one.
    use_win32_calls({});
    EXPECT_EQ(platform_ui_language(), GetUserDefaultUILanguage());
    std::vector<std::string> own = platform_preferred_ui_languages();
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own[0].find('-'), std::string::npos) << own[0];
}

} // namespace
