#include "backup/tree.h"

#include "host/log.h"
#include "text/text.h"

namespace {

std::string error_line(const char* what, const Path& first, std::error_code error,
                       const Path* second) {
    std::string message = std::string(what) + " (" + platform_error_text(error) + ") [" +
                          utf8_text(first.native()) + "]";
    if (second) message += " [" + utf8_text(second->native()) + "]";
    return message;
}

} // namespace

TreeError::TreeError(const char* what, const Path& first, std::error_code error, const Path* second)
    : std::runtime_error(error_line(what, first, error, second)) {}

std::vector<FolderEntry> entries_of(const Path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(folder, entries, error))
        throw TreeError("cannot list folder", folder, error);
    return entries;
}

bool remove_tree(const Path& folder, uint64_t& bytes, std::error_code& error) {
    std::vector<FolderEntry> entries;
    if (!platform_list_folder(folder, entries, error)) return false;
    for (const FolderEntry& entry : entries) {
        bool removed;
        if (entry.is_link) {
            removed = entry.is_folder ? platform_remove_folder(entry.path, error)
                                      : platform_remove_file(entry.path, error);
        } else if (entry.is_folder) {
            removed = remove_tree(entry.path, bytes, error);
        } else {
            // A file that another backup shares by a hard link keeps its bytes there.
            uint32_t names = 1;
            std::error_code ignored;
            if (platform_file_names(entry.path, names, ignored) && names <= 1) bytes += entry.size;
            removed = platform_remove_file(entry.path, error);
        }
        if (!removed) return false;
    }
    return platform_remove_folder(folder, error);
}

bool may_be_blocked(const std::error_code& error) {
    return error.category() == std::system_category() &&
           (error.value() == 2 || error.value() == 3 || error.value() == 5);
}

bool room_for(const Path& folder, uint64_t bytes, uint64_t margin) {
    uint64_t needed = bytes + margin;
    Path volume = folder;
    while (!platform_is_folder(volume) && volume.has_parent_path() &&
           volume.parent_path() != volume)
        volume = volume.parent_path();
    uint64_t free = 0;
    std::error_code error;
    if (!platform_free_space(volume, free, error) || free >= needed) return true;
    // No partial copy that fills the disk.
    log_message("backup: not enough free space: %s MB needed, %s MB free",
                megabytes_text(needed).text, megabytes_text(free).text);
    return false;
}
