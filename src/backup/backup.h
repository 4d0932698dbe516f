#pragma once
// Copies of the game's saves, made before the first change of a loaded story.

#include "backup/backup_record.h"
#include "backup/saves_folder.h"
#include "platform/path.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

// The saves that a backup made hard links of, unchanged since the backup before.
struct LinkedFiles {
    int files = 0;
    uint64_t bytes = 0;
};

// What a backup that passed its check copied and linked, and what all complete backups hold
// with it.
struct BackupSummary {
    std::string name; // as the log names the backup: backups\NAME, or its full path
    int files;        // copied
    uint64_t bytes;
    LinkedFiles linked;
    BackupTotals all;
    bool first_gone; // a first backup of these saves was made once and is not there
};

// NAME, or the first of NAME-2, NAME-3... that no folder under `backups` has: a backup never
// writes into another.
std::string free_folder_name(const Path& backups, const std::string& name);

// What make_backup found and did besides the record.
struct BackupMade {
    LinkedFiles linked;              // saves made hard links of, unchanged since a backup before
    std::vector<FoundBackup> listed; // the backups as found before the copy, and this one with
                                     // them once its record is written
    bool first_gone = false;         // a first backup of these saves was made once and is not there
};

// Copies `saves` into backups\NAME\saves, NAME being record.name or, when a folder has that
// name, the first free NAME-2, NAME-3...; record.name is then the name taken. The folder holds
// backup.partial while the copy is under way. Each file is hashed as it is copied (and flushed
// to the disk with `flush`), every file must have a copy of the size it has afterwards, and the
// record backups\NAME\backup.txt is written last and flushed, then the mark removed (a mark that
// Windows holds stays: has_stuck_mark). Among the backups of the same saves folder (numbering.h)
// the record gets the next number, and "first" when it is for a change (no note) and no first
// backup of these saves was ever made; where none was marked and none is known to have been
// made (a version that marked none), the oldest complete one gets the mark instead. The data
// folder's numbering.txt then counts it. A failed attempt keeps only its record, which says why.
// Unless `flush` is set, a save whose size, last-write time and hash are those of the same file
// in the newest complete backup of these saves with hashes but the first, and whose file there
// is read now and still has that hash, is made a hard link of that file instead of a copy; a
// file there that no longer matches its record is copied instead, with a "backup: " line. A
// link that is refused (FAT32, exFAT, a share, another volume, the volume's limit of links)
// makes a copy, and the first refusal gets a "backup: " line in the log. The record comes with
// its name, made, story and note, and the game when the caller knows it (else the program that
// runs); the rest is filled here. False when there is no usable copy, with record.reason set
// once the copy began; the log has a "backup: " line for what the file system refused. Throws
// TreeError when the saves cannot be listed, or the backup's folder or its mark cannot be made.
bool make_backup(const BackupsFolder& backups, const Path& saves, BackupRecord& record, bool flush,
                 BackupMade* made = nullptr);

// Copies the saves folder into NAME\saves in the backups folder in use (the data folder's
// backups, or the one backups= names), NAME being the local
// date and time, checks that every file has a copy of the same size, and writes the record
// backups\NAME\backup.txt (for a failed attempt too, once its folder is there), then prunes
// the backups as keep backups= says. `name` receives NAME (with its -N when that second had a
// backup already), `saves_folder` (when given) the folder copied,
// `summary` (when given) what the backup holds. False when there is no usable copy; the log
// says why. Never throws. Script thread only; holds the script for as long as the copy takes.
// `marks` gives the record a label and the lock, as a backup the player asked for has them.
// `refusal` (when given) says why there is no copy where the player can mend it.
struct BackupMarks {
    std::string label;
    bool locked = false;
};
enum class BackupRefusal {
    other,                // the log says why
    names_differ_in_case, // two saves of one name but for its capitals: one must be renamed
};
bool backup_saves(std::string& name, Path* saves_folder = nullptr, BackupSummary* summary = nullptr,
                  const BackupMarks& marks = {}, BackupRefusal* refusal = nullptr);
