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

// The saves tree as one listing saw it: its folders, parents before children, and its regular
// files, with their paths below the saves folder. Links are followed, as the copy follows
// them; what they lead to is copied and checked like the rest.
struct SavesTree {
    std::vector<Path> folders;
    struct File {
        Path path;
        uint64_t size; // as it was at the listing: for the room the copy needs
        bool only_in_the_cloud;
    };
    std::vector<File> files;
    uint64_t bytes = 0;
};

// Deeper than any game's saves: a link that leads back into the tree would never end.
constexpr int deepest_folder = 32;

void walk(const Path& saves, const Path& relative, int depth, SavesTree& tree) {
    Path folder = relative.empty() ? saves : saves / relative;
    if (depth > deepest_folder)
        throw TreeError("cannot copy: the folders nest too deep (a link that leads back?)", folder,
                        std::make_error_code(std::errc::too_many_symbolic_link_levels));
    for (const FolderEntry& entry : entries_of(folder)) {
        Path path = relative / entry.path.filename();
        if (entry.is_folder) {
            tree.folders.push_back(path);
            walk(saves, path, depth + 1, tree);
        } else if (entry.is_file) {
            uint64_t size = 0;
            std::error_code ignored;
            platform_file_size(entry.path, size, ignored);
            tree.files.push_back({path, size, entry.only_in_the_cloud});
            tree.bytes += size;
        } else {
            throw TreeError("cannot copy: not a file or folder", entry.path,
                            std::make_error_code(std::errc::not_supported));
        }
    }
}

// Every folder made, every file copied whole by the system's own file copy, an existing file
// an error. A file that a cloud client keeps off the device is named as such when it cannot be
// copied: the player must make it available.
void copy_tree(const Path& saves, const SavesTree& tree, const Path& to) {
    std::error_code error;
    if (!platform_create_folders(to, error)) throw TreeError("cannot create folder", to, error);
    for (const Path& folder : tree.folders)
        if (!platform_create_folders(to / folder, error))
            throw TreeError("cannot create folder", to / folder, error);
    for (const SavesTree::File& file : tree.files) {
        Path from = saves / file.path, target = to / file.path;
        if (!platform_copy_file(from, target, error))
            throw TreeError(file.only_in_the_cloud
                                ? "cannot copy file, which is only in the cloud: make it "
                                  "available offline"
                                : "cannot copy file",
                            from, error, &target);
    }
}

// Every file of the tree has a copy of the same size under `copy`; `files` gets each one
// compared. The sizes come from the files themselves, not the listing, which may show an old
// size of a file that a program holds open for writing.
bool sizes_match(const Path& saves, const SavesTree& tree, const Path& copy,
                 std::vector<RecordedFile>& files) {
    for (const SavesTree::File& file : tree.files) {
        uint64_t size = 0, copy_size = 0;
        std::error_code error;
        Path source = saves / file.path, copied = copy / file.path;
        if (!platform_file_size(source, size, error)) {
            // A file that vanished since the copy is no longer part of the saves.
            if (platform_is_not_found(error)) continue;
            throw TreeError("cannot get file size", source, error);
        }
        if (!platform_file_size(copied, copy_size, error))
            throw TreeError("cannot get file size", copied, error);
        if (copy_size != size) return false;
        files.push_back({copy_size, file.path});
    }
    return true;
}

// Copies the saves and checks the copy, filling the record's files: true for a copy of every
// regular file at the same size. Otherwise the record says why, and an error of the file
// system gets its "backup: " line in the log.
bool copy_and_check(const Path& saves, const SavesTree& tree, const Path& destination,
                    BackupRecord& record) {
    try {
        copy_tree(saves, tree, destination);
        if (!sizes_match(saves, tree, destination, record.files)) {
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
    SavesTree tree;
    walk(saves, Path(), 0, tree);
    if (!room_for(backups, tree.bytes)) return false;
    Path folder = backups / record.name;
    std::error_code error;
    if (!platform_create_folders(folder, error))
        throw TreeError("cannot create folder", folder, error);
    // The program that runs is the game, unless the caller names it (the restore program does).
    if (record.game.empty()) platform_executable_path(record.game);
    record.complete = copy_and_check(saves, tree, folder / "saves", record);
    // Last: a record that says complete vouches for a copy already checked. Without one the
    // copy is no backup to rely on, and the next pruning takes it for a failed attempt.
    if (!write_record(folder, record)) {
        if (record.complete)
            log_message("backup: cannot write the record [%s]",
                        utf8_text((folder / record_file_name).native()).c_str());
        return false;
    }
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
