// Names that NTFS keeps and Windows' path functions read as others: a name that ends in a dot
// or a space (a share, WSL or any \\?\ tool makes one). Made, listed, copied, backed up and
// restored through the real seam, each path of a listing kept as the listing gives it.

#include "backup/backup.h"
#include "backup/restore.h"
#include "backup/tree.h"
#include "host/data_folder.h"
#include "platform/platform.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

std::wstring extended(const fs::path& path) {
    return L"\\\\?\\" + path.wstring();
}

bool make_folder(const fs::path& folder) {
    return CreateDirectoryW(extended(folder).c_str(), nullptr);
}

bool make_file(const fs::path& file, const std::string& bytes) {
    HANDLE handle = CreateFileW(extended(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool whole =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(handle);
    return whole;
}

// Every file under `folder` with its bytes, by its path below it, listed and read in the
// extended form.
void files_under(const fs::path& folder, const std::wstring& below,
                 std::map<std::wstring, std::string>& files) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(extended(folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files_under(folder / name, below + name + L"\\", files);
            continue;
        }
        HANDLE file = CreateFileW(extended(folder / name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::string bytes(found.nFileSizeLow, '\0');
        DWORD read = 0;
        if (file != INVALID_HANDLE_VALUE) {
            ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
            CloseHandle(file);
        }
        files[below + name] = bytes.substr(0, read);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::map<std::wstring, std::string> files_under(const fs::path& folder) {
    std::map<std::wstring, std::string> files;
    files_under(folder, L"", files);
    return files;
}

TEST(Names, ANameThatEndsInADotOrASpaceIsCopiedBackedUpAndRestored) {
    fs::path root =
        fs::temp_directory_path() / ("varleck-names-" + std::to_string(GetCurrentProcessId()));
    uint64_t freed = 0;
    std::error_code error;
    if (fs::exists(root)) remove_tree(to_path(root), freed, error);
    fs::path saves = root / "saves", data = root / "Varleck";
    fs::create_directories(saves);
    fs::create_directories(data);
    ASSERT_TRUE(make_folder(saves / L"slot."));
    ASSERT_TRUE(make_file(saves / L"slot." / L"game.sav", "in slot."));
    ASSERT_TRUE(make_file(saves / L"slot ", "slot with a space"));
    ASSERT_TRUE(make_file(saves / L"slot", "slot"));
    // The fixture: the plain path of such a name reaches another, or none.
    EXPECT_EQ(GetFileAttributesW((saves / L"slot." / L"game.sav").c_str()),
              INVALID_FILE_ATTRIBUTES);
    std::map<std::wstring, std::string> before = files_under(saves);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(before[L"slot.\\game.sav"], "in slot.");
    ASSERT_EQ(before[L"slot "], "slot with a space");

    // One file copied by the seam.
    FileFacts facts;
    ASSERT_TRUE(platform_copy_file_hashed(to_path(saves / L"slot "), to_path(root / L"copy "),
                                          false, facts, error))
        << platform_error_text(error);
    EXPECT_EQ(files_under(root)[L"copy "], "slot with a space");

    // The saves backed up, changed, and restored.
    std::ofstream(data / "Varleck.ini") << "[Varleck]\r\nsaves=" << saves.string() << "\r\n";
    use_data_folder(to_path(data));
    std::string name;
    ASSERT_TRUE(backup_saves(name));
    EXPECT_EQ(files_under(data / "backups" / name / "saves"), before);
    ASSERT_TRUE(DeleteFileW(extended(saves / L"slot ").c_str()));
    ASSERT_TRUE(make_file(saves / L"slot ", "changed"));
    RestorePlan plan;
    std::string reason, made, said;
    ASSERT_TRUE(plan_restore(to_path(data), name, plan, reason)) << reason;
    ASSERT_TRUE(restore_backup(to_path(data), plan, made, said, reason)) << reason;
    EXPECT_EQ(files_under(saves), before);
    EXPECT_EQ(files_under(data / "backups" / made / "saves")[L"slot "], "changed");
    use_data_folder({});
    EXPECT_TRUE(remove_tree(to_path(root), freed, error)) << platform_error_text(error);
}

} // namespace
