#include "allocation_counter.h"
#include "changes/score_changes.h"
#include "commands/commands.h"
#include "fake_host.h"
#include "menu/menu_panel.h"
#include "menu/menu_screen.h"
#include "meters/draw.h"
#include "meters/meter_drawing.h"
#include "settings/settings.h"
#include "story/poll.h"

#include "settings/language.h"
#include "text/texts.h"

#include <gtest/gtest.h>

namespace {

struct MenuScreenTest : ::testing::Test {
    void SetUp() override {
        bind_fake_host();
        set_screen_size(1920.0f, 1080.0f);
        use_settings({});
        // The reset comes before the toggle, so the menu starts from the same state also when a
        // test calls SetUp again.
        reset_menu();
        toggle_menu(score_jason);
        load_story({{-30.0f, -50.0f, 40.0f}, {0, 0}, 0, false});
    }
    // Returns what handle_menu_command does: in these tests true when a setting changed, false for
    // refusals and the character row. The message is emptied first, so a text found afterwards
    // comes from this command.
    bool command(MenuCommand which, bool repeat = false) {
        set_message_line("");
        return handle_menu_command(which, repeat, 1000);
    }
};

// Moves the selection to `row` as fresh presses of Down would.
void select_row(int row) {
    while (menu.selected_row != row) handle_menu_command(command_down, false, 1000);
}

// The story's scores as the poll would take them after the game changed them.
template <typename Change> void game_changes(Change change) {
    ScoreReading reading = story.current;
    change(reading);
    set_current_reading(reading);
}

bool any_pending() {
    return change_state.pending[score_jason] || change_state.pending[score_lucia] ||
           change_state.pending[score_relationship];
}

void draw_menu() {
    ::draw_menu(
        place_menu(virtual_width(), meter_layout.width * meter_scale_factor(settings.size)));
}

TEST_F(MenuScreenTest, SelectionWrapsOnlyOnAFreshPress) {
    select_row(menu_row_number(TextId::row_settings));
    command(command_down, true);
    EXPECT_EQ(menu.selected_row, menu_row_number(TextId::row_settings));
    command(command_down);
    EXPECT_EQ(menu.selected_row, menu_row_number(TextId::row_character));
    command(command_up, true);
    EXPECT_EQ(menu.selected_row, menu_row_number(TextId::row_character));
    command(command_up);
    EXPECT_EQ(menu.selected_row, menu_row_number(TextId::row_settings));
}

TEST_F(MenuScreenTest, CharacterRowFlipsOncePerPress) {
    select_row(menu_row_number(TextId::row_character));
    for (MenuCommand which : {command_left, command_right, command_accept}) {
        int before = menu.shown_character;
        EXPECT_FALSE(command(which));
        EXPECT_EQ(menu.shown_character, 1 - before);
    }
    int before = menu.shown_character;
    command(command_right, true);
    EXPECT_EQ(menu.shown_character, before);
}

TEST_F(MenuScreenTest, SettingsRowsCycleAndReportAChange) {
    struct Case {
        int row;
        MenuCommand which;
        const char* before;
        const char* after;
    } cases[] = {
        {menu_row_number(TextId::setting_size), command_left, "Small", "Huge"},
        {menu_row_number(TextId::setting_position), command_right, "Bottom right", "Top left"},
        {menu_row_number(TextId::setting_profile_meter), command_right, "Dynamic", "Off"},
        {menu_row_number(TextId::setting_characters), command_accept, "Current character",
         "Jason and Lucia"},
        {menu_row_number(TextId::setting_flash), command_left, "On", "Off"},
    };
    change_settings([&](Settings& s) { s.size = size_small; });
    for (const Case& c : cases) {
        select_row(c.row);
        EXPECT_STREQ(row_value_text(c.row).text, c.before);
        EXPECT_TRUE(command(c.which));
        EXPECT_STREQ(row_value_text(c.row).text, c.after);
        EXPECT_FALSE(command(c.which, true)); // never repeats
        EXPECT_STREQ(row_value_text(c.row).text, c.after);
    }
}

TEST_F(MenuScreenTest, RefusalsSayWhy) {
    struct Case {
        const char* name;
        void (*prepare)();
        int row;
        MenuCommand which;
        const char* message;
    } cases[] = {
        {"no story", [] { reset_story(); }, menu_row_number(TextId::row_profile), command_right,
         "Load your story first."},
        {"no story, undo", [] { reset_story(); }, menu_row_number(TextId::row_undo), command_left,
         "Load your story first."},
        {"Irredeemable", [] { game_changes([](ScoreReading& r) { r.warnings[0] = 3; }); },
         menu_row_number(TextId::row_jump), command_accept,
         "This profile is Irredeemable. The mod leaves it as it is."},
        {"story lock", [] { game_changes([](ScoreReading& r) { r.story_locked = true; }); }, 6,
         command_right, "The story locked the relationship. The mod leaves it as it is."},
        {"undo with nothing to undo", [] {}, menu_row_number(TextId::row_undo), command_accept,
         "Nothing to undo: the scores are as they were at load."},
    };
    for (const Case& c : cases) {
        SetUp();
        c.prepare();
        select_row(c.row);
        EXPECT_FALSE(command(c.which)) << c.name;
        EXPECT_STREQ(message_line.text, c.message) << c.name;
        EXPECT_FALSE(any_pending()) << c.name;
    }
}

TEST_F(MenuScreenTest, AcceptOnValueRowsDoesNothing) {
    for (int row : {1, 2, 4, 5}) {
        select_row(row);
        EXPECT_FALSE(command(command_accept));
        EXPECT_STREQ(message_line.text, "");
        EXPECT_FALSE(change_state.pending[score_jason] || change_state.pending[score_relationship]);
    }
}

TEST_F(MenuScreenTest, RequestsShowAtOnceAndAccumulate) {
    game_changes([](ScoreReading& r) { r.score[0] = 3.4f; });
    select_row(menu_row_number(TextId::row_profile));
    for (int i = 0; i < 5; ++i) command(command_right);
    EXPECT_STREQ(row_value_text(menu_row_number(TextId::row_profile)).text, "8");
    EXPECT_TRUE(change_state.pending[score_jason]);
    EXPECT_FLOAT_EQ(change_state.pending_value[score_jason], 8.0f);
    select_row(menu_row_number(TextId::row_jump)); // jumps do not repeat
    command(command_left, true);
    EXPECT_FLOAT_EQ(change_state.pending_value[score_jason], 8.0f);
    command(command_left);
    EXPECT_FLOAT_EQ(change_state.pending_value[score_jason], -25.0f);
}

TEST_F(MenuScreenTest, LockRowsToggleTheSettingAndHoldTheScore) {
    select_row(menu_row_number(TextId::row_lock, TextId::row_relationship));
    EXPECT_TRUE(command(command_left));
    EXPECT_EQ(settings.lock[score_relationship], 1);
    EXPECT_EQ(change_state.held[score_relationship], 40.0f);
    EXPECT_FALSE(command(command_left, true));
    EXPECT_EQ(settings.lock[score_relationship], 1);
}

TEST_F(MenuScreenTest, ValueTexts) {
    game_changes([](ScoreReading& r) { r.score[0] = -0.4f; });
    EXPECT_STREQ(row_value_text(menu_row_number(TextId::row_profile)).text, "0");
    game_changes([](ScoreReading& r) { r.score[0] = -0.6f; });
    EXPECT_STREQ(row_value_text(menu_row_number(TextId::row_profile)).text, "\xE2\x88\x92"
                                                                            "1");
    game_changes([](ScoreReading& r) { r.story_locked = true; });
    EXPECT_STREQ(row_value_text(menu_row_number(TextId::row_relationship)).text,
                 "locked by the story");
    EXPECT_STREQ(row_value_text(menu_row_number(TextId::row_jump, TextId::row_relationship)).text,
                 "");
    EXPECT_STREQ(row_value_text(menu_row_number(TextId::row_lock, TextId::row_relationship)).text,
                 "");
    reset_story();
    for (int row = menu_row_number(TextId::row_profile); row <= menu_row_number(TextId::row_undo);
         ++row)
        EXPECT_STREQ(row_value_text(row).text, "") << row;
    EXPECT_STREQ(row_value_text(menu_row_number(TextId::row_character)).text, "Jason");
}

// The menu raises a value's first letter in any of its scripts: Russian writes the story's
// lock in small letters.
TEST_F(MenuScreenTest, AValueShowsWithItsCapital) {
    load_language("ru");
    game_changes([](ScoreReading& r) { r.story_locked = true; });
    std::string status = row_value_text(menu_row_number(TextId::row_relationship)).text;
    ASSERT_EQ(status.substr(0, 2), "\u0437"); // a small ze
    fake_host.draws.clear();
    draw_menu();
    bool raised = false;
    for (const FakeDraw& draw : fake_host.draws)
        raised |= draw.kind == "text" && draw.text == "\u0417" + status.substr(2);
    EXPECT_TRUE(raised);
    load_language("en");
}

TEST_F(MenuScreenTest, WrapText) {
    auto lines = [](std::string_view paragraph) {
        std::vector<std::string> found;
        WrappedText wrapped = wrap_text(paragraph, 66);
        for (int i = 0; i < wrapped.count; ++i) found.emplace_back(wrapped.lines[i]);
        return found;
    };
    EXPECT_EQ(
        lines("The copy of your saves failed, so nothing changed. See \"saves\" in the README."),
        (std::vector<std::string>{
            "The copy of your saves failed, so nothing changed. See \"saves\" in", "the README."}));
    EXPECT_TRUE(lines("").empty());
    EXPECT_EQ(lines(std::string(70, 'x')),
              (std::vector<std::string>{std::string(66, 'x'), std::string(4, 'x')}));
    // A space right at byte 66 breaks there.
    EXPECT_EQ(lines(std::string(66, 'a') + " b"),
              (std::vector<std::string>{std::string(66, 'a'), "b"}));
    // A leading space alone is no break point.
    std::string spaced(71, 'c');
    spaced[0] = ' ';
    EXPECT_EQ(lines(spaced).size(), 2u);
    // Characters, not bytes: 66 Cyrillic letters are one line of 132 bytes, and a cut never
    // falls within a letter.
    std::string zhe;
    for (int i = 0; i < 70; ++i) zhe += "\xD0\x96";
    EXPECT_EQ(lines(zhe.substr(0, 132)), (std::vector<std::string>{zhe.substr(0, 132)}));
    EXPECT_EQ(lines(zhe), (std::vector<std::string>{zhe.substr(0, 132), zhe.substr(132)}));
    std::string words = zhe.substr(0, 120) + " " + zhe.substr(0, 20);
    EXPECT_EQ(lines(words), (std::vector<std::string>{zhe.substr(0, 120), zhe.substr(0, 20)}));
}

TEST_F(MenuScreenTest, PanelStandsAwayFromTheMeters) {
    // Relies on the panel being drawn first. Draws are recorded as fractions of the screen, so the
    // product is in units of a 1080-line screen; `at` throws if nothing was drawn.
    auto panel_x = [] {
        fake_host.draws.clear();
        draw_menu();
        return fake_host.draws.at(0).x * virtual_width();
    };
    change_settings([&](Settings& s) { s.position = position_top_left; });
    // The panel is 640 wide and stands 96 from the right edge, which puts its left edge 736 from
    // there.
    EXPECT_NEAR(panel_x(), 1920 - 736, 0.5);
    change_settings([&](Settings& s) { s.position = position_top_center; });
    // Meters of the default size are 360 wide and start at (1920 - 360) / 2 = 780, clear of a
    // panel from 96 to 736. Huge ones reach further left, so the panel gives way to 16.
    EXPECT_NEAR(panel_x(), 96, 0.5);
    change_settings([&](Settings& s) { s.size = size_huge; });
    EXPECT_NEAR(panel_x(), 16, 0.5);
    change_settings([&](Settings& s) { s.position = position_bottom_right; });
    EXPECT_NEAR(panel_x(), 96, 0.5);
    // Narrower than 16:9 the top-center panel would cover the centred meters: it stands 16
    // from the left edge, and the meters 16 right of it. Too narrow even for that, it stops at
    // the edge as before.
    change_settings([&](Settings& s) { s.position = position_top_center; });
    // Widths scale to a height of 1080: 1920x1200 is 1728 units wide, and 1080x1920 is 607.5, less
    // than the panel's own 640. A meters_left of 672 is 16 + 640 + 16; -1 means that the menu does
    // not move the meters. Beside small meters the panel need not go all the way to 16 and stops
    // at 64.
    struct Case {
        float width, height;
        MeterSize size;
        float panel_left, meters_left;
    } narrow[] = {
        {1920, 1200, size_large, 16, 672},  {1280, 800, size_huge, 16, 672},
        {1280, 1024, size_medium, 16, 672}, {640, 480, size_huge, 16, 672},
        {1920, 1200, size_small, 64, -1},   {2560, 1080, size_huge, 96, -1},
        {1080, 1920, size_huge, 0, -1}, // a portrait monitor
    };
    for (const Case& c : narrow) {
        set_screen_size(c.width, c.height);
        change_settings([&](Settings& s) { s.size = c.size; });
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_NEAR(panel_x(), c.panel_left, 0.5);
        MenuPlacement placement =
            place_menu(virtual_width(), meter_layout.width * meter_scale_factor(c.size));
        EXPECT_FLOAT_EQ(placement.meters_left, c.meters_left);
    }
}

// In English and in a translation, with a message of two lines.
TEST_F(MenuScreenTest, DrawingTheMenuAllocatesNothing) {
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        load_language(language);
        set_message_line(text(TextId::message_backup_failed));
        // Room made beforehand keeps the fake's own list from growing, and so allocating, in the
        // measured draw; clearing a vector keeps its room.
        fake_host.draws.reserve(200);
        fake_host.draws.clear();
        draw_menu(); // warm
        fake_host.draws.clear();
        long before = allocations_so_far();
        draw_menu();
        EXPECT_EQ(allocations_so_far() - before, 0);
        // Guards against a count of zero that comes from drawing nothing.
        EXPECT_GT(fake_host.draws.size(), 30u);
    }
    load_language("en");
}

} // namespace
