#include "backup/restore_steps.h"

#include "backup/backup.h"
#include "backup/tree.h"
#include "host/data_layout.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

// The ending is added to the full name, so C:\G\Saves gives C:\G\Saves.varleck-new. Sharing the
// parent folder lets the swap be done by renaming instead of copying.
Path beside(const Path& saves, const wchar_t* ending) {
    return saves.parent_path() / (saves.filename().native() + ending);
}

// Every file under `folder` by its comparable path below it, with its path and size. Links and
// junctions are followed where `links` says so, as the backup follows them; false at a link
// that is not, or at anything that is neither file nor folder, which `odd` then names.
struct FoundFile {
    Path path;
    uint64_t size;
};
enum class Links { followed, refused };
bool files_under(const Path& folder, const Path& relative, Links links,
                 std::map<std::wstring, FoundFile>& files, Path& odd, int depth = 0) {
    for (const FolderEntry& entry : entries_of(folder)) {
        Path path = relative / entry.path.filename();
        if ((entry.is_link && links == Links::refused) || (!entry.is_folder && !entry.is_file) ||
            (entry.is_folder && depth >= deepest_folder)) {
            odd = path;
            return false;
        }
        if (entry.is_folder) {
            if (!files_under(entry.path, path, links, files, odd, depth + 1)) return false;
            continue;
        }
        uint64_t size = 0;
        std::error_code error;
        if (!platform_file_size(entry.path, size, error))
            throw TreeError("cannot get file size", entry.path, error);
        files[comparable(path)] = {path, size};
    }
    return true;
}

// Longest pause between two tries, and the wait in all, in milliseconds.
constexpr unsigned longest_pause_ms = 4000;
// Counts the pauses alone, not the time the tries take. The pauses run 100, 200, 400, 800, 1600,
// 3200 and then 4000 ms; after twelve of them waited is 30300, so the thirteenth try is the last.
constexpr uint64_t patience_ms = 30000;

// Runs `step` again while Windows answers that another program holds the folder for now (an
// Explorer window, a cloud client, the indexer or a virus scanner), with growing pauses, for up
// to 30 s in all, saying once what it waits for. False with the last error.
bool patiently(const Path& folder, const std::function<bool(std::error_code&)>& step,
               std::error_code& error) {
    unsigned pause = 100;
    bool said = false;
    for (uint64_t waited = 0;; waited += pause, pause = std::min(pause * 2, longest_pause_ms)) {
        if (step(error)) return true;
        // An error that does not mean "held" returns at once, as waiting would not cure it. The
        // limit is tested after the try, so the step runs at least once, and once more after the
        // final pause.
        if (!platform_is_held(error) || waited >= patience_ms) return false;
        if (!said) {
            tell("waiting for another program to let go of " + text_of(folder) +
                 " (an Explorer window, a cloud client or a virus scanner)");
            said = true;
        }
        platform_sleep_ms(pause);
    }
}

// Whether the record names the file at `path` below the saves folder.
bool names_file(const BackupRecord& record, const Path& path) {
    return std::any_of(record.files.begin(), record.files.end(), [&](const RecordedFile& each) {
        return comparable(each.path) == comparable(path);
    });
}

// Removes `beside`, the copy beside the file at `relative` that a run cut short there left,
// unless `record` names a file of that name (the player's, then). Throws TreeError when it
// stays.
void remove_our_copy_beside(const Path& beside, const BackupRecord& record, const Path& relative) {
    std::error_code error;
    if (platform_file_exists(beside) &&
        !names_file(record,
                    relative.parent_path() / (relative.filename().native() + L".varleck-new")) &&
        !patiently(
            beside, [&](std::error_code& e) { return platform_remove_file(beside, e); }, error))
        throw TreeError("cannot remove file", beside, error);
}

// Puts each changed file into the backup `folder` beside its place and renames it over, then
// the record rewritten whole: at every moment the backup holds a whole file under each name.
// False, logged, when the backup cannot take them all.
bool add_to_backup(const Path& folder, BackupRecord record, const Path& old,
                   const std::vector<RecordedFile>& changed) {
    try {
        for (const RecordedFile& file : changed) {
            Path target = folder / backup_saves_folder_name / file.path;
            Path new_copy = target.parent_path() / (target.filename().native() + L".varleck-new");
            std::error_code error;
            remove_our_copy_beside(new_copy, record, file.path);
            if (!platform_create_folders(target.parent_path(), error))
                throw TreeError("cannot create folder", target.parent_path(), error);
            FileFacts facts;
            if (!platform_copy_file_hashed(old / file.path, new_copy, true, facts, error))
                throw TreeError("cannot copy file", old / file.path, error, &new_copy);
            if (!patiently(
                    target,
                    [&](std::error_code& e) { return platform_rename_over(new_copy, target, e); },
                    error)) {
                std::error_code cleanup; // the rename's error is the one to tell
                platform_remove_file(new_copy, cleanup);
                throw TreeError("cannot rename file", new_copy, error, &target);
            }
            RecordedFile copied{facts.size, file.path, facts.written, facts.hash};
            auto same = std::find_if(record.files.begin(), record.files.end(), [&](auto& each) {
                return comparable(each.path) == comparable(file.path);
            });
            if (same == record.files.end())
                record.files.push_back(copied);
            else
                *same = copied;
        }
        replace_patiently(folder / record_file_name, folder / record_beside_name,
                          record_text(record), "cannot write the record");
        return true;
    } catch (const std::exception& error) {
        log_message("restore: the saves found cannot be added to the backup: %s", error.what());
        return false;
    }
}

// Whether the backup is at its place, its record sound, complete and of that backup, its files
// there at their sizes, and no mark of a copy under way beside them.
bool checked_at_its_place(const BackupsFolder& backups, const std::string& name) {
    Path folder = backups.folder / widened(name);
    BackupRecord record;
    std::string why;
    return read_record(folder, record, why) && record.complete && record.name == name &&
           holds_the_record(folder / backup_saves_folder_name, record, OtherFiles::allowed, why) &&
           unmark_patiently(backups, name);
}

// Whether `target` is as the merged tree has it: the same size and hash, or, where the tree has
// no such file, not there.
bool as_merged(const Path& target, const RecordedFile* merged) {
    FileFacts now;
    std::error_code error;
    if (!platform_read_file_facts(target, now, error))
        return !merged && platform_is_not_found(error);
    return merged && now.size == merged->size && now.hash == merged->hash;
}

// Gives `target` the bytes of `source` (which must still have `file`'s hash) while `target` is
// as the merged tree has it (`merged`, null where it has no such file): copied beside, flushed,
// checked again, then renamed over (or, where no file was there, renamed into place, never
// over one the game made meanwhile), patiently. False, logged where it is a failure, when the
// target is not as the tree has it or it cannot be done: the target is then as it was.
bool copy_over(const Path& source, const Path& target, const RecordedFile& file,
               const BackupRecord& tree, const RecordedFile* merged) {
    Path beside = target.parent_path() / (target.filename().native() + L".varleck-new");
    try {
        std::error_code error;
        if (!platform_create_folders(target.parent_path(), error))
            throw TreeError("cannot create folder", target.parent_path(), error);
        remove_our_copy_beside(beside, tree, file.path);
        FileFacts facts;
        if (!platform_copy_file_hashed(source, beside, true, facts, error))
            throw TreeError("cannot copy file", source, error, &beside);
        bool whole = facts.size == file.size && facts.hash == file.hash;
        // The game may have saved it again while it was copied.
        bool untouched = whole && as_merged(target, merged);
        if (untouched && patiently(
                             target,
                             [&](std::error_code& e) {
                                 return merged ? platform_rename_over(beside, target, e)
                                               : platform_rename(beside, target, e);
                             },
                             error))
            return true;
        std::error_code cleanup; // the rename's error is the one to tell
        platform_remove_file(beside, cleanup);
        if (!whole)
            throw TreeError("the save changed again while it was copied", source,
                            std::make_error_code(std::errc::interrupted));
        if (untouched && !platform_file_exists(target))
            throw TreeError("cannot rename file", beside, error, &target);
        return false; // saved again meanwhile: it stays as the game wrote it
    } catch (const std::exception& failure) {
        log_message("restore: a save of now cannot be put back: %s", failure.what());
        return false;
    }
}

// After a restore of some files, each other file that changed in the saves folder while the
// restore ran (`changed`, against the backup of before) goes into the new saves folder as it is
// now, where that folder still holds it as the merged tree has it (or, for a file added
// meanwhile, does not hold it). Any other, and one that cannot be put back, stays as it is, in
// `left_newer`: its newer copy goes into a backup with the rest.
void keep_as_they_are_now(const Journal& journal, const BackupRecord& before,
                          const std::vector<RecordedFile>& changed, std::vector<Path>& left_newer) {
    BackupRecord restored, merged;
    std::string why;
    bool known = read_record(journal.backups.folder / widened(journal.restoring), restored, why) &&
                 merged_record(before, restored, journal.only, merged, why);
    std::map<std::wstring, const RecordedFile*> in_merged;
    for (const RecordedFile& file : merged.files) in_merged[comparable(file.path)] = &file;
    std::set<std::wstring> named;
    for (const Path& path : journal.only) named.insert(comparable(path));
    Path old = old_folder(journal.saves);
    for (const RecordedFile& file : changed) {
        if (named.count(comparable(file.path))) continue; // the backup's was asked for
        Path target = journal.saves / file.path;
        // Put back by a run that was cut short after it.
        if (as_merged(target, &file)) continue;
        auto in_tree = in_merged.find(comparable(file.path));
        const RecordedFile* merged_file = in_tree == in_merged.end() ? nullptr : in_tree->second;
        if (!known || !as_merged(target, merged_file) ||
            !copy_over(old / file.path, target, file, merged, merged_file))
            left_newer.push_back(file.path);
    }
}

} // namespace

std::vector<RecordedFile> changed_files(const Path& old, const BackupRecord& record) {
    std::map<std::wstring, const RecordedFile*> recorded;
    for (const RecordedFile& file : record.files) recorded[comparable(file.path)] = &file;
    std::map<std::wstring, FoundFile> files;
    Path odd;
    if (!files_under(old, Path(), Links::followed, files, odd))
        throw TreeError("cannot compare the old saves: a device, or links that nest too deep",
                        old / odd, std::make_error_code(std::errc::not_supported));
    std::vector<RecordedFile> changed;
    for (const auto& [key, found] : files) {
        FileFacts facts;
        std::error_code error;
        if (!platform_read_file_facts(old / found.path, facts, error))
            throw TreeError("cannot read file", old / found.path, error);
        auto at = recorded.find(key);
        if (at == recorded.end() || at->second->size != facts.size ||
            at->second->hash != facts.hash)
            changed.push_back({facts.size, found.path, facts.written, facts.hash});
    }
    return changed;
}

// The text reaches file by way of beside, and the whole replacement is repeated while another
// program holds the file. Giving up throws TreeError with what as its message.
void replace_patiently(const Path& file, const Path& beside, const std::string& text,
                       const char* what) {
    std::error_code error;
    if (!patiently(
            file,
            [&](std::error_code& e) {
                return platform_replace_file(file, beside, text.data(), text.size(), e);
            },
            error))
        throw TreeError(what, file, error);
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

bool holds_the_record(const Path& folder, const BackupRecord& record, OtherFiles others,
                      std::string& reason) {
    std::map<std::wstring, FoundFile> files;
    Path odd;
    if (!files_under(folder, Path(), Links::refused, files, odd)) {
        reason = "it holds a link or a device, which is never copied: " + text_of(odd);
        return false;
    }
    for (const RecordedFile& file : record.files) {
        auto found = files.find(comparable(file.path));
        if (found == files.end()) {
            reason = "a file of the backup is missing: " + text_of(file.path);
            return false;
        }
        if (found->second.size != file.size) {
            reason =
                "a file of the backup has another size than its record says: " + text_of(file.path);
            return false;
        }
    }
    if (others == OtherFiles::refused && files.size() != record.files.size()) {
        reason = "the copy holds files that the backup does not";
        return false;
    }
    return true;
}

// Works out the record the saves will have once the files in only are taken from backup and the
// rest stay as in now. It touches no file, and merged is not written to unless all checks pass.
bool merged_record(const BackupRecord& now, const BackupRecord& backup,
                   const std::vector<Path>& only, BackupRecord& merged, std::string& reason) {
    struct Named {
        Path asked;
        const RecordedFile* file = nullptr;
    };
    // Keyed by comparable path, so a file asked for twice counts once; file stays null until the
    // backup's record supplies it.
    std::map<std::wstring, Named> named;
    for (const Path& path : only) named[comparable(path)] = {path};
    for (const RecordedFile& file : backup.files) {
        auto at = named.find(comparable(file.path));
        if (at != named.end()) at->second.file = &file;
    }
    // This has to come before the next loop, which uses each.file without testing it for null.
    for (const auto& [key, each] : named)
        if (!each.file) {
            reason = text_of(each.asked) + " is not in the backup " + backup.name;
            return false;
        }
    // A file and a folder of one name cannot both be there: no folder that a named file lies
    // in may be a file of now, nor a named file a folder of now.
    for (const RecordedFile& file : now.files) {
        std::wstring key = comparable(file.path);
        // The longer path is tested for lying below the shorter. If now holds a file "a" and "a\b"
        // is asked for, "a\b" begins with "a\" and is refused. The added separator keeps "ab" from
        // counting as inside "a", and equal paths pass, being a plain replacement.
        for (const auto& [name, each] : named)
            if (name.size() > key.size() ? name.starts_with(key + L'\\')
                                         : key.starts_with(name + L'\\')) {
                reason = text_of(each.file->path) +
                         " cannot go back while the saves folder holds " + text_of(file.path);
                return false;
            }
    }
    merged = now;
    // One side without hashes leaves some entries without them, so the merged record may not claim
    // to be hashed.
    merged.hashed = now.hashed && backup.hashed;
    // Positions are kept rather than pointers, because push_back below may move the vector's
    // entries.
    std::map<std::wstring, size_t> placed;
    for (size_t i = 0; i < merged.files.size(); ++i) placed[comparable(merged.files[i].path)] = i;
    for (const RecordedFile& file : backup.files) {
        if (!named.count(comparable(file.path))) continue;
        auto at = placed.find(comparable(file.path));
        if (at != placed.end())
            merged.files[at->second] = file;
        else
            merged.files.push_back(file);
    }
    return true;
}

// The reserve passed along with the size is a tenth of it, but at least 256 MiB: 1 GiB of saves
// gives 256 MiB, 5 GiB gives 512 MiB. The two meet at 2.5 GiB.
bool room_beside(const Path& saves, uint64_t bytes) {
    constexpr uint64_t least_left_free = uint64_t(256) << 20;
    return room_for(saves, bytes, std::max(bytes / 10, least_left_free));
}

// A linked folder counts as a file without being entered. Its content is unknown, so a folder
// holding one is not treated as empty and thrown away.
bool holds_a_file(const Path& folder) {
    for (const FolderEntry& entry : entries_of(folder))
        if (entry.is_file || (entry.is_folder && (entry.is_link || holds_a_file(entry.path))))
            return true;
    return false;
}

// Unlike remove_copy, this throws when the tries run out, since a folder that did not move leaves
// the steps after it without their footing.
void rename_patiently(const Path& from, const Path& to) {
    std::error_code error;
    if (!patiently(
            from, [&](std::error_code& e) { return platform_rename(from, to, e); }, error))
        throw TreeError("cannot rename folder", from, error, &to);
}

// A folder that is not there counts as removed, so the call can be repeated. Each new try deals
// with what the last one left. Failure is logged and returned, not thrown: a leftover copy costs
// space but no saves.
bool remove_copy(const Path& folder) {
    if (!platform_file_exists(folder)) return true;
    std::error_code error;
    if (patiently(
            folder,
            [&](std::error_code& e) {
                uint64_t bytes = 0;
                return remove_tree(folder, bytes, e);
            },
            error))
        return true;
    log_message("restore: cannot remove %s (%s)", text_of(folder).c_str(),
                platform_error_text(error).c_str());
    return false;
}

// True means "do not go on", with the reason filled in: the game was found, or the programs could
// not be listed. It errs towards true, because files changed under a running game could be
// overwritten by it. An empty game leaves just the test by folder.
bool game_running(const Path& data_folder, const Path& game, std::string& reason) {
    std::vector<RunningProgram> programs;
    std::error_code error;
    if (!platform_running_programs(programs, error)) {
        reason = "the programs that run cannot be listed (" + platform_error_text(error) +
                 "): close the game first";
        return true;
    }
    // Any program from the game's folder may be the game, renamed or moved there; from a
    // drive's root, that would be every program of the drive.
    Path folder = data_folder.parent_path(), folder_final;
    // With the data folder at C:\Varleck the parent is C:\, which is its own parent, so the folder
    // test is switched off.
    bool whole_drive = !folder.has_parent_path() || folder.parent_path() == folder;
    if (!platform_final_path(folder, folder_final)) folder_final = folder;
    // The closing separator keeps C:\Game2\x.exe from matching C:\Game. Final paths are used on
    // both sides so that a link on the way does not hide a match.
    std::wstring folder_text = comparable(folder_final) + L'\\';
    FileIdentity game_identity;
    bool game_known = !game.empty() && platform_file_identity(game, game_identity, error);
    for (const RunningProgram& program : programs) {
        bool is_game = false;
        if (program.image.empty()) {
            // A program whose path cannot be read may be the game.
            is_game =
                !game.empty() && comparable(Path(program.file_name)) == comparable(game.filename());
        } else {
            FileIdentity identity;
            Path image_final;
            if (!platform_final_path(program.image, image_final)) image_final = program.image;
            // File identity recognises the game when it was started by another path. Paths are
            // compared just when the game file could not be identified, for example because it has
            // been moved.
            is_game = game_known ? platform_file_identity(program.image, identity, error) &&
                                       identity == game_identity
                                 : !game.empty() && comparable(program.image) == comparable(game);
            is_game = is_game || (!whole_drive && comparable(image_final).starts_with(folder_text));
        }
        if (is_game) {
            reason = "the game runs: close " + utf8_text(program.file_name) + " first";
            return true;
        }
    }
    return false;
}

Path journal_path(const Path& data_folder) {
    return data_folder / journal_file_name;
}

// Writes the whole journal anew at each call, one "name: value" line per entry. The backups line
// appears just for a chosen folder, "only" comes once per named file, and the step is last.
void write_journal(const Path& data_folder, const Journal& journal) {
    std::string text =
        (journal.backups.chosen ? "backups: " + text_of(journal.backups.folder) + "\r\n"
                                : std::string()) +
        "restoring: " + journal.restoring + "\r\nsaves: " + text_of(journal.saves) +
        "\r\ngame: " + text_of(journal.game) + "\r\nbefore: " + journal.before + "\r\n";
    for (const Path& file : journal.only) text += "only: " + text_of(file) + "\r\n";
    text += "step: " + journal.step + "\r\n";
    replace_patiently(journal_path(data_folder), data_folder / journal_beside_name, text,
                      "cannot write the journal");
}

void remove_journal(const Path& data_folder) {
    std::error_code error;
    Path file = journal_path(data_folder);
    patiently(
        file, [&](std::error_code& e) { return platform_remove_file(file, e); }, error);
}

bool back_up_found_saves(const Journal& journal, const Path& folder, BackupRecord& found) {
    found.made = platform_local_time();
    found.name = backup_name(found.made);
    found.game = journal.game;
    found.story = "none";
    found.note = "saves found in the folder during the restore of " + journal.restoring;
    return make_backup(journal.backups, folder, found, true) &&
           unmark_patiently(journal.backups, found.name);
}

bool unmark_patiently(const BackupsFolder& backups, const std::string& name) {
    Path folder = backups.folder / widened(name), mark = folder / partial_mark_name;
    if (!platform_file_exists(mark)) return true;
    FoundBackup backup{folder, name, true, false, false, {}, true, {}};
    std::string why;
    Path mismatch;
    std::error_code error;
    backup.readable = read_record(folder, backup.record, why);
    if (!has_stuck_mark(backup) || !holds_its_files(backup, mismatch)) {
        log_message("restore: %s is not whole: %s", backups.name_of(name).c_str(),
                    mismatch.empty()
                        ? why.c_str()
                        : ("its file " + text_of(mismatch) + " does not match its record").c_str());
        return false;
    }
    if (patiently(
            mark, [&](std::error_code& e) { return platform_remove_file(mark, e); }, error))
        return true;
    log_message("restore: cannot remove %s (%s)", text_of(mark).c_str(),
                platform_error_text(error).c_str());
    return false;
}

bool settle_the_old_saves(const Journal& journal, std::string& said,
                          std::vector<Path>& left_newer) {
    Path old = old_folder(journal.saves), backups = journal.backups.folder;
    said.clear();
    left_newer.clear();
    try {
        if (!platform_file_exists(old)) return true;
        // An old folder without a file holds nothing to keep.
        if (!holds_a_file(old)) {
            if (!remove_copy(old))
                said = "the old saves folder " + text_of(old) +
                       " could not be removed: it holds no file";
            return true;
        }
        bool kept = false;
        Path before = backups / widened(journal.before);
        BackupRecord record;
        std::string why;
        // Only a record with hashes tells a file that changed at its size.
        if (!journal.before.empty() && read_record(before, record, why) && record.complete &&
            record.hashed) {
            std::vector<RecordedFile> changed = changed_files(old, record);
            if (!journal.only.empty()) keep_as_they_are_now(journal, record, changed, left_newer);
            kept = (changed.empty() || add_to_backup(before, record, old, changed)) &&
                   checked_at_its_place(journal.backups, journal.before);
        }
        std::string newer_in = journal.backups.name_of(journal.before);
        if (!kept) {
            BackupRecord found;
            if (!back_up_found_saves(journal, old, found)) {
                said = "Your saves from before the restore are in " + text_of(old) +
                       ": they could not be backed up (" +
                       (found.reason.empty() ? std::string("see Varleck.log") : found.reason) +
                       "). Keep that folder, and run restore.exe again.";
                log_message("restore: %s", said.c_str());
                return false;
            }
            newer_in = journal.backups.name_of(found.name);
            said = "the saves found in the folder during the restore are in " + newer_in;
        }
        if (!left_newer.empty()) {
            std::vector<std::string> names;
            for (const Path& file : left_newer) names.push_back(text_of(file));
            said += std::string(said.empty() ? "" : "; ") + listed_in_words(names) +
                    (names.size() == 1 ? " was" : " were") +
                    " saved again during the restore: the newer copy is in " + newer_in;
        }
        if (!remove_copy(old)) {
            said += std::string(said.empty() ? "" : "; ") + "the old saves folder " + text_of(old) +
                    " could not be removed: every file of it is in a backup";
        }
        return true;
    } catch (const std::exception& error) {
        said = "Your saves from before the restore are in " + text_of(old) + " (" + error.what() +
               "). Keep that folder, and run restore.exe again.";
        log_message("restore: %s", said.c_str());
        return false;
    }
}

std::string restored_line(const Journal& journal, const std::string& kept,
                          const std::vector<Path>& left_newer) {
    std::vector<std::string> files, newer;
    for (const Path& file : journal.only) files.push_back(text_of(file));
    for (const Path& file : left_newer) newer.push_back(text_of(file));
    std::string line =
        "restored " + (files.empty() ? "" : listed_in_words(files) + " of ") +
        journal.backups.name_of(journal.restoring) + " into " + text_of(journal.saves) +
        (files.empty()   ? ""
         : newer.empty() ? ", every other file as it was"
                         : ", every other file as it was but " + listed_in_words(newer));
    line += journal.before.empty()
                ? std::string("; the saves folder held no file before")
                : "; the saves before it are in " + journal.backups.name_of(journal.before);
    return kept.empty() ? line : line + "; " + kept;
}
