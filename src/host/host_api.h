#pragma once
// The script-hook host's exports, bound by name at attach (binding.cpp). Positions handed to
// the drawing exports are fractions of the screen (0 to 1); colours are 0xRRGGBBAA.

#include "platform/platform.h"

#include <cstdint>

using ScriptEntry = void (*)();
// Virtual-key code, four values we ignore, then: the key was down before this event, the key
// is up now. May be called on a thread other than the script's.
using KeyboardHandler = void (*)(uint32_t key, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint32_t was_down_before, uint32_t is_up_now);

// blockGameInput's argument that keeps all of the game's own input from it.
constexpr int all_game_input = 3;

struct HostApi {
    // Required: without any one of these the script is not registered.
    void (*scriptRegister)(ModuleHandle module, ScriptEntry entry);
    void (*scriptUnregister)(ModuleHandle module);
    void (*scriptWait)(uint32_t ms);
    void (*nativeInit)(uint64_t hash);
    void (*nativePush64)(uint64_t argument);
    uint64_t* (*nativeCall)();
    int (*nativeExists)(uint64_t hash);
    void (*keyboardHandlerRegister)(KeyboardHandler handler);
    void (*keyboardHandlerUnregister)(KeyboardHandler handler);
    void (*showNotification)(const char* text);
    // Keeps the input that `what` names from the game in this frame; nothing unblocks.
    void (*blockGameInput)(int what);
    void (*drawRect)(float x, float y, float width, float height, uint32_t colour);
    // alignment 0: x is the left edge; 1: centred on x; 2: x is the right edge.
    void (*drawText)(const char* utf8, float x, float y, float height, uint32_t colour,
                     int alignment);
    // Optional: null when the host lacks them.
    int (*getPadState)(void* zeroed_12_byte_state);
    int (*createTexture)(const char* utf8_png_path);
    void (*drawImage)(int texture, float x, float y, float width, float height, float opacity);
};

// Bound at attach by binding.cpp, read-only afterwards; all null while no host is bound.
extern const HostApi& host_api;
// The host exports vise_compat_vicehook_get_stats: the VISE variant.
extern const bool& host_is_vise;
// The folder beside the host module where every file of ours lives; empty when unknown. Set
// through use_data_folder (data_folder.cpp owns it), by binding.cpp in the plug-in.
extern const Path& data_folder;
