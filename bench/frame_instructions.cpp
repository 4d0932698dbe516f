// The core's frame natively, for callgrind: `frame_instructions FRAMES SCENE [LANGUAGE]` runs
// the start and a few seconds of play, then FRAMES frames of SCENE (no_story, meters_rest,
// meters_animating, menu_open, settings_open), in LANGUAGE (language= of Varleck.ini; English when
// none). Run it under callgrind with --toggle-collect=script_frame* at two frame counts: the
// difference over the frames between them is the steady cost.

#include "app/plugin.h"
#include "app/script.h"
#include "game_host.h"
#include "host/input_codes.h"
#include "menu/input.h"
#include "test_platform.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void frame() {
    test_platform.tick_ms += 16;
    script_frame();
}

} // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string scene = argc > 2 ? argv[2] : "meters_rest";
    // The data folder is made beside the host at attach, in the scratch folder.
    empty_test_scratch_folder();
    install_game_host(scene == "no_story" ? sim_game_main_menu() : sim_game_started(),
                      test_scratch_folder() / "ViceHook.dll");
    attach_to_host(nullptr);
    test_platform.tick_ms = 1'000'000;
    test_platform.profile["varleck.profile"] = u"on";
    test_platform.profile["varleck.relationship"] = u"on";
    test_platform.profile["varleck.characters"] = u"both";
    test_platform.profile["varleck.backup"] = u"0";
    if (argc > 3) {
        std::string language = argv[3];
        test_platform.profile["varleck.language"] =
            std::u16string(language.begin(), language.end());
    }
    if (!script_start()) return 1;
    for (int i = 0; i < 200; ++i) frame(); // the story loads
    if (scene == "menu_open" || scene == "settings_open") {
        on_keyboard_event(key_f12, 1, 0, 0, 0, 0, 0);
        frame();
    }
    if (scene == "settings_open") {
        // From the profile's row Up twice wraps round to the last row, Settings; Enter opens
        // its page.
        for (uint32_t key : {key_up, key_up, key_enter}) {
            on_keyboard_event(key, 1, 0, 0, 0, 0, 0);
            frame();
            on_keyboard_event(key, 1, 0, 0, 0, 1, 1);
            frame();
        }
    }
    for (int i = 0; i < frames; ++i) {
        if (scene == "meters_animating" && i % 60 == 0) {
            float sign = (i / 60) % 2 ? -1.0f : 1.0f;
            game_host.game.jason.profile += 3.0f * sign;
            game_host.game.relationship += 4.0f * sign;
        }
        frame();
    }
    return 0;
}
