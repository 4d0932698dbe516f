// Two copies of the plug-in in one game, as a player who updates into another folder gets:
// the first runs, the other stays off and says so, and the player is told.

#include "harness/harness.h"
#include "menu_reading.h"
#include "scenario_matchers.h"

#include <varleck_version.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

int count_of(const Names& lines, const std::string& wanted) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), wanted));
}

int lines_starting(const Names& lines, const std::string& start) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(start, 0) == 0;
    }));
}

int meter_boxes(const std::vector<HostCall>& drawing) {
    int count = 0;
    for (const HostCall& call : drawing)
        count += call.kind == HostCallKind::draw_rect && call.colour == 0x14101ECC;
    return count;
}

size_t backups_in(const fs::path& data_folder) {
    if (!fs::exists(data_folder / "backups")) return 0;
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(data_folder / "backups"), fs::directory_iterator()));
}

TEST(TwoCopies, TheFirstRunsTheOtherStaysOffAndThePlayerIsTold) {
    Scenario game;
    fs::path saves = game.folder() / "saves";
    fs::create_directories(saves);
    std::ofstream(saves / "game.sav", std::ios::binary) << std::string(3000, 's');
    fs::create_directories(game.data_folder());
    std::ofstream(game.data_folder() / "Varleck.ini", std::ios::binary)
        << "[Varleck]\r\nprofile=on\r\nrelationship=on\r\nsaves=" << saves.string() << "\r\n";
    game.start();
    // An old copy, renamed, in the loader's scripts folder: loaded right after the first.
    game.load_copy(game.folder() / "scripts" / "Varleck-old.asi");
    game.run_frames(2);
    game.run_for(1000);

    auto calls = game.calls();
    EXPECT_EQ(count_calls(calls, HostCallKind::script_register), 1);
    EXPECT_EQ(count_calls(calls, HostCallKind::keyboard_register), 1);
    EXPECT_EQ(game.notifications(),
              (Names{"Varleck on", "Varleck: two copies are installed, see Varleck.log"}));
    Names log = game.log_lines();
    EXPECT_EQ(lines_starting(log, "loaded, version " VARLECK_VERSION), 1);
    EXPECT_EQ(lines_starting(log, "another copy of Varleck runs in this game: this one stays off "
                                  "("),
              1);
    EXPECT_EQ(lines_starting(log, "two copies of Varleck are installed: this one runs, the other "
                                  "stays off ("),
              1);
    auto named = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("two copies", 0) == 0;
    });
    ASSERT_NE(named, log.end());
    EXPECT_NE(named->find("scripts\\Varleck-old.asi)"), std::string::npos) << *named;
    EXPECT_EQ(count_of(log, "story loaded"), 1);
    EXPECT_EQ(meter_boxes(game.last_frame_drawing()), 2); // one set: Jason and the relationship

    // One backup per story, however many keys are pressed.
    game.press_key(0x7B);
    game.press_key(0x27);
    game.run_for(500);
    EXPECT_EQ(backups_in(game.data_folder()), 1u);
    EXPECT_EQ(lines_starting(game.log_lines(), "saves copied to backups\\"), 1);
    EXPECT_EQ(lines_starting(game.log_lines(), "menu: Jason was"), 1);
}

TEST(TwoCopies, ACopyLoadedAfterTheRunningOneWasUnloadedRunsNormally) {
    Scenario game;
    game.start();
    game.load_copy(game.folder() / "plugins" / "Varleck.asi");
    game.run_frames(2);
    game.unload(); // the running copy goes; the inert one stays loaded
    game.clear_calls();
    game.reload(); // a third copy
    game.run_frames(2);
    game.run_for(1000);
    EXPECT_EQ(count_calls(game.calls(), HostCallKind::script_register), 1);
    EXPECT_EQ(game.notifications(), Names{"Varleck on"});
    EXPECT_EQ(count_of(game.log_lines(), "story loaded"), 1);
    EXPECT_EQ(lines_starting(game.log_lines(), "loaded, version " VARLECK_VERSION), 2);
}

} // namespace
