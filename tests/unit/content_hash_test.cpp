/*
 * Pins the text form of a content hash in both directions: content_hash_text writes it and
 * parse_content_hash reads it back. Accepted texts make the full round trip, while near misses
 * must be refused without touching the caller's hash.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rows {1, 0} and {0, 1} catch swapped halves and lost leading zeros: the 1 has to land on
// digit 16 for the first half and on digit 32 for the second.
TEST(ContentHashText, IsThirtyTwoLowercaseDigitsHighHalfFirst) {
    struct Case {
        ContentHash hash;
        const char* text;
    } cases[] = {
        {{0, 0}, "00000000000000000000000000000000"},
        {{0x99aa06d301479880, 0x6001c324468d497f}, "99aa06d3014798806001c324468d497f"},
        {{0x0123456789abcdef, 0xfedcba9876543210}, "0123456789abcdeffedcba9876543210"},
        {{~0ull, ~0ull}, "ffffffffffffffffffffffffffffffff"},
        {{1, 0}, "00000000000000010000000000000000"},
        {{0, 1}, "00000000000000000000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(content_hash_text(c.hash), c.text);
        ContentHash parsed;
        ASSERT_TRUE(parse_content_hash(c.text, parsed));
        EXPECT_EQ(parsed, c.hash);
    }
}

// One hash has one text: anything else is refused, and the hash given is left as it was.
TEST(ContentHashText, RefusesAnyOtherText) {
    const std::string digits = "0123456789abcdeffedcba9876543210";
    // The first three texts have 0, 31 and 33 characters; the others have exactly 32, so their
    // content must be what gets them refused. The last passes its length explicitly, as the string
    // would otherwise end at the embedded null after 16 digits.
    const std::vector<std::string> refused = {std::string(),
                                              digits.substr(0, 31),
                                              digits + "0",
                                              "0123456789ABCDEFfedcba9876543210",
                                              " 123456789abcdeffedcba9876543210",
                                              "0123456789abcdeffedcba987654321 ",
                                              "0x23456789abcdeffedcba9876543210",
                                              "0123456789abcdeg fedcba987654321",
                                              "-123456789abcdeffedcba9876543210",
                                              std::string("0123456789abcdef\0edcba9876543210", 32)};
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        // A non-zero start value exposes a parser that clears or half fills its output before it
        // finds the bad character.
        ContentHash hash{7, 9};
        EXPECT_FALSE(parse_content_hash(text, hash));
        EXPECT_EQ(hash, (ContentHash{7, 9}));
    }
}

} // namespace
