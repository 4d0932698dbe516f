#pragma once
// Where the game keeps its saves.

#include "platform/path.h"

// The folder named by saves= in Varleck.ini when it is set (and then only that), else the
// first of the usual places that exists, in its normal form; empty when none is found, and when the
// folder found is the data folder, lies inside it or holds it (links resolved). Reads everything
// afresh at each call, writes and logs nothing. Script thread only.
Path find_saves_folder();

// Whether the folder is `data` (the data folder), lies in it or holds it: a saves folder there
// would copy the backups into themselves, and a restore would swap them away, so no such folder
// is a saves folder. Folders are compared by volume and file id, links resolved; where an
// identity cannot be read, by their final paths, which is logged once.
bool overlaps_the_data_folder(const Path& saves, const Path& data);
