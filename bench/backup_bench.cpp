#include "backup_bench.h"

#include "backup/backup.h"
#include "backup/restore.h"
#include "backup/retention.h"
#include "backup/tree.h"
#include "host/binding.h"
#include "platform/win32_calls.h"
#include "test_paths.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double now_ms() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void copy_with_copyfile(const fs::path& from, const fs::path& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((from / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            copy_with_copyfile(from / name, to / name);
        else
            CopyFileW((from / name).c_str(), (to / name).c_str(), TRUE);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The time spent in FlushFileBuffers, through the seam's table of calls.
double s_flush_ms = 0;
BOOL WINAPI timed_flush(HANDLE file) {
    double begin = now_ms();
    BOOL flushed = FlushFileBuffers(file);
    s_flush_ms += now_ms() - begin;
    return flushed;
}

// What the seam writes, through its table of calls: bytes, new files and hard links.
unsigned long long s_written_bytes = 0;
int s_files_made = 0, s_links_made = 0;
BOOL WINAPI counted_write(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped) {
    s_written_bytes += size;
    return WriteFile(file, data, size, written, overlapped);
}
HANDLE WINAPI counted_create_file(LPCWSTR name, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE model) {
    if (disposition != OPEN_EXISTING) ++s_files_made;
    return CreateFileW(name, access, share, security, disposition, flags, model);
}
BOOL WINAPI counted_create_hard_link(LPCWSTR name, LPCWSTR existing,
                                     LPSECURITY_ATTRIBUTES security) {
    ++s_links_made;
    return CreateHardLinkW(name, existing, security);
}

// Every file under `folder` changed at its size: a restore over it finds every one new.
void touch_every_file(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.file_size() == 0) continue;
        std::fstream file(entry.path(), std::ios::binary | std::ios::in | std::ios::out);
        char first = 0;
        file.read(&first, 1);
        file.seekp(0);
        file.put(static_cast<char>(first ^ 1));
    }
}

// A fresh data folder whose Varleck.ini names `saves`.
fs::path data_folder_for(const fs::path& scratch, const fs::path& saves) {
    fs::remove_all(scratch);
    fs::path data = scratch / "Varleck";
    fs::create_directories(data);
    std::ofstream(data / "Varleck.ini") << "[Varleck]\r\nsaves=" << saves.string() << "\r\n";
    use_data_folder(to_path(data));
    return data;
}

std::string backup_of(const fs::path& scratch, const fs::path& saves) {
    data_folder_for(scratch, saves);
    std::string name;
    if (!backup_saves(name)) std::fprintf(stderr, "bench: the backup failed\n");
    return name;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

BackupFigures measure_backups(const fs::path& tree, const fs::path& scratch) {
    BackupFigures figures;
    Win32Calls calls = win32_calls;
    calls.flush_file_buffers = timed_flush;
    calls.write_file = counted_write;
    calls.create_file = counted_create_file;
    calls.create_hard_link = counted_create_hard_link;
    use_win32_calls(calls);
    // Interleaved, each first in turn: neither gets a warmer cache or a busier disk.
    std::vector<double> backups, copies, record_flushes;
    figures.runs = 21;
    for (int run = 0; run < figures.runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            data_folder_for(scratch, tree);
            double begin = now_ms();
            if ((run + turn) % 2 == 0) {
                std::string name;
                s_flush_ms = 0;
                if (!backup_saves(name)) std::fprintf(stderr, "bench: the backup failed\n");
                backups.push_back(now_ms() - begin);
                record_flushes.push_back(s_flush_ms);
            } else {
                copy_with_copyfile(tree, scratch / "copy");
                copies.push_back(now_ms() - begin);
            }
        }
    }
    figures.backup_ms = median(backups);
    figures.backup_flush_ms = median(record_flushes);
    figures.copyfile_ms = median(copies);

    // Twelve backups made by the plug-in (in one second: NAME, NAME-2, ...); keep backups=1
    // removes ten (the first and the newest stay).
    fs::path backups_folder = scratch / "Varleck" / "backups";
    data_folder_for(scratch, tree);
    std::string newest;
    for (int made = 0; made < 12; ++made) {
        if (!backup_saves(newest)) std::fprintf(stderr, "bench: the backup failed\n");
    }
    double begin = now_ms();
    prune_backups({to_path(backups_folder), false, to_path(scratch / "Varleck")}, to_path(tree), 1,
                  newest);
    figures.prune_ms = now_ms() - begin;

    // Backups when nothing changed: after the first and one to link to, each links every save
    // to the one before, and is removed after its run. Every run finds the same two backups
    // beside it, whatever the number of runs.
    data_folder_for(scratch, tree);
    for (int made = 0; made < 2; ++made)
        if (!backup_saves(newest)) std::fprintf(stderr, "bench: the backup failed\n");
    std::vector<double> unchanged, unchanged_copies;
    std::vector<unsigned long long> written;
    for (int run = 0; run < figures.runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            begin = now_ms();
            if ((run + turn) % 2 == 0) {
                s_written_bytes = 0;
                s_files_made = s_links_made = 0;
                if (!backup_saves(newest)) std::fprintf(stderr, "bench: the backup failed\n");
                unchanged.push_back(now_ms() - begin);
                written.push_back(s_written_bytes);
                figures.unchanged_files_made = s_files_made;
                figures.unchanged_links_made = s_links_made;
                uint64_t freed = 0;
                std::error_code error;
                if (!remove_tree(to_path(backups_folder / newest), freed, error))
                    std::fprintf(stderr, "bench: cannot remove the backup: %s\n",
                                 error.message().c_str());
            } else {
                copy_with_copyfile(tree, scratch / "copy");
                unchanged_copies.push_back(now_ms() - begin);
                fs::remove_all(scratch / "copy");
            }
        }
    }
    figures.unchanged_ms = median(unchanged);
    figures.unchanged_copyfile_ms = median(unchanged_copies);
    figures.unchanged_written_bytes = *std::max_element(written.begin(), written.end());

    // Restores of the tree over saves in which every file differs from the backup, interleaved
    // with CopyFileW walks of the tree. The record names this program as the game, which runs:
    // the bench's record names none.
    fs::path saves = scratch.parent_path() / "bench-restore-saves";
    std::vector<double> restores, walks, flushes;
    for (int run = 0; run < 5; ++run) {
        fs::remove_all(saves);
        copy_with_copyfile(tree, saves);
        std::string name = backup_of(scratch, saves);
        fs::path record = scratch / "Varleck" / "backups" / name / "backup.txt";
        std::ifstream in(record, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        size_t game = text.find("\r\ngame: ") + 8;
        text.erase(game, text.find("\r\n", game) - game);
        fs::permissions(record, fs::perms::owner_write, fs::perm_options::add);
        std::ofstream(record, std::ios::binary | std::ios::trunc) << text;
        touch_every_file(saves);
        RestorePlan plan;
        std::string reason, before, said;
        s_flush_ms = 0;
        begin = now_ms();
        if (!plan_restore(to_path(scratch / "Varleck"), name, plan, reason) ||
            !restore_backup(to_path(scratch / "Varleck"), plan, before, said, reason))
            std::fprintf(stderr, "bench: the restore failed: %s\n", reason.c_str());
        restores.push_back(now_ms() - begin - s_flush_ms);
        flushes.push_back(s_flush_ms);
        fs::remove_all(scratch / "walk");
        begin = now_ms();
        copy_with_copyfile(tree, scratch / "walk");
        walks.push_back(now_ms() - begin);
        fs::remove_all(scratch / "walk");
    }
    figures.restore_ms = median(restores);
    figures.restore_copyfile_ms = median(walks);
    figures.restore_flush_ms = median(flushes);
    fs::remove_all(saves);
    fs::remove_all(scratch);
    use_win32_calls({});
    return figures;
}
