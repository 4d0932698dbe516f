#include "allocation_counter.h"
#include "fake_host.h"
#include "host/binding.h"
#include "host/natives.h"
#include "meters/draw.h"
#include "meters/icons.h"
#include "meters/meter_drawing.h"
#include "meters/room.h"
#include "settings/settings.h"
#include "story/poll.h"

#include "settings/language.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

namespace {

struct MeterDrawingTest : ::testing::Test {
    void SetUp() override {
        bind_fake_host();
        set_screen_size(1920.0f, 1080.0f);
        use_settings({});
        change_settings([&](Settings& s) { s.profile = s.relationship = display_on; });
        reset_room();
        load_icons(); // none there: every marker a needle
        take({{-30.0f, -50.0f, 40.0f}, {0, 0}, 0, false});
    }
    // The first `count` icons' files in icons-default, loaded as the textures `first`,
    // `first` + 1, and so on; the others stay unloaded.
    void load_icon_textures(int first, int count = icon_count) {
        Path folder = data_folder / "icons-default";
        std::filesystem::create_directories(std_path(folder));
        for (int i = 0; i < count; ++i)
            std::ofstream(std_path(folder / (std::string(icon_names[i]) + ".png")));
        fake_host.next_texture = first;
        load_icons();
    }
    // A loaded story whose current reading is this one (even one the poll would refuse), its
    // meters at rest.
    void take(const ScoreReading& reading) {
        load_story({{-30.0f, -50.0f, 40.0f}, {0, 0}, 0, false});
        set_current_reading(reading);
        reset_meter_animation();
        update_meters(reading, test_platform.tick_ms);
    }
    std::vector<FakeDraw> frame() {
        fake_host.draws.clear();
        draw_meters(test_platform.tick_ms, {});
        return fake_host.draws;
    }
    // The tops of the meter boxes, in units of a 1080-line screen.
    std::vector<int> meter_tops() {
        std::vector<int> tops;
        for (const FakeDraw& draw : frame())
            if (draw.kind == "rect" && draw.colour == meter_colours.box)
                tops.push_back(static_cast<int>(std::lround(draw.y * 1080.0f)));
        return tops;
    }
    int ticks() {
        int count = 0;
        for (const FakeDraw& draw : frame())
            count += draw.kind == "rect" && draw.colour == meter_colours.tick;
        return count;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> found;
        for (const FakeDraw& draw : frame())
            if (draw.kind == "text") found.push_back(draw.text);
        return found;
    }
};

TEST_F(MeterDrawingTest, NothingWithoutAStory) {
    reset_story();
    EXPECT_TRUE(frame().empty());
}

TEST_F(MeterDrawingTest, StackPlacement) {
    EXPECT_EQ(meter_tops(), (std::vector<int>{751, 857})); // Jason and the relationship
    change_settings([&](Settings& s) { s.characters = characters_both; });
    change_settings([&](Settings& s) { s.position = position_bottom_left; });
    EXPECT_EQ(meter_tops(), (std::vector<int>{490, 596, 702}));
    change_settings([&](Settings& s) { s.characters = characters_current; });
    change_settings([&](Settings& s) { s.relationship = display_off; });
    change_settings([&](Settings& s) { s.position = position_bottom_right; });
    EXPECT_EQ(meter_tops(), std::vector<int>{857});
    change_settings([&](Settings& s) { s.position = position_top_center; });
    EXPECT_EQ(meter_tops(), std::vector<int>{40});
    change_settings([&](Settings& s) { s.position = position_top_left; });
    change_settings([&](Settings& s) { s.size = size_huge; });
    EXPECT_EQ(meter_tops(), std::vector<int>{112});
}

TEST_F(MeterDrawingTest, HorizontalPlacementFollowsTheWindowWidth) {
    change_settings([&](Settings& s) { s.relationship = display_off; });
    struct Case {
        float width, height;
        MeterPosition position;
        float left_units;
    } cases[] = {
        {1920, 1080, position_top_right, 1920 - 29 - 360},
        {3440, 1440, position_top_right, 2580 - 29 - 360},
        {3440, 1440, position_top_center, (2580 - 360) / 2.0f},
        {2560, 1440, position_bottom_left, 29},
    };
    for (const Case& c : cases) {
        set_screen_size(c.width, c.height);
        change_settings([&](Settings& s) { s.position = c.position; });
        auto draws = frame();
        ASSERT_FALSE(draws.empty());
        EXPECT_NEAR(draws[0].x * virtual_width(), c.left_units, 0.5f)
            << c.width << " " << c.position;
    }
}

TEST_F(MeterDrawingTest, RoomShiftMovesTheBottomRightStack) {
    change_settings([&](Settings& s) { s.relationship = display_off; });
    fake_host.native_results[native_focus] = 1; // the game shows its focus display
    room_step(test_platform.tick_ms, {});
    ASSERT_EQ(room_shift.target, 120.0f);
    EXPECT_EQ(meter_tops(), std::vector<int>{857});
    test_platform.tick_ms += 220;
    EXPECT_EQ(meter_tops(), std::vector<int>{737});
}

TEST_F(MeterDrawingTest, TickDensityFollowsSizeAndSkipsLevelStarts) {
    change_settings([&](Settings& s) { s.relationship = display_off; });
    // Profile bar, -99..9: every whole number at medium, multiples of 5 at small, minus the
    // ones within 1.5 of a level start.
    EXPECT_EQ(ticks(), 109 - 10);
    change_settings([&](Settings& s) { s.size = size_small; });
    EXPECT_EQ(ticks(), 21 - 3); // -95..5 by fives, without -70, -40 and -10
    change_settings([&](Settings& s) { s.profile = display_off; });
    change_settings([&](Settings& s) { s.relationship = display_on; });
    change_settings([&](Settings& s) { s.size = size_medium; });
    EXPECT_EQ(ticks(), 99 - 10);
}

TEST_F(MeterDrawingTest, IrredeemableProfileShowsItsWarningIcon) {
    change_settings([&](Settings& s) { s.relationship = display_off; });
    change_settings([&](Settings& s) { s.lock[score_jason] = 1; });
    load_icon_textures(100);
    take({{-30.0f, -50.0f, 40.0f}, {3, 0}, 0, false});
    EXPECT_EQ(texts(), (std::vector<std::string>{"CRIMINAL PROFILE", "Jason", "Irredeemable",
                                                 "\xE2\x88\x92"
                                                 "30"}));
    auto draws = frame();
    EXPECT_EQ(draws.back().kind, "image");
    EXPECT_EQ(draws.back().texture, 106);
}

TEST_F(MeterDrawingTest, StatusTexts) {
    change_settings([&](Settings& s) { s.characters = characters_both; });
    change_settings([&](Settings& s) { s.lock[score_lucia] = 1; });
    change_settings([&](Settings& s) { s.lock[score_relationship] = 1; });
    take({{-30.0f, -50.0f, 40.0f}, {1, 2}, 1, true});
    auto found = texts();
    EXPECT_EQ(found[1], "Jason, warning 1 of 2");
    EXPECT_EQ(found[5], "Lucia, locked, warning 2 of 2");
    EXPECT_EQ(found[9], "locked by the story");
}

TEST_F(MeterDrawingTest, MarkersStayOnTheBar) {
    change_settings([&](Settings& s) { s.relationship = display_off; });
    // Below the minimum: the needle at the bar's left edge plus 2, no fill.
    take({{-150.0f, -50.0f, 40.0f}, {0, 0}, 0, false});
    auto draws = frame();
    const FakeDraw& needle = draws.back();
    float bar_left = 1920 - 29 - 360 + 20;
    EXPECT_NEAR((needle.x + needle.width / 2) * 1920, bar_left + 2, 0.6f);
    for (const FakeDraw& draw : draws) // no level fill on the bar (the accent has it, 98 tall)
        if (draw.height * 1080 < 20) {
            EXPECT_NE(draw.colour, profile_scale.level_colour[0]);
        }

    load_icon_textures(7, 1); // the first level's icon alone
    draws = frame();
    EXPECT_NEAR(draws.back().x * 1920, bar_left - 11, 0.01f);
    EXPECT_NEAR(draws.back().width * 1920, 34, 0.01f);
    auto without_images = fake_host_exports();
    without_images.erase("drawImage"); // as under VISE
    test_platform.modules[L"ViceHook.dll"].exports = without_images;
    bind_host(find_host_module());
    draws = frame();
    EXPECT_EQ(draws.back().kind, "rect");
}

// A fading meter: every colour keeps its hue and has its alpha scaled once by the opacity, and
// the icon is handed the same opacity.
TEST_F(MeterDrawingTest, AFadingMeterFadesEveryColourAndItsIcon) {
    load_icon_textures(0);
    update_meters({{-10.0f, -50.0f, 40.0f}, {0, 0}, 0, false}, test_platform.tick_ms);
    test_platform.tick_ms += 300; // gliding, flashing, its change and zone on show
    auto drawn_at = [&](float opacity) {
        fake_host.draws.clear();
        draw_meter(score_jason, 100.0f, 100.0f, 1.0f, opacity, test_platform.tick_ms);
        return fake_host.draws;
    };
    std::vector<FakeDraw> full = drawn_at(1.0f), half = drawn_at(0.5f);
    ASSERT_EQ(full.size(), half.size());
    int images = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(i);
        if (full[i].kind == "image") {
            ++images;
            EXPECT_FLOAT_EQ(full[i].size, 1.0f);
            EXPECT_FLOAT_EQ(half[i].size, 0.5f);
            continue;
        }
        uint32_t alpha = full[i].colour & 0xFF;
        EXPECT_EQ(half[i].colour >> 8, full[i].colour >> 8);
        EXPECT_EQ(half[i].colour & 0xFF,
                  static_cast<uint32_t>(static_cast<float>(alpha) * 0.5f + 0.5f));
    }
    EXPECT_EQ(images, 1);
}

// A rise and a fall of Jason's, 300 ms on (the flash at its first peak), in each colour set and
// host: the bar's flash, the change's number and its zone, and the mark before the number that
// tells the direction without colour.
TEST_F(MeterDrawingTest, AChangeIsToldInTheColourSetsColoursAndMark) {
    change_settings([&](Settings& s) { s.relationship = display_off; });
    const std::string minus = "\xE2\x88\x92", up = "\xE2\x96\xB2", down = "\xE2\x96\xBC";
    struct Case {
        ColourSet colours;
        bool vise;
        float change;
        uint32_t flash, number, zone;
        std::string text;
    } cases[] = {
        {colours_standard, false, 10.0f, 0x1FD65FFF, 0x6FE8A4FF, 0xFFFFFFA0, "+10"},
        {colours_standard, false, -10.0f, 0xF0202EFF, 0xFF7272FF, 0xFF7272D9, minus + "10"},
        {colours_standard, true, -10.0f, 0xF0202EFF, 0xFF7272FF, 0xFF7272D9, "-10"},
        {colours_colour_blind, false, 10.0f, 0x3C8CE6FF, 0x3C8CE6FF, 0x3C8CE6A0, up + " +10"},
        {colours_colour_blind, false, -10.0f, 0xF08C28FF, 0xF08C28FF, 0xF08C28D9,
         down + " " + minus + "10"},
        {colours_colour_blind, true, 10.0f, 0x3C8CE6FF, 0x3C8CE6FF, 0x3C8CE6A0, "^ +10"},
        {colours_colour_blind, true, -10.0f, 0xF08C28FF, 0xF08C28FF, 0xF08C28D9, "v -10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " " << c.vise << " " << c.change);
        test_platform.modules[L"ViceHook.dll"].exports = fake_host_exports(c.vise);
        bind_host(find_host_module());
        ASSERT_EQ(host_is_vise, c.vise);
        change_settings([&](Settings& s) { s.colours = c.colours; });
        take({{-30.0f, -50.0f, 40.0f}, {0, 0}, 0, false});
        update_meters({{-30.0f + c.change, -50.0f, 40.0f}, {0, 0}, 0, false},
                      test_platform.tick_ms);
        test_platform.tick_ms += 300;
        ASSERT_TRUE(delta_shown(meter_anim[score_jason], test_platform.tick_ms));

        int flashes = 0, zones = 0;
        std::vector<std::string> numbers;
        for (const FakeDraw& draw : frame()) {
            if (draw.kind == "rect") {
                flashes += draw.colour == c.flash;
                zones += draw.colour == c.zone;
            } else if (draw.kind == "text" && draw.colour == c.number) {
                numbers.push_back(draw.text);
            }
        }
        EXPECT_GT(flashes, 0);
        EXPECT_GT(zones, 0);
        EXPECT_EQ(numbers, std::vector<std::string>{c.text});
    }
}

// The settings' opacity scales the alpha of everything a meter draws, as the fade does, and
// the two multiply: the box, the texts, the bar with its zone and ticks, and the icon.
TEST_F(MeterDrawingTest, TheSettingsOpacityScalesTheWholeMeter) {
    change_settings([&](Settings& s) { s.relationship = display_off; });
    load_icon_textures(0);
    update_meters({{-10.0f, -50.0f, 40.0f}, {0, 0}, 0, false}, test_platform.tick_ms);
    test_platform.tick_ms += 300; // gliding, flashing, its change and zone on show
    std::vector<FakeDraw> full = frame();
    int texts_in_full = 0, images_in_full = 0;
    for (const FakeDraw& draw : full) {
        texts_in_full += draw.kind == "text";
        images_in_full += draw.kind == "image";
    }
    ASSERT_EQ(texts_in_full, 5); // the title, the status, the level, the score and the change
    ASSERT_EQ(images_in_full, 1);
    ASSERT_EQ(full.back().size, 1.0f);

    for (int percent : {80, 60, 40}) {
        SCOPED_TRACE(percent);
        change_settings([&](Settings& s) { s.opacity = percent; });
        std::vector<FakeDraw> scaled = frame();
        ASSERT_EQ(scaled.size(), full.size());
        for (size_t i = 0; i < full.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(scaled[i].kind, full[i].kind);
            if (full[i].kind == "image") {
                EXPECT_FLOAT_EQ(scaled[i].size, static_cast<float>(percent) / 100.0f);
                continue;
            }
            double alpha = full[i].colour & 0xFF;
            EXPECT_EQ(scaled[i].colour >> 8, full[i].colour >> 8);
            EXPECT_EQ(scaled[i].colour & 0xFF,
                      static_cast<uint32_t>(std::lround(alpha * percent / 100.0)));
        }
    }

    // A dynamic meter half faded out, at 40%: a fifth.
    change_settings([&](Settings& s) { s.profile = display_dynamic; });
    test_platform.tick_ms = meter_anim[score_jason].visible_until - 250;
    std::vector<FakeDraw> fading = frame();
    ASSERT_FALSE(fading.empty());
    EXPECT_EQ(fading.back().kind, "image");
    EXPECT_FLOAT_EQ(fading.back().size, 0.2f);
    EXPECT_EQ(fading.front().colour, faded(meter_colours.box, 0.2f));
}

TEST_F(MeterDrawingTest, AbsurdWindowsDrawWithinReason) {
    change_settings([&](Settings& s) { s.characters = characters_both; });
    for (auto [width, height] : {std::pair{1.0f, 1.0f}, {20000.0f, 100.0f}, {100.0f, 20000.0f}}) {
        set_screen_size(width, height);
        for (const FakeDraw& draw : frame()) {
            EXPECT_TRUE(std::isfinite(draw.x) && std::isfinite(draw.y));
            if (draw.kind == "rect") {
                EXPECT_GT(draw.width, 0.0f);
                EXPECT_GT(draw.height, 0.0f);
            }
        }
    }
}

// In English and in a translation, with a lock and a warning in the status line; in the
// colour-blind set, whose change has a mark, at 40%.
TEST_F(MeterDrawingTest, AFrameAllocatesNothing) {
    struct Case {
        const char* language;
        ColourSet colours;
        int32_t opacity;
    } cases[] = {{"en", colours_standard, 100},
                 {"ru", colours_standard, 100},
                 {"en", colours_colour_blind, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.colours);
        load_language(c.language);
        change_settings([&](Settings& s) {
            s.characters = characters_both;
            s.lock[score_jason] = 1;
            s.colours = c.colours;
            s.opacity = c.opacity;
        });
        load_icon_textures(0);
        take({{-30.0f, -50.0f, 40.0f}, {1, 2}, 0, false});
        update_meters({{-10.0f, -60.0f, 70.0f}, {1, 2}, 0, false},
                      test_platform.tick_ms); // glides, flashes and changes
        fake_host.draws.reserve(1000);
        long before = allocations_so_far();
        for (int frame = 0; frame < 100; ++frame) {
            fake_host.draws.clear();
            draw_meters(test_platform.tick_ms + static_cast<uint64_t>(frame) * 16, {});
        }
        EXPECT_EQ(allocations_so_far() - before, 0);
        EXPECT_GT(fake_host.draws.size(), 100u);
    }
    load_language("en");
}

} // namespace
