#pragma once
// The only code that writes scores to the game: the player's requests, applied once no new
// one has come for 400 ms, and the locks, which put a score back when the game moved it.
// The saves are copied before the first write of a loaded story. A profile's write is read
// back (a change's at once, a lock's at the next poll): when the game kept none of three in a
// row, nothing is written again in that story. Script thread only.

#include "story/score_model.h"
#include "text/texts.h"

#include <cstdint>

// What belongs to the loaded story's changes; owned by score_changes.cpp.
struct ChangeState {
    float held[score_count]; // what a lock holds
    bool pending[score_count];
    float pending_value[score_count];
    uint64_t pending_since; // tick of the latest change request
    bool backup_done;       // the saves were copied for this story
    // A lock wrote a profile at the last poll, this value: the next poll's reading tells
    // whether the game kept it.
    bool lock_to_check[score_count];
    float lock_written[score_count];
    int unkept_in_a_row; // profile writes the game did not keep, since the last it kept
    int unkept_score;    // the ScoreId of the latest of them
    bool writes_stopped; // three in a row: no score is written again in this story
    // The last copy of the saves failed on two saves of one name but for its capitals.
    bool names_differ_in_case;
};
extern const ChangeState& change_state;

// Which scores the game lets us write; learnt once at start from the natives it offers.
struct ScoreWriters {
    bool profile;
    bool relationship;
};

// Records a request for score `id` to become `value`; one equal to the score withdraws it.
void request_target(int id, float value, uint64_t now);
// A step to the next whole number (step -1 or +1) from the shown value.
void request_step(int id, int step, uint64_t now);
// A jump to the neighbouring level's target from the shown value.
void request_jump(int id, int step, uint64_t now);
// Switches the lock of `id` on or off, holding the current score. The caller saves the
// settings.
void set_lock(int id, bool on);
// Requests the scores at load for every score that is not frozen, while a story is loaded.
// False when nothing differed from them: there was nothing to undo.
bool request_undo(uint64_t now);

// The value a score shows: its request while one waits, else the current score.
float shown_score(int id);
// A profile of 3 or more warnings, or the relationship while the story locks it.
bool score_is_frozen(const ScoreReading& reading, int id);
// What the menus say of a profile's write that the game did not keep: "The game did not keep
// the change: Jason's profile stays at 3.", with what the game holds.
FilledText unkept_change_text(int id, float kept);
// Once writes stopped, why: the text above for the latest profile not kept, at its score now.
FilledText writes_stopped_text();

// A load was confirmed with these scores: every lock holds them from now on.
void hold_scores_of_load(const ScoreReading& reading);

// What applying the requests came to: the message line's new text, and the scores read after
// the writes when they could be read.
struct ChangeOutcome {
    bool applied;      // the requests were due and are used up; the rest is meaningless otherwise
    char message[256]; // two lines of 66 characters, in any script
    bool has_reading;
    ScoreReading reading;
};
// Once per frame: applies the waiting requests once 400 ms have passed since the latest (all
// of them are used up, whatever happens).
ChangeOutcome apply_due_changes(uint64_t now, ScoreWriters writers);

// First reads what the game kept of the locks' writes of the last poll; then puts locked
// scores back where their lock holds them and writes into `reading` what it set. Called by
// the frame with each good reading while a story is loaded. Answers the message line's new
// text, or null to leave it.
const char* enforce_locks(ScoreReading& reading, ScoreWriters writers);

// The backup the player asks for, whatever the first change's gate and backup= say, and with
// no story too: labelled "made from the menu" and locked. The story counts as backed up, so
// that its first change makes no second copy. `name` gets the backup's; false when the copy
// failed (the log says why).
bool back_up_now(std::string& name);
// What the message line says of a copy that just failed: that two saves must be told apart by
// more than their capitals, or else `otherwise`.
const char* failed_backup_text(TextId otherwise);

// Forgets the requests and the backup of the story; with the story's reset, at script start
// and in tests.
void reset_score_changes();
