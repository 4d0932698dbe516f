#pragma once
// Bounded disk use for the backups, when the player asks for it (keep backups= in Varleck.ini).

#include "backup/backup_record.h"
#include "backup/saves_folder.h"
#include "platform/path.h"

#include <string>
#include <vector>

// Under the backups folder, removes what it can prove to be no backup to keep, and nothing else:
// - every failed attempt (is_failed_attempt), whatever `keep` says;
// - with `keep` above 0, the complete backups of the saves folder `saves` (numbering.h) beyond
//   the newest `keep` by number, counting only folders of a backup's name, made under that
//   name for a change (no note), that hold nothing but "saves" and the record.
// Never removed nor counted: `just_made`, the backup that this backup made; the first backup;
// locked ones; any backup with a note (the restore program's); renamed ones; ones the player put
// something into; the folders that the restore journal names; one whose mark stayed
// (has_stuck_mark) until its mark is removed here, once every file of it is proven; and any
// folder whose record is missing or cannot be read (named once in the log). Anything a link
// leads to stays: a link is removed as a link. Logs each removal with its size; a removal that
// is refused is logged once and tried again at the next prune. Script thread only.
// The log names each backup as `backups` does; its data folder holds the journal and the
// numbering.
void prune_backups(const BackupsFolder& backups, const Path& saves, int keep,
                   const std::string& just_made);
// The same over the backups as `found` lists them: as found_backups read them moments ago, or
// as a backup saw them and made one more.
void prune_listed_backups(const BackupsFolder& backups, const Path& saves, int keep,
                          const std::string& just_made, std::vector<FoundBackup> found);

// How many complete backups of `saves` the next backup's prune would remove with `keep` (0
// below 1): the countable ones above, as they are now, with the next among them. Reads the
// folder.
int old_backups_the_next_removes(const BackupsFolder& backups, const Path& saves, int keep);
// The same without reading anything, for a press: from the count that count_kept_backups made
// of the folder (at start), which each prune keeps up to date; 0 before any count.
void count_kept_backups(const BackupsFolder& backups, const Path& saves);
int held_backups_the_next_removes(int keep);
