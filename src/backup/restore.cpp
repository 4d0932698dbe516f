// The restore itself: the saves as they are backed up, the backup copied beside and checked,
// the swap, and the old saves kept until they are proven to be in a backup.

#include "backup/restore.h"

#include "backup/backup.h"
#include "backup/restore_steps.h"
#include "backup/tree.h"
#include "host/data_layout.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <exception>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

void (*s_say)(const std::string& line) = nullptr;

// The other backups beside `folder` whose copy of the save at `relative` is the same file, a
// hard link of an unchanged save: what changed in one changed in them. "backups\A and
// backups\B", or empty.
std::string backups_sharing(const BackupsFolder& backups, const std::string& folder,
                            const Path& relative) {
    Path file = backups.folder / widened(folder) / backup_saves_folder_name / relative;
    uint32_t links = 1;
    FileIdentity identity, other;
    std::error_code error;
    if (!platform_file_names(file, links, error) || links <= 1 ||
        !platform_file_identity(file, identity, error))
        return {};
    std::vector<std::string> names;
    for (const FoundBackup& found : found_backups(backups.folder))
        if (found.folder_name != folder &&
            platform_file_identity(found.folder / backup_saves_folder_name / relative, other,
                                   error) &&
            other == identity)
            names.push_back(backups.name_of(found.folder_name));
    return listed_in_words(names);
}

// The files of `tree` into `to`: nothing that it does not name, each read once from the backup
// restored (or, for a restore of some files, the others from the backup `before`), checked
// against its record as it is copied and flushed to the disk. False with the refusal at a file
// that is not what the record says.
bool copy_recorded_files(const RestorePlan& plan, const BackupRecord& tree,
                         const std::string& before, const Path& to, std::string& refusal) {
    std::error_code error;
    if (!platform_create_folders(to, error)) throw TreeError("cannot create folder", to, error);
    std::set<std::wstring> made, named;
    for (const Path& path : plan.only) named.insert(comparable(path));
    for (const RecordedFile& file : tree.files) {
        Path target = to / file.path;
        if (made.insert(target.parent_path().native()).second &&
            !platform_create_folders(target.parent_path(), error))
            throw TreeError("cannot create folder", target.parent_path(), error);
        const std::string& from =
            named.empty() || named.count(comparable(file.path)) ? plan.folder : before;
        Path source = plan.backups.folder / widened(from) / backup_saves_folder_name / file.path;
        FileFacts facts;
        if (!platform_copy_file_hashed(source, target, true, facts, error))
            throw TreeError("cannot copy file", source, error, &target);
        // A record of 1.0.3 has sizes only.
        if (facts.size != file.size || (tree.hashed && facts.hash != file.hash)) {
            refusal = plan.backups.name_of(from) + "\\saves\\" + text_of(file.path) +
                      " has changed since it was backed up";
            std::string sharing = backups_sharing(plan.backups, from, file.path);
            if (!sharing.empty())
                refusal += ", and so has the same file in " + sharing + ", which share it";
            return false;
        }
    }
    return true;
}

// The tree that the restore puts in place: the backup's, or for a restore of some files the
// saves as the backup `before` holds them with those files of the backup. False with the
// reason when they cannot be merged.
bool tree_to_restore(const RestorePlan& plan, const std::string& before, BackupRecord& tree,
                     std::string& reason) {
    if (plan.only.empty()) {
        tree = plan.record;
        return true;
    }
    // Read back as the next run's recovery reads it, so that both check the copy alike.
    BackupRecord now;
    now.hashed = true; // the saves held no file
    if (!before.empty() && !read_record(plan.backups.folder / widened(before), now, reason))
        return false;
    return merged_record(now, plan.record, plan.only, tree, reason);
}

// Whether every file under `folder` is, at its path, size and hash, in a complete backup with
// hashes, where its copy is read now and has that hash still. Links are followed, as the backup
// followed them.
bool all_in_a_backup(const BackupsFolder& backups, const Path& folder) {
    using Key = std::tuple<std::wstring, uint64_t, uint64_t, uint64_t>;
    std::map<Key, std::vector<Path>> backed_up; // each file, and where its copies are
    for (const FoundBackup& backup : found_backups(backups.folder)) {
        // One whose mark stayed counts: each copy is read and checked below.
        if (!backup.readable || !backup.record.complete || !backup.record.hashed) continue;
        for (const RecordedFile& file : backup.record.files)
            backed_up[{comparable(file.path), file.size, file.hash.high, file.hash.low}].push_back(
                backup.folder / backup_saves_folder_name / file.path);
    }
    struct Pending {
        Path at, relative;
        int depth;
    };
    std::vector<Pending> pending{{folder, Path(), 0}};
    while (!pending.empty()) {
        auto [at, relative, depth] = pending.back();
        pending.pop_back();
        for (const FolderEntry& entry : entries_of(at)) {
            Path path = relative / entry.path.filename();
            if ((!entry.is_folder && !entry.is_file) ||
                (entry.is_folder && depth >= deepest_folder))
                return false;
            if (entry.is_folder) {
                pending.push_back({entry.path, path, depth + 1});
                continue;
            }
            FileFacts facts;
            std::error_code error;
            if (!platform_read_file_facts(entry.path, facts, error)) return false;
            auto copies =
                backed_up.find({comparable(path), facts.size, facts.hash.high, facts.hash.low});
            if (copies == backed_up.end()) return false;
            bool proven = false;
            for (const Path& copy : copies->second) {
                FileFacts copied;
                proven = proven || (platform_read_file_facts(copy, copied, error) &&
                                    copied.size == facts.size && copied.hash == facts.hash);
            }
            if (!proven) return false;
        }
    }
    return true;
}

// The folders an earlier restore left beside the saves folder without a journal go when a
// checked backup holds every file of them; false, with the reason, when one must stay.
bool clear_leftovers(const BackupsFolder& backups, const Path& saves, std::string& reason) {
    for (const Path& folder : {new_folder(saves), old_folder(saves)}) {
        if (!platform_file_exists(folder)) continue;
        if (!all_in_a_backup(backups, folder) || !remove_copy(folder)) {
            reason = "a folder of an earlier restore is in the way: " + text_of(folder) +
                     " holds files that no backup holds: move it elsewhere, then run restore.exe "
                     "again";
            return false;
        }
        tell("removed " + text_of(folder) +
             ", left by an earlier restore: every file of it is in "
             "a backup");
    }
    return true;
}

// Ends a restore that changed nothing of the player's: its copy, the backup of the saves it made
// (they are in their place, as they were) and its journal go.
bool give_up(const Path& data_folder, const Journal& journal) {
    remove_copy(new_folder(journal.saves));
    if (!journal.before.empty()) remove_copy(journal.backups.folder / widened(journal.before));
    remove_journal(data_folder);
    return false;
}

} // namespace

void tell_the_player_with(void (*say)(const std::string& line)) {
    s_say = say;
}

void tell(const std::string& line) {
    log_message("restore: %s", line.c_str());
    if (s_say) s_say(line);
}

bool restore_backup(const Path& data_folder, const RestorePlan& plan, std::string& before,
                    std::string& said, std::string& reason, std::vector<Path>* left_newer) {
    const BackupRecord& record = plan.record;
    const Path& saves = record.saves;
    const BackupsFolder& backups = plan.backups;
    Path copy = new_folder(saves), old = old_folder(saves);
    Journal journal{backups, plan.folder, saves, record.game, {}, step_backing_up, plan.only};
    bool changed_nothing = true;
    try {
        before.clear();
        said.clear();
        if (!clear_leftovers(backups, saves, reason)) return false;
        // As the disk has it now: the folder may have come back while the player was asked.
        bool holds_files = platform_is_folder(saves) && holds_a_file(saves);
        if (holds_files)
            journal.before = free_folder_name(backups.folder, backup_name(platform_local_time()));
        write_journal(data_folder, journal);
        changed_nothing = false;
        if (holds_files) {
            BackupRecord now;
            now.name = journal.before;
            now.made = platform_local_time();
            now.game = record.game;
            now.story = "none";
            now.note = "made before restoring " + plan.folder;
            if (!make_backup(backups, saves, now, true)) {
                reason = "the saves as they are now could not be backed up, so nothing was "
                         "changed: " +
                         (now.reason.empty() ? std::string("see Varleck.log") : now.reason);
                journal.before = now.name;
                return give_up(data_folder, journal);
            }
            if (now.name != journal.before) {
                // Another program took the name meanwhile: the journal names what was made.
                journal.before = now.name;
                write_journal(data_folder, journal);
            }
            // Until its mark is gone the backup of before is no backup to remove saves for.
            if (!unmark_patiently(backups, journal.before)) {
                reason = "the backup of the saves as they are now could not be finished (its "
                         "backup.partial stays: see Varleck.log), so nothing was changed: pause "
                         "cloud sync and close programs that may hold it, then run restore.exe "
                         "again";
                return give_up(data_folder, journal);
            }
        }
        std::string why;
        BackupRecord tree;
        if (!tree_to_restore(plan, journal.before, tree, why)) {
            reason = why;
            return give_up(data_folder, journal);
        }
        // The whole backup's room was checked before; the tree of now may be bigger.
        if (!plan.only.empty() && !room_beside(saves, recorded_bytes(tree))) {
            reason = "there is not enough free space beside the saves folder";
            return give_up(data_folder, journal);
        }
        journal.step = step_copying;
        write_journal(data_folder, journal);
        std::error_code error;
        if (!platform_create_folders(saves.parent_path(), error))
            throw TreeError("cannot create folder", saves.parent_path(), error);
        if (!copy_recorded_files(plan, tree, journal.before, copy, why) ||
            !holds_the_record(copy, tree, OtherFiles::refused, why)) {
            reason = why.find("has changed since") != std::string::npos
                         ? why
                         : "the copy of the backup did not pass its check: " + why;
            return give_up(data_folder, journal);
        }
        // The questions and the copy took a while: the game may run now.
        if (game_running(data_folder, record.game, reason)) return give_up(data_folder, journal);

        journal.step = step_swapping;
        write_journal(data_folder, journal);
        if (platform_file_exists(saves)) rename_patiently(saves, old);
        try {
            rename_patiently(copy, saves);
        } catch (const TreeError& held) {
            // Held for longer than the wait: the saves go back to their place when they can;
            // where they cannot, the player must know where they are.
            try {
                if (platform_file_exists(old) && !platform_file_exists(saves))
                    rename_patiently(old, saves);
                if (!platform_file_exists(old)) {
                    reason = std::string(held.what()) + "; nothing was changed";
                    return give_up(data_folder, journal);
                }
            } catch (const TreeError&) {
            }
            reason = "Your saves are in " + text_of(platform_file_exists(old) ? old : saves) +
                     ". Do not start the game: close Explorer windows and pause cloud sync, then "
                     "run restore.exe again.";
            log_message("restore of %s stopped: %s", backups.name_of(plan.folder).c_str(),
                        held.what());
            return false;
        }
        journal.step = step_keeping;
        write_journal(data_folder, journal);
        // Where the old folder cannot go yet, the journal stays for the next run to settle it.
        std::vector<Path> newer;
        if (settle_the_old_saves(journal, said, newer)) remove_journal(data_folder);
        before = journal.before;
        if (left_newer) *left_newer = newer;
        log_message("%s", restored_line(journal, said, newer).c_str());
        return true;
    } catch (const std::exception& error) {
        reason = error.what();
        if (changed_nothing) return false;
        // What is left is undone, or finished where only the old saves were left to settle.
        std::string left_said;
        Leftover left = platform_file_exists(journal_path(data_folder))
                            ? recover_restore(data_folder, left_said)
                            : Leftover::none;
        if (left == Leftover::finished) {
            before = journal.before;
            return true;
        }
        if (left == Leftover::stuck) reason += "; " + left_said;
        log_message("restore of %s failed: %s", backups.name_of(plan.folder).c_str(),
                    reason.c_str());
        return false;
    }
}
