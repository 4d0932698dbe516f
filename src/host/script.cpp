/*
 * Runs the plug-in's script: start-up once, then an endless alternation of a yield to the host and
 * one frame of work. Slow work in a frame is rationed by tick deadlines in s_loop, while input and
 * drawing take their turn every frame. If a required native is missing, or an exception escapes,
 * the script only sleeps from then on and no further frame runs.
 */
#include "host/script.h"

#include "extmenu/ext_page.h"
#include "host/host_api.h"
#include "host/log.h"
#include "host/natives.h"
#include "host/room.h"
#include "menu/input.h"
#include "menu/menu_screen.h"
#include "meters/icons.h"
#include "meters/meter_drawing.h"
#include "settings/settings.h"
#include "story/poll.h"

#include <exception>

bool can_set_profile;
bool can_set_relationship;
float screen_width = 1920.0f;
float screen_height = 1080.0f;

namespace {

// What the frame loop keeps between frames.
struct ScriptLoop {
    bool can_query_hidden; // native_meters_hidden exists
    bool meters_hidden;    // the game hides the meters, as of the last poll
    uint64_t next_poll;
    uint64_t next_room_step;
};

constexpr char version[] = "1.0.3";
constexpr uint32_t idle_wait_ms = 60000;
constexpr uint64_t poll_interval_ms = 1000;
constexpr uint64_t room_interval_ms = 100;

// Asks for every required native, logging each one that is missing.
bool game_is_supported() {
    // The loop goes on after a miss, so the log names every missing native, not just the first.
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

void read_screen_size() {
    int width = 0, height = 0;
    // A failed read or an empty window leaves both globals as they were, so neither ever becomes
    // 0.
    if (!platform_foreground_client_size(width, height) || width <= 0 || height <= 0) return;
    screen_width = static_cast<float>(width);
    screen_height = static_cast<float>(height);
}

ScriptLoop s_loop;

[[noreturn]] void run_script() {
    if (!script_start()) idle_forever();
    for (;;) {
        host_api.scriptWait(0);
        script_frame();
    }
}

} // namespace

bool script_start() {
    // Zeroed deadlines make the poll and the room step due in the very first frame.
    s_loop = {};
    settings = load_settings(settings_path());
    host_api.keyboardHandlerRegister(on_keyboard_event);
    log_message("loaded, version %s, in %s", version, host_is_vise ? "VISE" : "ViceHook");
    load_icons();

    bool natives_ok = game_is_supported();
    can_set_profile = native_exists(native_profile_set);
    // Both setters must exist; with only one of them the relationship counts as not settable.
    can_set_relationship =
        native_exists(native_relationship_set) && native_exists(native_relationship_level_set);
    s_loop.can_query_hidden = native_exists(native_meters_hidden);
    host_api.showNotification(natives_ok ? "Varleck on"
                                         : "Varleck: this game version is not supported");
    return natives_ok;
}

void script_frame() {
    uint64_t now = platform_tick_ms();
    if (now >= s_loop.next_poll) {
        poll_story();
        // Without the native, or when its call faults and gives 0, this is false and the meters
        // are drawn.
        s_loop.meters_hidden =
            s_loop.can_query_hidden && result_yes(call_native(native_meters_hidden));
        // Counted from this poll, not from the missed deadline: due at 5000 but run at 5300, the
        // next is at 6300, with no catching up.
        s_loop.next_poll = now + poll_interval_ms;
    }

    // Read again because the poll may have taken time.
    now = platform_tick_ms();
    if (now >= s_loop.next_room_step) {
        room_step(now);
        s_loop.next_room_step = now + room_interval_ms;
    }

    if (ext_page_tick(platform_tick_ms())) save_settings(settings_path(), settings);
    process_menu_input();
    // Tested after input, so the frame that opens the menu already blocks the game.
    if (menu.open) host_api.blockGameInput(3);
    read_screen_size();
    if (!s_loop.meters_hidden) draw_meters(platform_tick_ms());
    if (menu.open) draw_menu();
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
