#pragma once
// The codes the host hands input over in: Windows' virtual-key codes for the keyboard handler,
// and the controller's button word as getPadState fills it (the XInput gamepad's layout).

#include <cstdint>

constexpr uint32_t key_backspace = 0x08;
constexpr uint32_t key_enter = 0x0D;
constexpr uint32_t key_pause = 0x13;
constexpr uint32_t key_page_up = 0x21;
constexpr uint32_t key_page_down = 0x22;
constexpr uint32_t key_end = 0x23;
constexpr uint32_t key_home = 0x24;
constexpr uint32_t key_left = 0x25;
constexpr uint32_t key_up = 0x26;
constexpr uint32_t key_right = 0x27;
constexpr uint32_t key_down = 0x28;
constexpr uint32_t key_insert = 0x2D;
constexpr uint32_t key_delete = 0x2E;
constexpr uint32_t key_f1 = 0x70; // F1 to F24 follow one another
constexpr uint32_t key_f12 = 0x7B;
// Letters and digits are their upper-case characters.
// What Windows itself sends for a controller's buttons and sticks.
constexpr uint32_t key_first_gamepad = 0xC3;
constexpr uint32_t key_last_gamepad = 0xDA;

enum PadButton : uint16_t {
    pad_up = 0x0001,
    pad_down = 0x0002,
    pad_left = 0x0004,
    pad_right = 0x0008,
    pad_menu = 0x0010,
    pad_view = 0x0020,
    pad_ls = 0x0040,
    pad_rs = 0x0080,
    pad_lb = 0x0100,
    pad_rb = 0x0200,
    pad_a = 0x1000,
    pad_b = 0x2000,
    pad_x = 0x4000,
    pad_y = 0x8000,
};

// Every button with its name in Varleck.ini.
struct PadButtonName {
    const char* name;
    PadButton button;
};
constexpr PadButtonName pad_button_names[] = {
    {"up", pad_up},     {"down", pad_down}, {"left", pad_left}, {"right", pad_right},
    {"menu", pad_menu}, {"view", pad_view}, {"ls", pad_ls},     {"rs", pad_rs},
    {"lb", pad_lb},     {"rb", pad_rb},     {"a", pad_a},       {"b", pad_b},
    {"x", pad_x},       {"y", pad_y},
};
