// The stand-in game as a program of its own, for the tests of restore.exe, which refuses to
// run while the game that made a backup runs: the game must be a process that ends.
//
//   stand_in_game.exe play FOLDER [BACKUPS]
//                                   plays with FOLDER as the game's folder and FOLDER\saves as
//                                   its saves (and BACKUPS after backups= when given): one
//                                   change from the menu, which makes the first backup; then
//                                   the game saves (profile.sav grows) and ends
//   stand_in_game.exe find FOLDER SAVES [BACKUPS]
//                                   the same with no saves=: the plug-in finds the saves where
//                                   the game keeps them, SAVES, into which the game then saves;
//                                   run from a copy in FOLDER (with VARLECK_BINARY_FOLDER naming
//                                   the build's programs), so that FOLDER is the game's folder
//   stand_in_game.exe wait          runs until its standard input closes
//
// Exit status 0 when the change was made, 1 otherwise.

#include "harness/harness.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr uint32_t vk_right = 0x27, vk_f12 = 0x7B;

// `saves` named by saves= when `named`, else found by the plug-in.
int play(const std::filesystem::path& folder, const std::filesystem::path& saves, bool named,
         const std::string& backups) {
    ScenarioOptions options;
    options.folder = folder;
    options.keep_folder = true;
    options.game.jason.profile = 3.4f;
    options.ini = "[Varleck]\r\n";
    if (named) options.ini += "saves=" + saves.string() + "\r\n";
    if (!backups.empty()) options.ini += "backups=" + backups + "\r\n";
    Scenario game(options);
    game.start_story();
    game.press_key(vk_f12);
    game.press_key(vk_right);
    game.run_for(500);
    bool changed = game.game().writes > 0;
    // The game saves what the change did.
    std::ofstream(saves / "profile.sav", std::ios::binary | std::ios::app)
        << "saved after the change";
    return changed ? 0 : 1;
}

} // namespace

int main(int count, char** arguments) {
    std::string mode = count > 1 ? arguments[1] : "";
    if (mode == "play" && (count == 3 || count == 4))
        return play(arguments[2], std::filesystem::path(arguments[2]) / "saves", true,
                    count == 4 ? arguments[3] : "");
    if (mode == "find" && (count == 4 || count == 5))
        return play(arguments[2], arguments[3], false, count == 5 ? arguments[4] : "");
    if (mode == "wait") {
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: stand_in_game.exe play FOLDER [BACKUPS] | find FOLDER SAVES [BACKUPS] | "
                 "wait\n");
    return 2;
}
