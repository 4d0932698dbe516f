#include "backup/backup.h"

#include "backup/saves_folder.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<FolderEntry> entries_of(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(folder, entries, error))
        throw fs::filesystem_error("directory iterator cannot open directory", folder, error);
    return entries;
}

// The saves tree into `destination`: every folder made, every file copied whole by the
// system's own file copy, links followed, an existing file an error.
void copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (!platform_create_folders(to, error))
        throw fs::filesystem_error("cannot create directory", to, error);
    for (const FolderEntry& entry : entries_of(from)) {
        fs::path target = to / entry.path.filename();
        if (entry.is_folder) {
            copy_tree(entry.path, target);
        } else if (entry.is_file) {
            if (!platform_copy_file(entry.path, target, error))
                throw fs::filesystem_error("cannot copy file", entry.path, target, error);
        } else {
            throw fs::filesystem_error("cannot copy: not a file or folder", entry.path,
                                       std::make_error_code(std::errc::not_supported));
        }
    }
}

bool is_not_found(const std::error_code& error) {
    // Windows' "file not found" and "path not found", and the same as a portable condition.
    return error == std::errc::no_such_file_or_directory ||
           (error.category() == std::system_category() &&
            (error.value() == 2 || error.value() == 3));
}

// Every regular file of the saves under `folder` has a copy of the same size at the same place
// under `copy`; `files` counts those compared. Folder links are not walked into, as in a
// listing of the saves: what they hold is compared at its own place, or lies elsewhere.
bool sizes_match(const fs::path& folder, const fs::path& copy, int& files) {
    for (const FolderEntry& entry : entries_of(folder)) {
        fs::path copied = copy / entry.path.filename();
        if (entry.is_folder) {
            if (!entry.is_link && !sizes_match(entry.path, copied, files)) return false;
            continue;
        }
        if (!entry.is_file) continue;
        uint64_t size = 0, copy_size = 0;
        std::error_code error;
        if (!platform_file_size(entry.path, size, error)) {
            // A file that vanished since the copy is no longer part of the saves.
            if (is_not_found(error)) continue;
            throw fs::filesystem_error("cannot get file size", entry.path, error);
        }
        if (!platform_file_size(copied, copy_size, error))
            throw fs::filesystem_error("cannot get file size", copied, error);
        if (copy_size != size) return false;
        ++files;
    }
    return true;
}

// Every regular file of the saves has a copy of the same size; false also for no file at all.
bool copy_matches(const fs::path& saves, const fs::path& destination) {
    int files = 0;
    return sizes_match(saves, destination, files) && files > 0;
}

} // namespace

bool backup_saves(std::string& name, std::filesystem::path* saves_folder) {
    try {
        // Without a data folder the copy would land wherever the game runs from.
        if (data_folder.empty()) return false;
        fs::path saves = find_saves_folder();
        if (saves.empty()) {
            log_message("the saves folder was not found: put its path after saves= in Varleck.ini");
            return false;
        }
        if (saves_folder) *saves_folder = saves;
        LocalTime t = platform_local_time();
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d%02d%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        name = text;

        fs::path destination = data_folder / "backups" / name / "saves";
        std::error_code error;
        if (!platform_create_folders(destination.parent_path(), error))
            throw fs::filesystem_error("cannot create directories", destination.parent_path(),
                                       error);
        copy_tree(saves, destination);
        return copy_matches(saves, destination);
    } catch (const std::exception& error) {
        log_message("backup: %s", error.what());
        return false;
    } catch (...) {
        log_message("backup: unknown error");
        return false;
    }
}
