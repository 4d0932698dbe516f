#include "menu/input.h"

#include "commands/commands.h"
#include "host/host_api.h"
#include "host/input_codes.h"
#include "menu/settings_page.h"
#include "meters/meter_animation.h"
#include "platform/locked_queue.h"
#include "settings/settings.h"

#include <cstring>

namespace {

constexpr int key_queue_capacity = 64;
constexpr uint64_t first_repeat_ms = 350;
constexpr uint64_t slow_repeat_ms = 90;
constexpr uint64_t fast_repeat_ms = 35;
constexpr uint64_t fast_repeat_after_ms = 1200;
// A held press is kept from the game at most this long: a release that never comes must not
// leave the game deaf.
constexpr uint64_t held_press_ms = 1000;

constexpr uint16_t pad_shoulders = pad_lb | pad_rb;

struct KeyMapping {
    uint32_t key_code;
    MenuCommand command;
};
constexpr KeyMapping key_map[] = {
    {key_up, command_up},       {key_down, command_down},    {key_left, command_left},
    {key_right, command_right}, {key_enter, command_accept}, {key_backspace, command_back},
};

struct PadMapping {
    uint16_t bit;
    MenuCommand command;
};
constexpr PadMapping pad_commands[] = {
    {pad_up, command_up},       {pad_down, command_down}, {pad_left, command_left},
    {pad_right, command_right}, {pad_a, command_accept},  {pad_b, command_back},
};

// Shared with the host's keyboard thread.
LockedQueue<KeyEvent, key_queue_capacity> s_key_queue;

// Where a press came from: a key, or controller buttons; what let go of it in the same batch.
struct PressSource {
    uint32_t key;     // the key's code; 0 for the controller
    uint16_t buttons; // the controller buttons that make the press; 0 for a key
    bool released;    // the key's release came in the same batch: a tap
};

struct MenuAction {
    MenuCommand command;
    bool repeat;
    PressSource source;
};
// Every key of a frame, every pad button, a chord and a repeat fit.
constexpr int action_capacity = key_queue_capacity + 16;
MenuAction s_actions[action_capacity];
int s_action_count;

struct RepeatState {
    MenuCommand held_command;
    uint64_t pressed_at;
    uint64_t next_at;
};
// A press the game must not see while it is down: the key or buttons that closed the menu, or
// the show-meters key.
struct HeldPress {
    bool active;
    PressSource source;
    uint64_t since;
    bool released; // seen up in this frame: the frame is still kept, the next one not
};

// What is held down, as far as the menu cares; script thread only.
struct InputState {
    RepeatState repeat;
    uint16_t previous_buttons;
    uint64_t pad_right_since;
    HeldPress held;
    bool key_captured; // a key row took a key in this frame: the settings file is saved
};
InputState s_input;

MenuCommand command_for_key(uint32_t key_code) {
    // The menu key comes first, so it wins over the fixed keys.
    if (settings.key != 0 && key_code == static_cast<uint32_t>(settings.key)) return command_toggle;
    for (const KeyMapping& mapping : key_map)
        if (mapping.key_code == key_code) return mapping.command;
    return command_none;
}

void append_action(MenuCommand command, bool repeat, PressSource source = {}) {
    if (s_action_count < action_capacity) s_actions[s_action_count++] = {command, repeat, source};
}

// Queues a command of a fresh key or button press, starting auto-repeat for directions.
void queue_command(MenuCommand command, uint64_t now, PressSource source) {
    if (command == command_none) return;
    if (command != command_toggle && !menu.open) return;
    append_action(command, false, source);
    if (command == command_up || command == command_down || command == command_left ||
        command == command_right) {
        s_input.repeat.held_command = command;
        s_input.repeat.pressed_at = now;
        s_input.repeat.next_at = now + first_repeat_ms;
    }
}

void read_keys(uint64_t now) {
    KeyEvent events[key_queue_capacity];
    int count = s_key_queue.take_all(events);
    HeldPress& held = s_input.held;
    for (int i = 0; i < count; ++i) {
        uint32_t key = events[i].key_code;
        if (key_capture.setting) {
            // A key row waits: the first key down once Enter went up is the key, not a command.
            if (events[i].released && key == key_enter) arm_key_capture();
            if (!events[i].released && key_capture.armed) s_input.key_captured |= capture_key(key);
            continue;
        }
        MenuCommand command = command_for_key(key);
        bool show_key = settings.show_key != 0 && key == static_cast<uint32_t>(settings.show_key);
        if (!events[i].released && show_key && !menu.open) {
            // The meters for a while, and the game never sees the key while it is down.
            show_meters_for_a_while(now);
            held = {true, {key, 0, false}, now, false};
            continue;
        }
        if (!events[i].released) {
            queue_command(command, now, {key, 0, false});
            continue;
        }
        if (command == s_input.repeat.held_command) s_input.repeat.held_command = command_none;
        if (held.active && held.source.key == key) held.released = true;
        // A key that goes up in the batch it went down in was tapped.
        for (int a = s_action_count - 1; a >= 0; --a) {
            if (s_actions[a].source.key != key) continue;
            s_actions[a].source.released = true;
            break;
        }
    }
}

void read_controller(uint64_t now) {
    if (!host_api.getPadState) return;
    alignas(4) unsigned char state[12] = {};
    if (!host_api.getPadState(state)) return;
    uint16_t buttons;
    std::memcpy(&buttons, state, sizeof buttons);
    HeldPress& held = s_input.held;
    if (held.active && held.source.buttons && !(buttons & held.source.buttons))
        held.released = true;
    auto pressed = static_cast<uint16_t>(buttons & ~s_input.previous_buttons);
    auto lifted = static_cast<uint16_t>(s_input.previous_buttons & ~buttons);
    s_input.previous_buttons = buttons;
    // Any button gives up a key's capture, and does nothing else.
    if (key_capture.setting && pressed) {
        cancel_key_capture();
        return;
    }

    if (!(buttons & pad_right))
        s_input.pad_right_since = 0;
    else if ((pressed & pad_right) && !(buttons & pad_shoulders))
        s_input.pad_right_since = now;

    auto chord = static_cast<uint16_t>(settings.pad);
    if (chord != 0 && (buttons & chord) == chord && (pressed & chord)) {
        // The chord's own buttons must not also navigate in the frame it completes.
        append_action(command_toggle, false, {0, chord, false});
        return;
    }
    for (const PadMapping& mapping : pad_commands) {
        if (pressed & mapping.bit) queue_command(mapping.command, now, {0, mapping.bit, false});
        if ((lifted & mapping.bit) && s_input.repeat.held_command == mapping.command)
            s_input.repeat.held_command = command_none;
    }
}

void repeat_held_direction(uint64_t now) {
    if (!menu.open) {
        s_input.repeat.held_command = command_none;
        return;
    }
    if (s_input.repeat.held_command == command_none || now < s_input.repeat.next_at) return;
    append_action(s_input.repeat.held_command, true);
    s_input.repeat.next_at =
        now +
        (now - s_input.repeat.pressed_at < fast_repeat_after_ms ? slow_repeat_ms : fast_repeat_ms);
}

// Starts keeping the press that closed the menu from the game, unless it was a tap.
void hold_closing_press(const PressSource& source, uint64_t now) {
    if (source.released || (source.key == 0 && source.buttons == 0)) return;
    s_input.held = {true, source, now, false};
}

// Answers whether a command changed a setting; sets `closed` when one closed the menu.
bool handle_actions(uint64_t now, int current_character, bool& closed) {
    MenuAction actions[action_capacity];
    int count = s_action_count;
    std::memcpy(actions, s_actions, sizeof(MenuAction) * static_cast<size_t>(count));
    s_action_count = 0;

    bool settings_changed = false;
    for (int i = 0; i < count; ++i) {
        const MenuAction& action = actions[i];
        bool was_open = menu.open;
        if (action.command == command_toggle) {
            toggle_menu(current_character);
        } else if (action.command == command_back) {
            go_back();
        } else if (menu.open) {
            set_message_line("");
            settings_changed |= handle_menu_command(action.command, action.repeat, now);
            // A capture started by A, or by an Enter already up again, takes the next key.
            if (key_capture.setting && !key_capture.armed &&
                (action.source.key == 0 || action.source.released))
                arm_key_capture();
        }
        // Anything else was queued before a toggle closed the menu in this batch.
        if (was_open && !menu.open) {
            closed = true;
            hold_closing_press(action.source, now);
        } else if (menu.open) {
            s_input.held = {};
        }
    }
    return settings_changed;
}

} // namespace

void on_keyboard_event(uint32_t key, uint32_t, uint32_t, uint32_t, uint32_t,
                       uint32_t was_down_before, uint32_t is_up_now) {
    // Windows' own controller keys: the controller is read through the host only.
    if (key >= key_first_gamepad && key <= key_last_gamepad) return;
    // The keyboard's repeat of a held key; our own auto-repeat takes its place.
    if (was_down_before && !is_up_now) return;
    s_key_queue.push({key, is_up_now != 0});
}

uint64_t pad_right_since() {
    return s_input.pad_right_since;
}

InputOutcome process_menu_input(uint64_t now, int current_character) {
    HeldPress& held = s_input.held;
    if (held.active && now >= held.since + held_press_ms) held = {};
    bool holding = held.active;

    read_keys(now);
    read_controller(now);
    repeat_held_direction(now);
    // The frame that sees the release is still kept from the game; the next one is not.
    if (holding && held.released) held = {};

    InputOutcome outcome{};
    bool closed = false;
    outcome.settings_changed = handle_actions(now, current_character, closed);
    outcome.settings_changed |= s_input.key_captured;
    s_input.key_captured = false;
    // A press held from now on is kept from the game from its first frame.
    outcome.block_game = menu.open || closed || holding || held.active;
    return outcome;
}

void reset_menu_input() {
    reset_menu();
    s_key_queue.clear();
    s_action_count = 0;
    s_input = {};
}
