// The operating-system seam for the DLL: files and folders.
//
// Every path reaches Windows in its extended form (\\?\C:\..., \\?\UNC\server\share\...),
// made from the full path with backslashes only: without it the directory, find, copy and open
// functions fail past MAX_PATH unless both the registry's LongPathsEnabled and the game's
// manifest allow longer paths, and neither is ours to decide. Wine takes any length.

#include "platform/content_hasher.h"
#include "platform/platform.h"
#include "platform/win32_calls.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {
Win32Calls s_calls;
} // namespace
const Win32Calls& win32_calls = s_calls;

void use_win32_calls(const Win32Calls& calls) {
    s_calls = calls;
}

namespace {

constexpr DWORD share_everything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether Windows reads the path as it is written: a full path (C:\... or \\server\share\...)
// of backslashes with no empty, "." or ".." part.
bool is_plain_full_path(std::wstring_view text) {
    size_t at;
    if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\' &&
        ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')))
        at = 3;
    else if (text.size() > 2 && text.starts_with(L"\\\\") && text[2] != L'?' && text[2] != L'.')
        at = 2;
    else
        return false;
    if (text.find(L'/') != std::wstring_view::npos) return false;
    while (at < text.size()) {
        size_t end = std::min(text.find(L'\\', at), text.size());
        std::wstring_view part = text.substr(at, end - at);
        if (part.empty() || part == L"." || part == L"..") return false;
        at = end + 1;
    }
    return true;
}

// The path as Windows' file functions take it at any length; as it is when it cannot be made
// full. A plain full path is taken as it is: a name that ends in a dot or a space, which NTFS
// keeps and a folder's listing gives, stays that name, where GetFullPathNameW would cut the dot
// or space off and name another file.
std::wstring extended(const Path& path) {
    const std::wstring& text = path.native();
    if (text.rfind(L"\\\\?\\", 0) == 0) return text;
    if (is_plain_full_path(text))
        return text.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + text.substr(2) : L"\\\\?\\" + text;
    DWORD size = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (size == 0) return text;
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(text.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return text;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

} // namespace

bool platform_final_path(const Path& path, Path& final_path) {
    HANDLE handle = s_calls.create_file(extended(path).c_str(), 0, share_everything, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    // The system answers in the long form, \\?\C:\... or \\?\UNC\server\...; the plain one
    // has a folder above each part up to the root, where the long one has the volume, \\?\C:.
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0)
        buffer.replace(0, 8, L"\\\\");
    else if (buffer.rfind(L"\\\\?\\", 0) == 0 && buffer.size() >= 6 && buffer[5] == L':')
        buffer.erase(0, 4);
    final_path = buffer;
    return true;
}

namespace {

constexpr int copy_attempts = 5;
constexpr DWORD copy_retry_ms = 50;

bool is_sharing_error(const std::error_code& error) {
    return error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_LOCK_VIOLATION;
}

// The pieces of the hashed copy, allocated once per file. Measured under Wine against a
// CopyFileW walk of the same saves (300 files of 1 to 60 KB, 40 of 1 to 3 MB, 4 of 20 to
// 50 MB): 64 KB pieces cost 0.95 to 1.13 times as much; 256 KB pieces 1.6 times on the small
// files and 1 MB pieces 6 times, each allocation a fresh mapping of pages.
constexpr DWORD copy_piece_size = 1 << 16;

// The attributes that a copy keeps from its source; a new file has the archive mark alone.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The system's error, or a generic one where a call failed without saying why (a write that
// wrote less than it was given).
std::error_code failure() {
    std::error_code error = last_error();
    if (!error) error = std::make_error_code(std::errc::io_error);
    return error;
}

// An open source, read once, and what it was before its first byte was read.
struct OpenSource {
    HANDLE handle = INVALID_HANDLE_VALUE;
    FILETIME written{};
    DWORD attributes = 0;
    ~OpenSource() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// Opens a file so that every other program goes on reading, writing and deleting it.
bool open_source(const Path& file, OpenSource& source, std::error_code& error) {
    source.handle = s_calls.create_file(extended(file).c_str(), GENERIC_READ, share_everything,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // The basic information alone: GetFileInformationByHandle asks the volume as well, which
    // under Wine costs as much as copying a small save.
    FILE_BASIC_INFO basic{};
    if (source.handle == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(source.handle, FileBasicInfo, &basic, sizeof basic)) {
        error = last_error();
        return false;
    }
    source.written.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
    source.written.dwHighDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart >> 32);
    source.attributes = basic.FileAttributes;
    return true;
}

UtcTime utc_time(const FILETIME& time) {
    SYSTEMTIME t{};
    FileTimeToSystemTime(&time, &t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// Reads the source to its end, every piece hashed and, with a target, written there.
bool read_through(OpenSource& source, HANDLE target, FileFacts& facts, std::error_code& error) {
    std::unique_ptr<char[]> piece(new char[copy_piece_size]);
    ContentHasher hasher;
    uint64_t size = 0;
    for (;;) {
        DWORD got = 0, written = 0;
        if (!ReadFile(source.handle, piece.get(), copy_piece_size, &got, nullptr)) {
            error = failure();
            return false;
        }
        if (got == 0) break;
        hasher.add(piece.get(), got);
        size += got;
        if (target != INVALID_HANDLE_VALUE &&
            (!s_calls.write_file(target, piece.get(), got, &written, nullptr) || written != got)) {
            error = failure();
            return false;
        }
    }
    facts.size = size;
    facts.hash = hasher.hash();
    facts.written = utc_time(source.written);
    return true;
}

bool copy_hashed_once(const Path& from, const Path& to, bool flush, FileFacts& facts,
                      std::error_code& error) {
    OpenSource source;
    if (!open_source(from, source, error)) return false;
    std::wstring target_path = extended(to);
    HANDLE target = s_calls.create_file(target_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    bool whole = read_through(source, target, facts, error);
    // After the last write, which would otherwise give the copy a time of its own.
    if (whole && !SetFileTime(target, nullptr, nullptr, &source.written)) {
        error = failure();
        whole = false;
    }
    if (whole && flush && !s_calls.flush_file_buffers(target)) {
        error = failure();
        whole = false;
    }
    CloseHandle(target);
    // Marked after the close: a read-only mark from the start would keep the failed copy from
    // being removed.
    DWORD attributes = source.attributes & kept_attributes;
    if (whole && attributes != FILE_ATTRIBUTE_ARCHIVE &&
        !s_calls.set_file_attributes(target_path.c_str(),
                                     attributes ? attributes : FILE_ATTRIBUTE_NORMAL)) {
        error = failure();
        whole = false;
    }
    if (!whole) s_calls.delete_file(target_path.c_str());
    return whole;
}

} // namespace

bool platform_copy_file_hashed(const Path& from, const Path& to, bool flush, FileFacts& facts,
                               std::error_code& error) {
    // A program that holds the source without sharing it (a scan, a game's save in progress)
    // lets go within moments.
    for (int attempt = 0;; ++attempt) {
        if (copy_hashed_once(from, to, flush, facts, error)) return true;
        if (attempt + 1 == copy_attempts || !is_sharing_error(error)) return false;
        Sleep(copy_retry_ms);
    }
}

bool platform_read_file_facts(const Path& file, FileFacts& facts, std::error_code& error) {
    for (int attempt = 0;; ++attempt) {
        OpenSource source;
        if (open_source(file, source, error) &&
            read_through(source, INVALID_HANDLE_VALUE, facts, error))
            return true;
        if (attempt + 1 == copy_attempts || !is_sharing_error(error)) return false;
        Sleep(copy_retry_ms);
    }
}

bool platform_file_entry(const Path& file, FileEntryFacts& facts, std::error_code& error) {
    // The attributes answer without a handle, which under Wine costs a round trip each to
    // open, ask and close; a link to follow is opened.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(extended(file).c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        facts = {(static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                 utc_time(data.ftLastWriteTime)};
        return true;
    }
    HANDLE handle = s_calls.create_file(extended(file).c_str(), FILE_READ_ATTRIBUTES,
                                        share_everything, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    bool known =
        s_calls.get_file_information_by_handle_ex(handle, FileBasicInfo, &basic, sizeof basic) &&
        s_calls.get_file_information_by_handle_ex(handle, FileStandardInfo, &standard,
                                                  sizeof standard);
    if (!known) error = last_error();
    CloseHandle(handle);
    if (!known) return false;
    FILETIME written{static_cast<DWORD>(basic.LastWriteTime.QuadPart),
                     static_cast<DWORD>(basic.LastWriteTime.QuadPart >> 32)};
    facts = {static_cast<uint64_t>(standard.EndOfFile.QuadPart), utc_time(written)};
    return true;
}

bool platform_file_names(const Path& file, uint32_t& names, std::error_code& error) {
    HANDLE handle = s_calls.create_file(extended(file).c_str(), FILE_READ_ATTRIBUTES,
                                        share_everything, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    FILE_STANDARD_INFO standard{};
    bool known = s_calls.get_file_information_by_handle_ex(handle, FileStandardInfo, &standard,
                                                           sizeof standard);
    if (!known) error = last_error();
    CloseHandle(handle);
    names = standard.NumberOfLinks;
    return known;
}

bool platform_create_hard_link(const Path& link, const Path& existing, std::error_code& error) {
    if (s_calls.create_hard_link(extended(link).c_str(), extended(existing).c_str(), nullptr))
        return true;
    error = last_error();
    return false;
}

bool platform_file_identity(const Path& path, FileIdentity& identity, std::error_code& error) {
    HANDLE handle = s_calls.create_file(extended(path).c_str(), 0, share_everything, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    // ReFS ids take 128 bits, and the 64-bit index there is not unique; FAT and older systems
    // know only the index (FILE_ID_INFO fails there with "invalid parameter").
    FILE_ID_INFO id{};
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = true;
    if (s_calls.get_file_information_by_handle_ex(handle, FileIdInfo, &id, sizeof id)) {
        identity.volume = id.VolumeSerialNumber;
        std::memcpy(&identity.id_low, id.FileId.Identifier, 8);
        std::memcpy(&identity.id_high, id.FileId.Identifier + 8, 8);
    } else if (GetFileInformationByHandle(handle, &information)) {
        identity.volume = information.dwVolumeSerialNumber;
        identity.id_high = 0;
        identity.id_low =
            static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    } else {
        error = last_error();
        known = false;
    }
    CloseHandle(handle);
    return known;
}

namespace {

// The attributes of what a path leads to, links followed; false when it cannot be opened.
bool target_attributes(const Path& path, DWORD& attributes, uint64_t* size = nullptr) {
    HANDLE handle = s_calls.create_file(extended(path).c_str(), 0, share_everything, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    attributes = information.dwFileAttributes;
    if (size)
        *size = static_cast<uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    return known;
}

// Symbolic links and junctions name another place; a cloud client's placeholder and other
// reparse points are the file or folder itself. Wine shows a Unix link with the tag 0.
bool is_link(const WIN32_FIND_DATAW& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (found.dwReserved0 == 0 || IsReparseTagNameSurrogate(found.dwReserved0));
}

} // namespace

bool platform_list_folder(const Path& folder, std::vector<FolderEntry>& entries,
                          std::error_code& error) {
    entries.clear();
    WIN32_FIND_DATAW found;
    HANDLE search = s_calls.find_first_file(extended(folder / L"*").c_str(), FindExInfoBasic,
                                            &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        error = last_error();
        // Network shares and some drivers list no "." or "..": an empty folder there lists as
        // "not found".
        if (error.value() != ERROR_FILE_NOT_FOUND || !platform_is_folder(folder)) return false;
        error.clear();
        return true;
    }
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry entry{folder / name, false, false, false, false};
        DWORD attributes = found.dwFileAttributes;
        entry.is_link = is_link(found);
        entry.size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
        // A link is what it leads to; one that leads nowhere is neither.
        if (!entry.is_link || target_attributes(entry.path, attributes, &entry.size)) {
            entry.is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.is_file = !entry.is_folder && !(attributes & FILE_ATTRIBUTE_DEVICE);
        }
        entry.only_in_the_cloud =
            entry.is_file &&
            (attributes & (FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS | FILE_ATTRIBUTE_OFFLINE)) != 0;
        entries.push_back(std::move(entry));
    } while (s_calls.find_next_file(search, &found));
    DWORD end = GetLastError();
    FindClose(search);
    if (end != ERROR_NO_MORE_FILES) {
        error = {static_cast<int>(end), std::system_category()};
        return false;
    }
    return true;
}

bool platform_is_link(const Path& path) {
    // The entry as its folder lists it, with its reparse tag: a path that ends in a separator
    // would name what a link leads to.
    std::wstring text = extended(path);
    while (!text.empty() && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    WIN32_FIND_DATAW found;
    HANDLE search = s_calls.find_first_file(text.c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return is_link(found);
}

bool platform_is_folder(const Path& path) {
    // The attributes answer without a handle, unless the path is a link to follow.
    DWORD attributes = s_calls.get_file_attributes(extended(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !target_attributes(path, attributes))
        return false;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool platform_file_size(const Path& file, uint64_t& size, std::error_code& error) {
    // The attributes answer without opening the file, unless it is a link to follow.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(extended(file).c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return true;
    }
    HANDLE handle = s_calls.create_file(extended(file).c_str(), 0, share_everything, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    // Made at the first try in a copy, where every folder is new: a check before it would open
    // each folder first, which costs more than making it.
    if (s_calls.create_directory(extended(folder).c_str(), nullptr)) return true;
    error = last_error();
    Path parent = folder.parent_path();
    if (error.value() == ERROR_PATH_NOT_FOUND && !parent.empty() && parent != folder) {
        if (!platform_create_folders(parent, error)) return false;
        if (s_calls.create_directory(extended(folder).c_str(), nullptr)) return true;
        error = last_error();
    }
    // There already, made before or meanwhile by someone else, is as good; a file of that
    // name is not.
    if (!platform_is_folder(folder)) return false;
    error.clear();
    return true;
}

namespace {

// Removes a file or folder by `remove` (DeleteFileW or RemoveDirectoryW), once its read-only
// mark is off where that is what refuses it; the mark is back when it stays all the same.
bool remove_marked_or_not(const Path& file_or_folder, BOOL(WINAPI* remove)(LPCWSTR),
                          std::error_code& error) {
    std::wstring path = extended(file_or_folder);
    if (remove(path.c_str())) return true;
    error = last_error();
    DWORD attributes = s_calls.get_file_attributes(path.c_str());
    if (error.value() != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_READONLY) ||
        !s_calls.set_file_attributes(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    if (remove(path.c_str())) {
        error.clear();
        return true;
    }
    error = last_error();
    s_calls.set_file_attributes(path.c_str(), attributes);
    return false;
}

} // namespace

bool platform_remove_file(const Path& file, std::error_code& error) {
    // A save the game marked read-only, and its copy, which keeps the mark.
    return remove_marked_or_not(file, s_calls.delete_file, error);
}

bool platform_remove_folder(const Path& folder, std::error_code& error) {
    // Explorer marks a customised folder read-only (a desktop.ini of its own), and Windows then
    // refuses its removal.
    return remove_marked_or_not(folder, s_calls.remove_directory, error);
}

bool platform_rename(const Path& from, const Path& to, std::error_code& error) {
    if (s_calls.move_file(extended(from).c_str(), extended(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    error = last_error();
    return false;
}

bool platform_rename_over(const Path& from, const Path& to, std::error_code& error) {
    if (s_calls.move_file(extended(from).c_str(), extended(to).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = last_error();
    return false;
}

bool platform_is_held(const std::error_code& error) {
    if (error.category() != std::system_category()) return false;
    switch (error.value()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DIR_NOT_EMPTY: // its files' removal is pending while a handle is open
        return true;
    default:
        return false;
    }
}

bool platform_free_space(const Path& folder, uint64_t& bytes, std::error_code& error) {
    // GetDiskFreeSpaceExW's documentation: a share's name (\\server\share) must end in a
    // backslash.
    std::wstring path = extended(folder);
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0 && path.back() != L'\\') path += L'\\';
    ULARGE_INTEGER available{};
    if (!s_calls.get_disk_free_space(path.c_str(), &available, nullptr, nullptr)) {
        error = last_error();
        return false;
    }
    bytes = available.QuadPart;
    return true;
}

bool platform_is_not_found(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory ||
           (error.category() == std::system_category() &&
            (error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND));
}

namespace {

// The file appended to last, and its extended form: the log appends to one file, line after
// line, and a line written in a frame must not allocate.
struct AppendedFile {
    std::wstring named, extended;
};
AppendedFile s_appended;

} // namespace

bool platform_append_file(const Path& file, const char* data, size_t size) {
    if (s_appended.named != file.native()) {
        s_appended.extended = extended(file);
        s_appended.named = file.native();
    }
    HANDLE handle =
        s_calls.create_file(s_appended.extended.c_str(), FILE_APPEND_DATA, share_everything,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(handle);
    return ok && written == size;
}

bool platform_read_file(const Path& file, std::string& bytes, size_t limit,
                        std::error_code& error) {
    HANDLE handle = s_calls.create_file(extended(file).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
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

namespace {

// Makes `beside` anew with these bytes, put on the disk when `flush` is set.
bool write_beside(const Path& beside, const char* data, size_t size, bool flush,
                  std::error_code& error) {
    HANDLE handle = s_calls.create_file(extended(beside).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    DWORD written = 0;
    bool whole = s_calls.write_file(handle, data, static_cast<DWORD>(size), &written, nullptr) &&
                 written == size && (!flush || s_calls.flush_file_buffers(handle));
    if (!whole) error = last_error();
    CloseHandle(handle);
    return whole;
}

// Puts what another hand wrote to a file on the disk.
bool flush_written(const Path& file, std::error_code& error) {
    HANDLE handle = s_calls.create_file(extended(file).c_str(), GENERIC_WRITE, share_everything,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    bool flushed = s_calls.flush_file_buffers(handle) != 0;
    if (!flushed) error = last_error();
    CloseHandle(handle);
    return flushed;
}

// The last step of a replacement: `beside`, whole when `whole` is set, renamed over `file`;
// else, or when the rename fails, `beside` is removed.
bool rename_beside_over(const Path& beside, const Path& file, bool whole, std::error_code& error) {
    if (whole && s_calls.move_file(extended(beside).c_str(), extended(file).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (whole) error = last_error();
    s_calls.delete_file(extended(beside).c_str());
    return false;
}

} // namespace

bool platform_replace_file(const Path& file, const Path& beside, const char* data, size_t size,
                           std::error_code& error) {
    // On the disk before the rename: a crash must not leave an empty file in the old one's
    // place.
    bool whole = write_beside(beside, data, size, true, error);
    return rename_beside_over(beside, file, whole, error);
}

bool platform_write_profile_beside(const Path& file, const Path& beside, size_t limit,
                                   const char* section, const std::vector<ProfileKey>& keys,
                                   std::error_code& error) {
    // The writer edits the copy as it would edit the file, so the copy holds the file's bytes
    // with only these keys changed, in whatever encoding the file has; a missing file becomes
    // what the writer makes of an empty one.
    std::string bytes;
    bool whole = platform_read_file(file, bytes, limit, error);
    if (!whole && platform_is_not_found(error)) {
        error.clear();
        whole = true;
    }
    whole = whole && write_beside(beside, bytes.data(), bytes.size(), false, error);
    for (size_t i = 0; whole && i < keys.size(); ++i)
        whole = platform_write_profile(beside, section, keys[i].key, keys[i].value, error);
    whole = whole && flush_written(beside, error);
    return rename_beside_over(beside, file, whole, error);
}

bool platform_file_exists(const Path& file) {
    return GetFileAttributesW(extended(file).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool platform_create_file(const Path& file, const char* data, size_t size, bool flush) {
    HANDLE handle = s_calls.create_file(extended(file).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool whole = s_calls.write_file(handle, data, static_cast<DWORD>(size), &written, nullptr) &&
                 written == size && (!flush || s_calls.flush_file_buffers(handle));
    CloseHandle(handle);
    return whole;
}

bool platform_take_lock(const Path& file, std::error_code& error) {
    HANDLE handle =
        s_calls.create_file(extended(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    // Never closed: the system closes it when the process ends, and the file goes with it.
    return true;
}

bool platform_can_delete(const Path& folder, std::error_code& error) {
    HANDLE handle = s_calls.create_file(extended(folder).c_str(), DELETE, share_everything, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    CloseHandle(handle);
    return true;
}
