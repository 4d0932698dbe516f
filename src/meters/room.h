#pragma once
// Making room: the meters at the bottom right move up while the game shows something there
// (its focus or target display) or while the player holds D-pad right for the partner wheel.

#include <cstdint>

// The upward shift of the bottom-right meters, in units of a 1080-high screen, eased over
// 220 ms along a cubic curve from wherever the previous easing had got to.
struct RoomShift {
    float target;         // the shift being eased towards
    float from;           // the shift shown when the current easing began
    uint64_t started;     // tick of that moment
    uint64_t last_needed; // tick of the last room step that wanted a shift
};

// Owned by room.cpp.
extern const RoomShift& room_shift;

// The shift to draw with at `now`.
float shown_room_shift(uint64_t now);

// What the room step needs to know of the player's input.
struct RoomInput {
    uint64_t pad_right_since; // when D-pad right went down alone; 0 while it is up
    bool menu_open;           // the in-game menu or VISE Menu is on screen
};

// Decides the wanted shift and starts an easing towards it when it changed. Called by the
// frame at most ten times a second. Script thread only.
void room_step(uint64_t now, RoomInput input);

// Forgets the shift and what was learnt about the game's natives; at script start and in
// tests.
void reset_room();
