// Varleck.ini as the menus write it, through the real plug-in: a change takes the file's place
// whole, and one that Windows refuses is said, logged and tried again until the file takes it.

#include "harness/harness.h"
#include "menu_reading.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const char not_written[] = "The setting could not be written to Varleck.ini: see Varleck.log.";

// Who the file is on its volume: another after a rename put a new file in its place.
uint64_t file_index(const fs::path& file) {
    HANDLE handle = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known ? (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow : 0;
}

std::string joined(const Names& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
}

// The log's lines about Varleck.ini after the start.
Names settings_lines(const Scenario& game) {
    Names lines;
    for (const std::string& line : game.log_after_start())
        if (line.rfind("Varleck.ini", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(SettingsWrite, AChangeTakesTheFilesPlaceWithEveryOtherByteAsItWas) {
    const std::string mine = "; my settings\r\n[Varleck]\r\nbackup=0\r\nposition=Bottom Right ; "
                             "my choice\r\nsize=small\r\nseconds=45\r\nkey=0X7B\r\n[Other]\r\n"
                             "size=small\r\n";
    ScenarioOptions options;
    options.ini = mine;
    Scenario game(options);
    game.start_story();
    fs::path ini = game.data_folder() / "Varleck.ini";
    uint64_t before = file_index(ini);
    ASSERT_NE(before, 0u);

    game.press_key(vk_f12);
    select_row(game, {"Size"});
    game.press_key(vk_left); // from Small round to Huge
    std::string expected = mine;
    expected.replace(expected.find("size=small"), 10, "size=huge");
    EXPECT_EQ(read_file_bytes(ini), expected);
    EXPECT_NE(file_index(ini), before) << "rewritten in place";
    EXPECT_FALSE(fs::exists(game.data_folder() / "Varleck.new"));
    EXPECT_EQ(joined(message_lines(game.last_frame_drawing())),
              "A change is for the loaded game. Your next save keeps it.");
    EXPECT_EQ(settings_lines(game), Names{});
}

void change_size(Scenario& game) {
    game.press_key(vk_f12);
    select_row(game, {"Size"});
    game.press_key(vk_left);
}
std::string menu_message(Scenario& game) {
    return joined(message_lines(game.last_frame_drawing()));
}

void capture_menu_key(Scenario& game) {
    game.press_key(vk_f12);
    select_row(game, {"Settings"});
    game.press_key(vk_enter);
    game.press_key(vk_down);
    game.press_key(vk_down); // the menu key
    game.press_key(vk_enter);
    game.send_key('K', false);
    game.run_frames(1);
    game.send_key('K', true);
    game.run_frames(1);
}
// The settings page's message line: its texts of 18 units, which no other text there has.
std::string settings_page_message(Scenario& game) {
    Names lines;
    for (const HostCall& call : game.last_frame_drawing())
        if (call.kind == HostCallKind::draw_text && std::lround(call.size * 1080) == 18)
            lines.push_back(call.text);
    return joined(lines);
}

void change_opacity_on_the_page(Scenario& game) {
    game.load_vise_menu();
    game.run_for(300);
    const VisePage& page = *game.vise_menu().page();
    for (int i = 0; i < page.item_count; ++i)
        if (page.items[i].option_count == 4 && std::string(page.items[i].options[3]) == "40%")
            game.vise_menu().change_item(i, 3, false);
    game.run_frames(1);
}
std::string page_status(Scenario& game) {
    game.run_for(260); // the page's status follows within 250 ms
    return game.vise_menu().page()->items[0].text;
}

// A sync client or a scanner holds the file sharing read and write but not delete: Wine, as
// Windows, refuses the rename over it (5), and the file is written in place. One that shares
// only reading refuses that too (32): the menu that made the change says so, the log names the
// key and the error once, and the change is tried again every 10 s until it is written.
TEST(SettingsWrite, AFileAnotherProgramHoldsIsWrittenInPlaceOrTriedAgainEvery10Seconds) {
    struct Case {
        const char* name;
        DWORD share; // the other program's
        bool story;
        void (*change)(Scenario&);
        std::string (*message)(Scenario&); // what the menu that made the change says
        const char* line_before;
        const char* line_after;
        const char* key;
    } cases[] = {
        {"sharing read and write: in place", FILE_SHARE_READ | FILE_SHARE_WRITE, true, change_size,
         menu_message, "size=small", "size=huge", nullptr},
        {"sharing only read: the menu's row", FILE_SHARE_READ, true, change_size, menu_message,
         "size=small", "size=huge", "size"},
        {"sharing only read: a key captured on the settings page", FILE_SHARE_READ, true,
         capture_menu_key, settings_page_message, "key=F12", "key=K", "key"},
        {"sharing only read: the VISE Menu page, with no story loaded", FILE_SHARE_READ, false,
         change_opacity_on_the_page, page_status, "opacity=100", "opacity=40", "opacity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioOptions options =
            with_ini("; mine\r\nsize=small\r\nkey=F12\r\nopacity=100\r\nseconds=45\r\n");
        Scenario game(options);
        if (c.story)
            game.start_story();
        else
            game.start();
        game.run_frames(2);
        fs::path ini = game.data_folder() / "Varleck.ini";
        const std::string before = read_file_bytes(ini);
        std::string after = before;
        after.replace(after.find(c.line_before), std::string(c.line_before).size(), c.line_after);

        HANDLE held = CreateFileW(ini.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        fs::path other = game.folder() / "other.ini";
        std::ofstream(other, std::ios::binary) << "[Varleck]\r\n";
        ASSERT_FALSE(MoveFileExW(other.c_str(), ini.c_str(), MOVEFILE_REPLACE_EXISTING));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        HANDLE writer = CreateFileW(ini.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_EQ(writer != INVALID_HANDLE_VALUE, c.key == nullptr);
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        else
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

        c.change(game);
        if (!c.key) {
            CloseHandle(held);
            EXPECT_EQ(read_file_bytes(ini), after);
            EXPECT_NE(c.message(game), not_written);
            EXPECT_EQ(settings_lines(game), Names{});
            continue;
        }
        EXPECT_EQ(c.message(game), not_written);
        EXPECT_EQ(read_file_bytes(ini), before);
        Names said = {"Varleck.ini: could not write " + std::string(c.key) +
                      "; trying again every 10 s: error 32: Sharing violation."};
        EXPECT_EQ(settings_lines(game), said);

        game.run_for(25'000); // tried again twice, still held: nothing more in the log
        EXPECT_EQ(read_file_bytes(ini), before);
        EXPECT_EQ(settings_lines(game), said);
        CloseHandle(held);
        game.run_for(4'000); // the next try is 30 s after the change
        EXPECT_EQ(read_file_bytes(ini), before);
        game.run_for(1'100);
        EXPECT_EQ(read_file_bytes(ini), after);
        said.push_back("Varleck.ini: every setting is written now");
        EXPECT_EQ(settings_lines(game), said);
        EXPECT_NE(c.message(game), not_written);
    }
}

} // namespace
