// The meters as the real plug-in draws them through the stand-in host.

#include "harness/harness.h"
#include "scenario_matchers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Names = std::vector<std::string>;

// The low byte is the opacity. Box, tick and outline share one colour and differ only there, so an
// exact comparison tells them apart, but only while the meter is fully shown: a fade changes the
// byte.
constexpr uint32_t box_colour = 0x14101ECC;
constexpr uint32_t tick_colour = 0x14101EBF;
constexpr uint32_t needle_outline = 0x14101EFF;
// U+2212 in UTF-8, the sign the meters draw where the host's font has it. The vise host gets an
// ASCII hyphen.
const std::string minus = "\xE2\x88\x92";

ScenarioOptions with_ini(const std::string& lines) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\n" + lines;
    return options;
}

// Tops in units of a screen 1080 high, in drawing order, so the result also shows the order of the
// stack.
std::vector<int> box_tops(const std::vector<HostCall>& drawing) {
    std::vector<int> tops;
    for (const HostCall& call : drawing)
        if (call.kind == HostCallKind::draw_rect && call.colour == box_colour)
            tops.push_back(static_cast<int>(std::lround(call.y * 1080)));
    return tops;
}

int count_colour(const std::vector<HostCall>& drawing, uint32_t colour) {
    int count = 0;
    for (const HostCall& call : drawing)
        count += call.kind == HostCallKind::draw_rect && call.colour == colour;
    return count;
}

// Keeps the drawing order, which the tests index: for one meter 0 is the title, 1 the name, 2 the
// level, 3 the value and 4 a change, if there is one.
Names texts(const std::vector<HostCall>& drawing) {
    Names found;
    for (const HostCall& call : drawing)
        if (call.kind == HostCallKind::draw_text) found.push_back(call.text);
    return found;
}

TEST(Meters, NothingIsDrawnBeforeAStoryIsLoaded) {
    Scenario game(with_ini("profile=on\r\nrelationship=on\r\n"));
    // Both meters are set to stay on, so the missing story is the only reason for an empty frame.
    game.start();
    game.run_frames(30);
    EXPECT_TRUE(game.last_frame_drawing().empty());
}

TEST(Meters, OneMediumMeterAtTheBottomRight) {
    Scenario game(with_ini("profile=on\r\nrelationship=off\r\n"));
    game.start_story();
    auto drawing = game.last_frame_drawing();
    ASSERT_FALSE(drawing.empty());
    const HostCall& box = drawing[0];
    EXPECT_EQ(box.kind, HostCallKind::draw_rect);
    EXPECT_EQ(box.colour, box_colour);
    // Positions are fractions of the window. The box is 360 wide and ends 29 short of the right
    // edge, so its left edge is at 1531.
    EXPECT_EQ(std::lround(box.x * 1920), 1920 - 29 - 360);
    EXPECT_EQ(std::lround(box.y * 1080), 857);
    EXPECT_EQ(std::lround(box.width * 1920), 360);
    EXPECT_EQ(std::lround(box.height * 1080), 98);
    EXPECT_EQ(texts(drawing), (Names{"CRIMINAL PROFILE", "Jason", "Hardened", minus + "30"}));
    // Title: 14 units tall, 20 in from the left edge, 8 down, left-aligned.
    const HostCall& title = drawing[2];
    EXPECT_NEAR(title.x * 1920, 1920 - 29 - 360 + 20, 0.01);
    EXPECT_NEAR(title.y * 1080, 865, 0.01);
    EXPECT_NEAR(title.size * 1080, 14, 0.01);
    EXPECT_EQ(title.colour, 0xC8C8D2FFu);
    EXPECT_EQ(title.alignment, 0);
}

TEST(Meters, ThreeMediumMetersAtTheBottomLeft) {
    Scenario game(
        with_ini("profile=on\r\nrelationship=on\r\ncharacters=both\r\nposition=bottom left\r\n"));
    game.start_story();
    // Both characters' profiles and the relationship make three boxes. The tops are 106 apart: a
    // box of 98 and a gap of 8.
    EXPECT_EQ(box_tops(game.last_frame_drawing()), (std::vector<int>{490, 596, 702}));
}

TEST(Meters, TicksFollowTheSize) {
    struct Case {
        const char* size;
        int ticks;
    } cases[] = {{"medium", 99}, {"large", 99}, {"small", 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // With the relationship off there is a single meter, so the count is the ticks of one
        // scale.
        Scenario game(
            with_ini(std::string("profile=on\r\nrelationship=off\r\nsize=") + c.size + "\r\n"));
        game.start_story();
        EXPECT_EQ(count_colour(game.last_frame_drawing(), tick_colour), c.ticks);
    }
}

TEST(Meters, IrredeemableJasonShowsTheThirdWarningIcon) {
    auto options = with_ini("profile=on\r\nrelationship=off\r\nlock jason=on\r\n");
    // The lock together with three warnings makes the level Irredeemable, while the value below
    // stays at 30 with its minus.
    options.game.jason.warnings = 3;
    Scenario game(options);
    game.start_story();
    auto drawing = game.last_frame_drawing();
    EXPECT_EQ(texts(drawing), (Names{"CRIMINAL PROFILE", "Jason", "Irredeemable", minus + "30"}));
    ASSERT_EQ(drawing.back().kind, HostCallKind::draw_image);
    auto textures = game.textures();
    // An image call's value is an index into the created textures. The check stops the test before
    // a bad index is used on the next line.
    ASSERT_LT(drawing.back().value, textures.size());
    EXPECT_EQ(std::filesystem::path(textures[drawing.back().value].path).filename(),
              "profile-warning-3.png");
    EXPECT_NEAR(drawing.back().width * 1920, 34, 0.01);
    EXPECT_NEAR(drawing.back().height * 1080, 34, 0.01);
    EXPECT_EQ(drawing.back().size, 1.0f); // full opacity
}

TEST(Meters, ViseDrawsNeedlesAndAsciiMinusSigns) {
    auto options = with_ini("profile=on\r\nrelationship=on\r\n");
    options.host = "vise";
    Scenario game(options);
    game.start_story();
    auto drawing = game.last_frame_drawing();
    EXPECT_EQ(count_calls(drawing, HostCallKind::draw_image), 0);
    // One outline for each of the two meters: on this host the needle is made of rectangles in
    // place of an image.
    EXPECT_EQ(count_colour(drawing, needle_outline), 2);
    EXPECT_EQ(texts(drawing)[3], "-30");
    // Searches the calls of the whole run, not just the last frame, since textures would be
    // created at the start.
    EXPECT_EQ(count_calls(game.calls(), HostCallKind::create_texture), 0);
}

TEST(Meters, UltrawideWindowMovesTheStackToItsRightEdge) {
    auto options = with_ini("profile=on\r\nrelationship=off\r\n");
    options.window_width = 3440;
    options.window_height = 1440;
    Scenario game(options);
    game.start_story();
    const HostCall& box = game.last_frame_drawing().at(0);
    // The height counts as 1080 units, so the width is 3440 * 1080 / 1440 = 2580. One pixel is
    // 1080 / 1440 = 0.75 units, which is the tolerance.
    EXPECT_NEAR(box.x * 2580, 2580 - 29 - 360, 0.75); // virtual units, snapped to pixels
    EXPECT_NEAR(box.y * 1080, 857, 0.75);
}

TEST(Meters, ChangeGlidesFlashesAndFadesInTheDynamicMode) {
    Scenario game; // the template: dynamic meters
    game.start_story();
    EXPECT_TRUE(game.last_frame_drawing().empty()); // nothing changed yet
    // Changes the simulated game directly, so the plug-in has to notice the new value by itself.
    // It was 40, which gives the +18 below.
    game.game().relationship = 58.0f;
    game.run_for(1000);
    auto drawing = game.last_frame_drawing();
    ASSERT_FALSE(drawing.empty());
    // The first frame of a showing: 16/180 of full opacity, the change in green.
    EXPECT_EQ(drawing[0].colour & 0xFF, static_cast<uint32_t>(0xCC * 16 / 180.0 + 0.5));
    EXPECT_EQ(texts(drawing)[2], "Partners in Crime");
    EXPECT_EQ(texts(drawing)[4], "+18");
    // Long enough for the showing to run its course and fade out, after which nothing may be
    // drawn.
    game.run_for(6000);
    EXPECT_TRUE(game.last_frame_drawing().empty());
}

TEST(Meters, HiddenByTheGameUntilAPollSaysOtherwise) {
    Scenario game(with_ini("profile=on\r\n"));
    game.start_story();
    game.game().meters_hidden = true;
    // The flag is read by a poll, not in every frame, so the test allows a second for the next one
    // before it looks.
    game.run_for(1000);
    EXPECT_TRUE(game.last_frame_drawing().empty());
    game.game().meters_hidden = false;
    game.run_for(1000);
    EXPECT_FALSE(game.last_frame_drawing().empty());
}

TEST(Meters, AbsurdWindowsNeitherCrashNorDrawNonsense) {
    struct Case {
        int width, height;
    } cases[] = {{1, 1}, {20000, 100}, {100, 20000}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto options = with_ini("profile=on\r\nrelationship=on\r\ncharacters=both\r\n");
        options.window_width = c.width;
        options.window_height = c.height;
        Scenario game(options);
        game.start_story();
        auto drawing = game.last_frame_drawing();
        // Something must still be drawn, or the loop below would pass without checking a single
        // call.
        EXPECT_FALSE(drawing.empty());
        for (const HostCall& call : drawing) {
            EXPECT_TRUE(std::isfinite(call.x) && std::isfinite(call.y));
            EXPECT_TRUE(std::isfinite(call.width) && std::isfinite(call.height));
        }
    }
}

} // namespace
