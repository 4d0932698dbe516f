#pragma once
// Folder trees of the backups: listed, removed without ever following a link, and the room a
// copy needs.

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

// Deeper than any game's saves: a link that leads back into the tree would never end. Every
// walk that follows links stops there.
constexpr int deepest_folder = 32;

// The entries of a folder; throws TreeError when it cannot be listed.
std::vector<FolderEntry> entries_of(const Path& folder);

// Removes `folder` and everything in it, links as links, never what they lead to; adds to
// `bytes` what the removal frees: the sizes of the files removed that had no other name. False,
// with the error, at the first thing that cannot be removed.
bool remove_tree(const Path& folder, uint64_t& bytes, std::error_code& error);

// Whether an error is what Windows' ransomware protection (Controlled folder access) answers a
// program it keeps from writing into a folder that is there: "not found" or "access denied".
bool may_be_blocked(const std::error_code& error);

// Whether the volume of `folder` (or of the nearest folder above it that exists) has room for
// `bytes` and `margin` more; a volume that cannot be asked is no reason to refuse. Logs the
// "backup: not enough free space" line when it has not.
bool room_for(const Path& folder, uint64_t bytes, uint64_t margin);
