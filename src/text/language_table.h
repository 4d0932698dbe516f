#pragma once
// What each language of the screen's texts is: the code that language= and lang\<code>.txt
// name, the Windows user interface languages that choose it for language=auto, and the mark
// its numbers write before their decimals. English, the text table's own (texts.h), is the
// first line; every other line has its translation in src/text/languages/<code>.txt, which the
// build compiles in (language_file.h) and refuses to build without.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

struct Language {
    const char* code; // lower case, a file name in lang\: "de", "pt-br"
    // Windows language identifiers (LANGID). One of a neutral sublanguage (0x0007: German)
    // stands for its language in every country; any other (0x0416: Portuguese, Brazil) for
    // itself alone. Unused places are 0.
    uint16_t windows[2];
    char decimal_mark; // '.' or ','
    const char* name;  // in its own language, as the settings page lists it
};

// In the order that every list of the languages follows, shipped_languages (language_file.h)
// too.
inline constexpr Language languages[] = {
    {"en", {0x0009}, '.', "English"},
    {"de", {0x0007}, ',', "Deutsch"},
    {"fr", {0x000C}, ',', "Fran\u00E7ais"},
    {"es", {0x000A}, ',', "Espa\u00F1ol"},
    {"it", {0x0010}, ',', "Italiano"},
    {"pt-br", {0x0416}, ',', "Portugu\u00EAs (Brasil)"}, // of Brazil only
    {"pl", {0x0015}, ',', "Polski"},
    {"ru", {0x0019}, ',', "\u0420\u0443\u0441\u0441\u043A\u0438\u0439"}, // Russian
};
inline constexpr size_t language_count = std::size(languages);
inline constexpr const Language& english = languages[0];
static_assert(std::string_view(english.code) == "en");

// The line of `code` (as the table writes it); null when none has it, as for a player's own
// language.
constexpr const Language* language_of(std::string_view code) {
    for (const Language& language : languages)
        if (code == language.code) return &language;
    return nullptr;
}

// Whether the Windows user interface language `ui` (a LANGID) names no language: its language
// is the neutral one, as LOCALE_CUSTOM_UI_DEFAULT (0x1400), which a display language installed
// as a language pack gives, and LOCALE_CUSTOM_UNSPECIFIED (0x1000) are. The tags of the
// preferred display languages (language_for_tag) then say which it is.
constexpr bool names_no_language(uint16_t ui) {
    return (ui & 0x3FF) == 0;
}

// The line that a language tag chooses ("de-AT", "pl-PL", "pt-BR"; any case): one whose code
// names the tag's language and, where the code names a country too ("pt-br"), that country, the
// first subtag of two letters after the language ("pt-Latn-BR" has a script between); null when
// none does ("pt-PT").
constexpr const Language* language_for_tag(std::string_view tag) {
    auto same = [](std::string_view given, std::string_view code) {
        if (given.size() != code.size()) return false;
        for (size_t i = 0; i < given.size(); ++i) {
            char c = given[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != code[i])
                return false;
        }
        return true;
    };
    std::string_view language = tag.substr(0, tag.find('-'));
    std::string_view subtags = tag.substr(language.size());
    for (const Language& line : languages) {
        std::string_view code = line.code;
        size_t dash = code.find('-');
        if (!same(language, code.substr(0, dash))) continue;
        if (dash == std::string_view::npos) return &line;
        for (std::string_view rest = subtags; !rest.empty();) {
            rest.remove_prefix(1);
            std::string_view subtag = rest.substr(0, rest.find('-'));
            rest.remove_prefix(subtag.size());
            if (subtag.size() == 2) {
                if (same(subtag, code.substr(dash + 1))) return &line;
                break;
            }
        }
    }
    return nullptr;
}

// The line that the Windows user interface language `ui` (a LANGID) chooses: one that names
// that identifier itself before one that names its language; null when none does.
constexpr const Language* language_for_windows(uint16_t ui) {
    constexpr uint16_t primary_bits = 0x3FF;
    for (bool of_a_country : {true, false})
        for (const Language& language : languages)
            for (uint16_t id : language.windows) {
                if (id == 0 || (id > primary_bits) != of_a_country) continue;
                if (of_a_country ? ui == id : (ui & primary_bits) == id) return &language;
            }
    return nullptr;
}
