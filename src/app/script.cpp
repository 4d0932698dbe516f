#include "app/script.h"

#include "changes/score_changes.h"
#include "commands/commands.h"
#include "commands/player_settings.h"
#include "extmenu/ext_page.h"
#include "host/host_api.h"
#include "host/log.h"
#include "host/natives.h"
#include "menu/input.h"
#include "menu/menu_panel.h"
#include "menu/menu_screen.h"
#include "meters/draw.h"
#include "meters/icons.h"
#include "meters/meter_animation.h"
#include "meters/meter_drawing.h"
#include "meters/room.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "story/poll.h"
#include "text/text.h"
#include "text/texts.h"

#include <varleck_version.h> // generated from the project's version

#include <exception>

namespace {

// What the frame loop keeps between frames.
struct ScriptLoop {
    ScoreWriters writers;
    bool other_copy_told;  // a second copy of the plug-in was noticed and the player told
    bool can_query_hidden; // native_meters_hidden exists
    bool meters_hidden;    // the game hides the meters, as of the last poll
    uint64_t next_poll;
    uint64_t next_room_step;
    uint64_t next_settings_write; // a setting waits to be written; 0 while none does
};

constexpr uint32_t idle_wait_ms = 60000;
constexpr uint64_t poll_interval_ms = 1000;
constexpr uint64_t room_interval_ms = 100;

// Asks for every required native, logging each one that is missing.
bool game_is_supported() {
    bool supported = true;
    for (uint64_t hash : required_natives) {
        if (native_exists(hash)) continue;
        log_message("this game has no function %016llX", static_cast<unsigned long long>(hash));
        supported = false;
    }
    return supported;
}

[[noreturn]] void idle_forever() {
    for (;;) host_api.scriptWait(idle_wait_ms);
}

ScriptLoop s_loop;

// Forgets everything that belonged to the story: its requests, held scores and backup, and
// the meters' animation.
void forget_story_changes() {
    reset_score_changes();
    reset_meter_animation();
}

// A good reading of a loaded story goes to the locks first, and what they set is what the
// story keeps and the meters show.
void use_good_reading(ScoreReading reading, bool just_loaded, uint64_t now) {
    if (just_loaded) {
        hold_scores_of_load(reading);
    } else if (const char* message = enforce_locks(reading, s_loop.writers)) {
        set_message_line(message);
    }
    set_current_reading(reading);
    update_meters(reading, now);
}

// A copy loaded after this one stays off and leaves its path; the player should know that two
// are installed, since the files of one of them are not the ones in use.
void tell_of_another_copy() {
    if (s_loop.other_copy_told) return;
    Path other = platform_other_copy_path();
    if (other.empty()) return;
    s_loop.other_copy_told = true;
    log_message("two copies of Varleck are installed: this one runs, the other stays off (%s)",
                utf8_text(other.native()).c_str());
    host_api.showNotification(text(TextId::notification_two_copies));
}

void poll(uint64_t now) {
    tell_of_another_copy();
    StoryPoll poll = poll_story();
    if (poll.story_reset) forget_story_changes();
    if (poll.has_reading) use_good_reading(poll.reading, poll.just_loaded, now);
    s_loop.meters_hidden = s_loop.can_query_hidden && result_yes(call_native(native_meters_hidden));
}

// Inlined into the frame, its one caller: a call of its own cost every frame 14 instructions.
[[gnu::always_inline]] inline void apply_changes(uint64_t now) {
    ChangeOutcome outcome = apply_due_changes(now, s_loop.writers);
    if (!outcome.applied) return;
    set_message_line(outcome.message);
    if (outcome.has_reading) {
        set_current_reading(outcome.reading);
        update_meters(outcome.reading, now);
    }
}

// Writes the settings that changed, now when a menu changed one (`asked`: its message line
// then says when the file did not take it), and again every settings_retry_ms while one waits.
// A retry costs one attempt, never a wait: the file may stay held or read-only for good.
void write_settings(uint64_t now, bool asked) {
    if (!asked && (s_loop.next_settings_write == 0 || now < s_loop.next_settings_write)) return;
    bool written = save_settings(settings_path(), settings);
    s_loop.next_settings_write = written ? 0 : now + settings_retry_ms;
    if (!written && asked) say_settings_not_written();
    if (written && message_line.settings_not_written) set_message_line("");
}

[[noreturn]] void run_script() {
    if (!script_start()) idle_forever();
    for (;;) {
        host_api.scriptWait(0);
        script_frame();
    }
}

} // namespace

void reset_script_state() {
    s_loop = {};
    reset_story();
    set_relationship_levels(default_relationship_levels);
    forget_story_changes();
    reset_menu_input();
    reset_commands();
    reset_room();
    reset_ext_page();
}

bool script_start() {
    reset_script_state();
    use_settings(load_settings(settings_path()));
    host_api.keyboardHandlerRegister(on_keyboard_event);
    log_message("loaded, version %s, in %s", VARLECK_VERSION, host_is_vise ? "VISE" : "ViceHook");
    load_icons();
    // Before the first text is shown; like every key the menus do not write, read at start only.
    load_language(settings.language);
    find_player_languages();
    refresh_language_choices();
    // Keep backups' presses go by this count, and read nothing.
    count_backups_to_keep();

    bool natives_ok = game_is_supported();
    s_loop.writers.profile = native_exists(native_profile_set);
    s_loop.writers.relationship =
        native_exists(native_relationship_set) && native_exists(native_relationship_level_set);
    s_loop.can_query_hidden = native_exists(native_meters_hidden);
    host_api.showNotification(
        text(natives_ok ? TextId::notification_on : TextId::notification_not_supported));
    tell_of_another_copy();
    return natives_ok;
}

void script_frame() {
    uint64_t now = platform_tick_ms();
    if (now >= s_loop.next_poll) {
        poll(now);
        s_loop.next_poll = now + poll_interval_ms;
    }
    if (now >= s_loop.next_room_step) {
        // VISE Menu is asked only while the D-pad could be opening the partner wheel.
        bool menus_open = menu.open || (pad_right_since() != 0 && ext_menu_is_open());
        room_step(now, {pad_right_since(), menus_open});
        s_loop.next_room_step = now + room_interval_ms;
    }

    bool settings_changed = ext_page_tick(now);
    InputOutcome input = process_menu_input(now, story.current.character);
    write_settings(now, settings_changed || input.settings_changed);
    apply_changes(now);

    if (input.block_game) host_api.blockGameInput(all_game_input);
    read_screen_size();
    MenuPlacement placement{};
    if (menu.open)
        placement =
            place_menu(virtual_width(), meter_layout.width * meter_scale_factor(settings.size));
    if (!s_loop.meters_hidden)
        draw_meters(now, {menu.open, menu.shown_character, placement.meters_left});
    if (menu.open) draw_menu(placement);
}

void script_main() {
    try {
        run_script();
    } catch (const std::exception& error) {
        log_message("stopped by an internal error: %s", error.what());
    } catch (...) {
        log_message("stopped by an internal error");
    }
    // The host must never see the script return or throw.
    idle_forever();
}
