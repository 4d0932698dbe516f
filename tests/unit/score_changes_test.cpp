// What the game kept of a profile's write: a change is read back at once and a lock's write at
// the next poll; a write that reads back further off than 0.05 was not kept, is said and
// counted, and the third in a row stops every write of the story.

#include "changes/score_changes.h"
#include "commands/commands.h"
#include "fake_host.h"
#include "host/natives.h"
#include "settings/settings.h"
#include "story/poll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr ScoreWriters every_writer = {true, true};

struct ScoreChangesTest : ::testing::Test {
    uint64_t now = 10000;
    void SetUp() override {
        bind_fake_host();
        change_settings([](Settings& s) { s.backup = false; });
        load_story({{3.4f, -50.0f, 40.0f}, {0, 0}, 0, false});
    }
    // The game answers `value` for Jason's profile from now on, whatever was written.
    void game_holds(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        fake_host.native_results_by_argument[{native_profile_get, jason_id}] = bits;
    }
    // Jason's profile asked to become `asked` while the game holds `held`; the outcome's message.
    std::string change(float asked, float held) {
        request_target(score_jason, asked, now);
        game_holds(held);
        now += 500;
        ChangeOutcome outcome = apply_due_changes(now, every_writer);
        EXPECT_TRUE(outcome.applied);
        if (outcome.has_reading) set_current_reading(outcome.reading);
        return outcome.message;
    }
    int profile_sets() { return fake_host.native_calls[native_profile_set]; }
    bool logged(const std::string& line) { return log_text().find(line) != std::string::npos; }
    bool notified() {
        return std::count(fake_host.calls.begin(), fake_host.calls.end(),
                          "showNotification Varleck: the game does not keep the changes; it may "
                          "have been updated") == 1;
    }
};

TEST_F(ScoreChangesTest, AChangeIsKeptWithinAHundredthOrTwo) {
    struct Case {
        float held;
        const char* message;
        const char* log_line; // or null for none
    } cases[] = {
        {10.0f, "", nullptr},
        {10.04f, "", nullptr},
        {9.96f, "", nullptr},
        {10.1f, "The game did not keep the change: Jason's profile stays at 10.",
         "write: Jason asked for 10.0, the game kept 10.1"},
        {3.4f, "The game did not keep the change: Jason's profile stays at 3.",
         "write: Jason asked for 10.0, the game kept 3.4"},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.held);
        EXPECT_EQ(change(10.0f, c.held), c.message);
        EXPECT_EQ(log_text().find("write:") != std::string::npos, c.log_line != nullptr);
        EXPECT_TRUE(!c.log_line || logged(c.log_line)) << log_text();
    }
}

TEST_F(ScoreChangesTest, ThreeUnkeptInARowStopTheWritesAndAKeptOneStartsAnew) {
    change(-10.0f, 3.4f);
    change(-11.0f, 3.4f);
    change(-12.0f, -12.0f); // kept: the count starts anew
    change(-13.0f, -12.0f);
    change(-14.0f, -12.0f);
    EXPECT_FALSE(change_state.writes_stopped);
    EXPECT_FALSE(notified());
    EXPECT_EQ(change(-15.0f, -12.0f),
              "The game did not keep the change: Jason's profile stays at \xE2\x88\x92"
              "12.");
    EXPECT_TRUE(change_state.writes_stopped);
    EXPECT_TRUE(notified());
    EXPECT_TRUE(logged("writes stopped: the game kept none of the last three"));
    EXPECT_EQ(profile_sets(), 6);

    // From now on in this story nothing sets a score: a request waiting from before is said,
    // not written, and the menus refuse new ones with the same words.
    EXPECT_EQ(change(-16.0f, -12.0f),
              "The game did not keep the change: Jason's profile stays at \xE2\x88\x92"
              "12.");
    EXPECT_FALSE(run_score_command({ScoreRequest::step, score_lucia, 1}, now));
    EXPECT_STREQ(message_line.text,
                 "The game did not keep the change: Jason's profile stays at \xE2\x88\x92"
                 "12.");
    EXPECT_FALSE(change_state.pending[score_lucia]);
    EXPECT_FALSE(run_score_command({ScoreRequest::lock, score_jason, 1}, now));
    change_settings([](Settings& s) { s.lock[score_jason] = 1; });
    ScoreReading moved = story.current;
    moved.score[score_jason] = -20.0f;
    enforce_locks(moved, every_writer);
    EXPECT_EQ(profile_sets(), 6);
    EXPECT_EQ(fake_host.native_calls[native_relationship_set], 0);

    // The next story writes again.
    load_story({{3.4f, -50.0f, 40.0f}, {0, 0}, 0, false});
    EXPECT_FALSE(change_state.writes_stopped);
    EXPECT_EQ(change(-20.0f, -20.0f), "");
}

TEST_F(ScoreChangesTest, ALocksWriteIsCheckedAtTheNextPollOnce) {
    change_settings([](Settings& s) { s.lock[score_jason] = 1; });
    ScoreReading reading = story.current;
    reading.score[score_jason] = 1.4f; // the story moved it
    enforce_locks(reading, every_writer);
    EXPECT_EQ(profile_sets(), 1);
    EXPECT_FALSE(logged("write:"));
    // The game kept it: the next poll reads the held value and writes nothing.
    reading.score[score_jason] = 3.4f;
    enforce_locks(reading, every_writer);
    EXPECT_EQ(profile_sets(), 1);
    EXPECT_FALSE(logged("write:"));

    // The game undoes the lock at every poll: each poll says so once and writes again, until
    // the third.
    for (int poll = 1; poll <= 5; ++poll) {
        reading.score[score_jason] = 1.4f;
        enforce_locks(reading, every_writer);
    }
    EXPECT_EQ(profile_sets(), 4);
    std::string log = log_text();
    size_t unkept = 0;
    for (size_t at = 0;
         (at = log.find("write: Jason asked for 3.4, the game kept 1.4", at)) != std::string::npos;
         ++at)
        ++unkept;
    EXPECT_EQ(unkept, 3u);
    EXPECT_TRUE(change_state.writes_stopped);
    EXPECT_TRUE(notified());
}

} // namespace
