#include "text/text.h"

#include "text/language_file.h"
#include "text/texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <limits>
#include <string>
#include <vector>

namespace {

const std::string minus = "\xE2\x88\x92";

// Numbers come out as the C library's "%.Nf" writes them in the "C" locale, ties and all,
// without asking the library (whose locale another module may switch).
TEST(DecimalText, WritesWhatPrintfWritesInTheCLocale) {
    std::vector<double> values = {0.0,   -0.0,   0.05,   -0.05,  0.25,   0.35,  -0.25,
                                  2.5,   3.5,    -42.5,  -42.25, 99.95,  100.0, -100.0,
                                  1e6,   0.5,    -0.5,   1.5,    0.125,  0.375, -0.04,
                                  40.45, 39.999, 1234.5, -0.6,   -101.0, 9.05,  1e12 + 0.5};
    // Every float on a score's scale in steps of 1/64 (many exact ties), and a spread of
    // others with long binary fractions.
    for (int i = -101 * 64; i <= 101 * 64; ++i) values.push_back(i / 64.0);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<float>(-101.0 + 202.0 * ((i * 7919) % 20000) / 20000.0));
    for (double value : values) {
        for (int decimals = 0; decimals <= 3; ++decimals) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            ASSERT_STREQ(decimal_text(value, decimals).text, expected)
                << value << " with " << decimals;
        }
    }
    EXPECT_STREQ(decimal_text(std::numeric_limits<double>::infinity(), 1).text, "inf");
    EXPECT_STREQ(decimal_text(-std::numeric_limits<double>::infinity(), 0).text, "-inf");
    EXPECT_STREQ(decimal_text(std::numeric_limits<double>::quiet_NaN(), 1).text, "nan");
}

TEST(FormatScore, Cases) {
    struct Case {
        float value;
        bool is_change;
        std::string text;
    } cases[] = {
        {-42.4f, false, minus + "42"},
        {7.5f, false, "8"},
        {-7.5f, false, minus + "8"},
        {2.96f, true, "+3"},
        {-0.5f, true, minus + "0.5"},
        {0.04f, true, "0"},
        {-0.04f, true, "0"},
        {1.25f, true, "+1.3"},
        {-0.4f, false, "0"}, // a score that rounds to 0 carries no sign
        {0.0f, false, "0"},
        {-0.0f, true, "0"},
        {10.0f, true, "+10"},
        {-100.0f, false, minus + "100"},
        {-18.0f, true, minus + "18"},
        {0.05f, true, "+0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_score(c.value, c.is_change).text, c.text) << c.value;
}

TEST(AsciiFallback, Cases) {
    struct Case {
        std::string text, ascii;
    } cases[] = {
        {minus + "42", "-42"},
        {"\xE2\x80\xB9 Jason \xE2\x80\xBA", "< Jason >"},
        {minus + minus + "x" + minus, "--x-"},
        {"plain", "plain"},
        {"", ""},
        {"\xE2\x88", "\xE2\x88"},          // a cut sequence stays as it is
        {"caf\xC3\xA9", "caf\xC3\xA9"},    // other characters stay too
        {"Sperr\xE2\x80\xA6", "Sperr..."}, // a cut text's ellipsis
    };
    for (const Case& c : cases) {
        char out[64];
        size_t length = ascii_fallback(c.text.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out, length), c.ascii) << c.text;
    }
    char small[4];
    EXPECT_EQ(ascii_fallback("abcdef", small, sizeof small), 3u);
    EXPECT_STREQ(small, "abc");
}

TEST(RaiseFirstLetter, Cases) {
    struct Case {
        std::string text, raised;
    } cases[] = {
        {"on", "On"},
        {"On", "On"},
        {"2 of 2", "2 of 2"},
        {"", ""},
        {"\u00E0 gauche", "\u00C0 gauche"},
        {"\u00E9t\u00E9", "\u00C9t\u00E9"}, // only the first letter
        {"\u0142\u00F3d\u017A", "\u0141\u00F3d\u017A"},
        {"\u017Cona", "\u017Bona"},
        {"\u0101", "\u0100"},
        {"\u0436\u0443\u043A", "\u0416\u0443\u043A"},
        {"\u044F", "\u042F"},
        {"\u0451\u0436", "\u0401\u0436"},
        {"\u04CF", "\u04C0"},
        {"\u0416", "\u0416"},
        {"\u03B1\u03B2", "\u0391\u03B2"},
        {"\u03AC", "\u0386"},
        {"\u03C2", "\u03A3"}, // final sigma
        // The odd ones of UnicodeData: y with diaeresis, whose capital stands in Latin
        // Extended-A; micro, whose capital is Greek; dotless i and long s, whose capitals take
        // one byte of the two; sharp s, kra, n preceded by apostrophe and iota with dialytika
        // and tonos, which have none.
        {"\u00FF", "\u0178"},
        {"\u00B5s", "\u039Cs"},
        {"\u0131rmak", "Irmak"},
        {"\u017Ft", "St"},
        {"\u00DF", "\u00DF"},
        {"\u0138", "\u0138"},
        {"\u0149", "\u0149"},
        {"\u0390", "\u0390"},
        // No letter, or none of the scripts covered: turned a (whose capital U+2C6F takes
        // three bytes), Armenian.
        {"\u00F7", "\u00F7"},
        {"\u0250", "\u0250"},
        {"\u0561", "\u0561"},
        {minus + "5", minus + "5"},
        // Not UTF-8: a cut sequence, an overlong a, a lead without its continuation.
        {"\xD0", "\xD0"},
        {"\xC1\xA1", "\xC1\xA1"},
        {"\xD0\x41", "\xD0\x41"},
    };
    for (const Case& c : cases) {
        std::string buffer = c.text;
        raise_first_letter(buffer.data());
        EXPECT_EQ(std::string(buffer.c_str()), c.raised) << c.text;
    }
}

size_t characters(std::string_view utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

// The bytes of the first character of `utf8`.
size_t first_character_size(std::string_view utf8) {
    size_t size = utf8.empty() ? 0 : 1;
    while (size < utf8.size() && (static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80) ++size;
    return size;
}

// Every text of every language, raised: still UTF-8, as many characters, the rest as it was,
// and a first letter of Latin, Greek or Cyrillic that the C library's case table holds small is
// small no more. That table is
// glibc's, of all of Unicode, natively, and Windows' own under Wine.
TEST(RaiseFirstLetter, EveryTextOfEveryLanguage) {
    const char* case_table = nullptr;
    for (const char* locale : {"C.UTF-8", "English"})
        if (std::setlocale(LC_CTYPE, locale)) {
            case_table = locale;
            break;
        }
    ASSERT_NE(case_table, nullptr);
    ASSERT_EQ(std::towupper(L'\u0436'), L'\u0416') << case_table;
    std::vector<LanguageTexts> languages(shipped_language_count + 1);
    for (size_t id = 0; id < text_count; ++id) languages[0].text[id] = text_table[id].english;
    for (size_t i = 0; i < shipped_language_count; ++i)
        read_shipped_language(shipped_languages[i], languages[i + 1]);
    size_t raised_count = 0;
    for (const LanguageTexts& language : languages) {
        for (const std::string& text : language.text) {
            SCOPED_TRACE(text);
            std::string raised = text;
            raise_first_letter(raised.data());
            raised.resize(std::strlen(raised.c_str()));
            std::u16string utf16;
            ASSERT_TRUE(decoded_utf8(raised, utf16));
            EXPECT_EQ(characters(raised), characters(text));
            EXPECT_EQ(raised.substr(first_character_size(raised)),
                      text.substr(first_character_size(text)));
            auto first = static_cast<wchar_t>(utf16[0]);
            if (first <= 0x017F || (first >= 0x0370 && first <= 0x052F)) {
                EXPECT_EQ(static_cast<wchar_t>(std::towupper(first)), first);
            }
            raised_count += raised != text;
        }
    }
    std::setlocale(LC_CTYPE, "C");
    EXPECT_GT(raised_count, 0u); // some text begins with a small letter
}

} // namespace
