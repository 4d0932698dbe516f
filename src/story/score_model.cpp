/*
 * Places scores on their scales: which level a value falls in, its label, and where a jump or a
 * step takes it. The functions get their scale from the caller or through scale_of.
 * set_relationship_levels rewrites the shared relationship scale in place, so later calls use the
 * new starts at once.
 */
#include "story/score_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// With strict_above set, -71 itself still belongs to the lowest level, so the targets lie inside
// their levels rather than on the starts.
const ScoreScale profile_scale = {
    TextId::meter_profile,
    -100.0f,
    10.0f,
    {-100.0f, -71.0f, -41.0f, -11.0f},
    true,
    {-85.0f, -55.0f, -25.0f, 0.0f},
    {TextId::level_psychopathic, TextId::level_ruthless, TextId::level_hardened,
     TextId::level_professional},
    {0x8E8FBCFF, 0xAA5DD4FF, 0xFFC289FF, 0xFFDE98FF},
};

namespace {
ScoreScale s_relationship_scale = {
    TextId::meter_relationship,
    0.0f,
    100.0f,
    {0.0f, 21.0f, 61.0f, 86.0f},
    false,
    {0.0f, 21.0f, 61.0f, 86.0f},
    {TextId::level_running_on_empty, TextId::level_partners_in_crime, TextId::level_crazy_in_love,
     TextId::level_hot_together},
    {0x7FA3D9FF, 0xB58CF0FF, 0xFF7FB8FF, 0xFF3C96FF},
};
} // namespace
const ScoreScale& relationship_scale = s_relationship_scale;

void set_relationship_levels(const float (&starts)[4]) {
    for (int level = 0; level < 4; ++level) {
        s_relationship_scale.level_start[level] = starts[level];
        s_relationship_scale.level_target[level] = starts[level];
    }
}

// Compares the bits of the floats, so the smallest change counts.
bool same_reading(const ScoreReading& a, const ScoreReading& b) {
    return std::memcmp(a.score, b.score, sizeof a.score) == 0 &&
           std::memcmp(a.warnings, b.warnings, sizeof a.warnings) == 0 &&
           a.character == b.character && a.story_locked == b.story_locked;
}

const ScoreScale& scale_of(int id) {
    return id == score_relationship ? relationship_scale : profile_scale;
}

// Tests from the top, so the starts have to ascend; a value that passes none is level 0.
int level_of(const ScoreScale& scale, float value) {
    for (int level = 3; level > 0; --level) {
        float start = scale.level_start[level];
        if (scale.strict_above ? value > start : value >= start) return level;
    }
    return 0;
}

// The id test comes first because warnings is filled for the two characters only.
bool is_irredeemable(const ScoreReading& reading, int id) {
    return (id == score_jason || id == score_lucia) && reading.warnings[id] >= 3;
}

const char* level_label(int id, const ScoreReading& reading, float value) {
    if (is_irredeemable(reading, id)) return text(TextId::level_irredeemable);
    const ScoreScale& scale = scale_of(id);
    return text(scale.level_name[level_of(scale, value)]);
}

float jump_level(const ScoreScale& scale, float value, int step) {
    int level = level_of(scale, value) + step;
    if (level < 0 || level > 3) return value;
    return scale.level_target[level];
}

// Up from 42.3 gives 43 and down gives 42; from 42 they give 43 and 41.
float step_value(const ScoreScale& scale, float value, int step) {
    // The 0.001 makes a whole value move by a full unit rather than stay where it is.
    float next = step > 0 ? std::floor(value + 0.001f) + 1.0f : std::ceil(value - 0.001f) - 1.0f;
    return std::clamp(next, scale.min, scale.max);
}

bool same_score(float a, float b) {
    return std::fabs(a - b) < 0.05f;
}
