#pragma once
// Varleck.ini: the player's settings, read once at start and partly written back by the menus.

#include "host/input_codes.h"
#include "host/score_id.h"
#include "platform/path.h"
#include "text/texts.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>

enum DisplayMode : int32_t { display_off = 0, display_on = 1, display_dynamic = 2 };
enum CharacterChoice : int32_t { characters_current = 0, characters_both = 1 };
enum MeterPosition : int32_t {
    position_top_left = 0,
    position_top_center = 1,
    position_top_right = 2,
    position_bottom_left = 3,
    position_bottom_right = 4,
};
enum MeterSize : int32_t { size_small = 0, size_medium = 1, size_large = 2, size_huge = 3 };
// How a change is told: green and red, or blue and orange with a triangle, for colour-blind eyes.
enum ColourSet : int32_t { colours_standard = 0, colours_colour_blind = 1 };

struct Settings {
    DisplayMode profile = display_dynamic;
    DisplayMode relationship = display_dynamic;
    CharacterChoice characters = characters_current;
    MeterPosition position = position_bottom_right;
    MeterSize size = size_medium;
    int32_t flash = 1;
    int32_t lock[score_count] = {}; // by ScoreId
    int32_t seconds = 6;            // how long a dynamic meter stays, 2..30
    int32_t key = key_f12;          // virtual-key code of the menu key; 0: none
    int32_t pad = pad_rb | pad_ls;  // controller chord for the menu (PadButton bits); 0: none
    bool backup = true;             // copy the saves before the first change of a story
    int32_t keep_backups = 0;       // how many complete backups to keep; 0: every one
    std::string language;           // language= as written (language.h reads it); empty: English
    int32_t show_key = 0;           // virtual-key code that shows the meters for a while; 0: none
    ColourSet colours = colours_standard;
    int32_t opacity = 100; // percent of the meters' opacity: 100, 80, 60 or 40
};

// The one instance, owned by settings_file.cpp: taken over at start by the script, then
// changed by the menus through the functions below. Script thread only.
extern const Settings& settings;

// Replaces every setting, taking `values` as what the file holds: save_settings writes what
// differs from them. At script start with what load_settings read, and in tests.
void use_settings(const Settings& values);
// A whole-number setting (keep_backups) and the language code, in memory; saving is the
// caller's. Every other setting goes through its line of the table (setting_table.h).
void set_number_setting(int32_t Settings::*field, int32_t value);
void set_language_setting(const std::string& code);
// The lock of score `id` (a ScoreId) on or off, in memory; saving is the caller's.
void set_lock_setting(int id, bool on);

// data_folder joined with Varleck.ini; empty without a data folder.
Path settings_path();

// Reads the file, first creating it from the template when it does not exist, or taking the
// UTF-8 byte order mark off its start (which Windows would read as part of the first line),
// and logging that. Never fails: anything unreadable or not understood leaves its default; an
// empty path gives the defaults and touches no file.
Settings load_settings(const Path& path);

// Writes each setting of the table that the menus write (setting_table.h: those with a
// `write`) whose value differs from what the file holds (as use_settings took it, or this wrote
// it last), in their written order, leaving every other line of the file as it is: a value
// written by hand that the menus cannot show stays until its own row changes it. seconds,
// backup, saves and backups are never written. The keys go into a copy beside the file, which
// then replaces it; where Windows refuses that, into the file itself. A key that neither way
// wrote is still to be written at the next call. True when the file holds every such setting
// now; false logs the keys and the error, once until a call that writes every one, which logs
// that. An empty path writes nothing and answers true.
bool save_settings(const Path& path, const Settings& values);
// While save_settings answers false, the frame loop calls it again this often.
constexpr uint64_t settings_retry_ms = 10000;

// The text written when the file is missing, from the table's lines (setting_table.h); lines
// end in CR LF.
extern const char* const ini_template;

// The names of each setting's values in the file, in the order of their numbers.
constexpr const char* display_mode_names[] = {"off", "on", "dynamic"};
constexpr const char* character_choice_names[] = {"current", "both"};
constexpr const char* meter_position_names[] = {"top left", "top center", "top right",
                                                "bottom left", "bottom right"};
constexpr const char* meter_size_names[] = {"small", "medium", "large", "huge"};
constexpr const char* off_on_names[] = {"off", "on"};
constexpr const char* colour_set_names[] = {"standard", "colour-blind"};
// The colours as both menus show them, by ColourSet.
constexpr TextId colour_set_options[] = {TextId::option_standard, TextId::option_colour_blind};
static_assert(std::size(colour_set_options) == std::size(colour_set_names));
// The meters' opacities the menus offer, in percent, in their order.
constexpr int32_t opacity_values[] = {100, 80, 60, 40};
// The same as both menus show them.
constexpr const char* opacity_names[] = {"100%", "80%", "60%", "40%"};
static_assert(std::size(opacity_names) == std::size(opacity_values));
// At most this many display settings, each of at most this many options: what the menus keep
// room for.
constexpr size_t display_setting_capacity = 12;
constexpr size_t display_option_capacity = 8;

namespace display_setting_options {
constexpr TextId display[] = {TextId::option_off, TextId::option_on, TextId::option_dynamic};
constexpr TextId characters[] = {TextId::option_current_character, TextId::option_jason_and_lucia};
constexpr TextId position[] = {TextId::option_top_left, TextId::option_top_center,
                               TextId::option_top_right, TextId::option_bottom_left,
                               TextId::option_bottom_right};
constexpr TextId size[] = {TextId::option_small, TextId::option_medium, TextId::option_large,
                           TextId::option_huge};
constexpr TextId off_on[] = {TextId::option_off, TextId::option_on};
} // namespace display_setting_options

// A folder that the Varleck.ini at `file` names after `key` (saves=, backups=), read afresh at
// each call: a value edited while the game runs counts at the next backup. `set` when the
// value is there; `folder` the folder it names as the player wrote it (Notepad's UTF-8 without
// a mark read as such), empty when the value cannot be taken as written (it filled the
// reader's buffer, and a cut path names another folder).
struct FolderSetting {
    bool set;
    Path folder;
};
FolderSetting read_folder_setting(const Path& file, const char* key);

// The value of `key` in [Varleck], at most 127 characters, as 8-bit text: every UTF-16 unit
// above ASCII becomes "?". Empty when the key or the file is missing.
std::string read_ini_value(const Path& path, const char* key);

// Cut at the first ";", trimmed of leading blanks and trailing blanks and line ends, A-Z
// lowered; inner characters stay.
std::string normalize_value(const std::string& raw);
// The index of the first name equal to the normalised text, else `fallback`.
int parse_choice(const std::string& raw, std::span<const char* const> names, int fallback);
// A named key, a letter or digit, F1..F24 or 0x01..0xFF; else `fallback`. "none" is 0.
int32_t parse_key(const std::string& raw, int32_t fallback);
// Button names joined by "+", or "none" (0); anything else gives `fallback`.
int32_t parse_pad(const std::string& raw, int32_t fallback);
// A whole number clamped into 2..30; 6 for 0, less, or no number.
int32_t parse_seconds(const std::string& raw);
// False for "0", "off", "no" and "false", in any case; true for anything else, an empty value
// included.
bool parse_backup(const std::string& raw);
// A whole number of backups to keep, at most 100000; 0 (keep every one) for 0, an empty value
// or anything that is not a whole number.
int32_t parse_keep_backups(const std::string& raw);
// One of opacity_values, with or without "%"; 100 for anything else.
int32_t parse_opacity(const std::string& raw);

// A key as parse_key reads it back: F1 to F24, a capital letter or digit, a name of its own
// ("home", "none"), else 0xNN.
struct KeyText {
    char text[12];
};
KeyText key_text(int32_t code);

// The controller chords the menus offer, in their order, as the file spells them.
struct PadChoice {
    int32_t buttons;
    const char* name;
};
constexpr PadChoice pad_choices[] = {
    {pad_rb | pad_ls, "RB+LS"},         {pad_lb | pad_rb, "LB+RB"}, {pad_ls | pad_rs, "LS+RS"},
    {pad_view | pad_menu, "VIEW+MENU"}, {pad_lb | pad_ls, "LB+LS"}, {0, "none"},
};
