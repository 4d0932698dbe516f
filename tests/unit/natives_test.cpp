/*
 * Checks how native calls reach the host: a fake host records the calls, so the test can compare
 * nativeInit, one 64-bit push per argument and nativeCall in their exact order. The helpers that
 * pack typed values into those 64-bit slots and unpack results are checked on bare numbers,
 * without a host.
 */
#include "fake_host.h"
#include "host/natives.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct NativesTest : ::testing::Test {
    void SetUp() override { bind_fake_host(); }
};

TEST_F(NativesTest, CallPushesArgumentsInOrderUnderTheGuard) {
    fake_host.native_results[native_profile_set] = 0x1234;
    // The float goes in as its bit pattern, not as a converted number: -12.5f is pushed as
    // C1480000.
    uint64_t arguments[] = {u32_argument(lucia_id), float_argument(-12.5f)};
    EXPECT_EQ(call_native(native_profile_set, arguments, 2), 0x1234u);
    EXPECT_EQ(fake_host.calls,
              (std::vector<std::string>{"nativeInit 4FA3A918D3A62600", "nativePush64 2FE5AF54",
                                        "nativePush64 C1480000", "nativeCall"}));
    EXPECT_EQ(test_platform.guarded_calls, 1);
}

TEST(NativeConventions, ArgumentsAndResults) {
    EXPECT_EQ(u32_argument(0xF1ACEF1C), 0x00000000F1ACEF1Cu); // zero-extended
    EXPECT_EQ(float_argument(1.0f), 0x3F800000u);             // bits in the low half
    EXPECT_EQ(signed_argument(-1), 0xFFFFFFFFFFFFFFFFu);      // sign-extended
    EXPECT_EQ(signed_argument(86), 86u);

    EXPECT_TRUE(result_yes(0x5A5A5A5A5A5A5A01));
    EXPECT_FALSE(result_yes(0x5A5A5A5A5A5A5A00));
    // The low half, 0xFFFFFFFE, is -2 as an int32; the junk above it must not count.
    EXPECT_EQ(result_int(0x5A5A5A5AFFFFFFFE), -2);
    EXPECT_EQ(result_float(0xDEADBEEF3F800000), 1.0f);
    EXPECT_TRUE(std::isnan(result_float(0x7FC00000)));
}

TEST(NativeConventions, RequiredNativesAreTheTwelveInOrder) {
    ASSERT_EQ(std::size(required_natives), 12u);
    EXPECT_EQ(required_natives[0], native_story_present);
    EXPECT_EQ(required_natives[11], native_setting_get);
}

} // namespace
