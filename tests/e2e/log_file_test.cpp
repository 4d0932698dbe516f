// Varleck.log as a supporter reads it.

#include "harness/harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(LogFile, LinesCarryTheLocalTimeTwoSpacesAndCrLf) {
    Scenario game;
    game.advance_clock(3 * 3600 * 1000 + 59 * 60 * 1000 + 59 * 1000); // 00:04:59 next day
    game.start();
    game.run_frames(1);
    EXPECT_EQ(game.log(), "2026-12-21 01:04:59  loaded, version 1.2.0, in ViceHook\r\n"
                          "2026-12-21 01:04:59  11 of 11 icons\r\n");
}

TEST(LogFile, AppendsToWhatIsThere) {
    Scenario game;
    std::filesystem::create_directories(game.data_folder());
    std::ofstream(game.data_folder() / "Varleck.log", std::ios::binary) << "earlier line\r\n";
    game.start();
    game.run_frames(1);
    EXPECT_EQ(game.log_lines(),
              (std::vector<std::string>{"malformed: earlier line",
                                        "loaded, version 1.2.0, in ViceHook", "11 of 11 icons"}));
}

TEST(LogFile, IsNotHeldOpenSoItCanBeDeletedWhileTheGameRuns) {
    Scenario game;
    game.start();
    game.run_frames(2);
    ASSERT_TRUE(std::filesystem::remove(game.data_folder() / "Varleck.log"));
    game.reload();
    game.run_frames(2);
    EXPECT_EQ(game.log_lines(),
              (std::vector<std::string>{"loaded, version 1.2.0, in ViceHook", "11 of 11 icons"}));
}

TEST(LogFile, DeletedWhileTheStoryRunsTheNextLineMakesItAgain) {
    Scenario game;
    game.start();
    game.run_frames(2);
    ASSERT_TRUE(std::filesystem::remove(game.data_folder() / "Varleck.log"));
    game.run_for(1000); // the story loads
    EXPECT_EQ(game.log_lines().at(0), "story loaded");
}

TEST(LogFile, NoDataFolderMeansNoLogButAWorkingPlugin) {
    ScenarioOptions options;
    options.install_icons = false;
    Scenario game(options);
    // A file where the folder should be: the folder cannot be made.
    std::ofstream(game.data_folder()) << "in the way";
    game.start();
    game.run_frames(3);
    EXPECT_EQ(game.notifications(), std::vector<std::string>{"Varleck on"});
    EXPECT_EQ(read_file_bytes(game.data_folder()), "in the way");
}

// A score the game moves by 0.01 every second: a reading line for each change of its text,
// not one a second.
TEST(LogFile, ACreepingScoreWritesALinePerPrintedChange) {
    ScenarioOptions options;
    options.frame_ms = 50;
    Scenario game(options);
    game.start_story();
    game.host().set_recording(false);
    int seconds = 600;
    for (int second = 0; second < seconds; ++second) {
        game.game().relationship = 40.0f + 0.01f * static_cast<float>(second + 1);
        game.run_for(1000);
    }
    int lines = 0;
    std::string previous;
    for (const std::string& line : game.log_lines()) {
        if (line.rfind("Jason ", 0) != 0) continue;
        EXPECT_NE(line, previous);
        previous = line;
        ++lines;
    }
    // 40.01 to 46.00 prints as 40 up to 46: the load's line and one per whole number passed.
    EXPECT_EQ(lines, 1 + 6);
    EXPECT_EQ(previous, "Jason -30.0, warning 0   Lucia -50.0, warning 0   relationship 46");
}

} // namespace
