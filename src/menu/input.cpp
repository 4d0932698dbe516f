#include "menu/input.h"

MenuState menu = {false, 1, 0};
uint64_t pad_right_since;

void on_keyboard_event(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    // The menu that consumes keys is not built yet; until then every key is ignored.
}
