#include "backup/backup.h"

#include "backup/retention.h"
#include "backup/saves_folder.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "text/text.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// A failed operation on the saves, as one line: "WHAT (error N: REASON) [PATH] [PATH]", the
// number first, so that support can look it up whatever the language of the reason.
struct BackupError : std::runtime_error {
    BackupError(const char* what, const Path& first, std::error_code error,
                const Path* second = nullptr)
        : std::runtime_error(text(what, first, error, second)) {}

    static std::string text(const char* what, const Path& first, std::error_code error,
                            const Path* second) {
        std::string message = std::string(what) + " (" + platform_error_text(error) + ") [" +
                              utf8_text(first.native()) + "]";
        if (second) message += " [" + utf8_text(second->native()) + "]";
        return message;
    }
};

std::vector<FolderEntry> entries_of(const Path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(folder, entries, error))
        throw BackupError("cannot list folder", folder, error);
    return entries;
}

// The saves tree into `to`: every folder made, every file copied whole by the system's own
// file copy, links followed, an existing file an error. A file that a cloud client keeps off
// the device is named as such when it cannot be copied: the player must make it available.
void copy_tree(const Path& from, const Path& to) {
    std::error_code error;
    if (!platform_create_folders(to, error)) throw BackupError("cannot create folder", to, error);
    for (const FolderEntry& entry : entries_of(from)) {
        Path target = to / entry.path.filename();
        if (entry.is_folder) {
            copy_tree(entry.path, target);
        } else if (entry.is_file) {
            if (!platform_copy_file(entry.path, target, error))
                throw BackupError(entry.only_in_the_cloud
                                      ? "cannot copy file, which is only in the cloud: make it "
                                        "available offline"
                                      : "cannot copy file",
                                  entry.path, error, &target);
        } else {
            throw BackupError("cannot copy: not a file or folder", entry.path,
                              std::make_error_code(std::errc::not_supported));
        }
    }
}

// Every regular file of the saves under `folder` has a copy of the same size at the same place
// under `copy`; `files` gets each one compared, with its path under `relative`. Folder links
// are not walked into, as in a listing of the saves: what they hold is compared at its own
// place, or lies elsewhere.
bool sizes_match(const Path& folder, const Path& copy, const Path& relative,
                 std::vector<RecordedFile>& files) {
    for (const FolderEntry& entry : entries_of(folder)) {
        Path copied = copy / entry.path.filename();
        Path path = relative / entry.path.filename();
        if (entry.is_folder) {
            if (!entry.is_link && !sizes_match(entry.path, copied, path, files)) return false;
            continue;
        }
        if (!entry.is_file) continue;
        // From the file itself, not the listing, which may show an old size of a file that a
        // program holds open for writing; a link's is that of what it leads to.
        uint64_t size = 0, copy_size = 0;
        std::error_code error;
        if (!platform_file_size(entry.path, size, error)) {
            // A file that vanished since the copy is no longer part of the saves.
            if (platform_is_not_found(error)) continue;
            throw BackupError("cannot get file size", entry.path, error);
        }
        if (!platform_file_size(copied, copy_size, error))
            throw BackupError("cannot get file size", copied, error);
        if (copy_size != size) return false;
        files.push_back({copy_size, path});
    }
    return true;
}

// Copies the saves and checks the copy, filling the record's files: true for a copy of every
// regular file at the same size. Otherwise the record says why, and an error of the file
// system gets its "backup: " line in the log.
bool copy_and_check(const Path& saves, const Path& destination, BackupRecord& record) {
    try {
        copy_tree(saves, destination);
        if (!sizes_match(saves, destination, Path(), record.files)) {
            record.reason = "a file changed while it was copied";
            return false;
        }
        if (record.files.empty()) {
            record.reason = "the saves folder holds no file";
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        record.reason = error.what();
        log_message("backup: %s", error.what());
        return false;
    }
}

// The bytes of every regular file under `folder`, links followed, as the copy will take them.
uint64_t bytes_under(const Path& folder) {
    uint64_t bytes = 0;
    for (const FolderEntry& entry : entries_of(folder)) {
        if (entry.is_folder) {
            if (!entry.is_link) bytes += bytes_under(entry.path);
            continue;
        }
        uint64_t size = 0;
        std::error_code ignored;
        if (entry.is_file && platform_file_size(entry.path, size, ignored)) bytes += size;
    }
    return bytes;
}

// Whether the data folder's volume has room for the copy and a tenth more; a volume that
// cannot be asked is no reason to refuse.
bool room_for(const Path& saves) {
    uint64_t needed = bytes_under(saves);
    needed += needed / 10;
    uint64_t free = 0;
    std::error_code error;
    Path volume = platform_is_folder(data_folder) ? data_folder : data_folder.parent_path();
    if (!platform_free_space(volume, free, error) || free >= needed) return true;
    // No partial copy that fills the disk.
    log_message("backup: not enough free space: %s MB needed, %s MB free",
                megabytes_text(needed).text, megabytes_text(free).text);
    return false;
}

// The scores as the story last read them, as the record keeps them.
std::string story_text() {
    if (!story.loaded) return "none";
    const ScoreReading& reading = story.current;
    return std::string("Jason ") + decimal_text(reading.score[score_jason], 1).text + ", Lucia " +
           decimal_text(reading.score[score_lucia], 1).text + ", relationship " +
           decimal_text(reading.score[score_relationship], 0).text;
}

} // namespace

bool backup_saves(std::string& name, Path* saves_folder, BackupSummary* summary) {
    try {
        // Without a data folder the copy would land wherever the game runs from.
        if (data_folder.empty()) return false;
        Path saves = find_saves_folder();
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
        if (!room_for(saves)) return false;

        Path folder = data_folder / "backups" / name;
        std::error_code error;
        if (!platform_create_folders(folder, error))
            throw BackupError("cannot create folder", folder, error);
        BackupRecord record{name, saves, {}, t, story_text(), false, {}, {}};
        platform_executable_path(record.game);
        record.complete = copy_and_check(saves, folder / "saves", record);
        // Last: a record that says complete vouches for a copy already checked.
        write_record(folder, record);
        if (record.complete) prune_backups(data_folder / "backups", settings.keep_backups, name);
        if (record.complete && summary) {
            summary->files = static_cast<int>(record.files.size());
            summary->bytes = recorded_bytes(record);
            summary->all = total_of_backups(data_folder / "backups");
        }
        return record.complete;
    } catch (const std::exception& error) {
        log_message("backup: %s", error.what());
        return false;
    } catch (...) {
        log_message("backup: unknown error");
        return false;
    }
}
