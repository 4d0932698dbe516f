// Story detection as a supporter sees it in Varleck.log, with the stand-in game.

#include "harness/harness.h"
#include "scenario_matchers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Names = std::vector<std::string>;

constexpr uint32_t lucia = 0x2FE5AF54;

const char* const default_levels = "relationship levels start at 21, 61, 86";
const char* const first_reading =
    "Jason -30.0, warning 0   Lucia -50.0, warning 0   relationship 40";

// Started, and through the first poll: the story is a candidate, not yet loaded.
struct StoryPoll : ::testing::Test {
    Scenario game;
    void SetUp() override {
        game.start();
        game.run_frames(2);
    }
    // To the next poll, a second later.
    void next_poll() { game.run_for(1000); }
    Names log_after_start() { return game.log_after_start(); }
};

TEST_F(StoryPoll, SecondIdenticalReadLoadsTheStory) {
    EXPECT_EQ(game.log_after_start(), Names{});
    next_poll();
    EXPECT_EQ(log_after_start(), (Names{"story loaded", default_levels, first_reading}));
    next_poll();
    EXPECT_EQ(log_after_start().size(), 3u); // nothing changed, nothing more to say
}

TEST(StoryConfirmation, ReadingThatChangesRestartsIt) {
    struct Change {
        const char* name;
        void (*apply)(SimGame&);
    } changes[] = {
        {"a warning count", [](SimGame& g) { g.lucia.warnings = 1; }},
        {"the story's lock", [](SimGame& g) { g.relationship_story_lock_fallback = true; }},
        {"a score by a hundredth", [](SimGame& g) { g.jason.profile += 0.01f; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Scenario other;
        other.start();
        other.run_frames(2);
        change.apply(other.game());
        other.run_for(1000);
        EXPECT_EQ(other.log_after_start(), Names{});
        other.run_for(1000);
        EXPECT_EQ(other.log_after_start().at(0), "story loaded");
    }
}

TEST(StoryLevelStarts, GameLevelStartsAreLoggedAndInvalidOnesRefused) {
    struct Case {
        int32_t d, e, f;
        const char* line;
    } cases[] = {
        {20, 60, 85, "relationship levels start at 20, 60, 85"},
        {0, 21, 61,
         "relationship levels start at 0, 21, 61: not used, the plugin takes 21, 61, 86"},
        {21, 21, 61,
         "relationship levels start at 21, 21, 61: not used, the plugin takes 21, 61, 86"},
        {21, 61, 100,
         "relationship levels start at 21, 61, 100: not used, the plugin takes 21, 61, 86"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScenarioOptions options;
        options.game.relationship_level_starts[0] = c.d;
        options.game.relationship_level_starts[1] = c.e;
        options.game.relationship_level_starts[2] = c.f;
        Scenario other(options);
        other.start_story();
        EXPECT_EQ(other.log_after_start().at(1), c.line);
    }
}

TEST_F(StoryPoll, FailedReadEndsALoadedStoryOnce) {
    next_poll();
    game.game().story_present = 0; // back to the game's main menu
    next_poll();
    next_poll();
    next_poll();
    EXPECT_EQ(log_after_start(),
              (Names{"story loaded", default_levels, first_reading, "no story loaded"}));
    game.game().story_present = 1;
    next_poll();
    next_poll();
    EXPECT_EQ(log_after_start().at(4), "story loaded");
}

TEST_F(StoryPoll, FailedReadBeforeALoadSaysNothing) {
    game.game().not_ready = true;
    for (int i = 0; i < 5; ++i) next_poll();
    EXPECT_EQ(game.log_after_start(), Names{});
}

TEST_F(StoryPoll, CharacterSwitchLoadsAgainWithoutEndingTheStory) {
    next_poll();
    SimGame& state = game.game();
    state.character_id = lucia;
    ++state.character_token;
    next_poll(); // reset, and this reading is the new candidate
    EXPECT_EQ(log_after_start().size(), 3u);
    next_poll();
    // Lucia is played now: the reading differs in its character, so it is logged again.
    EXPECT_EQ(log_after_start(), (Names{"story loaded", default_levels, first_reading,
                                        "story loaded", default_levels, first_reading}));
}

TEST_F(StoryPoll, ScoreChangesByTheGameAreLoggedOncePerReading) {
    next_poll();
    SimGame& state = game.game();
    state.jason.profile = -12.25f;
    state.jason.warnings = 2;
    state.relationship_story_lock = true;
    next_poll();
    next_poll();
    EXPECT_EQ(log_after_start().back(),
              "Jason -12.2, warning 2   Lucia -50.0, warning 0   relationship 40, locked");
    EXPECT_EQ(log_after_start().size(), 4u);
}

TEST(StoryPollNonsense, NativesAnsweringNonsenseNeverLoadAStory) {
    struct Case {
        const char* name;
        void (*apply)(SimGame&);
    } cases[] = {
        {"NaN profile", [](SimGame& g) { g.jason.profile = std::nanf(""); }},
        {"infinite relationship", [](SimGame& g) { g.relationship = INFINITY; }},
        {"negative infinite profile", [](SimGame& g) { g.lucia.profile = -INFINITY; }},
        {"out-of-range profile", [](SimGame& g) { g.lucia.profile = 1e30f; }},
        {"out-of-range relationship", [](SimGame& g) { g.relationship = 100.5f; }},
        {"unknown character", [](SimGame& g) { g.character_id = 0xFFFFFFFF; }},
        {"unbuilt profile",
         [](SimGame& g) {
             g.jason = {0.0f, 0, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioOptions options;
        c.apply(options.game);
        Scenario game(options);
        game.start();
        game.run_for(5000);
        EXPECT_EQ(game.log_after_start(), Names{});
    }
}

TEST(StoryPollCost, ScoreNativesAreReadOnceASecond) {
    Scenario game;
    game.start();
    game.run_for(3000);
    game.clear_calls();
    game.run_for(10'000);
    auto calls = game.calls();
    int polls = 0, profile_reads = 0, relationship_reads = 0, natives = 0;
    for (const HostCall& call : calls) {
        if (call.kind != HostCallKind::native_call) continue;
        ++natives;
        polls += call.value == sim_native::story_present;
        profile_reads += call.value == sim_native::profile_get;
        relationship_reads += call.value == sim_native::relationship_get;
    }
    EXPECT_GE(polls, 9);
    EXPECT_LE(polls, 11);
    EXPECT_EQ(profile_reads, 2 * polls);
    EXPECT_EQ(relationship_reads, polls);
    // Per poll: the reads plus the meters-hidden question; per room step: three make-room natives.
    std::printf("natives in 10 s: %d (%d polls)\n", natives, polls);
}

TEST(NativeGuard, FaultingNativesAnswerZeroAndTheGameGoesOn) {
    for (SimFault fault : {SimFault::null_dereference, SimFault::null_result}) {
        SCOPED_TRACE(static_cast<int>(fault));
        ScenarioOptions options;
        options.game.faults[0] = {sim_native::story_present, fault};
        options.game.fault_count = 1;
        Scenario game(options);
        game.start();
        game.run_for(100'000); // a hundred polls, each faulting
        int faults = 0;
        for (const HostCall& call : game.calls())
            faults +=
                call.kind == HostCallKind::native_call && call.value == sim_native::story_present;
        EXPECT_GE(faults, 100);
        EXPECT_EQ(game.log_after_start(), Names{}); // 0 means no story

        // The fault gone, the same script reads the story.
        game.game().fault_count = 0;
        game.run_for(2500);
        EXPECT_EQ(game.log_after_start().at(0), "story loaded");
    }
}

// A faulted native answers 0, and a 0 is a score like any: so a reading in which any native
// faulted is no reading at all, and a fault never leads to a write.
TEST(NativeGuard, AFaultedReadIsNoReading) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nlock relationship=on\r\n";
    options.game.faults[0] = {sim_native::relationship_get, SimFault::null_dereference};
    options.game.fault_count = 1;
    Scenario game(options);
    game.start();
    game.run_for(2500); // two polls, both faulted: no story
    EXPECT_EQ(game.log_after_start(), Names{});
    game.game().fault_count = 0;
    game.run_for(2100);
    EXPECT_EQ(game.log_after_start(),
              (Names{"story loaded", "relationship levels start at 21, 61, 86",
                     "Jason -30.0, warning 0   Lucia -50.0, warning 0   relationship 40"}));
    // The lock holds the 40 that was read, never the 0 of a fault.
    game.game().faults[0] = {sim_native::relationship_get, SimFault::null_result};
    game.game().fault_count = 1;
    game.run_for(3000);
    game.game().fault_count = 0;
    game.run_for(3000);
    EXPECT_EQ(game.game().writes, 0u);
    EXPECT_FLOAT_EQ(game.game().relationship, 40.0f);
    Names log = game.log_after_start();
    EXPECT_NE(std::find(log.begin(), log.end(), "no story loaded"), log.end());
    EXPECT_EQ(log.back(), "relationship levels start at 21, 61, 86"); // loaded again, as it was
}

TEST(NativeGuard, AFaultedStoryLockIsNoLiftedStoryLock) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nlock relationship=on\r\n";
    Scenario game(options);
    game.start_story();
    // The story takes the relationship to 70 and holds it there: the lock leaves it.
    game.game().relationship = 70.0f;
    game.game().relationship_story_lock = true;
    game.run_for(2000);
    EXPECT_EQ(game.game().writes, 0u);
    // Its lock cannot be read for a while: that is not a lifted lock.
    game.game().faults[0] = {sim_native::relationship_story_lock, SimFault::null_dereference};
    game.game().fault_count = 1;
    game.run_for(3000);
    EXPECT_EQ(game.game().writes, 0u);
    EXPECT_FLOAT_EQ(game.game().relationship, 70.0f);
    for (const std::string& line : game.log_lines())
        EXPECT_EQ(line.rfind("lock:", 0), std::string::npos) << line;
}

// Ten simulated minutes of a game in which one native call in twenty faults, with every lock
// on and the story moving the scores now and then.
TEST(NativeGuard, AStormOfFaultsNeverWritesAValueOfAFault) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nlock jason=on\r\nlock lucia=on\r\n"
                  "lock relationship=on\r\n";
    options.frame_ms = 50;
    Scenario game(options);
    game.start_story();
    game.host().set_recording(false);
    game.game().random_fault_percent = 5;
    game.game().random_state = 12345;
    for (int minute = 0; minute < 10; ++minute) {
        for (int step = 0; step < 4; ++step) {
            // The story moves a score; the lock puts it back within a second or so.
            game.game().relationship = 40.0f + static_cast<float>(minute * 4 + step + 1);
            game.game().jason.profile = -30.0f - static_cast<float>(step + 1);
            game.run_for(15'000);
        }
    }
    game.game().random_fault_percent = 0;
    game.run_for(3000);
    EXPECT_GT(game.game().faults_raised, 300u);
    // A fault ends the story, and the next load holds the scores as they are then: what a lock
    // writes is always a score the game itself held, never the 0 of a fault.
    auto held_by_the_game = [](const std::string& who, float value) {
        if (who == "relationship")
            return value >= 40.0f && value <= 80.0f && value == std::floor(value);
        return value <= -30.0f && value >= -34.0f && value == std::floor(value);
    };
    int lock_lines = 0;
    for (const std::string& line : game.log_lines()) {
        if (line.rfind("lock: ", 0) != 0) continue;
        ++lock_lines;
        char who[16] = "";
        float was = 0, set_to = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "lock: %15s was %f, set to %f", who, &was, &set_to), 3)
            << line;
        std::string name(who);
        EXPECT_TRUE(held_by_the_game(name, was)) << line;
        EXPECT_TRUE(held_by_the_game(name, set_to)) << line;
    }
    EXPECT_GE(lock_lines, 10);
    EXPECT_EQ(game.game().bad_arguments, 0u);
}

// The game's own code may fault and handle the fault itself, as engines and protection layers
// do: the guard leaves such a fault to the game, and the native answers as usual.
TEST(NativeGuard, AFaultTheGameHandlesItselfIsTheGames) {
    ScenarioOptions options;
    options.game.faults[0] = {sim_native::relationship_get, SimFault::handled_inside};
    options.game.fault_count = 1;
    Scenario game(options);
    game.start();
    game.run_for(2500);
    EXPECT_GE(game.game().faults_handled_inside, 2u);
    EXPECT_EQ(game.log_lines().back(),
              "Jason -30.0, warning 0   Lucia -50.0, warning 0   relationship 40");
}

} // namespace
