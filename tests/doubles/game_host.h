#pragma once
// A host whose natives answer from the simulated game (sim/game), for the fuzz targets and the
// benchmark's native frame. Every export does the least it can, so that the benchmark counts
// the plug-in's instructions and not the host's: drawing only counts, the controller answers
// with `game_host.buttons`. Script thread only.

#include "game/game.h"
#include "platform/path.h"

#include <cstdint>

struct GameHost {
    SimGame game;
    // A native that the game faults in raises a fault under the test platform's guard, as a
    // broken game would under the real one.
    bool plays_faults = false;
    bool pad_answers = true; // getPadState answers at all
    uint16_t buttons = 0;    // and with these buttons down
    uint64_t draws = 0;      // draw calls so far
};
extern GameHost game_host;

// Resets the test platform and puts the host, playing `game`, at `path`; the host record
// starts afresh.
void install_game_host(const SimGame& game, const Path& path);
