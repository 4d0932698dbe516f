/*
 * Feeds score readings to the meter animation under a clock set by hand and checks when meters
 * appear, fade, glide and flash. The fixture keeps one reading, changes a score in it and hands it
 * to both the story and the animation, which records the change in the global meter_anim. Opacity,
 * shown value and bar colour are then worked out from that record for whatever time is asked, so a
 * test can look ahead without moving the clock.
 */
#include "fake_host.h"
#include "meters/meter_animation.h"
#include "settings/settings.h"
#include "story/poll.h"

#include <gtest/gtest.h>

namespace {

struct MeterAnimationTest : ::testing::Test {
    ScoreReading reading{{-30.0f, -50.0f, 40.0f}, {0, 0}, 0, false};
    MenuView menu{}; // closed
    void SetUp() override {
        bind_fake_host();
        reset_story();
        use_settings({});
        reset_meter_animation();
        // The clock is set before the first reading, because take stamps the reading with the
        // current time.
        at(0);
        take(reading); // the first value, taken over silently
    }
    // As the frame hands a good reading on.
    void take(const ScoreReading& taken) {
        set_current_reading(taken);
        update_meters(taken, now());
    }
    VisibleMeters visible_meters(uint64_t at_ms) { return ::visible_meters(at_ms, menu); }
    // Times in the tests count from tick 100,000; expectations on the fields of MeterAnim, which
    // hold whole ticks, add it back.
    void at(uint64_t ms) { test_platform.tick_ms = 100'000 + ms; }
    uint64_t now() const { return test_platform.tick_ms; }
    void relationship(float value, uint64_t ms) {
        at(ms);
        reading.score[score_relationship] = value;
        take(reading);
    }
    // The relationship's opacity at `ms`, 0 when it is not listed.
    float opacity(uint64_t ms) {
        VisibleMeters visible = visible_meters(100'000 + ms);
        for (int i = 0; i < visible.count; ++i)
            if (visible.meters[i].id == score_relationship) return visible.meters[i].opacity;
        return 0.0f;
    }
};

TEST_F(MeterAnimationTest, FirstValueIsTakenOverSilently) {
    const MeterAnim& anim = meter_anim[score_relationship];
    EXPECT_TRUE(anim.has_value);
    EXPECT_EQ(anim.latest, 40.0f);
    EXPECT_EQ(anim.delta, 0.0f);
    EXPECT_EQ(visible_meters(now()).count, 0); // dynamic: nothing until a change
    change_settings([](Settings& s) { s.profile = s.relationship = display_on; });
    VisibleMeters visible = visible_meters(now());
    ASSERT_EQ(visible.count, 2); // Jason played, characters current: Jason and the relationship
    EXPECT_EQ(visible.meters[0].id, score_jason);
    EXPECT_EQ(visible.meters[1].id, score_relationship);
    EXPECT_EQ(visible.meters[1].opacity, 1.0f);
    EXPECT_FALSE(delta_shown(meter_anim[score_relationship], now()));
}

// The second change comes before the first showing ends, so the deltas add up to 47 - 40 = 7 and
// the start stays at the first change. The end moves to 2000 + 6000 = 8000.
TEST_F(MeterAnimationTest, TwoChangesTwoSecondsApartMakeOneShowing) {
    relationship(45.0f, 0);
    relationship(47.0f, 2000);
    const MeterAnim& anim = meter_anim[score_relationship];
    EXPECT_FLOAT_EQ(anim.delta, 7.0f);
    EXPECT_EQ(anim.shown_since, 100'000u);
    EXPECT_EQ(anim.visible_until, 108'000u);
    // The fade-in takes 180 ms and counts as 16 ms old at the change, so the first frame already
    // shows something and 164 ms later it is full. The fade-out takes the last 500 ms: at 7750
    // half is left.
    EXPECT_FLOAT_EQ(opacity(0), 16.0f / 180.0f);
    EXPECT_FLOAT_EQ(opacity(164), 1.0f);
    EXPECT_FLOAT_EQ(opacity(7500), 1.0f);
    EXPECT_FLOAT_EQ(opacity(7750), 0.5f);
    EXPECT_EQ(opacity(8000), 0.0f);
    EXPECT_TRUE(delta_shown(anim, 100'000 + 7999));
    EXPECT_FALSE(delta_shown(anim, 100'000 + 8000));
}

TEST_F(MeterAnimationTest, ChangeWhileFadingOutJumpsBackToFullOpacity) {
    relationship(45.0f, 0);
    // The showing would end at 6000, so 5700 lies in its fade-out, which starts at 5500.
    EXPECT_LT(opacity(5700), 1.0f);
    relationship(46.0f, 5700);
    EXPECT_FLOAT_EQ(opacity(5700), 1.0f); // no second fade-in
    EXPECT_EQ(meter_anim[score_relationship].visible_until, 100'000u + 5700 + 6000);
}

// The first showing ended at 6000, so the delta counts from 45 and not from 40: 43 - 45 = -2, with
// a new fade-in.
TEST_F(MeterAnimationTest, ChangeAfterTheShowingStartsAfresh) {
    relationship(45.0f, 0);
    relationship(43.0f, 9000);
    const MeterAnim& anim = meter_anim[score_relationship];
    EXPECT_FLOAT_EQ(anim.delta, -2.0f);
    EXPECT_EQ(anim.shown_since, 109'000u);
    EXPECT_FLOAT_EQ(opacity(9000), 16.0f / 180.0f);
}

TEST_F(MeterAnimationTest, CreepingReadingsCountOnceTheyAddUp) {
    relationship(40.04f, 0);
    EXPECT_EQ(meter_anim[score_relationship].latest, 40.0f);
    relationship(40.03f, 1000);
    relationship(40.03f + 0.03f, 2000);
    EXPECT_FLOAT_EQ(meter_anim[score_relationship].latest, 40.03f + 0.03f);
    EXPECT_NEAR(meter_anim[score_relationship].delta, 0.06f, 1e-5f);
    EXPECT_EQ(meter_anim[score_relationship].changed_at, 102'000u);
}

TEST_F(MeterAnimationTest, GlideIsCubicFromTheValueOnScreen) {
    relationship(54.0f, 0);
    const MeterAnim& anim = meter_anim[score_relationship];
    EXPECT_EQ(shown_value(anim, 100'000), 40.0f);
    // Halfway through the 700 ms glide, the part still to go is 0.5 cubed, 0.125 of the 14 points:
    // 54 - 1.75 = 52.25.
    EXPECT_FLOAT_EQ(shown_value(anim, 100'350), 54.0f - 14.0f * 0.125f);
    EXPECT_EQ(shown_value(anim, 100'700), 54.0f);
    // A change mid-glide glides on from where the meter stood.
    relationship(60.0f, 350);
    EXPECT_FLOAT_EQ(anim.from_value, 52.25f);
}

// Three pulses of 600 ms each, with peaks at 300, 900 and 1500; from 1800 on the bar keeps its
// level colour. The fall at 5000 starts the pulses again, now towards red.
TEST_F(MeterAnimationTest, FlashPulsesTowardsGreenOrRed) {
    relationship(50.0f, 0);
    const MeterAnim& anim = meter_anim[score_relationship];
    uint32_t level = 0xB58CF0FF;
    EXPECT_EQ(bar_colour(anim, level, 100'000), level);
    EXPECT_EQ(bar_colour(anim, level, 100'300), 0x1FD65FFFu); // first peak
    EXPECT_EQ(bar_colour(anim, level, 100'600), level);
    EXPECT_EQ(bar_colour(anim, level, 101'500), 0x1FD65FFFu); // third peak
    EXPECT_EQ(bar_colour(anim, level, 101'800), level);
    relationship(30.0f, 5000);
    EXPECT_EQ(bar_colour(anim, level, 105'300), 0xF0202EFFu);
    change_settings([](Settings& s) { s.flash = 0; });
    EXPECT_EQ(bar_colour(anim, level, 105'300), level);
}

TEST_F(MeterAnimationTest, FlashPulsesTowardsBlueOrOrangeForColourBlindEyes) {
    change_settings([](Settings& s) { s.colours = colours_colour_blind; });
    relationship(50.0f, 0);
    const MeterAnim& anim = meter_anim[score_relationship];
    uint32_t level = 0xB58CF0FF;
    EXPECT_EQ(bar_colour(anim, level, 100'000), level);
    EXPECT_EQ(bar_colour(anim, level, 100'300), 0x3C8CE6FFu);
    EXPECT_EQ(bar_colour(anim, level, 101'800), level);
    relationship(30.0f, 5000);
    EXPECT_EQ(bar_colour(anim, level, 105'300), 0xF08C28FFu);
}

// The show-meters key: each dynamic meter appears as after a change, for the settings'
// seconds, and fades out; nothing changed, so no change is on show.
TEST_F(MeterAnimationTest, ShowMetersForAWhileShowsTheDynamicMetersAndFades) {
    // A showing of 10 seconds from 1000 ends at 11,000, so the fade-out starts at 10,500.
    change_settings([](Settings& s) { s.seconds = 10; });
    at(1000);
    ASSERT_EQ(visible_meters(now()).count, 0);
    show_meters_for_a_while(now());
    VisibleMeters visible = visible_meters(now());
    ASSERT_EQ(visible.count, 2);
    EXPECT_EQ(visible.meters[0].id, score_jason);
    EXPECT_FLOAT_EQ(visible.meters[0].opacity, 16.0f / 180.0f);
    EXPECT_FLOAT_EQ(opacity(1000), 16.0f / 180.0f);
    EXPECT_FLOAT_EQ(opacity(1164), 1.0f);
    EXPECT_FLOAT_EQ(opacity(10'500), 1.0f);
    EXPECT_FLOAT_EQ(opacity(10'750), 0.5f);
    EXPECT_EQ(visible_meters(100'000 + 11'000).count, 0);
    for (const MeterAnim& anim : meter_anim) EXPECT_FALSE(delta_shown(anim, 100'000 + 2000));
    // A change during the showing counts from nothing and keeps the longer showing.
    relationship(43.0f, 2000);
    EXPECT_FLOAT_EQ(meter_anim[score_relationship].delta, 3.0f);
    EXPECT_EQ(meter_anim[score_relationship].visible_until, 100'000u + 12'000);
    change_settings([](Settings& s) { s.seconds = 2; }); // a press now would end sooner
    // With 2 seconds this press would end at 4500, but a press must not cut a running showing
    // short, so both ends stay.
    show_meters_for_a_while(100'000 + 2500);
    EXPECT_EQ(meter_anim[score_relationship].visible_until, 100'000u + 12'000);
    EXPECT_EQ(meter_anim[score_jason].visible_until, 100'000u + 11'000);
    EXPECT_TRUE(delta_shown(meter_anim[score_relationship], 100'000 + 11'999));
}

TEST_F(MeterAnimationTest, ShowMetersForAWhileLeavesOnAndOffAsTheyAre) {
    change_settings([](Settings& s) {
        s.profile = display_on;
        s.relationship = display_off;
    });
    show_meters_for_a_while(now());
    for (uint64_t ms : {0, 3000, 6000, 20'000}) {
        SCOPED_TRACE(ms);
        VisibleMeters visible = visible_meters(100'000 + ms);
        ASSERT_EQ(visible.count, 1);
        EXPECT_EQ(visible.meters[0].id, score_jason);
        EXPECT_EQ(visible.meters[0].opacity, 1.0f);
    }
    // Switched to dynamic later, neither was shown.
    change_settings([](Settings& s) { s.profile = s.relationship = display_dynamic; });
    // Had the press been recorded for them, both would still be on show here, 1000 ms into a
    // showing of 6000.
    EXPECT_EQ(visible_meters(now() + 1000).count, 0);
}

// Pressed while a change is on show, as a second change would: no second fade-in, the change
// stays on show. Pressed after it, the change is not shown again.
TEST_F(MeterAnimationTest, ShowMetersForAWhileAfterAChange) {
    relationship(45.0f, 0);
    ASSERT_LT(opacity(5700), 1.0f);
    at(5700);
    show_meters_for_a_while(now());
    EXPECT_FLOAT_EQ(opacity(5700), 1.0f);
    EXPECT_EQ(meter_anim[score_relationship].visible_until, 100'000u + 5700 + 6000);
    EXPECT_TRUE(delta_shown(meter_anim[score_relationship], 100'000 + 11'000));

    // The showing ended at 11,700, so this press starts a new one with its own fade-in and without
    // the old change.
    at(20'000);
    show_meters_for_a_while(now());
    EXPECT_FLOAT_EQ(opacity(20'000), 16.0f / 180.0f);
    EXPECT_FALSE(delta_shown(meter_anim[score_relationship], now()));
}

TEST_F(MeterAnimationTest, OpenMenuShowsEveryMeterThatIsNotOff) {
    menu.open = true;
    VisibleMeters visible = visible_meters(now());
    ASSERT_EQ(visible.count, 2);
    EXPECT_EQ(visible.meters[0].opacity, 1.0f);
    // Lucia chosen in the menu shows her meter while Jason is played.
    menu.shown_character = score_lucia;
    visible = visible_meters(now());
    EXPECT_EQ(visible.meters[0].id, score_lucia);
    change_settings([](Settings& s) { s.relationship = display_off; });
    EXPECT_EQ(visible_meters(now()).count, 1);
}

// Lucia rises from -50 to -20, and the 30 are recorded although Jason is played. Once both
// characters are shown, hers is the one listed, since the other two had no change.
TEST_F(MeterAnimationTest, UnplayedCharacterIsTrackedButNotShown) {
    at(0);
    reading.score[score_lucia] = -20.0f;
    take(reading);
    VisibleMeters visible = visible_meters(now());
    EXPECT_EQ(visible.count, 0);
    EXPECT_FLOAT_EQ(meter_anim[score_lucia].delta, 30.0f);
    change_settings([](Settings& s) { s.characters = characters_both; });
    visible = visible_meters(now());
    ASSERT_EQ(visible.count, 1);
    EXPECT_EQ(visible.meters[0].id, score_lucia);
}

TEST_F(MeterAnimationTest, ReadingsAreLoggedWhenAnyFieldDiffers) {
    std::string before = log_text();
    take(reading);
    EXPECT_EQ(log_text(), before);
    reading.character = 1; // not printed, but compared
    reading.story_locked = true;
    take(reading);
    // Cutting off the earlier log leaves just what the last take added.
    EXPECT_EQ(log_text().substr(before.size()),
              "2026-12-20 21:05:09  Jason -30.0, warning 0   Lucia -50.0, warning 0   "
              "relationship 40, locked\r\n");
}

} // namespace
