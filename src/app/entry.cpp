// The DLL entry point: binding at attach, taking back at explicit unload, nothing else.

#include "app/plugin.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) attach_to_host(module);
    // A non-null reserved pointer means the process is exiting: the host may be gone already,
    // and nothing we hold outlives the process anyway.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) detach_from_host(module);
    // Failing here would make the game refuse to start; an inert plug-in is the better outcome.
    return TRUE;
}
