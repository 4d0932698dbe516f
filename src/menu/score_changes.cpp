/*
 * Collects requests for the three scores, writes them together once none has come for
 * change_delay_ms, and puts locked scores back when a reading differs from what their lock holds.
 * The request functions only fill s_changes. apply_due_changes empties it, checks that the same
 * story is still loaded, has the saves copied if that is due and writes through write_score;
 * enforce_locks uses the same backup step and the same write. The held values join the two paths:
 * each write updates them, so a lock guards the value last written.
 */
#include "menu/score_changes.h"

#include "backup/backup.h"
#include "host/log.h"
#include "host/natives.h"
#include "meters/draw.h"
#include "settings/settings.h"
#include "story/poll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {
ChangeState s_changes;
} // namespace
const ChangeState& change_state = s_changes;

namespace {

// Indexed by score id, for the log lines.
constexpr const char* score_names[] = {"Jason", "Lucia", "relationship"};
constexpr float relationship_off_by = 0.6f; // more than rounding to a whole number can move it
constexpr uint64_t change_delay_ms = 400;

// The two profiles share one flag; the relationship has its own.
bool can_write(int id, ScoreWriters writers) {
    return id == score_relationship ? writers.relationship : writers.profile;
}

// Drops the requests and their time only. The held values and backup_done must outlive them.
void clear_requests() {
    for (int id = 0; id < score_count; ++id) {
        s_changes.pending[id] = false;
        s_changes.pending_value[id] = 0.0f;
    }
    s_changes.pending_since = 0;
}

// The saves are copied once per loaded story, before its first write; answers whether the
// write may go ahead. `made` tells whether this call made the copy.
bool backup_before_first_write(bool& made, std::string& name) {
    made = false;
    // With backups switched off, or a copy already made for this story, the write goes ahead and
    // `made` stays false, so no message speaks of a copy.
    if (!settings.backup || s_changes.backup_done) return true;
    Path saves_folder;
    if (!backup_saves(name, &saves_folder)) {
        log_message("backup failed: no change");
        return false;
    }
    // Set only after a copy succeeded; after a failure the next write tries again.
    s_changes.backup_done = true;
    made = true;
    // Whoever puts a backup back needs to know where it came from.
    log_message("saves folder: %s", utf8_text(saves_folder).c_str());
    log_message("saves copied to backups\\%s", name.c_str());
    return true;
}

} // namespace

float shown_score(int id) {
    return s_changes.pending[id] ? s_changes.pending_value[id] : story.current.score[id];
}

bool score_is_frozen(const ScoreReading& reading, int id) {
    return id == score_relationship ? reading.story_locked : is_irredeemable(reading, id);
}

const char* frozen_message(int id) {
    return id == score_relationship
               ? "The story locked the relationship. The mod leaves it as it is."
               : "This profile is Irredeemable. The mod leaves it as it is.";
}

void request_target(int id, float value, uint64_t now) {
    if (same_score(value, story.current.score[id])) {
        s_changes.pending[id] = false;
    } else {
        s_changes.pending[id] = true;
        s_changes.pending_value[id] = value;
    }
    // One time serves all three scores, and a withdrawn request restarts it too. A request at 1000
    // ms and one for another score at 1300 ms are both due from 1700 ms on.
    s_changes.pending_since = now;
}

void request_step(int id, int step, uint64_t now) {
    // Starting from the shown value lets quick presses add up: from 50, three steps up ask for 51,
    // 52 and 53, and only 53 is written.
    request_target(id, step_value(scale_of(id), shown_score(id), step), now);
}

void request_jump(int id, int step, uint64_t now) {
    request_target(id, jump_level(scale_of(id), shown_score(id), step), now);
}

void set_lock(int id, bool on) {
    // Without this, a lock switched on now would pull the score back to an older held value. It
    // takes the game's score, not a waiting request; once that request is written,
    // apply_due_changes moves the held value to it.
    s_changes.held[id] = story.current.score[id];
    set_lock_setting(id, on);
}

bool request_undo(uint64_t now) {
    bool any = false;
    for (int id = 0; id < score_count; ++id) {
        if (score_is_frozen(story.current, id)) continue;
        if (same_score(story.at_load.score[id], story.current.score[id])) {
            // The score is already where undo would put it, so a request still waiting for it is
            // dropped instead.
            s_changes.pending[id] = false;
        } else {
            s_changes.pending[id] = true;
            s_changes.pending_value[id] = story.at_load.score[id];
            any = true;
        }
        s_changes.pending_since = now;
    }
    return any;
}

void hold_scores(const ScoreReading& reading) {
    // Taken for all three scores, locked or not, so that a lock does not compare with values held
    // before this reading.
    for (int id = 0; id < score_count; ++id) s_changes.held[id] = reading.score[id];
}

ChangeOutcome apply_due_changes(uint64_t now, ScoreWriters writers) {
    ChangeOutcome outcome{};
    bool any_pending = s_changes.pending[0] || s_changes.pending[1] || s_changes.pending[2];
    if (!any_pending || now < s_changes.pending_since + change_delay_ms) return outcome;
    outcome.applied = true;

    bool requested[score_count];
    float values[score_count];
    for (int id = 0; id < score_count; ++id) {
        // Copied out and cleared before the checks, so each return below leaves nothing waiting
        // and a failed change is not tried again on the next call.
        requested[id] = s_changes.pending[id];
        values[id] = s_changes.pending_value[id];
    }
    clear_requests();

    ScoreReading reading{};
    // Another story may have been loaded during the wait. The order matters: the scores are read
    // only once the character token matches, and the loop below relies on this fresh reading.
    bool same_story = story.loaded &&
                      result_int(call_native(native_character_token)) == story.character_token &&
                      read_scores(reading);
    if (!same_story) {
        std::snprintf(outcome.message, sizeof outcome.message,
                      "The game is loading. Nothing changed.");
        return outcome;
    }

    bool backup_made = false;
    std::string backup_name;
    if (!backup_before_first_write(backup_made, backup_name)) {
        std::snprintf(outcome.message, sizeof outcome.message,
                      "The copy of your saves failed, so nothing changed. See \"saves\" in "
                      "the README.");
        return outcome;
    }

    char note[128] = "";
    for (int id = 0; id < score_count; ++id) {
        // Judged by the fresh reading, since the story may have frozen the score after the request
        // was made.
        if (!requested[id] || score_is_frozen(reading, id)) continue;
        const ScoreScale& scale = scale_of(id);
        float value = std::clamp(values[id], scale.min, scale.max);
        if (!can_write(id, writers)) {
            std::snprintf(note, sizeof note, "This game version has no function for this change.");
            // Only this score is given up; the others are still written.
            continue;
        }
        float written = write_score(id, value);
        // Moves the lock along with the player's change; otherwise enforce_locks would undo it at
        // the next reading.
        s_changes.held[id] = written;
        // Rounding moves a value by at most 0.5: asked for 12.5, the game holds 13 and no note is
        // due. If it holds 10 instead, the gap is 2.5 and the player is told. A profile cannot get
        // here, as write_score answers the value it was given.
        if (std::fabs(written - value) > relationship_off_by)
            std::snprintf(note, sizeof note, "The story keeps the relationship at %s for now.",
                          format_score(written, false).text);
        log_message("menu: %s was %s, asked for %s", score_names[id],
                    decimal_text(reading.score[id], 1).text, decimal_text(value, 1).text);
    }

    // A note about a change that did not work out as asked matters more than the news of the
    // backup, and the message line has room for one.
    if (note[0])
        std::snprintf(outcome.message, sizeof outcome.message, "%s", note);
    else if (backup_made)
        std::snprintf(outcome.message, sizeof outcome.message,
                      "Changed. Your saves were copied first: backup %s.", backup_name.c_str());
    // Read again after the writes, so the caller gets the scores as the game now has them.
    outcome.has_reading = read_scores(outcome.reading);
    return outcome;
}

const char* enforce_locks(ScoreReading& reading, ScoreWriters writers) {
    const char* message = nullptr;
    for (int id = 0; id < score_count; ++id) {
        // A waiting request goes before the lock, which would otherwise pull against the player's
        // own change.
        if (!settings.lock[id] || s_changes.pending[id] || !can_write(id, writers)) continue;
        if (score_is_frozen(reading, id) || same_score(reading.score[id], s_changes.held[id]))
            continue;
        bool backup_made = false;
        std::string backup_name;
        if (!backup_before_first_write(backup_made, backup_name)) {
            // Off in memory only; the file shows it on until the settings are next saved.
            set_lock_setting(id, false);
            message = "The copy of your saves failed, so the lock is off. See \"saves\" in the "
                      "README.";
            continue;
        }
        float written = write_score(id, s_changes.held[id]);
        log_message("lock: %s was %s, set to %s", score_names[id],
                    decimal_text(reading.score[id], 1).text, decimal_text(written, 1).text);
        // Holds what the game accepted, not what was asked. If the game keeps 13 for a held 12.5,
        // holding on to 12.5 could make the lock write again at each reading.
        s_changes.held[id] = written;
        reading.score[id] = written;
    }
    return message;
}

void reset_score_changes() {
    // What the locks hold stays: the next load sets it anew before any lock reads it.
    float held[score_count];
    std::copy(std::begin(s_changes.held), std::end(s_changes.held), held);
    // Also clears backup_done, so the next story gets its own copy before its first write.
    s_changes = {};
    std::copy(std::begin(held), std::end(held), s_changes.held);
}

float write_score(int id, float value) {
    if (id != score_relationship) {
        uint64_t arguments[] = {u32_argument(id == score_jason ? jason_id : lucia_id),
                                float_argument(value)};
        call_native(native_profile_set, arguments, 2);
        return value;
    }
    // The relationship is set as a whole number, halves rounded away from zero: 12.5 becomes 13.
    auto whole = static_cast<int32_t>(std::round(value));
    uint64_t arguments[] = {signed_argument(whole), 0};
    call_native(native_relationship_set, arguments, 2);
    bool faulted = false;
    float held = result_float(call_native(native_relationship_get, nullptr, 0, &faulted));
    // What the game holds is not known now: the lock keeps what was asked for, and no level
    // is written from a value that was never read.
    if (faulted) return value;
    // Worked out from the value read back, so the level fits the score the game really holds, even
    // when that is not the one asked for.
    int level = level_of(relationship_scale, held);
    int32_t game_level =
        result_int(call_native(native_relationship_level_get, nullptr, 0, &faulted));
    // The level is written only when it was read and differs. If that read failed, it is left
    // alone and the score read before is still answered.
    if (!faulted && level != game_level)
        call_native(native_relationship_level_set, u32_argument(static_cast<uint32_t>(level)));
    return held;
}
