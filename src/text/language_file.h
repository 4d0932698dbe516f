#pragma once
// Language files: the shipped translations (src/text/languages/<code>.txt, compiled in as their
// texts alone) and a player's lang\<code>.txt in the data folder, in one format. UTF-8, one
// "key = text" a line (the keys of the text table), ";" starting a comment line, blank lines
// ignored; a byte order mark at the start, and CR LF, LF or CR line ends, are all taken.

#include "text/texts.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A line that was not taken, and why.
struct LanguageFileProblem {
    size_t line;
    std::string what;
};

// Reads `bytes` into `texts`: each text the file gives replaces the one there. A bad line (no
// "=", a key the table lacks, not UTF-8, no text, a line over 2,000 bytes, a text without a
// placeholder that the English has) is left out and named in `problems`, which come in the
// order of their lines; the rest is used. A text is never read as a format: "%s" in it is drawn
// as it is.
// With `cut_to_room` (a player's file; a shipped translation must fit as it is), a text that
// does not fit its rooms (TextInfo: characters, and bytes where it has those), filled at its
// longest (at_its_longest), is cut at a character boundary and ends in "…"; where the cut would
// take a placeholder with it, the text is left out. A name that fills other texts (a
// character's, a profile's) is left out where a text that the file does not give would not fit
// with it; the texts the file gives are cut to fit the names.
void read_language_file(std::string_view bytes, LanguageTexts& texts,
                        std::vector<LanguageFileProblem>& problems, bool cut_to_room = false);

// `text` as the text `id` of a language whose texts are `texts` (English where it gives none)
// is held to its rooms: each placeholder filled with the longest value it takes on the screen
// (a count, a score, a backup's folder, or the longer of the language's two names of the
// characters or of their profiles). A placeholder that `id` does not have stays as it is.
std::string at_its_longest(TextId id, std::string_view text, const LanguageTexts& texts);

// Whether a file's bytes are UTF-16 text, as Notepad saves "Unicode": a UTF-16 byte order mark
// at the start (FF FE or FE FF), or zero bytes in most of the even places or most of the odd
// ones and hardly any in the others, as letters have them in UTF-16 without a mark.
bool is_utf16(std::string_view bytes);

// The translations compiled into the plug-in: the languages the package ships besides English,
// each a line of the language table (language_table.h), in its order, with the texts of its
// src/text/languages/<code>.txt as read_language_file reads them, but without keys or comments
// (the build checks that the file gives each key once). The list that tests and the demo go
// through.
struct ShippedLanguage {
    const char* code;  // "de", "pt-br"
    const char* texts; // every text of the table, in TextId order, each ended by a '\0'
};
extern const ShippedLanguage shipped_languages[];
extern const size_t shipped_language_count;
// The shipped language of that code; null for English and for a code without one.
const ShippedLanguage* shipped_language(std::string_view code);
// Puts every text of `language` into `texts`.
void read_shipped_language(const ShippedLanguage& language, LanguageTexts& texts);
