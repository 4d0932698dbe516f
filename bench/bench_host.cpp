/*
 * Stands in for ViceHook.dll with functions that do next to nothing, so that little of a measured
 * frame is the host's own work. install_bench_host copies the game into s_game, clears the test
 * platform and registers the exports. A native call then comes as nativeInit, its nativePush64
 * calls and nativeCall, which passes the gathered hash and arguments to the simulated game.
 */
#include "bench_host.h"

#include "fake_host.h"
#include "game/game.h"
#include "host/host_api.h"
#include "platform/test_platform.h"

namespace {

SimGame s_game;
uint64_t s_hash;
uint64_t s_arguments[8];
uint32_t s_count;
uint64_t s_result;
// Volatile makes the compiler keep each increment.
volatile uint64_t s_drawn;

void scriptRegister(ModuleHandle, ScriptEntry) {}
void scriptUnregister(ModuleHandle) {}
void scriptWait(uint32_t) {}
void nativeInit(uint64_t hash) {
    s_hash = hash;
    s_count = 0;
}
void nativePush64(uint64_t argument) {
    // A ninth argument would overrun the array, so it is dropped.
    if (s_count < 8) s_arguments[s_count++] = argument;
}
uint64_t* nativeCall() {
    // The returned pointer leads to s_result, which the next call overwrites.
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
void drawRect(float, float, float, float, uint32_t) {
    s_drawn = s_drawn + 1;
}
void drawText(const char*, float, float, float, uint32_t, int) {
    s_drawn = s_drawn + 1;
}
int getPadState(void*) {
    return 1;
}
int createTexture(const char*) {
    return 1;
}
void drawImage(int, float, float, float, float, float) {
    s_drawn = s_drawn + 1;
}

} // namespace

SimGame& bench_game() {
    return s_game;
}

void install_bench_host(const SimGame& game) {
    s_game = game;
    test_platform = {};
    test_platform.modules[L"ViceHook.dll"] = {
        "/game/ViceHook.dll",
        exports_of({scriptRegister, scriptUnregister, scriptWait, nativeInit, nativePush64,
                    nativeCall, nativeExists, keyboardHandlerRegister, keyboardHandlerUnregister,
                    showNotification, blockGameInput, drawRect, drawText, getPadState,
                    createTexture, drawImage})};
}
