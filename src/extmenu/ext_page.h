#pragma once
// Our page in the external menu mod.

// Takes our page out of the external menu; does nothing when no page was added.
// Loader thread, at explicit unload.
void ext_page_remove();

// Whether the external menu is on screen. Script thread only.
bool ext_menu_is_open();
