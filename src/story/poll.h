#pragma once
// Finding out, once a second, whether a story is loaded and what its scores are. The game
// sends no events, so everything here is polling. Script thread only.

#include "story/score_model.h"

// One attempt to read all scores; false when no story can be read now (the reading is then
// meaningless). Every answer is checked: a faulting native reads as 0 and is judged like any.
bool read_scores(ScoreReading& reading);

// Called by the main loop once a second: notices loads, character switches and the end of a
// story, and hands every good reading on to the locks and the meters.
void poll_story();

// Forgets the loaded story, its requests and its meters' animation.
void reset_story();
