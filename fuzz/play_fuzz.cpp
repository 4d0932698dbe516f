// The whole plug-in played by the input: its settings, the game's story moving under it, keys
// and controller buttons at any moment, natives that fault, time jumping. Whatever happens,
// nothing is written to the game that breaks the natives' conventions, the scores the game
// holds stay on their scales, and the menu and the settings stay within their ranges.

#include "app/plugin.h"
#include "app/script.h"
#include "extmenu/ext_page.h"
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
#include <filesystem>
#include <fstream>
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

// VISE Menu, answering as the input says: refusals, another version or size, no record at
// all, open or not. Handles are the addresses of a counter's values; callbacks are kept to be
// fired by the input.
struct FakeViseMenu {
    ExtMenuApi record;
    bool present;
    uint32_t refuse_every; // every Nth call refused; 0 never
    uint32_t calls;
    bool open;
    uintptr_t next_handle = 16;
};
FakeViseMenu s_vise;

int32_t vise_result() {
    ++s_vise.calls;
    return s_vise.refuse_every && s_vise.calls % s_vise.refuse_every == 0 ? 1 : 0;
}
void* vise_handle() {
    s_vise.next_handle += 16;
    return reinterpret_cast<void*>(s_vise.next_handle);
}
const ExtMenuApi* vise_get() {
    return s_vise.present ? &s_vise.record : nullptr;
}

void install_vise_menu() {
    ExtMenuApi& api = s_vise.record;
    api = {};
    api.struct_size = sizeof(ExtMenuApi);
    api.version = 1;
    api.add_page = [](const char*, const char*, const char*, void** page) {
        *page = vise_handle();
        return vise_result();
    };
    api.remove_page = [](void*) { return vise_result(); };
    api.add_button = [](const char*, const char*, const char*, ExtPressCallback, void*,
                        void** item) {
        *item = vise_handle();
        return vise_result();
    };
    api.add_toggle = [](const char*, const char*, const char*, int32_t, ExtChangeCallback, void*,
                        void** item) {
        *item = vise_handle();
        return vise_result();
    };
    api.set_toggle = [](void*, int32_t) { return vise_result(); };
    api.is_open = [] { return s_vise.open ? 1 : 0; };
    api.add_int = [](const char*, const char*, const char*, int32_t, int32_t, int32_t, int32_t,
                     ExtChangeCallback, void*, void** item) {
        *item = vise_handle();
        return vise_result();
    };
    api.add_choice = [](const char*, const char*, const char*, const char* const* options,
                        int32_t count, int32_t index, ExtChangeCallback, void*, void** item) {
        if (count < 1 || index < 0 || index >= count || !options) std::abort();
        for (int32_t i = 0; i < count; ++i)
            if (!options[i]) std::abort();
        *item = vise_handle();
        return vise_result();
    };
    api.add_section = [](const char*, const char*, void** item) {
        *item = vise_handle();
        return vise_result();
    };
    api.set_int = [](void*, int32_t) { return vise_result(); };
    api.set_choice = [](void*, int32_t) { return vise_result(); };
    api.add_text = [](const char*, const char*, const char* text, void** item) {
        if (!text) std::abort();
        *item = vise_handle();
        return vise_result();
    };
    api.set_text = [](void*, const char* text) { return text ? vise_result() : (std::abort(), 0); };
    test_platform.modules[L"vise-menu.asi"] = {
        "/game/vise-menu.asi", {{"vise_menu_get_ext_v1", reinterpret_cast<void*>(vise_get)}}};
}

// A real game folder with a small saves tree: the backup copies it on disk.
const std::filesystem::path& game_folder() {
    static const std::filesystem::path folder = [] {
        // One folder, made again by each process: at most one is ever left behind.
        auto root = std::filesystem::temp_directory_path() / "varleck-fuzz-play";
        std::filesystem::create_directories(root / "data" / "7952987A" / "saves" / "slot");
        std::ofstream(root / "data" / "7952987A" / "saves" / "profile.sav") << "profile";
        std::ofstream(root / "data" / "7952987A" / "saves" / "slot" / "game.sav") << "game";
        std::filesystem::create_directories(root / "bin");
        return root;
    }();
    return folder;
}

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
    // The backups of the last input go; the saves stay.
    std::error_code ignored;
    std::filesystem::remove_all(game_folder() / "bin" / "Varleck" / "backups", ignored);
    test_platform.executable = game_folder() / "bin" / "game.exe";
    s_vise = {};
    install_vise_menu();
    test_platform.modules[L"ViceHook.dll"] = {
        game_folder() / "bin" / "ViceHook.dll",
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
    s_vise.present = choice & 2;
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
        switch (op % 10) {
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
        case 8: // VISE Menu: an item changed or pressed, from its own thread as it were
            if (b & 0x80)
                ext_on_press(reinterpret_cast<void*>(static_cast<uintptr_t>(a % 20)));
            else
                ext_on_change(reinterpret_cast<void*>(static_cast<uintptr_t>(a % 20)),
                              static_cast<int8_t>(b << 1) / 2);
            break;
        case 9: // VISE Menu comes, goes, refuses, opens; another version or size
            s_vise.present = a & 1;
            s_vise.open = a & 2;
            s_vise.refuse_every = b % 8;
            if (a & 4) s_vise.record.version = a & 8 ? 2 : 1;
            if (a & 16) s_vise.record.struct_size = a & 32 ? 64 : sizeof(ExtMenuApi);
            break;
        }
        check();
    }
    return 0;
}
