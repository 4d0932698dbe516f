#pragma once
// Putting a backup back into the saves folder, for the restore program (tools/restore).
//
// No step can lose a save, whenever the program is killed: the saves as they are now are
// first backed up and checked; the backup is copied into a new folder beside the saves folder
// and checked against its record; then the two folders swap by renames. A journal in the data
// folder, restoring.txt, says which step was under way, so that the next run finishes the
// restore or rolls it back.

#include "backup/backup_record.h"
#include "platform/path.h"

#include <string>
#include <vector>

// A complete backup, as the list shows it.
struct ListedBackup {
    BackupRecord record;
    bool first; // the oldest complete backup made for a change: the saves from before any
};
// The complete backups under the data folder's backups, newest first; a folder whose record
// does not pass read_record is left out.
std::vector<ListedBackup> complete_backups(const Path& data_folder);

// Everything a restore needs, checked before anything changes.
struct RestorePlan {
    BackupRecord record;
    Path backup;        // backups\NAME
    bool saves_missing; // the saves folder is not there (any more)
};

// Checks that backups\NAME can be put back: its record sound and complete, the game it names
// closed, every file of the backup there at its record's size and no link among them, the
// saves folder outside the data folder and writable. False with the reason, as one sentence.
bool plan_restore(const Path& data_folder, const std::string& name, RestorePlan& plan,
                  std::string& reason);

// Puts the backup back: the saves folder afterwards holds the backup's files and no other.
// `before` gets the name of the backup of the saves as they were (empty when the folder held no
// file). False with the reason when it did not happen; the saves folder is then as it was.
// Logs the outcome. A saves folder that is missing is made.
bool restore_backup(const Path& data_folder, const RestorePlan& plan, std::string& before,
                    std::string& reason);

// A restore that a kill cut short, found by its journal.
enum class Leftover {
    none,        // no journal: nothing was cut short
    finished,    // the restore was completed now
    rolled_back, // the saves folder is as it was before that restore
    stuck,       // the folders are not as any step leaves them: nothing was touched
};
// Finishes or rolls back what the journal names, and says what it did in `said` (a sentence
// for the player, which the log gets too).
Leftover recover_restore(const Path& data_folder, std::string& said);
