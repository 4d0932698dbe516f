#include "extmenu/ext_page.h"

void ext_page_remove() {
    // No page is added yet, so there is nothing to take back.
}

bool ext_menu_is_open() {
    return false;
}
