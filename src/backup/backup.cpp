#include "backup/backup.h"

#include "backup/numbering.h"
#include "backup/retention.h"
#include "backup/saves_folder.h"
#include "backup/tree.h"
#include "host/data_layout.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "text/text.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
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

// Windows' ransomware protection (Controlled folder access) keeps programs it does not know, the
// game among them, from writing under the player's Documents, and answers "not found" or
// "access denied" for a folder that is there: the log says what the player can do.
void say_if_protected(const Path& folder, const std::error_code& error) {
    if (!may_be_blocked(error)) return;
    std::wstring text = comparable(folder) + L'\\';
    for (const wchar_t* variable : {L"USERPROFILE", L"OneDrive"}) {
        std::wstring home;
        if (!platform_environment(variable, home) || home.empty()) continue;
        std::wstring documents = comparable(Path(home) / L"Documents") + L'\\';
        if (!text.starts_with(documents)) continue;
        log_message("backup: Windows' ransomware protection may keep the game from writing into "
                    "%s: allow the game in Windows Security, Virus & threat protection, "
                    "Ransomware protection, Allow an app through Controlled folder access, or set "
                    "backups= in Varleck.ini to a folder outside Documents",
                    utf8_text(folder.native()).c_str());
        return;
    }
}

// Two saves of one folder whose names differ only in their capitals.
struct NamesDifferInCase : TreeError {
    NamesDifferInCase(const Path& first, const Path& second)
        : TreeError("cannot copy: two saves have one name but for its capitals, which a backup "
                    "cannot hold side by side: rename one of them",
                    first, std::make_error_code(std::errc::file_exists), &second) {}
};

void walk(const Path& saves, const Path& relative, int depth, SavesTree& tree) {
    Path folder = relative.empty() ? saves : saves / relative;
    if (depth > deepest_folder)
        throw TreeError("cannot copy: the folders nest too deep (a link that leads back?)", folder,
                        std::make_error_code(std::errc::too_many_symbolic_link_levels));
    std::vector<FolderEntry> entries = entries_of(folder);
    // A folder that tells case apart (WSL, or fsutil's case sensitivity) holds two such names
    // side by side; a backup, in a folder that does not, could keep only one of them.
    std::map<std::wstring, const FolderEntry*> names;
    for (const FolderEntry& entry : entries) {
        auto [other, added] = names.emplace(comparable(entry.path.filename()), &entry);
        if (!added) throw NamesDifferInCase(other->second->path, entry.path);
    }
    for (const FolderEntry& entry : entries) {
        Path path = relative / entry.path.filename();
        if (entry.is_folder) {
            tree.folders.push_back(path);
            walk(saves, path, depth + 1, tree);
        } else if (entry.is_file) {
            tree.files.push_back({path, entry.size, entry.only_in_the_cloud});
            tree.bytes += entry.size;
        } else {
            throw TreeError("cannot copy: not a file or folder", entry.path,
                            std::make_error_code(std::errc::not_supported));
        }
    }
}

// The files of the backup that unchanged saves are linked to: the newest complete one of the
// same saves with hashes, the first excepted, whose saves the first change must never share
// with another backup. Its files by their comparable paths.
struct LinkSource {
    std::string name; // as the log names it
    Path saves;
    std::map<std::wstring, const RecordedFile*> files;
    bool refusal_said = false;   // the first link refused is logged, and no other
    bool volume_refuses = false; // the file system or volume takes no links: copy the rest
};

// What the backups of these saves offer to link to; null when none is fit. A backup whose mark
// stayed is not, until its files are proven.
const FoundBackup* newest_to_link_to(const BackupsOfSaves& of) {
    const FoundBackup* newest = nullptr;
    for (const FoundBackup* backup : of.backups)
        if (backup != of.first && backup->record.complete && backup->record.hashed &&
            !backup->record.first && !backup->partial && (!newest || made_before(*newest, *backup)))
            newest = backup;
    return newest;
}

// Makes `target` a hard link of the same file in the source when the save is unchanged since
// that backup: the same size, last-write time and hash, read now, and the file there still at
// its record's size and time, and read now with its record's hash (an editor that keeps times,
// or a fault of the disk, may have changed it). `facts` gets what was read of the save. False
// when the save must be copied.
bool link_unchanged(const Path& from, const Path& target, const Path& relative, LinkSource& source,
                    FileFacts& facts, LinkedFiles& linked) {
    auto recorded = source.files.find(comparable(relative));
    if (source.volume_refuses || recorded == source.files.end()) return false;
    const RecordedFile& file = *recorded->second;
    Path existing = source.saves / relative;
    FileEntryFacts there;
    std::error_code error;
    if (!platform_file_entry(existing, there, error) || there.size != file.size ||
        there.written != file.written || !platform_read_file_facts(from, facts, error) ||
        facts.size != file.size || facts.written != file.written || facts.hash != file.hash)
        return false;
    FileFacts held;
    if (!platform_read_file_facts(existing, held, error)) return false;
    if (held.size != file.size || held.hash != file.hash) {
        log_message("backup: the file %s of %s no longer matches its record: the save was copied "
                    "instead",
                    utf8_text(relative.native()).c_str(), source.name.c_str());
        return false;
    }
    if (platform_create_hard_link(target, existing, error)) {
        linked.files += 1;
        linked.bytes += facts.size;
        return true;
    }
    if (!source.refusal_said) {
        source.refusal_said = true;
        log_message("backup: cannot link unchanged files, copied instead (%s) [%s]",
                    platform_error_text(error).c_str(), utf8_text(target.native()).c_str());
    }
    // 1142: this file has as many names as the volume allows; the next may have fewer.
    source.volume_refuses = error.value() != 1142;
    return false;
}

// Every folder made, every file copied whole with one read that hashes it (or, unchanged since
// the source, linked to it), an existing file an error; `files` gets what each copy read. A
// file that a cloud client keeps off the device is named as such when it cannot be copied: the
// player must make it available.
void copy_tree(const Path& saves, const SavesTree& tree, const Path& to, bool flush,
               LinkSource* source, std::vector<RecordedFile>& files, LinkedFiles& linked) {
    std::error_code error;
    if (!platform_create_folders(to, error)) throw TreeError("cannot create folder", to, error);
    for (const Path& folder : tree.folders)
        if (!platform_create_folders(to / folder, error))
            throw TreeError("cannot create folder", to / folder, error);
    for (const SavesTree::File& file : tree.files) {
        Path from = saves / file.path, target = to / file.path;
        FileFacts facts;
        if (source && link_unchanged(from, target, file.path, *source, facts, linked)) {
            files.push_back({facts.size, file.path, facts.written, facts.hash});
            continue;
        }
        if (!platform_copy_file_hashed(from, target, flush, facts, error))
            throw TreeError(file.only_in_the_cloud
                                ? "cannot copy file, which is only in the cloud: make it "
                                  "available offline"
                                : "cannot copy file",
                            from, error, &target);
        files.push_back({facts.size, file.path, facts.written, facts.hash});
    }
}

// Whether every file still has the size that its copy read. The sizes come from the files
// themselves, not the listing, which may show an old size of a file that a program holds open
// for writing. A file that vanished since the copy is no longer part of the saves.
bool sizes_match(const Path& saves, std::vector<RecordedFile>& files) {
    for (size_t i = 0; i < files.size();) {
        uint64_t size = 0;
        std::error_code error;
        Path source = saves / files[i].path;
        if (!platform_file_size(source, size, error)) {
            if (!platform_is_not_found(error))
                throw TreeError("cannot get file size", source, error);
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (size != files[i].size) return false;
        ++i;
    }
    return true;
}

// Copies the saves and checks the copy, filling the record's files: true for a copy of every
// regular file at the same size. Otherwise the record says why, and an error of the file
// system gets its "backup: " line in the log.
bool copy_and_check(const Path& saves, const SavesTree& tree, const Path& destination, bool flush,
                    LinkSource* source, BackupRecord& record, LinkedFiles& linked) {
    try {
        copy_tree(saves, tree, destination, flush, source, record.files, linked);
        if (!sizes_match(saves, record.files)) {
            record.reason = "a file changed while it was copied";
            return false;
        }
        // Another program (another copy of the game pruning a backups folder that both use) may
        // have taken a part of the copy meanwhile: the record vouches only for what is there.
        for (const RecordedFile& file : record.files) {
            uint64_t size = 0;
            std::error_code error;
            if (!platform_file_size(destination / file.path, size, error) || size != file.size) {
                record.reason = "a file of the copy went missing while it was made";
                return false;
            }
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

// Gives the oldest complete backup made for a change the line "first: yes", every other byte of
// its record kept: the backups of a version that marked none, of saves whose first backup no
// record and no numbering says was made. True when it was marked now.
bool mark_the_oldest_first(const BackupsFolder& backups, const FoundBackup& oldest) {
    std::string text, refusal;
    std::error_code error;
    Path record = oldest.folder / record_file_name;
    std::string marked;
    BackupRecord check;
    if (platform_read_file(record, text, record_limit, error))
        marked = record_with_line(text, "first", "yes");
    if (marked.empty() || !parse_record(marked, check, refusal) || !check.first ||
        !platform_replace_file(record, oldest.folder / record_beside_name, marked.data(),
                               marked.size(), error)) {
        // Retention keeps it all the same, as the oldest, and the next backup marks it.
        log_message("backup: cannot mark the first backup (%s) [%s]",
                    platform_error_text(error).c_str(), utf8_text(record.native()).c_str());
        return false;
    }
    log_message("marked %s as the first backup", backups.name_of(oldest.folder_name).c_str());
    return true;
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

std::string free_folder_name(const Path& backups, const std::string& name) {
    if (!platform_file_exists(backups / name)) return name;
    for (int suffix = 2;; ++suffix) {
        std::string candidate = name + "-" + std::to_string(suffix);
        if (!platform_file_exists(backups / candidate)) return candidate;
    }
}

bool make_backup(const BackupsFolder& in, const Path& saves, BackupRecord& record, bool flush,
                 BackupMade* made) {
    const Path& backups = in.folder;
    record.saves = saves;
    record.files.clear();
    record.complete = false;
    record.hashed = true;
    SavesTree tree;
    walk(saves, Path(), 0, tree);
    if (!room_for(backups, tree.bytes, tree.bytes / 10)) return false;
    std::vector<FoundBackup> found = found_backups(backups);
    Numbering numbering = read_numbering(in.data);
    SameFolder same;
    BackupsOfSaves of = backups_of(found, saves, numbering, same);
    record.number = of.highest + 1;
    // The oldest of a version that marked none stands for the first until it is marked; while
    // numbering.txt cannot be read it may know of a first that is gone, and none is marked
    // but the first backup of these saves of all.
    bool marked_now = of.first && !of.first->record.first && !numbering.unread &&
                      mark_the_oldest_first(in, *of.first);
    record.first = record.note.empty() && !of.first && !of.first_made &&
                   (!numbering.unread || of.backups.empty());
    record.name = free_folder_name(backups, record.name);
    Path folder = backups / record.name;
    std::error_code error;
    if (!platform_create_folders(folder, error)) {
        say_if_protected(folder, error);
        throw TreeError("cannot create folder", folder, error);
    }
    // Until the record is written, the mark says that this folder is a copy under way; one that
    // stays beside no complete record is a copy cut short.
    Path partial = folder / partial_mark_name;
    if (!platform_create_file(partial, "", 0))
        throw TreeError("cannot create file", partial, std::make_error_code(std::errc::io_error));
    // The program that runs is the game, unless the caller names it (the restore program does).
    if (record.game.empty()) platform_executable_path(record.game);
    Path copy = folder / backup_saves_folder_name;
    // A copy that is flushed (the restore's, before it removes the saves) is whole on the disk
    // only with its own bytes: the file of a link, written by another backup, could not be
    // flushed without opening that backup for writing.
    LinkSource source;
    const FoundBackup* newest = flush ? nullptr : newest_to_link_to(of);
    if (newest) {
        source.name = in.name_of(newest->folder_name);
        source.saves = newest->folder / backup_saves_folder_name;
        for (const RecordedFile& file : newest->record.files)
            source.files[comparable(file.path)] = &file;
    }
    LinkedFiles links;
    record.complete =
        copy_and_check(saves, tree, copy, flush, newest ? &source : nullptr, record, links);
    if (!record.complete) {
        // A failed attempt keeps its record only: its part of a copy would keep a full disk full.
        uint64_t bytes = 0;
        if (platform_file_exists(copy) && !remove_tree(copy, bytes, error))
            log_message("backup: cannot remove the part of a copy (%s) [%s]",
                        platform_error_text(error).c_str(), utf8_text(copy.native()).c_str());
        record.files.clear();
    }
    // Last: a record that says complete vouches for a copy already checked.
    if (!write_record(folder, record)) {
        if (record.complete)
            log_message("backup: cannot write the record [%s]",
                        utf8_text((folder / record_file_name).native()).c_str());
        return false;
    }
    // The number is given, whether the copy is whole or not.
    count_in_numbering(numbering, in, record, of.first_made || marked_now, same);
    write_numbering(in.data, numbering);
    bool mark_stayed = !platform_remove_file(partial, error);
    if (mark_stayed)
        log_message("backup: cannot remove %s (%s): the backup is kept, and the mark is removed "
                    "later",
                    utf8_text(partial.native()).c_str(), platform_error_text(error).c_str());
    if (made) {
        made->linked = record.complete ? links : LinkedFiles{};
        made->first_gone = of.first_made && !of.first;
        made->listed = std::move(found);
        made->listed.push_back({folder, record.name, true, true, false, {}, mark_stayed, record});
    }
    return record.complete;
}

bool backup_saves(std::string& name, Path* saves_folder, BackupSummary* summary,
                  const BackupMarks& marks, BackupRefusal* refusal) {
    if (refusal) *refusal = BackupRefusal::other;
    try {
        // Without a data folder the copy would land wherever the game runs from.
        if (data_folder.empty()) return false;
        Path saves = find_saves_folder();
        if (saves.empty()) {
            log_message("the saves folder was not found: put its path after saves= in Varleck.ini");
            return false;
        }
        if (saves_folder) *saves_folder = saves;
        BackupRecord record;
        record.made = platform_local_time();
        record.name = name = backup_name(record.made);
        record.story = story_text();
        record.label = marks.label;
        record.locked = marks.locked;
        BackupsFolder backups = backups_folder_in_use(data_folder, saves);
        BackupMade made;
        bool complete = make_backup(backups, saves, record, false, &made);
        name = record.name;
        if (!complete) return false;
        prune_listed_backups(backups, saves, settings.keep_backups, name, std::move(made.listed));
        if (summary) {
            summary->name = backups.name_of(name);
            summary->files = static_cast<int>(record.files.size()) - made.linked.files;
            summary->bytes = recorded_bytes(record) - made.linked.bytes;
            summary->linked = made.linked;
            summary->all = total_of_backups(backups.folder);
            summary->first_gone = made.first_gone;
        }
        return true;
    } catch (const NamesDifferInCase& clash) {
        log_message("backup: %s", clash.what());
        if (refusal) *refusal = BackupRefusal::names_differ_in_case;
        return false;
    } catch (const std::exception& error) {
        log_message("backup: %s", error.what());
        return false;
    } catch (...) {
        log_message("backup: unknown error");
        return false;
    }
}
