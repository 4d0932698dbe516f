#include "platform/content_hasher.h"

#if VARLECK_HASH_AVX2
#include <cpuid.h>

namespace {

// Apart, so that the AVX2 code is inlined into a function that may run it.
XXH_TARGET_AVX2 void content_hash_add_avx2(XXH3_state_t* state, const void* bytes, size_t size) {
    XXH3_update(state, static_cast<const xxh_u8*>(bytes), size, XXH3_accumulate_512_avx2,
                XXH3_scrambleAcc_avx2);
}

} // namespace
#endif

bool avx2_usable() {
#if VARLECK_HASH_AVX2
    // Asked of the processor itself: the compiler's __builtin_cpu_supports brings the
    // runtime's whole table of processor models along.
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    if ((ecx & (bit_OSXSAVE | bit_AVX)) != (bit_OSXSAVE | bit_AVX)) return false;
    // XCR0: the system saves the SSE (bit 1) and the AVX (bit 2) registers.
    unsigned xcr0, xcr0_high;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
    if ((xcr0 & 6) != 6) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & bit_AVX2) != 0;
#else
    return false;
#endif
}

namespace {

// Asked once, at load: in a virtual machine each question to the processor is a trip to the
// host, which a hasher for each file would make.
const bool s_avx2 = avx2_usable();

} // namespace

ContentHasher::ContentHasher(bool avx2_where_present) {
    XXH3_128bits_reset(&state_);
    avx2_ = avx2_where_present && s_avx2;
}

void ContentHasher::add(const void* bytes, size_t size) {
#if VARLECK_HASH_AVX2
    if (avx2_) return content_hash_add_avx2(&state_, bytes, size);
#endif
    XXH3_128bits_update(&state_, bytes, size);
}

ContentHash ContentHasher::hash() const {
    XXH128_hash_t digest = XXH3_128bits_digest(&state_);
    return {digest.high64, digest.low64};
}
