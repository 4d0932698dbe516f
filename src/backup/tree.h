#pragma once
// Folder trees of the backups: copied whole, and removed without ever following a link.

#include "platform/platform.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A failed operation on the saves, as one line: "WHAT (error N: REASON) [PATH] [PATH]", the
// number first, so that support can look it up whatever the language of the reason.
struct TreeError : std::runtime_error {
    TreeError(const char* what, const Path& first, std::error_code error,
              const Path* second = nullptr);
};

// The entries of a folder; throws TreeError when it cannot be listed.
std::vector<FolderEntry> entries_of(const Path& folder);

// The tree under `from` into `to`: every folder made, every file copied whole by the system's
// own file copy, links followed, an existing file an error. Throws TreeError.
void copy_tree(const Path& from, const Path& to);

// Removes `folder` and everything in it, links as links, never what they lead to; adds the
// sizes of the files removed to `bytes`. False, with the error, at the first thing that cannot
// be removed.
bool remove_tree(const Path& folder, uint64_t& bytes, std::error_code& error);

// The bytes of every regular file under `folder`, links to files followed, folder links not
// walked into.
uint64_t bytes_under(const Path& folder);

// Whether the volume of `folder` (or of the nearest folder above it that exists) has room for
// `bytes` and a tenth more; a volume that cannot be asked is no reason to refuse. Logs the
// "backup: not enough free space" line when it has not.
bool room_for(const Path& folder, uint64_t bytes);
