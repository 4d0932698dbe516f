#pragma once
// What the player asks of the scores, from either menu: each request checked once (a story
// loaded, a score the story does not hold, something to undo) and handed to the changes. The
// message line that both menus show lives here too. Script thread only.

#include "host/score_id.h"
#include "text/texts.h"

#include <cstdint>
#include <optional>

enum class ScoreRequest {
    look,   // asks for nothing: only says why the score cannot change now, when it cannot
    step,   // to the next whole number from the shown value; `value` -1 or +1
    jump,   // to the neighbouring level's target from the shown value; `value` -1 or +1
    target, // to `value`
    level,  // to the target of level `value` (0..3)
    lock,   // the lock on (`value` not 0) or off, holding the current score
    undo,   // every score the story does not hold back to its value at load; `id` -1
};
struct ScoreCommand {
    ScoreRequest request;
    int id; // a ScoreId; -1 for every score (Undo's, and a look that stands for it)
    int32_t value;
};

// Runs a command. A refused one changes nothing and puts its reason into the message line, as
// does an undo with nothing to undo. Answers whether a setting (a lock) changed: the caller
// then saves the settings file.
bool run_score_command(const ScoreCommand& command, uint64_t now);

// Why score `id` cannot be changed now, or with -1 why no score can be: no story is loaded, the
// game kept none of the last writes (message_change_not_kept, which writes_stopped_text fills),
// or the story holds the score. Nothing when it can.
std::optional<TextId> score_refusal(int id);

// Backs up the saves now, as the player asked on either menu, and says how it went in the
// message line: "Backed up: NAME", or that the copy failed (the log has why).
void back_up_on_demand();

// The line under both menus' rows: the outcome of the latest request, or empty for each
// menu's own default.
struct MessageLine {
    char text[256]; // two lines of 66 characters, in any script
    // The text says that Varleck.ini did not take a setting: true of no story in particular.
    bool settings_not_written;
};
// Owned by commands.cpp.
extern const MessageLine& message_line;
// Sets the message line (cut to fit, never within a character); an empty text clears it.
void set_message_line(const char* message);
// Says in the message line that a setting just changed could not be written to Varleck.ini.
void say_settings_not_written();

// Clears the message line; at script start and in tests.
void reset_commands();
