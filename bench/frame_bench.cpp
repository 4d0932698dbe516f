// The benchmark under Wine: the real Varleck.asi in the stand-in host, frame by frame on the
// simulated clock. Prints one table and writes the same figures as JSON.
//
//   frame_bench --make-tree DIR             makes the realistic saves tree and exits
//   frame_bench --tree DIR [--cp-ms X] [--dll-bytes N] [--json FILE] [--quick]

#include "backup_bench.h"
#include "harness/harness.h"
#include "host/binding.h"
#include "test_paths.h"

#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The plug-in's heap, through its imports of the C runtime's allocator.
struct HeapCounter {
    long calls = 0;
    long long bytes = 0; // in use
};
HeapCounter s_heap;

using Malloc = void* (*)(size_t);
using Free = void (*)(void*);
using Calloc = void* (*)(size_t, size_t);
using Realloc = void* (*)(void*, size_t);

void* counted_malloc(size_t size) {
    ++s_heap.calls;
    void* memory = std::malloc(size);
    if (memory) s_heap.bytes += static_cast<long long>(_msize(memory));
    return memory;
}
void counted_free(void* memory) {
    if (memory) s_heap.bytes -= static_cast<long long>(_msize(memory));
    std::free(memory);
}
void* counted_calloc(size_t count, size_t size) {
    ++s_heap.calls;
    void* memory = std::calloc(count, size);
    if (memory) s_heap.bytes += static_cast<long long>(_msize(memory));
    return memory;
}
void* counted_realloc(void* memory, size_t size) {
    ++s_heap.calls;
    if (memory) s_heap.bytes -= static_cast<long long>(_msize(memory));
    void* moved = std::realloc(memory, size);
    if (moved)
        s_heap.bytes += static_cast<long long>(_msize(moved));
    else if (memory)
        s_heap.bytes += static_cast<long long>(_msize(memory));
    return moved;
}

void count_plugin_heap(const Scenario& game) {
    void* module = game.plugin_module();
    patch_import(module, "msvcrt.dll", "malloc", reinterpret_cast<void*>(counted_malloc));
    patch_import(module, "msvcrt.dll", "free", reinterpret_cast<void*>(counted_free));
    patch_import(module, "msvcrt.dll", "calloc", reinterpret_cast<void*>(counted_calloc));
    patch_import(module, "msvcrt.dll", "realloc", reinterpret_cast<void*>(counted_realloc));
}

struct Percentiles {
    double median, p99;
};
Percentiles percentiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return {0, 0};
    return {values[values.size() / 2],
            values[std::min(values.size() - 1, values.size() * 99 / 100)]};
}

struct SceneResult {
    std::string name;
    Percentiles frame_us;
    // The frames that wrote a log line open, append to and close Varleck.log; apart from the
    // others, since the log's rules keep that cost.
    double p99_without_file_io, max_with_log_line;
    int log_line_frames;
    double allocations_per_frame;
    std::map<std::string, double> calls_per_frame;
};

const std::string three_meters =
    "[Varleck]\r\nprofile=on\r\nrelationship=on\r\ncharacters=both\r\nbackup=0\r\n";

SceneResult run_scene(const std::string& name, int frames) {
    ScenarioOptions options;
    options.ini = three_meters;
    if (name == "no_story") options.game = sim_game_main_menu();
    Scenario game(options);
    game.start();
    count_plugin_heap(game);
    game.run_for(2500); // loaded (when there is a story), icons and all
    if (name == "menu_open" || name == "settings_open") game.press_key(0x7B);
    if (name == "settings_open") {
        // From the profile's row Up twice wraps round to the last row, Settings.
        game.press_key(0x26);
        game.press_key(0x26);
        game.press_key(0x0D);
    }
    game.host().set_recording(false);
    game.run_for(3000); // steady state
    game.clear_calls();

    std::vector<double> times, without_file_io;
    double max_with_log_line = 0;
    int log_line_frames = 0;
    auto log_file = game.data_folder() / "Varleck.log";
    std::error_code ignored;
    uintmax_t log_size = fs::file_size(log_file, ignored);
    long allocations_before = s_heap.calls;
    for (int frame = 0; frame < frames; ++frame) {
        if (name == "meters_animating" && frame % 60 == 0) {
            // Every score moves each second: every meter glides and flashes all the time.
            float sign = (frame / 60) % 2 ? -1.0f : 1.0f;
            game.game().jason.profile += 3.0f * sign;
            game.game().lucia.profile -= 3.0f * sign;
            game.game().relationship += 4.0f * sign;
        }
        game.run_frames(1);
        double us = static_cast<double>(game.host().last_script_ns()) / 1000.0;
        times.push_back(us);
        uintmax_t size = fs::file_size(log_file, ignored);
        if (size != log_size) {
            ++log_line_frames;
            max_with_log_line = std::max(max_with_log_line, us);
        } else {
            without_file_io.push_back(us);
        }
        log_size = size;
    }
    SceneResult result{name,
                       percentiles(times),
                       percentiles(without_file_io).p99,
                       max_with_log_line,
                       log_line_frames,
                       static_cast<double>(s_heap.calls - allocations_before) / frames,
                       {}};
    const uint64_t* counts = game.host().call_counts();
    for (int kind = 0; kind < host_call_kind_count; ++kind)
        if (counts[kind])
            result.calls_per_frame[host_call_kind_name(static_cast<HostCallKind>(kind))] =
                static_cast<double>(counts[kind]) / frames;
    return result;
}

// Natives per poll and per second over a minute of play, from the recorded calls.
std::pair<double, double> natives_per_poll_and_second() {
    ScenarioOptions options;
    options.ini = three_meters;
    Scenario game(options);
    game.start();
    game.run_for(2500);
    game.clear_calls();
    game.run_for(60'000);
    std::map<uint64_t, int> per_frame;
    int polls = 0, natives = 0, poll_natives = 0;
    std::map<uint64_t, bool> poll_frames;
    for (const HostCall& call : game.calls()) {
        if (call.kind != HostCallKind::native_call) continue;
        ++natives;
        ++per_frame[call.frame];
        if (call.value == 0x6471F11FF69D8A77) {
            ++polls;
            poll_frames[call.frame] = true;
        }
    }
    // A poll frame also runs a room step (three natives) every time; they are not the poll's.
    for (const auto& [frame, count] : per_frame)
        if (poll_frames.count(frame)) poll_natives += count;
    double per_poll = polls ? static_cast<double>(poll_natives) / polls : 0;
    return {per_poll, natives / 60.0};
}

double startup_ms() {
    ScenarioOptions options;
    options.ini = three_meters;
    Scenario game(options);
    LARGE_INTEGER begin, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    game.start();
    game.run_frames(1);
    QueryPerformanceCounter(&end);
    if (game.notifications() != std::vector<std::string>{"Varleck on"}) return -1;
    return static_cast<double>(end.QuadPart - begin.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

// Forty files, 60 MB, three levels deep, like a player's saves folder with its slots.
void make_tree(const fs::path& root) {
    fs::remove_all(root);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (int i = 0; i < 40; ++i) {
        fs::path folder =
            root / ("slot " + std::to_string(i % 4)) / ("part " + std::to_string(i % 3));
        if (i % 2) folder /= "deeper";
        fs::create_directories(folder);
        size_t size = (i % 5 == 0) ? 3'000'000 : 1'200'000 + static_cast<size_t>(i) * 10'000;
        std::ofstream file(folder / ("save" + std::to_string(i) + ".sav"), std::ios::binary);
        for (size_t written = 0; written < size; written += block.size())
            file.write(block.data(),
                       static_cast<std::streamsize>(std::min(block.size(), size - written)));
    }
}

// Bytes in use in every heap of the process: the C runtime's heaps, the plug-in's and the
// host's allocations among them (the host records nothing during the run).
long long heap_in_use() {
    HANDLE heaps[64];
    DWORD count = std::min<DWORD>(GetProcessHeaps(64, heaps), 64);
    long long bytes = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

// The heap in use after one simulated minute and after `frames` frames of play with a change
// every few seconds.
std::pair<long long, long long> heap_over(int frames) {
    ScenarioOptions options;
    options.ini = three_meters;
    Scenario game(options);
    game.start();
    game.host().set_recording(false);
    long long after_minute = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame % 200 == 100) game.game().relationship = frame % 400 < 200 ? 45.0f : 55.0f;
        game.run_frames(1);
        if (frame == 3750) after_minute = heap_in_use();
    }
    return {after_minute, heap_in_use()};
}

// Opens of Varleck.ini or its copy beside, through the plug-in's CreateFileW: a press that
// wrote the settings.
int s_settings_opens = 0;
HANDLE WINAPI counted_settings_open(LPCWSTR name, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                    HANDLE model) {
    std::wstring_view path = name;
    if (path.ends_with(L"\\Varleck.ini") || path.ends_with(L"\\Varleck.new")) ++s_settings_opens;
    return CreateFileW(name, access, share, security, disposition, flags, model);
}

// The slowest press of the menu, of the settings page, and of the writes of Varleck.ini apart,
// in microseconds of the frame that handles it, with 20 backups of 340 saves in the folder.
struct PressFigures {
    double press_us = 0, ini_write_us = 0;
    int presses = 0, ini_writes = 0;
};
PressFigures measure_presses() {
    ScenarioOptions options;
    Scenario game(options);
    fs::path saves = game.folder() / "saves";
    for (int file = 0; file < 340; ++file) {
        fs::path path = saves / ("slot " + std::to_string(file % 17)) /
                        ("part " + std::to_string(file) + ".sav");
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(2000 + file, 's');
    }
    fs::create_directories(game.data_folder());
    std::ofstream(game.data_folder() / "Varleck.ini", std::ios::binary)
        << "[Varleck]\r\nsaves=" << saves.string() << "\r\n";
    game.start_story();
    game.host().set_recording(false);
    constexpr uint32_t f12 = 0x7B, up = 0x26, down = 0x28, left = 0x25, right = 0x27, enter = 0x0D;
    // Twenty stories, each with its first change and so its backup.
    for (int story = 0; story < 20; ++story) {
        game.load_another_story();
        game.press_key(f12);
        game.press_key(story % 2 ? left : right);
        game.run_for(500);
        game.press_key(f12);
    }
    patch_import(game.plugin_module(), "KERNEL32.dll", "CreateFileW",
                 reinterpret_cast<void*>(counted_settings_open));
    PressFigures figures;
    auto press = [&](uint32_t key) {
        int opens = s_settings_opens;
        game.press_key(key);
        double us = static_cast<double>(game.host().last_script_ns()) / 1000.0;
        bool wrote = s_settings_opens != opens;
        double& slowest = wrote ? figures.ini_write_us : figures.press_us;
        slowest = std::max(slowest, us);
        ++(wrote ? figures.ini_writes : figures.presses);
        game.run_for(500); // what a change asked for is written meanwhile
    };
    // Every row of the menu, then every row of the settings page (but its key rows, whose
    // Left and Right set no key, and which Enter would capture), Left and Right on each.
    game.press_key(f12);
    for (int row = 0; row < 16; ++row) {
        press(right);
        press(left);
        press(down);
    }
    game.press_key(f12);
    game.press_key(f12);
    game.press_key(up);
    game.press_key(up);
    press(enter);
    for (int row = 0; row < 10; ++row) {
        press(right);
        press(left);
        press(down);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (i + 1 < argc)
            args[arg] = argv[++i];
    }
    try {
        if (args.count("--make-tree")) {
            make_tree(args["--make-tree"]);
            return 0;
        }
        int frames = quick ? 50 : 20'000;
        std::vector<SceneResult> scenes;
        for (const char* name :
             {"no_story", "meters_rest", "meters_animating", "menu_open", "settings_open"})
            scenes.push_back(run_scene(name, frames));
        auto [per_poll, per_second] =
            quick ? std::pair<double, double>{0, 0} : natives_per_poll_and_second();
        double start = startup_ms();

        BackupFigures copies;
        if (args.count("--tree")) {
            fs::path tree = args["--tree"];
            copies = measure_backups(tree, tree.parent_path() / "bench-copies");
        }
        double backup = copies.backup_ms, copyfile = copies.copyfile_ms;
        auto [heap_minute, heap_hour] = heap_over(quick ? 3800 : 225'000);
        PressFigures presses = measure_presses();
        double cp = args.count("--cp-ms") ? std::stod(args["--cp-ms"]) : 0;
        long long dll_bytes = args.count("--dll-bytes") ? std::stoll(args["--dll-bytes"]) : 0;

        std::printf("%-18s %10s %10s %10s %10s %12s %10s  %s\n", "scene", "median us", "p99 us",
                    "p99 no log", "max w/ log", "of a 60fps", "allocs/fr", "host calls per frame");
        for (const SceneResult& scene : scenes) {
            std::string calls;
            for (const auto& [kind, count] : scene.calls_per_frame) {
                char text[64];
                std::snprintf(text, sizeof text, "%s %.2f  ", kind.c_str(), count);
                calls += text;
            }
            std::printf("%-18s %10.1f %10.1f %10.1f %10.1f %11.3f%% %10.3f  %s\n",
                        scene.name.c_str(), scene.frame_us.median, scene.frame_us.p99,
                        scene.p99_without_file_io, scene.max_with_log_line,
                        scene.frame_us.median / 16'667.0 * 100, scene.allocations_per_frame,
                        calls.c_str());
        }
        std::printf("natives per poll %.1f, per second %.1f\n", per_poll, per_second);
        std::printf("start-up to \"Varleck on\": %.1f ms\n", start);
        std::printf("backup %.0f ms (its record's flush %.1f ms), cp -r %.0f ms, CopyFileW %.0f ms "
                    "(backup / "
                    "CopyFileW = %.2f, medians of %d interleaved runs)\n",
                    backup, copies.backup_flush_ms, cp, copyfile,
                    copyfile > 0 ? backup / copyfile : 0, copies.runs);
        std::printf("pruning of 10 old backups %.0f ms\n", copies.prune_ms);
        std::printf(
            "backup with nothing changed %.0f ms, writing %llu bytes into %d new files and %d "
            "links, CopyFileW %.0f ms (unchanged / CopyFileW = %.2f, medians of %d interleaved "
            "runs)\n",
            copies.unchanged_ms, copies.unchanged_written_bytes, copies.unchanged_files_made,
            copies.unchanged_links_made, copies.unchanged_copyfile_ms,
            copies.unchanged_copyfile_ms > 0 ? copies.unchanged_ms / copies.unchanged_copyfile_ms
                                             : 0,
            copies.runs);
        std::printf("restore %.0f ms and its flushes %.0f ms besides, CopyFileW %.0f ms (restore / "
                    "CopyFileW = %.2f, medians of 5 interleaved runs)\n",
                    copies.restore_ms, copies.restore_flush_ms, copies.restore_copyfile_ms,
                    copies.restore_copyfile_ms > 0 ? copies.restore_ms / copies.restore_copyfile_ms
                                                   : 0);
        std::printf("slowest press %.0f us of %d that wrote nothing; slowest of %d that wrote "
                    "Varleck.ini %.0f us (20 backups of 340 saves)\n",
                    presses.press_us, presses.presses, presses.ini_writes, presses.ini_write_us);
        std::printf(
            "Varleck.asi %lld bytes; plug-in heap %lld bytes after a minute, %lld after an hour\n",
            dll_bytes, heap_minute, heap_hour);

        if (args.count("--json")) {
            std::ofstream json(args["--json"]);
            json << "{\n  \"frame_us\": {";
            for (size_t i = 0; i < scenes.size(); ++i)
                json << (i ? ", " : "") << "\"" << scenes[i].name
                     << "\": {\"median\": " << scenes[i].frame_us.median
                     << ", \"p99\": " << scenes[i].frame_us.p99
                     << ", \"p99_without_file_io\": " << scenes[i].p99_without_file_io
                     << ", \"max_with_log_line\": " << scenes[i].max_with_log_line
                     << ", \"log_line_frames\": " << scenes[i].log_line_frames << "}";
            json << "},\n  \"allocations_per_frame\": {";
            for (size_t i = 0; i < scenes.size(); ++i)
                json << (i ? ", " : "") << "\"" << scenes[i].name
                     << "\": " << scenes[i].allocations_per_frame;
            json << "},\n  \"host_calls_per_frame\": {";
            for (size_t i = 0; i < scenes.size(); ++i) {
                double total = 0;
                for (const auto& [kind, count] : scenes[i].calls_per_frame) total += count;
                json << (i ? ", " : "") << "\"" << scenes[i].name << "\": " << total;
            }
            json << "},\n  \"natives_per_poll\": " << per_poll
                 << ",\n  \"natives_per_second\": " << per_second
                 << ",\n  \"startup_ms\": " << start << ",\n  \"backup_ms\": " << backup
                 << ",\n  \"cp_ms\": " << cp << ",\n  \"copyfile_ms\": " << copyfile
                 << ",\n  \"prune_ms\": " << copies.prune_ms
                 << ",\n  \"unchanged_ms\": " << copies.unchanged_ms
                 << ",\n  \"unchanged_copyfile_ms\": " << copies.unchanged_copyfile_ms
                 << ",\n  \"unchanged_written_bytes\": " << copies.unchanged_written_bytes
                 << ",\n  \"backup_flush_ms\": " << copies.backup_flush_ms
                 << ",\n  \"restore_ms\": " << copies.restore_ms
                 << ",\n  \"restore_copyfile_ms\": " << copies.restore_copyfile_ms
                 << ",\n  \"restore_flush_ms\": " << copies.restore_flush_ms
                 << ",\n  \"press_us\": " << presses.press_us
                 << ",\n  \"ini_write_us\": " << presses.ini_write_us
                 << ",\n  \"dll_bytes\": " << dll_bytes
                 << ",\n  \"heap_bytes_1min\": " << heap_minute
                 << ",\n  \"heap_bytes_1h\": " << heap_hour << "\n}\n";
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "frame_bench: %s\n", error.what());
        return 1;
    }
}
