#pragma once
// Where the game keeps its saves, and where their backups go.

#include "platform/path.h"

#include <string>

// The folder named by saves= in Varleck.ini when it is set (and then only that), else the
// first of the usual places that exists, in its normal form; empty when none is found, and when the
// folder found is the data folder, lies inside it or holds it (links resolved). Reads the setting
// and the folders afresh at each call (folders_overlap says what it keeps), writes and logs
// nothing. Script thread only.
Path find_saves_folder();
// The same for the game in `game_folder` whose program file is `program_name`: the plug-in's is
// the program that runs; the restore program's the folder that holds the data folder, with the
// program that the newest backup's record names.
Path find_saves_folder_of(const Path& game_folder, const std::wstring& program_name);

// Whether `folder` is `other`, lies in it or holds it: a saves folder that overlaps the data
// folder would copy the backups into themselves, and a restore would swap them away; so would a
// backups folder that overlaps the saves folder. Folders are compared by volume and file id,
// links resolved, each folder above them too; where an identity cannot be read, by their final
// paths, which is logged once. The answer for the last two final paths is kept: the folders that
// they name, and those above, stay while the paths do. One thread at a time.
bool folders_overlap(const Path& folder, const Path& other);

// The folder of the backups, and how the log and the restore program name one of them.
struct BackupsFolder {
    Path folder;
    bool chosen = false; // by backups= in Varleck.ini; else the data folder's backups
    // The data folder whose numbering.txt numbers these backups, and whose journal names the
    // restore's; empty: their records alone number them.
    Path data;
    // "backups\NAME", or the full path of NAME's folder when backups= chose the folder.
    std::string name_of(const std::string& name) const;
};
// The folder that backups= in the Varleck.ini of `data` (the data folder) names by its full
// path, read afresh at each call, else `data`'s own backups folder. A value that is no full path,
// or a folder that overlaps `saves` (when one is given), is refused with a log line, once for a
// value, and the default is taken. Never throws.
BackupsFolder backups_folder_in_use(const Path& data, const Path& saves);
