// The in-game menu's settings page through the real plug-in: what a player changes there is
// drawn at once, written to Varleck.ini, and kept from the game.

#include "harness/harness.h"
#include "menu_reading.h"
#include "scenario_matchers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names texts(const std::vector<HostCall>& drawing) {
    Names found;
    for (const HostCall& call : drawing)
        if (call.kind == HostCallKind::draw_text) found.push_back(call.text);
    return found;
}

std::string ini_of(const Scenario& game) {
    return read_file_bytes(game.data_folder() / "Varleck.ini");
}

// The value drawn on row `row` of the settings page, which has no headings above its rows.
std::string settings_value(const std::vector<HostCall>& drawing, int row) {
    float top = 218.0f + 36.0f * static_cast<float>(row) + 4.0f;
    for (const HostCall& call : drawing)
        if (call.kind == HostCallKind::draw_text && std::lround(call.size * 1080) == 20 &&
            std::fabs(call.y * 1080 - top) < 0.5f)
            return call.text;
    return "";
}

// The settings page's message line: its texts of 18 units, which no other text has.
Names settings_message(const std::vector<HostCall>& drawing) {
    Names lines;
    for (const HostCall& call : drawing)
        if (call.kind == HostCallKind::draw_text && std::lround(call.size * 1080) == 18)
            lines.push_back(call.text);
    return lines;
}

// The panel's title: the first text that names Varleck.
std::string title(const std::vector<HostCall>& drawing) {
    for (const std::string& text : texts(drawing))
        if (text.find("VARLECK") != std::string::npos) return text;
    return "";
}

void open_settings(Scenario& game) {
    game.press_key(vk_f12);
    select_row(game, {"Settings"});
    game.press_key(vk_enter);
}

TEST(SettingsPage, ALanguageIsDrawnAtOnceAndWrittenWhileTheLogStaysEnglish) {
    Scenario game(with_ini("language=en\r\n"));
    game.start_story();
    game.press_key(vk_f12);
    select_row(game, {"Settings"});
    Names english = texts(game.last_frame_drawing());
    game.press_key(vk_enter);
    EXPECT_EQ(title(game.last_frame_drawing()), "VARLECK SETTINGS");
    game.press_key(vk_right); // Deutsch
    EXPECT_EQ(title(game.last_frame_drawing()), "VARLECK-EINSTELLUNGEN");
    EXPECT_EQ(settings_value(game.last_frame_drawing(), 0), "Deutsch");
    EXPECT_NE(ini_of(game).find("language=de\r\n"), std::string::npos);
    for (const std::string& line : game.log_after_start())
        EXPECT_EQ(line.find("Sprache"), std::string::npos) << line;

    game.press_key(vk_left); // English again
    game.press_key(vk_back);
    // The scores' page as it was drawn before, byte for byte.
    EXPECT_EQ(texts(game.last_frame_drawing()), english);
    EXPECT_NE(ini_of(game).find("language=en\r\n"), std::string::npos);
}

TEST(SettingsPage, AKeyCapturedOnThePageOpensTheMenuAndNeverReachesTheGame) {
    Scenario game(with_ini(""));
    game.start_story();
    open_settings(game);
    game.press_key(vk_down);
    game.press_key(vk_down); // the menu key
    game.press_key(vk_enter);
    EXPECT_EQ(settings_value(game.last_frame_drawing(), 2), "Press a key...");
    game.send_key('K', false);
    game.run_frames(1);
    EXPECT_EQ(count_calls(game.last_frame_calls(), HostCallKind::block_game_input), 1);
    game.send_key('K', true);
    game.run_frames(1);
    EXPECT_EQ(settings_value(game.last_frame_drawing(), 2), "K");
    EXPECT_NE(ini_of(game).find("key=K\r\n"), std::string::npos);
    // The new key closes and opens the menu; F12 is an ordinary key now.
    game.press_key('K');
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
    game.press_key(vk_f12);
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
    game.press_key('K');
    EXPECT_TRUE(menu_is_drawn(game.last_frame_drawing()));
}

TEST(SettingsPage, TheShowMetersKeyShowsEveryMeterForAWhileAndIsKeptFromTheGame) {
    Scenario game(with_ini("show key=M\r\nprofile=dynamic\r\nrelationship=dynamic\r\n"
                           "characters=both\r\nseconds=4\r\n"));
    game.start_story();
    EXPECT_TRUE(game.last_frame_drawing().empty()); // dynamic meters, nothing changed
    game.send_key('M', false);
    game.run_frames(1);
    EXPECT_EQ(count_calls(game.last_frame_calls(), HostCallKind::block_game_input), 1);
    EXPECT_FALSE(menu_is_drawn(game.last_frame_drawing()));
    game.send_key('M', true);
    game.run_for(1000);
    EXPECT_EQ(count_calls(game.last_frame_calls(), HostCallKind::block_game_input), 0);
    Names shown = texts(game.last_frame_drawing());
    int headings = 0;
    for (const std::string& text : shown)
        headings += text == "CRIMINAL PROFILE" || text == "RELATIONSHIP";
    EXPECT_EQ(headings, 3) << "every meter that is not off";
    game.run_for(5000); // the settings' seconds, and the fade
    EXPECT_TRUE(game.last_frame_drawing().empty());
}

TEST(SettingsPage, BackUpNowMakesALockedBackupOnEitherMenu) {
    ScenarioOptions options = with_ini("");
    Scenario game(options);
    std::filesystem::path saves = game.folder() / "saves";
    std::filesystem::create_directories(saves);
    std::ofstream(saves / "game.sav", std::ios::binary) << std::string(2000, 's');
    game.options.ini = "[Varleck]\r\nbackup=0\r\nsaves=" + saves.string() + "\r\n";
    game.start_story();
    open_settings(game);
    game.press_key(vk_up); // from the first row round to the last, Back up now
    game.press_key(vk_enter);
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::directory_iterator(game.data_folder() / "backups"))
        made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u);
    std::string name = made[0].filename().string();
    EXPECT_EQ(settings_message(game.last_frame_drawing()), Names{"Backed up: " + name});
    std::string record = read_file_bytes(made[0] / "backup.txt");
    EXPECT_NE(record.find("\r\nlocked: yes\r\nlabel: made from the menu\r\n"), std::string::npos)
        << record;

    // The VISE page's button does the same.
    game.load_vise_menu();
    game.run_for(300);
    const VisePage& page = *game.vise_menu().page();
    int button = 0;
    while (button < page.item_count && std::string(page.items[button].label) != "Back up now")
        ++button;
    ASSERT_LT(button, page.item_count);
    ASSERT_EQ(page.items[button].kind, ViseItemKind::button);
    game.vise_menu().change_item(button, 0, false);
    game.run_for(1100); // another second: another name
    int backups = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(game.data_folder() / "backups"))
        ++backups;
    EXPECT_EQ(backups, 2);
    EXPECT_EQ(std::string(page.items[0].text).rfind("Backed up: ", 0), 0u) << page.items[0].text;
}

} // namespace
