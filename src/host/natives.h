#pragma once
// The game's natives, reached through the host by hash, and the conventions of their
// arguments and results.

#include <cstdint>
#include <cstring>

// Character ids, as the game knows them.
constexpr uint32_t jason_id = 0x257E5BAC;
constexpr uint32_t lucia_id = 0x2FE5AF54;

constexpr uint64_t native_story_present = 0x6471F11FF69D8A77;
constexpr uint64_t native_character_id = 0x726FFB7950D1EB82;
constexpr uint64_t native_character_token = 0x9410969FAAADA3CB;
constexpr uint64_t native_not_ready = 0x6F9A64F38E2B40A7;
constexpr uint64_t native_profile_get = 0xDBC5FD94E329B1B7;
constexpr uint64_t native_profile_status = 0x6FD083FFCF8D1155;
// What native_profile_status answers for a profile the game has built: only then is a profile
// that reads 0 a real 0.
constexpr int32_t profile_status_built = 7;
constexpr uint64_t native_warnings_get = 0x8E7E5529D775CC9F;
constexpr uint64_t native_relationship_get = 0x90E741FD01D39097;
constexpr uint64_t native_relationship_level_get = 0x079CC8ACD422F8FD;
// Yes while the story keeps the relationship where it is; the fallback is asked only when the
// first says no.
constexpr uint64_t native_relationship_story_lock = 0x7FDE211BF54D8DD8;
constexpr uint64_t native_relationship_story_lock_fallback = 0xD91F18C8268DCF73;
constexpr uint64_t native_setting_get = 0x3BD829C2732F126A;
constexpr uint64_t native_profile_set = 0x4FA3A918D3A62600;
constexpr uint64_t native_relationship_set = 0xE511D254B392363D;
constexpr uint64_t native_relationship_level_set = 0x3F29BC097139E9E0;
constexpr uint64_t native_meters_hidden = 0x20D007B80AB8D37F;
constexpr uint64_t native_player_index = 0x26A8372BB81C7A4F;
constexpr uint64_t native_focus = 0xF8F71B7DE5AE4019;
constexpr uint64_t native_target = 0xF06CA07CB9FA3991;

// Keys of native_setting_get that give where relationship levels 1, 2 and 3 start.
constexpr uint32_t setting_relationship_level_1 = 0x8D39A637;
constexpr uint32_t setting_relationship_level_2 = 0x7B63028A;
constexpr uint32_t setting_relationship_level_3 = 0xF1ACEF1C;

// Without any of these the plug-in does nothing; asked for at start in this order.
constexpr uint64_t required_natives[] = {
    native_story_present,
    native_character_id,
    native_character_token,
    native_not_ready,
    native_profile_get,
    native_profile_status,
    native_warnings_get,
    native_relationship_get,
    native_relationship_level_get,
    native_relationship_story_lock,
    native_relationship_story_lock_fallback,
    native_setting_get,
};

// Calls a native with 64-bit arguments and answers its 64-bit result; 0 when the call
// faulted, and `*faulted` (when given) tells which it was. A fault means "not readable now",
// never a value. Script thread only.
uint64_t call_native(uint64_t hash, const uint64_t* arguments, size_t count,
                     bool* faulted = nullptr);

// How many native calls have faulted since the plug-in was loaded: a caller that makes
// several calls for one answer compares it before and after. Script thread only.
uint32_t native_fault_count();

// Whether the host's game offers a native. Script thread only.
bool native_exists(uint64_t hash);

// Results, by kind: yes/no is the low byte, an int32 the low 32 bits, a float the low
// 32 bits taken as an IEEE single.
inline bool result_yes(uint64_t result) {
    return (result & 0xFF) != 0;
}
inline int32_t result_int(uint64_t result) {
    return static_cast<int32_t>(result & 0xFFFFFFFF);
}
inline float result_float(uint64_t result) {
    uint32_t bits = static_cast<uint32_t>(result);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Arguments, by kind: 32-bit values are zero-extended, a float travels as its bits in the
// low half, a signed value is sign-extended.
inline uint64_t u32_argument(uint32_t value) {
    return value;
}
inline uint64_t float_argument(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline uint64_t signed_argument(int64_t value) {
    return static_cast<uint64_t>(value);
}

// Shorthands for the common shapes.
inline uint64_t call_native(uint64_t hash) {
    return call_native(hash, nullptr, 0);
}
inline uint64_t call_native(uint64_t hash, uint64_t argument) {
    return call_native(hash, &argument, 1);
}
