#pragma once
// The settings as both menus offer them, below either: what a setting of the table shows, the
// options it offers and what a change does, by its form (settings/setting_table.h); and the
// lists they are chosen from. Script thread only.

#include "settings/setting_table.h"
#include "text/language_table.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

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

// Counts the backups that keep backups= counts, reading the backups folder: at start, where the
// script may wait on the disk; each backup keeps the count up to date after, and no press
// makes it (opening the settings page would wait for every record).
void count_backups_to_keep();
// Sets keep backups= and says in the message line how many old backups the next backup would
// then remove, when it would remove any, from that count: reads no file.
void set_keep_backups(int32_t keep);

// A setting's value as the menus show it: its option, its number (All for 0; one above the
// range, written by hand, as itself), its key (None for none), its chord (one the menus do not
// offer as the file spelt it when the settings page opened).
struct SettingText {
    char text[128]; // room for a value of 40 characters in any script
};
SettingText setting_value_text(const SettingInfo& setting);
// What VISE Menu's item holds: a choice's place among its options (or the language's in the
// list), a count's number.
int32_t setting_value(const SettingInfo& setting);
// The most options a setting offers: the language list's.
constexpr size_t setting_option_capacity = std::size(LanguageChoices{}.choices);
// A choice's option texts (the language list's names) into `options`, which holds
// setting_option_capacity; answers how many. The texts stay until the language changes.
int32_t setting_options(const SettingInfo& setting, const char** options);
// Sets a choice to its option at `value`, a language to the list's entry (the screen's texts at
// once only with `at_once`), a count to `value`. False, changing nothing, for a value outside
// its options or range, and for a count that has it already.
bool choose_setting(const SettingInfo& setting, int32_t value, bool at_once);
// Left (-1) or Right (+1): a choice, a chord or a language moves one place, wrapping round; a
// count one number, stopping at its ends (from one written above them, only down); a key that
// the arrows clear becomes none. Answers whether the setting changed.
bool step_setting(const SettingInfo& setting, int step, bool at_once);
// Reads what the file spells for the chord, for one the menus do not offer, and makes the
// language list anew (refresh_language_choices). Allocates: as the settings page opens.
void refresh_setting_choices();
