#pragma once
// The eleven icons of the meters' markers, loaded once as host textures.

// The icons' file names without ".png", in the order of icon_textures.
constexpr const char* icon_names[] = {
    "profile-0",         "profile-1",         "profile-2",         "profile-3",
    "profile-warning-1", "profile-warning-2", "profile-warning-3", "relationship-0",
    "relationship-1",    "relationship-2",    "relationship-3",
};

// Loads each icon from the data folder's "icons", else "icons-default", when the host can
// draw images, and logs how many it got. Once, at the start of the script.
void load_icons();
