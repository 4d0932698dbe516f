#pragma once
// XXH3's 128-bit hash over bytes that come piece by piece, as a copy reads them. Only the
// seam's implementations and their tests include this header (xxHash's inline build is
// large); the core sees ContentHash alone.

#include "platform/platform.h"

#include <cstddef>

// The bulk of the hash in AVX2 where the processor has it: four times SSE2's speed, which
// alone costs a copy a third of its time. The same hash either way; the accumulators aligned
// for both.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VARLECK_HASH_AVX2 1
#define XXH_DISPATCH_AVX2 1
#define XXH_TARGET_AVX2 __attribute__((__target__("avx2")))
#define XXH_ACC_ALIGN 64
#endif
#define XXH_INLINE_ALL
#include <xxhash.h>

#if VARLECK_HASH_AVX2
// Apart, so that the AVX2 code is inlined into a function that may run it.
static XXH_TARGET_AVX2 void content_hash_add_avx2(XXH3_state_t* state, const void* bytes,
                                                  size_t size) {
    XXH3_update(state, static_cast<const xxh_u8*>(bytes), size, XXH3_accumulate_512_avx2,
                XXH3_scrambleAcc_avx2);
}
#endif

class ContentHasher {
  public:
    // Without `avx2_where_present`, SSE2 alone: the seam's tests hash both ways.
    explicit ContentHasher(bool avx2_where_present = true) {
        XXH3_128bits_reset(&state_);
#if VARLECK_HASH_AVX2
        __builtin_cpu_init();
        avx2_ = avx2_where_present && __builtin_cpu_supports("avx2");
#else
        (void)avx2_where_present;
#endif
    }
    void add(const void* bytes, size_t size) {
#if VARLECK_HASH_AVX2
        if (avx2_) return content_hash_add_avx2(&state_, bytes, size);
#endif
        XXH3_128bits_update(&state_, bytes, size);
    }
    // The hash of every byte added so far.
    ContentHash hash() const {
        XXH128_hash_t digest = XXH3_128bits_digest(&state_);
        return {digest.high64, digest.low64};
    }

  private:
    XXH3_state_t state_;
    bool avx2_ = false;
};
