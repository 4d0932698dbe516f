// The operating-system seam for the DLL: files and folders.

#include "platform/platform.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

bool platform_final_path(const Path& path, Path& final_path) {
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), MAX_PATH, VOLUME_NAME_DOS);
    if (length >= MAX_PATH) {
        buffer.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(handle, buffer.data(), length + 1, VOLUME_NAME_DOS);
    }
    CloseHandle(handle);
    if (length == 0 || length >= buffer.size()) return false;
    buffer.resize(length);
    final_path = buffer;
    return true;
}

bool platform_copy_file(const Path& from, const Path& to, std::error_code& error) {
    if (CopyFileW(from.c_str(), to.c_str(), TRUE)) return true;
    error.assign(static_cast<int>(GetLastError()), std::system_category());
    return false;
}

namespace {

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The attributes of what a path leads to, links followed; false when it cannot be opened.
bool target_attributes(const Path& path, DWORD& attributes) {
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    attributes = information.dwFileAttributes;
    return known;
}

} // namespace

bool platform_list_folder(const Path& folder, std::vector<FolderEntry>& entries,
                          std::error_code& error) {
    entries.clear();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry entry{folder / name, false, false, false, 0};
        DWORD attributes = found.dwFileAttributes;
        entry.is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // A link is what it leads to; one that leads nowhere is neither.
        if (!entry.is_link || target_attributes(entry.path, attributes)) {
            entry.is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.is_file = !entry.is_folder && !(attributes & FILE_ATTRIBUTE_DEVICE);
        }
        if (entry.is_file && !entry.is_link)
            entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    DWORD end = GetLastError();
    FindClose(search);
    if (end != ERROR_NO_MORE_FILES) {
        error = {static_cast<int>(end), std::system_category()};
        return false;
    }
    return true;
}

bool platform_is_folder(const Path& path) {
    DWORD attributes = 0;
    return target_attributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool platform_file_size(const Path& file, uint64_t& size, std::error_code& error) {
    // The attributes answer without opening the file, unless it is a link to follow.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return true;
    }
    HANDLE handle =
        CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    LARGE_INTEGER bytes{};
    bool known = GetFileSizeEx(handle, &bytes) != 0;
    if (!known) error = last_error();
    CloseHandle(handle);
    size = static_cast<uint64_t>(bytes.QuadPart);
    return known;
}

bool platform_create_folders(const Path& folder, std::error_code& error) {
    if (platform_is_folder(folder)) return true;
    Path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !platform_create_folders(parent, error))
        return false;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    error = last_error();
    // Made meanwhile by someone else is as good; a file of that name is not.
    if (error.value() != ERROR_ALREADY_EXISTS || !platform_is_folder(folder)) return false;
    error.clear();
    return true;
}

bool platform_is_not_found(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory ||
           (error.category() == std::system_category() &&
            (error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND));
}

bool platform_append_file(const Path& file, const char* data, size_t size) {
    HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(handle);
    return ok && written == size;
}

bool platform_read_file(const Path& file, std::string& bytes, size_t limit,
                        std::error_code& error) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    LARGE_INTEGER size{};
    bool read = GetFileSizeEx(handle, &size) != 0;
    if (!read) error = last_error();
    if (read && static_cast<uint64_t>(size.QuadPart) > limit) {
        error = std::make_error_code(std::errc::file_too_large);
        read = false;
    }
    if (read) {
        bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        read = ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
               got == bytes.size();
        if (!read) error = last_error();
    }
    CloseHandle(handle);
    return read;
}

bool platform_replace_file(const Path& file, const Path& beside, const char* data, size_t size,
                           std::error_code& error) {
    HANDLE handle = CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    DWORD written = 0;
    // On the disk before the rename: a crash must not leave an empty file in the old one's
    // place.
    bool whole = WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) &&
                 written == size && FlushFileBuffers(handle);
    if (!whole) error = last_error();
    CloseHandle(handle);
    if (whole && MoveFileExW(beside.c_str(), file.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (whole) error = last_error();
    DeleteFileW(beside.c_str());
    return false;
}

bool platform_file_exists(const Path& file) {
    return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool platform_create_file(const Path& file, const char* data, size_t size) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(handle);
    return ok && written == size;
}
