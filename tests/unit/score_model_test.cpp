/*
 * Checks the score arithmetic with fixed numbers: which level a value falls in, where a jump or
 * step lands, when two scores count as the same, and when two whole readings do. The profile scale
 * starts a level just above its start value, while the relationship scale includes it. Those
 * relationship starts are shared state, so the fixture resets them before each test.
 */
#include "story/score_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Other tests load stories whose level starts differ.
struct ScoreModel : ::testing::Test {
    void SetUp() override { set_relationship_levels(default_relationship_levels); }
};

TEST_F(ScoreModel, LevelOf) {
    struct Case {
        const ScoreScale* scale;
        float value;
        int level;
    } cases[] = {
        {&profile_scale, -71.0f, 0}, // strictly above the start
        {&profile_scale, -70.9f, 1},
        {&profile_scale, -41.0f, 1},
        {&profile_scale, -11.0f, 2},
        {&profile_scale, -10.9f, 3},
        {&profile_scale, 10.0f, 3},
        {&profile_scale, -150.0f, 0}, // outside the range: first or last level
        {&profile_scale, 50.0f, 3},
        {&relationship_scale, 21.0f, 1}, // at the start already
        {&relationship_scale, 20.99f, 0},
        {&relationship_scale, 86.0f, 3},
        {&relationship_scale, -3.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(level_of(*c.scale, c.value), c.level);
    }
}

TEST_F(ScoreModel, JumpAndStep) {
    // Jumps land on a set value in the neighbouring level whatever the distance: -90 goes up to
    // -55 in level 1, and -5 goes down to -25 in level 2.
    EXPECT_EQ(jump_level(profile_scale, -90.0f, -1), -90.0f); // nothing below the first level
    EXPECT_EQ(jump_level(profile_scale, -90.0f, +1), -55.0f);
    EXPECT_EQ(jump_level(profile_scale, -5.0f, +1), -5.0f); // nothing above the last
    EXPECT_EQ(jump_level(profile_scale, -5.0f, -1), -25.0f);
    EXPECT_EQ(jump_level(relationship_scale, 40.0f, +1), 61.0f);
    EXPECT_EQ(jump_level(relationship_scale, 21.0f, -1), 0.0f);

    struct Case {
        const ScoreScale* scale;
        float value;
        int step;
        float result;
    } steps[] = {
        {&profile_scale, 10.0f, +1, 10.0f}, // clamped at the top
        {&profile_scale, 5.0f, +1, 6.0f},   // a whole value moves a full unit
        {&profile_scale, 5.0f, -1, 4.0f},      {&profile_scale, 5.5f, +1, 6.0f},
        {&profile_scale, 5.5f, -1, 5.0f},      {&profile_scale, -100.0f, -1, -100.0f},
        {&profile_scale, -30.3f, 0, -31.0f}, // a step of 0 counts as down
        {&relationship_scale, 0.2f, -1, 0.0f}, {&relationship_scale, 99.9f, +1, 100.0f},
    };
    for (const Case& c : steps) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(step_value(*c.scale, c.value, c.step), c.result);
    }
}

TEST_F(ScoreModel, SameScoreIsAFiveHundredthsTolerance) {
    EXPECT_TRUE(same_score(10.0f, 10.04f));
    // As a float 10.05 is stored slightly high, so the difference comes out just over 0.05.
    EXPECT_FALSE(same_score(10.0f, 10.05f));
    EXPECT_TRUE(same_score(-0.0f, 0.0f));
    // Comparisons with NAN are false, so a check written as "not further apart than" would wrongly
    // accept this pair.
    EXPECT_FALSE(same_score(NAN, NAN));
}

TEST_F(ScoreModel, LabelsAndIrredeemable) {
    ScoreReading reading{};
    reading.warnings[0] = 3;
    reading.warnings[1] = 2;
    // Three warnings override the level at both ends of the scale; Lucia's two leave the label to
    // the score.
    EXPECT_STREQ(level_label(score_jason, reading, 5.0f), "Irredeemable");
    EXPECT_STREQ(level_label(score_jason, reading, -90.0f), "Irredeemable");
    EXPECT_STREQ(level_label(score_lucia, reading, -90.0f), "Psychopathic");
    EXPECT_STREQ(level_label(score_lucia, reading, -20.0f), "Hardened");
    // The relationship never looks at warnings.
    reading.warnings[1] = 99;
    EXPECT_STREQ(level_label(score_relationship, reading, 90.0f), "Hot Together");
    EXPECT_FALSE(is_irredeemable(reading, score_relationship));
}

TEST_F(ScoreModel, ReadingsAreEqualOnlyBitForBit) {
    ScoreReading a{{-30.0f, -50.0f, 40.0f}, {0, 1}, 0, false};
    ScoreReading b = a;
    EXPECT_TRUE(same_reading(a, b));
    // Copying a into b again before each change leaves one field different at a time.
    b.score[0] = -30.01f; // even below the score tolerance
    EXPECT_FALSE(same_reading(a, b));
    b = a;
    b.warnings[1] = 2;
    EXPECT_FALSE(same_reading(a, b));
    b = a;
    b.character = 1;
    EXPECT_FALSE(same_reading(a, b));
    b = a;
    b.story_locked = true;
    EXPECT_FALSE(same_reading(a, b));
    // Zero and minus zero are equal under == but differ in the sign bit, so comparing the floats
    // by value would miss this.
    a.score[2] = 0.0f;
    b = a;
    b.score[2] = -0.0f;
    EXPECT_FALSE(same_reading(a, b));
}

} // namespace
