#include "text/texts.h"

#include "text/language_table.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Tests check that every key is unique and every text there.
const TextInfo text_table[text_count] = {
#define TEXT_ROW(id, key, english, where, ...) {key, english, where, __VA_ARGS__},
#include "text/texts.inc"
#undef TEXT_ROW
};

namespace {

// Whether `key` is `id` with a dot for its first underscore, as "row.opacity" is row_opacity's.
// A row names its text twice, by id and by key, so that an id moved onto another row's text
// stops the build here.
constexpr bool key_names_id(std::string_view key, std::string_view id) {
    size_t dot = id.find('_');
    return dot != std::string_view::npos && key.size() == id.size() && key[dot] == '.' &&
           key.substr(0, dot) == id.substr(0, dot) && key.substr(dot + 1) == id.substr(dot + 1);
}

#define TEXT_ROW(id, key, ...)                                                                     \
    static_assert(key_names_id(key, #id), "TextId::" #id " has the key " key ", not its own");
#include "text/texts.inc"
#undef TEXT_ROW

// The texts of the language in use; each null one is English.
struct CurrentTexts {
    // Each language put in place, never freed (text() hands out pointers into them); the last
    // is the one in use.
    std::vector<std::unique_ptr<std::string[]>> owned;
    // By TextId, as text_table is. An entry is null for English, or points into the array that
    // `owned` took last; use_language rewrites every entry, so none is left over from the language
    // before.
    const char* shown[text_count];
    char decimal_mark;
    bool english; // no text replaced
};
// The empty second initializer makes every shown pointer null, so text() already answers in
// English before the first use_language.
CurrentTexts s_texts = {{}, {}, english.decimal_mark, true};

} // namespace

// There is no range check: `id` must name a text. TextId::count is one past the end of both
// arrays.
const char* text(TextId id) {
    size_t index = static_cast<size_t>(id);
    const char* shown = s_texts.shown[index];
    return shown ? shown : text_table[index].english;
}

// Every id is set anew, so going from one language to another needs no reset between them. The
// strings are copied, and `texts` may be destroyed after the call. Each call with texts adds an
// array of text_count strings for good, even for a language that was in use before; a call with
// null adds nothing and makes every entry English. The rooms of text_table are not applied here: a
// text is taken at the length it has.
void use_language(const LanguageTexts* texts, char decimal_mark) {
    s_texts.english = true;
    std::string* owned = nullptr;
    if (texts) {
        // The vector holds pointers to the arrays, not the strings themselves. When it grows, only
        // the pointers move and the strings stay where they are. That matters for short strings,
        // which the library may keep inside the string object: moving the object would break each
        // pointer that c_str() gave for it.
        s_texts.owned.push_back(std::make_unique<std::string[]>(text_count));
        owned = s_texts.owned.back().get();
    }
    for (size_t id = 0; id < text_count; ++id) {
        // Copied before the next line takes its c_str(), so the pointer leads into our own array
        // and not into the caller's.
        if (owned) owned[id] = texts->text[id];
        // An empty string means "not given" and becomes null, which text() turns into English. A
        // language that gives "row.lock" but leaves "row.undo" empty thus shows its own word for
        // the first and "Undo: back to the scores at load" for the second.
        s_texts.shown[id] = owned && !owned[id].empty() ? owned[id].c_str() : nullptr;
        // One replaced text is enough to make this false for the rest of the loop. What counts is
        // that a text was given, not that it differs: a language whose "Lock" is also "Lock" is
        // not English here, while one with nothing but empty texts is.
        s_texts.english = s_texts.english && !s_texts.shown[id];
    }
    // Taken as passed, with or without texts: null texts do not bring back English's mark by
    // themselves, so the caller passes it too.
    s_texts.decimal_mark = decimal_mark;
}

char decimal_mark() {
    return s_texts.decimal_mark;
}

// Answers from the flag that use_language worked out, without going through the texts again.
bool english_in_use() {
    return s_texts.english;
}

// Counts characters by their first bytes, in one pass and without decoding. For "aéb" and a count
// of 2: a at byte 0 is the first, é at byte 1 the second, byte 2 belongs to é and is skipped, and
// b at byte 3 finds two before it, so the answer is 3. With a count of 3 the text ends first and
// the answer is npos, which tells the caller that nothing has to be cut. A count of 0 gives 0 for
// any well-formed text that is not empty.
size_t after_characters(std::string_view utf8, size_t count) {
    size_t characters = 0;
    for (size_t at = 0; at < utf8.size(); ++at) {
        // Bytes of the form 10xxxxxx continue a character and do not start one. The cast keeps the
        // test independent of whether char is signed.
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) continue;
        // The comparison takes the number of characters before this one, and the increment then
        // counts this one.
        if (characters++ == count) return at;
    }
    return std::string_view::npos;
}

namespace {
// The length of the longest start of `utf8` within `size` bytes that ends between characters.
size_t whole_characters(std::string_view utf8, size_t size) {
    // Also keeps the loop below within bounds: past this line `size` is less than utf8.size(), so
    // utf8[size], the first byte left out, can be read.
    if (utf8.size() <= size) return utf8.size();
    // Back off to the start of the character that does not fit.
    while (size > 0 && (static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80) --size;
    // For "a…" (four bytes) and a size of 3, byte 3 and byte 2 continue the ellipsis and byte 1
    // starts it, so the result is 1: the "a" alone. A size that already falls between two
    // characters is kept, and 0 comes out when not even the first one fits.
    return size;
}
} // namespace

// The buffers must not overlap, as memcpy copies them. Bytes of `out` after the terminator keep
// what they held.
void copy_text(char* out, size_t size, const char* utf8) {
    // Without room for a terminator nothing is written. The test has to come first: size - 1 would
    // wrap round to the largest size_t and the copy would run past `out`.
    if (size == 0) return;
    // One byte is held back for the terminator, so a buffer of 16 takes at most 15 bytes of text.
    size_t length = whole_characters(utf8, size - 1);
    std::memcpy(out, utf8, length);
    out[length] = '\0';
}

// Goes through the text once, from brace to brace, and appends the pieces to a buffer within the
// result, so nothing is allocated. With name "Jason" and count "1", "{name}, warning {count} of 2"
// becomes "Jason, warning 1 of 2". Values go straight to the result and are not searched again: a
// backup's folder with braces in its name appears as it is. The names and values listed must not
// be null, as strlen reads them.
FilledText filled(TextId id, const Placeholder* placeholders, size_t count) {
    FilledText result{};
    const char* from = text(id);
    size_t length = 0;
    // Each piece goes through here, and this keeps `length` at 255 or less: the room left is 256 -
    // 1 - length, which therefore cannot wrap below zero. A piece that does not fit is shortened,
    // not refused.
    auto append = [&](const char* piece, size_t size) {
        // Never half a character.
        size = whole_characters({piece, size}, sizeof result.text - 1 - length);
        std::memcpy(result.text + length, piece, size);
        length += size;
    };
    // Every pass either ends the loop or moves `from` past at least one brace, so it ends for any
    // text, one with unpaired braces too.
    while (*from) {
        const char* brace = std::strchr(from, '{');
        if (!brace) {
            append(from, std::strlen(from));
            break;
        }
        append(from, static_cast<size_t>(brace - from));
        // Null when no brace closes this one. The search below then does not start, and the open
        // brace is written as plain text.
        const char* end = std::strchr(brace, '}');
        const Placeholder* match = nullptr;
        // The first match ends the search, so of two placeholders with the same name the earlier
        // one counts.
        for (size_t i = 0; end && i < count && !match; ++i) {
            size_t name_length = std::strlen(placeholders[i].name);
            // The lengths must agree before the bytes are compared. For "{name}" the closing brace
            // is 5 bytes after the opening one, and 5 - 1 = 4 is the length of "name"; a listed
            // "name" therefore does not match "{names}", and memcmp stays between the braces.
            if (static_cast<size_t>(end - brace - 1) == name_length &&
                std::memcmp(brace + 1, placeholders[i].name, name_length) == 0)
                match = &placeholders[i];
        }
        if (match) {
            append(match->value, std::strlen(match->value));
            from = end + 1;
        } else {
            // Only the brace is written, not everything up to `end`, because a real placeholder
            // may begin in between. In "{x {name}" the first brace finds "x {name" as its name and
            // has no match; going on right after it still finds and fills {name}.
            append(brace, 1);
            from = brace + 1;
        }
    }
    // `length` is at most 255, so this is within the buffer even when the text was cut.
    result.text[length] = '\0';
    return result;
}
