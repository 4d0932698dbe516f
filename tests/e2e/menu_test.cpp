// The in-game menu through the real plug-in: keys and the controller as the host delivers
// them, and what the menu draws.

#include "harness/harness.h"
#include "menu_reading.h"
#include "scenario_matchers.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

int block_calls(const Scenario& game) {
    return count_calls(game.last_frame_calls(), HostCallKind::block_game_input);
}

TEST(Menu, F12OpensAndClosesAndBlocksTheGameMeanwhile) {
    Scenario game(with_ini(""));
    game.start_story();
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
    game.press_key(vk_f12);
    EXPECT_TRUE(menu_is_drawn(game.last_frame_drawing()));
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Criminal profile"}));
    game.run_frames(3);
    EXPECT_EQ(block_calls(game), 1);
    EXPECT_EQ(game.last_frame_calls().back().kind, HostCallKind::script_wait);
    game.press_key(vk_f12);
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
    EXPECT_EQ(block_calls(game), 1); // the closing press is the menu's too
    game.run_frames(1);
    EXPECT_EQ(block_calls(game), 0);
    game.press_key(vk_f12);
    game.press_key(vk_back); // Backspace closes too
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
}

TEST(Menu, BeforeAStoryTheScoreRowsAreDimmedAndRefuse) {
    Scenario game(with_ini(""));
    game.start();
    game.run_frames(2);
    game.press_key(vk_f12);
    auto drawing = game.last_frame_drawing();
    EXPECT_EQ(message_lines(drawing),
              Names{"Load your story first. Then the menu shows the scores."});
    EXPECT_EQ(row_value(drawing, {"Criminal profile"}), "");
    game.press_key(vk_right);
    EXPECT_EQ(message_lines(game.last_frame_drawing()), Names{"Load your story first."});
}

TEST(Menu, AnArrowAsTheMenuKeyTogglesAndNeverNavigates) {
    Scenario game(with_ini("key=0x27\r\n"));
    game.start_story();
    game.press_key(vk_right);
    ASSERT_TRUE(menu_is_drawn(game.last_frame_drawing()));
    game.press_key(vk_down); // to row 2, Jump to level
    game.press_key(vk_right);
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
    EXPECT_EQ(game.game().writes, 0u);
    game.press_key(vk_right);
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Jump to level"}));
    game.run_for(1000);
    EXPECT_EQ(game.game().writes, 0u);
}

TEST(Menu, NoKeyAndNoChordLeaveNoWayToOpen) {
    Scenario game(with_ini("key=none\r\npad=none\r\n"));
    game.start_story();
    game.press_key(vk_f12);
    game.set_pad(0x0240);
    game.run_frames(2);
    game.set_pad(0);
    game.run_frames(2);
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
}

TEST(Menu, KeyboardRepeatsNeverReachTheMenu) {
    Scenario game(with_ini(""));
    game.start_story();
    game.press_key(vk_f12);
    game.send_key(vk_down, false);
    game.run_frames(1);
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Jump to level"}));
    // The keyboard repeats the held key every frame; only our own repeat counts, after 350 ms.
    for (int frame = 0; frame < 20; ++frame) {
        game.send_key(vk_down, false, true);
        game.run_frames(1);
    }
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Jump to level"}));
    game.run_for(40);
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Lock"}));
    game.send_key(vk_down, true);
    game.run_for(1000);
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Lock"}));
}

TEST(Menu, SixtyFifthEventOfAFrameIsDropped) {
    Scenario game(with_ini(""));
    game.start_story();
    game.press_key(vk_f12);
    for (int i = 0; i < 65; ++i) game.send_key(vk_down, false);
    game.run_frames(1);
    // From the profile, 64 rows on, wrapping round.
    auto drawing = game.last_frame_drawing();
    int rows = static_cast<int>(row_labels(drawing).size());
    EXPECT_EQ(highlighted_row(drawing), (row_index(drawing, {"Criminal profile"}) + 64) % rows);
}

TEST(Menu, KeysFromTheHostsOwnThread) {
    Scenario game(with_ini(""));
    game.start_story();
    game.send_key(vk_f12, false, false, true);
    game.send_key(vk_f12, true, false, true);
    game.run_frames(1);
    game.send_key(vk_up, false, false, true);
    game.run_frames(1);
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Character"}));
}

TEST(Menu, ControllerChordTogglesOncePerPress) {
    Scenario game(with_ini(""));
    game.start_story();
    game.set_pad(0x0200); // RB
    game.run_frames(2);
    game.set_pad(0x0240); // then LS
    game.run_frames(1);
    EXPECT_TRUE(menu_is_drawn(game.last_frame_drawing()));
    game.run_frames(30); // held: no second toggle
    EXPECT_TRUE(menu_is_drawn(game.last_frame_drawing()));
    press_chord(game);
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
}

TEST(Menu, ControllerNavigatesAndAllButtonsAtOnceStayConsistent) {
    Scenario game(with_ini(""));
    game.start_story();
    game.press_key(vk_f12);
    game.set_pad(0x0002); // D-pad down
    game.run_frames(1);
    game.set_pad(0);
    game.run_frames(1);
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Jump to level"}));
    game.set_pad(0xFFFF); // every button: the chord is in there, so it toggles and nothing else
    game.run_frames(1);
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
    game.set_pad(0, false); // a pad that stops answering
    game.run_frames(5);
    game.press_key(vk_f12);
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Jump to level"}));
}

TEST(Menu, SettingsRowsSaveTheFileOncePerPress) {
    Scenario game(with_ini("size=small\r\n"));
    game.start_story();
    game.press_key(vk_f12);
    select_row(game, {"Size"});
    game.press_key(vk_left);
    EXPECT_EQ(row_value(game.last_frame_drawing(), {"Size"}), "Huge");
    std::string ini = read_file_bytes(game.data_folder() / "Varleck.ini");
    EXPECT_NE(ini.find("size=huge"), std::string::npos);
    EXPECT_EQ(ini.find("position="), std::string::npos); // only what the row changed
    EXPECT_EQ(ini.find("seconds="), std::string::npos);
}

TEST(Menu, ALoadedStoryShowsItsScoresAndTheDefaultHint) {
    auto options = with_ini("");
    options.game.jason.profile = -0.6f;
    Scenario game(options);
    game.start_story();
    game.press_key(vk_f12);
    auto drawing = game.last_frame_drawing();
    EXPECT_EQ(row_value(drawing, {"Character"}), "Jason");
    EXPECT_EQ(row_value(drawing, {"Criminal profile"}), "\xE2\x88\x92"
                                                        "1");
    EXPECT_EQ(row_value(drawing, {"Jump to level"}), "Professional");
    EXPECT_EQ(row_value(drawing, {"Relationship"}), "40");
    EXPECT_EQ(row_value(drawing, {"Profile meter"}), "Dynamic");
    EXPECT_EQ(row_value(drawing, {"Show profile of"}), "Current character");
    EXPECT_EQ(message_lines(drawing),
              Names{"A change is for the loaded game. Your next save keeps it."});
}

TEST(Menu, KeyStormFromManyThreadsWhileTheScriptRuns) {
    Scenario game(with_ini(""));
    game.start_story();
    game.host().start_key_storm(0x51, 4, 20'000); // Q: no command
    game.run_for(2000);
    game.host().wait_key_storm();
    game.run_frames(2);
    game.press_key(vk_f12); // the queue still works and holds nothing of the storm
    game.press_key(vk_down);
    EXPECT_TRUE(is_highlighted(game.last_frame_drawing(), {"Jump to level"}));
}

// The press that closes the menu belongs to the menu: the game sees none of it, from the
// closing frame until the key or buttons are up (the frame that sees them up included), and
// never for a second or more.
TEST(Menu, ThePressThatClosesTheMenuNeverReachesTheGame) {
    struct Case {
        const char* name;
        std::string host;
        void (*open)(Scenario&);
        void (*press)(Scenario&);   // down, and the frame that closes the menu
        void (*partly)(Scenario&);  // for the chord: one button up, the others held
        void (*release)(Scenario&); // up, before the next frame
        uint64_t held_ms;           // 0: tapped within the closing frame
    };
    auto f12 = [](Scenario& game) { game.press_key(vk_f12); };
    const Case cases[] = {
        {"B held 500 ms", "complete", f12,
         [](Scenario& g) {
             g.set_pad(0x2000);
             g.run_frames(1);
         },
         nullptr, [](Scenario& g) { g.set_pad(0); }, 500},
        {"the chord held", "complete", [](Scenario& g) { press_chord(g); },
         [](Scenario& g) {
             g.set_pad(0x0200);
             g.run_frames(1);
             g.set_pad(0x0240);
             g.run_frames(1);
         },
         [](Scenario& g) { g.set_pad(0x0200); }, [](Scenario& g) { g.set_pad(0); }, 300},
        {"Backspace held", "complete", f12,
         [](Scenario& g) {
             g.send_key(vk_back, false);
             g.run_frames(1);
         },
         nullptr, [](Scenario& g) { g.send_key(vk_back, true, true); }, 400},
        {"F12 tapped", "complete", f12, [](Scenario& g) { g.press_key(vk_f12); }, nullptr, nullptr,
         0},
        {"F12 held, no controller function", "no_optional", f12,
         [](Scenario& g) {
             g.send_key(vk_f12, false);
             g.run_frames(1);
         },
         nullptr, [](Scenario& g) { g.send_key(vk_f12, true, true); }, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioOptions options = with_ini("");
        options.host = c.host;
        Scenario game(options);
        game.start_story();
        c.open(game);
        ASSERT_TRUE(menu_is_drawn(game.last_frame_drawing()));
        c.press(game);
        EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
        EXPECT_EQ(block_calls(game), 1) << "the closing frame";
        if (c.held_ms == 0) {
            game.run_frames(1);
            EXPECT_EQ(block_calls(game), 0) << "a tap keeps only the closing frame";
            continue;
        }
        uint64_t until = game.now() + c.held_ms;
        while (game.now() < until) {
            game.run_frames(1);
            ASSERT_EQ(block_calls(game), 1) << "held, at " << game.now();
            ASSERT_FALSE(menu_is_drawn(game.last_frame_drawing()));
        }
        if (c.partly) {
            c.partly(game);
            game.run_frames(3);
            EXPECT_EQ(block_calls(game), 1) << "a chord's button still down";
        }
        c.release(game);
        game.run_frames(1);
        EXPECT_EQ(block_calls(game), 1) << "the frame that sees the release";
        game.run_frames(1);
        EXPECT_EQ(block_calls(game), 0) << "after the release";
        EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
    }
}

TEST(Menu, APressHeldForSecondsKeepsTheGameDeafForOneSecondAtMost) {
    Scenario game(with_ini(""));
    game.start_story();
    game.press_key(vk_f12);
    game.set_pad(0x2000); // B, held
    game.run_frames(1);
    uint64_t closed_at = game.now();
    EXPECT_EQ(block_calls(game), 1);
    int blocked_late = 0, open_late = 0;
    while (game.now() < closed_at + 3000) {
        game.run_frames(1);
        bool blocked = block_calls(game) == 1;
        if (game.now() < closed_at + 1000)
            ASSERT_TRUE(blocked) << game.now() - closed_at;
        else
            blocked_late += blocked;
        open_late += menu_is_drawn(game.last_frame_drawing());
    }
    EXPECT_EQ(blocked_late, 0);
    EXPECT_EQ(open_late, 0);
    game.set_pad(0);
    game.run_frames(1);
    EXPECT_EQ(block_calls(game), 0);
    game.press_key(vk_f12); // the menu works as before
    EXPECT_TRUE(menu_is_drawn(game.last_frame_drawing()));
}

} // namespace
