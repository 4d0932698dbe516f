// The game's natives as the real plug-in reaches them through the stand-in host.

#include "harness/harness.h"
#include "scenario_matchers.h"

#include <varleck_version.h>

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

TEST(GameNatives, MissingRequiredNativesAreEachLoggedThenThePluginIdles) {
    ScenarioOptions options;
    // Listed out of table order: the log follows the table.
    options.game.missing[0] = sim_native::setting_get;
    options.game.missing[1] = sim_native::relationship_level_get;
    options.game.missing[2] = sim_native::story_present;
    options.game.missing_count = 3;
    Scenario game(options);
    game.start();
    game.run_frames(2);
    EXPECT_EQ(game.log_lines(),
              (Names{"loaded, version " VARLECK_VERSION ", in ViceHook", "11 of 11 icons",
                     "this game has no function 6471F11FF69D8A77",
                     "this game has no function 079CC8ACD422F8FD",
                     "this game has no function 3BD829C2732F126A"}));
    EXPECT_EQ(game.notifications(), Names{"Varleck: this game version is not supported"});

    // From then on: only minute-long waits, for five simulated minutes.
    game.clear_calls();
    game.run_for(5 * 60 * 1000);
    auto calls = game.calls();
    ASSERT_EQ(calls.size(), 5u);
    for (const HostCall& call : calls) {
        EXPECT_EQ(call.kind, HostCallKind::script_wait);
        EXPECT_EQ(call.value, 60000u);
    }
    EXPECT_EQ(game.log_lines().size(), 5u);
}

TEST(GameNatives, AllTwelveAreAskedForEvenAfterAMiss) {
    ScenarioOptions options;
    options.game.missing[0] = sim_native::story_present; // the first in the table
    options.game.missing_count = 1;
    Scenario game(options);
    game.start();
    game.run_frames(1);
    EXPECT_EQ(count_calls(game.calls(), HostCallKind::native_exists), 16);
}

TEST(GameNatives, MissingOptionalNativesDoNotStopTheStart) {
    ScenarioOptions options;
    options.game.missing[0] = sim_native::profile_set;      // profile writes
    options.game.missing[1] = sim_native::relationship_set; // relationship writes
    options.game.missing_count = 2;
    Scenario game(options);
    game.start();
    game.run_frames(2);
    EXPECT_EQ(game.notifications(), Names{"Varleck on"});
    // The relationship's level writer is asked for only when its value writer exists.
    int asked_level_set = 0;
    for (const HostCall& call : game.calls())
        if (call.kind == HostCallKind::native_exists &&
            call.value == sim_native::relationship_level_set)
            ++asked_level_set;
    EXPECT_EQ(asked_level_set, 0);
}

} // namespace
