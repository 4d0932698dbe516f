#pragma once
// What the stand-in host records and how the harness drives it. The host exports one function
// beyond the host's own, vicehook_sim_control, which hands out this record. Plain data and
// function pointers only: the host and the harness are separate modules with separate heaps.

#include "game/game.h"

#include <cstddef>
#include <cstdint>

enum class HostCallKind : uint32_t {
    script_register,
    script_unregister,
    script_wait,
    native_exists,
    native_call, // one whole nativeInit / nativePush64 / nativeCall sequence
    keyboard_register,
    keyboard_unregister,
    show_notification,
    block_game_input,
    draw_rect,
    draw_text,
    draw_image,
    get_pad_state,
    create_texture,
};

struct HostCall {
    uint64_t frame;
    HostCallKind kind;
    uint64_t value; // the hash, the wait in ms, the input flags, the pad's buttons, the texture id
    uint64_t arguments[8];
    uint32_t argument_count;
    int32_t result;
    float x, y, width, height;
    float size; // text height, image opacity
    uint32_t colour;
    int32_t alignment;
    char text[264]; // UTF-8, cut to fit
};

struct SimTexture {
    int32_t id;
    int32_t width, height;
    const uint8_t* rgba; // owned by the host, valid while the host is loaded
    char path[264];
};

struct SimHostControl {
    uint32_t size;
    const char* variant;
    SimGame* game;

    // Runs every registered script that is due at `now_ms` until it waits again.
    void (*run_frame)(uint64_t now_ms);
    uint64_t (*frame)();
    int (*script_count)();
    int (*keyboard_handler_count)();

    // Every host call since the last clear, in order.
    const HostCall* (*calls)(size_t* count);
    void (*clear_calls)();

    // Calls each registered keyboard handler, on a thread of its own when asked.
    void (*send_key)(uint32_t key, uint32_t was_down_before, uint32_t is_up_now, bool own_thread);
    // Starts `threads` threads that each deliver `per_thread` presses of `key` to every handler
    // as fast as they can, while the harness goes on running frames; wait_key_storm joins them.
    void (*start_key_storm)(uint32_t key, int threads, int per_thread);
    void (*wait_key_storm)();
    // The controller's buttons (XInput layout); a disconnected pad fills nothing.
    void (*set_pad)(uint16_t buttons, bool connected);

    const SimTexture* (*textures)(size_t* count);

    // Off: calls are only counted by kind, not kept (for long runs and timing).
    void (*set_recording)(bool on);
    // Calls by kind (indexed by HostCallKind) since the last clear, kept or not.
    const uint64_t* (*call_counts)();
    // How long the scripts ran in the last frame, in nanoseconds.
    uint64_t (*last_script_ns)();

    // When set, every host call also appends its kind's name and a line end to this file, so a
    // test can see what happened in a process that has exited.
    void (*set_journal)(const wchar_t* path);
};

using SimHostControlGetter = const SimHostControl* (*)();

constexpr int host_call_kind_count = static_cast<int>(HostCallKind::create_texture) + 1;

const char* host_call_kind_name(HostCallKind kind);
