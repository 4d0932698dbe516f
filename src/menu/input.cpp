#include "menu/input.h"

#include "host/host_api.h"
#include "platform/locked_queue.h"
#include "settings/settings.h"

#include <cstring>

namespace {

constexpr int key_queue_capacity = 64;
constexpr uint64_t first_repeat_ms = 350;
constexpr uint64_t slow_repeat_ms = 90;
constexpr uint64_t fast_repeat_ms = 35;
constexpr uint64_t fast_repeat_after_ms = 1200;

constexpr uint16_t pad_right = 0x0008;
constexpr uint16_t pad_shoulders = 0x0100 | 0x0200; // LB, RB

struct KeyMapping {
    uint32_t key_code;
    MenuCommand command;
};
constexpr KeyMapping key_map[] = {
    {0x26, command_up},    {0x28, command_down},   {0x25, command_left},
    {0x27, command_right}, {0x0D, command_accept}, {0x08, command_back},
};

struct PadMapping {
    uint16_t bit;
    MenuCommand command;
};
constexpr PadMapping pad_commands[] = {
    {0x0001, command_up},    {0x0002, command_down},   {0x0004, command_left},
    {0x0008, command_right}, {0x1000, command_accept}, {0x2000, command_back},
};

// Shared with the host's keyboard thread.
LockedQueue<KeyEvent, key_queue_capacity> s_key_queue;

struct MenuAction {
    MenuCommand command;
    bool repeat;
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
// What is held down, as far as the menu cares; script thread only.
struct InputState {
    RepeatState repeat;
    uint16_t previous_buttons;
    uint64_t pad_right_since;
};
InputState s_input;

MenuCommand command_for_key(uint32_t key_code) {
    // The menu key comes first, so it wins over the fixed keys.
    if (settings.key != 0 && key_code == static_cast<uint32_t>(settings.key)) return command_toggle;
    for (const KeyMapping& mapping : key_map)
        if (mapping.key_code == key_code) return mapping.command;
    return command_none;
}

void append_action(MenuCommand command, bool repeat) {
    if (s_action_count < action_capacity) s_actions[s_action_count++] = {command, repeat};
}

// Queues a command of a fresh key or button press, starting auto-repeat for directions.
void queue_command(MenuCommand command, uint64_t now) {
    if (command == command_none) return;
    if (command != command_toggle && !menu.open) return;
    append_action(command, false);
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
    for (int i = 0; i < count; ++i) {
        MenuCommand command = command_for_key(events[i].key_code);
        if (!events[i].released)
            queue_command(command, now);
        else if (command == s_input.repeat.held_command)
            s_input.repeat.held_command = command_none;
    }
}

void read_controller(uint64_t now) {
    if (!host_api.getPadState) return;
    alignas(4) unsigned char state[12] = {};
    if (!host_api.getPadState(state)) return;
    uint16_t buttons;
    std::memcpy(&buttons, state, sizeof buttons);
    auto pressed = static_cast<uint16_t>(buttons & ~s_input.previous_buttons);
    auto lifted = static_cast<uint16_t>(s_input.previous_buttons & ~buttons);
    s_input.previous_buttons = buttons;

    if (!(buttons & pad_right))
        s_input.pad_right_since = 0;
    else if ((pressed & pad_right) && !(buttons & pad_shoulders))
        s_input.pad_right_since = now;

    auto chord = static_cast<uint16_t>(settings.pad);
    if (chord != 0 && (buttons & chord) == chord && (pressed & chord)) {
        // The chord's own buttons must not also navigate in the frame it completes.
        append_action(command_toggle, false);
        return;
    }
    for (const PadMapping& mapping : pad_commands) {
        if (pressed & mapping.bit) queue_command(mapping.command, now);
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

// Answers whether a command changed a setting.
bool handle_actions(uint64_t now, int current_character) {
    MenuAction actions[action_capacity];
    int count = s_action_count;
    std::memcpy(actions, s_actions, sizeof(MenuAction) * static_cast<size_t>(count));
    s_action_count = 0;

    bool settings_changed = false;
    for (int i = 0; i < count; ++i) {
        const MenuAction& action = actions[i];
        if (action.command == command_toggle) {
            toggle_menu(current_character);
        } else if (action.command == command_back) {
            close_menu();
        } else if (menu.open) {
            set_menu_message("");
            settings_changed |= handle_menu_command(action.command, action.repeat, now);
        }
        // Anything else was queued before a toggle closed the menu in this batch.
    }
    return settings_changed;
}

} // namespace

void on_keyboard_event(uint32_t key, uint32_t, uint32_t, uint32_t, uint32_t,
                       uint32_t was_down_before, uint32_t is_up_now) {
    // Windows' own controller keys: the controller is read through the host only.
    if (key >= 0xC3 && key <= 0xDA) return;
    // The keyboard's repeat of a held key; our own auto-repeat takes its place.
    if (was_down_before && !is_up_now) return;
    s_key_queue.push({key, is_up_now != 0});
}

uint64_t pad_right_since() {
    return s_input.pad_right_since;
}

bool process_menu_input(uint64_t now, int current_character) {
    read_keys(now);
    read_controller(now);
    repeat_held_direction(now);
    return handle_actions(now, current_character);
}

void reset_menu_input() {
    reset_menu();
    s_key_queue.clear();
    s_action_count = 0;
    s_input = {};
}
