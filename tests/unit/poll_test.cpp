/*
 * Drives the story poll and the score reader against a fake host that answers natives from two
 * tables, one keyed by hash and one by hash and argument. The fixture fills them with answers that
 * make up a readable story, and a test then changes just the answers it is about. Loading takes
 * two polls, after which the reading is handed to the score changes and to the current story. The
 * story, the change state and the relationship scale are globals, so the setup resets the story
 * and the changes before each test.
 */
#include "changes/score_changes.h"
#include "fake_host.h"
#include "host/natives.h"
#include "story/poll.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives a float as a native returns it: its bits in the low half, zeros above. A cast would
// convert the value instead; 40.0f must become 0x42200000, not 40.
uint64_t float_bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct PollTest : ::testing::Test {
    void SetUp() override {
        bind_fake_host();
        reset_story();
        reset_score_changes();
        auto& results = fake_host.native_results;
        results[native_story_present] = 1;
        results[native_character_id] = jason_id;
        results[native_character_token] = 1;
        results[native_profile_status] = profile_status_built;
        results[native_relationship_get] = float_bits(40.0f);
        auto& by_argument = fake_host.native_results_by_argument;
        by_argument[{native_profile_get, jason_id}] = float_bits(-30.0f);
        by_argument[{native_profile_get, lucia_id}] = float_bits(-50.0f);
        level_starts(20, 60, 85);
    }
    // The cast through uint32_t keeps a negative start from being sign-extended: -5 is answered as
    // 0x00000000FFFFFFFB.
    void level_starts(int32_t d, int32_t e, int32_t f) {
        auto& by_argument = fake_host.native_results_by_argument;
        by_argument[{native_setting_get, setting_relationship_level_1}] = static_cast<uint32_t>(d);
        by_argument[{native_setting_get, setting_relationship_level_2}] = static_cast<uint32_t>(e);
        by_argument[{native_setting_get, setting_relationship_level_3}] = static_cast<uint32_t>(f);
    }
    // Two polls, with the confirmed reading handed on as the frame does.
    void load() {
        poll_story();
        // The load is reported by this second poll, so one reading alone does not count as loaded.
        StoryPoll poll = poll_story();
        // A failed ASSERT leaves only load(); the calling test runs on, with the reading not
        // handed on.
        ASSERT_TRUE(story.loaded);
        ASSERT_TRUE(poll.just_loaded);
        hold_scores_of_load(poll.reading);
        set_current_reading(poll.reading);
    }
    void expect_relationship_levels(float a, float b, float c) {
        // Level 0 starts at 0 whatever the settings say; the three configured starts fill levels 1
        // to 3. After a load each target equals its start.
        float expected[4] = {0.0f, a, b, c};
        for (int level = 0; level < 4; ++level) {
            EXPECT_EQ(relationship_scale.level_start[level], expected[level]) << level;
            EXPECT_EQ(relationship_scale.level_target[level], expected[level]) << level;
        }
    }
};

TEST_F(PollTest, LoadTakesSnapshotHeldValuesAndLevelStarts) {
    load();
    EXPECT_EQ(story.at_load.score[score_jason], -30.0f);
    EXPECT_EQ(change_state.held[score_lucia], -50.0f);
    EXPECT_EQ(change_state.held[score_relationship], 40.0f);
    EXPECT_EQ(story.current.score[score_relationship], 40.0f);
    expect_relationship_levels(20.0f, 60.0f, 85.0f);
}

TEST_F(PollTest, InvalidLevelStartsFallBackEvenAfterAnEarlierLoad) {
    // Each set breaks a rule: the starts must lie above 0 and below 100 and rise strictly. 0 and
    // -5 are too low, 100 is too high, 21 comes twice, and 40 follows 50.
    struct Case {
        int32_t d, e, f;
    } invalid[] = {{0, 21, 61}, {21, 21, 61}, {21, 61, 100}, {-5, 10, 20}, {50, 40, 60}};
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.d);
        // A good load first puts 20, 60, 85 in the scale, so a bad set that merely left the old
        // scale standing would be caught below.
        level_starts(20, 60, 85);
        reset_story();
        load();
        expect_relationship_levels(20.0f, 60.0f, 85.0f);
        level_starts(c.d, c.e, c.f);
        reset_story();
        load();
        // One bad value discards the whole set: {21, 61, 100} gives 21, 61, 86, not its two good
        // starts with a third one mended.
        expect_relationship_levels(21.0f, 61.0f, 86.0f);
    }
}

TEST_F(PollTest, ResetKeepsTheLastReadingsButForgetsRequests) {
    load();
    request_target(score_lucia, 5.0f, 99);
    // Proves that the request was recorded; otherwise the checks for a cleared one would pass
    // without testing anything.
    ASSERT_TRUE(change_state.pending[1]);
    // What the frame does when the poll reports a reset.
    reset_story();
    reset_score_changes();
    EXPECT_FALSE(story.loaded);
    EXPECT_FALSE(story.candidate_valid);
    EXPECT_FALSE(change_state.backup_done);
    EXPECT_FALSE(change_state.pending[1]);
    EXPECT_EQ(change_state.pending_value[1], 0.0f);
    EXPECT_EQ(change_state.pending_since, 0u);
    // These values of the load outlive both resets, so finding a score or a token here does not
    // mean that a story is loaded; story.loaded tells that.
    EXPECT_EQ(story.current.score[score_jason], -30.0f);
    EXPECT_EQ(change_state.held[score_relationship], 40.0f);
    EXPECT_EQ(story.character_token, 1);
}

// Limits are inclusive: 101 and -101 pass for a profile, 0 and 100 for the relationship. How much
// of a result counts differs by native: the low byte for "not ready", the low 32 bits for the
// character, but all 64 bits for "story present", where 1 << 40 is a yes.
TEST_F(PollTest, ReadingRules) {
    struct Case {
        const char* name;
        uint64_t hash;
        uint64_t argument; // 0: by hash alone
        uint64_t answer;
        bool readable;
    } cases[] = {
        {"not ready", native_not_ready, 0, 0x5A01, false},
        {"not ready's junk above the byte", native_not_ready, 0, 0x5A00, true},
        {"no story", native_story_present, 0, 0, false},
        {"story present in high bits only", native_story_present, 0, 1ull << 40, true},
        {"unknown character", native_character_id, 0, 0x12345678, false},
        {"Lucia with junk above", native_character_id, 0, 0x5A5A5A5A00000000 | lucia_id, true},
        {"profile 101", native_profile_get, jason_id, float_bits(101.0f), true},
        {"profile 101.5", native_profile_get, jason_id, float_bits(101.5f), false},
        {"profile -101", native_profile_get, lucia_id, float_bits(-101.0f), true},
        {"profile NaN", native_profile_get, lucia_id, 0x7FC00000, false},
        {"profile infinite", native_profile_get, jason_id, 0x7F800000, false},
        {"profile denormal", native_profile_get, jason_id, 1, true},
        {"profile 0 with status 7", native_profile_get, jason_id, 0, true},
        {"profile -0 with status 7", native_profile_get, jason_id, 0x80000000, true},
        {"relationship -0.5", native_relationship_get, 0, float_bits(-0.5f), false},
        {"relationship 100", native_relationship_get, 0, float_bits(100.0f), true},
        {"relationship 100.01", native_relationship_get, 0, float_bits(100.01f), false},
        {"relationship NaN", native_relationship_get, 0, 0xFFC00000, false},
        {"relationship 0", native_relationship_get, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the readable answers back, so that a refusal comes from this case's answer and not
        // from one left by the case before.
        SetUp();
        // Profiles are answered per character, so those cases carry an id; the others replace the
        // answer for the hash.
        if (c.argument)
            fake_host.native_results_by_argument[{c.hash, c.argument}] = c.answer;
        else
            fake_host.native_results[c.hash] = c.answer;
        ScoreReading reading{};
        EXPECT_EQ(read_scores(reading), c.readable);
    }
}

TEST_F(PollTest, ProfileOfZeroNeedsTheStatusOfABuiltProfile) {
    fake_host.native_results_by_argument[{native_profile_get, lucia_id}] = 0;
    fake_host.native_results[native_profile_status] = 6;
    ScoreReading reading{};
    // Jason's -30 is still good, but one profile that cannot be trusted refuses the whole reading.
    EXPECT_FALSE(read_scores(reading));
    // Junk above the int32 that the status is.
    fake_host.native_results[native_profile_status] = 0x5A5A5A5A00000000 | profile_status_built;
    EXPECT_TRUE(read_scores(reading));
    EXPECT_EQ(reading.score[score_lucia], 0.0f);
}

TEST_F(PollTest, SecondLockIsAskedOnlyWhenTheFirstSaysNo) {
    fake_host.native_results[native_relationship_story_lock] = 1;
    ScoreReading reading{};
    ASSERT_TRUE(read_scores(reading));
    EXPECT_TRUE(reading.story_locked);
    // Has to be checked before the second read below, which does ask the fallback.
    EXPECT_EQ(fake_host.native_calls[native_relationship_story_lock_fallback], 0);
    // With the first lock at no, the fallback's yes is enough to report the story as locked.
    fake_host.native_results[native_relationship_story_lock] = 0;
    fake_host.native_results[native_relationship_story_lock_fallback] = 1;
    ASSERT_TRUE(read_scores(reading));
    EXPECT_TRUE(reading.story_locked);
}

} // namespace
