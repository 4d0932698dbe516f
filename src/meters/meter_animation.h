#pragma once
// How the meters move: each fresh reading of the scores becomes a glide, a change on show, a
// flash and, in the dynamic mode, a few seconds on screen. Draws nothing. Script thread only.

#include "story/score_model.h"

#include <cstdint>

// One per score, indexed by ScoreId; all zero is the reset state.
struct MeterAnim {
    bool has_value;         // a first score has been taken over since the last story reset
    float latest;           // the latest score taken over
    float from_value;       // the value on screen when the latest change came; the glide's start
    float delta;            // the sum of the changes since the meter last appeared
    uint64_t changed_at;    // tick of the latest change: the glide and the flash start here
    uint64_t shown_since;   // tick at which the meter last appeared: its fade-in starts here
    uint64_t visible_until; // end of the dynamic showing, and of the change on show
};

// Owned by meter_animation.cpp.
extern const MeterAnim (&meter_anim)[score_count];

// Takes a reading over at `now`: starts glides and showings for the scores that changed by
// 0.05 or more. Called by the frame with each good reading while a story is loaded and right
// after a change was written.
void update_meters(const ScoreReading& reading, uint64_t now);

// Shows every meter on the dynamic setting from `now` for settings.seconds, as a change would
// (fading in unless it is on screen, then out), with no change on show of its own; a showing
// that lasts longer stays as it is, and a meter on or off is left alone. Called by the input
// when the player presses the show-meters key.
void show_meters_for_a_while(uint64_t now);

// Forgets the meters' animation; with the story's reset, and in tests.
void reset_meter_animation();

// The value a meter shows at `now`: gliding to `latest` over 700 ms, cubic ease-out.
float shown_value(const MeterAnim& anim, uint64_t now);
// Whether the change text and the change zone are drawn.
bool delta_shown(const MeterAnim& anim, uint64_t now);
// The bar's fill: the level colour, pulsing three times after a change towards the colour
// set's colour for a rise or a fall (green or red, blue or orange).
uint32_t bar_colour(const MeterAnim& anim, uint32_t level_colour, uint64_t now);

struct VisibleMeter {
    int id;
    float opacity; // above 0, at most 1
};
struct VisibleMeters {
    int count;
    VisibleMeter meters[score_count]; // Jason, Lucia, relationship, each only when on screen
};
// What the meters need to know of the in-game menu: while it is open, every meter on its
// setting shows in full, and the profile on show is the menu's.
struct MenuView {
    bool open;
    int shown_character;      // a ScoreId, 0 or 1
    float stack_left = -1.0f; // while it is open, where the stack's left edge stands; negative:
                              // where the settings put it
};
VisibleMeters visible_meters(uint64_t now, MenuView menu);
