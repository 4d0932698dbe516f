#pragma once
// XXH3's 128-bit hash over bytes that come piece by piece, as a copy reads them. Only the
// seam's implementations and their tests use this header; the core sees ContentHash alone.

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

// Out of line, in content_hasher.cpp, which is optimised for speed whatever the files that
// copy are optimised for.
class ContentHasher {
  public:
    // Without `avx2_where_present`, SSE2 alone: the seam's tests hash both ways.
    explicit ContentHasher(bool avx2_where_present = true);
    void add(const void* bytes, size_t size);
    // The hash of every byte added so far.
    ContentHash hash() const;

  private:
    XXH3_state_t state_;
    bool avx2_ = false;
};

// For tests.
// Whether this processor runs AVX2 and the system keeps the AVX registers across thread
// switches; false where the hasher has no AVX2 code.
bool avx2_usable();
