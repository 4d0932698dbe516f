#include "fake_host.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "test_paths.h"
#include "text/language_file.h"
#include "text/language_table.h"
#include "text/text.h"
#include "text/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

size_t characters(const std::string& utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

TEST(LanguageFile, TakesGoodLinesAndNamesEachBadOne) {
    std::string file = "\xEF\xBB\xBF; a comment\r\n"
                       "\r\n"
                       "  menu.title   =   VARLECK-DE  \r\n" // trimmed
                       "row.lock = Sperre\r"                 // a lone CR ends a line too
                       "no equals sign here\n"
                       "row.nothing = x\n"
                       "row.undo = \xff\xfe broken\n"
                       "row.jump =\n"
                       "message.changed_after_backup = Kopie gemacht.\n"
                       "message.load_first = 100%s sicher %d\n" +
                       std::string("row.character = ") + std::string(2100, 'x') + "\n" +
                       "row.lock = Schloss\n"; // a later line wins
    LanguageTexts texts;
    std::vector<LanguageFileProblem> problems;
    read_language_file(file, texts, problems);
    EXPECT_EQ(texts.text[static_cast<size_t>(TextId::menu_title)], "VARLECK-DE");
    EXPECT_EQ(texts.text[static_cast<size_t>(TextId::row_lock)], "Schloss");
    EXPECT_EQ(texts.text[static_cast<size_t>(TextId::message_load_first)], "100%s sicher %d");
    EXPECT_EQ(texts.text[static_cast<size_t>(TextId::message_changed_after_backup)], "");
    ASSERT_EQ(problems.size(), 6u);
    struct Expected {
        size_t line;
        const char* what;
    } expected[] = {
        {5, "the line has no \"=\""},
        {6, "there is no text row.nothing"},
        {7, "the line is not UTF-8"},
        {8, "the text of row.jump is empty"},
        {9, "the text of message.changed_after_backup lacks {name}"},
        {11, "the line is longer than 2000 bytes"},
    };
    for (size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].line, expected[i].line) << problems[i].what;
        EXPECT_EQ(problems[i].what, expected[i].what);
    }
}

TEST(LanguageFile, APlayersTextTooLongForItsPlaceIsCut) {
    // row.lock has room for 22 characters; Cyrillic letters are two bytes each.
    std::string russian;
    for (int i = 0; i < 30; ++i) russian += "\xD0\x96";
    LanguageTexts texts;
    std::vector<LanguageFileProblem> problems;
    read_language_file("row.lock = " + russian + "\nrow.jump = short\n", texts, problems, true);
    std::string cut = texts.text[static_cast<size_t>(TextId::row_lock)];
    EXPECT_EQ(cut, russian.substr(0, 21 * 2) + "\xE2\x80\xA6");
    EXPECT_EQ(texts.text[static_cast<size_t>(TextId::row_jump)], "short");
    // A cut that would take a placeholder with it leaves the text out.
    problems.clear();
    read_language_file("message.changed_after_backup = " + std::string(150, 'k') + " {name}\n",
                       texts, problems, true);
    EXPECT_EQ(texts.text[static_cast<size_t>(TextId::message_changed_after_backup)], "");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].what,
              "the text of message.changed_after_backup is too long for its place");
    // Shipped texts are never cut.
    read_language_file("row.lock = " + russian + "\n", texts, problems);
    EXPECT_EQ(texts.text[static_cast<size_t>(TextId::row_lock)], russian);

    // A text that the VISE page holds in bytes is cut to them too, between characters: 80
    // Cyrillic letters, or 50 euro signs of three bytes, are within the status line's 100
    // characters and over its 119 bytes.
    struct OverItsBytes {
        std::string character;
        int count, kept;
    } over_its_bytes[] = {{"\xD0\x96", 80, 58}, {"\xE2\x82\xAC", 50, 38}};
    const TextInfo& status = text_table[static_cast<size_t>(TextId::page_status_default)];
    ASSERT_EQ(status.bytes, 119u);
    for (const OverItsBytes& c : over_its_bytes) {
        std::string over, kept;
        for (int i = 0; i < c.count; ++i) (i < c.kept ? kept : over) += c.character;
        over = kept + over;
        ASSERT_LE(characters(over), status.room);
        ASSERT_GT(over.size(), status.bytes);
        problems.clear();
        read_language_file(std::string(status.key) + " = " + over + "\n", texts, problems, true);
        const std::string& taken = texts.text[static_cast<size_t>(TextId::page_status_default)];
        EXPECT_EQ(taken, kept + "\xE2\x80\xA6") << c.character;
        EXPECT_LE(taken.size(), status.bytes);
        EXPECT_TRUE(problems.empty());
    }
}

// A status is held to its room with {name} the longer of the language's two names: a player's
// name that leaves a status of the language too little room is left out, the longer first; the
// statuses a file gives are cut to fit its names, wherever in the file those stand.
TEST(LanguageFile, APlayersNamesLeaveRoomInEveryStatus) {
    const std::string long_name = "Luciana Blanca";
    ASSERT_LE(characters(long_name), text_table[static_cast<size_t>(TextId::name_lucia)].room);
    struct Case {
        const char* what;
        const char* beneath; // a shipped language under the file; null: English
        std::string file;
        std::string jason, lucia; // the names taken; empty: the one beneath
        std::string locked;       // status.character_locked taken; empty: the one beneath
        std::vector<std::string> problems;
    } cases[] = {
        {"a name that fits", nullptr, "name.lucia = Luc\u00EDa\n", "", "Luc\u00EDa", "", {}},
        {"too long for English's warning",
         nullptr,
         "name.lucia = " + long_name + "\n",
         "",
         "",
         "",
         {"line 1: the text of name.lucia is too long for status.character_warning"}},
        {"the longer of two is left out",
         nullptr,
         "name.lucia = " + long_name + "\nname.jason = Jason Junior\n",
         "Jason Junior",
         "",
         "",
         {"line 1: the text of name.lucia is too long for status.character_warning"}},
        {"room from the file's own statuses, the one before the name cut",
         nullptr,
         "status.character_locked = {name}, locked by the story\nname.lucia = " + long_name +
             "\nstatus.character_warning = {name} {count}/2\n"
             "status.character_locked_warning = {name}, locked {count}/2\n",
         "",
         long_name,
         "{name}, locked by t\u2026",
         {}},
        {"over Russian",
         "ru",
         "name.jason = \u0414\u0436\u0435\u0439\u0441\u043E\u043D\n",
         "\u0414\u0436\u0435\u0439\u0441\u043E\u043D",
         "",
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageTexts texts;
        if (c.beneath) read_shipped_language(*shipped_language(c.beneath), texts);
        const LanguageTexts beneath = texts;
        std::vector<LanguageFileProblem> problems;
        read_language_file(c.file, texts, problems, true);
        auto taken = [&](TextId id, const std::string& expected) {
            size_t index = static_cast<size_t>(id);
            EXPECT_EQ(texts.text[index], expected.empty() ? beneath.text[index] : expected)
                << text_table[index].key;
        };
        taken(TextId::name_jason, c.jason);
        taken(TextId::name_lucia, c.lucia);
        taken(TextId::status_character_locked, c.locked);
        std::vector<std::string> found;
        for (const LanguageFileProblem& problem : problems)
            found.push_back("line " + std::to_string(problem.line) + ": " + problem.what);
        EXPECT_EQ(found, c.problems);
        for (TextId status : {TextId::status_character_locked, TextId::status_character_warning,
                              TextId::status_character_locked_warning}) {
            size_t index = static_cast<size_t>(status);
            std::string written =
                texts.text[index].empty() ? text_table[index].english : texts.text[index];
            EXPECT_LE(characters(at_its_longest(status, written, texts)), text_table[index].room)
                << text_table[index].key;
        }
    }
}

// Text as Notepad saves it in "Unicode" (little-endian) or "Unicode big endian", with the byte
// order mark or without it as other editors may.
std::string utf16_bytes(const std::u16string& utf16, bool big_endian, bool mark) {
    std::string bytes;
    for (char16_t unit : (mark ? u"\uFEFF" : u"") + utf16) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

TEST(LanguageFile, UTF16IsToldFromUTF8AndFromBinary) {
    const std::u16string german = u"row.lock = Sperre\r\nrow.jump = Zur Stufe springen\r\n";
    const std::u16string russian = u"row.lock = \u0417\u0430\u043C\u043E\u043A\r\n";
    std::string words; // small numbers as 32-bit little-endian words: zeros in both halves
    for (char n = 1; n < 20; ++n) words += std::string(1, n) + std::string(3, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        bool utf16;
    } cases[] = {
        {"little-endian with its mark", utf16_bytes(german, false, true), true},
        {"big-endian with its mark", utf16_bytes(german, true, true), true},
        {"little-endian without a mark", utf16_bytes(german, false, false), true},
        {"big-endian without a mark", utf16_bytes(german, true, false), true},
        {"Cyrillic without a mark", utf16_bytes(russian, false, false), true},
        {"only the mark", "\xFF\xFE", true},
        {"UTF-8 with its mark", "\xEF\xBB\xBFrow.lock = Sperre\r\n", false},
        {"Cyrillic in UTF-8", "row.lock = \xD0\x97\xD0\xB0\xD0\xBC\n", false},
        {"UTF-8 with a zero", std::string("row.lock = a\0b\n", 15), false},
        {"binary words", words, false},
        {"one zero byte", std::string(1, '\0'), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_utf16(c.bytes), c.utf16) << c.what;
}

// A text of `texts` filled at its longest is within its rooms, in characters and in bytes.
void expect_within_rooms(size_t id, const std::string& text, const LanguageTexts& texts) {
    const TextInfo& info = text_table[id];
    std::string longest = at_its_longest(static_cast<TextId>(id), text, texts);
    EXPECT_LE(characters(longest), info.room) << info.key;
    if (info.bytes != 0) {
        EXPECT_LE(longest.size(), info.bytes) << info.key;
    }
}

// Every shipped translation gives every text of the table and nothing else, with the English
// placeholders, in one clean file, and no text longer than its rooms, in characters and where
// the VISE page holds it in bytes, filled at its longest with that language's names; English
// too. What the plug-in holds of a file is its texts as the reader of language files gives
// them, byte for byte.
TEST(LanguageFile, EveryShippedLanguageIsWhole) {
    const LanguageTexts english_texts;
    for (size_t id = 0; id < text_count; ++id) {
        EXPECT_EQ(at_its_longest(static_cast<TextId>(id), text_table[id].english, english_texts)
                      .find('{'),
                  std::string::npos)
            << text_table[id].key << " has a placeholder without its longest value";
        expect_within_rooms(id, text_table[id].english, english_texts);
    }
    std::vector<std::string> codes;
    for (size_t i = 0; i < shipped_language_count; ++i) {
        const ShippedLanguage& language = shipped_languages[i];
        const std::string name = std::string("src/text/languages/") + language.code + ".txt";
        SCOPED_TRACE(name);
        codes.push_back(language.code);
        std::string bytes = file_text(to_path(fs::path(TEST_SOURCE_DIR) / ".." / name));
        ASSERT_NE(bytes, "");
        LanguageTexts texts;
        std::vector<LanguageFileProblem> problems;
        read_language_file(bytes, texts, problems);
        for (const LanguageFileProblem& problem : problems)
            ADD_FAILURE() << "line " << problem.line << ": " << problem.what;
        LanguageTexts compiled_in;
        read_shipped_language(language, compiled_in);
        for (size_t id = 0; id < text_count; ++id) {
            EXPECT_FALSE(texts.text[id].empty()) << "lacks " << text_table[id].key;
            expect_within_rooms(id, texts.text[id], texts);
            EXPECT_EQ(compiled_in.text[id], texts.text[id]) << text_table[id].key;
        }
    }
    // English has no file; every other line of the table has its own, in the table's order.
    std::vector<std::string> lines;
    for (const Language& language : languages)
        if (&language != &english) lines.push_back(language.code);
    EXPECT_EQ(codes, lines);
}

// lang/template.txt gives the texts in the order of their list (text/texts.inc), and a
// translation begins as a copy of it: each shipped file keeps that order too, so that the
// template and any two translations compare line by line. A row moved in the list shows here.
TEST(LanguageFile, EveryShippedLanguageKeepsTheListsOrder) {
    for (size_t i = 0; i < shipped_language_count; ++i) {
        const std::string name =
            std::string("src/text/languages/") + shipped_languages[i].code + ".txt";
        std::istringstream file(file_text(to_path(fs::path(TEST_SOURCE_DIR) / ".." / name)));
        size_t next = 0; // of the list
        size_t number = 0;
        for (std::string line; std::getline(file, line);) {
            ++number;
            if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
            line.erase(0, line.find_first_not_of(" \t"));
            if (line.empty() || line[0] == ';' || line[0] == '\r') continue;
            std::string key = line.substr(0, line.find_first_of(" \t="));
            if (next == text_count || key != text_table[next].key) {
                ADD_FAILURE() << name << " line " << number << " gives " << key
                              << " where the list has "
                              << (next < text_count ? text_table[next].key : "no more texts");
                break;
            }
            ++next;
        }
    }
}

// Each line of the language table names a code that language= can give, once; no two lines are
// chosen by one Windows language; English comes first and writes a point.
TEST(LanguageTable, EachLineIsOneLanguage) {
    EXPECT_STREQ(english.code, "en");
    EXPECT_EQ(english.decimal_mark, '.');
    std::vector<std::string> codes;
    std::vector<uint16_t> windows;
    for (const Language& language : languages) {
        SCOPED_TRACE(language.code);
        EXPECT_EQ(chosen_language(language.code), language.code); // lower case, nothing to trim
        EXPECT_TRUE(language.decimal_mark == '.' || language.decimal_mark == ',');
        codes.push_back(language.code);
        for (uint16_t id : language.windows)
            if (id != 0) windows.push_back(id);
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    std::sort(windows.begin(), windows.end());
    EXPECT_EQ(std::adjacent_find(windows.begin(), windows.end()), windows.end());
}

// A language tag chooses the table's line of its language, and of its country too where the
// line's code names one; case aside, and past a script.
TEST(LanguageTable, ATagChoosesItsLanguage) {
    struct Case {
        const char* tag;
        const char* code; // null: none
    } cases[] = {
        {"de-AT", "de"}, {"de", "de"},       {"DE-de", "de"},         {"pl-PL", "pl"},
        {"fr-CA", "fr"}, {"es-419", "es"},   {"it-CH", "it"},         {"ru-RU", "ru"},
        {"en-US", "en"}, {"pt-BR", "pt-br"}, {"pt-Latn-BR", "pt-br"}, {"pt-PT", nullptr},
        {"pt", nullptr}, {"pt-B", nullptr},  {"xx-XX", nullptr},      {"deu", nullptr},
        {"", nullptr},   {"-DE", nullptr},   {"de_AT", nullptr},
    };
    for (const Case& c : cases) {
        const Language* line = language_for_tag(c.tag);
        EXPECT_STREQ(line ? line->code : nullptr, c.code) << c.tag;
    }
}

// Varleck.ini's template tells the player every code of the table, in its order.
TEST(LanguageTable, TheSettingsTemplateNamesEveryLanguage) {
    const std::string template_text = ini_template;
    const std::string start = "; the language of the texts on the screen: ";
    size_t at = template_text.find(start);
    ASSERT_NE(at, std::string::npos);
    std::string listed = template_text.substr(at + start.size());
    listed = listed.substr(0, listed.find("\r\n"));
    std::string expected;
    for (const Language& language : languages) expected += std::string(language.code) + ", ";
    EXPECT_EQ(listed, expected + "or auto for that of Windows");
}

// A data folder with lang\ files, language= through load_language.
struct LanguageTest : ::testing::Test {
    fs::path lang;
    void SetUp() override {
        install_fake_host({});
        fs::path data = std_path(test_scratch_folder()) / "Varleck";
        lang = data / "lang";
        fs::create_directories(lang);
        place_data_folder(to_path(data));
    }
    void TearDown() override { use_language(nullptr, english.decimal_mark); }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(lang / name, std::ios::binary) << bytes;
    }
};

TEST_F(LanguageTest, AutoTakesTheLanguageOfWindowsWhenItIsShipped) {
    // 0x0000 is neutral and 0x1400 a language pack's display language: none of the table's.
    struct Case {
        uint16_t ui;
        const char* code;
    } cases[] = {{0x0407, "de"},    {0x0C07, "de"}, {0x040C, "fr"}, {0x0C0A, "es"}, {0x0410, "it"},
                 {0x0416, "pt-br"}, {0x0816, "en"}, {0x0415, "pl"}, {0x0419, "ru"}, {0x0409, "en"},
                 {0x0411, "en"},    {0x0000, "en"}, {0x1400, "en"}};
    for (const Case& c : cases) {
        test_platform.ui_language = c.ui;
        EXPECT_EQ(chosen_language(" Auto "), c.code) << std::hex << c.ui;
    }
    // A language pack's display language: the first of the preferred languages that the table
    // has, by its tag. The identifier of a language of its own leaves the list unread.
    struct PackCase {
        uint16_t ui;
        std::vector<std::string> preferred;
        const char* code;
    } pack_cases[] = {
        {0x1400, {"xx-XX", "pl-PL", "de-DE"}, "pl"},
        {0x1000, {"xx-XX", "pl-PL", "de-DE"}, "pl"}, // LOCALE_CUSTOM_UNSPECIFIED
        {0x1400, {"de-AT"}, "de"},
        {0x1400, {"pt-PT", "xx-XX", "zz"}, "en"},
        {0x1400, {"PT-br"}, "pt-br"},
        {0x1400, {"en-GB", "ru-RU"}, "en"},
        {0x1400, {}, "en"},
        {0x0407, {"pl-PL"}, "de"},
        {0x0411, {"pl-PL"}, "en"},
    };
    for (const PackCase& c : pack_cases) {
        test_platform.ui_language = c.ui;
        test_platform.preferred_ui_languages = c.preferred;
        EXPECT_EQ(chosen_language("auto"), c.code)
            << std::hex << c.ui << " " << testing::PrintToString(c.preferred);
    }
    EXPECT_EQ(chosen_language(""), "en");
    EXPECT_EQ(chosen_language("DE ; German"), "de");
}

TEST_F(LanguageTest, EnglishAndAnUnknownCodeKeepEveryTextEnglish) {
    load_language("de");
    EXPECT_STRNE(text(TextId::row_lock), "Lock");
    load_language("en");
    EXPECT_STREQ(text(TextId::row_lock), "Lock");
    EXPECT_STREQ(format_score(-12.5f, true).text, "\xE2\x88\x92"
                                                  "12.5");
    EXPECT_EQ(log_text(), "");
    load_language("xx");
    EXPECT_STREQ(text(TextId::row_lock), "Lock");
    EXPECT_EQ(log_text(), "2026-12-20 21:05:09  language xx is not known: English is used\r\n");
}

// Each language writes its numbers with its own decimal mark.
TEST_F(LanguageTest, EachLanguageWritesItsDecimalMark) {
    for (const Language& language : languages) {
        SCOPED_TRACE(language.code);
        load_language(language.code);
        ASSERT_EQ(english_in_use(), &language == &english);
        std::string expected = std::string("\xE2\x88\x92") + "12" + language.decimal_mark + "5";
        EXPECT_EQ(format_score(-12.5f, true).text, expected);
        EXPECT_STREQ(format_score(7.0f, false).text, "7");
    }
    EXPECT_EQ(log_text(), "");
}

TEST_F(LanguageTest, APlayersFileReplacesTextsAndAddsALanguage) {
    write("de.txt", "row.lock = Festhalten\nrow.oops = x\n");
    load_language("de");
    EXPECT_STREQ(text(TextId::row_lock), "Festhalten");
    EXPECT_STRNE(text(TextId::row_jump), "Jump to level"); // the shipped German
    EXPECT_STREQ(format_score(-12.5f, true).text, "\xE2\x88\x92"
                                                  "12,5");
    EXPECT_EQ(log_text(),
              "2026-12-20 21:05:09  language: lang\\de.txt line 2: there is no text row.oops\r\n");

    write("nl.txt", "row.lock = Vergrendelen\n");
    load_language("nl");
    EXPECT_STREQ(text(TextId::row_lock), "Vergrendelen");
    EXPECT_STREQ(text(TextId::row_jump), "Jump to level"); // English for the rest
    EXPECT_STREQ(format_score(-12.5f, true).text, "\xE2\x88\x92"
                                                  "12.5");
}

TEST_F(LanguageTest, AFileThatIsNoTranslationIsLeftOut) {
    write("nl.txt", std::string("row.lock = a\0b\n", 15));
    load_language("nl");
    write("xy.txt", std::string((1 << 20) + 1, 'x'));
    load_language("xy");
    EXPECT_EQ(log_text(),
              "2026-12-20 21:05:09  language: lang\\nl.txt is left out: it is not text\r\n"
              "2026-12-20 21:05:09  language nl is not known: English is used\r\n"
              "2026-12-20 21:05:09  language: lang\\xy.txt is left out: it is over 1 MB\r\n"
              "2026-12-20 21:05:09  language xy is not known: English is used\r\n");
    EXPECT_STREQ(text(TextId::row_lock), "Lock");
    // A code that is no file name is never looked for.
    load_language("../x");
    EXPECT_NE(log_text().find("language ../x is not known: English is used"), std::string::npos);
}

TEST_F(LanguageTest, AUTF16FileIsLeftOutWithWhatToDo) {
    write("nl.txt", utf16_bytes(u"row.lock = Vergrendelen\r\n", false, true));
    write("sv.txt", utf16_bytes(u"row.lock = L\u00E5s\r\n", true, false));
    ASSERT_EQ(fs::file_size(lang / "nl.txt"), 52u);
    load_language("nl");
    load_language("sv");
    EXPECT_EQ(log_text(), "2026-12-20 21:05:09  language: lang\\nl.txt is left out: it is "
                          "UTF-16, save it as UTF-8\r\n"
                          "2026-12-20 21:05:09  language nl is not known: English is used\r\n"
                          "2026-12-20 21:05:09  language: lang\\sv.txt is left out: it is "
                          "UTF-16, save it as UTF-8\r\n"
                          "2026-12-20 21:05:09  language sv is not known: English is used\r\n");
    EXPECT_STREQ(text(TextId::row_lock), "Lock");
}

} // namespace
