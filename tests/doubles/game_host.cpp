/*
 * Plays a script host whose natives are answered by a simulated game. A native call takes three
 * steps that must come in order: nativeInit notes the hash and drops old arguments, nativePush64
 * gathers new ones, and nativeCall passes both to sim_game_call. The steps share one set of
 * statics, so a call must be finished before the next begins. install_game_host resets the records
 * and offers the functions as the exports of a loaded module.
 */
#include "game_host.h"

#include "fake_host.h"
#include "host/host_api.h"
#include "test_platform.h"

#include <cstdlib>

GameHost game_host;

namespace {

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
    // Arguments past the eighth are dropped, which keeps the write inside s_arguments.
    if (s_count < 8) s_arguments[s_count++] = argument;
}
uint64_t* nativeCall() {
    // A fault cannot be raised natively: the test platform's guard plays it instead.
    if (game_host.plays_faults && sim_game_fault(game_host.game, s_hash) != SimFault::none) {
        test_platform.fault_raised = true;
        s_result = 0x5A5A5A5A5A5A5A5A; // what the abandoned call left: never to be read
        return &s_result;
    }
    s_result = sim_game_call(game_host.game, s_hash, s_arguments, s_count);
    // The address is the same for each call, so a result must be read before the next nativeCall
    // overwrites it.
    return &s_result;
}
int nativeExists(uint64_t hash) {
    return sim_game_has(game_host.game, hash);
}
void keyboardHandlerRegister(KeyboardHandler) {}
void keyboardHandlerUnregister(KeyboardHandler) {}
void showNotification(const char*) {}
void blockGameInput(int) {}
void drawRect(float, float, float, float, uint32_t) {
    ++game_host.draws;
}
void drawText(const char* utf8, float, float, float, uint32_t, int) {
    if (!utf8) std::abort();
    ++game_host.draws;
}
int getPadState(void* state) {
    if (!game_host.pad_answers) return 0;
    auto* bytes = static_cast<uint8_t*>(state);
    // Low byte first: buttons 0x1234 give 0x34, then 0x12. The buffer must hold at least two
    // bytes.
    bytes[0] = static_cast<uint8_t>(game_host.buttons & 0xFF);
    bytes[1] = static_cast<uint8_t>(game_host.buttons >> 8);
    return 1;
}
int createTexture(const char*) {
    return 1;
}
void drawImage(int, float, float, float, float, float) {
    ++game_host.draws;
}

} // namespace

void install_game_host(const SimGame& game, const Path& path) {
    game_host = {};
    game_host.game = game;
    // Cleared before the module is added, as the reset also empties the module table.
    test_platform = {};
    test_platform.modules[L"ViceHook.dll"] = {
        path, exports_of({scriptRegister, scriptUnregister, scriptWait, nativeInit, nativePush64,
                          nativeCall, nativeExists, keyboardHandlerRegister,
                          keyboardHandlerUnregister, showNotification, blockGameInput, drawRect,
                          drawText, getPadState, createTexture, drawImage})};
}
