#include "backup/backup_record.h"

#include "text/text.h"

#include <varleck_version.h> // generated from the project's version

#include <cstdint>
#include <cstdio>

namespace {

void line(std::string& text, const char* key, const std::string& value) {
    text += key;
    text += ": ";
    text += value;
    text += "\r\n";
}

// The value of a "key: value" line of `text`; empty when there is none.
std::string value_of(const std::string& text, const std::string& key) {
    std::string wanted = key + ": ";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, wanted.size(), wanted) == 0)
            return text.substr(at + wanted.size(), end - at - wanted.size());
        at = end + 2;
    }
    return {};
}

// The digits' number, by hand: the C library's parsers bring its locale tables into the DLL.
// Stops at the first other character and at what no file system holds.
uint64_t whole_number(const std::string& digits) {
    uint64_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9' || number > (UINT64_MAX - 9) / 10) break;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    return number;
}

} // namespace

bool is_backup_name(std::wstring_view name) {
    constexpr std::wstring_view shape = L"0000-00-00_000000";
    if (name.size() != shape.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        bool digit = name[i] >= L'0' && name[i] <= L'9';
        if (shape[i] == L'0' ? !digit : name[i] != shape[i]) return false;
    }
    return true;
}

uint64_t recorded_bytes(const BackupRecord& record) {
    uint64_t bytes = 0;
    for (const RecordedFile& file : record.files) bytes += file.size;
    return bytes;
}

std::string record_text(const BackupRecord& record) {
    char made[32];
    const LocalTime& t = record.made;
    std::snprintf(made, sizeof made, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);

    std::string text = "Varleck backup " + record.name + "\r\n";
    line(text, "saves", utf8_text(record.saves.native()));
    line(text, "game", utf8_text(record.game.native()));
    line(text, "made", made);
    line(text, "story", record.story);
    if (!record.note.empty()) line(text, "note", record.note);
    line(text, "version", VARLECK_VERSION);
    line(text, "complete", record.complete ? "yes" : "no");
    if (!record.complete) line(text, "reason", record.reason);
    line(text, "files", std::to_string(record.files.size()));
    line(text, "bytes", std::to_string(recorded_bytes(record)));
    for (const RecordedFile& file : record.files)
        line(text, "file", std::to_string(file.size) + " " + utf8_text(file.path.native()));
    return text;
}

bool write_record(const Path& backup_folder, const BackupRecord& record) {
    std::string text = record_text(record);
    return platform_create_file(backup_folder / record_file_name, text.data(), text.size());
}

RecordSummary read_record_summary(const Path& backup_folder) {
    std::string text;
    std::error_code error;
    if (!platform_read_file(backup_folder / record_file_name, text, record_limit, error)) return {};
    return {true, value_of(text, "complete") == "yes", whole_number(value_of(text, "bytes"))};
}

BackupTotals total_of_backups(const Path& backups) {
    BackupTotals totals{};
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(backups, entries, error)) return totals;
    for (const FolderEntry& entry : entries) {
        if (!entry.is_folder || entry.is_link) continue;
        RecordSummary record = read_record_summary(entry.path);
        if (!record.complete) continue;
        ++totals.count;
        totals.bytes += record.bytes;
    }
    return totals;
}
