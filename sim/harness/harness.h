#pragma once
// Scenarios: the real Varleck.asi loaded beside a stand-in host in a folder of its own, run
// frame by frame on the simulated clock. One scenario at a time per process.
//
//     Scenario game;                       // complete host, a story in progress
//     game.start();
//     game.run_frames(100);
//     EXPECT_THAT(game.log_lines(), ...);

#include "harness/simulated_system.h"
#include "host/host_control.h"
#include "vise_menu/vise_menu_control.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ScenarioOptions {
    // The host variant's folder under bin/hosts; empty for a process without a host.
    std::string host = "complete";
    SimGame game = sim_game_started();
    uint64_t frame_ms = 16;
    int window_width = 1920, window_height = 1080;
    // Puts the shipped icons into the data folder's icons-default, as the package does.
    bool install_icons = true;
    // Varleck.ini's bytes before the start; empty for no file (the plug-in writes its template).
    std::string ini;
    // The plug-in to load; empty for the one this build made.
    std::filesystem::path plugin;
    // The game's folder; empty for a new one under the build's scenarios folder.
    std::filesystem::path folder;
    // Leaves the scenario's folder on disk afterwards (the demo shows it).
    bool keep_folder = false;
};

struct Scenario {
    explicit Scenario(ScenarioOptions options = {});
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Loads the host (when there is one) from the scenario's folder, then the plug-in, and
    // points the plug-in's clock and window imports at the simulation.
    void start();
    // Explicit unload of the plug-in (FreeLibrary); the host stays loaded until destruction.
    void unload();
    // start(), then through the two polls, a second apart, that confirm the game's story.
    void start_story();
    // The game's main menu for 4 s, then another save, confirmed by two polls: a story of its own
    // for the plug-in (its first change makes a backup again).
    void load_another_story();
    // Loads the plug-in again beside the same host, as a plug-in manager would.
    void reload();
    // Another copy of the plug-in, copied to `path` (under the scenario's folder) and loaded
    // beside the first, as a loader that finds two .asi files would; unloaded with the
    // scenario, or by unload_copy.
    void load_copy(const std::filesystem::path& path);
    void unload_copy();

    // Each frame advances the clock by frame_ms, then lets the host run its scripts.
    void run_frames(int count);
    // Frames until at least `ms` of simulated time have passed.
    void run_for(uint64_t ms);
    void advance_clock(uint64_t ms);
    uint64_t now() const { return simulated_system.now_ms; }

    SimGame& game();
    const SimGame& game() const;
    const SimHostControl& host() const { return *control; }

    void send_key(uint32_t key, bool is_up, bool was_down = false, bool own_thread = false);
    // A key pressed and released before the next frame, then one frame.
    void press_key(uint32_t key);
    void set_pad(uint16_t buttons, bool connected = true);

    // What the host saw, since start or the last clear.
    std::vector<HostCall> calls() const;
    std::vector<HostCall> calls_in_frame(uint64_t frame) const;
    std::vector<HostCall> last_frame_calls() const;
    void clear_calls();
    std::vector<std::string> notifications() const;
    // The drawing calls of the last frame (drawRect, drawText, drawImage).
    std::vector<HostCall> last_frame_drawing() const;
    std::vector<SimTexture> textures() const;

    std::filesystem::path folder() const { return root; }
    std::filesystem::path data_folder() const { return root / "Varleck"; }
    std::string log() const;                    // the bytes of Varleck.log, "" when missing
    std::vector<std::string> log_lines() const; // without time stamps or line ends
    // The log's lines after the start-up ones (up to and including the icon count).
    std::vector<std::string> log_after_start() const;

    bool plugin_loaded() const { return plugin != nullptr; }
    void* plugin_module() const { return plugin; }

    // The stand-in VISE Menu, loaded into the game at any moment (by another mod, as it were).
    void load_vise_menu();
    void unload_vise_menu();
    const ViseMenuControl& vise_menu() const;
    bool has_vise_menu() const { return vise_control != nullptr; }

    ScenarioOptions options;

  private:
    std::filesystem::path root;
    void* host_module = nullptr;
    void* plugin = nullptr;
    void* plugin_copy = nullptr;
    const SimHostControl* control = nullptr;
    void* vise_module = nullptr;
    const ViseMenuControl* vise_control = nullptr;
};

// Where the build put the programs, the plug-in and the host variants.
std::filesystem::path binary_folder();
std::filesystem::path plugin_path();
std::filesystem::path host_path(const std::string& variant);
std::filesystem::path shipped_icons_folder();
std::filesystem::path vise_menu_path();

std::string read_file_bytes(const std::filesystem::path& path);
// Removes a folder with everything in it, at any length of path; `folder` is a full path with
// backslashes only. Paths past the classic limit need the long form, which the library's
// remove_all does not use.
void remove_long_folder(const std::wstring& folder);
// "YYYY-MM-DD hh:mm:ss  message\r\n" lines to their messages; a line of any other shape is kept
// whole, prefixed with "malformed: ".
std::vector<std::string> log_messages(const std::string& log);

// A program run to its end, as a test starts one: its exit status (~0 when it could not start)
// and what it wrote to its standard output and error, CR LF read as LF. `input` is its standard
// input; `environment` entries are added to this process's own.
struct ProgramRun {
    uint32_t status;
    std::string output;
};
ProgramRun run_program(const std::filesystem::path& program, const std::wstring& arguments,
                       const std::string& input = "",
                       const std::vector<std::wstring>& environment = {});

// run_program with its standard input held open after `input`, as a console window's keyboard
// is: a program that reads another line waits for it. Once its output ends in `prompt` it is
// given a second to end by itself; `waited` tells that it did not, waiting for a line, which it
// then gets (an Enter) before it runs to its end.
struct HeldInputRun {
    ProgramRun run;
    bool waited;
};
HeldInputRun run_program_holding_input(const std::filesystem::path& program,
                                       const std::wstring& arguments, const std::string& input,
                                       const std::string& prompt,
                                       const std::vector<std::wstring>& environment = {});

// Process exit with the plug-in loaded, in a child process: the program's main hands
// `--exit-child FOLDER VARIANT` to run_exit_child; the parent answers the host calls that the
// child's host saw once the plug-in had run a while and the process began to exit.
int run_exit_child(int argc, char** argv);
std::vector<std::string> host_calls_at_process_exit(const std::string& variant);
