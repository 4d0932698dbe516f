#include "text/language_file.h"

#include "text/text.h"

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

// The translated text as it fits `room` characters: whole, or its first room - 1 characters and
// "…".
std::string within_room(std::string_view translated, size_t room) {
    if (room == 0 || after_characters(translated, room) == std::string_view::npos)
        return std::string(translated);
    return std::string(translated.substr(0, after_characters(translated, room - 1))) +
           "\xE2\x80\xA6";
}

} // namespace

void read_language_file(std::string_view bytes, LanguageTexts& texts,
                        std::vector<LanguageFileProblem>& problems, bool cut_to_room) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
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
        std::string taken =
            cut_to_room ? within_room(value, text_table[id].room) : std::string(value);
        // A cut may take a placeholder with it: then the text says too little to be used.
        if (!missing_placeholder(id, taken).empty()) {
            problem(std::string("the text of ") + text_table[id].key +
                    " is too long for its place");
            continue;
        }
        texts.text[id] = std::move(taken);
    }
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
