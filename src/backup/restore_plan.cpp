// The list of backups a player can restore, and the checks of a restore before anything changes.

#include "backup/restore.h"

#include "backup/numbering.h"
#include "backup/restore_steps.h"
#include "backup/saves_folder.h"
#include "backup/tree.h"
#include "host/data_layout.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <tuple>

namespace {

// What the player does when Windows' ransomware protection blocks the restore (may_be_blocked).
constexpr char protection_hint[] =
    "Windows' ransomware protection may block restore.exe: allow it in Windows Security, Virus & "
    "threat protection, Ransomware protection, Allow an app through Controlled folder access, or "
    "restore by hand (README)";

// Whether the saves folder can be swapped: a folder can be made (and is removed again) in the
// nearest folder that is there beside it, and the saves folder could be renamed now. Renames
// and writes nothing of the player's.
bool writable(const Path& saves, std::string& reason) {
    // The saves folder may not be there, nor its parent, so the climb goes up until something
    // exists. With C:\A\B\Saves and only C:\A present, place ends at C:\A. A root is its own
    // parent, and the last condition stops the loop there.
    Path place = saves.parent_path();
    while (!platform_file_exists(place) && place.has_parent_path() && place.parent_path() != place)
        place = place.parent_path();
    // The probe carries the saves folder's name plus an ending, so it cannot be taken for the
    // saves folder itself.
    Path probe = place / (saves.filename().native() + L".varleck-write-test");
    std::error_code error;
    if (!platform_create_folders(probe, error)) {
        reason = "the folder " + text_of(place) + " cannot be written (" +
                 platform_error_text(error) + ")";
        if (may_be_blocked(error)) reason += std::string(". ") + protection_hint;
        return false;
    }
    platform_remove_folder(probe, error);
    // A missing saves folder passes here, since there is nothing to rename away; for one that is
    // there, the right to delete stands for the right to rename.
    if (platform_is_folder(saves) && !platform_can_delete(saves, error)) {
        reason = "the saves folder " + text_of(saves) + " cannot be renamed now (" +
                 platform_error_text(error) +
                 "): close Explorer windows and programs that use it, then run restore.exe again";
        return false;
    }
    return true;
}

// A saves folder that is a link or junction is restored where it leads: renaming the link would
// leave its target to be emptied as the old saves. False when that place cannot be read.
bool restore_target(Path& saves, std::string& reason) {
    // An ordinary or missing folder keeps its path. For a link, saves is overwritten with the
    // final path, so the caller's later checks and messages speak of the real place.
    if (!platform_is_link(saves)) return true;
    Path target;
    if (!platform_final_path(saves, target)) {
        reason = "the saves folder " + text_of(saves) + " is a link that leads nowhere";
        return false;
    }
    saves = target;
    return true;
}

// A name of a folder directly in the backups folder, and no other place.
bool is_folder_name(const std::string& name) {
    // Separators and colons are refused because the name is joined to the backups folder: "..\x"
    // or "C:x" would lead out of it. An empty name or "." would mean the backups folder itself.
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "." &&
           name != "..";
}

// The backups folder that the plug-in made its last backup in, while it holds a backup still
// (the player may have moved them all to a new backups= folder since); else empty.
Path last_used_backups(const Path& data_folder) {
    Path last = read_numbering(data_folder).backups;
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (last.empty() || !platform_list_folder(last, entries, error)) return {};
    for (const FolderEntry& entry : entries)
        if (entry.is_folder && !entry.is_link &&
            platform_file_exists(entry.path / record_file_name))
            return last;
    return {};
}

} // namespace

Path restore_saves_folder(const Path& data_folder) {
    // The game as the newest record names it; the game's folder is the one that holds the data
    // folder, as the plug-in's is.
    Path last = last_used_backups(data_folder);
    std::vector<FoundBackup> found =
        found_backups(!last.empty() ? last : backups_folder_in_use(data_folder, Path()).folder);
    // The newest by the time it was made (numbers count per saves folder), a game of this
    // folder's before any other that shares the backups folder.
    Path folder = data_folder.parent_path();
    auto made = [](const LocalTime& t) {
        return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
    };
    auto ours = [&](const FoundBackup& backup) {
        return comparable(backup.record.game.parent_path()) == comparable(folder);
    };
    const FoundBackup* newest = nullptr;
    for (const FoundBackup& backup : found)
        if (backup.readable && !backup.record.game.empty() &&
            (!newest || std::tuple(ours(*newest), made(newest->record.made)) <
                            std::tuple(ours(backup), made(backup.record.made))))
            newest = &backup;
    return find_saves_folder_of(folder, newest ? newest->record.game.filename().native() : L"");
}

BackupsFolder restore_backups_folder(const Path& data_folder) {
    Path last = last_used_backups(data_folder);
    if (!last.empty())
        return {last, comparable(last) != comparable(backups_folder(data_folder)), data_folder};
    return backups_folder_in_use(data_folder, restore_saves_folder(data_folder));
}

std::vector<ListedBackup> complete_backups(const Path& data_folder) {
    std::vector<FoundBackup> found = found_backups(restore_backups_folder(data_folder).folder);
    std::sort(found.begin(), found.end(),
              [](const FoundBackup& a, const FoundBackup& b) { return made_before(b, a); });
    Numbering numbering = read_numbering(data_folder);
    Path saves = restore_saves_folder(data_folder);
    SameFolder same;
    std::vector<ListedBackup> listed;
    // A backup whose mark stayed is listed too: its files are checked as it is restored.
    for (const FoundBackup& backup : found)
        if (backup.readable && backup.record.complete)
            listed.push_back(
                {backup.record, backup.folder_name,
                 backups_of(found, backup.record.saves, numbering, same).first == &backup,
                 !saves.empty() && !same(backup.record.saves, saves)});
    return listed;
}

bool plan_restore(const Path& data_folder, const std::string& folder, RestorePlan& plan,
                  std::string& reason) {
    try {
        plan = {};
        plan.backups = restore_backups_folder(data_folder);
        plan.folder = folder;
        plan.backup = plan.backups.folder / widened(folder);
        if (!is_folder_name(folder) || !platform_is_folder(plan.backup)) {
            reason = "there is no backup " + folder + " in " + text_of(plan.backups.folder);
            return false;
        }
        std::string why;
        if (!read_record(plan.backup, plan.record, why)) {
            reason = "the backup " + folder + " cannot be restored: " + why;
            return false;
        }
        if (!plan.record.complete) {
            reason =
                "the backup " + folder + " is not complete: " +
                (plan.record.reason.empty() ? "it is no backup to rely on" : plan.record.reason);
            return false;
        }
        if (game_running(data_folder, plan.record.game, reason)) return false;
        if (!holds_the_record(plan.backup / backup_saves_folder_name, plan.record,
                              OtherFiles::allowed, why)) {
            reason = "the backup " + folder + " cannot be restored: " + why;
            return false;
        }
        if (!restore_target(plan.record.saves, why)) {
            reason = why;
            return false;
        }
        const Path& saves = plan.record.saves;
        if (folders_overlap(saves, data_folder)) {
            reason = "the saves folder " + text_of(saves) +
                     " is the data folder, lies in it or holds it: it is not restored into";
            return false;
        }
        // The restore would swap its own backups away with the saves.
        if (plan.backups.chosen && folders_overlap(plan.backups.folder, saves)) {
            reason = "the backups folder " + text_of(plan.backups.folder) +
                     " lies in the saves folder " + text_of(saves) +
                     " or holds it: set backups= in Varleck.ini to a folder elsewhere";
            return false;
        }
        plan.saves_missing = !platform_is_folder(saves);
        if (plan.saves_missing && platform_file_exists(saves)) {
            reason = "the saves folder " + text_of(saves) + " is a file";
            return false;
        }
        if (!room_beside(saves, recorded_bytes(plan.record))) {
            reason = "there is not enough free space beside the saves folder";
            return false;
        }
        if (!writable(saves, why)) {
            reason = "the saves folder cannot be written: " + why;
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        reason = error.what();
        return false;
    }
}

// Narrows a plan to the named files. Nothing is stored until each path has been found in the
// record, so a failed call leaves plan.only as it was. An empty list of paths gives an empty
// plan.only, which preview_restore takes as the whole backup.
bool restore_only(RestorePlan& plan, const std::vector<Path>& paths, std::string& reason) {
    if (!plan.record.hashed) {
        reason = "the backup " + plan.folder +
                 " has no hashes of its files (it was made by version 1.0.3): it is restored "
                 "whole or not at all";
        return false;
    }
    // Paths are matched by their comparable form, and the set folds two spellings of one file into
    // one entry.
    std::set<std::wstring> asked;
    for (const Path& path : paths) {
        auto file = std::find_if(
            plan.record.files.begin(), plan.record.files.end(),
            [&](const RecordedFile& each) { return comparable(each.path) == comparable(path); });
        if (file == plan.record.files.end()) {
            reason = text_of(path) + " is not in the backup " + plan.folder;
            return false;
        }
        asked.insert(comparable(file->path));
    }
    plan.only.clear();
    // Going through the record rather than the request gives plan.only the record's order and
    // spelling.
    for (const RecordedFile& file : plan.record.files)
        if (asked.count(comparable(file.path))) plan.only.push_back(file.path);
    return true;
}

// Sorts the differences between the saves and the backup into four lists. Files that are the same
// on both sides appear in none of them. When compared stays false, the empty lists mean "not
// known", not "no difference": the backup has no hashes, or the saves could not be read through.
RestorePreview preview_restore(const RestorePlan& plan) {
    RestorePreview preview{};
    const BackupRecord& record = plan.record;
    if (!record.hashed) return preview;
    std::vector<RecordedFile> changed;
    // With no saves folder, changed stays empty and each recorded file lands in only_in_backup
    // below.
    if (!plan.saves_missing) {
        try {
            changed = changed_files(record.saves, record);
        } catch (const TreeError&) {
            return preview;
        }
    }
    preview.compared = true;
    std::map<std::wstring, const RecordedFile*> now;
    for (const RecordedFile& file : changed) now[comparable(file.path)] = &file;
    std::set<std::wstring> recorded;
    for (const RecordedFile& file : record.files) {
        recorded.insert(comparable(file.path));
        auto at = now.find(comparable(file.path));
        // A recorded file found in now differs from the backup, and its times decide the list:
        // written at 12:00 now and 10:00 in the backup, it goes to newer_now, as a restore would
        // lose the later state.
        if (at != now.end()) {
            PreviewFile shown{file.path, at->second->written, file.written};
            // Changed within the same second is newer: the player is warned rather than not.
            (shown.in_backup > shown.now ? preview.older_now : preview.newer_now).push_back(shown);
        } else if (plan.saves_missing || !platform_file_exists(record.saves / file.path)) {
            // Absence from now has two meanings, the same content or no file at all; the look on
            // disk before this line tells them apart.
            preview.only_in_backup.push_back({file.path, {}, file.written});
        }
    }
    if (!plan.only.empty()) {
        std::set<std::wstring> named;
        for (const Path& path : plan.only) named.insert(comparable(path));
        // The lists were filled for the whole backup and are cut down to the named files here. The
        // early return leaves only_now empty, since files outside the request are not touched by
        // such a restore.
        for (auto* files : {&preview.newer_now, &preview.older_now, &preview.only_in_backup})
            std::erase_if(*files, [&](const PreviewFile& file) {
                return !named.count(comparable(file.path));
            });
        return preview;
    }
    // What is left in changed without a record entry exists just in the saves folder.
    for (const RecordedFile& file : changed)
        if (!recorded.count(comparable(file.path)))
            preview.only_now.push_back({file.path, file.written, {}});
    return preview;
}
