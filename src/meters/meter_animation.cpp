/*
 * Keeps one animation record per score and works out from it, for a given tick, what a meter
 * shows. update_meters and show_meters_for_a_while write the records; the other functions derive
 * value, colour and opacity from the stored ticks and keep nothing between frames. Callers should
 * therefore pass one `now` for a whole frame, or the parts of a meter would disagree.
 */
#include "meters/meter_animation.h"

#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
MeterAnim s_meter_anim[score_count];
} // namespace
const MeterAnim (&meter_anim)[score_count] = s_meter_anim;

namespace {

constexpr float glide_ms = 700.0f;
constexpr float fade_in_ms = 180.0f;
constexpr float fade_in_head_start_ms = 16.0f; // the first frame already shows a little
constexpr float fade_out_ms = 500.0f;
constexpr uint64_t flash_ms = 1800;
constexpr double flash_pulse_ms = 600.0;
// What the bar pulses towards after a rise and after a fall, by ColourSet.
constexpr struct {
    uint32_t rise, fall;
} flash_colours[] = {{0x1FD65FFF, 0xF0202EFF}, {0x3C8CE6FF, 0xF08C28FF}};

DisplayMode display_mode_of(int id) {
    return id == score_relationship ? settings.relationship : settings.profile;
}

} // namespace

void update_meters(const ScoreReading& reading, uint64_t now) {
    uint64_t until = now + static_cast<uint64_t>(settings.seconds) * 1000;
    for (int id = 0; id < score_count; ++id) {
        float value = reading.score[id];
        MeterAnim& anim = s_meter_anim[id];
        // The first score is taken over silently: from_value equals latest, so nothing glides or
        // flashes, and visible_until stays 0, so no showing starts.
        if (!anim.has_value) {
            anim = {};
            anim.has_value = true;
            anim.latest = value;
            anim.from_value = value;
            continue;
        }
        // `latest` is left as it was, so small drifts add up against it until they count as a
        // change.
        if (same_score(value, anim.latest)) continue;
        // Must come before changed_at and latest are overwritten: a change in mid-glide starts the
        // new glide from the value now on screen, without a jump.
        anim.from_value = shown_value(anim, now);
        // Changes during one showing add up: +2 and then +3 tell +5. This and the next line need
        // the old visible_until, so it is moved on after them.
        anim.delta = (now < anim.visible_until ? anim.delta : 0.0f) + (value - anim.latest);
        if (now >= anim.visible_until) anim.shown_since = now;
        anim.visible_until = until;
        anim.changed_at = now;
        anim.latest = value;
    }
}

void show_meters_for_a_while(uint64_t now) {
    uint64_t until = now + static_cast<uint64_t>(settings.seconds) * 1000;
    for (int id = 0; id < score_count; ++id) {
        MeterAnim& anim = s_meter_anim[id];
        if (!anim.has_value || display_mode_of(id) != display_dynamic) continue;
        if (now >= anim.visible_until) {
            anim.shown_since = now;
            // A change of an earlier showing is not this one's to tell.
            anim.delta = 0.0f;
        }
        anim.visible_until = std::max(anim.visible_until, until);
    }
}

void reset_meter_animation() {
    for (MeterAnim& anim : s_meter_anim) anim = {};
}

float shown_value(const MeterAnim& anim, uint64_t now) {
    if (now >= anim.changed_at + static_cast<uint64_t>(glide_ms)) return anim.latest;
    // Halfway, at 350 ms, 0.5 cubed leaves an eighth of the way: from 40 to 60 the meter shows
    // 57.5.
    float remaining = 1.0f - static_cast<float>(now - anim.changed_at) / glide_ms;
    return anim.latest + (anim.from_value - anim.latest) * remaining * remaining * remaining;
}

bool delta_shown(const MeterAnim& anim, uint64_t now) {
    // Changes that cancel out, such as +3 and then -3, leave nothing to tell.
    return now < anim.visible_until && std::fabs(anim.delta) >= 0.05f;
}

uint32_t bar_colour(const MeterAnim& anim, uint32_t level_colour, uint64_t now) {
    if (!settings.flash) return level_colour;
    double k = 0.0;
    if (anim.latest != anim.from_value && now < anim.changed_at + flash_ms) {
        // The squared sine peaks at 300, 900 and 1500 ms and is back at zero at 1800, so the flash
        // ends without a jump.
        double pulse = std::sin(std::numbers::pi * static_cast<double>(now - anim.changed_at) /
                                flash_pulse_ms);
        k = pulse * pulse;
    }
    const auto& flash_colour = flash_colours[std::clamp<int>(settings.colours, 0, 1)];
    // Goes by the latest change, not by the sum in delta: +5 and, once that has settled, -2 flash
    // as a fall while the change text still tells +3.
    uint32_t flash = anim.latest > anim.from_value ? flash_colour.rise : flash_colour.fall;
    uint32_t colour = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        double c = (level_colour >> shift) & 0xFF;
        double f = (flash >> shift) & 0xFF;
        auto channel = static_cast<uint32_t>(c + (f - c) * k + 0.5);
        colour |= std::min<uint32_t>(channel, 0xFF) << shift;
    }
    return colour;
}

VisibleMeters visible_meters(uint64_t now, MenuView menu) {
    VisibleMeters visible{};
    int on_show = menu.open ? menu.shown_character : story.current.character;
    for (int id = 0; id < score_count; ++id) {
        DisplayMode mode = display_mode_of(id);
        if (id != score_relationship && settings.characters == characters_current && id != on_show)
            continue;
        const MeterAnim& anim = meter_anim[id];
        if (!anim.has_value || mode == display_off) continue;
        float opacity = 1.0f;
        if (mode != display_on && !menu.open) {
            if (now >= anim.visible_until) continue;
            float fade_in =
                (static_cast<float>(now - anim.shown_since) + fade_in_head_start_ms) / fade_in_ms;
            // The check above keeps this unsigned subtraction from wrapping. With 250 ms left the
            // meter stands at half opacity.
            float fade_out = static_cast<float>(anim.visible_until - now) / fade_out_ms;
            opacity = std::min({1.0f, fade_in, fade_out});
            if (opacity <= 0.0f) continue;
        }
        visible.meters[visible.count++] = {id, opacity};
    }
    return visible;
}
