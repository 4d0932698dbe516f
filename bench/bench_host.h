#pragma once
// A host for counting instructions natively: every export does the least it can, and the
// natives answer from the simulated game.

#include "game/game.h"

void install_bench_host(const SimGame& game);
SimGame& bench_game();
