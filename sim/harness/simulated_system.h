#pragma once
// The simulated clock, local time and window that the harness puts in place of the
// plug-in's imports, so that a scenario runs the same on every machine and never sleeps.

#include <cstdint>

struct SimulatedSystem {
    uint64_t now_ms = 1'000'000; // a machine that has been up for a while
    int window_width = 1920;
    int window_height = 1080;
    bool has_foreground_window = true;
};

extern SimulatedSystem simulated_system;

// The local time that the simulated clock stands for: 2026-12-20 21:05:00 at now_ms = 1e6.
struct SimulatedLocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
SimulatedLocalTime simulated_local_time(uint64_t now_ms);

// Points the module's imports of the clock, local time and window at the simulation.
// Answers how many import entries were redirected.
int redirect_system_imports(void* module);

// Replaces one imported function in a loaded module's import address table; answers how many
// entries were changed (0 when the module does not import it).
int patch_import(void* module, const char* dll, const char* function, void* replacement);
