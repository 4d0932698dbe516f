#include "backup/numbering.h"

#include "host/data_layout.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view head = "Varleck numbering";

// The last failure to read or write the file that the log was told of: said once, not at
// every backup, until the file works again.
std::string s_said;

void log_once(const std::string& line) {
    if (line == s_said) return;
    s_said = line;
    log_message("%s", line.c_str());
}

bool parse_folder(std::string_view text, Path& folder) {
    std::u16string units;
    if (!decoded_utf8(text, units)) return false;
    return normal_full_path(Path(std::wstring(units.begin(), units.end())), folder);
}

SavesNumbering* entry_for(Numbering& numbering, const Path& saves, SameFolder& same) {
    for (SavesNumbering& entry : numbering.saves)
        if (same(entry.saves, saves)) return &entry;
    return nullptr;
}

} // namespace

std::string numbering_text(const Numbering& numbering) {
    std::string text = std::string(head) + "\r\n";
    if (!numbering.backups.empty())
        text += "backups: " + utf8_text(numbering.backups.native()) + "\r\n";
    for (const SavesNumbering& entry : numbering.saves)
        text += "saves: " + utf8_text(entry.saves.native()) +
                "\r\nhighest: " + std::to_string(entry.highest) +
                "\r\nfirst: " + (entry.first_made ? "yes" : "no") + "\r\n";
    return text;
}

bool parse_numbering(const std::string& text, Numbering& numbering) {
    numbering = {};
    Numbering read;
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false; // cut: the file is written whole
        lines.push_back(std::string_view(text).substr(at, end - at));
        at = end + 2;
    }
    if (lines.empty() || lines[0] != head) return false;
    size_t at = 1;
    constexpr std::string_view backups = "backups: ", saves = "saves: ", highest = "highest: ",
                               first = "first: ";
    if (at < lines.size() && lines[at].starts_with(backups) &&
        !parse_folder(lines[at++].substr(backups.size()), read.backups))
        return false;
    for (; at < lines.size(); at += 3) {
        SavesNumbering entry;
        if (at + 3 > lines.size() || !lines[at].starts_with(saves) ||
            !parse_folder(lines[at].substr(saves.size()), entry.saves) ||
            !lines[at + 1].starts_with(highest) ||
            !parse_number(lines[at + 1].substr(highest.size()), UINT64_MAX / 2, entry.highest) ||
            !lines[at + 2].starts_with(first))
            return false;
        std::string_view made = lines[at + 2].substr(first.size());
        if (made != "yes" && made != "no") return false;
        entry.first_made = made == "yes";
        read.saves.push_back(std::move(entry));
    }
    numbering = std::move(read);
    return true;
}

Numbering read_numbering(const Path& data) {
    Numbering numbering;
    if (data.empty()) return numbering;
    Path file = data / numbering_file_name;
    std::string text;
    std::error_code error;
    if (!platform_read_file(file, text, 1 << 20, error)) {
        numbering.unread = !platform_is_not_found(error);
        if (numbering.unread)
            log_once("backup: cannot read " + utf8_text(file.native()) + " (" +
                     platform_error_text(error) + "): the backups are numbered from their records");
        return numbering;
    }
    if (!parse_numbering(text, numbering))
        log_once(
            "backup: " + utf8_text(file.native()) +
            " is damaged: the backups are numbered from their records, and it is written anew");
    else
        s_said.clear();
    return numbering;
}

void write_numbering(const Path& data, const Numbering& numbering) {
    if (data.empty() || numbering.unread) return;
    std::string text = numbering_text(numbering);
    std::error_code error;
    Path file = data / numbering_file_name;
    if (platform_replace_file(file, data / numbering_beside_name, text.data(), text.size(), error))
        s_said.clear();
    else
        log_once("backup: cannot write " + utf8_text(file.native()) + " (" +
                 platform_error_text(error) + "): the backups are numbered from their records");
}

const std::optional<FileIdentity>& SameFolder::identity_of(const Path& folder) {
    std::wstring key = comparable(folder);
    auto known = identities_.find(key);
    if (known != identities_.end()) return known->second;
    FileIdentity identity;
    std::error_code error;
    std::optional<FileIdentity>& kept = identities_[key];
    // A NAS may answer file index 0 for every folder: that tells none apart.
    if (platform_file_identity(folder, identity, error) && (identity.id_high || identity.id_low))
        kept = identity;
    return kept;
}

bool SameFolder::operator()(const Path& a, const Path& b) {
    Path normal_a, normal_b;
    if (!normal_full_path(a, normal_a)) normal_a = a;
    if (!normal_full_path(b, normal_b)) normal_b = b;
    // One path names one folder; only another path needs its identity asked.
    if (comparable(normal_a) == comparable(normal_b)) return true;
    const std::optional<FileIdentity>& first = identity_of(normal_a);
    const std::optional<FileIdentity>& second = identity_of(normal_b);
    return first && second && *first == *second;
}

BackupsOfSaves backups_of(const std::vector<FoundBackup>& found, const Path& saves,
                          const Numbering& numbering, SameFolder& same) {
    BackupsOfSaves of;
    for (const SavesNumbering& entry : numbering.saves)
        if (same(entry.saves, saves)) {
            of.highest = entry.highest;
            of.first_made = entry.first_made;
            break;
        }
    const FoundBackup *marked = nullptr, *oldest = nullptr;
    for (const FoundBackup& backup : found) {
        if (!backup.readable || !same(backup.record.saves, saves)) continue;
        of.backups.push_back(&backup);
        const BackupRecord& record = backup.record;
        of.highest = std::max(of.highest, record.number);
        if (!record.complete) continue;
        if (record.first) {
            of.first_made = true;
            if (!marked || made_before(backup, *marked)) marked = &backup;
        }
        if (record.note.empty() && (!oldest || made_before(backup, *oldest))) oldest = &backup;
    }
    // The oldest stands for the first only where no record and no numbering says one was made:
    // the backups of a version that marked none.
    of.first = marked ? marked : of.first_made ? nullptr : oldest;
    return of;
}

void count_in_numbering(Numbering& numbering, const BackupsFolder& backups,
                        const BackupRecord& record, bool first_made, SameFolder& same) {
    numbering.backups = backups.folder;
    SavesNumbering* entry = entry_for(numbering, record.saves, same);
    if (!entry) entry = &numbering.saves.emplace_back(SavesNumbering{record.saves, 0, false});
    entry->highest = std::max(entry->highest, record.number);
    entry->first_made = entry->first_made || first_made || (record.complete && record.first);
}
