#include "text/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>

namespace {

// Every text has a key of its own in the language files' shape, its English, a note for
// translators, and no placeholder but ours.
TEST(Texts, TheTableIsWhole) {
    std::set<std::string> keys;
    std::regex key_shape("[a-z]+\\.[a-z_]+"), placeholder("\\{([a-z]*)\\}");
    for (size_t i = 0; i < text_count; ++i) {
        const TextInfo& info = text_table[i];
        SCOPED_TRACE(info.key);
        EXPECT_TRUE(std::regex_match(info.key, key_shape));
        EXPECT_TRUE(keys.insert(info.key).second);
        EXPECT_GT(std::strlen(info.english), 0u);
        EXPECT_GT(std::strlen(info.where), 0u);
        std::string english = info.english;
        for (std::sregex_iterator it(english.begin(), english.end(), placeholder), end; it != end;
             ++it)
            EXPECT_TRUE(std::set<std::string>({"name", "value", "count"}).count((*it)[1].str()))
                << english;
        EXPECT_EQ(std::string(text(static_cast<TextId>(i))), english);
    }
}

TEST(Texts, PlaceholdersAreFilledByPlainSubstitution) {
    Placeholder values[] = {{"name", "Lucia"}, {"count", "2"}};
    EXPECT_STREQ(filled(TextId::status_character_locked_warning, values, 2).text,
                 "Lucia, locked, warning 2 of 2");
    // A value is never read for markers of its own.
    EXPECT_STREQ(filled(TextId::message_changed_after_backup, {"name", "%s{name}%d"}).text,
                 "Changed. Your saves were copied first: backup %s{name}%d.");
    // One that is not given stays as it is.
    EXPECT_STREQ(filled(TextId::message_story_keeps_relationship, {"name", "x"}).text,
                 "The story keeps the relationship at {value} for now.");
}

TEST(Texts, ACutNeverSplitsACharacter) {
    std::string long_value(300, 'x');
    long_value.replace(240, 2, "\xC3\xA9"); // é across where the text ends
    FilledText text = filled(TextId::message_changed_after_backup, {"name", long_value.c_str()});
    EXPECT_LE(std::strlen(text.text), 255u);
    char cut[6];
    copy_text(cut, "abcd\xC3\xA9");
    EXPECT_STREQ(cut, "abcd"); // é would need the terminator's place
    copy_text(cut, "ab\xE2\x80\xA6");
    EXPECT_STREQ(cut, "ab\xE2\x80\xA6");
    size_t length = std::strlen(text.text);
    EXPECT_NE(static_cast<unsigned char>(text.text[length - 1]), 0xC3);
}

} // namespace
