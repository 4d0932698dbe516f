// A whole restore while the system answers as Windows may: any file operation held by another
// program, refused or gone, a save written during the copy, a leftover of an earlier restore, a
// backup that changed, the game started meanwhile. Then the next run, with the system calm
// again. Whatever happened, every save of the player's is on the disk afterwards. The input's
// first two bytes choose the scene (a backup renamed or missing a file among them; then 1 a
// restore of one file, 2 a link inside the saves folder, 4 a save written again after the
// swap, 8 a file of the saves named as a copy of ours beside one), each further byte the answer
// to one file operation in turn.

#include "backup/restore.h"
#include "saves_scene.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 512) return 0;
    SavesScene played = played_saves("restore");
    const fs::path &root = played.root, &saves = played.saves, &varleck = played.varleck;
    std::string name = played.name;
    test_platform.local_time = {2025, 3, 8, 10, 0, 0};

    uint8_t scene = data[0], more = data[1];
    std::error_code error;
    if (more & 2) {
        write_file(root / "elsewhere" / "e.sav", "kept elsewhere");
        fs::create_directory_symlink(root / "elsewhere", saves / "linked", error);
    }
    if (more & 8) write_file(saves / "slot" / "b.sav.varleck-new", "the player's");
    if (scene & 1) fs::remove_all(saves, error);
    if (scene & 2)
        fs::copy(varleck / "backups" / name / "saves", root / "saves.varleck-new",
                 fs::copy_options::recursive, error);
    if (scene & 4) write_file(root / "saves.varleck-old" / "only here.sav", "left behind");
    if (scene & 8) write_file(varleck / "backups" / name / "saves" / "a.sav", "PLAYED a");
    bool written = false;
    bool written_again = false;
    if (scene & 16)
        test_platform.before_copy = [&](const fs::path& from) {
            std::string path = from.string();
            if (!written && path.find("backups") != std::string::npos) {
                written = true;
                write_file(saves / "late.sav", "saved meanwhile");
                write_file(saves / "slot" / "b.sav", "b saved meanwhile");
            }
            if ((more & 4) && !written_again &&
                path.find("saves.varleck-old") != std::string::npos) {
                written_again = true;
                write_file(saves / "late.sav", "saved again");
            }
        };
    if (scene & 32) test_platform.running_programs = {to_path(root / "bin" / "Game.exe")};
    if (scene & 64) fs::remove(varleck / "backups" / name / "saves" / "slot" / "b.sav", error);
    if (scene & 128) fs::rename(varleck / "backups" / name, varleck / "backups" / "renamed", error);
    // The list as the program shows it, and its choice.
    std::vector<ListedBackup> listed = complete_backups(to_path(varleck));
    if ((scene & 128) && !listed.empty()) name = listed.front().folder;

    size_t next = 2;
    test_platform.refuse = [&](const char*, const Path&, std::error_code& refused) {
        if (next >= size) return false;
        static const int answers[] = {0, 32, 5, 2, 33, 145, 0, 0};
        int answer = answers[data[next++] % 8];
        if (answer == 0) return false;
        refused = {answer, std::system_category()};
        return true;
    };
    std::set<std::string> players;
    contents_under(root, players);
    players.erase("backup.txt=" + std::string()); // the records are ours, not the player's

    RestorePlan plan;
    std::string before, said, reason;
    if (plan_restore(to_path(varleck), name, plan, reason) &&
        (!(more & 1) || restore_only(plan, {Path("a.sav")}, reason)) &&
        !restore_backup(to_path(varleck), plan, before, said, reason) && reason.empty())
        std::abort(); // a restore that fails says why

    // The next run, with nothing held any more.
    test_platform.refuse = {};
    test_platform.before_copy = {};
    test_platform.running_programs.clear();
    recover_restore(to_path(varleck), said);

    std::set<std::string> there;
    contents_under(root, there);
    if (written) {
        players.insert("late.sav=saved meanwhile");
        players.insert("b.sav=b saved meanwhile");
    }
    if (written_again) players.insert("late.sav=saved again");
    for (const std::string& save : players)
        if (save.rfind("backup.", 0) != 0 && save.rfind("restoring.", 0) != 0 &&
            save.rfind("Varleck.", 0) != 0 && save.rfind("numbering.", 0) != 0 &&
            !there.count(save)) {
            std::fprintf(stderr, "lost: %s\n", save.c_str());
            std::abort();
        }
    return 0;
}
