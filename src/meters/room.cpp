/*
 * Decides how far the bottom-right meters move up and eases them there. Each room step picks a
 * wanted shift, with the partner wheel ahead of the game's focus or target display, and starts an
 * easing when that differs from the current target. Drawing code can ask for the shift at any
 * tick, because it is computed from the stored start, target and tick and changes nothing.
 */
#include "meters/room.h"

#include "host/log.h"
#include "host/natives.h"
#include "settings/settings.h"
#include "story/score_model.h"

namespace {
RoomShift s_room_shift;
} // namespace
const RoomShift& room_shift = s_room_shift;

namespace {

constexpr float partner_shift = 210.0f;
constexpr float focus_shift = 120.0f;
constexpr uint64_t partner_hold_ms = 120;
constexpr uint64_t release_delay_ms = 350;
constexpr float easing_ms = 220.0f;

struct RoomNatives {
    bool asked;
    bool present;
    bool logged_focus, logged_target, logged_partner;
};
RoomNatives s_natives;

// Whether the game shows its focus or target display where the meters stand.
bool game_needs_room() {
    // Looked up once and remembered until reset_room; if one of the three is missing, only the
    // partner wheel can move the meters.
    if (!s_natives.asked) {
        s_natives.asked = true;
        s_natives.present = native_exists(native_player_index) && native_exists(native_focus) &&
                            native_exists(native_target);
    }
    if (!s_natives.present) return false;
    uint64_t player =
        u32_argument(static_cast<uint32_t>(result_int(call_native(native_player_index))));
    bool focus = result_yes(call_native(native_focus, player));
    bool target = result_yes(call_native(native_target, player));
    if (focus && !s_natives.logged_focus) {
        s_natives.logged_focus = true;
        log_message("the meters make room: focus");
    }
    if (target && !s_natives.logged_target) {
        s_natives.logged_target = true;
        log_message("the meters make room: target");
    }
    return focus || target;
}

} // namespace

// Halfway from 0 to 210, at 110 ms, remaining is 0.5 and the shift is 210 - 210 * 0.125 = 183.75.
float shown_room_shift(uint64_t now) {
    uint64_t elapsed = now - room_shift.started;
    if (now < room_shift.started || elapsed >= static_cast<uint64_t>(easing_ms))
        return room_shift.target;
    float remaining = 1.0f - static_cast<float>(elapsed) / easing_ms;
    return room_shift.target +
           (room_shift.from - room_shift.target) * remaining * remaining * remaining;
}

void room_step(uint64_t now, RoomInput input) {
    float wanted = 0.0f;
    if (story.loaded && settings.position == position_bottom_right) {
        bool partner_wheel = input.pad_right_since != 0 &&
                             now >= input.pad_right_since + partner_hold_ms && !input.menu_open;
        if (partner_wheel) {
            wanted = partner_shift;
            // Refreshed even while the target stays the same, so the release delay counts from the
            // last step that wanted room: last needed at 1000, back from 1350.
            s_room_shift.last_needed = now;
            if (!s_natives.logged_partner) {
                s_natives.logged_partner = true;
                log_message("the meters make room: partner");
            }
        } else if (game_needs_room()) {
            wanted = focus_shift;
            s_room_shift.last_needed = now;
        }
    }
    // A new shift applies at once; going back waits until nothing has wanted it for a while.
    if (wanted != s_room_shift.target &&
        (wanted > 0.0f || now >= s_room_shift.last_needed + release_delay_ms)) {
        // Must come before the two lines below, since it reads the old target and start; otherwise
        // an interrupted easing would jump.
        s_room_shift.from = shown_room_shift(now);
        s_room_shift.target = wanted;
        s_room_shift.started = now;
    }
}

void reset_room() {
    s_room_shift = {};
    s_natives = {};
}
