#include "text/language_file.h"

#include "text/text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t longest_line = 2000;

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

// The id of a key of the table; text_count when there is none.
size_t id_of(std::string_view key) {
    for (size_t id = 0; id < text_count; ++id)
        if (key == text_table[id].key) return id;
    return text_count;
}

// The first placeholder of the English text that `translated` lacks; empty when it has them all.
std::string missing_placeholder(size_t id, std::string_view translated) {
    std::string_view english = text_table[id].english;
    for (size_t open = english.find('{'); open != std::string_view::npos;
         open = english.find('{', open + 1)) {
        size_t close = english.find('}', open);
        if (close == std::string_view::npos) break;
        std::string_view placeholder = english.substr(open, close - open + 1);
        if (translated.find(placeholder) == std::string_view::npos) return std::string(placeholder);
    }
    return {};
}

size_t characters(std::string_view utf8) {
    size_t count = 0;
    for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// What fills a placeholder of a text at its longest: a value as it is written at its longest,
// or the longer of two texts of the language.
struct LongestValue {
    TextId text;
    const char* placeholder; // without the braces
    const char* written;     // null: the longer of `either` and `or_else`
    TextId either = TextId::count, or_else = TextId::count;
};
// A backup's folder is named by the second it was made in, with a number from 2 where that
// second has one already.
constexpr const char* longest_backup_name = "2026-12-20_210509-99";
// Every placeholder of the table's texts: a warning's count, a count of old backups (four
// digits), a backup's folder, a score as format_score writes it (the relationship's from 0 to
// 100, a profile's from -100), and the names.
constexpr LongestValue longest_values[] = {
    {TextId::status_character_locked, "name", nullptr, TextId::name_jason, TextId::name_lucia},
    {TextId::status_character_warning, "name", nullptr, TextId::name_jason, TextId::name_lucia},
    {TextId::status_character_warning, "count", "2"},
    {TextId::status_character_locked_warning, "name", nullptr, TextId::name_jason,
     TextId::name_lucia},
    {TextId::status_character_locked_warning, "count", "2"},
    {TextId::message_next_backup_removes, "count", "9999"},
    {TextId::message_backed_up, "name", longest_backup_name},
    {TextId::message_story_keeps_relationship, "value", "100"},
    {TextId::message_changed_after_backup, "name", longest_backup_name},
    {TextId::message_change_not_kept, "name", nullptr, TextId::name_jason_profile,
     TextId::name_lucia_profile},
    {TextId::message_change_not_kept, "value",
     "\xE2\x88\x92"
     "100"},
};

std::string_view in_language(size_t id, const LanguageTexts& texts) {
    return texts.text[id].empty() ? std::string_view(text_table[id].english) : texts.text[id];
}

// Whether `text` of `id`, filled at its longest, fits its rooms.
bool fits(size_t id, std::string_view text, const LanguageTexts& texts) {
    const TextInfo& info = text_table[id];
    std::string longest = at_its_longest(static_cast<TextId>(id), text, texts);
    return (info.room == 0 || characters(longest) <= info.room) &&
           (info.bytes == 0 || longest.size() <= info.bytes);
}

// What of `room` is left to a text as written, whose values make it `filled` long where it is
// `written` long, once `ellipsis` is taken; none when they take it all.
size_t left_of(size_t room, size_t filled, size_t written, size_t ellipsis) {
    return room + written > filled + ellipsis ? room + written - filled - ellipsis : 0;
}

// `text` of `id` as it fits its rooms, filled at its longest: whole, or cut at a character
// boundary to end in "…".
std::string within_rooms(size_t id, std::string_view text, const LanguageTexts& texts) {
    if (fits(id, text, texts)) return std::string(text);
    const TextInfo& info = text_table[id];
    std::string longest = at_its_longest(static_cast<TextId>(id), text, texts);
    // A cut that keeps every placeholder keeps what their values add.
    size_t end = text.size();
    if (info.room != 0) {
        size_t kept = left_of(info.room, characters(longest), characters(text), 1);
        end = std::min(end, after_characters(text, kept));
    }
    if (info.bytes != 0) {
        size_t bytes = left_of(info.bytes, longest.size(), text.size(), 3);
        if (bytes < end) {
            end = bytes;
            while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        }
    }
    return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
}

// Of the names that fill `id` (a character's, a profile's), the longest one that the file
// gives; text_count when it gives none.
size_t longest_given_name(size_t id, const LanguageTexts& read, const size_t* given_on) {
    size_t longest = text_count;
    for (const LongestValue& value : longest_values) {
        if (static_cast<size_t>(value.text) != id || value.written) continue;
        for (TextId name : {value.either, value.or_else}) {
            auto n = static_cast<size_t>(name);
            if (given_on[n] != 0 && (longest == text_count ||
                                     characters(read.text[n]) > characters(read.text[longest])))
                longest = n;
        }
    }
    return longest;
}

// A player's texts, `read` from a file over `beneath`, as their places hold them; `given_on`
// the line of each text the file gives (0: none). The texts without a placeholder are cut to
// their rooms first. A name that the file gives must then leave room in each text it fills that
// the file does not give: the longest one is left out until that text fits. Last, each text with
// a placeholder that the file gives is cut to its room, filled with the names as they are now.
// A cut that would take a placeholder with it leaves the text out.
void fit_to_rooms(LanguageTexts& read, size_t* given_on, const LanguageTexts& beneath,
                  std::vector<LanguageFileProblem>& problems, size_t first_problem) {
    auto leave_out = [&](size_t id, const std::string& why) {
        // Among the file's other problems, in the order of the lines.
        auto place = std::upper_bound(
            problems.begin() + static_cast<std::ptrdiff_t>(first_problem), problems.end(),
            given_on[id],
            [](size_t line, const LanguageFileProblem& problem) { return line < problem.line; });
        problems.insert(place,
                        {given_on[id], std::string("the text of ") + text_table[id].key + why});
        read.text[id] = beneath.text[id];
        given_on[id] = 0;
    };
    auto cut_given = [&](bool with_placeholder) {
        for (size_t id = 0; id < text_count; ++id) {
            if (given_on[id] == 0 ||
                (std::strchr(text_table[id].english, '{') != nullptr) != with_placeholder)
                continue;
            std::string taken = within_rooms(id, read.text[id], read);
            if (!missing_placeholder(id, taken).empty())
                leave_out(id, " is too long for its place");
            else
                read.text[id] = std::move(taken);
        }
    };
    cut_given(false);
    for (size_t id = 0; id < text_count; ++id) {
        while (given_on[id] == 0 && !fits(id, in_language(id, read), read)) {
            size_t name = longest_given_name(id, read, given_on);
            if (name == text_count) break;
            leave_out(name, std::string(" is too long for ") + text_table[id].key);
        }
    }
    cut_given(true);
}

} // namespace

std::string at_its_longest(TextId id, std::string_view text, const LanguageTexts& texts) {
    std::string filled;
    size_t at = 0;
    for (size_t open; (open = text.find('{', at)) != std::string_view::npos;) {
        size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        std::string_view placeholder = text.substr(open + 1, close - open - 1);
        const LongestValue* longest = nullptr;
        for (const LongestValue& value : longest_values)
            if (value.text == id && placeholder == value.placeholder) longest = &value;
        filled += text.substr(at, open - at);
        if (!longest) {
            filled += '{';
            at = open + 1;
            continue;
        }
        if (longest->written) {
            filled += longest->written;
        } else {
            std::string_view either = in_language(static_cast<size_t>(longest->either), texts);
            std::string_view or_else = in_language(static_cast<size_t>(longest->or_else), texts);
            filled += characters(or_else) > characters(either) ? or_else : either;
        }
        at = close + 1;
    }
    return filled += text.substr(at);
}

void read_language_file(std::string_view bytes, LanguageTexts& texts,
                        std::vector<LanguageFileProblem>& problems, bool cut_to_room) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    LanguageTexts read = texts;
    size_t given_on[text_count] = {};
    size_t first_problem = problems.size();
    size_t number = 0;
    while (!bytes.empty()) {
        size_t end = bytes.find_first_of("\r\n");
        std::string_view line = bytes.substr(0, end);
        if (end == std::string_view::npos) {
            bytes = {};
        } else {
            bytes.remove_prefix(end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1));
        }
        ++number;
        auto problem = [&](std::string what) { problems.push_back({number, std::move(what)}); };
        if (line.size() > longest_line) {
            problem("the line is longer than 2000 bytes");
            continue;
        }
        std::string_view content = trimmed(line);
        if (content.empty() || content.front() == ';') continue;
        std::u16string ignored;
        if (!decoded_utf8(content, ignored)) {
            problem("the line is not UTF-8");
            continue;
        }
        size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            problem("the line has no \"=\"");
            continue;
        }
        std::string_view key = trimmed(content.substr(0, equals));
        std::string_view value = trimmed(content.substr(equals + 1));
        size_t id = id_of(key);
        if (id == text_count) {
            // Keys are ASCII in the table; an odd one is named only as far as it is printable.
            std::string shown;
            for (char c : key.substr(0, 40)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
            problem("there is no text " + shown);
            continue;
        }
        if (value.empty()) {
            problem(std::string("the text of ") + text_table[id].key + " is empty");
            continue;
        }
        if (std::string lacking = missing_placeholder(id, value); !lacking.empty()) {
            problem(std::string("the text of ") + text_table[id].key + " lacks " + lacking);
            continue;
        }
        read.text[id] = value;
        given_on[id] = number;
    }
    // The rooms want the whole file: a name may come after the texts it fills.
    if (cut_to_room) fit_to_rooms(read, given_on, texts, problems, first_problem);
    texts = std::move(read);
}

bool is_utf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
    size_t zeros[2] = {0, 0};
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++zeros[i % 2];
    const size_t places[2] = {(bytes.size() + 1) / 2, bytes.size() / 2};
    // A zero in the other half would be a character U+xx00, which text hardly has; a binary
    // file has zeros in both.
    for (size_t half : {0, 1}) {
        size_t other = 1 - half;
        if (places[other] > 0 && 2 * zeros[half] > places[half] &&
            10 * zeros[other] <= places[other])
            return true;
    }
    return false;
}

const ShippedLanguage* shipped_language(std::string_view code) {
    for (size_t i = 0; i < shipped_language_count; ++i)
        if (code == shipped_languages[i].code) return &shipped_languages[i];
    return nullptr;
}

void read_shipped_language(const ShippedLanguage& language, LanguageTexts& texts) {
    const char* next = language.texts;
    for (std::string& text : texts.text) {
        text = next;
        next += text.size() + 1;
    }
}
