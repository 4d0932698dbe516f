// Any set of folders in the backups folder through the pruning: it removes only failed
// attempts and counted backups beyond the newest it keeps, never the first backup, a locked
// one, one the restore program made, one without a sound record, or a folder of the player's.
// Each folder is four bytes of the input: its name, its record, its marks and its number; the
// first byte is keep backups=.

#include "backup/backup_record.h"
#include "backup/retention.h"
#include "saves_scene.h"
#include "text/text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// What retention may do with a folder, as the test made it.
enum class Fate { stays, may_go, goes };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 + 4 * 24) return 0;
    install_fake_host({});
    fs::path varleck = std_path(test_scratch_folder()) / "retention" / "Varleck";
    fs::path backups = varleck / "backups";
    fs::create_directories(backups);
    place_data_folder(to_path(varleck));
    int keep = static_cast<int8_t>(data[0]) % 8;

    std::map<std::string, Fate> fates;
    for (size_t at = 1; at + 4 <= size; at += 4) {
        uint8_t kind = data[at], marks = data[at + 1], number = data[at + 2], extra = data[at + 3];
        int index = static_cast<int>(at / 4);
        char name[40];
        std::snprintf(name, sizeof name, "2025-03-%02d_1000%02d", 1 + index % 28, index % 60);
        std::string folder = name;
        if (kind & 1) folder += "-" + std::to_string(2 + kind % 5);
        if ((kind & 6) == 6) folder = "before the boss " + std::to_string(index);
        if (fates.count(folder)) continue;
        fs::path path = backups / folder;
        write_file(path / "saves" / "a.sav", std::string(extra % 16, 's'));

        BackupRecord record;
        record.name = (kind & 8) ? std::string("2020-01-01_000000") : folder;
        record.saves = to_path(std_path(test_scratch_folder()) / "saves");
        record.made = {2025, 3, 1 + number % 28, 10, 0, number % 60};
        record.story = "none";
        record.number = (marks & 1) ? 0 : number;
        record.first = marks & 2;
        record.locked = marks & 4;
        if (marks & 8) record.note = "made before restoring 2025-01-01_000000";
        record.complete = !(marks & 16);
        record.reason = record.complete ? "" : "a test";
        record.hashed = true;
        if (record.complete)
            record.files = {{extra % 16u, Path("a.sav"), {2025, 3, 7, 20, 45, 12}, {}}};
        std::string text = record_text(record);
        if (kind & 16) text = text.substr(0, text.size() / 2); // cut: no reader takes it
        if (kind & 32)
            for (size_t cr; (cr = text.find('\r')) != std::string::npos;) text.erase(cr, 1);
        if (!(kind & 64)) write_file(path / "backup.txt", text);
        if (marks & 32) write_file(path / "backup.partial", "");
        if (marks & 64) write_file(path / "mine.txt", "the player's");

        bool backup_name = is_backup_name(widened(folder.c_str()));
        bool sound = !(kind & 64) && !(kind & 16);
        bool only_ours = !(marks & 64);
        bool failed = (marks & 32) || (sound && !record.complete);
        Fate fate = Fate::stays;
        if (!backup_name || !only_ours)
            fate = Fate::stays;
        else if (failed && !(sound && (record.first || record.locked)))
            fate = Fate::goes;
        else if (sound && record.complete && !record.first && !record.locked &&
                 record.note.empty() && record.name == folder)
            fate = keep > 0 ? Fate::may_go : Fate::stays;
        fates[folder] = fate;
    }
    prune_backups(to_path(backups.parent_path()), {to_path(backups)}, keep, "");
    for (const auto& [folder, fate] : fates) {
        bool there = fs::exists(backups / folder);
        if (fate == Fate::stays && !there) std::abort();
        if (fate == Fate::goes && there) std::abort();
    }
    return 0;
}
