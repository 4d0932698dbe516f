#include "host/script.h"

#include "host/host_api.h"
#include "host/log.h"
#include "host/natives.h"
#include "menu/input.h"

#include <exception>

bool can_set_profile;
bool can_set_relationship;

namespace {

constexpr char version[] = "1.0.3";
constexpr uint32_t idle_wait_ms = 60000;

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

void run_script() {
    host_api.keyboardHandlerRegister(on_keyboard_event);
    log_message("loaded, version %s, in %s", version, host_is_vise ? "VISE" : "ViceHook");

    bool natives_ok = game_is_supported();
    can_set_profile = native_exists(native_profile_set);
    can_set_relationship =
        native_exists(native_relationship_set) && native_exists(native_relationship_level_set);
    host_api.showNotification(natives_ok ? "Varleck on"
                                         : "Varleck: this game version is not supported");
    if (!natives_ok) idle_forever();

    for (;;) host_api.scriptWait(0);
}

} // namespace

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
