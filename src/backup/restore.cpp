#include "backup/restore.h"

#include "backup/backup.h"
#include "backup/saves_folder.h"
#include "backup/tree.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace {

constexpr char journal_name[] = "restoring.txt";

// The steps of a restore, as the journal names them.
constexpr char step_backing_up[] = "backing up";
constexpr char step_copying[] = "copying";
constexpr char step_swapping[] = "swapping";
constexpr char step_removing[] = "removing the old saves";

// The folders beside the saves folder: the backup's copy before the swap, the old saves after.
Path beside(const Path& saves, const wchar_t* ending) {
    return saves.parent_path() / (saves.filename().native() + ending);
}
Path new_folder(const Path& saves) {
    return beside(saves, L".varleck-new");
}
Path old_folder(const Path& saves) {
    return beside(saves, L".varleck-old");
}

std::string text_of(const Path& path) {
    return utf8_text(path.native());
}

// Every file under `folder` by its comparable path below it, with its size; false at a link or at
// anything that is neither file nor folder, which `odd` then names.
bool files_under(const Path& folder, const Path& relative, std::map<std::wstring, uint64_t>& files,
                 Path& odd) {
    for (const FolderEntry& entry : entries_of(folder)) {
        Path path = relative / entry.path.filename();
        if (entry.is_link || (!entry.is_folder && !entry.is_file)) {
            odd = path;
            return false;
        }
        if (entry.is_folder) {
            if (!files_under(entry.path, path, files, odd)) return false;
            continue;
        }
        uint64_t size = 0;
        std::error_code error;
        if (!platform_file_size(entry.path, size, error))
            throw TreeError("cannot get file size", entry.path, error);
        files[comparable(path)] = size;
    }
    return true;
}

// Whether `folder` holds the record's files at their sizes, and, when `only` is set, no other.
bool holds_the_record(const Path& folder, const BackupRecord& record, bool only,
                      std::string& reason) {
    std::map<std::wstring, uint64_t> files;
    Path odd;
    if (!files_under(folder, Path(), files, odd)) {
        reason = "it holds a link or a device, which is never copied: " + text_of(odd);
        return false;
    }
    for (const RecordedFile& file : record.files) {
        auto found = files.find(comparable(file.path));
        if (found == files.end()) {
            reason = "a file of the backup is missing: " + text_of(file.path);
            return false;
        }
        if (found->second != file.size) {
            reason =
                "a file of the backup has another size than its record says: " + text_of(file.path);
            return false;
        }
    }
    if (only && files.size() != record.files.size()) {
        reason = "the copy holds files that the backup does not";
        return false;
    }
    return true;
}

// Whether any file lies under `folder`, in it or in a folder below.
bool holds_a_file(const Path& folder) {
    for (const FolderEntry& entry : entries_of(folder))
        if (entry.is_file || (entry.is_folder && (entry.is_link || holds_a_file(entry.path))))
            return true;
    return false;
}

// Whether a file can be made in `folder`, or in the nearest folder above it that is there.
bool writable(Path folder, std::string& reason) {
    while (!platform_file_exists(folder) && folder.has_parent_path() &&
           folder.parent_path() != folder)
        folder = folder.parent_path();
    std::error_code error;
    if (platform_can_write_in(folder, error)) return true;
    reason =
        "the folder " + text_of(folder) + " cannot be written (" + platform_error_text(error) + ")";
    return false;
}

bool game_running(const Path& game, std::string& reason) {
    if (game.empty()) return false;
    bool running = false;
    std::error_code error;
    if (!platform_program_running(game, running, error)) {
        reason = "the programs that run cannot be listed (" + platform_error_text(error) +
                 "): close the game first";
        return true;
    }
    if (running) reason = "the game runs: close the game first";
    return running;
}

// A saves folder that is a link or junction is restored where it leads: renaming the link would
// leave its target to be emptied as the old saves. False when that place cannot be read.
bool restore_target(Path& saves, std::string& reason) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(saves.parent_path(), entries, error)) return true; // not there
    for (const FolderEntry& entry : entries) {
        if (comparable(entry.path.filename()) != comparable(saves.filename()) || !entry.is_link)
            continue;
        Path target;
        if (!platform_final_path(saves, target)) {
            reason = "the saves folder " + text_of(saves) + " is a link that leads nowhere";
            return false;
        }
        // The final path comes in the long form: \\?\C:\... or \\?\UNC\server\...
        std::wstring text = target.native();
        if (text.rfind(L"\\\\?\\UNC\\", 0) == 0)
            text = L"\\\\" + text.substr(8);
        else if (text.rfind(L"\\\\?\\", 0) == 0)
            text = text.substr(4);
        saves = Path(text);
        return true;
    }
    return true;
}

// The journal: what restore is under way, and its step.
struct Journal {
    std::string restoring; // the backup's name
    Path saves;
    Path game;
    std::string before; // the backup of the saves as they were; empty when they held no file
    std::string step;
};

Path journal_path(const Path& data_folder) {
    return data_folder / journal_name;
}

// Written whole or not at all: a kill leaves the journal of the step before or of this one.
void write_journal(const Path& data_folder, const Journal& journal) {
    std::string text = "restoring: " + journal.restoring + "\r\nsaves: " + text_of(journal.saves) +
                       "\r\ngame: " + text_of(journal.game) + "\r\nbefore: " + journal.before +
                       "\r\nstep: " + journal.step + "\r\n";
    std::error_code error;
    Path file = journal_path(data_folder);
    if (!platform_replace_file(file, data_folder / "restoring.new", text.data(), text.size(),
                               error))
        throw TreeError("cannot write the journal", file, error);
}

bool read_journal(const Path& data_folder, Journal& journal, bool& present) {
    std::string text;
    std::error_code error;
    present = platform_read_file(journal_path(data_folder), text, 1 << 20, error) ||
              !platform_is_not_found(error);
    if (!present || text.empty()) return false;
    std::map<std::string, std::string> values;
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
        values[line.substr(0, colon)] = line.substr(colon + 2);
    }
    std::u16string saves, game;
    if (!decoded_utf8(values["saves"], saves) || saves.empty() ||
        !decoded_utf8(values["game"], game))
        return false;
    journal = {values["restoring"], Path(std::wstring(saves.begin(), saves.end())),
               Path(std::wstring(game.begin(), game.end())), values["before"], values["step"]};
    // A journal that names anything but backups is not ours to act on: "before" names a folder
    // that recovery may remove.
    return is_backup_name(widened(journal.restoring)) &&
           (journal.before.empty() || is_backup_name(widened(journal.before))) &&
           !journal.step.empty() && journal.saves.has_parent_path();
}

void remove_journal(const Path& data_folder) {
    std::error_code error;
    platform_remove_file(journal_path(data_folder), error);
}

// Removes a folder of ours that holds only copies; false when it is there afterwards.
bool remove_copy(const Path& folder) {
    if (!platform_file_exists(folder)) return true;
    uint64_t bytes = 0;
    std::error_code error;
    if (remove_tree(folder, bytes, error)) return true;
    log_message("restore: cannot remove %s (%s)", text_of(folder).c_str(),
                platform_error_text(error).c_str());
    return false;
}

void rename_or_throw(const Path& from, const Path& to) {
    std::error_code error;
    if (!platform_rename(from, to, error))
        throw TreeError("cannot rename folder", from, error, &to);
}

// A name for the backup of the saves as they are now that no folder has: a second later when
// the backup of this second is there already.
std::string free_name(const Path& backups) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = backup_name(platform_local_time());
        if (!platform_file_exists(backups / name)) return name;
        platform_sleep_ms(250);
    }
    return {};
}

// The backup's files into `to`, by its record: nothing that the record does not name.
void copy_recorded_files(const Path& backup, const BackupRecord& record, const Path& to) {
    std::error_code error;
    if (!platform_create_folders(to, error)) throw TreeError("cannot create folder", to, error);
    std::set<std::wstring> made;
    for (const RecordedFile& file : record.files) {
        Path target = to / file.path;
        if (made.insert(target.parent_path().native()).second &&
            !platform_create_folders(target.parent_path(), error))
            throw TreeError("cannot create folder", target.parent_path(), error);
        Path source = backup / "saves" / file.path;
        if (!platform_copy_file(source, target, error))
            throw TreeError("cannot copy file", source, error, &target);
    }
}

std::string restored_line(const Journal& journal) {
    std::string line = "restored backups\\" + journal.restoring + " into " + text_of(journal.saves);
    return line + (journal.before.empty()
                       ? std::string("; the saves folder held no file before")
                       : "; the saves before it are in backups\\" + journal.before);
}

// The swap: the saves folder aside, the checked copy in its place, the old saves gone (they are
// in the backup made before). Each rename leaves a state that the journal's step explains.
void swap_in(const Path& data_folder, Journal& journal) {
    Path saves = journal.saves, copy = new_folder(saves), old = old_folder(saves);
    if (platform_file_exists(saves) && !platform_file_exists(old)) rename_or_throw(saves, old);
    rename_or_throw(copy, saves);
    journal.step = step_removing;
    write_journal(data_folder, journal);
    remove_copy(old);
    remove_journal(data_folder);
}

} // namespace

std::vector<ListedBackup> complete_backups(const Path& data_folder) {
    std::vector<ListedBackup> listed;
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(data_folder / "backups", entries, error)) return listed;
    for (const FolderEntry& entry : entries) {
        if (!entry.is_folder || entry.is_link) continue;
        BackupRecord record;
        std::string refusal;
        if (read_record(entry.path, record, refusal) && record.complete)
            listed.push_back({std::move(record), false});
    }
    // Names sort as their dates.
    std::sort(listed.begin(), listed.end(), [](const ListedBackup& a, const ListedBackup& b) {
        return a.record.name > b.record.name;
    });
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if (it->record.note.empty()) {
            it->first = true;
            break;
        }
    }
    return listed;
}

bool plan_restore(const Path& data_folder, const std::string& name, RestorePlan& plan,
                  std::string& reason) {
    try {
        plan = {};
        plan.backup = data_folder / "backups" / widened(name);
        if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name == "." ||
            name == ".." || !platform_is_folder(plan.backup)) {
            reason = "there is no backup " + name + " in " + text_of(data_folder / "backups");
            return false;
        }
        std::string why;
        if (!read_record(plan.backup, plan.record, why)) {
            reason = "the backup " + name + " cannot be restored: " + why;
            return false;
        }
        if (!plan.record.complete) {
            reason =
                "the backup " + name + " is not complete: " +
                (plan.record.reason.empty() ? "it is no backup to rely on" : plan.record.reason);
            return false;
        }
        if (game_running(plan.record.game, reason)) return false;
        if (!holds_the_record(plan.backup / "saves", plan.record, false, why)) {
            reason = "the backup " + name + " cannot be restored: " + why;
            return false;
        }
        const Path& saves = plan.record.saves;
        if (!restore_target(plan.record.saves, why)) {
            reason = why;
            return false;
        }
        if (overlaps_the_data_folder(saves)) {
            reason = "the saves folder " + text_of(saves) +
                     " is the data folder, lies in it or holds it: it is not restored into";
            return false;
        }
        plan.saves_missing = !platform_is_folder(saves);
        if (plan.saves_missing && platform_file_exists(saves)) {
            reason = "the saves folder " + text_of(saves) + " is a file";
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

bool restore_backup(const Path& data_folder, const RestorePlan& plan, std::string& before,
                    std::string& reason) {
    const BackupRecord& record = plan.record;
    const Path& saves = record.saves;
    Path backups = data_folder / "backups";
    Journal journal{record.name, saves, record.game, {}, step_backing_up};
    bool changed_nothing = true;
    try {
        before.clear();
        if (platform_file_exists(new_folder(saves)) || platform_file_exists(old_folder(saves))) {
            reason = "a folder of an earlier restore is in the way: " + text_of(new_folder(saves)) +
                     " or " + text_of(old_folder(saves));
            return false;
        }
        // As the disk has it now: the folder may have come back while the player was asked.
        bool holds_files = platform_is_folder(saves) && holds_a_file(saves);
        if (holds_files) {
            journal.before = free_name(backups);
            if (journal.before.empty()) {
                reason = "no name is free for the backup of the saves as they are now";
                return false;
            }
        }
        write_journal(data_folder, journal);
        changed_nothing = false;
        if (holds_files) {
            BackupRecord now{journal.before,
                             {},
                             record.game,
                             platform_local_time(),
                             "none",
                             "made before restoring " + record.name,
                             false,
                             {},
                             {}};
            if (!make_backup(backups, saves, now)) {
                reason = "the saves as they are now could not be backed up, so nothing was "
                         "changed: " +
                         (now.reason.empty() ? std::string("see Varleck.log") : now.reason);
                remove_copy(backups / journal.before);
                remove_journal(data_folder);
                return false;
            }
        }
        journal.step = step_copying;
        write_journal(data_folder, journal);
        Path copy = new_folder(saves);
        std::error_code error;
        if (!platform_create_folders(saves.parent_path(), error))
            throw TreeError("cannot create folder", saves.parent_path(), error);
        if (!room_for(copy, recorded_bytes(record))) {
            reason = "there is not enough free space beside the saves folder";
            remove_journal(data_folder);
            return false;
        }
        copy_recorded_files(plan.backup, record, copy);
        std::string why;
        if (!holds_the_record(copy, record, true, why)) {
            reason = "the copy of the backup did not pass its check: " + why;
            remove_copy(copy);
            remove_journal(data_folder);
            return false;
        }
        journal.step = step_swapping;
        write_journal(data_folder, journal);
        try {
            swap_in(data_folder, journal);
        } catch (const TreeError&) {
            // A program holds the saves folder: put it back as it was.
            if (!platform_file_exists(saves) && platform_file_exists(old_folder(saves))) {
                std::error_code ignored;
                platform_rename(old_folder(saves), saves, ignored);
            }
            if (platform_file_exists(saves) && !platform_file_exists(old_folder(saves))) {
                remove_copy(copy);
                remove_journal(data_folder);
            }
            throw;
        }
        before = journal.before;
        log_message("%s", restored_line(journal).c_str());
        return true;
    } catch (const std::exception& error) {
        reason = error.what();
        if (changed_nothing) return false;
        // What is left is undone, or finished where only the old saves' removal was left.
        std::string said;
        Leftover left = platform_file_exists(journal_path(data_folder))
                            ? recover_restore(data_folder, said)
                            : Leftover::none;
        if (left == Leftover::finished) {
            before = journal.before;
            return true;
        }
        if (left == Leftover::stuck) reason += "; " + said;
        log_message("restore of backups\\%s failed: %s", record.name.c_str(), reason.c_str());
        return false;
    }
}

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
    if (game_running(journal.game, said)) return Leftover::stuck;
    const Path& saves = journal.saves;
    Path copy = new_folder(saves), old = old_folder(saves);
    bool has_saves = platform_file_exists(saves), has_copy = platform_file_exists(copy),
         has_old = platform_file_exists(old);
    try {
        auto rolled_back = [&]() {
            said = "a restore that did not finish was rolled back: the saves folder " +
                   text_of(saves) + " is as it was before it";
            log_message("%s", said.c_str());
            remove_journal(data_folder);
            return Leftover::rolled_back;
        };
        auto finished = [&]() {
            said = "a restore that did not finish was finished now: " + restored_line(journal);
            log_message("%s", said.c_str());
            remove_journal(data_folder);
            return Leftover::finished;
        };
        if (journal.step == step_backing_up || journal.step == step_copying) {
            // The saves folder was not touched yet; a backup cut short is no backup.
            if (!remove_copy(copy)) return Leftover::stuck;
            Path made = data_folder / "backups" / widened(journal.before);
            if (!journal.before.empty() && platform_file_exists(made) &&
                !read_record_summary(made).complete && !remove_copy(made))
                return Leftover::stuck;
            return rolled_back();
        }
        if (journal.step == step_swapping && has_copy && has_saves && has_old) {
            // No step leaves all three: something made a saves folder meanwhile.
        } else if (journal.step == step_swapping && has_copy && has_saves) {
            // Cut short before the saves folder was touched: the game may have saved since the
            // backup of before, so only a roll back is safe. The player runs it again.
            if (!remove_copy(copy)) return Leftover::stuck;
            return rolled_back();
        } else if (journal.step == step_swapping) {
            if (has_copy) {
                // The copy passed its check before this step; it must still hold the backup.
                BackupRecord record;
                std::string why;
                Path backup = data_folder / "backups" / widened(journal.restoring);
                if (read_record(backup, record, why) && holds_the_record(copy, record, true, why)) {
                    swap_in(data_folder, journal);
                    return finished();
                }
                if (!has_saves && has_old) rename_or_throw(old, saves);
                if (!platform_file_exists(saves) && !journal.before.empty()) {
                    said = "a restore was cut short and the copy of the backup is not whole: the "
                           "saves before it are in backups\\" +
                           journal.before;
                    return Leftover::stuck;
                }
                remove_copy(copy);
                return rolled_back();
            }
            if (has_saves) {
                remove_copy(old);
                return finished();
            }
            if (has_old) {
                rename_or_throw(old, saves);
                return rolled_back();
            }
        }
        if (journal.step == step_removing && has_saves) {
            remove_copy(old);
            return finished();
        }
        said = "a restore was cut short and its folders are not where its journal " +
               text_of(journal_path(data_folder)) + " expects them: nothing was changed";
        if (!journal.before.empty())
            said += "; the saves before it are in backups\\" + journal.before;
        log_message("restore: %s", said.c_str());
        return Leftover::stuck;
    } catch (const std::exception& error) {
        said = std::string("a restore was cut short and cannot be finished now: ") + error.what();
        log_message("restore: %s", said.c_str());
        return Leftover::stuck;
    }
}
