/*
 * Draws the stack of meters from the story's current reading and the animation records.
 * draw_meters asks which meters are visible, places the stack and calls draw_meter for each; that
 * one works out the gliding value once, fades its colours once, and paints from back to front:
 * box, texts, segments, ticks, marker. Nothing is kept between frames, so the order of the calls
 * is what decides which part covers which.
 */
#include "meters/meter_drawing.h"

#include "host/host_api.h"
#include "meters/draw.h"
#include "meters/icons.h"
#include "meters/room.h"
#include "settings/settings.h"
#include "text/text.h"
#include "text/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const MeterLayout& layout = meter_layout;
constexpr const MeterColours& colours = meter_colours;

// What a meter says on its top right: who, and whether something holds the score.
FilledText status_text(int id, const ScoreReading& reading) {
    FilledText status{};
    if (id == score_relationship) {
        // The story's own lock is named ahead of the player's when both hold.
        const char* said = reading.story_locked ? text(TextId::status_locked_by_the_story)
                           : settings.lock[score_relationship] ? text(TextId::status_locked)
                                                               : "";
        std::snprintf(status.text, sizeof status.text, "%s", said);
        return status;
    }
    int warnings = reading.warnings[id];
    // With three warnings both flags are false, so the name stands alone even when the lock is
    // set.
    bool locked = settings.lock[id] && warnings < 3, warned = warnings == 1 || warnings == 2;
    const char* name = text(id == score_jason ? TextId::name_jason : TextId::name_lucia);
    if (!locked && !warned) {
        copy_text(status.text, name);
        return status;
    }
    // One digit is enough, since `warned` holds for 1 and 2 alone; the '0' fills the place for a
    // profile that is locked without a warning.
    const char count[2] = {static_cast<char>('0' + (warned ? warnings : 0)), '\0'};
    Placeholder values[] = {{"name", name}, {"count", count}};
    return filled(locked && warned ? TextId::status_character_locked_warning
                  : locked         ? TextId::status_character_locked
                                   : TextId::status_character_warning,
                  values, 2);
}

// The top left corner of the stack's first meter, for `count` meters at size factor s.
void stack_origin(int count, float s, uint64_t now, MenuView menu, float& x, float& y) {
    // The gap under the last meter is taken off again: three meters at s = 1 give 3 * 106 - 8 =
    // 310 units.
    float stack_height =
        static_cast<float>(count) * layout.pitch * s - (layout.pitch - layout.height) * s;
    float width = layout.width * s;
    x = layout.edge_margin;
    y = layout.top;
    switch (settings.position) {
    case position_top_left:
        break;
    case position_top_center:
        x = (virtual_width() - width) / 2.0f;
        y = layout.top_center_top;
        break;
    case position_top_right:
        x = virtual_width() - layout.edge_margin - width;
        break;
    case position_bottom_left:
        // The bottom positions fix where the stack ends, so it grows upwards: three meters of 310
        // units in all start at 800 - 310 = 490.
        y = layout.bottom_left_end - stack_height;
        break;
    case position_bottom_right:
        x = virtual_width() - layout.edge_margin - width;
        y = layout.bottom_right_end - shown_room_shift(now) - stack_height;
        break;
    }
    // The open menu's panel stands where the meters would: they make way.
    if (menu.open && menu.stack_left >= 0.0f) x = menu.stack_left;
}

// One meter's colours, faded to its opacity once for everything drawn with them.
struct MeterPaint {
    // meter_paint fills these by position, so a field added or moved here has to be added or moved
    // there too. All of them are uint32_t, and the compiler would not notice a swap.
    uint32_t box, accent, caption, text, change;
    uint32_t track, fill, zone, tick, needle_outline, needle;
    float opacity; // for the icon, which the host fades itself
};

MeterPaint meter_paint(const MeterAnim& anim, const ChangeLook& look, uint32_t level_colour,
                       float opacity, uint64_t now) {
    // A delta of exactly 0 falls on the loss side, which does not show: delta_shown keeps the
    // change text and the zone away then.
    bool rise = anim.delta > 0.0f;
    return {faded(colours.box, opacity),
            faded(level_colour, opacity),
            faded(colours.caption, opacity),
            faded(colours.text, opacity),
            faded(rise ? look.rise : look.fall, opacity),
            faded(colours.track, opacity),
            faded(bar_colour(anim, level_colour, now), opacity),
            faded(rise ? look.gain_zone : look.loss_zone, opacity),
            faded(colours.tick, opacity),
            faded(colours.needle_outline, opacity),
            faded(colours.needle, opacity),
            opacity};
}

// The change on show, ending at `right`, after the look's mark for its direction.
void draw_change(float delta, const ChangeLook& look, float right, float top, float size,
                 uint32_t colour) {
    ScoreText number = format_score(delta, true);
    const ChangeMark& mark = delta > 0.0f ? look.rise_mark : look.fall_mark;
    // draw_label's conversion for VISE knows no triangles.
    const char* sign = host_is_vise ? mark.ascii : mark.utf8;
    if (*sign == '\0') {
        draw_label(number.text, right, top, size, colour, 2);
        return;
    }
    // The extra 8 bytes hold the mark, three bytes in UTF-8, and the space after it.
    char marked[sizeof number.text + 8];
    std::snprintf(marked, sizeof marked, "%s %s", sign, number.text);
    draw_label(marked, right, top, size, colour, 2);
}

// A meter's bar on the screen: where it stands, and where a score of its scale falls on it.
struct Bar {
    const ScoreScale& scale;
    float left, top, width, height;
    float range;

    float x_of(float value) const {
        // A score outside the scale lands on the bar's end. On a scale from 0 to 100, a score of
        // 25 on a bar 324 units wide falls 81 units from its left.
        return left + (std::clamp(value, scale.min, scale.max) - scale.min) / range * width;
    }
};

// The four level segments: the track, the fill up to the value, and the change on show.
void draw_segments(const Bar& bar, float v, const MeterAnim& anim, bool show_change,
                   const MeterPaint& paint, float s) {
    const ScoreScale& scale = bar.scale;
    for (int i = 0; i < 4; ++i) {
        // Both neighbours of a level start give up 1.5 units, which leaves a gap of 3 at s = 1.
        // The bar's two outer ends give up nothing, so the bar keeps its full width.
        float a = bar.x_of(scale.level_start[i]) + (i > 0 ? layout.segment_gap * s : 0.0f);
        float b = i < 3 ? bar.x_of(scale.level_start[i + 1]) - layout.segment_gap * s
                        : bar.left + bar.width;
        draw_box(a, bar.top, b - a, bar.height, paint.track);
        // For a segment wholly above the value this width is negative, and draw_box then draws
        // nothing; the zone below relies on the same.
        draw_box(a, bar.top, std::min(bar.x_of(v), b) - a, bar.height, paint.fill);
        if (show_change) {
            // The score before the changes on show. With latest 54 and delta +4 this is 50, and
            // the zone stretches from 50 to the gliding value, growing with it. After a fall it
            // covers the part between the value and the old score, beyond the fill.
            float before = anim.latest - anim.delta;
            float low = std::max(bar.x_of(std::min(v, before)), a);
            float high = std::min(bar.x_of(std::max(v, before)), b);
            draw_box(low, bar.top, high - low, bar.height, paint.zone);
        }
    }
}

// A tick per whole number where a score point is wide enough, else per multiple of five; none
// within 1.5 of a level start.
void draw_ticks(const Bar& bar, uint32_t colour) {
    const ScoreScale& scale = bar.scale;
    // One pixel's size in units, so that ticks stay one pixel wide on any window and the density
    // test counts in pixels.
    float pixel = virtual_height / screen_height;
    float point = bar.width / bar.range; // units per score point
    // With 100 points on a bar of 324 units and a window 1080 pixels tall, a point is 3.24 pixels
    // wide and each whole number may have a tick; at size factor 0.8 it is 2.59, and the fives
    // alone remain.
    bool dense = point >= 2.9f * pixel;
    int gap_first[4], gap_last[4];
    for (int i = 0; i < 4; ++i) {
        // The first and last whole numbers strictly within 1.5 of the level start: for 25 these
        // are 24 and 26. For 25.5 they are 25 and 26, as 24 and 27 lie exactly 1.5 away and keep
        // their ticks.
        gap_first[i] = static_cast<int>(std::floor(scale.level_start[i] - 1.5f)) + 1;
        gap_last[i] = static_cast<int>(std::ceil(scale.level_start[i] + 1.5f)) - 1;
    }
    // The scale's ends get no tick: from 0 to 100 the loop runs from 1 to 99.
    int first = static_cast<int>(std::trunc(scale.min)) + 1;
    int last = static_cast<int>(std::trunc(scale.max)) - 1;
    for (int n = first; n <= last; ++n) {
        if (n % 5 != 0 && !dense) continue;
        bool near_level_start = false;
        for (int i = 0; i < 4; ++i) near_level_start |= n >= gap_first[i] && n <= gap_last[i];
        if (near_level_start) continue;
        // Tens take the bar's full height, other fives 65 percent and the rest 35. Ticks stand on
        // the bar's lower edge, so the part left out is at the top.
        float f = n % 10 == 0 ? 1.0f : n % 5 == 0 ? 0.65f : 0.35f;
        float x = bar.left + (static_cast<float>(n) - scale.min) * point;
        draw_box(x, bar.top + (1.0f - f) * bar.height, pixel, f * bar.height, colour);
    }
}

// The marker at the value: the icon `texture`, or a needle when it is -1 or images cannot be
// drawn.
void draw_marker(const Bar& bar, float v, int32_t texture, float s, const MeterPaint& paint) {
    if (texture >= 0 && host_api.drawImage) {
        float size = layout.icon_size * s;
        // Centres the icon on the value, but lets it stand at most 11 units past either end at s =
        // 1. At the scale's lowest score the 34-unit icon would reach out 17, so it is held back
        // by 6.
        float icon_left =
            std::clamp(bar.x_of(v) - layout.icon_size / 2.0f * s, bar.left - layout.icon_reach * s,
                       bar.left + bar.width + layout.icon_reach * s - size);
        float icon_top = bar.top + bar.height / 2.0f - layout.icon_size / 2.0f * s;
        host_api.drawImage(texture, icon_left / virtual_width(), icon_top / virtual_height,
                           size / virtual_width(), size / virtual_height, paint.opacity);
        return;
    }
    float needle = std::clamp(bar.x_of(v), bar.left + layout.needle_inset * s,
                              bar.left + bar.width - layout.needle_inset * s);
    // The outline goes first and the needle over it: at s = 1 that leaves a rim of 2 units left
    // and right and 1 unit above and below.
    draw_box(needle - layout.needle_outline_width / 2.0f * s,
             bar.top - layout.needle_outline_rise * s, layout.needle_outline_width * s,
             layout.needle_outline_height * s, paint.needle_outline);
    draw_box(needle - layout.needle_width / 2.0f * s, bar.top - layout.needle_rise * s,
             layout.needle_width * s, layout.needle_height * s, paint.needle);
}

// The icon for a score at `level`: warnings decide a profile's icon when it has any.
int icon_for(int id, int level, const ScoreReading& reading) {
    // Relies on `level` being 0 to 3 and on each group's icons standing in a row in Icon.
    if (id == score_relationship) return icon_relationship_0 + level;
    int warnings = reading.warnings[id];
    // Two warnings give 4 + 2 - 1 = 5, icon_profile_warning_2. A count outside 1 to 3 falls
    // through to the level's icon.
    if (warnings >= 1 && warnings <= 3) return icon_profile_warning_1 + warnings - 1;
    return icon_profile_0 + level;
}

} // namespace

float meter_scale_factor(int size) {
    constexpr float factors[] = {0.8f, 1.0f, 1.25f, 1.6f};
    // The clamp keeps an out-of-range setting from reading past the table.
    return factors[std::clamp(size, 0, 3)];
}

void draw_meters(uint64_t now, MenuView menu) {
    if (!story.loaded) return;
    VisibleMeters visible = visible_meters(now, menu);
    if (visible.count == 0) return;

    float s = meter_scale_factor(settings.size);
    // The setting is a percentage, multiplied below by the meter's own fade: 80 percent at half
    // fade draws at 0.4.
    float opacity = static_cast<float>(std::clamp(settings.opacity, 0, 100)) / 100.0f;
    float x, y;
    stack_origin(visible.count, s, now, menu, x, y);
    for (int i = 0; i < visible.count; ++i) {
        draw_meter(visible.meters[i].id, x, y, s, visible.meters[i].opacity * opacity, now);
        // Moves down for meters that are drawn, so a hidden one leaves no hole in the stack.
        y += layout.pitch * s;
    }
}

void draw_meter(int id, float x, float y, float s, float opacity, uint64_t now) {
    const ScoreScale& scale = scale_of(id);
    const MeterAnim& anim = meter_anim[id];
    // Level, colour, label, number and marker all follow this gliding value, so they change
    // together as it crosses a level start, not when the new score arrives.
    float v = shown_value(anim, now);
    bool show_change = delta_shown(anim, now);
    const ScoreReading& reading = story.current;
    int level = level_of(scale, v);
    uint32_t level_colour = scale.level_colour[level];
    FilledText status = status_text(id, reading);

    const ChangeLook& look = change_looks[std::clamp<int>(settings.colours, 0, 1)];
    MeterPaint paint = meter_paint(anim, look, level_colour, opacity, now);

    float text_left = x + layout.text_left * s, text_right = x + layout.text_right * s;
    draw_box(x, y, layout.width * s, layout.height * s, paint.box);
    draw_box(x, y, layout.accent_width * s, layout.height * s, paint.accent);
    draw_label(text(scale.title), text_left, y + layout.caption_top * s, layout.caption_size * s,
               paint.caption, 0);
    draw_label(status.text, text_right, y + layout.caption_top * s, layout.caption_size * s,
               paint.caption, 2);
    draw_label(level_label(id, reading, v), text_left, y + layout.value_top * s,
               layout.value_size * s, paint.text, 0);
    draw_label(format_score(v, false).text, text_right, y + layout.value_top * s,
               layout.value_size * s, paint.text, 2);
    if (show_change)
        draw_change(anim.delta, look, x + layout.change_right * s, y + layout.change_top * s,
                    layout.change_size * s, paint.change);

    Bar bar{scale,
            text_left,
            y + layout.bar_top * s,
            layout.bar_width * s,
            layout.bar_height * s,
            scale.max - scale.min};
    draw_segments(bar, v, anim, show_change, paint, s);
    draw_ticks(bar, paint.tick);
    // Comes last so that the ticks do not cut through the marker.
    draw_marker(bar, v, icon_textures[icon_for(id, level, reading)], s, paint);
}
