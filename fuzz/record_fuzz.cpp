// Any backup.txt through the reader that the restore program trusts, and every record it takes
// through a whole restore in a scratch folder: a record is refused whole or its files land in
// the saves folder, and nothing is written outside the saves folder and the data folder.
// "SAVES" in the input stands for the scratch saves folder.

#include "backup/backup_record.h"
#include "backup/restore.h"
#include "fake_host.h"
#include "test_paths.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file's path below the saves folder names no folder above it.
bool stays_below(const Path& path) {
    for (const auto& part : std_path(path))
        if (part == ".." || part == "." || part.has_root_name() || part.has_root_directory())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    install_fake_host({});
    fs::path root = std_path(test_scratch_folder()) / "restore";
    fs::path saves = root / "saves", varleck = root / "Varleck";
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at; (at = text.find("SAVES")) != std::string::npos;)
        text.replace(at, 5, saves.string());

    BackupRecord record;
    std::string refusal;
    if (!parse_record(text, record, refusal)) {
        if (refusal.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    uint64_t bytes = 0;
    for (const RecordedFile& file : record.files) {
        if (!stays_below(file.path)) std::abort();
        bytes += file.size;
    }
    if (record.saves != saves || !record.complete || bytes > (1 << 20) || record.files.size() > 64)
        return 0;

    // The backup the record describes, and saves of other files.
    fs::path backup = varleck / "backups" / record.name;
    if (record.name.empty() || record.name.find_first_of("/\\.") != std::string::npos) return 0;
    std::error_code error;
    fs::create_directories(backup / "saves", error);
    std::ofstream(backup / "backup.txt", std::ios::binary) << text;
    for (const RecordedFile& file : record.files) {
        fs::path copy = backup / "saves" / std_path(file.path);
        fs::create_directories(copy.parent_path(), error);
        std::ofstream(copy, std::ios::binary) << std::string(file.size, 'r');
    }
    fs::create_directories(saves, error);
    std::ofstream(saves / "now.sav", std::ios::binary) << "now";
    place_data_folder(to_path(varleck));

    RestorePlan plan;
    std::string before, said;
    if (!plan_restore(to_path(varleck), record.name, plan, refusal) ||
        !restore_backup(to_path(varleck), plan, before, said, refusal))
        return 0;
    // The saves folder holds the record's files; beside it and the data folder, nothing.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(saves))
        files += entry.is_regular_file();
    if (files != record.files.size()) std::abort();
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != saves && entry.path() != varleck) std::abort();
    return 0;
}
