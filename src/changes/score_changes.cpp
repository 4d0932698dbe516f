#include "changes/score_changes.h"

#include "backup/backup.h"
#include "host/host_api.h"
#include "host/log.h"
#include "host/natives.h"
#include "settings/settings.h"
#include "story/poll.h"
#include "text/text.h"
#include "text/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {
ChangeState s_change_state;
} // namespace
const ChangeState& change_state = s_change_state;

namespace {

constexpr const char* score_names[] = {"Jason", "Lucia", "relationship"};
// A score written that reads back further off than this was moved by the story: more than the
// relationship's rounding to a whole number can move it.
constexpr float kept_by_the_story_beyond = 0.6f;
constexpr uint64_t change_delay_ms = 400;
// Writes in a row that the game did not keep before nothing more is written.
constexpr int unkept_writes_for_stop = 3;

// Writes one score to the game; answers the value the game holds afterwards, or `value` when
// the read-back faulted. Only the requests and the locks call it, behind the backup's gate.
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
    bool faulted = false;
    float held = result_float(call_native(native_relationship_get, nullptr, 0, &faulted));
    // What the game holds is not known now: the lock keeps what was asked for, and no level
    // is written from a value that was never read.
    if (faulted) return value;
    int level = level_of(relationship_scale, held);
    int32_t game_level =
        result_int(call_native(native_relationship_level_get, nullptr, 0, &faulted));
    if (!faulted && level != game_level)
        call_native(native_relationship_level_set, u32_argument(static_cast<uint32_t>(level)));
    return held;
}

// Whether the game kept a profile's write of `asked`, now reading `kept`: it did within
// same_score's 0.05. A write not kept is logged and counted, and the third in a row stops the
// writes of the story; one kept starts the count anew. The relationship is never counted: the
// story holds it on purpose, and says so.
bool game_kept(int id, float asked, float kept) {
    if (id == score_relationship) return true;
    if (same_score(kept, asked)) {
        s_change_state.unkept_in_a_row = 0;
        return true;
    }
    log_message("write: %s asked for %s, the game kept %s", score_names[id],
                decimal_text(asked, 1).text, decimal_text(kept, 1).text);
    s_change_state.unkept_score = id;
    if (++s_change_state.unkept_in_a_row >= unkept_writes_for_stop &&
        !s_change_state.writes_stopped) {
        s_change_state.writes_stopped = true;
        log_message("writes stopped: the game kept none of the last three");
        host_api.showNotification(text(TextId::notification_writes_stopped));
    }
    return false;
}

bool can_write(int id, ScoreWriters writers) {
    return id == score_relationship ? writers.relationship : writers.profile;
}

void clear_requests() {
    for (int id = 0; id < score_count; ++id) {
        s_change_state.pending[id] = false;
        s_change_state.pending_value[id] = 0.0f;
    }
    s_change_state.pending_since = 0;
}

struct BackupGate {
    bool may_write; // the saves were copied for this story, now or before, or need no copy
    bool made;      // this call made the copy, named `name`
    std::string name;
};

// Copies the saves now, with `marks`, and says so in the log; false when it failed (the log has
// why). The story counts as backed up from then on.
bool back_up(std::string& name, const BackupMarks& marks) {
    Path saves_folder;
    BackupSummary summary{};
    BackupRefusal refusal;
    bool made = backup_saves(name, &saves_folder, &summary, marks, &refusal);
    s_change_state.names_differ_in_case = !made && refusal == BackupRefusal::names_differ_in_case;
    if (!made) return false;
    s_change_state.backup_done = true;
    // Whoever puts a backup back needs to know where it came from.
    log_message("saves folder: %s", utf8_text(saves_folder.native()).c_str());
    log_message("saves copied to %s%s", summary.name.c_str(),
                summary.first_gone ? "; the first backup of these saves, from before any change, "
                                     "is no longer in the backups folder: this one is not marked "
                                     "first"
                                   : "");
    // How much this backup and all of them take, for a player who wonders where the disk went.
    std::string linked;
    if (summary.linked.files > 0)
        linked = std::string("; linked ") + std::to_string(summary.linked.files) +
                 " unchanged file" + (summary.linked.files == 1 ? "" : "s") + ", " +
                 megabytes_text(summary.linked.bytes).text + " MB";
    log_message("copied %d file%s, %s MB%s; %d backup%s %s %s MB", summary.files,
                summary.files == 1 ? "" : "s", megabytes_text(summary.bytes).text, linked.c_str(),
                summary.all.count, summary.all.count == 1 ? "" : "s",
                summary.all.count == 1 ? "holds" : "hold", megabytes_text(summary.all.bytes).text);
    return true;
}

// The saves are copied once per loaded story, before its first write.
BackupGate backup_before_first_write() {
    BackupGate gate{true, false, {}};
    if (!settings.backup || s_change_state.backup_done) return gate;
    if (!back_up(gate.name, {})) {
        log_message("backup failed: no change");
        gate.may_write = false;
        return gate;
    }
    gate.made = true;
    return gate;
}

// The requests as they stood when they fell due.
struct DueRequests {
    bool requested[score_count];
    float values[score_count];
};

bool requests_are_due(uint64_t now) {
    bool any_pending =
        s_change_state.pending[0] || s_change_state.pending[1] || s_change_state.pending[2];
    return any_pending && now >= s_change_state.pending_since + change_delay_ms;
}

// Takes the waiting requests out of the state: whatever happens to them, they are used up.
DueRequests take_due_requests() {
    DueRequests due;
    for (int id = 0; id < score_count; ++id) {
        due.requested[id] = s_change_state.pending[id];
        due.values[id] = s_change_state.pending_value[id];
    }
    clear_requests();
    return due;
}

// The story the requests were made in is still loaded, with the same character, and every
// score reads afresh into `reading`.
bool same_story_reads_again(ScoreReading& reading) {
    return story.loaded &&
           result_int(call_native(native_character_token)) == story.character_token &&
           read_scores(reading);
}

// What the requests wrote: by score, the value written, as write_score answered it.
struct Written {
    bool wrote[score_count];
    float value[score_count];
};

// Writes each due request that the story and the game let us write, clamped to its scale.
// Leaves the note for the message line in `note`, empty when there is none.
Written write_due_requests(const DueRequests& due, const ScoreReading& reading,
                           ScoreWriters writers, char (&note)[256]) {
    Written written{};
    for (int id = 0; id < score_count; ++id) {
        if (!due.requested[id] || score_is_frozen(reading, id)) continue;
        const ScoreScale& scale = scale_of(id);
        float value = std::clamp(due.values[id], scale.min, scale.max);
        if (!can_write(id, writers)) {
            copy_text(note, text(TextId::message_no_function));
            continue;
        }
        float w = write_score(id, value);
        s_change_state.held[id] = w;
        // This write decides what the game keeps now, not the lock's of the last poll.
        s_change_state.lock_to_check[id] = false;
        written.wrote[id] = true;
        written.value[id] = w;
        if (std::fabs(w - value) > kept_by_the_story_beyond)
            copy_text(note, filled(TextId::message_story_keeps_relationship,
                                   {"value", format_score(w, false).text})
                                .text);
        log_message("menu: %s was %s, asked for %s", score_names[id],
                    decimal_text(reading.score[id], 1).text, decimal_text(value, 1).text);
    }
    return written;
}

} // namespace

float shown_score(int id) {
    return s_change_state.pending[id] ? s_change_state.pending_value[id] : story.current.score[id];
}

bool score_is_frozen(const ScoreReading& reading, int id) {
    return id == score_relationship ? reading.story_locked : is_irredeemable(reading, id);
}

FilledText unkept_change_text(int id, float kept) {
    auto value = format_score(kept, false);
    Placeholder values[] = {
        {"name", text(id == score_jason ? TextId::name_jason_profile : TextId::name_lucia_profile)},
        {"value", value.text}};
    return filled(TextId::message_change_not_kept, values, std::size(values));
}

FilledText writes_stopped_text() {
    int id = s_change_state.unkept_score;
    return unkept_change_text(id, story.current.score[id]);
}

void request_target(int id, float value, uint64_t now) {
    if (same_score(value, story.current.score[id])) {
        s_change_state.pending[id] = false;
    } else {
        s_change_state.pending[id] = true;
        s_change_state.pending_value[id] = value;
    }
    s_change_state.pending_since = now;
}

void request_step(int id, int step, uint64_t now) {
    request_target(id, step_value(scale_of(id), shown_score(id), step), now);
}

void request_jump(int id, int step, uint64_t now) {
    request_target(id, jump_level(scale_of(id), shown_score(id), step), now);
}

void set_lock(int id, bool on) {
    s_change_state.held[id] = story.current.score[id];
    set_lock_setting(id, on);
}

bool request_undo(uint64_t now) {
    bool any = false;
    for (int id = 0; id < score_count; ++id) {
        if (score_is_frozen(story.current, id)) continue;
        if (same_score(story.at_load.score[id], story.current.score[id])) {
            s_change_state.pending[id] = false;
        } else {
            s_change_state.pending[id] = true;
            s_change_state.pending_value[id] = story.at_load.score[id];
            any = true;
        }
        s_change_state.pending_since = now;
    }
    return any;
}

void hold_scores_of_load(const ScoreReading& reading) {
    for (int id = 0; id < score_count; ++id) s_change_state.held[id] = reading.score[id];
}

ChangeOutcome apply_due_changes(uint64_t now, ScoreWriters writers) {
    ChangeOutcome outcome{};
    if (!requests_are_due(now)) return outcome;
    outcome.applied = true;
    DueRequests due = take_due_requests();

    ScoreReading reading{};
    if (!same_story_reads_again(reading)) {
        copy_text(outcome.message, text(TextId::message_game_loading));
        return outcome;
    }
    // Requests made before the third write that the game did not keep.
    if (s_change_state.writes_stopped) {
        copy_text(outcome.message, writes_stopped_text().text);
        return outcome;
    }
    BackupGate backup = backup_before_first_write();
    if (!backup.may_write) {
        copy_text(outcome.message, failed_backup_text(TextId::message_backup_failed));
        return outcome;
    }

    char note[256] = "";
    Written written = write_due_requests(due, reading, writers, note);
    outcome.has_reading = read_scores(outcome.reading);
    // What the game holds now says whether it kept each profile's change; the first it did not
    // keep is the message, over any other.
    bool unkept = false;
    for (int id = 0; id < score_count && outcome.has_reading; ++id) {
        if (!written.wrote[id] || game_kept(id, written.value[id], outcome.reading.score[id]))
            continue;
        if (!unkept) copy_text(note, unkept_change_text(id, outcome.reading.score[id]).text);
        unkept = true;
    }
    if (note[0])
        copy_text(outcome.message, note);
    else if (backup.made)
        copy_text(outcome.message,
                  filled(TextId::message_changed_after_backup, {"name", backup.name.c_str()}).text);
    return outcome;
}

const char* enforce_locks(ScoreReading& reading, ScoreWriters writers) {
    for (int id = 0; id < score_count; ++id) {
        if (!s_change_state.lock_to_check[id]) continue;
        s_change_state.lock_to_check[id] = false;
        game_kept(id, s_change_state.lock_written[id], reading.score[id]);
    }
    const char* message = nullptr;
    for (int id = 0; id < score_count && !s_change_state.writes_stopped; ++id) {
        if (!settings.lock[id] || s_change_state.pending[id] || !can_write(id, writers)) continue;
        if (score_is_frozen(reading, id) || same_score(reading.score[id], s_change_state.held[id]))
            continue;
        if (!backup_before_first_write().may_write) {
            // Off in memory only; the file shows it on until the settings are next saved.
            set_lock_setting(id, false);
            message = text(TextId::message_lock_off_backup_failed);
            continue;
        }
        float written = write_score(id, s_change_state.held[id]);
        log_message("lock: %s was %s, set to %s", score_names[id],
                    decimal_text(reading.score[id], 1).text, decimal_text(written, 1).text);
        s_change_state.held[id] = written;
        s_change_state.lock_to_check[id] = id != score_relationship;
        s_change_state.lock_written[id] = written;
        reading.score[id] = written;
    }
    return message;
}

bool back_up_now(std::string& name) {
    bool made = back_up(name, {"made from the menu", true});
    if (!made) log_message("backup failed");
    return made;
}

const char* failed_backup_text(TextId otherwise) {
    return text(s_change_state.names_differ_in_case ? TextId::message_saves_differ_in_case
                                                    : otherwise);
}

void reset_score_changes() {
    // What the locks hold stays: the next load sets it anew before any lock reads it.
    float held[score_count];
    std::copy(std::begin(s_change_state.held), std::end(s_change_state.held), held);
    s_change_state = {};
    std::copy(std::begin(held), std::end(held), s_change_state.held);
}
