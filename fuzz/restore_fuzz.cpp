// A whole restore while the system answers as Windows may: any file operation held by another
// program, refused or gone, a save written during the copy, a leftover of an earlier restore, a
// backup that changed, the game started meanwhile. Then the next run, with the system calm
// again. Whatever happened, every save of the player's is on the disk afterwards. The input's
// first byte chooses the scene (a backup renamed or missing a file among them), each further
// byte the answer to one file operation in turn.

#include "backup/restore.h"
#include "saves_scene.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 512) return 0;
    SavesScene played = played_saves("restore");
    const fs::path &root = played.root, &saves = played.saves, &varleck = played.varleck;
    std::string name = played.name;
    test_platform.local_time = {2025, 3, 8, 10, 0, 0};

    uint8_t scene = data[0];
    std::error_code error;
    if (scene & 1) fs::remove_all(saves, error);
    if (scene & 2)
        fs::copy(varleck / "backups" / name / "saves", root / "saves.varleck-new",
                 fs::copy_options::recursive, error);
    if (scene & 4) write_file(root / "saves.varleck-old" / "only here.sav", "left behind");
    if (scene & 8) write_file(varleck / "backups" / name / "saves" / "a.sav", "PLAYED a");
    bool written = false;
    if (scene & 16)
        test_platform.before_copy = [&](const fs::path& from) {
            if (written || from.string().find("backups") == std::string::npos) return;
            written = true;
            write_file(saves / "late.sav", "saved meanwhile");
        };
    if (scene & 32) test_platform.running_programs = {to_path(root / "bin" / "Game.exe")};
    if (scene & 64) fs::remove(varleck / "backups" / name / "saves" / "slot" / "b.sav", error);
    if (scene & 128) fs::rename(varleck / "backups" / name, varleck / "backups" / "renamed", error);
    // The list as the program shows it, and its choice.
    std::vector<ListedBackup> listed = complete_backups(to_path(varleck));
    if ((scene & 128) && !listed.empty()) name = listed.front().folder;

    size_t next = 1;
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
        !restore_backup(to_path(varleck), plan, before, said, reason) && reason.empty())
        std::abort(); // a restore that fails says why

    // The next run, with nothing held any more.
    test_platform.refuse = {};
    test_platform.before_copy = {};
    test_platform.running_programs.clear();
    recover_restore(to_path(varleck), said);

    std::set<std::string> there;
    contents_under(root, there);
    if (written) players.insert("late.sav=saved meanwhile");
    for (const std::string& save : players)
        if (save.rfind("backup.", 0) != 0 && save.rfind("restoring.", 0) != 0 &&
            save.rfind("Varleck.", 0) != 0 && save.rfind("numbering.", 0) != 0 &&
            !there.count(save))
            std::abort();
    return 0;
}
