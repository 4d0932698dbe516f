#include "menu/input.h"

#include "host/host_api.h"
#include "menu/menu_screen.h"
#include "menu/score_changes.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "story/score_model.h"

#include <cstdio>
#include <cstring>

MenuState menu = {false, 1, 0, {}};
uint64_t pad_right_since;

namespace {

constexpr int key_queue_capacity = 64;
constexpr uint64_t first_repeat_ms = 350;
constexpr uint64_t slow_repeat_ms = 90;
constexpr uint64_t fast_repeat_ms = 35;
constexpr uint64_t fast_repeat_after_ms = 1200;
constexpr uint64_t change_delay_ms = 400;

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

// Shared with the host's keyboard thread, under its lock.
ExclusiveLock s_key_queue_lock;
KeyEvent s_key_queue[key_queue_capacity];
int s_key_queue_count;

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
RepeatState s_repeat;
uint16_t s_previous_buttons;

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

void read_keys() {
    KeyEvent events[key_queue_capacity];
    platform_lock(s_key_queue_lock);
    int count = s_key_queue_count;
    std::memcpy(events, s_key_queue, sizeof(KeyEvent) * static_cast<size_t>(count));
    s_key_queue_count = 0;
    platform_unlock(s_key_queue_lock);

    for (int i = 0; i < count; ++i) {
        MenuCommand command = command_for_key(events[i].key_code);
        if (!events[i].released)
            queue_command(command);
        else if (command == s_repeat.held_command)
            s_repeat.held_command = command_none;
    }
}

void read_controller(uint64_t now) {
    if (!host_api.getPadState) return;
    alignas(4) unsigned char state[12] = {};
    if (!host_api.getPadState(state)) return;
    uint16_t buttons;
    std::memcpy(&buttons, state, sizeof buttons);
    auto pressed = static_cast<uint16_t>(buttons & ~s_previous_buttons);
    auto lifted = static_cast<uint16_t>(s_previous_buttons & ~buttons);
    s_previous_buttons = buttons;

    if (!(buttons & pad_right))
        pad_right_since = 0;
    else if ((pressed & pad_right) && !(buttons & pad_shoulders))
        pad_right_since = now;

    auto chord = static_cast<uint16_t>(settings.pad);
    if (chord != 0 && (buttons & chord) == chord && (pressed & chord)) {
        // The chord's own buttons must not also navigate in the frame it completes.
        append_action(command_toggle, false);
        return;
    }
    for (const PadMapping& mapping : pad_commands) {
        if (pressed & mapping.bit) queue_command(mapping.command);
        if ((lifted & mapping.bit) && s_repeat.held_command == mapping.command)
            s_repeat.held_command = command_none;
    }
}

void repeat_held_direction(uint64_t now) {
    if (!menu.open) {
        s_repeat.held_command = command_none;
        return;
    }
    if (s_repeat.held_command == command_none || now < s_repeat.next_at) return;
    append_action(s_repeat.held_command, true);
    s_repeat.next_at =
        now + (now - s_repeat.pressed_at < fast_repeat_after_ms ? slow_repeat_ms : fast_repeat_ms);
}

void handle_actions(uint64_t now) {
    MenuAction actions[action_capacity];
    int count = s_action_count;
    std::memcpy(actions, s_actions, sizeof(MenuAction) * static_cast<size_t>(count));
    s_action_count = 0;

    for (int i = 0; i < count; ++i) {
        const MenuAction& action = actions[i];
        if (action.command == command_toggle) {
            menu.open = !menu.open;
            if (menu.open) menu.shown_character = story.current.character;
            set_menu_message("");
        } else if (action.command == command_back) {
            menu.open = false;
            set_menu_message("");
        } else if (menu.open) {
            set_menu_message("");
            if (handle_menu_command(action.command, action.repeat, now))
                save_settings(settings_path(), settings);
        }
        // Anything else was queued before a toggle closed the menu in this batch.
    }
}

} // namespace

void set_menu_message(const char* text) {
    std::snprintf(menu.message, sizeof menu.message, "%s", text);
}

void on_keyboard_event(uint32_t key, uint32_t, uint32_t, uint32_t, uint32_t,
                       uint32_t was_down_before, uint32_t is_up_now) {
    // Windows' own controller keys: the controller is read through the host only.
    if (key >= 0xC3 && key <= 0xDA) return;
    // The keyboard's repeat of a held key; our own auto-repeat takes its place.
    if (was_down_before && !is_up_now) return;
    platform_lock(s_key_queue_lock);
    if (s_key_queue_count < key_queue_capacity)
        s_key_queue[s_key_queue_count++] = {key, is_up_now != 0};
    platform_unlock(s_key_queue_lock);
}

void queue_command(MenuCommand command) {
    if (command == command_none) return;
    if (command != command_toggle && !menu.open) return;
    append_action(command, false);
    if (command == command_up || command == command_down || command == command_left ||
        command == command_right) {
        s_repeat.held_command = command;
        s_repeat.pressed_at = platform_tick_ms();
        s_repeat.next_at = s_repeat.pressed_at + first_repeat_ms;
    }
}

void process_menu_input() {
    read_keys();
    read_controller(platform_tick_ms());
    uint64_t now = platform_tick_ms();
    repeat_held_direction(now);
    handle_actions(now);

    bool any_pending = story.pending[0] || story.pending[1] || story.pending[2];
    if (any_pending && now >= story.pending_since + change_delay_ms) apply_pending_changes();
}

void reset_menu_input() {
    menu = {false, 1, 0, {}};
    pad_right_since = 0;
    platform_lock(s_key_queue_lock);
    s_key_queue_count = 0;
    platform_unlock(s_key_queue_lock);
    s_action_count = 0;
    s_repeat = {};
    s_previous_buttons = 0;
}
