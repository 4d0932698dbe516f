// The unpacked download in a game folder: the player's Varleck.asi beside the stand-in host,
// its Varleck folder as the data folder. Answers 0 when it starts with every icon and the
// unpacked restore.exe runs on its own (no runtime DLL that a player lacks).

#include "harness/harness.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The exit status of `restore.exe list` run from the data folder; ~0 when it cannot start.
DWORD restore_list_status(const std::filesystem::path& data_folder) {
    std::wstring command = L"\"" + (data_folder / "restore.exe").wstring() + L"\" list";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return ~0u;
    WaitForSingleObject(process.hProcess, 60'000);
    DWORD status = ~0u;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

} // namespace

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
        bool restore = restore_list_status(game.data_folder()) == 0;
        std::printf("package: %s\n", restore ? "restore.exe runs" : "restore.exe does not run");
        int passed = icons + on + ini + restore;
        std::printf("package check: %d of 4 passed\n", passed);
        return passed == 4 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "package_check: %s\n", error.what());
        return 1;
    }
}
