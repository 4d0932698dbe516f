#pragma once
// How the meters move: each fresh reading of the scores becomes the meters' animation.

#include "story/score_model.h"

// Takes a reading over as the story's current one, logging it when it differs in any field.
// Called by the poll while a story is loaded and right after a change was written.
void update_meters(const ScoreReading& reading);

// Forgets the meters' animation; part of forgetting the story.
void reset_meter_animation();
