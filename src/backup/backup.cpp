#include "backup/backup.h"

#include "backup/retention.h"
#include "backup/saves_folder.h"
#include "backup/tree.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "text/text.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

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
            throw TreeError("cannot get file size", entry.path, error);
        }
        if (!platform_file_size(copied, copy_size, error))
            throw TreeError("cannot get file size", copied, error);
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

// The scores as the story last read them, as the record keeps them.
std::string story_text() {
    if (!story.loaded) return "none";
    const ScoreReading& reading = story.current;
    return std::string("Jason ") + decimal_text(reading.score[score_jason], 1).text + ", Lucia " +
           decimal_text(reading.score[score_lucia], 1).text + ", relationship " +
           decimal_text(reading.score[score_relationship], 0).text;
}

} // namespace

std::string backup_name(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

bool make_backup(const Path& backups, const Path& saves, BackupRecord& record) {
    record.saves = saves;
    record.files.clear();
    record.complete = false;
    if (!room_for(backups, bytes_under(saves))) return false;
    Path folder = backups / record.name;
    std::error_code error;
    if (!platform_create_folders(folder, error))
        throw TreeError("cannot create folder", folder, error);
    platform_executable_path(record.game);
    record.complete = copy_and_check(saves, folder / "saves", record);
    // Last: a record that says complete vouches for a copy already checked.
    write_record(folder, record);
    return record.complete;
}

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
        LocalTime now = platform_local_time();
        name = backup_name(now);
        Path backups = data_folder / "backups";
        BackupRecord record{name, {}, {}, now, story_text(), {}, false, {}, {}};
        if (!make_backup(backups, saves, record)) return false;
        prune_backups(backups, settings.keep_backups, name);
        if (summary) {
            summary->files = static_cast<int>(record.files.size());
            summary->bytes = recorded_bytes(record);
            summary->all = total_of_backups(backups);
        }
        return true;
    } catch (const std::exception& error) {
        log_message("backup: %s", error.what());
        return false;
    } catch (...) {
        log_message("backup: unknown error");
        return false;
    }
}
