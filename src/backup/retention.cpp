#include "backup/retention.h"

#include "backup/backup_record.h"
#include "backup/tree.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Holds the saves and the record at most: nothing the player put there.
bool holds_only_a_backup(const Path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(folder, entries, error)) return false;
    for (const FolderEntry& entry : entries) {
        std::wstring name = entry.path.filename().native();
        if (name != L"saves" && name != widened(record_file_name)) return false;
    }
    return true;
}

struct Candidate {
    std::string name; // ASCII: a backup's name
    Path path;
    bool complete;
};

void remove_backup(const Candidate& backup) {
    uint64_t bytes = 0;
    std::error_code error;
    if (remove_tree(backup.path, bytes, error)) {
        log_message("removed the old backup backups\\%s (%s MB)", backup.name.c_str(),
                    megabytes_text(bytes).text);
        return;
    }
    log_message("the old backup backups\\%s was not removed: %s", backup.name.c_str(),
                platform_error_text(error).c_str());
}

} // namespace

void prune_backups(const Path& backups, int keep, const std::string& just_made) {
    if (keep <= 0) return;
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(backups, entries, error)) return;
    std::vector<Candidate> complete, failed;
    for (const FolderEntry& entry : entries) {
        std::wstring name = entry.path.filename().native();
        if (!entry.is_folder || entry.is_link || !is_backup_name(name)) continue;
        Candidate backup{std::string(name.begin(), name.end()), entry.path,
                         read_record_summary(entry.path).complete};
        if (backup.name == just_made || !holds_only_a_backup(entry.path)) {
            if (backup.complete) complete.push_back(backup); // counts, but stays
            continue;
        }
        (backup.complete ? complete : failed).push_back(backup);
    }
    for (const Candidate& attempt : failed) remove_backup(attempt);
    // Names sort as their dates: the oldest complete one stays, and the newest `keep`.
    std::sort(complete.begin(), complete.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    size_t kept_from = complete.size() > static_cast<size_t>(keep) ? complete.size() - keep : 0;
    for (size_t i = 1; i < kept_from; ++i) {
        const Candidate& backup = complete[i];
        if (backup.name == just_made || !holds_only_a_backup(backup.path)) continue;
        remove_backup(backup);
    }
}
