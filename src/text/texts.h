#pragma once
// Every text a player reads on the screen or in a notification, by id, in one table with the
// English text as the default. The log, Varleck.ini's keys and values and the template never go
// through it: they stay English, byte for byte.
//
// A text that carries a value names it with a placeholder of our own, {name}, {value} or
// {count}, filled by plain substitution: a text is never used as a format.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Each row of texts.inc, in the list's order.
enum class TextId : uint16_t {
#define TEXT_ROW(id, ...) id,
#include "text/texts.inc"
#undef TEXT_ROW
    count
};
constexpr size_t text_count = static_cast<size_t>(TextId::count);

// A text's rooms count it filled at its longest (language_file.h at_its_longest); a player's
// text beyond one is cut with "…".
struct TextInfo {
    const char* key;     // in a language file: "menu.title"
    const char* english; // the default
    const char* where;   // where it is shown and how much room it has, for translators
    uint16_t room;       // characters at most
    // Bytes at most, where the VISE page holds the text in fewer bytes than its characters may
    // take (its status line, a tooltip, a label, its description, an option); 0 where only the
    // characters count.
    uint16_t bytes = 0;
};
// By TextId: texts.inc's rows.
extern const TextInfo text_table[text_count];

// The text in the player's language.
const char* text(TextId id);

// The texts on the screen from now on: `texts` where it gives one, English for the rest. Also
// the mark that numbers on the screen write before their decimals ('.' or ','). No texts and
// English's mark (language_table.h): English. At script start, before the first frame, and
// when the player picks another language. Every text that text() ever handed out stays valid
// as long as the library, an earlier language's too: VISE Menu keeps the page's texts.
struct LanguageTexts {
    std::string text[text_count]; // by TextId; an empty one is not given
};
void use_language(const LanguageTexts* texts, char decimal_mark);
// The mark the screen's numbers write before their decimals.
char decimal_mark();
// Whether every text is English.
bool english_in_use();

// The text with each "{name}" of `names` replaced by its value, cut to fit `size` bytes
// (never within a UTF-8 sequence); a placeholder not listed stays as it is.
struct FilledText {
    char text[256];
};
struct Placeholder {
    const char* name; // without the braces
    const char* value;
};
FilledText filled(TextId id, const Placeholder* placeholders, size_t count);

// Where the character after the first `count` characters of `utf8` begins; npos when it has no
// more than `count`.
size_t after_characters(std::string_view utf8, size_t count);

// Copies `utf8` into `out` of `size` bytes, cut where it does not fit, never within a UTF-8
// sequence; always terminated.
void copy_text(char* out, size_t size, const char* utf8);
template <size_t size> void copy_text(char (&out)[size], const char* utf8) {
    copy_text(out, size, utf8);
}
inline FilledText filled(TextId id, Placeholder placeholder) {
    return filled(id, &placeholder, 1);
}
