#pragma once
// Finding out, once a second, whether a story is loaded and what its scores are. The game
// sends no events, so everything here is polling. The poll reports what it read, and at a
// load takes the game's relationship levels; the frame hands a good reading on to the locks,
// back here as the current one, and to the meters. Script thread only.

#include "story/score_model.h"

// One attempt to read all scores; false when no story can be read now (the reading is then
// meaningless): the game is not ready, an answer is out of range, or any native faulted.
bool read_scores(ScoreReading& reading);

// What one poll found.
struct StoryPoll {
    bool story_reset; // the story was forgotten: whatever belonged to it must go too
    bool just_loaded; // this poll confirmed a load; `reading` holds its scores
    bool has_reading; // a story is loaded and `reading` is good
    ScoreReading reading;
};

// Called by the frame once a second: notices loads, character switches and the end of a
// story. A good reading is not yet the story's current one: see set_current_reading.
StoryPoll poll_story();

// Takes a good reading as the story's current one, logging it when it differs in any field
// and its text differs from the last reading logged.
// Called by the frame after the locks had their say, and after a change was written.
void set_current_reading(const ScoreReading& reading);

// Forgets the loaded story; at script start, at a reset of the poll, and in tests.
void reset_story();
