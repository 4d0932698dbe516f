// The stand-in game as a program of its own, for the tests of restore.exe, which refuses to
// run while the game that made a backup runs: the game must be a process that ends.
//
//   stand_in_game.exe play FOLDER [BACKUPS]
//                                   plays with FOLDER as the game's folder and FOLDER\saves as
//                                   its saves (and BACKUPS after backups= when given): one
//                                   change from the menu, which makes the first backup; then
//                                   the game saves (profile.sav grows) and ends
//   stand_in_game.exe wait          runs until its standard input closes
//
// Exit status 0 when the change was made, 1 otherwise.

#include "harness/harness.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr uint32_t vk_right = 0x27, vk_f12 = 0x7B;

int play(const std::filesystem::path& folder, const std::string& backups) {
    ScenarioOptions options;
    options.folder = folder;
    options.keep_folder = true;
    options.game.jason.profile = 3.4f;
    options.ini = "[Varleck]\r\nsaves=" + (folder / "saves").string() + "\r\n";
    if (!backups.empty()) options.ini += "backups=" + backups + "\r\n";
    Scenario game(options);
    game.start_story();
    game.press_key(vk_f12);
    game.press_key(vk_right);
    game.run_for(500);
    bool changed = game.game().writes > 0;
    // The game saves what the change did.
    std::ofstream(folder / "saves" / "profile.sav", std::ios::binary | std::ios::app)
        << "saved after the change";
    return changed ? 0 : 1;
}

} // namespace

int main(int count, char** arguments) {
    std::string mode = count > 1 ? arguments[1] : "";
    if (mode == "play" && (count == 3 || count == 4))
        return play(arguments[2], count == 4 ? arguments[3] : "");
    if (mode == "wait") {
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    std::fprintf(stderr, "usage: stand_in_game.exe play FOLDER [BACKUPS] | wait\n");
    return 2;
}
