// The demo: the real plug-in in the stand-in game, a story played for a few seconds, and what
// the player and a supporter get to see.

#include "harness/harness.h"

#include <cstdio>
#include <exception>

namespace {

void print_section(const char* title) {
    std::printf("\n== %s ==\n", title);
}

void run_demo(const std::filesystem::path& out) {
    ScenarioOptions options;
    options.keep_folder = true;
    if (!out.empty()) {
        options.folder = out / "game";
        std::filesystem::remove_all(options.folder);
    }
    Scenario game(options);
    game.start();
    game.run_frames(300);

    print_section("notifications");
    for (const auto& text : game.notifications()) std::printf("%s\n", text.c_str());
    print_section("Varleck.log");
    std::fwrite(game.log().data(), 1, game.log().size(), stdout);
    print_section("game folder");
    std::printf("%s\n", game.folder().string().c_str());
    game.unload();
}

} // namespace

int main(int argc, char** argv) {
    try {
        run_demo(argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo: %s\n", error.what());
        return 1;
    }
}
