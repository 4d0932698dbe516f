#pragma once
// Putting a backup back into the saves folder, for the restore program (tools/restore).
//
// No step can lose a save, whenever the program is killed and whatever holds a folder: the
// saves as they are now are first backed up, hashed and flushed; the backup is copied into a
// new folder beside the saves folder, checked against its record's hashes and flushed; then
// the two folders swap by renames. What the game wrote into the old folder meanwhile goes into
// the backup of before, and only then is the old folder removed. A journal in the data folder,
// restoring.txt, says which step was under way, so that the next run finishes the restore or
// rolls it back. The data folder is the restore program's own folder, passed to each function.

#include "backup/backup_record.h"
#include "backup/saves_folder.h"
#include "platform/path.h"

#include <string>
#include <vector>

// Where the lines for the player go while a restore waits or decides (the program's window);
// the log gets them too. Null: the log only.
void tell_the_player_with(void (*say)(const std::string& line));

// The saves folder as the plug-in finds it (find_saves_folder_of): from the folder that holds
// `data_folder`, the game named as the newest backup's record names it; empty when none is
// found.
Path restore_saves_folder(const Path& data_folder);
// The backups folder that the restore program works in: the one that the plug-in made its last
// backup in (numbering.txt), else the one that backups= in the Varleck.ini of `data_folder`
// names, unless it overlaps restore_saves_folder, else the data folder's backups; as the
// plug-in chooses it.
BackupsFolder restore_backups_folder(const Path& data_folder);

// A complete backup, as the list shows it.
struct ListedBackup {
    BackupRecord record;
    std::string folder; // its folder's name, by which it is restored (the player may rename it)
    bool first;         // the saves from before the first change
    bool other_saves;   // of another saves folder than restore_saves_folder's, and restored
                        // only into that folder
};
// The complete backups in restore_backups_folder, newest first by their numbers, those whose
// mark stayed among them; a folder whose record does not pass read_record is left out. `first`
// among the backups of the same saves folder (numbering.h).
std::vector<ListedBackup> complete_backups(const Path& data_folder);

// Everything a restore needs, checked before anything changes.
struct RestorePlan {
    BackupRecord record;
    BackupsFolder backups; // where it is
    std::string folder;    // the backup's folder name
    Path backup;           // backups\FOLDER
    bool saves_missing;    // the saves folder is not there (any more)
    // The files of the backup that go back, as its record names them; empty: all of them.
    // Every other file of the saves folder then stays as it is.
    std::vector<Path> only;
};

// Checks that backups\FOLDER can be put back: its record sound and complete, the game closed,
// every file of the backup there at its record's size and no link among them, room for the copy
// beside the saves folder, the saves folder outside the data folder (by identity) and
// writable. False with the reason, as one sentence.
bool plan_restore(const Path& data_folder, const std::string& folder, RestorePlan& plan,
                  std::string& reason);

// Narrows the plan to the files of the backup that `paths` name, as its record and the preview
// write them ("/" taken as "\", compared as Windows compares names), each once, in the
// record's order. False with the reason, as one sentence, at the first path that the backup
// does not hold ("PATH is not in the backup NAME"), and for a record without hashes (1.0.3),
// which cannot check the saves of now that stay.
bool restore_only(RestorePlan& plan, const std::vector<Path>& paths, std::string& reason);

// Puts the backup back: the saves folder afterwards holds the backup's files and no other.
// For a plan narrowed by restore_only it holds the saves as they were with the named files of
// the backup in their place: the whole restore, of a tree merged beside from the backup of the
// saves as they were and the backup.
// A file that the game saved again while the restore ran, and that was not named, is there as
// it is now, unless the game wrote it again after the swap too: `left_newer` (when given) then
// names it, and `said` the backup that holds its newer copy.
// `before` gets the name of the backup of the saves as they were (empty when the folder held no
// file), `said` what else the player must know (saves kept in a backup of their own, a folder
// that could not be removed). False with the reason when it did not happen; the saves folder is
// then as it was, or the reason says where the saves are. Logs the outcome. A saves folder
// that is missing is made.
bool restore_backup(const Path& data_folder, const RestorePlan& plan, std::string& before,
                    std::string& said, std::string& reason,
                    std::vector<Path>* left_newer = nullptr);

// How the saves folder now differs from a backup, file by file, in the record's order: for the
// player to see before a restore what it would undo. A file differs when its size or hash
// differs; the times only say which is newer. Empty lists for a record without hashes (1.0.3),
// which cannot tell files of one size apart. For a plan narrowed by restore_only, only the
// named files, and no "only now" file: it stays.
struct PreviewFile {
    Path path;
    UtcTime now{}, in_backup{}; // last-write times; zero where the file is not there
};
struct RestorePreview {
    bool compared; // the record has hashes and the saves folder could be read
    std::vector<PreviewFile> newer_now, older_now, only_now, only_in_backup;
};
RestorePreview preview_restore(const RestorePlan& plan);

// The player's marks on backups\FOLDER, from the restore program: `locked` on or off, or its
// label (at most 100 characters, one line with no control character; empty takes it out). Changes
// only that line of its record, every other byte kept; the new text must pass read_record before it
// is renamed over the old one (written beside, flushed, renamed, patiently). A record that does not
// pass is refused and left as it is. False with the reason as one sentence.
bool lock_backup(const Path& data_folder, const std::string& folder, bool locked,
                 std::string& reason);
bool label_backup(const Path& data_folder, const std::string& folder, const std::string& label,
                  std::string& reason);
constexpr size_t longest_label = 100;

// A restore that a kill cut short, found by its journal.
enum class Leftover {
    none,        // no journal: nothing was cut short
    finished,    // the restore was completed now
    rolled_back, // the saves folder is as it was before that restore
    stuck,       // it cannot be finished now: `said` says where the saves are and what to do
};
// Finishes or rolls back what the journal names, and says what it did in `said` (a sentence
// for the player, which the log gets too). Leftovers of an earlier restore beside the saves
// folder whose files are all in a checked backup are removed, with a line that says so.
Leftover recover_restore(const Path& data_folder, std::string& said);
