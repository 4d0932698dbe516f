// The unpacked download in a game folder: the player's Varleck.asi beside the stand-in host,
// its Varleck folder as the data folder. Answers 0 when it starts with every icon and the
// unpacked restore.exe runs on its own (no runtime DLL that a player lacks).

#include "harness/harness.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: package_check UNPACKED-FOLDER\n");
        return 2;
    }
    try {
        ScenarioOptions options;
        options.folder = argv[1];
        options.keep_folder = true;
        options.install_icons = false;
        options.plugin = options.folder / "Varleck.asi";
        Scenario game(options);
        game.start();
        game.run_for(2000);
        auto lines = game.log_lines();
        bool icons = lines.size() >= 2 && lines[1] == "11 of 11 icons";
        bool on = game.notifications() == std::vector<std::string>{"Varleck on"};
        bool ini = std::filesystem::exists(game.data_folder() / "Varleck.ini");
        std::printf("package: %s, %s, %s\n", icons ? "11 of 11 icons" : "icons missing",
                    on ? "Varleck on" : "no start notification",
                    ini ? "Varleck.ini written" : "no Varleck.ini");
        bool restore = run_program(game.data_folder() / "restore.exe", L"list").status == 0;
        std::printf("package: %s\n", restore ? "restore.exe runs" : "restore.exe does not run");
        int passed = icons + on + ini + restore;
        std::printf("package check: %d of 4 passed\n", passed);
        return passed == 4 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "package_check: %s\n", error.what());
        return 1;
    }
}
