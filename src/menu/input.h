#pragma once
// Keyboard input from the host.

#include <cstdint>

// The host's keyboard handler. May run on any thread; registered by the script at start and
// unregistered at explicit unload.
void on_keyboard_event(uint32_t key, uint32_t, uint32_t, uint32_t, uint32_t,
                       uint32_t was_down_before, uint32_t is_up_now);
