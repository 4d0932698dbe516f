#include "backup/backup_record.h"

#include "host/time_text.h"
#include "text/text.h"

#include <varleck_version.h> // generated from the project's version

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

std::string backup_name(const LocalTime& t) {
    return time_text(t, TimeForm::name).text;
}

bool is_backup_name(std::wstring_view name) {
    constexpr std::wstring_view shape = L"0000-00-00_000000";
    if (name.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool digit = name[i] >= L'0' && name[i] <= L'9';
        if (shape[i] == L'0' ? !digit : name[i] != shape[i]) return false;
    }
    std::wstring_view suffix = name.substr(shape.size());
    if (suffix.empty()) return true;
    // "-2" on: the second backup of that second, and so on.
    if (suffix.size() < 2 || suffix.size() > 6 || suffix[0] != L'-' || suffix[1] == L'0' ||
        suffix == L"-1")
        return false;
    for (wchar_t c : suffix.substr(1))
        if (c < L'0' || c > L'9') return false;
    return true;
}

uint64_t recorded_bytes(const BackupRecord& record) {
    uint64_t bytes = 0;
    for (const RecordedFile& file : record.files) bytes += file.size;
    return bytes;
}

std::string record_with_line(const std::string& text, std::string_view key,
                             std::string_view value) {
    // The keys in their order; the file lines, which may hold anything, come last.
    auto place_of = [&](std::string_view line) -> int {
        for (size_t i = 0; i <= record_line_count; ++i) {
            std::string_view placed = i < record_line_count ? record_lines[i].key : "file";
            if (line.size() > placed.size() + 1 && line.starts_with(placed) &&
                line.substr(placed.size(), 2) == ": ")
                return static_cast<int>(i);
        }
        return -1; // a key of a later version
    };
    int own = place_of(std::string(key) + ": x");
    if (own < 0) return {};
    size_t first_end = text.find('\n');
    if (first_end == std::string::npos) return {};
    bool crlf = first_end > 0 && text[first_end - 1] == '\r';
    std::string result = text.substr(0, first_end + 1);
    bool placed = value.empty();
    for (size_t at = first_end + 1; at < text.size();) {
        size_t end = text.find('\n', at);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string_view line(text.data() + at, next - at);
        int place = place_of(line);
        at = next;
        if (place == own) continue; // the old line goes
        if (!placed && place > own) {
            result += std::string(key) + ": " + std::string(value) + (crlf ? "\r\n" : "\n");
            placed = true;
        }
        result += line;
    }
    return placed ? result : std::string();
}

bool write_record(const Path& backup_folder, const BackupRecord& record) {
    std::string text = record_text(record);
    return platform_create_file(backup_folder / record_file_name, text.data(), text.size(), true);
}

std::vector<FoundBackup> found_backups(const Path& backups) {
    std::vector<FoundBackup> found;
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(backups, entries, error)) return found;
    for (const FolderEntry& entry : entries) {
        if (!entry.is_folder || entry.is_link) continue;
        FoundBackup backup{
            entry.path, utf8_text(entry.path.filename().native()), false, false, false, {}, false,
            {}};
        backup.readable = read_record(entry.path, backup.record, backup.refusal, &backup.unread);
        backup.has_record =
            backup.readable || backup.unread || platform_file_exists(entry.path / record_file_name);
        backup.partial = platform_file_exists(entry.path / partial_mark_name);
        found.push_back(std::move(backup));
    }
    return found;
}

bool made_before(const FoundBackup& a, const FoundBackup& b) {
    const BackupRecord &x = a.record, &y = b.record;
    if (x.number != y.number) return x.number < y.number;
    auto made = [](const LocalTime& t) {
        return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
    };
    if (made(x.made) != made(y.made)) return made(x.made) < made(y.made);
    return a.folder_name < b.folder_name;
}

bool is_failed_attempt(const FoundBackup& backup) {
    return backup.readable ? !backup.record.complete : backup.partial && !backup.unread;
}

bool has_stuck_mark(const FoundBackup& backup) {
    return backup.partial && backup.readable && backup.record.complete;
}

bool holds_its_files(const FoundBackup& backup, Path& mismatch) {
    Path copy = backup.folder / backup_saves_folder_name;
    for (const RecordedFile& file : backup.record.files) {
        FileFacts facts;
        std::error_code error;
        if (!platform_read_file_facts(copy / file.path, facts, error) || facts.size != file.size ||
            (backup.record.hashed && facts.hash != file.hash)) {
            mismatch = file.path;
            return false;
        }
    }
    return true;
}

bool remove_stuck_mark(const FoundBackup& backup, Path& mismatch, std::error_code& error) {
    if (!holds_its_files(backup, mismatch)) return false;
    return platform_remove_file(backup.folder / partial_mark_name, error);
}

namespace {

std::optional<FileIdentity> identity_of(const Path& file) {
    FileIdentity identity;
    std::error_code error;
    if (!platform_file_identity(file, identity, error)) return std::nullopt;
    return identity;
}

} // namespace

BackupTotals total_of_backups(const Path& backups) {
    BackupTotals totals{};
    // Files of several backups with one path, size and hash may be one file under several
    // names, hard links of an unchanged save: such a file counts once, told by its identity.
    struct Copy {
        Path file;
        std::optional<FileIdentity> identity;
    };
    std::map<std::tuple<std::wstring, uint64_t, uint64_t, uint64_t>, std::vector<Copy>> seen;
    for (const FoundBackup& backup : found_backups(backups)) {
        if (!backup.readable || !backup.record.complete) continue;
        ++totals.count;
        for (const RecordedFile& file : backup.record.files) {
            std::vector<Copy>& copies =
                seen[{comparable(file.path), file.size, file.hash.high, file.hash.low}];
            Copy here{backup.folder / backup_saves_folder_name / file.path, std::nullopt};
            bool shared = false;
            if (backup.record.hashed && !copies.empty() && (here.identity = identity_of(here.file)))
                for (Copy& copy : copies) {
                    if (!copy.identity) copy.identity = identity_of(copy.file);
                    shared = shared || copy.identity == here.identity;
                }
            if (!shared) totals.bytes += file.size;
            copies.push_back(std::move(here));
        }
    }
    return totals;
}
