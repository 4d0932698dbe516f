/*
 * Answers native calls out of one SimGame record that the caller owns. sim_game_call first asks
 * sim_game_has whether the hash is present, then checks the arguments, reads or changes the record
 * and packs the result into 64 bits, mostly with junk above the meaningful ones. Faults are a
 * separate step: sim_game_fault decides whether a call should fail, and a caller that wants faults
 * must ask it, since sim_game_call does not. Bad arguments are counted in the record rather than
 * thrown.
 */
#include "game/game.h"

#include <cmath>
#include <cstring>

namespace {

using namespace sim_native;

constexpr uint32_t jason = 0x257E5BAC;
constexpr uint32_t lucia = 0x2FE5AF54;
constexpr uint32_t level_keys[3] = {0x8D39A637, 0x7B63028A, 0xF1ACEF1C};

// The real game leaves whatever it likes above the bits a result is read from; so do we, so
// that a caller reading more than it should is caught.
constexpr uint64_t junk_high = 0x5A5A5A5Aull << 32;
constexpr uint64_t junk_above_byte = 0x5A5A5A00ull;

// False still gives 0x5A5A5A5A5A5A5A00, so only a caller that tests the low byte alone sees it as
// false.
uint64_t yes_no(bool value) {
    return junk_high | junk_above_byte | (value ? 1 : 0);
}
uint64_t int_result(int32_t value) {
    // The cast to unsigned comes before the widening: -1 becomes 0x5A5A5A5AFFFFFFFF, while a
    // sign-extended -1 would set all the high bits and hide the junk.
    return junk_high | static_cast<uint32_t>(value);
}
uint64_t float_result(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return junk_high | bits;
}
float float_from_bits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A 32-bit argument must arrive zero-extended.
bool u32_argument(SimGame& game, uint64_t argument, uint32_t& value) {
    if (argument >> 32) {
        ++game.bad_arguments;
        return false;
    }
    value = static_cast<uint32_t>(argument);
    return true;
}

// Null has two causes: dirty high bits, which count as a bad argument, and an id that is neither
// character, which does not.
SimCharacter* character(SimGame& game, uint64_t argument) {
    uint32_t id;
    if (!u32_argument(game, argument, id)) return nullptr;
    if (id == jason) return &game.jason;
    if (id == lucia) return &game.lucia;
    return nullptr;
}

} // namespace

SimGame sim_game_started() {
    SimGame game{};
    game.story_present = 1;
    game.character_id = jason;
    game.character_token = 1;
    game.jason = {-30.0f, 7, 0};
    game.lucia = {-50.0f, 7, 0};
    // 40 lies between the starts of level 1 (21) and level 2 (61), so the score and the level
    // agree; change them together.
    game.relationship = 40.0f;
    game.relationship_level = 1;
    game.relationship_level_starts[0] = 21;
    game.relationship_level_starts[1] = 61;
    game.relationship_level_starts[2] = 86;
    return game;
}

SimGame sim_game_main_menu() {
    SimGame game = sim_game_started();
    game.story_present = 0;
    return game;
}

bool sim_game_has(const SimGame& game, uint64_t hash) {
    for (uint32_t i = 0; i < game.missing_count; ++i)
        if (game.missing[i] == hash) return false;
    // A native added to sim_game_call must be listed here too, or the call answers 0 before it
    // reaches its case.
    switch (hash) {
    case story_present:
    case character_id:
    case character_token:
    case not_ready:
    case profile_get:
    case profile_status:
    case warnings_get:
    case relationship_get:
    case relationship_level_get:
    case relationship_story_lock:
    case relationship_story_lock_fallback:
    case setting_get:
    case profile_set:
    case relationship_set:
    case relationship_level_set:
    case meters_hidden:
    case player_index:
    case focus:
    case target:
        return true;
    default:
        return false;
    }
}

SimFault sim_game_fault(SimGame& game, uint64_t hash) {
    for (uint32_t i = 0; i < game.fault_count; ++i)
        if (game.faults[i].hash == hash) {
            ++game.faults_raised;
            return game.faults[i].fault;
        }
    if (game.random_fault_percent) {
        // The state advances once for each call that gets here, so the same seed and calls repeat
        // the same faults. From state 0 it becomes 12345: 12345 >> 16 is 0, below every non-zero
        // percentage, so the call faults, and bit 8 of 12345 is 0, which picks null_result.
        game.random_state = game.random_state * 1103515245u + 12345u;
        if ((game.random_state >> 16) % 100 < game.random_fault_percent) {
            ++game.faults_raised;
            return (game.random_state >> 8) & 1 ? SimFault::null_dereference
                                                : SimFault::null_result;
        }
    }
    return SimFault::none;
}

uint64_t sim_game_call(SimGame& game, uint64_t hash, const uint64_t* arguments, uint32_t count) {
    if (!sim_game_has(game, hash)) return 0;
    uint64_t first = count > 0 ? arguments[0] : 0;
    switch (hash) {
    case story_present:
        return game.story_present;
    case character_id:
        return junk_high | game.character_id;
    case character_token:
        return int_result(game.character_token);
    case not_ready:
        return yes_no(game.not_ready);
    case profile_get: {
        SimCharacter* who = character(game, first);
        return who ? float_result(who->profile) : 0;
    }
    case profile_status: {
        SimCharacter* who = character(game, first);
        return who ? int_result(who->profile_status) : 0;
    }
    case warnings_get: {
        SimCharacter* who = character(game, first);
        return who ? int_result(who->warnings) : 0;
    }
    case relationship_get:
        return float_result(game.relationship);
    case relationship_level_get:
        return int_result(game.relationship_level);
    case relationship_story_lock:
        return yes_no(game.relationship_story_lock);
    case relationship_story_lock_fallback:
        return yes_no(game.relationship_story_lock_fallback);
    case setting_get: {
        uint32_t key;
        if (!u32_argument(game, first, key)) return 0;
        for (int i = 0; i < 3; ++i)
            if (key == level_keys[i]) return int_result(game.relationship_level_starts[i]);
        return int_result(0);
    }
    case profile_set: {
        SimCharacter* who = character(game, first);
        uint32_t bits;
        // The count is tested before arguments[1] is read. bits is set only when u32_argument
        // succeeds, so nothing may use it before this line.
        if (!who || count < 2 || !u32_argument(game, arguments[1], bits)) return 0;
        float value = float_from_bits(bits);
        ++game.profile_sets;
        if (std::isfinite(value) && !game.ignores_profile_writes) {
            who->profile = value;
            ++game.writes;
        }
        return 0;
    }
    case relationship_set: {
        if (count < 2 || arguments[1] != 0) ++game.bad_arguments;
        // A whole number, sign-extended to 64 bits.
        auto value = static_cast<int64_t>(first);
        // -5 passed zero-extended arrives as 4294967291 and is refused here; sign-extended it
        // passes.
        if (value < INT32_MIN || value > INT32_MAX) {
            ++game.bad_arguments;
            return 0;
        }
        // An accepted call counts as a write even when keeps_relationship leaves the score alone,
        // unlike profile_set, where an ignored value is not counted.
        if (!game.keeps_relationship) game.relationship = static_cast<float>(value);
        ++game.writes;
        return 0;
    }
    case relationship_level_set: {
        uint32_t level;
        if (!u32_argument(game, first, level) || level > 3) {
            ++game.bad_arguments;
            return 0;
        }
        if (!game.keeps_relationship) game.relationship_level = static_cast<int32_t>(level);
        ++game.writes;
        return 0;
    }
    case meters_hidden:
        return yes_no(game.meters_hidden);
    case player_index:
        return int_result(game.player_index);
    case focus:
    case target: {
        uint32_t index;
        if (!u32_argument(game, first, index) || static_cast<int32_t>(index) != game.player_index)
            return yes_no(false);
        return yes_no(hash == focus ? game.focus : game.target);
    }
    default:
        return 0;
    }
}
