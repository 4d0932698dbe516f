// The meters' icons: which files the real plug-in hands to the host, and what it does when
// they are missing or broken.

#include "harness/harness.h"
#include "scenario_matchers.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Names = std::vector<std::string>;

// File names without ".png", the form that texture_sources uses as its keys. The order matters to
// the last test, which copies every second entry from the start.
const char* const all_icons[] = {
    "profile-0",         "profile-1",         "profile-2",         "profile-3",
    "profile-warning-1", "profile-warning-2", "profile-warning-3", "relationship-0",
    "relationship-1",    "relationship-2",    "relationship-3",
};

// Gives the first log line that contains " icons", or an empty text when there is none, so a
// missing line fails the caller's comparison instead of stopping the test.
std::string icon_line(const Scenario& game) {
    for (const std::string& line : game.log_lines())
        if (line.find(" icons") != std::string::npos) return line;
    return "";
}

// The folder ("icons" or "icons-default") each createTexture call came from, by icon name.
std::map<std::string, std::string> texture_sources(const Scenario& game) {
    // Keyed by name, so a second call for the same icon replaces the first: the size counts
    // different icons, not calls.
    std::map<std::string, std::string> sources;
    for (const HostCall& call : game.calls())
        if (call.kind == HostCallKind::create_texture) {
            std::filesystem::path path = std::filesystem::u8path(call.text);
            // A path ending in icons-default/profile-0.png is stored as "profile-0" ->
            // "icons-default".
            sources[path.stem().string()] = path.parent_path().filename().string();
        }
    return sources;
}

// Creates the folder when needed, so a test can place a player's icon before the game starts.
void copy_icon(const std::string& name, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(shipped_icons_folder() / (name + ".png"), folder / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
}

TEST(Icons, TheShippedSetLoadsWhole) {
    Scenario game;
    game.start();
    game.run_frames(1);
    EXPECT_EQ(icon_line(game), "11 of 11 icons");
    auto sources = texture_sources(game);
    // Checked before the lookups below, since operator[] adds an empty entry for a name that is
    // not there.
    ASSERT_EQ(sources.size(), 11u);
    for (const char* name : all_icons) EXPECT_EQ(sources[name], "icons-default") << name;
    for (const SimTexture& texture : game.textures()) {
        EXPECT_EQ(texture.width, 128);
        EXPECT_EQ(texture.height, 128);
    }
}

TEST(Icons, PlayerIconsReplaceOneAtATime) {
    Scenario game;
    copy_icon("relationship-3", game.data_folder() / "icons");
    // The picture of one icon under the name of another: the file name alone decides which icon it
    // replaces. No relationship-3.png stays behind, so the loop below expects that one from the
    // shipped set too.
    std::filesystem::rename(game.data_folder() / "icons" / "relationship-3.png",
                            game.data_folder() / "icons" / "profile-0.png");
    game.start();
    game.run_frames(1);
    EXPECT_EQ(icon_line(game), "11 of 11 icons");
    auto sources = texture_sources(game);
    EXPECT_EQ(sources["profile-0"], "icons");
    for (const char* name : all_icons)
        if (std::string(name) != "profile-0") {
            EXPECT_EQ(sources[name], "icons-default") << name;
        }
}

TEST(Icons, ABrokenIconGivesTheNeedleForItsStateOnly) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nprofile=on\r\nrelationship=on\r\n";
    options.game.jason.profile = -90.0f; // level 0: profile-0
    Scenario game(options);
    std::filesystem::create_directories(game.data_folder() / "icons");
    // The temporary stream closes at the end of this statement, so the whole file is on the disk
    // before the story starts.
    std::ofstream(game.data_folder() / "icons" / "profile-0.png", std::ios::binary)
        << "\x89PNG not really";
    game.start_story();
    // One short of 11: the shipped profile-0 does not step in for the player's broken one.
    EXPECT_EQ(icon_line(game), "10 of 11 icons");
    auto drawing = game.last_frame_drawing();
    EXPECT_EQ(count_calls(drawing, HostCallKind::draw_image), 1); // the relationship's
    int needles = 0;
    // Each comparison adds 0 or 1, so this counts the calls of any kind in this colour.
    for (const HostCall& call : drawing) needles += call.colour == 0x14101EFF;
    EXPECT_EQ(needles, 1); // Jason's
}

TEST(Icons, MissingFoldersAndHostsThatCannotDrawImages) {
    struct Case {
        const char* name;
        const char* host;
        bool install;
        int player_icons; // copied into "icons"
        const char* line;
        // Calls to createTexture expected: none for a file that is absent, and none at all, even
        // with the icons installed, on the hosts of the last three cases.
        int textures_asked;
    } cases[] = {
        {"no icon folder", "complete", false, 0, "0 of 11 icons", 0},
        {"four player icons only", "complete", false, 4, "4 of 11 icons", 4},
        {"VISE", "vise", true, 0, "0 of 11 icons", 0},
        {"no createTexture", "no_optional", true, 0, "0 of 11 icons", 0},
        {"createTexture without drawImage", "texture_no_image", true, 0, "0 of 11 icons", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioOptions options;
        options.host = c.host;
        options.install_icons = c.install;
        Scenario game(options);
        // For four icons this takes entries 0, 2, 4 and 6: profile-0, profile-2, profile-warning-1
        // and profile-warning-3. Six is the most that the list of 11 allows.
        for (int i = 0; i < c.player_icons; ++i)
            copy_icon(all_icons[i * 2], game.data_folder() / "icons");
        game.start();
        game.run_frames(1);
        EXPECT_EQ(icon_line(game), c.line);
        EXPECT_EQ(count_calls(game.calls(), HostCallKind::create_texture), c.textures_asked);
    }
}

} // namespace
