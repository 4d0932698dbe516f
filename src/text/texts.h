#pragma once
// Every text a player reads on the screen or in a notification, by id, in one table with the
// English text as the default. The log, Varleck.ini's keys and values and the template never go
// through it: they stay English, byte for byte.
//
// A text that carries a value names it with a placeholder of our own, {name}, {value} or
// {count}, filled by plain substitution: a text is never used as a format.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TextId : uint16_t {
    // The meters.
    meter_profile,      // the profile meter's heading
    meter_relationship, // the relationship meter's heading
    name_jason,         // a character's name: a profile meter's status, the menu's Character row
    name_lucia,
    level_psychopathic, // the profile's levels, lowest first
    level_ruthless,
    level_hardened,
    level_professional,
    level_running_on_empty, // the relationship's levels, lowest first
    level_partners_in_crime,
    level_crazy_in_love,
    level_hot_together,
    level_irredeemable,              // a profile with three warnings
    status_locked_by_the_story,      // the relationship meter's status, and the menu's value
    status_locked,                   // the relationship meter's status
    status_character_locked,         // a profile meter's status: "{name}, locked"
    status_character_warning,        // "{name}, warning {count} of 2"
    status_character_locked_warning, // "{name}, locked, warning {count} of 2"

    // The in-game menu.
    menu_title,
    menu_heading_scores,
    menu_heading_meters,
    row_character,
    row_profile,
    row_jump,
    row_lock,
    row_relationship,
    row_undo,
    setting_profile_meter, // the display settings: the menu's row and the page's item
    setting_relationship_meter,
    setting_characters,
    setting_position,
    setting_size,
    setting_flash,
    row_settings, // the last row: the link to the settings page
    option_off,   // the display settings' values, the locks' too
    option_on,
    option_dynamic,
    option_current_character,
    option_jason_and_lucia,
    option_top_left,
    option_top_center,
    option_top_right,
    option_bottom_left,
    option_bottom_right,
    option_small,
    option_medium,
    option_large,
    option_huge,
    menu_hint,

    // The settings page.
    settings_title,
    settings_hint,
    row_language,
    row_keep_backups,
    row_menu_key,
    row_controller,
    row_show_key,
    row_colours,
    row_opacity,
    row_back_up_now,
    option_windows_auto,
    option_all,
    option_none,
    option_standard,
    option_colour_blind,
    value_press_a_key,
    message_next_backup_removes, // {count}
    message_key_moves_the_menu,
    message_key_opens_the_menu,
    message_key_shows_the_meters,
    message_backed_up,         // {name}
    message_backup_failed_now, // the backup on demand failed

    // The menu's message line.
    message_change_is_for_the_game, // while no other message is shown, with a story
    message_load_first_then,        // while no other message is shown, without one
    message_load_first,
    message_nothing_to_undo,
    message_relationship_locked,
    message_profile_irredeemable,
    message_no_function,
    message_story_keeps_relationship, // {value}
    message_game_loading,
    message_backup_failed,
    message_changed_after_backup, // {name}
    message_lock_off_backup_failed,
    message_change_not_kept, // {name} of name_jason_profile and its kind, {value}
    message_settings_not_written,
    message_saves_differ_in_case, // a copy failed on two saves that differ only in capitals
    name_jason_profile, // a score's name within a message
    name_lucia_profile,

    // Notifications.
    notification_on,
    notification_not_supported,
    notification_two_copies,
    notification_writes_stopped,

    // The VISE Menu page.
    page_description,
    page_heading_jason,
    page_heading_lucia,
    page_heading_both,
    page_jason_profile,
    page_lucia_profile,
    page_relationship,
    page_jason_level,
    page_lucia_level,
    page_relationship_level,
    page_jason_lock,
    page_lucia_lock,
    page_relationship_lock,
    page_undo_tooltip,
    page_heading_meters,
    tooltip_score,
    tooltip_level,
    tooltip_lock,
    tooltip_meter,
    tooltip_characters,
    tooltip_position,
    tooltip_size,
    tooltip_flash,
    tooltip_language,
    tooltip_keep_backups,
    tooltip_colours,
    tooltip_opacity,
    tooltip_back_up_now,
    page_status_load_first,
    page_status_relationship_locked,
    page_status_default,

    count
};
constexpr size_t text_count = static_cast<size_t>(TextId::count);

// A text's rooms count it filled at its longest (language_file.h at_its_longest); a player's
// text beyond one is cut with "…".
struct TextInfo {
    const char* key;     // in a language file: "menu.title"
    const char* english; // the default
    const char* where;   // where it is shown and how much room it has, for translators
    uint16_t room;       // characters at most
    // Bytes at most, where the VISE page holds the text in fewer bytes than its characters may
    // take (its status line, a tooltip, a label, its description, an option); 0 where only the
    // characters count.
    uint16_t bytes = 0;
};
// By TextId.
extern const TextInfo text_table[text_count];

// The text in the player's language.
const char* text(TextId id);

// The texts on the screen from now on: `texts` where it gives one, English for the rest. Also
// the mark that numbers on the screen write before their decimals ('.' or ','). No texts and
// English's mark (language_table.h): English. At script start, before the first frame, and
// when the player picks another language. Every text that text() ever handed out stays valid
// as long as the library, an earlier language's too: VISE Menu keeps the page's texts.
struct LanguageTexts {
    std::string text[text_count]; // by TextId; an empty one is not given
};
void use_language(const LanguageTexts* texts, char decimal_mark);
// The mark the screen's numbers write before their decimals.
char decimal_mark();
// Whether every text is English.
bool english_in_use();

// The text with each "{name}" of `names` replaced by its value, cut to fit `size` bytes
// (never within a UTF-8 sequence); a placeholder not listed stays as it is.
struct FilledText {
    char text[256];
};
struct Placeholder {
    const char* name; // without the braces
    const char* value;
};
FilledText filled(TextId id, const Placeholder* placeholders, size_t count);

// Where the character after the first `count` characters of `utf8` begins; npos when it has no
// more than `count`.
size_t after_characters(std::string_view utf8, size_t count);

// Copies `utf8` into `out` of `size` bytes, cut where it does not fit, never within a UTF-8
// sequence; always terminated.
void copy_text(char* out, size_t size, const char* utf8);
template <size_t size> void copy_text(char (&out)[size], const char* utf8) {
    copy_text(out, size, utf8);
}
inline FilledText filled(TextId id, Placeholder placeholder) {
    return filled(id, &placeholder, 1);
}
