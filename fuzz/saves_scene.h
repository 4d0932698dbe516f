#pragma once
// What the backup and restore fuzz targets share: files written and read back on the disk,
// and a game folder whose saves were backed up once and played since.

#include "backup/backup.h"
#include "fake_host.h"
#include "test_paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

inline void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every file's bytes under `folder`, as "NAME=BYTES".
inline void contents_under(const std::filesystem::path& folder, std::set<std::string>& contents) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        contents.insert(it->path().filename().string() + "=" +
                        std::string(std::istreambuf_iterator<char>(in), {}));
    }
}

// A game folder under the scratch folder, `root`, with its saves and data folder: the saves
// were backed up as the plug-in backs them up (backup `name`, 2025-03-07 21:45:12), and the game
// saved since (a changed file, an added one).
struct SavesScene {
    std::filesystem::path root, saves, varleck;
    std::string name;
};
inline SavesScene played_saves(const char* folder) {
    install_fake_host({});
    SavesScene scene;
    scene.root = std_path(test_scratch_folder()) / folder;
    scene.saves = scene.root / "saves";
    scene.varleck = scene.root / "Varleck";
    write_file(scene.saves / "a.sav", "played a");
    write_file(scene.saves / "slot" / "b.sav", "played b");
    std::filesystem::create_directories(scene.varleck);
    place_data_folder(to_path(scene.varleck));
    test_platform.profile["varleck.saves"] = scene.saves.u16string();
    test_platform.local_time = {2025, 3, 7, 21, 45, 12};
    if (!backup_saves(scene.name)) std::abort();
    write_file(scene.saves / "a.sav", "newer a");
    write_file(scene.saves / "slot" / "c.sav", "newer c");
    return scene;
}
