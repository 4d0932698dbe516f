// Any journal of a restore cut short, over the folders as any step may leave them: whatever the
// recovery does, every save of the player is afterwards in the saves folder, beside it, or in a
// backup. The input's first byte says which folders are there (128: the backup of before kept
// its mark, and a file of it changed at its size), the rest is the journal, in which SAVES,
// NAME and BEFORE stand for the saves folder, the backup restored and the backup of the saves
// as they were.

#include "backup/restore.h"
#include "saves_scene.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

void replace_all(std::string& journal, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = journal.find(from, at)) != std::string::npos; at += to.size())
        journal.replace(at, from.size(), to);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SavesScene scene = played_saves("journal");
    const fs::path &root = scene.root, &saves = scene.saves, &varleck = scene.varleck;
    std::string name = scene.name;
    std::set<std::string> players;
    contents_under(saves, players);

    // The folders as a step may leave them.
    uint8_t layout = data[0];
    std::string before;
    std::error_code error;
    if (layout & 1) {
        BackupRecord record;
        record.name = "2025-03-08_100000";
        record.made = {2025, 3, 8, 10, 0, 0};
        record.story = "none";
        record.note = "made before restoring " + name;
        if (!make_backup(restore_backups_folder(to_path(varleck)), to_path(saves), record, true))
            std::abort();
        before = record.name;
        if (layout & 2) fs::remove(varleck / "backups" / before / "backup.txt", error);
        // Its mark stayed (another program held it), and a file of it changed since.
        if (layout & 128) {
            write_file(varleck / "backups" / before / "backup.partial", "");
            write_file(varleck / "backups" / before / "saves" / "a.sav", "NEWER A");
        }
    }
    fs::path copy = root / "saves.varleck-new", old = root / "saves.varleck-old";
    if (layout & 4)
        fs::copy(varleck / "backups" / name / "saves", copy, fs::copy_options::recursive, error);
    if (layout & 8) fs::rename(saves, old, error);
    if (layout & 16)
        fs::copy(varleck / "backups" / name / "saves", saves, fs::copy_options::recursive, error);
    if (layout & 32) write_file(saves / "late.sav", "saved meanwhile");
    if (layout & 64) fs::remove(copy / "a.sav", error);
    if (fs::exists(saves / "late.sav")) players.insert("late.sav=saved meanwhile");

    std::string journal(reinterpret_cast<const char*>(data + 1), size - 1);
    replace_all(journal, "SAVES", saves.string());
    replace_all(journal, "BEFORE", before);
    replace_all(journal, "NAME", name);
    write_file(varleck / "restoring.txt", journal);

    test_platform.local_time = {2025, 3, 9, 10, 0, 0};
    std::string said;
    Leftover left = recover_restore(to_path(varleck), said);
    if (left != Leftover::none && said.empty()) std::abort(); // the player is always told

    // No save of the player's is gone from the disk.
    std::set<std::string> there;
    contents_under(root, there);
    for (const std::string& save : players)
        if (!there.count(save)) std::abort();
    return 0;
}
