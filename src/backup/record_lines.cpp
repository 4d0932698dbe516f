// The lines of a backup's record, in one table that writes them, reads them and places them:
// the one reader of records too, which the plug-in's numbering and retention and the restore
// program's list and restore all trust a record only as far as.

#include "backup/backup_record.h"

#include "host/time_text.h"
#include "text/text.h"

#include <varleck_version.h> // generated from the project's version

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What Windows takes as a name of a file or folder, and reads as no other: no separator,
// stream or wildcard, no control character, no device name with or without an extension. A
// name that ends in a dot or a space is a name of its own (NTFS keeps it; a share, WSL or any
// \\?\ tool makes one): every path reaches Windows in its extended form, which keeps it.
bool is_plain_name(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
            return false;
    std::wstring base(name.substr(0, name.find(L'.')));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (base == device) return false;
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
        ((base[3] >= L'0' && base[3] <= L'9') || base[3] == L'\u00b9' || base[3] == L'\u00b2' ||
         base[3] == L'\u00b3'))
        return false;
    return true;
}

// A path of plain names below the saves folder.
bool is_relative_path(std::wstring_view path) {
    if (path.empty()) return false;
    for (size_t at = 0;;) {
        size_t end = path.find_first_of(L"\\/", at);
        if (!is_plain_name(path.substr(at, end == std::wstring_view::npos ? end : end - at)))
            return false;
        if (end == std::wstring_view::npos) return true;
        at = end + 1;
    }
}

// A full path of a folder below a root: C:\... or \\server\share\... (in the native build,
// /...), no device path (\\?\, \\.\), no part that Windows reads as another.
bool is_saves_path(std::wstring_view path) {
    std::wstring_view rest;
    bool letter = path.size() > 3 &&
                  ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (Path::separator == L'/' && path.size() > 1 && path[0] == L'/') {
        rest = path.substr(1);
    } else if (letter && path[1] == L':' && path[2] == L'\\') {
        rest = path.substr(3);
    } else if (path.starts_with(L"\\\\") && path.size() > 2 && path[2] != L'?' && path[2] != L'.') {
        rest = path.substr(2); // the server and the share are names like the rest
    } else {
        return false;
    }
    if (rest.ends_with(Path::separator)) rest.remove_suffix(1);
    return is_relative_path(rest);
}

// Fields of digits at the places of the zeros in `shape`, every other character as it is there.
template <size_t count>
bool parse_fields(std::string_view text, std::string_view shape, int (&fields)[count]) {
    if (text.size() != shape.size()) return false;
    size_t field = 0;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] != '0') {
            if (text[i] != shape[i]) return false;
            continue;
        }
        if (text[i] < '0' || text[i] > '9') return false;
        if (i == 0 || shape[i - 1] != '0') fields[field++] = 0;
        fields[field - 1] = fields[field - 1] * 10 + (text[i] - '0');
    }
    return field == count;
}

bool is_date_and_time(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 &&
           minute < 60 && second < 60;
}

bool parse_made(std::string_view text, LocalTime& t) {
    int f[6];
    if (!parse_fields(text, "0000-00-00 00:00:00", f)) return false;
    t = {f[0], f[1], f[2], f[3], f[4], f[5]};
    return is_date_and_time(f[0], f[1], f[2], f[3], f[4], f[5]);
}

bool parse_utc(std::string_view text, UtcTime& t) {
    int f[6];
    if (!parse_fields(text, "0000-00-00T00:00:00Z", f)) return false;
    t = {f[0], f[1], f[2], f[3], f[4], f[5]};
    return is_date_and_time(f[0], f[1], f[2], f[3], f[4], f[5]);
}

// Takes the word before the first blank off the front of `text`; false when there is no blank.
bool next_word(std::string_view& text, std::string_view& word) {
    size_t space = text.find(' ');
    if (space == std::string_view::npos) return false;
    word = text.substr(0, space);
    text.remove_prefix(space + 1);
    return true;
}

bool wide_text(std::string_view bytes, std::wstring& wide) {
    if (is_ascii(bytes)) {
        wide.assign(bytes.begin(), bytes.end());
        return true;
    }
    std::u16string units;
    if (!decoded_utf8(bytes, units)) return false;
    wide.assign(units.begin(), units.end());
    return true;
}

// Longer than any path Windows takes, written in UTF-8 with its key.
constexpr size_t longest_line = 32767 * 3 + 64;

std::string utc_text(const UtcTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

using Value = std::optional<std::string>;
Value yes_if(bool set) {
    return set ? Value("yes") : std::nullopt;
}
Value text_if(const std::string& text) {
    return text.empty() ? std::nullopt : Value(text);
}

} // namespace

// In the order the record holds them; "file" lines, which may hold anything, come after.
constexpr RecordLine record_lines[] = {
    {"saves", true, [](const BackupRecord& r) -> Value { return utf8_text(r.saves.native()); },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         // Read as Windows reads it: a player may have written "/", a doubled separator or a
         // "." part by hand.
         std::wstring wide;
         Path normal;
         if (!wide_text(value, wide) || !normal_full_path(Path(wide), normal) ||
             !is_saves_path(normal.native()))
             return false;
         r.saves = normal;
         return true;
     },
     "is not a full path of a folder"},
    {"game", false, [](const BackupRecord& r) -> Value { return utf8_text(r.game.native()); },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         std::wstring wide;
         wide_text(value, wide);
         r.game = Path(wide);
         return true;
     },
     ""},
    {"made", true,
     [](const BackupRecord& r) -> Value { return time_text(r.made, TimeForm::readable).text; },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         return parse_made(value, r.made);
     },
     "is not a date and time"},
    {"story", false, [](const BackupRecord& r) -> Value { return r.story; },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         r.story = value;
         return true;
     },
     ""},
    {"note", false, [](const BackupRecord& r) { return text_if(r.note); },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         r.note = value;
         return true;
     },
     ""},
    {"number", false,
     [](const BackupRecord& r) -> Value {
         return r.number ? Value(std::to_string(r.number)) : std::nullopt;
     },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         return parse_number(value, UINT64_MAX / 2, r.number) && r.number != 0;
     },
     "is not a number from 1"},
    {"first", false, [](const BackupRecord& r) { return yes_if(r.first); },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         return (r.first = value == "yes");
     },
     "is not yes"},
    {"locked", false, [](const BackupRecord& r) { return yes_if(r.locked); },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         return (r.locked = value == "yes");
     },
     "is not yes"},
    {"label", false, [](const BackupRecord& r) { return text_if(r.label); },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         r.label = value;
         return true;
     },
     ""},
    {"version", false,
     [](const BackupRecord& r) -> Value {
         return r.version.empty() ? std::string(VARLECK_VERSION) : r.version;
     },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         r.version = value;
         return true;
     },
     ""},
    {"hashes", false,
     [](const BackupRecord& r) { return r.hashed ? Value("xxh3-128") : std::nullopt; },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         return (r.hashed = value == "xxh3-128");
     },
     "names hashes of another kind"},
    {"complete", true, [](const BackupRecord& r) -> Value { return r.complete ? "yes" : "no"; },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         r.complete = value == "yes";
         return value == "yes" || value == "no";
     },
     "is neither yes nor no"},
    {"reason", false,
     [](const BackupRecord& r) { return r.complete ? std::nullopt : Value(r.reason); },
     [](std::string_view value, BackupRecord& r, RecordCounts&) {
         r.reason = value;
         return true;
     },
     ""},
    {"files", true, [](const BackupRecord& r) -> Value { return std::to_string(r.files.size()); },
     [](std::string_view value, BackupRecord&, RecordCounts& counted) {
         return parse_number(value, SIZE_MAX, counted.files);
     },
     "is not a count"},
    {"bytes", true,
     [](const BackupRecord& r) -> Value { return std::to_string(recorded_bytes(r)); },
     [](std::string_view value, BackupRecord&, RecordCounts& counted) {
         return parse_number(value, UINT64_MAX, counted.bytes);
     },
     "is not a size"},
};
const size_t record_line_count = std::size(record_lines);

bool parse_number(std::string_view text, uint64_t largest, uint64_t& number) {
    if (text.empty() || text.size() > 20) return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (number > (largest - digit) / 10) return false;
        number = number * 10 + digit;
    }
    return true;
}

std::string record_text(const BackupRecord& record) {
    std::string text = "Varleck backup " + record.name + "\r\n";
    for (const RecordLine& line : record_lines)
        if (Value value = line.write(record))
            text += std::string(line.key) + ": " + *value + "\r\n";
    for (const RecordedFile& file : record.files) {
        text += "file: " + std::to_string(file.size) + " ";
        if (record.hashed)
            text += utc_text(file.written) + " " + content_hash_text(file.hash) + " ";
        text += utf8_text(file.path.native()) + "\r\n";
    }
    return text;
}

bool parse_record(const std::string& text, BackupRecord& record, std::string& refusal) {
    record = {};
    auto refuse = [&](size_t line_number, const std::string& why) {
        refusal = "the record is not sound: line " + std::to_string(line_number) + " " + why;
        return false;
    };
    if (text.empty()) return refuse(1, "is missing");
    if (!text.ends_with('\n'))
        return refuse(1 + std::count(text.begin(), text.end(), '\n'),
                      "has no end: the file was cut");
    std::set<std::string> seen;
    RecordCounts counted;
    size_t number = 0;
    // The file lines are read once the record's form is known, from its hashes line.
    std::vector<std::pair<size_t, std::string_view>> file_lines;
    std::u16string units; // the text of a line past ASCII, for its check alone
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > longest_line) return refuse(number, "is too long");
        if (!is_ascii(line) && !decoded_utf8(line, units)) return refuse(number, "is not UTF-8");
        if (number == 1) {
            constexpr std::string_view head = "Varleck backup ";
            if (!line.starts_with(head)) return refuse(1, "is not \"Varleck backup NAME\"");
            record.name = line.substr(head.size());
            continue;
        }
        size_t colon = line.find(": ");
        if (colon == std::string_view::npos) return refuse(number, "is not \"key: value\"");
        std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 2);
        if (key == "file") {
            file_lines.emplace_back(number, value);
            continue;
        }
        if (!seen.insert(std::string(key)).second)
            return refuse(number, "repeats " + std::string(key));
        auto known = std::find_if(std::begin(record_lines), std::end(record_lines),
                                  [&](const RecordLine& each) { return each.key == key; });
        if (known != std::end(record_lines) && !known->read(value, record, counted))
            return refuse(number, known->refusal);
        // Other keys are of a later version, and say nothing of what is copied.
    }
    for (const RecordLine& line : record_lines)
        if (line.required && !seen.count(std::string(line.key)))
            return refuse(number, "ends without " + std::string(line.key));
    std::set<std::wstring> names;
    uint64_t sum = 0;
    record.files.reserve(file_lines.size());
    for (auto [line_number, value] : file_lines) {
        // SIZE PATH, or SIZE TIME HASH PATH: a path may hold blanks, a size, time or hash none.
        std::string_view word, path = value;
        RecordedFile file{};
        if (!next_word(path, word) || !parse_number(word, largest_file_size, file.size))
            return refuse(line_number, "has no size that a file can have");
        if (record.hashed && (!next_word(path, word) || !parse_utc(word, file.written)))
            return refuse(line_number, "has no time of the file");
        if (record.hashed && (!next_word(path, word) || !parse_content_hash(word, file.hash)))
            return refuse(line_number, "has no hash of the file");
        std::wstring wide;
        if (!wide_text(path, wide) || !is_relative_path(wide))
            return refuse(line_number, "names a file outside the saves folder");
        file.path = Path(std::move(wide));
        if (!names.insert(comparable(file.path)).second)
            return refuse(line_number, "names a file a second time");
        if (sum > UINT64_MAX - file.size) return refuse(line_number, "makes the bytes overflow");
        sum += file.size;
        record.files.push_back(std::move(file));
    }
    if (counted.files != record.files.size())
        return refuse(number, "ends with other files than it counts");
    if (counted.bytes != sum) return refuse(number, "ends with other bytes than its files hold");
    refusal.clear();
    return true;
}

bool read_record(const Path& backup_folder, BackupRecord& record, std::string& refusal,
                 bool* unread) {
    std::string text;
    std::error_code error;
    if (unread) *unread = false;
    if (!platform_read_file(backup_folder / record_file_name, text, record_limit, error)) {
        bool missing = platform_is_not_found(error);
        if (unread) *unread = !missing;
        refusal = missing ? std::string("it has no record: it is no backup to rely on")
                          : "its record cannot be read (" + platform_error_text(error) + ")";
        return false;
    }
    return parse_record(text, record, refusal);
}
