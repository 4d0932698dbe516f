#pragma once
// Text as the plug-in writes it: the encodings it converts between, numbers as the log and the
// player read them, and what a VISE host can draw. Everything by hand: the C++ library's
// conversions would bring its whole locale machinery into the DLL, and the C library's number
// formatting follows a locale that any module of the process may switch. Pure functions, any
// thread, but for the score's text (format_score), which takes the decimal mark of the language
// in use (texts.h) and so belongs to the script thread.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ASCII text as wide text, unit for unit; any other byte stands for itself.
std::wstring widened(std::string_view narrow);

// Wide text (UTF-16 on Windows) as UTF-8, for the log and for the host's functions that take
// UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf8_text(std::wstring_view wide);

// UTF-8 bytes as UTF-16; false when the bytes are not UTF-8 (overlong forms, surrogates and
// values past Unicode are not), `utf16` then being meaningless.
bool decoded_utf8(std::string_view bytes, std::u16string& utf16);

// No byte above 0x7F.
bool is_ascii(std::string_view bytes);

// The items as a sentence lists them: "a", "a and b", "a, b and c"; empty for none. Inline:
// only the restore program says such lists, and the plug-in carries no copy.
inline std::string listed_in_words(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// Raises the first character of the terminated UTF-8 text `utf8`, in place, to its capital by
// Unicode's simple upper-case mapping, where it is a small letter of Latin (U+0000 to U+017F:
// ASCII, Latin-1 Supplement, Latin Extended-A), Greek (U+0370 to U+03FF) or Cyrillic (U+0400 to
// U+052F); any other first character, a malformed one too, stays as it is. The text never
// grows: each capital there takes the bytes of its small letter, but for those of dotless i and
// long s, I and S, which take one byte of the two, and the rest of the text moves up by one.
void raise_first_letter(char* utf8);

// The whole number nearest to `value`, halves away from zero. Inline, and a truncating
// conversion (one instruction where std::round is a library call): a frame snaps over a
// thousand edges. Screen coordinates and scores fit easily; past 1e15 the library rounds.
inline double nearest(double value) {
    if (!(std::fabs(value) < 1e15)) return std::round(value);
    return value >= 0 ? static_cast<double>(static_cast<long long>(value + 0.5))
                      : -static_cast<double>(static_cast<long long>(-value + 0.5));
}

// A number as printf's "%.Nf" writes it in the "C" locale (N = `decimals`, 0 to 3), rounded
// half to even on its exact binary value, with "-" for a negative value and "nan", "inf" or
// "-inf" for the others.
struct DecimalText {
    char text[32];
};
DecimalText decimal_text(double value, int decimals);

// A number of bytes in MB (2^20 bytes) with one decimal, as the log writes sizes: "60.0".
DecimalText megabytes_text(uint64_t bytes);

// The text of a score (whole number) or of a change (signed, one decimal when it has one),
// with U+2212 as the minus sign and no sign on a zero.
struct ScoreText {
    char text[40];
};
ScoreText format_score(float value, bool is_change);

// Copies `utf8` into `out` (capacity bytes, always terminated) with the four characters a
// VISE host cannot draw replaced: U+2212 by "-", U+2039 by "<", U+203A by ">", U+2026 by
// "...". Answers the length written.
size_t ascii_fallback(const char* utf8, char* out, size_t capacity);
