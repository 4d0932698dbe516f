// The whole plug-in played by the input: its settings, the game's story moving under it, keys
// and controller buttons at any moment, natives that fault, time jumping. Whatever happens,
// nothing is written to the game that breaks the natives' conventions, the scores the game
// holds stay on their scales, and the menu and the settings stay within their ranges.

#include "app/plugin.h"
#include "app/script.h"
#include "extmenu/ext_page.h"
#include "game_host.h"
#include "menu/input.h"
#include "menu/menu_screen.h"
#include "settings/settings.h"
#include "test_paths.h"
#include "test_platform.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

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
    api.add_text = [](const char*, const char*, const char* line, void** item) {
        if (!line) std::abort();
        *item = vise_handle();
        return vise_result();
    };
    api.set_text = [](void*, const char* line) { return line ? vise_result() : (std::abort(), 0); };
    test_platform.modules[L"vise-menu.asi"] = {
        to_path(game_folder() / "vise-menu.asi"),
        {{"vise_menu_get_ext_v1", reinterpret_cast<void*>(vise_get)}}};
}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

void check() {
    if (game_host.game.bad_arguments != 0) std::abort();
    for (float profile : {game_host.game.jason.profile, game_host.game.lucia.profile})
        if (!std::isfinite(profile) || profile < -101.0f || profile > 101.0f) std::abort();
    if (!std::isfinite(game_host.game.relationship) || game_host.game.relationship < 0.0f ||
        game_host.game.relationship > 100.0f)
        std::abort();
    if (menu.selected_row < 0 || menu.selected_row >= menu_row_count()) std::abort();
    for (const DisplaySettingInfo& setting : display_settings) {
        int32_t value = setting.get(settings);
        if (value < 0 || value >= setting.option_count()) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input{data, size};
    install_game_host(sim_game_started(), to_path(game_folder() / "bin" / "ViceHook.dll"));
    game_host.plays_faults = true;
    test_platform.tick_ms = 1'000'000;
    // The data folder of the last input goes, its log and backups with it; the saves stay.
    std::error_code ignored;
    std::filesystem::remove_all(game_folder() / "bin" / "Varleck", ignored);
    test_platform.executable = to_path(game_folder() / "bin" / "game.exe");
    s_vise = {};
    install_vise_menu();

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
            game_host.buttons = static_cast<uint16_t>(a | b << 8);
            game_host.pad_answers = (a ^ b) != 0xFF;
            break;
        case 3: // the story moves a score
            if (a % 3 == 0)
                game_host.game.jason.profile = static_cast<float>(static_cast<int8_t>(b)) * 0.75f;
            if (a % 3 == 1)
                game_host.game.lucia.profile = static_cast<float>(static_cast<int8_t>(b)) * 0.75f;
            if (a % 3 == 2) game_host.game.relationship = static_cast<float>(b % 101);
            break;
        case 4: // warnings and the story's locks
            game_host.game.jason.warnings = a % 4;
            game_host.game.lucia.warnings = b % 4;
            game_host.game.relationship_story_lock = a & 0x40;
            game_host.game.keeps_relationship = b & 0x40;
            break;
        case 5: // loading screens, the main menu, a character switch
            game_host.game.not_ready = a & 1;
            game_host.game.story_present = (a & 2) ? 0 : 1;
            if (a & 4) {
                game_host.game.character_id =
                    game_host.game.character_id == 0x257E5BAC ? 0x2FE5AF54 : 0x257E5BAC;
                ++game_host.game.character_token;
            }
            break;
        case 6: // a broken game
            game_host.game.random_fault_percent = a % 30;
            game_host.game.random_state = b;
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
