#pragma once
// Bounded disk use for the backups, when the player asks for it (keep backups= in Varleck.ini).

#include "platform/path.h"

#include <string>

// Under `backups`, removes the complete backups older than the newest `keep`, and every failed
// attempt (a backup folder without a record, or whose record is not complete). Never removed:
// the oldest complete backup (the saves from before the first change, unless the player
// removed it), the backup `just_made`, a folder whose name is not a backup's or that holds
// anything but "saves" and the record (the player's own), and anything a link leads to: a
// link is removed as a link. Logs each removal with its size, and each folder that could not
// be removed with the reason. Nothing at all when `keep` is 0 or less. Script thread only.
void prune_backups(const Path& backups, int keep, const std::string& just_made);
