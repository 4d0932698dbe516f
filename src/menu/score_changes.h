#pragma once
// The only code that writes scores to the game: the player's requests, applied once no new
// one has come for 400 ms, and the locks, which put a score back when the game moved it.
// The saves are copied before the first write of a loaded story. Script thread only.

#include "story/score_model.h"

#include <cstdint>

// Records a request for score `id` to become `value`; one equal to the score withdraws it.
void request_target(int id, float value, uint64_t now);
// A step to the next whole number (step -1 or +1) from the shown value.
void request_step(int id, int step, uint64_t now);
// A jump to the neighbouring level's target from the shown value.
void request_jump(int id, int step, uint64_t now);
// Switches the lock of `id`, holding the current score. The caller saves the settings.
void toggle_lock(int id);
// Requests the scores at load for every score that is not frozen. While a story is loaded.
void request_undo(uint64_t now);

// The value a score shows: its request while one waits, else the current score.
float shown_score(int id);
// A profile of 3 or more warnings, or the relationship while the story locks it.
bool score_is_frozen(const ScoreReading& reading, int id);

// Applies the waiting requests (all of them are used up, whatever happens) and reports the
// outcome on the menu's message line.
void apply_pending_changes();

// Puts locked scores back where their lock holds them and writes into `reading` what it set.
// Called by the poll with each good reading while a story is loaded.
void enforce_locks(ScoreReading& reading);

// Writes one score to the game; answers the value the game holds afterwards.
float write_score(int id, float value);
