#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdio>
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

} // namespace
