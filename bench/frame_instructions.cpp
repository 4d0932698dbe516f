// The core's frame natively, for callgrind: `frame_instructions FRAMES SCENE` runs the start
// and a few seconds of play, then FRAMES frames of SCENE (no_story, meters_rest,
// meters_animating, menu_open). Run it under callgrind with --toggle-collect=script_frame*
// at two frame counts: the difference over the frames between them is the steady cost.

#include "app/plugin.h"
#include "app/script.h"
#include "bench_host.h"
#include "host/host_api.h"
#include "menu/input.h"
#include "platform/test_platform.h"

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
    install_bench_host(scene == "no_story" ? sim_game_main_menu() : sim_game_started());
    attach_to_host(nullptr);
    test_platform.folders[data_folder] = true;
    test_platform.tick_ms = 1'000'000;
    test_platform.profile["varleck.profile"] = u"on";
    test_platform.profile["varleck.relationship"] = u"on";
    test_platform.profile["varleck.characters"] = u"both";
    test_platform.profile["varleck.backup"] = u"0";
    if (!script_start()) return 1;
    for (int i = 0; i < 200; ++i) frame(); // the story loads
    if (scene == "menu_open") {
        on_keyboard_event(0x7B, 1, 0, 0, 0, 0, 0);
        frame();
    }
    for (int i = 0; i < frames; ++i) {
        if (scene == "meters_animating" && i % 60 == 0) {
            float sign = (i / 60) % 2 ? -1.0f : 1.0f;
            bench_game().jason.profile += 3.0f * sign;
            bench_game().relationship += 4.0f * sign;
        }
        frame();
    }
    return 0;
}
