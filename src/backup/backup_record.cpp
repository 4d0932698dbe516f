#include "backup/backup_record.h"

#include "host/time_text.h"
#include "text/text.h"

#include <varleck_version.h> // generated from the project's version

#include <cstdint>
#include <cstdio>
#include <tuple>

namespace {

void line(std::string& text, const char* key, const std::string& value) {
    text += key;
    text += ": ";
    text += value;
    text += "\r\n";
}

std::string utc_text(const UtcTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

} // namespace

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

std::string record_text(const BackupRecord& record) {
    std::string text = "Varleck backup " + record.name + "\r\n";
    line(text, "saves", utf8_text(record.saves.native()));
    line(text, "game", utf8_text(record.game.native()));
    line(text, "made", time_text(record.made, TimeForm::readable).text);
    line(text, "story", record.story);
    if (!record.note.empty()) line(text, "note", record.note);
    if (record.number != 0) line(text, "number", std::to_string(record.number));
    if (record.first) line(text, "first", "yes");
    if (record.locked) line(text, "locked", "yes");
    if (!record.label.empty()) line(text, "label", record.label);
    line(text, "version", record.version.empty() ? VARLECK_VERSION : record.version);
    if (record.hashed) line(text, "hashes", "xxh3-128");
    line(text, "complete", record.complete ? "yes" : "no");
    if (!record.complete) line(text, "reason", record.reason);
    line(text, "files", std::to_string(record.files.size()));
    line(text, "bytes", std::to_string(recorded_bytes(record)));
    for (const RecordedFile& file : record.files) {
        std::string value = std::to_string(file.size) + " ";
        if (record.hashed)
            value += utc_text(file.written) + " " + content_hash_text(file.hash) + " ";
        line(text, "file", value + utf8_text(file.path.native()));
    }
    return text;
}

std::string record_with_first(const std::string& text) {
    // "first" stands after note and number, before every key that follows them.
    constexpr std::string_view later[] = {
        "locked: ", "label: ", "version: ", "hashes: ", "complete: ",
        "reason: ", "files: ", "bytes: ",   "file: "};
    for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size();
         at = text.find('\n', at + 1)) {
        std::string_view rest(text.data() + at + 1, text.size() - at - 1);
        for (std::string_view key : later) {
            if (!rest.starts_with(key)) continue;
            bool crlf = at > 0 && text[at - 1] == '\r';
            return text.substr(0, at + 1) + (crlf ? "first: yes\r\n" : "first: yes\n") +
                   std::string(rest);
        }
    }
    return {};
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
            entry.path, utf8_text(entry.path.filename().native()), false, false, {}, false, {}};
        backup.readable = read_record(entry.path, backup.record, backup.refusal);
        backup.has_record = backup.readable || platform_file_exists(entry.path / record_file_name);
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

const FoundBackup* first_backup(const std::vector<FoundBackup>& backups) {
    const FoundBackup *marked = nullptr, *oldest = nullptr;
    for (const FoundBackup& backup : backups) {
        if (!backup.readable || !backup.record.complete || backup.partial) continue;
        if (backup.record.first && (!marked || made_before(backup, *marked))) marked = &backup;
        if (backup.record.note.empty() && (!oldest || made_before(backup, *oldest)))
            oldest = &backup;
    }
    return marked ? marked : oldest;
}

BackupTotals total_of_backups(const Path& backups) {
    BackupTotals totals{};
    for (const FoundBackup& backup : found_backups(backups)) {
        if (!backup.readable || !backup.record.complete || backup.partial) continue;
        ++totals.count;
        totals.bytes += recorded_bytes(backup.record);
    }
    return totals;
}
