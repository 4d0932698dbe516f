#pragma once
// The icons of the meters' markers (icon_count of them), loaded once as host textures.

#include <cstdint>
#include <iterator>

// Each group is its first icon plus a level (0 to 3) or a number of warnings (1 to 3).
enum Icon : int {
    icon_profile_0 = 0, // a profile's four levels
    icon_profile_1 = 1,
    icon_profile_2 = 2,
    icon_profile_3 = 3,
    icon_profile_warning_1 = 4, // a profile with one, two or three warnings
    icon_profile_warning_2 = 5,
    icon_profile_warning_3 = 6,
    icon_relationship_0 = 7, // the relationship's four levels
    icon_relationship_1 = 8,
    icon_relationship_2 = 9,
    icon_relationship_3 = 10,
};
constexpr int icon_count = 11;
static_assert(icon_profile_3 == icon_profile_0 + 3);
static_assert(icon_profile_warning_3 == icon_profile_warning_1 + 2);
static_assert(icon_relationship_3 == icon_relationship_0 + 3);
static_assert(icon_count == icon_relationship_3 + 1);

// The icons' file names without ".png", by Icon.
constexpr const char* icon_names[] = {
    "profile-0",         "profile-1",         "profile-2",         "profile-3",
    "profile-warning-1", "profile-warning-2", "profile-warning-3", "relationship-0",
    "relationship-1",    "relationship-2",    "relationship-3",
};
static_assert(std::size(icon_names) == icon_count);

// The host texture of each icon, by Icon; -1 while it is not loaded. Owned by icons.cpp.
extern const int32_t (&icon_textures)[icon_count];

// Loads each icon from the data folder's "icons", else "icons-default", when the host can
// draw images, and logs how many it got; an icon found in neither stays unloaded. Once, at the
// start of the script, and in tests.
void load_icons();
