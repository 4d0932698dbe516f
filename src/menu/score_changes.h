#pragma once
// The only code that writes scores to the game.

#include "story/score_model.h"

// Puts locked scores back where their lock holds them and writes into `reading` what it set.
// Called by the poll with each good reading while a story is loaded.
void enforce_locks(ScoreReading& reading);
