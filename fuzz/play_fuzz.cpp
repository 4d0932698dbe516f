// The whole plug-in played by the input: its settings, the game's story moving under it, keys
// and controller buttons at any moment, natives that fault, time jumping. Whatever happens,
// nothing is written to the game that breaks the natives' conventions, the scores the game
// holds stay on their scales, and the menu and the settings stay within their ranges.

#include "app/plugin.h"
#include "app/script.h"
#include "fake_host.h"
#include "game/game.h"
#include "host/host_api.h"
#include "menu/input.h"
#include "menu/menu_screen.h"
#include "platform/test_platform.h"
#include "settings/settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

SimGame s_game;
uint16_t s_buttons;
bool s_pad_answers;
uint64_t s_hash;
uint64_t s_arguments[8];
uint32_t s_count;
uint64_t s_result;

void scriptRegister(ModuleHandle, ScriptEntry) {}
void scriptUnregister(ModuleHandle) {}
void scriptWait(uint32_t) {}
void nativeInit(uint64_t hash) {
    s_hash = hash;
    s_count = 0;
}
void nativePush64(uint64_t argument) {
    if (s_count < 8) s_arguments[s_count++] = argument;
}
uint64_t* nativeCall() {
    // A fault cannot be raised natively: the test platform's guard plays it instead.
    if (sim_game_fault(s_game, s_hash) != SimFault::none) {
        test_platform.fault_raised = true;
        s_result = 0x5A5A5A5A5A5A5A5A; // what the abandoned call left: never to be read
        return &s_result;
    }
    s_result = sim_game_call(s_game, s_hash, s_arguments, s_count);
    return &s_result;
}
int nativeExists(uint64_t hash) {
    return sim_game_has(s_game, hash);
}
void keyboardHandlerRegister(KeyboardHandler) {}
void keyboardHandlerUnregister(KeyboardHandler) {}
void showNotification(const char*) {}
void blockGameInput(int) {}
void drawRect(float, float, float, float, uint32_t) {}
void drawText(const char* text, float, float, float, uint32_t, int) {
    if (!text) std::abort();
}
int getPadState(void* state) {
    if (!s_pad_answers) return 0;
    auto* bytes = static_cast<uint8_t*>(state);
    bytes[0] = static_cast<uint8_t>(s_buttons & 0xFF);
    bytes[1] = static_cast<uint8_t>(s_buttons >> 8);
    return 1;
}
int createTexture(const char*) {
    return 1;
}
void drawImage(int, float, float, float, float, float) {}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

void check() {
    if (s_game.bad_arguments != 0) std::abort();
    for (float profile : {s_game.jason.profile, s_game.lucia.profile})
        if (!std::isfinite(profile) || profile < -101.0f || profile > 101.0f) std::abort();
    if (!std::isfinite(s_game.relationship) || s_game.relationship < 0.0f ||
        s_game.relationship > 100.0f)
        std::abort();
    if (menu.selected_row < 0 || menu.selected_row >= menu_row_count) std::abort();
    for (const DisplaySettingInfo& setting : display_settings) {
        int32_t value = setting.get(settings);
        if (value < 0 || value >= setting.option_count) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input{data, size};
    s_game = sim_game_started();
    s_buttons = 0;
    s_pad_answers = true;
    test_platform = {};
    test_platform.tick_ms = 1'000'000;
    test_platform.modules[L"ViceHook.dll"] = {
        "/game/ViceHook.dll",
        exports_of({scriptRegister, scriptUnregister, scriptWait, nativeInit, nativePush64,
                    nativeCall, nativeExists, keyboardHandlerRegister, keyboardHandlerUnregister,
                    showNotification, blockGameInput, drawRect, drawText, getPadState,
                    createTexture, drawImage})};
    host_api = {};
    data_folder.clear();

    // The settings: a few keys with values taken from the input, up to a 0xFF.
    const char* keys[] = {"profile", "relationship", "characters", "position",          "size",
                          "flash",   "lock jason",   "lock lucia", "lock relationship", "seconds",
                          "key",     "pad",          "backup"};
    uint8_t choice = input.next();
    test_platform.profile["varleck.backup"] = choice & 1 ? u"0" : u"1";
    while (input.more()) {
        uint8_t which = input.next();
        if (which == 0xFF) break;
        std::u16string value;
        for (uint8_t length = input.next() % 16; length > 0 && input.more(); --length)
            value += static_cast<char16_t>(input.next());
        test_platform.profile[std::string("varleck.") + keys[which % std::size(keys)]] = value;
    }

    attach_to_host(nullptr);
    test_platform.folders[data_folder] = true;
    if (!script_start()) return 0;
    while (input.more()) {
        uint8_t op = input.next();
        uint8_t a = input.next(), b = input.next();
        switch (op % 8) {
        case 0: // frames, at any pace
            for (int frame = 0; frame <= (a & 7); ++frame) {
                test_platform.tick_ms += 1 + static_cast<uint64_t>(b) * 4;
                script_frame();
            }
            break;
        case 1: // a key goes down or up, on the keyboard thread as it were
            on_keyboard_event(a, 1, 0, 0, 0, 0, b & 1);
            break;
        case 2: // the controller
            s_buttons = static_cast<uint16_t>(a | b << 8);
            s_pad_answers = (a ^ b) != 0xFF;
            break;
        case 3: // the story moves a score
            if (a % 3 == 0)
                s_game.jason.profile = static_cast<float>(static_cast<int8_t>(b)) * 0.75f;
            if (a % 3 == 1)
                s_game.lucia.profile = static_cast<float>(static_cast<int8_t>(b)) * 0.75f;
            if (a % 3 == 2) s_game.relationship = static_cast<float>(b % 101);
            break;
        case 4: // warnings and the story's locks
            s_game.jason.warnings = a % 4;
            s_game.lucia.warnings = b % 4;
            s_game.story_lock_a = a & 0x40;
            s_game.keeps_relationship = b & 0x40;
            break;
        case 5: // loading screens, the main menu, a character switch
            s_game.not_ready = a & 1;
            s_game.story_present = (a & 2) ? 0 : 1;
            if (a & 4) {
                s_game.character_id = s_game.character_id == 0x257E5BAC ? 0x2FE5AF54 : 0x257E5BAC;
                ++s_game.character_token;
            }
            break;
        case 6: // a broken game
            s_game.random_fault_percent = a % 30;
            s_game.random_state = b;
            break;
        case 7: // a long pause of the game, or the clock's jump
            test_platform.tick_ms += static_cast<uint64_t>(a) * 1000;
            script_frame();
            break;
        }
        check();
    }
    return 0;
}
