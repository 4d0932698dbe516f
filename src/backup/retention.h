#pragma once
// Bounded disk use for the backups, when the player asks for it (keep backups= in Varleck.ini).

#include "backup/backup_record.h"
#include "backup/saves_folder.h"
#include "platform/path.h"

#include <string>
#include <vector>

// Under the backups folder, removes what it can prove to be no backup to keep, and nothing else:
// - every failed attempt, whatever `keep` says: a folder of a backup's name that holds only
//   what a backup holds and still has its backup.partial (a copy cut short) or a sound record
//   that says "complete: no";
// - with `keep` above 0, the complete backups beyond the newest `keep` by number (`just_made`
//   among them, and never removed), counting only folders of a backup's name, made under that
//   name, that hold nothing but "saves" and the record.
// Never removed nor counted: the first backup, locked ones, ones the restore program made
// before restoring, renamed ones, ones the player put something into, the folders that the
// restore journal names, and any folder whose record is missing or cannot be read (named once
// in the log). Anything a link leads to stays: a link is removed as a link. Logs each removal
// with its size; a removal that is refused is logged once and tried again at the next prune.
// Script thread only.
// `data` is the data folder, which holds the journal; the log names each backup as `backups`
// does.
void prune_backups(const Path& data, const BackupsFolder& backups, int keep,
                   const std::string& just_made);
// The same over the backups as `found` lists them: as found_backups read them moments ago, or
// as a backup saw them and made one more.
void prune_listed_backups(const Path& data, const BackupsFolder& backups, int keep,
                          const std::string& just_made, const std::vector<FoundBackup>& found);

// How many complete backups the next backup's prune would remove with `keep` (0 below 1): the
// countable ones above, as they are now, with the next among them. Reads the folder.
int old_backups_the_next_removes(const Path& data, const BackupsFolder& backups, int keep);
