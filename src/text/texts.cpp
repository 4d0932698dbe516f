#include "text/texts.h"

#include "text/language_table.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// In the order of TextId; tests check that every key is unique and every text there. The rooms
// in bytes are the VISE page's places: its status line 119, as the page cuts it
// (extmenu/ext_page.cpp), and as VISE Menu keeps them (sim/vise_menu/vise_menu_control.h) a
// tooltip 255, a label or heading 191, the description 319, an option 95.
const TextInfo text_table[text_count] = {
    {"meter.profile", "CRIMINAL PROFILE", "the profile meter's heading, capitals", 22},
    {"meter.relationship", "RELATIONSHIP", "the relationship meter's heading, capitals", 22},
    {"name.jason", "Jason",
     "a character's name, in every status of a profile meter and the menu's Character row", 16},
    {"name.lucia", "Lucia",
     "a character's name, in every status of a profile meter and the menu's Character row", 16},
    {"level.psychopathic", "Psychopathic", "the profile's lowest level: meters, menu, VISE page",
     20},
    {"level.ruthless", "Ruthless", "a profile level", 20},
    {"level.hardened", "Hardened", "a profile level", 20},
    {"level.professional", "Professional", "the profile's highest level", 20},
    {"level.running_on_empty", "Running on Empty", "the relationship's lowest level", 20},
    {"level.partners_in_crime", "Partners in Crime", "a relationship level", 20},
    {"level.crazy_in_love", "Crazy in Love", "a relationship level", 20},
    {"level.hot_together", "Hot Together", "the relationship's highest level", 20},
    {"level.irredeemable", "Irredeemable", "a profile with three warnings, in place of its level",
     20},
    {"status.locked_by_the_story", "locked by the story",
     "the relationship meter's top right, small", 24},
    {"status.locked", "locked", "the relationship meter's top right, small", 24},
    {"status.character_locked", "{name}, locked", "a profile meter's top right, small", 28},
    {"status.character_warning", "{name}, warning {count} of 2",
     "a profile meter's top right, small", 28},
    {"status.character_locked_warning", "{name}, locked, warning {count} of 2",
     "a profile meter's top right, small", 36},
    {"menu.title", "VARLECK", "the menu's title", 20},
    {"menu.heading_scores", "CHANGE THE SCORES", "the menu's first heading, capitals", 30},
    {"menu.heading_meters", "METERS ON THE SCREEN", "the menu's second heading, capitals", 30},
    {"row.character", "Character", "a menu row's label", 24},
    {"row.profile", "Criminal profile", "a menu row's label", 24},
    {"row.jump", "Jump to level", "an indented menu row's label", 22},
    {"row.lock", "Lock", "an indented menu row's label", 22},
    {"row.relationship", "Relationship", "a menu row's label", 24},
    {"row.undo", "Undo: back to the scores at load",
     "the menu's Undo row and the VISE page's button", 40},
    {"setting.profile_meter", "Profile meter", "a menu row and a VISE page item", 24},
    {"setting.relationship_meter", "Relationship meter", "a menu row and a VISE page item", 24},
    {"setting.characters", "Show profile of", "a menu row and a VISE page item", 24},
    {"setting.position", "Position", "a menu row and a VISE page item", 24},
    {"setting.size", "Size", "a menu row and a VISE page item", 24},
    {"setting.flash", "Flash on a change", "a menu row and a VISE page item", 24},
    {"row.settings", "Settings", "the in-game menu's last row, which opens the settings page", 30},
    {"option.off", "Off", "a value in the menu and on the VISE page", 18},
    {"option.on", "On", "a value", 18},
    {"option.dynamic", "Dynamic", "a value", 18},
    {"option.current_character", "Current character", "a value", 18},
    {"option.jason_and_lucia", "Jason and Lucia", "a value", 18},
    {"option.top_left", "Top left", "a value", 18},
    {"option.top_center", "Top center", "a value", 18},
    {"option.top_right", "Top right", "a value", 18},
    {"option.bottom_left", "Bottom left", "a value", 18},
    {"option.bottom_right", "Bottom right", "a value", 18},
    {"option.small", "Small", "a value", 18},
    {"option.medium", "Medium", "a value", 18},
    {"option.large", "Large", "a value", 18},
    {"option.huge", "Huge", "a value", 18},
    {"menu.hint",
     "Up / Down: select    Left / Right: change    A / Enter: OK    B / Backspace: close",
     "the menu's bottom line, small", 90},
    {"settings.title", "VARLECK SETTINGS", "the settings page's title, in capitals", 24},
    {"settings.hint",
     "Up / Down: select    Left / Right: change    A / Enter: set a key    B / Backspace: back",
     "the settings page's bottom line, small", 90},
    {"row.language", "Language", "a row of the settings page", 30},
    {"row.keep_backups", "Keep backups", "a row of the settings page", 30},
    {"row.menu_key", "Menu key", "a row of the settings page", 30},
    {"row.controller", "Controller", "a row of the settings page", 30},
    {"row.show_key", "Show meters key", "a row of the settings page", 30},
    {"row.colours", "Colours", "a row of the settings page", 30},
    {"row.opacity", "Meter opacity", "a row of the settings page", 30},
    {"row.back_up_now", "Back up now", "the settings page's last row, an action", 30},
    {"option.windows_auto", "Windows (auto)", "a value: the language of Windows", 24, 95},
    {"option.all", "All", "a value of Keep backups", 24},
    {"option.none", "None", "a value: no key, no buttons", 24},
    {"option.standard", "Standard", "a value of Colours: green and red", 24, 95},
    {"option.colour_blind", "Colour-blind", "a value of Colours: blue and orange", 24, 95},
    {"value.press_a_key", "Press a key...", "a key row's value while it waits for a key", 24},
    {"message.next_backup_removes", "The next backup removes {count} old backups.",
     "the message line; two lines of 66; {count} is a number", 120, 119},
    {"message.key_moves_the_menu", "The menu needs this key. Choose another.",
     "the message line; two lines of 66", 120, 119},
    {"message.key_opens_the_menu", "This key opens the menu. Choose another.",
     "the message line; two lines of 66", 120, 119},
    {"message.key_shows_the_meters", "This key shows the meters. Choose another.",
     "the message line; two lines of 66", 120, 119},
    {"message.backed_up", "Backed up: {name}", "the message line; {name} is the backup's folder",
     120, 119},
    {"message.backup_failed_now", "The copy of your saves failed. See \"saves\" in the README.",
     "the message line; two lines of 66", 120, 119},
    {"message.change_is_for_the_game", "A change is for the loaded game. Your next save keeps it.",
     "the menu's message line when there is no other; wrapped at 66 characters, two lines", 120},
    {"message.load_first_then", "Load your story first. Then the menu shows the scores.",
     "the message line without a story; two lines of 66", 120},
    {"message.load_first", "Load your story first.", "the message line; two lines of 66", 120, 119},
    {"message.nothing_to_undo", "Nothing to undo: the scores are as they were at load.",
     "the message line; two lines of 66", 120, 119},
    {"message.relationship_locked",
     "The story locked the relationship. The mod leaves it as it is.",
     "the message line; two lines of 66", 120, 119},
    {"message.profile_irredeemable", "This profile is Irredeemable. The mod leaves it as it is.",
     "the message line; two lines of 66", 120, 119},
    {"message.no_function", "This game version has no function for this change.",
     "the message line; two lines of 66", 120, 119},
    {"message.story_keeps_relationship", "The story keeps the relationship at {value} for now.",
     "the message line; two lines of 66; {value} is a score", 120, 119},
    {"message.game_loading", "The game is loading. Nothing changed.",
     "the message line; two lines of 66", 120, 119},
    {"message.backup_failed",
     "The copy of your saves failed, so nothing changed. See \"saves\" in the README.",
     "the message line; two lines of 66", 120, 119},
    {"message.changed_after_backup", "Changed. Your saves were copied first: backup {name}.",
     "the message line; two lines of 66; {name} is the backup's folder", 120, 119},
    {"message.lock_off_backup_failed",
     "The copy of your saves failed, so the lock is off. See \"saves\" in the README.",
     "the message line; two lines of 66", 120, 119},
    {"message.change_not_kept", "The game did not keep the change: {name} stays at {value}.",
     "the message line and the page's status; two lines of 66; {name} a profile's name", 120, 119},
    {"message.settings_not_written",
     "The setting could not be written to Varleck.ini: see Varleck.log.",
     "the message line and the page's status, right after a setting was changed; two lines of 66",
     120, 119},
    {"message.saves_differ_in_case",
     "Two saves differ only in capitals, so they cannot be copied: rename one. Nothing changed.",
     "the message line when the copy of the saves fails on two names such as Save.sav and "
     "save.sav; two lines of 66",
     120, 119},
    {"name.jason_profile", "Jason's profile", "{name} in the message line", 30},
    {"name.lucia_profile", "Lucia's profile", "{name} in the message line", 30},
    {"notification.on", "Varleck on", "the game's notification at start", 70},
    {"notification.not_supported", "Varleck: this game version is not supported",
     "the game's notification at start", 70},
    {"notification.two_copies", "Varleck: two copies are installed, see Varleck.log",
     "the game's notification at start", 70},
    {"notification.writes_stopped",
     "Varleck: the game does not keep the changes; it may have been updated",
     "the game's notification when the game kept none of three changes", 70},
    {"page.description", "The criminal profiles and the relationship: meters, scores and locks.",
     "the VISE page's description", 100, 319},
    {"page.heading_jason", "Criminal profile: Jason", "a VISE page heading", 100, 191},
    {"page.heading_lucia", "Criminal profile: Lucia", "a VISE page heading", 100, 191},
    {"page.heading_both", "Jason and Lucia", "a VISE page heading", 100, 191},
    {"page.jason_profile", "Jason: profile", "a VISE page item", 100, 191},
    {"page.lucia_profile", "Lucia: profile", "a VISE page item", 100, 191},
    {"page.relationship", "Relationship", "a VISE page item", 100, 191},
    {"page.jason_level", "Jason: level", "a VISE page item", 100, 191},
    {"page.lucia_level", "Lucia: level", "a VISE page item", 100, 191},
    {"page.relationship_level", "Relationship level", "a VISE page item", 100, 191},
    {"page.jason_lock", "Jason: lock", "a VISE page item", 100, 191},
    {"page.lucia_lock", "Lucia: lock", "a VISE page item", 100, 191},
    {"page.relationship_lock", "Relationship lock", "a VISE page item", 100, 191},
    {"page.undo_tooltip", "Brings back the scores from the moment you loaded the save.",
     "the VISE page's Undo tooltip", 100, 255},
    {"page.heading_meters", "Meters on the screen", "a VISE page heading", 100, 191},
    {"tooltip.score", "The score. Your next save keeps a change.", "a VISE page tooltip", 100, 255},
    {"tooltip.level", "Jump to a level.", "a VISE page tooltip", 100, 255},
    {"tooltip.lock", "Hold this score, so that the game does not change it.", "a VISE page tooltip",
     100, 255},
    {"tooltip.meter", "Dynamic: only for a few seconds when the score changes.",
     "a VISE page tooltip", 100, 255},
    {"tooltip.characters", "Whose profile meter is on the screen.", "a VISE page tooltip", 100,
     255},
    {"tooltip.position", "The place of the meters.", "a VISE page tooltip", 100, 255},
    {"tooltip.size", "The size of the meters.", "a VISE page tooltip", 100, 255},
    {"tooltip.flash", "The bar flashes green or red after a change.", "a VISE page tooltip", 100,
     255},
    {"tooltip.language", "The language of the texts. The page takes it at the next start.",
     "a VISE page tooltip", 100, 255},
    {"tooltip.keep_backups", "How many backups stay; older ones are removed. All: every one.",
     "a VISE page tooltip", 100, 255},
    {"tooltip.colours", "Colour-blind: a change in blue and orange, with a triangle.",
     "a VISE page tooltip", 100, 255},
    {"tooltip.opacity", "How opaque the meters are on the screen.", "a VISE page tooltip", 100,
     255},
    {"tooltip.back_up_now", "Copies your saves now, into a backup that stays until you unlock it.",
     "a VISE page tooltip", 100, 255},
    {"page.status_load_first", "Load your story first", "the VISE page's status line; 119 bytes",
     100, 119},
    {"page.status_relationship_locked", "The story locked the relationship",
     "the VISE page's status line; 119 bytes", 100, 119},
    {"page.status_default", "Your next save keeps a change",
     "the VISE page's status line; 119 bytes", 100, 119},
};

namespace {

// The texts of the language in use; each null one is English.
struct CurrentTexts {
    // Each language put in place, never freed (text() hands out pointers into them); the last
    // is the one in use.
    std::vector<std::unique_ptr<std::string[]>> owned;
    const char* shown[text_count];
    char decimal_mark;
    bool english; // no text replaced
};
CurrentTexts s_texts = {{}, {}, english.decimal_mark, true};

} // namespace

const char* text(TextId id) {
    size_t index = static_cast<size_t>(id);
    const char* shown = s_texts.shown[index];
    return shown ? shown : text_table[index].english;
}

void use_language(const LanguageTexts* texts, char decimal_mark) {
    s_texts.english = true;
    std::string* owned = nullptr;
    if (texts) {
        s_texts.owned.push_back(std::make_unique<std::string[]>(text_count));
        owned = s_texts.owned.back().get();
    }
    for (size_t id = 0; id < text_count; ++id) {
        if (owned) owned[id] = texts->text[id];
        s_texts.shown[id] = owned && !owned[id].empty() ? owned[id].c_str() : nullptr;
        s_texts.english = s_texts.english && !s_texts.shown[id];
    }
    s_texts.decimal_mark = decimal_mark;
}

char decimal_mark() {
    return s_texts.decimal_mark;
}

bool english_in_use() {
    return s_texts.english;
}

size_t after_characters(std::string_view utf8, size_t count) {
    size_t characters = 0;
    for (size_t at = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) continue;
        if (characters++ == count) return at;
    }
    return std::string_view::npos;
}

namespace {
// The length of the longest start of `utf8` within `size` bytes that ends between characters.
size_t whole_characters(std::string_view utf8, size_t size) {
    if (utf8.size() <= size) return utf8.size();
    // Back off to the start of the character that does not fit.
    while (size > 0 && (static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80) --size;
    return size;
}
} // namespace

void copy_text(char* out, size_t size, const char* utf8) {
    if (size == 0) return;
    size_t length = whole_characters(utf8, size - 1);
    std::memcpy(out, utf8, length);
    out[length] = '\0';
}

FilledText filled(TextId id, const Placeholder* placeholders, size_t count) {
    FilledText result{};
    const char* from = text(id);
    size_t length = 0;
    auto append = [&](const char* piece, size_t size) {
        // Never half a character.
        size = whole_characters({piece, size}, sizeof result.text - 1 - length);
        std::memcpy(result.text + length, piece, size);
        length += size;
    };
    while (*from) {
        const char* brace = std::strchr(from, '{');
        if (!brace) {
            append(from, std::strlen(from));
            break;
        }
        append(from, static_cast<size_t>(brace - from));
        const char* end = std::strchr(brace, '}');
        const Placeholder* match = nullptr;
        for (size_t i = 0; end && i < count && !match; ++i) {
            size_t name_length = std::strlen(placeholders[i].name);
            if (static_cast<size_t>(end - brace - 1) == name_length &&
                std::memcmp(brace + 1, placeholders[i].name, name_length) == 0)
                match = &placeholders[i];
        }
        if (match) {
            append(match->value, std::strlen(match->value));
            from = end + 1;
        } else {
            append(brace, 1);
            from = brace + 1;
        }
    }
    result.text[length] = '\0';
    return result;
}
