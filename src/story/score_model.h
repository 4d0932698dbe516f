#pragma once
// The game's three hidden scores, the story that holds them, and the two scales they live on.

#include "host/score_id.h"
#include "text/texts.h"

#include <cstdint>

// One read of the game's scores.
struct ScoreReading {
    float score[score_count];
    int32_t warnings[2]; // Jason's, Lucia's
    int32_t character;   // the character being played: 0 Jason, 1 Lucia
    bool story_locked;   // the story keeps the relationship where it is
};

// Every field equal; scores and counts compared bit for bit (so -0 differs from 0).
bool same_reading(const ScoreReading& a, const ScoreReading& b);

// The loaded story, as the poll last found it. Script thread only.
struct StoryState {
    bool loaded;            // a story is loaded and its scores were confirmed
    ScoreReading current;   // the latest reading
    ScoreReading at_load;   // the scores when the load was confirmed: what undo returns to
    ScoreReading candidate; // the first of two reads that must agree before a load counts
    bool candidate_valid;
    int32_t character_token;       // native_character_token at the last poll
    char last_logged_reading[160]; // the text of the last reading written to the log
};

// Owned by poll.cpp.
extern const StoryState& story;

struct ScoreScale {
    TextId title;
    float min, max; // values we set are clamped into this range
    float level_start[4];
    bool strict_above; // a value reaches a level only above its start, not at it
    float level_target[4];
    TextId level_name[4];
    uint32_t level_colour[4]; // 0xRRGGBBAA
};

extern const ScoreScale profile_scale;
// Its level starts and targets come from the game at each load; owned by score_model.cpp.
extern const ScoreScale& relationship_scale;

// Where the relationship's levels start when the game gives nothing usable.
constexpr float default_relationship_levels[4] = {0.0f, 21.0f, 61.0f, 86.0f};
// The relationship's levels start (and a jump lands) at `starts`, which rise from 0 to below
// 100; at each load with what the game gives, at script start and in tests with the defaults.
void set_relationship_levels(const float (&starts)[4]);

const ScoreScale& scale_of(int id);

// 0..3; values outside the range fall into the first or last level.
int level_of(const ScoreScale& scale, float value);
// A profile (id 0 or 1) with 3 or more warnings: frozen by the story.
bool is_irredeemable(const ScoreReading& reading, int id);
// "Irredeemable" for such a profile, else the name of the value's level.
const char* level_label(int id, const ScoreReading& reading, float value);
// The target of the level `step` levels away; the value unchanged past the first or last.
float jump_level(const ScoreScale& scale, float value, int step);
// The next whole number up (step > 0) or down (step <= 0), clamped into the range.
float step_value(const ScoreScale& scale, float value, int step);
// Differences below 0.05 are no change; every such test uses this.
bool same_score(float a, float b);
