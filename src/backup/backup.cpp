#include "backup/backup.h"

#include "backup/saves_folder.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"

#include <cstdio>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The saves tree into `destination`, like a recursive std::filesystem::copy (every folder made,
// every file copied whole, links followed, an existing file an error) but each file copied
// by the system's own file copy, which is several times faster than the library's.
void copy_tree(const fs::path& from, const fs::path& to) {
    fs::create_directory(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        fs::path target = to / entry.path().filename();
        fs::file_status status = fs::status(entry.path());
        if (fs::is_directory(status)) {
            copy_tree(entry.path(), target);
        } else if (fs::is_regular_file(status)) {
            std::error_code error;
            if (!platform_copy_file(entry.path(), target, error))
                throw fs::filesystem_error("cannot copy file", entry.path(), target, error);
        } else {
            throw fs::filesystem_error("cannot copy: not a file or folder", entry.path(),
                                       std::make_error_code(std::errc::not_supported));
        }
    }
}

// Every regular file of the saves has a copy of the same size; false also for no file at all.
bool copy_matches(const fs::path& saves, const fs::path& destination) {
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(saves)) {
        std::error_code status_error;
        fs::file_status status = fs::status(entry.path(), status_error);
        if (status_error) {
            // A file that vanished since the copy is no longer part of the saves.
            if (status.type() == fs::file_type::not_found) continue;
            throw fs::filesystem_error("status", entry.path(), status_error);
        }
        if (!fs::is_regular_file(status)) continue;
        ++files;
        // The walk does not follow folder links, so every entry lies under the saves folder as
        // written and its relative path is lexical.
        fs::path relative = entry.path().lexically_relative(saves);
        uintmax_t copy_size = fs::file_size(destination / relative);
        if (copy_size != entry.file_size()) return false;
    }
    return files > 0;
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
        fs::create_directories(destination.parent_path());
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
