#include "menu/input.h"

void on_keyboard_event(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    // The menu that consumes keys is not built yet; until then every key is ignored.
}
