// The player's language through the real plug-in: language= in Varleck.ini changes what the
// meters, the menu, its messages, a notification and the VISE Menu page say, while the log stays
// English; a player's lang\<code>.txt changes single texts or brings a language of its own.

#include "harness/harness.h"
#include "menu_reading.h"
#include "vise_menu/vise_menu_control.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// A text of a shipped translation, as its file in the sources gives it.
std::string shipped(const std::string& code, const std::string& key) {
    std::istringstream file(read_file_bytes(fs::path(TEST_SOURCE_DIR) / ".." / "src" / "text" /
                                            "languages" / (code + ".txt")));
    for (std::string line; std::getline(file, line);)
        if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    ADD_FAILURE() << "no " << key << " in " << code;
    return "";
}

Names drawn_texts(const Scenario& game) {
    Names texts;
    for (const HostCall& call : game.last_frame_drawing())
        if (call.kind == HostCallKind::draw_text) texts.push_back(call.text);
    return texts;
}

bool drawn(const Scenario& game, const std::string& text) {
    Names texts = drawn_texts(game);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A game with every meter on the screen and VISE Menu, started with these lines of
// Varleck.ini; `files` are put into the data folder's lang folder first, by name.
std::unique_ptr<Scenario>
game_with(const std::string& ini,
          const std::vector<std::pair<std::string, std::string>>& files = {}) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\nrelationship=on\r\n" + ini;
    auto game = std::make_unique<Scenario>(options);
    fs::create_directories(game->data_folder() / "lang");
    for (const auto& [name, bytes] : files)
        std::ofstream(game->data_folder() / "lang" / name, std::ios::binary) << bytes;
    game->start_story();
    game->load_vise_menu();
    game->run_for(1300);
    return game;
}

TEST(Languages, GermanChangesEveryPlaceButTheLog) {
    auto game = game_with("language=de\r\n");
    EXPECT_EQ(game->notifications(), Names{shipped("de", "notification.on")});
    // The meters: headings and levels.
    EXPECT_TRUE(drawn(*game, shipped("de", "meter.profile")));
    EXPECT_TRUE(drawn(*game, shipped("de", "meter.relationship")));
    EXPECT_TRUE(drawn(*game, shipped("de", "level.partners_in_crime")))
        << testing::PrintToString(drawn_texts(*game));
    // A change on show, with the decimal comma.
    game->game().jason.profile -= 2.5f;
    game->run_for(1100);
    EXPECT_TRUE(drawn(*game, "\xE2\x88\x92"
                             "2,5"))
        << testing::PrintToString(drawn_texts(*game));

    // The menu: title, headings, rows, values, the hint and a message.
    game->press_key(vk_f12);
    for (const char* key : {"menu.heading_scores", "menu.heading_meters", "row.profile", "row.undo",
                            "setting.position", "option.bottom_right", "menu.hint"})
        EXPECT_TRUE(drawn(*game, shipped("de", key))) << key;
    select_row(*game, {shipped("de", "row.undo")});
    game->press_key(vk_enter); // back to the scores at load
    game->run_for(600);
    game->press_key(vk_enter); // nothing left to undo
    Names message = message_lines(game->last_frame_drawing());
    std::string joined;
    for (const std::string& line : message) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, shipped("de", "message.nothing_to_undo"));

    // The VISE Menu page.
    const VisePage& page = *game->vise_menu().page();
    ASSERT_TRUE(page.present);
    EXPECT_STREQ(page.description, shipped("de", "page.description").c_str());
    auto labelled = [&](const std::string& label) -> const ViseItem* {
        for (int i = 0; i < page.item_count; ++i)
            if (page.items[i].label == label) return &page.items[i];
        return nullptr;
    };
    const ViseItem* heading = labelled(shipped("de", "page.heading_jason"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->kind, ViseItemKind::section);
    const ViseItem* level = labelled(shipped("de", "page.jason_level"));
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->options[0], shipped("de", "level.psychopathic").c_str());

    // The log keeps English and the point.
    std::string log = game->log();
    EXPECT_NE(log.find("story loaded"), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex("Jason -?[0-9]+\\.[0-9], warning 0"))) << log;
    EXPECT_EQ(log.find(shipped("de", "level.partners_in_crime")), std::string::npos);
}

TEST(Languages, AnUnknownCodeIsEnglishWithOneLogLine) {
    auto game = game_with("language=xx\r\n");
    EXPECT_EQ(game->notifications(), Names{"Varleck on"});
    EXPECT_TRUE(drawn(*game, "CRIMINAL PROFILE"));
    Names log = game->log_after_start();
    EXPECT_EQ(std::count(log.begin(), log.end(), "language xx is not known: English is used"), 1);
}

TEST(Languages, APlayersFileChangesATextAndBringsALanguage) {
    // One German text replaced, one line that is not a text, one text too long for its place.
    std::string zu_lang = "Eine viel zu lange Sperre mit vielen Worten";
    auto german =
        game_with("language=de\r\n", {{"de.txt", "row.lock = Festhalten\r\nrow.oops = x\r\n"
                                                 "option.on = " +
                                                     zu_lang + "\r\n"}});
    german->press_key(vk_f12);
    EXPECT_TRUE(drawn(*german, "Festhalten"));
    EXPECT_TRUE(drawn(*german, shipped("de", "row.jump"))); // the shipped German for the rest
    Names log = german->log_after_start();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "language: lang\\de.txt line 2: there is no text row.oops"),
              log.end());
    // Flash is on: its value is the player's text, cut to its room of 18 characters.
    EXPECT_TRUE(drawn(*german, zu_lang.substr(0, 17) + "\xE2\x80\xA6"))
        << testing::PrintToString(drawn_texts(*german));

    german.reset();
    auto own = game_with("language=nl\r\n", {{"nl.txt", "notification.on = Varleck aan\n"
                                                        "meter.profile = CRIMINEEL PROFIEL\n"}});
    EXPECT_EQ(own->notifications(), Names{"Varleck aan"});
    EXPECT_TRUE(drawn(*own, "CRIMINEEL PROFIEL"));
    EXPECT_TRUE(drawn(*own, "RELATIONSHIP")); // English where the file gives nothing
}

// A player's names of the characters: the profile meters' statuses and the menu's Character
// row show them; a name too long for a status of the language keeps the one beneath, with a
// line in the log.
TEST(Languages, APlayersNamesOfTheCharacters) {
    const std::string lucia = "Luc\u00EDa";
    auto game =
        game_with("language=nl\r\ncharacters=both\r\n",
                  {{"nl.txt", "name.jason = Jason Alexander\r\nname.lucia = " + lucia + "\r\n"}});
    Names log = game->log_after_start();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "language: lang\\nl.txt line 1: the text of name.jason is too long for "
                        "status.character_warning"),
              log.end())
        << testing::PrintToString(log);
    EXPECT_TRUE(drawn(*game, "Jason")) << testing::PrintToString(drawn_texts(*game));
    EXPECT_TRUE(drawn(*game, lucia));
    game->game().lucia.warnings = 1;
    game->run_for(1100);
    EXPECT_TRUE(drawn(*game, lucia + ", warning 1 of 2"))
        << testing::PrintToString(drawn_texts(*game));

    game->press_key(vk_f12);
    select_row(*game, {"Character"});
    EXPECT_EQ(row_value(game->last_frame_drawing(), {"Character"}), "Jason");
    game->press_key(vk_right);
    EXPECT_EQ(row_value(game->last_frame_drawing(), {"Character"}), lucia);
}

// VISE Menu holds the page's status line in 119 bytes: a player's status of Cyrillic within its
// 100 characters but over those bytes reaches the page cut between two letters.
TEST(Languages, APlayersStatusReachesThePageWithinItsBytes) {
    std::string over, kept;
    for (int i = 0; i < 80; ++i) (i < 58 ? kept : over) += "\u0416";
    over = kept + over;
    ASSERT_GT(over.size(), 119u);
    auto game =
        game_with("language=ru\r\n", {{"ru.txt", "page.status_default = " + over + "\r\n"}});
    const VisePage& page = *game->vise_menu().page();
    ASSERT_TRUE(page.present);
    EXPECT_EQ(std::string(page.items[0].text), kept + "\u2026");
    EXPECT_LE(std::strlen(page.items[0].text), 119u);
    Names log = game->log_after_start();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("language", 0) == 0; }),
              0)
        << testing::PrintToString(log);
}

// A file that is no translation (over 1 MB, or held by another program that shares nothing) is
// left out with one log line; the start is as ever, with the shipped German.
TEST(Languages, AFileThatIsNoTranslationIsLeftOutAtStart) {
    auto huge = game_with("language=de\r\n", {{"de.txt", std::string(2 << 20, 'x')}});
    EXPECT_EQ(huge->notifications(), Names{shipped("de", "notification.on")});
    Names log = huge->log_after_start();
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "language: lang\\de.txt is left out: it is over 1 MB"),
        1);
    huge.reset();

    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nlanguage=de\r\n";
    Scenario locked(options);
    fs::create_directories(locked.data_folder() / "lang");
    fs::path file = locked.data_folder() / "lang" / "de.txt";
    std::ofstream(file, std::ios::binary) << "row.lock = Festhalten\n";
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    locked.start_story();
    CloseHandle(held);
    EXPECT_EQ(locked.notifications(), Names{shipped("de", "notification.on")});
    log = locked.log_after_start();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.rfind("language: lang\\de.txt is left out: error 32: ",
                                                  0) == 0;
                            }),
              1)
        << testing::PrintToString(log);
}

// Run with the Unix locale of a German Windows (its own CTest entry): the user interface's
// language is German, and auto takes it.
TEST(LanguageAuto, AGermanWindowsGivesGerman) {
    ASSERT_EQ(GetUserDefaultUILanguage(), 0x0407) << "this test needs LANG=de_DE.UTF-8";
    auto game = game_with("language=auto\r\n");
    EXPECT_EQ(game->notifications(), Names{shipped("de", "notification.on")});
    EXPECT_TRUE(drawn(*game, shipped("de", "meter.profile")));
}

} // namespace
