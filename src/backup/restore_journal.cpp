// A restore cut short (a kill, a power cut, a folder Windows held for too long), found by its
// journal: which folders are there tells how far it came, and one table says what each state
// leads to.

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
#include <vector>

namespace {

// What is done about a state that the journal and the folders show.
enum class Action {
    roll_back,     // the saves folder was not touched: the copy (and a cut-short backup) go
    drop_the_copy, // before the first rename: the game may have saved since the backup of
                   // before, so only a roll back is safe; the player runs it again
    finish_swap,   // the saves are aside, the copy not yet in their place
    set_aside,     // a saves folder appeared between the renames: backed up, then as above
    settle,        // swapped: the old saves go once they are in a backup
    put_back,      // only the old saves are left: they go back into their place
    nothing_left,  // swapped and settled
};

constexpr int any = -1;
struct Transition {
    bool before_the_swap; // the journal's step is one of backing up and copying
    int saves, copy, old; // whether each folder is there: 1, 0 or any
    Action action;
};
// The steps after the swap began: "swapping", "keeping the saves found" and, from 1.0.3,
// "removing the old saves". A state that no row names is left as it is.
constexpr Transition transitions[] = {
    {true, any, any, 0, Action::roll_back}, {false, 1, 1, 0, Action::drop_the_copy},
    {false, 0, 1, 1, Action::finish_swap},  {false, 1, 1, 1, Action::set_aside},
    {false, 1, 0, 1, Action::settle},       {false, 0, 0, 1, Action::put_back},
    {false, 1, 0, 0, Action::nothing_left},
};

bool matches(int wanted, bool there) {
    return wanted == any || wanted == static_cast<int>(there);
}

const Transition* transition_for(const Journal& journal, bool saves, bool copy, bool old) {
    bool before_the_swap = journal.step == step_backing_up || journal.step == step_copying;
    bool after = journal.step == step_swapping || journal.step == step_keeping ||
                 journal.step == step_removing;
    if (!before_the_swap && !after) return nullptr;
    for (const Transition& row : transitions)
        if (row.before_the_swap == before_the_swap && matches(row.saves, saves) &&
            matches(row.copy, copy) && matches(row.old, old))
            return &row;
    return nullptr;
}

// A journal that names anything but folders of the backups folder is not ours to act on, nor a
// "before" that the restore program did not make: recovery may remove it.
bool read_journal(const Path& data_folder, Journal& journal, bool& present) {
    std::string text;
    std::error_code error;
    present = platform_read_file(journal_path(data_folder), text, 1 << 20, error) ||
              !platform_is_not_found(error);
    if (!present || text.empty()) return false;
    std::map<std::string, std::string> values;
    std::vector<Path> only;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false; // cut: a journal is written whole
        std::string line = text.substr(at, end - at);
        at = end + 2;
        size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            if (!line.ends_with(":")) return false;
            values[line.substr(0, line.size() - 1)] = "";
            continue;
        }
        if (line.substr(0, colon) == "only") {
            std::u16string file;
            if (!decoded_utf8(line.substr(colon + 2), file) || file.empty()) return false;
            only.push_back(Path(std::wstring(file.begin(), file.end())));
            continue;
        }
        values[line.substr(0, colon)] = line.substr(colon + 2);
    }
    std::u16string saves, game, backups;
    bool chosen = values.count("backups") != 0;
    if (!decoded_utf8(values["saves"], saves) || saves.empty() ||
        !decoded_utf8(values["game"], game) || !decoded_utf8(values["backups"], backups))
        return false;
    // The backups folder that backups= chose when the restore began, whatever it says now.
    BackupsFolder in{backups_folder(data_folder), chosen, data_folder};
    if (chosen && !normal_full_path(std::wstring(backups.begin(), backups.end()), in.folder))
        return false;
    journal = {in,
               values["restoring"],
               Path(std::wstring(saves.begin(), saves.end())),
               Path(std::wstring(game.begin(), game.end())),
               values["before"],
               values["step"],
               only};
    const std::string& name = journal.restoring;
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name == "." ||
        name == ".." || journal.step.empty() || !journal.saves.has_parent_path())
        return false;
    if (journal.before.empty()) return true;
    if (!is_backup_name(widened(journal.before))) return false;
    BackupRecord record;
    std::string why;
    Path before = journal.backups.folder / widened(journal.before);
    return !platform_file_exists(before / record_file_name) ||
           (read_record(before, record, why) && record.note.starts_with("made before restoring"));
}

// The copy beside must still hold the backup, or for a restore of some files the tree merged
// from the backups of before and restored: it passed its check before the swap began.
bool copy_still_whole(const Journal& journal) {
    BackupRecord record, now, merged;
    std::string why;
    if (!read_record(journal.backups.folder / widened(journal.restoring), record, why))
        return false;
    if (!journal.only.empty()) {
        // The saves held no file when no backup of before was made.
        now.hashed = true;
        if (!journal.before.empty() &&
            !read_record(journal.backups.folder / widened(journal.before), now, why))
            return false;
        if (!merged_record(now, record, journal.only, merged, why)) return false;
        record = merged;
    }
    return holds_the_record(new_folder(journal.saves), record, OtherFiles::refused, why);
}

} // namespace

Leftover recover_restore(const Path& data_folder, std::string& said) {
    Journal journal;
    bool present = false;
    if (!read_journal(data_folder, journal, present)) {
        if (!present) return Leftover::none;
        said = "a restore was cut short, but its journal " + text_of(journal_path(data_folder)) +
               " cannot be read: nothing was changed";
        log_message("restore: %s", said.c_str());
        return Leftover::stuck;
    }
    if (game_running(data_folder, journal.game, said)) return Leftover::stuck;
    const Path& saves = journal.saves;
    Path copy = new_folder(saves), old = old_folder(saves), backups = journal.backups.folder;
    auto rolled_back = [&]() {
        said = "a restore that did not finish was rolled back: the saves folder " + text_of(saves) +
               " is as it was before it";
        log_message("%s", said.c_str());
        remove_journal(data_folder);
        return Leftover::rolled_back;
    };
    auto stuck = [&](const std::string& why) {
        said = why;
        if (!journal.before.empty())
            said += why.ends_with(".")
                        ? " The saves from before it are in " +
                              journal.backups.name_of(journal.before) + " as well."
                        : "; the saves before it are in " + journal.backups.name_of(journal.before);
        log_message("restore: %s", said.c_str());
        return Leftover::stuck;
    };
    try {
        const Transition* row =
            transition_for(journal, platform_file_exists(saves), platform_file_exists(copy),
                           platform_file_exists(old));
        if (!row)
            return stuck("a restore was cut short and its folders are not where its journal " +
                         text_of(journal_path(data_folder)) + " expects them: nothing was changed");
        std::string kept;
        std::vector<Path> newer; // saves that stay as the copy beside had them
        switch (row->action) {
        case Action::roll_back: {
            if (!remove_copy(copy))
                return stuck("the copy " + text_of(copy) + " cannot be removed");
            if (journal.before.empty()) return rolled_back();
            // A backup of before cut short holds nothing that the untouched saves do not.
            Path made = backups / widened(journal.before);
            BackupRecord record;
            std::string why;
            bool whole = read_record(made, record, why) && record.complete &&
                         !platform_file_exists(made / partial_mark_name);
            if (platform_file_exists(made) && !whole && !remove_copy(made))
                return stuck("the backup cut short " + text_of(made) + " cannot be removed");
            return rolled_back();
        }
        case Action::drop_the_copy:
            if (!remove_copy(copy))
                return stuck("the copy " + text_of(copy) + " cannot be removed");
            return rolled_back();
        case Action::set_aside: {
            // Made by the game or a cloud client after the first rename: kept in a backup of
            // its own before it leaves the saves' place.
            BackupRecord found;
            if (!back_up_found_saves(journal, saves, found) || !remove_copy(saves))
                return stuck("the saves folder " + text_of(saves) +
                             " was made again during the restore and cannot be backed up now");
            kept = "the saves found in the folder during the restore are in " +
                   journal.backups.name_of(found.name);
            [[fallthrough]];
        }
        case Action::finish_swap:
            if (!copy_still_whole(journal)) {
                rename_patiently(old, saves);
                remove_copy(copy);
                return rolled_back();
            }
            rename_patiently(copy, saves);
            journal.step = step_keeping;
            write_journal(data_folder, journal);
            [[fallthrough]];
        case Action::settle: {
            std::string settled;
            if (!settle_the_old_saves(journal, settled, newer)) return stuck(settled);
            if (!settled.empty()) kept += (kept.empty() ? "" : "; ") + settled;
            break;
        }
        case Action::put_back:
            rename_patiently(old, saves);
            return rolled_back();
        case Action::nothing_left:
            break;
        }
        said = "a restore that did not finish was finished now: " +
               restored_line(journal, kept, newer);
        log_message("%s", said.c_str());
        remove_journal(data_folder);
        return Leftover::finished;
    } catch (const std::exception& error) {
        log_message("restore: %s", error.what());
        if (!platform_file_exists(saves) && platform_file_exists(old))
            return stuck("Your saves are in " + text_of(old) +
                         ". Do not start the game: close Explorer windows and pause cloud sync, "
                         "then run restore.exe again.");
        return stuck(std::string("a restore was cut short and cannot be finished now: ") +
                     error.what());
    }
}
