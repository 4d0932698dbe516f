#include "backup/retention.h"

#include "backup/backup_record.h"
#include "backup/numbering.h"
#include "backup/saves_folder.h"
#include "backup/tree.h"
#include "host/data_layout.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// The folders named once in the log since the start: kept for a reason the player may want to
// know, or not removed when asked; each is said once, not at every backup.
std::set<std::string> s_named;

void log_once(const std::string& folder, const std::string& line) {
    if (s_named.insert(folder).second) log_message("%s", line.c_str());
}

// Holds nothing but what a backup of ours holds: the saves, the record and the mark of a copy
// under way. Anything else is the player's.
bool holds_only_a_backup(const Path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(folder, entries, error)) return false;
    for (const FolderEntry& entry : entries) {
        std::wstring name = entry.path.filename().native();
        if (name == widened(backup_saves_folder_name)
                ? entry.is_link || !entry.is_folder
                : entry.is_folder ||
                      (name != widened(record_file_name) && name != widened(partial_mark_name)))
            return false;
    }
    return true;
}

// The folders that a restore under way, or cut short, names in its journal.
std::set<std::string> named_by_the_journal(const Path& data) {
    std::set<std::string> names;
    std::string text;
    std::error_code error;
    if (!platform_read_file(data / journal_file_name, text, 1 << 20, error)) return names;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) line.pop_back();
        for (const char* key : {"restoring: ", "before: "})
            if (line.starts_with(key)) names.insert(line.substr(std::string(key).size()));
    }
    return names;
}

// Whether the record proves a backup that retention may count and remove: sound, complete,
// made under this folder's name for a change (a backup with a note, such as the restore
// program's, holds saves that no other may), and neither the first nor one the player keeps.
bool is_countable(const FoundBackup& backup) {
    const BackupRecord& record = backup.record;
    return backup.readable && record.complete && !backup.partial && !record.first &&
           !record.locked && record.note.empty() && record.name == backup.folder_name;
}

// A mark that stayed beside a sound, complete record goes once every file of the backup is
// proven; a file that no longer matches is said once. True when the mark is gone.
bool remove_mark(const BackupsFolder& backups, const FoundBackup& backup) {
    Path mismatch;
    std::error_code error;
    if (remove_stuck_mark(backup, mismatch, error)) {
        s_named.erase(backup.folder_name);
        log_message("%s is whole: its mark of a copy under way was removed",
                    backups.name_of(backup.folder_name).c_str());
        return true;
    }
    std::string name = backups.name_of(backup.folder_name);
    log_once(backup.folder_name,
             mismatch.empty()
                 ? name +
                       " is kept, and not counted: its mark of a copy under way cannot be "
                       "removed yet (" +
                       platform_error_text(error) + ")"
                 : name + " is kept, and not counted: its file " + utf8_text(mismatch.native()) +
                       " no longer matches its record");
    return false;
}

// Whether the folder is a failed attempt still, read again now.
bool still_a_failed_attempt(const FoundBackup& listed) {
    FoundBackup now = listed;
    now.readable = read_record(now.folder, now.record, now.refusal, &now.unread);
    now.partial = platform_file_exists(now.folder / partial_mark_name);
    return is_failed_attempt(now) && !(now.readable && (now.record.first || now.record.locked));
}

// Removes a backup of ours so that a removal cut short is never taken for a backup: the copy
// first, then the record, the mark last.
bool remove_backup(const FoundBackup& backup, uint64_t& bytes, std::error_code& error) {
    Path saves = backup.folder / backup_saves_folder_name;
    if (platform_file_exists(saves) && !remove_tree(saves, bytes, error)) return false;
    for (const char* name : {record_file_name, partial_mark_name}) {
        Path file = backup.folder / name;
        if (platform_file_exists(file) && !platform_remove_file(file, error)) return false;
    }
    return platform_remove_folder(backup.folder, error);
}

// True when it went.
bool remove(const BackupsFolder& backups, const FoundBackup& backup) {
    uint64_t bytes = 0;
    std::error_code error;
    std::string name = backups.name_of(backup.folder_name);
    if (remove_backup(backup, bytes, error)) {
        s_named.erase(backup.folder_name);
        log_message("removed the old backup %s (%s MB)", name.c_str(), megabytes_text(bytes).text);
        return true;
    }
    log_once(backup.folder_name,
             "the old backup " + name + " was not removed: " + platform_error_text(error));
    return false;
}

// A folder of another name is the player's, as is one they put something into, and the
// journal's are the restore's.
bool may_be_ours(const FoundBackup& backup, const std::set<std::string>& journal) {
    const std::string& name = backup.folder_name;
    return is_backup_name(widened(name)) && !journal.count(name) &&
           holds_only_a_backup(backup.folder);
}

// The backups that keep backups= counts among those of `saves`, as the folder holds them now.
int counted_backups(const BackupsFolder& backups, const Path& saves) {
    std::vector<FoundBackup> found = found_backups(backups.folder);
    std::set<std::string> journal = named_by_the_journal(backups.data);
    SameFolder same;
    BackupsOfSaves of = backups_of(found, saves, read_numbering(backups.data), same);
    int countable = 0;
    for (const FoundBackup* backup : of.backups)
        if (backup != of.first && is_countable(*backup) && may_be_ours(*backup, journal))
            ++countable;
    return countable;
}

// The count that the presses on Keep backups go by, so that none reads the backups folder: made
// at start, and kept up to date by each prune.
struct {
    bool known = false;
    int countable = 0;
} s_counted;

} // namespace

int old_backups_the_next_removes(const BackupsFolder& backups, const Path& saves, int keep) {
    if (keep <= 0) return 0;
    return std::max(0, counted_backups(backups, saves) + 1 - keep);
}

void count_kept_backups(const BackupsFolder& backups, const Path& saves) {
    s_counted = {true, counted_backups(backups, saves)};
}

int held_backups_the_next_removes(int keep) {
    return keep <= 0 || !s_counted.known ? 0 : std::max(0, s_counted.countable + 1 - keep);
}

void prune_backups(const BackupsFolder& backups, const Path& saves, int keep,
                   const std::string& just_made) {
    prune_listed_backups(backups, saves, keep, just_made, found_backups(backups.folder));
}

void prune_listed_backups(const BackupsFolder& backups, const Path& saves, int keep,
                          const std::string& just_made, std::vector<FoundBackup> found) {
    std::set<std::string> journal = named_by_the_journal(backups.data);
    std::set<const FoundBackup*> ours;
    for (FoundBackup& backup : found) {
        const std::string& name = backup.folder_name;
        // The call that made or announced a backup counts it, and never removes it.
        if (name == just_made) {
            ours.insert(&backup);
            continue;
        }
        bool failed = is_failed_attempt(backup);
        // Without a count to keep, a sound backup is neither removed nor counted: its folder
        // need not be read.
        if (keep <= 0 && !failed && !backup.partial && backup.readable) continue;
        if (!may_be_ours(backup, journal)) continue;
        ours.insert(&backup);
        if (has_stuck_mark(backup)) {
            backup.partial = !remove_mark(backups, backup);
            // Counted from now on; with nothing else read, the count held goes on from here.
            if (keep <= 0 && s_counted.known && !backup.partial && is_countable(backup))
                ++s_counted.countable;
            continue;
        }
        if (failed && !(backup.readable && (backup.record.first || backup.record.locked))) {
            // As it is now: another copy of the game sharing the folder may have finished it
            // since the listing.
            if (still_a_failed_attempt(backup)) remove(backups, backup);
            continue;
        }
        if (!backup.readable) log_once(name, backups.name_of(name) + " is kept: " + backup.refusal);
    }
    if (keep <= 0) {
        // Nothing else was read: the count goes on from the one held, with the backup just made.
        auto made = std::find_if(found.begin(), found.end(), [&](const FoundBackup& backup) {
            return backup.folder_name == just_made;
        });
        if (s_counted.known && made != found.end() && is_countable(*made)) ++s_counted.countable;
        return;
    }
    // Counted among the backups of the same saves: marked first or not yet, as backups_of says.
    SameFolder same;
    BackupsOfSaves of = backups_of(found, saves, read_numbering(backups.data), same);
    std::vector<const FoundBackup*> countable;
    for (const FoundBackup* backup : of.backups)
        if (backup != of.first && is_countable(*backup) && ours.count(backup))
            countable.push_back(backup);
    int left = static_cast<int>(countable.size());
    // The newest `keep` by number stay (the one just made among them), and none of the rest.
    std::sort(countable.begin(), countable.end(),
              [](const FoundBackup* a, const FoundBackup* b) { return made_before(*b, *a); });
    for (size_t i = static_cast<size_t>(keep); i < countable.size(); ++i) {
        const FoundBackup& backup = *countable[i];
        if (backup.folder_name == just_made) continue;
        // As it is now: the player may have locked it or a restore begun since the listing.
        BackupRecord again;
        std::string refusal;
        if (!read_record(backup.folder, again, refusal) || !again.complete || again.first ||
            again.locked)
            continue;
        left -= remove(backups, backup);
    }
    s_counted = {true, left};
}
