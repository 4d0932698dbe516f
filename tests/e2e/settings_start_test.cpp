// Varleck.ini at start, through the real plug-in.

#include "harness/harness.h"
#include "menu_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

using Names = std::vector<std::string>;

std::string template_bytes() {
    return read_file_bytes(std::filesystem::path(TEST_SOURCE_DIR) / "e2e" / "ini_template.txt");
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SettingsAtStart, MissingFileIsCreatedFromTheTemplate) {
    Scenario game;
    game.start();
    game.run_frames(1);
    std::string written = read_file_bytes(game.data_folder() / "Varleck.ini");
    EXPECT_EQ(written, template_bytes());
    EXPECT_EQ(written.substr(0, 2), "; ");
    EXPECT_NE(written.find("saves=\r\n"), std::string::npos);
}

TEST(SettingsAtStart, ExistingFileIsNeverRewrittenAtStart) {
    Scenario game;
    write(game.data_folder() / "Varleck.ini", "[Varleck]\nposition=top left\n");
    game.start();
    game.run_frames(3);
    EXPECT_EQ(read_file_bytes(game.data_folder() / "Varleck.ini"),
              "[Varleck]\nposition=top left\n");
}

// A file saved as "UTF-8 with BOM" loses exactly those three bytes at start, and so its first
// line, the section, counts on Windows too, whose profile reader would take the mark for part
// of it. Wine reads such a file either way: the bytes on disk are what this proves.
TEST(SettingsAtStart, TheUtf8ByteOrderMarkIsTakenOff) {
    const std::string settings = "[Varleck]\r\nkey=F10\r\nbackup=0\r\n";
    Scenario game;
    std::filesystem::path ini = game.data_folder() / "Varleck.ini";
    write(ini, "\xEF\xBB\xBF" + settings);
    game.start_story();
    EXPECT_EQ(read_file_bytes(ini), settings);
    EXPECT_FALSE(std::filesystem::exists(game.data_folder() / "Varleck.new"));
    Names log = game.log_lines();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Varleck.ini: removed the UTF-8 byte order mark, which hides the first "
                         "line from Windows"),
              1);
    game.press_key(0x79); // F10, the file's menu key
    EXPECT_TRUE(menu_is_drawn(game.last_frame_drawing()));
}

// The position decides whether the meters make room, which the log shows.
TEST(SettingsAtStart, PositionFromTheFileTakesEffect) {
    struct Case {
        const char* file;
        bool makes_room;
    } cases[] = {
        {"", true},
        {"[Varleck]\r\nposition = Top Left ; away from the radar\r\n", false},
        {"[VARLECK]\r\nPOSITION=bottom left\r\n", false},
        {"[Varleck]\r\nposition=top  left\r\n", true}, // not a name: the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScenarioOptions options;
        options.game.focus = true;
        Scenario game(options);
        if (*c.file) write(game.data_folder() / "Varleck.ini", c.file);
        game.start();
        game.run_for(3000);
        Names lines = game.log_lines();
        bool made_room =
            std::find(lines.begin(), lines.end(), "the meters make room: focus") != lines.end();
        EXPECT_EQ(made_room, c.makes_room);
    }
}

TEST(SettingsAtStart, BrokenFilesNeverStopTheStart) {
    std::string huge_garbage;
    for (uint32_t i = 0; i < 2'000'000; ++i) huge_garbage += static_cast<char>(i * 7919u % 251 + 1);
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Varleck]\r\nposition=top left\r\nseconds=99\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage", huge_garbage},
        {"UTF-16", utf16},
        {"long values", "[Varleck]\r\nposition=" + std::string(5000, 'x') +
                            "\r\nseconds=" + std::string(3000, '9') + "\r\n"},
        {"binary zeros", std::string(4096, '\0')},
        {"a section only", "[Varleck]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario game;
        write(game.data_folder() / "Varleck.ini", c.bytes);
        game.start();
        game.run_for(2500);
        EXPECT_EQ(game.notifications(), Names{"Varleck on"});
        EXPECT_EQ(game.log_after_start().at(0), "story loaded");
        // Compared whole, not printed: a failure would print megabytes.
        EXPECT_TRUE(read_file_bytes(game.data_folder() / "Varleck.ini") == c.bytes);
    }
}

} // namespace
