// Any set of folders in the backups folder through the pruning, or through a backup and its
// pruning: it removes only failed attempts and counted backups of the same saves beyond the
// newest it keeps, never the first backup, a locked one, one with a note, one whose mark stayed
// until every file of it is proven, one without a sound record, a backup of other saves or a
// folder of the player's. A backup links a save only to a file that still holds it, numbers
// itself after every number given to its saves, and is first only where no first was made.
// The first byte is keep backups=, the second the scene: 1 a damaged numbering.txt (128 chooses
// how), 2 one that says a first was made and numbers up to 200, 32 one that is a folder, 4 a
// backup made before the pruning, 8 every mark held by another program, 16 every file replaced
// refused (numbering.txt, a record marked first), 64 backups= naming the backups folder. Each
// folder is four bytes of the input: its name, its record, its marks and its number.

#include "backup/backup_record.h"
#include "backup/retention.h"
#include "saves_scene.h"
#include "settings/settings.h"
#include "text/text.h"

#include <algorithm>
#include <chrono>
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

// The time every save and copy of a.sav was last written, as the records say.
constexpr UtcTime written = {2025, 3, 7, 20, 45, 12};

void write_save(const fs::path& file, const std::string& bytes) {
    write_file(file, bytes);
    std::error_code error;
    std::chrono::sys_seconds at = std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} +
                                  std::chrono::hours{20} + std::chrono::minutes{45} +
                                  std::chrono::seconds{12};
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(at), error);
}

ContentHash hash_of(const fs::path& file) {
    FileFacts facts;
    std::error_code error;
    if (!platform_read_file_facts(to_path(file), facts, error)) std::abort();
    return facts.hash;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 2 + 4 * 24) return 0;
    install_fake_host({});
    fs::path scratch = std_path(test_scratch_folder());
    fs::path varleck = scratch / "retention" / "Varleck";
    fs::path backups = varleck / "backups";
    fs::path saves = scratch / "saves", other_saves = scratch / "other saves";
    fs::create_directories(backups);
    fs::create_directories(other_saves);
    place_data_folder(to_path(varleck));
    int keep = static_cast<int8_t>(data[0]) % 8;
    uint8_t scene = data[1];
    bool backs_up = scene & 4;
    std::string save = std::string(5, 's');
    write_save(saves / "a.sav", save);
    ContentHash save_hash = hash_of(saves / "a.sav");
    if (scene & 1)
        write_file(varleck / "numbering.txt",
                   (scene & 128) ? "Varleck numbering\r\nsaves: " + saves.string() +
                                       "\r\nhighest: 1x\r\nfirst: no\r\n"
                                 : std::string("Varleck numbering\r\nbackups: here\r\n"));
    if (scene & 2)
        write_file(varleck / "numbering.txt", "Varleck numbering\r\nsaves: " + saves.string() +
                                                  "\r\nhighest: 200\r\nfirst: yes\r\n");
    if (scene & 32) {
        fs::remove(varleck / "numbering.txt");
        fs::create_directories(varleck / "numbering.txt");
    }
    if (scene & 64) test_platform.profile["varleck.backups"] = backups.u16string();

    std::map<std::string, Fate> fates;
    std::map<std::string, bool> stuck_and_whole; // a stuck mark beside files that match
    bool numbered = (scene & 2) && !(scene & 32);
    bool marks_held = scene & 8;
    uint64_t highest = numbered ? 200 : 0;
    bool first_there = numbered;
    bool any_of_ours = false; // a sound record of these saves, complete or not
    for (size_t at = 2; at + 4 <= size; at += 4) {
        uint8_t kind = data[at], marks = data[at + 1], number = data[at + 2], extra = data[at + 3];
        int index = static_cast<int>(at / 4);
        char name[40];
        std::snprintf(name, sizeof name, "2025-03-%02d_1000%02d", 1 + index % 28, index % 60);
        std::string folder = name;
        if (kind & 1) folder += "-" + std::to_string(2 + kind % 5);
        if ((kind & 6) == 6) folder = "before the boss " + std::to_string(index);
        if (fates.count(folder)) continue;
        fs::path path = backups / folder;
        bool ours_saves = !(kind & 128);
        // The save as the records hold it, unchanged since but for one that changed at its size
        // and time (an editor, a fault of the disk).
        bool changed = extra & 32;
        write_save(path / "saves" / "a.sav", save);

        BackupRecord record;
        record.name = (kind & 8) ? std::string("2020-01-01_000000") : folder;
        record.saves = to_path(ours_saves ? saves : other_saves);
        record.made = {2025, 3, 1 + number % 28, 10, 0, number % 60};
        record.story = "none";
        record.number = (marks & 1) ? 0 : number;
        record.first = marks & 2;
        record.locked = marks & 4;
        if (marks & 8)
            record.note = (marks & 128) ? "saves found in the folder during the restore of "
                                          "2025-01-01_000000"
                                        : "made before restoring 2025-01-01_000000";
        record.complete = !(marks & 16);
        record.reason = record.complete ? "" : "a test";
        record.hashed = true;
        if (record.complete) record.files = {{save.size(), Path("a.sav"), written, save_hash}};
        if (changed) write_save(path / "saves" / "a.sav", std::string(save.size(), 'c'));
        std::string text = record_text(record);
        if (kind & 16) text = text.substr(0, text.size() / 2); // cut: no reader takes it
        if (kind & 32)
            for (size_t cr; (cr = text.find('\r')) != std::string::npos;) text.erase(cr, 1);
        if (!(kind & 64)) write_file(path / "backup.txt", text);
        bool partial = marks & 32;
        if (partial) write_file(path / "backup.partial", "");
        if (marks & 64) write_file(path / "mine.txt", "the player's");

        bool backup_name = is_backup_name(widened(folder.c_str()));
        bool sound = !(kind & 64) && !(kind & 16);
        bool only_ours = !(marks & 64);
        bool failed = sound ? !record.complete : partial;
        bool stuck = sound && record.complete && partial;
        if (sound && ours_saves) {
            any_of_ours = true;
            highest = std::max<uint64_t>(highest, record.number);
            first_there = first_there || (record.complete && (record.first || record.note.empty()));
        }
        Fate fate = Fate::stays;
        if (!backup_name || !only_ours)
            fate = Fate::stays;
        else if (failed && !(sound && (record.first || record.locked)))
            fate = partial && marks_held ? Fate::may_go : Fate::goes; // its mark is held too
        else if (stuck && (changed || marks_held))
            fate = Fate::stays;
        else if (sound && record.complete && !record.first && !record.locked &&
                 record.note.empty() && record.name == folder && ours_saves)
            fate = keep > 0 ? Fate::may_go : Fate::stays;
        fates[folder] = fate;
        if (stuck && !changed && backup_name && only_ours) stuck_and_whole[folder] = true;
    }
    test_platform.refuse = [scene](const char* call, const Path& path, std::error_code& error) {
        bool held = (scene & 8) && std::string(call) == "remove_file" &&
                    path.filename() == Path("backup.partial");
        bool refused = (scene & 16) && std::string(call) == "replace_file";
        if (!held && !refused) return false;
        error = {held ? 32 : 5, std::system_category()};
        return true;
    };
    if (backs_up) {
        Settings values;
        values.keep_backups = keep;
        use_settings(values);
        test_platform.profile["varleck.saves"] = saves.u16string();
        test_platform.local_time = {2025, 3, 29, 12, 0, 0};
        std::string made;
        if (!backup_saves(made)) std::abort();
        test_platform.refuse = {};
        BackupRecord record;
        std::string why;
        if (!read_record(to_path(backups / made), record, why) || record.files.size() != 1 ||
            record.number != highest + 1)
            std::abort();
        // A numbering.txt that cannot be read (a folder here) may know of a first that is gone:
        // the first of all alone is marked then.
        bool first = !first_there && (!(scene & 32) || !any_of_ours);
        if (record.first != first) std::abort();
        // The copy holds the save as it is, linked or not.
        std::ifstream in(backups / made / "saves" / "a.sav", std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), {}) != save) std::abort();
        fates[made] = Fate::stays;
    } else {
        BackupsFolder in{to_path(backups), false, to_path(varleck)};
        prune_backups(in, to_path(saves), keep, "");
        test_platform.refuse = {};
        // Pruned to `keep`: the next backup removes one at most, and none of a mark still held.
        if (keep > 0 && old_backups_the_next_removes(in, to_path(saves), keep) > 1) std::abort();
    }
    for (const auto& [folder, fate] : fates) {
        bool there = fs::exists(backups / folder);
        if (fate == Fate::stays && !there) std::abort();
        if (fate == Fate::goes && there) std::abort();
        // A mark beside files that match goes, and one beside a file that changed stays.
        if (there && stuck_and_whole.count(folder) && !marks_held &&
            fs::exists(backups / folder / "backup.partial"))
            std::abort();
    }
    return 0;
}
