// The game answering anything at all: every native's 64-bit answer comes from the input.
// A reading the poll accepts must hold scores it can use.

#include "fake_host.h"
#include "host/natives.h"
#include "story/poll.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bind_fake_host();
    // The story outlives a call, so it is cleared to keep one input from leaning on the last.
    reset_story();
    const uint64_t hashes[] = {native_not_ready,
                               native_story_present,
                               native_character_id,
                               native_character_token,
                               native_profile_get,
                               native_profile_status,
                               native_warnings_get,
                               native_relationship_get,
                               native_relationship_story_lock,
                               native_relationship_story_lock_fallback,
                               native_setting_get};
    size_t at = 0;
    // A full round takes eleven answers, 88 bytes, so bytes after the first 352 are not used.
    for (int round = 0; round < 4 && at + 8 <= size; ++round) {
        for (uint64_t hash : hashes) {
            // A round cut short leaves the remaining natives with their earlier answers: 96 bytes
            // give one full round, then a second that changes only native_not_ready.
            if (at + 8 > size) break;
            uint64_t answer;
            // Copied because data + at need not be aligned for a uint64_t.
            std::memcpy(&answer, data + at, sizeof answer);
            at += 8;
            fake_host.native_results[hash] = answer;
        }
        ScoreReading reading{};
        if (read_scores(reading)) {
            for (int id = 0; id < 2; ++id)
                if (!std::isfinite(reading.score[id]) || std::fabs(reading.score[id]) > 101)
                    std::abort();
            // Written as a negated range so that NaN, which fails both comparisons, aborts too.
            if (!(reading.score[2] >= 0 && reading.score[2] <= 100)) std::abort();
            if (reading.character != 0 && reading.character != 1) std::abort();
        }
        // Polls whether or not the reading above was accepted, so the scale below is checked after
        // refused answers as well. Level starts must rise strictly: equal ones abort, and so does
        // NaN.
        poll_story();
        for (int level = 1; level < 4; ++level)
            if (!(relationship_scale.level_start[level] >
                  relationship_scale.level_start[level - 1]))
                std::abort();
    }
    return 0;
}
