#include "meters/meter_drawing.h"

#include "host/host_api.h"
#include "meters/draw.h"
#include "meters/room.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int32_t icon_textures[icon_count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

constexpr float meter_height = 98.0f;
constexpr float meter_pitch = 106.0f; // a gap of 8 between meters
constexpr float edge_margin = 29.0f;

constexpr uint32_t box_colour = 0x14101ECC;
constexpr uint32_t caption_colour = 0xC8C8D2FF;
constexpr uint32_t text_colour = 0xFFFFFFFF;
constexpr uint32_t rise_colour = 0x6FE8A4FF;
constexpr uint32_t fall_colour = 0xFF7272FF;
constexpr uint32_t track_colour = 0xFFFFFF38;
constexpr uint32_t gain_zone_colour = 0xFFFFFFA0;
constexpr uint32_t loss_zone_colour = 0xFF7272D9;
constexpr uint32_t tick_colour = 0x14101EBF;
constexpr uint32_t needle_outline_colour = 0x14101EFF;
constexpr uint32_t needle_colour = 0xFFFFFFFF;

// What a meter says on its top right: who, and whether something holds the score.
void status_text(int id, const ScoreReading& reading, char (&text)[64]) {
    if (id == score_relationship) {
        const char* status = reading.story_locked                ? "locked by the story"
                             : settings.lock[score_relationship] ? "locked"
                                                                 : "";
        std::snprintf(text, sizeof text, "%s", status);
        return;
    }
    int warnings = reading.warnings[id];
    std::snprintf(text, sizeof text, "%s%s", id == score_jason ? "Jason" : "Lucia",
                  settings.lock[id] && warnings < 3 ? ", locked" : "");
    if (warnings == 1 || warnings == 2) {
        size_t length = std::char_traits<char>::length(text);
        std::snprintf(text + length, sizeof text - length, ", warning %d of 2", warnings);
    }
}

} // namespace

float meter_scale_factor(int size) {
    constexpr float factors[] = {0.8f, 1.0f, 1.25f, 1.6f};
    return factors[std::clamp(size, 0, 3)];
}

int icon_for(int id, int level, const ScoreReading& reading) {
    if (id == score_relationship) return 7 + level;
    int warnings = reading.warnings[id];
    if (warnings >= 1 && warnings <= 3) return 3 + warnings;
    return level;
}

void draw_meters(uint64_t now, MenuView menu) {
    if (!story.loaded) return;
    VisibleMeters visible = visible_meters(now, menu);
    if (visible.count == 0) return;

    float s = meter_scale_factor(settings.size);
    float stack_height = static_cast<float>(visible.count) * meter_pitch * s - 8.0f * s;
    float width = meter_width * s;
    float x = edge_margin, y = 112.0f;
    switch (settings.position) {
    case position_top_left:
        break;
    case position_top_center:
        x = (virtual_width() - width) / 2.0f;
        y = 40.0f;
        break;
    case position_top_right:
        x = virtual_width() - edge_margin - width;
        break;
    case position_bottom_left:
        y = 800.0f - stack_height;
        break;
    case position_bottom_right:
        x = virtual_width() - edge_margin - width;
        y = 955.0f - shown_room_shift(now) - stack_height;
        break;
    }
    for (int i = 0; i < visible.count; ++i) {
        draw_alpha = visible.meters[i].opacity;
        draw_meter(visible.meters[i].id, x, y, s, now);
        y += meter_pitch * s;
    }
    draw_alpha = 1.0f;
}

void draw_meter(int id, float x, float y, float s, uint64_t now) {
    const ScoreScale& scale = scale_of(id);
    const MeterAnim& anim = meter_anim[id];
    float v = shown_value(anim, now);
    bool show_change = delta_shown(anim, now);
    const ScoreReading& reading = story.current;
    int level = level_of(scale, v);
    uint32_t level_colour = scale.level_colour[level];
    char status[64];
    status_text(id, reading, status);

    draw_box(x, y, meter_width * s, meter_height * s, box_colour);
    draw_box(x, y, 4.0f * s, meter_height * s, level_colour);
    draw_label(scale.title, x + 20.0f * s, y + 8.0f * s, 14.0f * s, caption_colour, 0);
    draw_label(status, x + 344.0f * s, y + 8.0f * s, 14.0f * s, caption_colour, 2);
    draw_label(level_label(id, reading, v), x + 20.0f * s, y + 25.0f * s, 24.0f * s, text_colour,
               0);
    draw_label(format_score(v, false).text, x + 344.0f * s, y + 25.0f * s, 24.0f * s, text_colour,
               2);
    if (show_change)
        draw_label(format_score(anim.delta, true).text, x + 286.0f * s, y + 30.0f * s, 18.0f * s,
                   anim.delta > 0.0f ? rise_colour : fall_colour, 2);

    uint32_t fill = bar_colour(anim, level_colour, now);
    int32_t texture = icon_textures[icon_for(id, level, reading)];
    draw_meter_bar(scale, v, anim, show_change, fill, texture, x + 20.0f * s, y + 71.0f * s,
                   324.0f * s, s);
}

void draw_meter_bar(const ScoreScale& scale, float v, const MeterAnim& anim, bool show_change,
                    uint32_t fill, int32_t texture, float left, float top, float width, float s) {
    float bar_height = 12.0f * s;
    float range = scale.max - scale.min;
    auto map = [&](float u) {
        return left + (std::clamp(u, scale.min, scale.max) - scale.min) / range * width;
    };

    for (int i = 0; i < 4; ++i) {
        float a = map(scale.level_start[i]) + (i > 0 ? 1.5f * s : 0.0f);
        float b = i < 3 ? map(scale.level_start[i + 1]) - 1.5f * s : left + width;
        draw_box(a, top, b - a, bar_height, track_colour);
        draw_box(a, top, std::min(map(v), b) - a, bar_height, fill);
        if (show_change) {
            float before = anim.latest - anim.delta;
            float low = std::max(map(std::min(v, before)), a);
            float high = std::min(map(std::max(v, before)), b);
            draw_box(low, top, high - low, bar_height,
                     anim.delta > 0.0f ? gain_zone_colour : loss_zone_colour);
        }
    }

    float pixel = virtual_height / screen_height;
    float point = width / range; // units per score point
    bool dense = point >= 2.9f * pixel;
    // Whole numbers less than 1.5 from a level start get no tick: at most three per start.
    int gap_first[4], gap_last[4];
    for (int i = 0; i < 4; ++i) {
        gap_first[i] = static_cast<int>(std::floor(scale.level_start[i] - 1.5f)) + 1;
        gap_last[i] = static_cast<int>(std::ceil(scale.level_start[i] + 1.5f)) - 1;
    }
    int first = static_cast<int>(std::trunc(scale.min)) + 1;
    int last = static_cast<int>(std::trunc(scale.max)) - 1;
    for (int n = first; n <= last; ++n) {
        if (n % 5 != 0 && !dense) continue;
        bool near_level_start = false;
        for (int i = 0; i < 4; ++i) near_level_start |= n >= gap_first[i] && n <= gap_last[i];
        if (near_level_start) continue;
        float f = n % 10 == 0 ? 1.0f : n % 5 == 0 ? 0.65f : 0.35f;
        float x = left + (static_cast<float>(n) - scale.min) * point;
        draw_box(x, top + (1.0f - f) * bar_height, pixel, f * bar_height, tick_colour);
    }

    if (texture >= 0 && host_api.drawImage) {
        float size = 34.0f * s;
        float icon_left =
            std::clamp(map(v) - 17.0f * s, left - 11.0f * s, left + width + 11.0f * s - size);
        float icon_top = top + bar_height / 2.0f - 17.0f * s;
        host_api.drawImage(texture, icon_left / virtual_width(), icon_top / virtual_height,
                           size / virtual_width(), size / virtual_height, draw_alpha);
        return;
    }
    float needle = std::clamp(map(v), left + 2.0f * s, left + width - 2.0f * s);
    draw_box(needle - 4.0f * s, top - 6.0f * s, 8.0f * s, 24.0f * s, needle_outline_colour);
    draw_box(needle - 2.0f * s, top - 5.0f * s, 4.0f * s, 22.0f * s, needle_colour);
}
