#pragma once
// The simulated game behind the natives: a small model of one story, owned by the stand-in
// host and changed directly by tests through the host's control record. Plain data only, so
// that the harness and the host can share it across the DLL boundary.

#include <cstdint>

// The natives' hashes, as the game knows them.
namespace sim_native {
constexpr uint64_t story_present = 0x6471F11FF69D8A77;
constexpr uint64_t character_id = 0x726FFB7950D1EB82;
constexpr uint64_t character_token = 0x9410969FAAADA3CB;
constexpr uint64_t not_ready = 0x6F9A64F38E2B40A7;
constexpr uint64_t profile_get = 0xDBC5FD94E329B1B7;
constexpr uint64_t profile_status = 0x6FD083FFCF8D1155;
constexpr uint64_t warnings_get = 0x8E7E5529D775CC9F;
constexpr uint64_t relationship_get = 0x90E741FD01D39097;
constexpr uint64_t relationship_level_get = 0x079CC8ACD422F8FD;
constexpr uint64_t relationship_story_lock = 0x7FDE211BF54D8DD8;
constexpr uint64_t relationship_story_lock_fallback = 0xD91F18C8268DCF73;
constexpr uint64_t setting_get = 0x3BD829C2732F126A;
constexpr uint64_t profile_set = 0x4FA3A918D3A62600;
constexpr uint64_t relationship_set = 0xE511D254B392363D;
constexpr uint64_t relationship_level_set = 0x3F29BC097139E9E0;
constexpr uint64_t meters_hidden = 0x20D007B80AB8D37F;
constexpr uint64_t player_index = 0x26A8372BB81C7A4F;
constexpr uint64_t focus = 0xF8F71B7DE5AE4019;
constexpr uint64_t target = 0xF06CA07CB9FA3991;
} // namespace sim_native

struct SimCharacter {
    float profile;
    int32_t profile_status; // what native_profile_status answers (7 confirms a profile of 0)
    int32_t warnings;
};

enum class SimFault : uint32_t {
    none,
    null_dereference, // the native reads through a null pointer inside the host
    null_result,      // nativeCall hands back a null result pointer
    handled_inside,   // the game's code faults inside its own handler, then answers as usual
};

struct SimNativeFault {
    uint64_t hash;
    SimFault fault;
};

struct SimGame {
    // The story.
    uint64_t story_present; // 0: no story (the main menu)
    bool not_ready;         // loading or a cutscene: the scores cannot be read
    uint32_t character_id;  // the character being played, by game id
    int32_t character_token;
    SimCharacter jason, lucia;
    float relationship;
    int32_t relationship_level;
    bool relationship_story_lock, relationship_story_lock_fallback;
    int32_t relationship_level_starts[3]; // native_setting_get's answers for levels 1, 2, 3
    bool keeps_relationship;              // the story ignores relationship writes
    // An update moved what the profile's set does: the call is taken and nothing changes.
    bool ignores_profile_writes;

    // The screen.
    bool meters_hidden;
    int32_t player_index;
    bool focus, target;

    // Natives the game lacks (nativeExists says no, calls answer 0), and natives that fault.
    uint64_t missing[24];
    uint32_t missing_count;
    SimNativeFault faults[8];
    uint32_t fault_count;
    // Besides those: this share of all native calls, in percent, faults (a broken game).
    uint32_t random_fault_percent;
    uint32_t random_state;
    uint32_t faults_raised;
    uint32_t faults_handled_inside; // how often the game's own handler took its fault

    // What the plug-in did to the game.
    uint32_t writes;        // natives that changed a score
    uint32_t profile_sets;  // calls of the profile's set, whatever they did
    uint32_t bad_arguments; // calls whose arguments broke the conventions (e.g. dirty high bits)
};

// A story in progress: Jason played, both profiles mid-scale, no warnings, default levels.
SimGame sim_game_started();
// No story: the game's main menu.
SimGame sim_game_main_menu();

bool sim_game_has(const SimGame& game, uint64_t hash);
SimFault sim_game_fault(SimGame& game, uint64_t hash);
// Runs one native against the game; answers its 64-bit result, 0 for an unknown native.
uint64_t sim_game_call(SimGame& game, uint64_t hash, const uint64_t* arguments, uint32_t count);
