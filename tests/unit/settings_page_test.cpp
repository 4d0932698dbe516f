// The in-game menu's settings page, driven by keys as a player presses them: its rows, what
// each changes and writes, and the capture of a key.

#include "commands/commands.h"
#include "fake_host.h"
#include "menu/input.h"
#include "menu/menu_screen.h"
#include "menu/settings_page.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "text/texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t vk_enter = 0x0D, vk_back = 0x08, vk_escape = 0x1B, vk_left = 0x25, vk_up = 0x26,
                   vk_right = 0x27, vk_down = 0x28, vk_f5 = 0x74, vk_f12 = 0x7B;

struct SettingsPageTest : ::testing::Test {
    uint64_t now = 1000;
    bool saved = false; // a frame asked for the settings file to be saved
    bool blocked = false;

    void SetUp() override {
        bind_fake_host();
        use_settings(load_settings(settings_path()));
        load_language("en");
        reset_menu_input();
        press(vk_f12);
        select(menu_row_number(TextId::row_settings));
        press(vk_enter);
    }
    void TearDown() override { load_language("en"); }
    void frame() {
        now += 16;
        InputOutcome outcome = process_menu_input(now, score_jason);
        saved |= outcome.settings_changed;
        blocked = outcome.block_game;
        if (outcome.settings_changed) save_settings(settings_path(), settings);
    }
    void key(uint32_t code, bool up) {
        on_keyboard_event(code, 0, 0, 0, 0, up ? 1 : 0, up ? 1 : 0);
        frame();
    }
    // Down and up in separate frames, as a player's press is.
    void press(uint32_t code) {
        key(code, false);
        key(code, true);
    }
    // The number of the row labelled `label` on the page shown; -1 when it has none.
    int row_labelled(TextId label) {
        for (int number = 0; number < menu_row_count(); ++number)
            if (menu_row(number).label == label) return number;
        return -1;
    }
    void select(int row) {
        for (int presses = 0; presses < 32 && menu.selected_row != row; ++presses) press(vk_down);
    }
    void select(TextId label) { select(row_labelled(label)); }
    std::string value(TextId label) { return row_value_text(row_labelled(label)).text; }
    std::string in_file(const char* key_name) { return read_ini_value(settings_path(), key_name); }
};

TEST_F(SettingsPageTest, TheSettingsRowOpensThePageAndBackReturnsToIt) {
    EXPECT_TRUE(menu.settings_page);
    EXPECT_EQ(menu.selected_row, row_labelled(TextId::row_language));
    EXPECT_EQ(menu.selected_row, 0);
    press(vk_up); // wraps
    EXPECT_EQ(menu.selected_row, row_labelled(TextId::row_back_up_now));
    EXPECT_EQ(menu.selected_row, menu_row_count() - 1);
    press(vk_back);
    EXPECT_TRUE(menu.open);
    EXPECT_FALSE(menu.settings_page);
    EXPECT_EQ(menu.selected_row, menu_row_number(TextId::row_settings));
    press(vk_back);
    EXPECT_FALSE(menu.open);
}

TEST_F(SettingsPageTest, ALanguageTakesEffectAtOnceAndIsWritten) {
    EXPECT_EQ(value(TextId::row_language), "English");
    press(vk_right);
    EXPECT_EQ(value(TextId::row_language), "Deutsch");
    EXPECT_EQ(in_file("language"), "de");
    EXPECT_STRNE(text(TextId::row_language), "Language"); // the page's own rows are German
    press(vk_left);
    EXPECT_EQ(value(TextId::row_language), "English");
    EXPECT_STREQ(text(TextId::row_language), "Language");
    EXPECT_EQ(in_file("language"), "en");
    // Past the shipped ones: the language of Windows.
    for (int i = 0; i < 8; ++i) press(vk_right);
    EXPECT_EQ(value(TextId::row_language), "Windows (auto)");
    EXPECT_EQ(in_file("language"), "auto");
}

TEST_F(SettingsPageTest, KeepBackupsStepsWithoutWrapping) {
    select(TextId::row_keep_backups);
    EXPECT_EQ(value(TextId::row_keep_backups), "All");
    press(vk_left);
    EXPECT_EQ(value(TextId::row_keep_backups), "All");
    EXPECT_FALSE(saved);
    press(vk_right);
    press(vk_right);
    EXPECT_EQ(value(TextId::row_keep_backups), "2");
    EXPECT_EQ(in_file("keep backups"), "2");
    for (int i = 0; i < 30; ++i) press(vk_right);
    EXPECT_EQ(value(TextId::row_keep_backups), "20");
    // A number written by hand above the page's stays until Left.
    change_settings([](Settings& s) { s.keep_backups = 50; });
    EXPECT_EQ(value(TextId::row_keep_backups), "50");
    press(vk_right);
    EXPECT_EQ(value(TextId::row_keep_backups), "50");
    press(vk_left);
    EXPECT_EQ(value(TextId::row_keep_backups), "20");
}

TEST_F(SettingsPageTest, ChoicesCycleAndAreWrittenInTheFilesSpelling) {
    struct Case {
        TextId row;
        const char* key_name;
        const char* shown_after;
        const char* written;
    } cases[] = {
        {TextId::row_controller, "pad", "LB+RB", "LB+RB"},
        {TextId::row_colours, "colours", "Colour-blind", "colour-blind"},
        {TextId::row_opacity, "opacity", "80%", "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key_name);
        select(c.row);
        press(vk_right);
        EXPECT_EQ(value(c.row), c.shown_after);
        EXPECT_EQ(in_file(c.key_name), c.written);
    }
}

// A chord or a language written by hand that the page does not offer shows as written, and
// goes once the player picks another.
TEST_F(SettingsPageTest, ValuesWrittenByHandShowAsWrittenUntilLeft) {
    test_platform.profile["varleck.pad"] = u"LB + Y";
    test_platform.profile["varleck.language"] = u"Klingon";
    use_settings(load_settings(settings_path()));
    reset_menu_input();
    press(vk_f12);
    select(menu_row_number(TextId::row_settings));
    press(vk_enter);
    EXPECT_EQ(value(TextId::row_controller), "LB + Y");
    EXPECT_EQ(value(TextId::row_language), "Klingon");
    press(vk_left); // off it, to the last of the list: Windows (auto)
    EXPECT_EQ(value(TextId::row_language), "Windows (auto)");
    press(vk_right);
    EXPECT_EQ(value(TextId::row_language), "English"); // round again, without it
    select(TextId::row_controller);
    press(vk_right);
    EXPECT_EQ(value(TextId::row_controller), "RB+LS");
    EXPECT_EQ(in_file("pad"), "RB+LS");
}

// A key row: A or Enter, then the first key down once Enter is up.
TEST_F(SettingsPageTest, AKeyIsCapturedOrRefused) {
    struct Case {
        const char* name;
        TextId row;
        uint32_t pressed;
        const char* shown;   // the row's value after
        const char* written; // key= or show key= as written; empty: not written
        const char* message;
    } cases[] = {
        {"a letter", TextId::row_menu_key, 'K', "K", "K", ""},
        {"F5", TextId::row_menu_key, vk_f5, "F5", "F5", ""},
        {"Escape gives up", TextId::row_menu_key, vk_escape, "F12", "", ""},
        {"Enter moves the menu", TextId::row_menu_key, vk_enter, "F12", "",
         "The menu needs this key. Choose another."},
        {"the show key", TextId::row_show_key, 'M', "M", "M", ""},
        {"the menu's key for the show key", TextId::row_show_key, vk_f12, "None", "",
         "This key opens the menu. Choose another."},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        select(c.row);
        key(vk_enter, false);
        EXPECT_EQ(value(c.row), "Press a key...");
        key('Q', false); // Enter is still down: not yet
        EXPECT_EQ(value(c.row), "Press a key...");
        key('Q', true);
        key(vk_enter, true);
        key(c.pressed, false);
        EXPECT_TRUE(blocked) << "the game never sees the press";
        key(c.pressed, true);
        EXPECT_TRUE(blocked);
        EXPECT_EQ(value(c.row), c.shown);
        EXPECT_EQ(in_file(c.row == TextId::row_menu_key ? "key" : "show key"), c.written);
        EXPECT_STREQ(message_line.text, c.message);
        EXPECT_TRUE(menu.open);
    }
}

TEST_F(SettingsPageTest, AControllerButtonOrBackGivesUpTheCapture) {
    select(TextId::row_menu_key);
    press(vk_enter);
    EXPECT_EQ(key_capture.setting, menu_row(row_labelled(TextId::row_menu_key)).setting);
    press(vk_back);
    EXPECT_EQ(key_capture.setting, nullptr);
    EXPECT_TRUE(menu.settings_page);
    EXPECT_EQ(value(TextId::row_menu_key), "F12");
}

} // namespace
