// A write that the game does not keep, through the real plug-in: the player is told what the
// game holds, the log says what was asked and what was kept, and after three in a row nothing
// is written again in that story.

#include "harness/harness.h"
#include "menu_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr char stopped_notification[] =
    "Varleck: the game does not keep the changes; it may have been updated";
constexpr char stopped_line[] = "writes stopped: the game kept none of the last three";

struct UnkeptWrites : ::testing::Test {
    ScenarioOptions options;
    std::unique_ptr<Scenario> game;

    void SetUp() override { options.game.jason.profile = 3.4f; }
    void start(const std::string& ini = "") {
        options.ini = "[Varleck]\r\nbackup=0\r\n" + ini;
        game = std::make_unique<Scenario>(options);
        game->start_story();
        game->press_key(vk_f12);
    }
    Names messages() const { return message_lines(game->last_frame_drawing()); }
    // The log's lines of writes: the menu's and the locks', what the game kept, the stop.
    Names write_lines() const {
        Names lines;
        for (const std::string& line : game->log_after_start())
            for (const char* start : {"menu:", "lock:", "write:", "writes stopped"})
                if (line.rfind(start, 0) == 0) lines.push_back(line);
        return lines;
    }
    int stopped_notifications() const {
        Names shown = game->notifications();
        return static_cast<int>(std::count(shown.begin(), shown.end(), stopped_notification));
    }
};

TEST_F(UnkeptWrites, AGameThatIgnoresTheProfilesSetIsToldAndLeftAloneAfterThree) {
    options.game.ignores_profile_writes = true;
    start();
    game->load_vise_menu();
    game->run_for(300);
    for (int change = 1; change <= 3; ++change) {
        game->press_key(vk_right);
        game->run_for(500);
        SCOPED_TRACE(change);
        EXPECT_EQ(messages(),
                  Names{"The game did not keep the change: Jason's profile stays at 3."});
        EXPECT_EQ(game->game().profile_sets, static_cast<uint32_t>(change));
        EXPECT_EQ(stopped_notifications(), change == 3 ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(game->game().jason.profile, 3.4f);
    EXPECT_EQ(write_lines(),
              (Names{"menu: Jason was 3.4, asked for 4.0",
                     "write: Jason asked for 4.0, the game kept 3.4",
                     "menu: Jason was 3.4, asked for 4.0",
                     "write: Jason asked for 4.0, the game kept 3.4",
                     "menu: Jason was 3.4, asked for 4.0",
                     "write: Jason asked for 4.0, the game kept 3.4", stopped_line}));
    game->run_for(300);
    EXPECT_EQ(game->vise_menu().page()->items[0].text,
              std::string("The game did not keep the change: Jason's profile stays at 3."));

    // A fourth request is refused where it is made, on either menu, and never reaches the game.
    game->press_key(vk_right);
    game->run_for(1000);
    EXPECT_EQ(messages(), Names{"The game did not keep the change: Jason's profile stays at 3."});
    game->vise_menu().change_item(2, -50, false); // Jason's profile on the page
    game->run_for(1000);
    EXPECT_EQ(game->game().profile_sets, 3u);
    EXPECT_EQ(game->game().writes, 0u);
    EXPECT_EQ(write_lines().size(), 7u);

    // The next load writes again: a game that keeps it is changed.
    game->game().story_present = 0;
    game->run_for(3000);
    game->game().ignores_profile_writes = false;
    game->game().story_present = 1;
    game->run_for(3000);
    if (!menu_is_drawn(game->last_frame_drawing())) game->press_key(vk_f12);
    select_row(*game, {"Criminal profile"});
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_EQ(game->game().profile_sets, 4u);
    EXPECT_FLOAT_EQ(game->game().jason.profile, 4.0f);
    EXPECT_EQ(messages(), Names{"A change is for the loaded game. Your next save keeps it."});
}

TEST_F(UnkeptWrites, ALockThatTheGameUndoesAtEveryPollStopsAfterThreeWrites) {
    start("lock jason=on\r\n");
    for (int second = 0; second < 60; ++second) {
        game->game().jason.profile = 1.4f; // the game's own code puts it back, every time
        game->run_for(1000);
    }
    EXPECT_EQ(game->game().profile_sets, 3u);
    EXPECT_EQ(
        write_lines(),
        (Names{"lock: Jason was 1.4, set to 3.4", "write: Jason asked for 3.4, the game kept 1.4",
               "lock: Jason was 1.4, set to 3.4", "write: Jason asked for 3.4, the game kept 1.4",
               "lock: Jason was 1.4, set to 3.4", "write: Jason asked for 3.4, the game kept 1.4",
               stopped_line}));
    EXPECT_EQ(stopped_notifications(), 1);
    EXPECT_EQ(messages(), Names{"The game did not keep the change: Jason's profile stays at 1."});
}

TEST_F(UnkeptWrites, TheRelationshipThatTheStoryHoldsIsNotCounted) {
    options.game.keeps_relationship = true;
    start();
    select_row(*game, {"Jump to level", "Relationship"});
    for (int change = 0; change < 4; ++change) {
        game->press_key(vk_right);
        game->run_for(500);
        EXPECT_EQ(messages(), Names{"The story keeps the relationship at 40 for now."});
    }
    EXPECT_EQ(stopped_notifications(), 0);
    for (const std::string& line : write_lines()) EXPECT_EQ(line.rfind("menu:", 0), 0u) << line;
    // The profile is still written.
    select_row(*game, {"Criminal profile"});
    game->press_key(vk_right);
    game->run_for(500);
    EXPECT_FLOAT_EQ(game->game().jason.profile, 4.0f);
}

} // namespace
