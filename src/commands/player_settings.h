#pragma once
// The player's settings beyond the meters', as both menus offer them: the language, how many
// backups to keep, the controller's chord, the colours and the meters' opacity, each a list
// of choices. Script thread only.

#include "text/language_table.h"

#include <cstdint>

// One entry of the language list: the code that language= takes, and its name in the list.
struct LanguageChoice {
    char code[32];
    const char* name; // the language's own name, a text of ours, or the code itself
};
// The shipped languages, Windows' own, the player's lang\ files, then a language= the list
// lacks, which stays only until the player moves off it.
struct LanguageChoices {
    LanguageChoice choices[language_count + 1 + 16 + 1];
    int count;
    int current;     // settings.language's entry
    bool as_written; // the last entry is a language= the list lacks
};
// Owned by player_settings.cpp: as refresh_language_choices last made it.
extern const LanguageChoices& language_choices;
// Makes the list anew for settings.language and the player's files as found at start, and
// the texts of the language in use. Allocates: at start and after a change, never in a frame.
void refresh_language_choices();
// Sets language= to entry `index` of the list (leaving a language= the list lacks drops it
// from the list); with `at_once` the screen's texts follow now, else at the next start.
void choose_language(int index, bool at_once);
// The entry `step` (-1 or +1) away from the current, wrapping round; off one the list lacks,
// among the others.
int next_language(int step);

// Keep backups: All (0), 1 to this; a higher number written by hand shows as itself.
constexpr int32_t most_backups_offered = 20;
// Counts the backups that keep backups= counts, reading the backups folder: at start, where the
// script may wait on the disk; each backup keeps the count up to date after, and no press
// makes it (opening the settings page would wait for every record).
void count_backups_to_keep();
// Sets keep backups= and says in the message line how many old backups the next backup would
// then remove, when it would remove any, from that count: reads no file.
void set_keep_backups(int32_t keep);

// A choice's place in pad_choices and opacity_values (settings.h); -1 when the list lacks it.
int pad_choice_of(int32_t buttons);
int opacity_choice_of(int32_t opacity);
// The next place in a list of `count`, wrapping round; from -1 the first or the last.
int wrapped(int current, int step, int count);
