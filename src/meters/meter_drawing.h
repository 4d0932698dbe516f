#pragma once
// The meters over the game: a stack of up to three panels, each with its level, its score and
// a bar cut into the four levels. Geometry in the drawing layer's virtual units.
// Script thread only.

#include "meters/meter_animation.h"
#include "story/score_model.h"

#include <cstdint>

// A meter at size factor 1, in units.
constexpr float meter_width = 360.0f;

constexpr int icon_count = 11;
// The host texture of each icon, -1 while it is not loaded; filled once at start.
extern int32_t icon_textures[icon_count];

// The per-frame meter pass; nothing unless a story is loaded.
void draw_meters(uint64_t now, MenuView menu);

// One meter with its top left corner at (x, y) and size factor s.
void draw_meter(int id, float x, float y, float s, uint64_t now);

// The bar of a meter on `scale` showing value v: segments, change zone, ticks and the marker
// (the icon `texture`, or a needle when it is -1 or images cannot be drawn).
void draw_meter_bar(const ScoreScale& scale, float v, const MeterAnim& anim, bool show_change,
                    uint32_t fill, int32_t texture, float left, float top, float width, float s);

// The icon for a score at `level`: warnings decide a profile's icon when it has any.
int icon_for(int id, int level, const ScoreReading& reading);

// The size factor of a MeterSize.
float meter_scale_factor(int size);
