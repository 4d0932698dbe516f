#include "menu/score_changes.h"

#include "backup/backup.h"
#include "host/log.h"
#include "host/natives.h"
#include "host/script.h"
#include "menu/input.h"
#include "meters/draw.h"
#include "meters/meter_animation.h"
#include "settings/settings.h"
#include "story/poll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr const char* score_names[] = {"Jason", "Lucia", "relationship"};
constexpr float relationship_off_by = 0.6f; // more than rounding to a whole number can move it

bool can_write(int id) {
    return id == score_relationship ? can_set_relationship : can_set_profile;
}

// The saves are copied once per loaded story, before its first write; answers whether the
// write may go ahead. `made` tells whether this call made the copy.
bool backup_before_first_write(bool& made, std::string& name) {
    made = false;
    if (!settings.backup || story.backup_done) return true;
    if (!backup_saves(name)) {
        log_message("backup failed: no change");
        return false;
    }
    story.backup_done = true;
    made = true;
    log_message("saves copied to backups\\%s", name.c_str());
    return true;
}

} // namespace

float shown_score(int id) {
    return story.pending[id] ? story.pending_value[id] : story.current.score[id];
}

bool score_is_frozen(const ScoreReading& reading, int id) {
    return id == score_relationship ? reading.story_locked : is_irredeemable(reading, id);
}

void request_target(int id, float value, uint64_t now) {
    if (same_score(value, story.current.score[id])) {
        story.pending[id] = false;
    } else {
        story.pending[id] = true;
        story.pending_value[id] = value;
    }
    story.pending_since = now;
}

void request_step(int id, int step, uint64_t now) {
    request_target(id, step_value(scale_of(id), shown_score(id), step), now);
}

void request_jump(int id, int step, uint64_t now) {
    request_target(id, jump_level(scale_of(id), shown_score(id), step), now);
}

void toggle_lock(int id) {
    story.held[id] = story.current.score[id];
    settings.lock[id] = settings.lock[id] ? 0 : 1;
}

void request_undo(uint64_t now) {
    bool any = false;
    for (int id = 0; id < score_count; ++id) {
        if (score_is_frozen(story.current, id)) continue;
        if (same_score(story.at_load.score[id], story.current.score[id])) {
            story.pending[id] = false;
        } else {
            story.pending[id] = true;
            story.pending_value[id] = story.at_load.score[id];
            any = true;
        }
        story.pending_since = now;
    }
    set_menu_message(any ? "" : "Nothing to undo: the scores are as they were at load.");
}

void apply_pending_changes() {
    bool requested[score_count];
    float values[score_count];
    for (int id = 0; id < score_count; ++id) {
        requested[id] = story.pending[id];
        values[id] = story.pending_value[id];
        story.pending[id] = false;
        story.pending_value[id] = 0.0f;
    }
    story.pending_since = 0;

    ScoreReading reading{};
    bool same_story = story.loaded &&
                      result_int(call_native(native_character_token)) == story.character_token &&
                      read_scores(reading);
    if (!same_story) {
        set_menu_message("The game is loading. Nothing changed.");
        return;
    }

    bool backup_made = false;
    std::string backup_name;
    if (!backup_before_first_write(backup_made, backup_name)) {
        set_menu_message("The copy of your saves failed, so nothing changed. See \"saves\" in "
                         "the README.");
        return;
    }

    char note[128] = "";
    for (int id = 0; id < score_count; ++id) {
        if (!requested[id] || score_is_frozen(reading, id)) continue;
        const ScoreScale& scale = scale_of(id);
        float value = std::clamp(values[id], scale.min, scale.max);
        if (!can_write(id)) {
            std::snprintf(note, sizeof note, "This game version has no function for this change.");
            continue;
        }
        float written = write_score(id, value);
        story.held[id] = written;
        if (std::fabs(written - value) > relationship_off_by)
            std::snprintf(note, sizeof note, "The story keeps the relationship at %s for now.",
                          format_score(written, false).text);
        log_message("menu: %s was %.1f, asked for %.1f", score_names[id], reading.score[id], value);
    }

    if (note[0])
        set_menu_message(note);
    else if (backup_made)
        set_menu_message(
            ("Changed. Your saves were copied first: backup " + backup_name + ".").c_str());
    else
        set_menu_message("");

    ScoreReading after{};
    if (read_scores(after)) update_meters(after);
}

void enforce_locks(ScoreReading& reading) {
    for (int id = 0; id < score_count; ++id) {
        if (!settings.lock[id] || story.pending[id] || !can_write(id)) continue;
        if (score_is_frozen(reading, id) || same_score(reading.score[id], story.held[id])) continue;
        bool backup_made = false;
        std::string backup_name;
        if (!backup_before_first_write(backup_made, backup_name)) {
            // Off in memory only; the file shows it on until the settings are next saved.
            settings.lock[id] = 0;
            set_menu_message("The copy of your saves failed, so the lock is off. See \"saves\" in "
                             "the README.");
            continue;
        }
        float written = write_score(id, story.held[id]);
        log_message("lock: %s was %.1f, set to %.1f", score_names[id], reading.score[id], written);
        story.held[id] = written;
        reading.score[id] = written;
    }
}

float write_score(int id, float value) {
    if (id != score_relationship) {
        uint64_t arguments[] = {u32_argument(id == score_jason ? jason_id : lucia_id),
                                float_argument(value)};
        call_native(native_profile_set, arguments, 2);
        return value;
    }
    auto whole = static_cast<int32_t>(std::round(value));
    uint64_t arguments[] = {signed_argument(whole), 0};
    call_native(native_relationship_set, arguments, 2);
    float held = result_float(call_native(native_relationship_get));
    int level = level_of(relationship_scale, held);
    if (level != result_int(call_native(native_relationship_level_get)))
        call_native(native_relationship_level_set, u32_argument(static_cast<uint32_t>(level)));
    return held;
}
