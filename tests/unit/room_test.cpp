/*
 * Drives the room step with hand-picked millisecond times and checks how far the meters move aside
 * and when they move back. Each test sets the faked answers of the natives, the held D-pad time or
 * the menu flag, runs one step or a row of them, then reads the target in room_shift or the eased
 * value from shown_room_shift. Shift, story and settings are global state, which SetUp puts back
 * to a loaded story, default settings and natives that answer no.
 */
#include "fake_host.h"
#include "host/natives.h"
#include "meters/room.h"
#include "settings/settings.h"
#include "story/poll.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t yes = 0x5A5A5A5A5A5A5A01; // the game leaves junk above the answer's byte
// Differs from yes in the lowest byte alone, so code that tested the whole 64-bit result would
// take this for a yes.
constexpr uint64_t no = 0x5A5A5A5A5A5A5A00;

struct RoomTest : ::testing::Test {
    void SetUp() override {
        bind_fake_host();
        reset_room();
        load_story({{-30.0f, -50.0f, 40.0f}, {0, 0}, 0, false});
        use_settings({});
        answer(false, false);
    }
    void answer(bool focus, bool target) {
        // The index is 2 in the low 32 bits with junk above; passing the raw result on would break
        // the "nativePush64 2" check below.
        fake_host.native_results[native_player_index] = 0x5A5A5A5A00000002;
        fake_host.native_results[native_focus] = focus ? yes : no;
        fake_host.native_results[native_target] = target ? yes : no;
    }
    // What the frame hands the room step.
    uint64_t pad_right_since = 0;
    bool menu_open = false;
    // The :: is needed because this member hides the global function of the same name.
    void room_step(uint64_t now) { ::room_step(now, {pad_right_since, menu_open}); }
    // Room steps every 100 ms from `from` to `to`, as the main loop runs them.
    void steps(uint64_t from, uint64_t to) {
        // Both ends are included: steps(1100, 1300) runs at 1100, 1200 and 1300.
        for (uint64_t now = from; now <= to; now += 100) room_step(now);
    }
    std::string log() { return log_text(); }
    int asked(uint64_t hash) {
        int count = 0;
        std::string wanted = "nativeExists " + [&] {
            char text[24];
            std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(hash));
            return std::string(text);
        }();
        // Compares the whole recorded call, so the hash must be written as there: upper-case hex
        // without leading zeros.
        for (const auto& call : fake_host.calls) count += call == wanted;
        return count;
    }
};

TEST_F(RoomTest, NoShiftUnlessLoadedAtTheBottomRight) {
    answer(true, true);
    for (int position = position_top_left; position < position_bottom_right; ++position) {
        change_settings([&](Settings& s) { s.position = static_cast<MeterPosition>(position); });
        steps(1000, 2000);
        EXPECT_EQ(shown_room_shift(2000), 0.0f) << position;
    }
    change_settings([&](Settings& s) { s.position = position_bottom_right; });
    // The position is now right, so the unloaded story alone has to hold the shift at 0.
    reset_story();
    steps(2100, 3000);
    EXPECT_EQ(shown_room_shift(3000), 0.0f);
    EXPECT_EQ(fake_host.native_calls[native_focus], 0);
}

TEST_F(RoomTest, FocusOrTargetShiftAtOnceAndEaseIn) {
    answer(true, false);
    room_step(1000);
    EXPECT_EQ(room_shift.target, 120.0f);
    EXPECT_EQ(shown_room_shift(1000), 0.0f);
    // Cubic easing: 1 - (1 - 110/220)^3 = 7/8 of the way after half the time.
    EXPECT_FLOAT_EQ(shown_room_shift(1110), 105.0f);
    EXPECT_EQ(shown_room_shift(1220), 120.0f);
    // The player index travels zero-extended to both natives.
    EXPECT_NE(std::find(fake_host.calls.begin(), fake_host.calls.end(), "nativePush64 2"),
              fake_host.calls.end());
}

TEST_F(RoomTest, ShiftGoesBackOnly350MsAfterTheLastNeed) {
    answer(false, true);
    room_step(1000);
    answer(false, false);
    // The last need was at 1000, so 1300 is only 300 ms later and the target holds; 1350 is
    // exactly 350 ms and releases it.
    steps(1100, 1300);
    EXPECT_EQ(room_shift.target, 120.0f);
    room_step(1350);
    EXPECT_EQ(room_shift.target, 0.0f);
    EXPECT_EQ(room_shift.started, 1350u);
}

TEST_F(RoomTest, UnloadedStoryReleasesTheShiftAfter350Ms) {
    answer(true, false);
    room_step(1000);
    reset_story();
    room_step(1300);
    EXPECT_EQ(room_shift.target, 120.0f);
    room_step(1400);
    EXPECT_EQ(room_shift.target, 0.0f);
}

TEST_F(RoomTest, PartnerWheelNeedsDpadRightHeldPast120Ms) {
    pad_right_since = 1000;
    room_step(1100);
    EXPECT_EQ(room_shift.target, 0.0f);
    int focus_calls = fake_host.native_calls[native_focus];
    // Exactly 120 ms after the press already counts; the step at 1100 had only 100.
    room_step(1120);
    EXPECT_EQ(room_shift.target, 210.0f);
    // The partner wheel decides alone: the game's natives are not asked meanwhile.
    EXPECT_EQ(fake_host.native_calls[native_focus], focus_calls);
}

TEST_F(RoomTest, PartnerWheelIgnoredWhileTheMenuIsOpen) {
    pad_right_since = 1000;
    menu_open = true;
    answer(true, false);
    room_step(1500);
    EXPECT_EQ(room_shift.target, 120.0f); // focus and target decide instead
}

TEST_F(RoomTest, NewEasingStartsFromTheShiftShownAtThatMoment) {
    answer(true, false);
    room_step(1000);
    pad_right_since = 950;
    room_step(1100);
    // At 1100, 100 of the 220 ms have passed, leaving 120/220 = 0.5454545 of the time: 120 * (1 -
    // 0.1623) is about 100.5. Starting from the old target of 120 instead would make the meters
    // jump.
    float shown_at_switch = 120.0f * (1.0f - 0.5454545f * 0.5454545f * 0.5454545f);
    EXPECT_NEAR(room_shift.from, shown_at_switch, 0.01f);
    EXPECT_NE(room_shift.from, 120.0f);
    EXPECT_EQ(room_shift.target, 210.0f);
    EXPECT_NEAR(shown_room_shift(1100), shown_at_switch, 0.01f);
    EXPECT_EQ(shown_room_shift(1320), 210.0f);
}

TEST_F(RoomTest, EachLineIsLoggedOnce) {
    answer(true, true);
    steps(1000, 5000);
    // Not 0, which stands for a button that is not held.
    pad_right_since = 1;
    steps(5100, 6000);
    EXPECT_EQ(log(), "2026-12-20 21:05:09  the meters make room: focus\r\n"
                     "2026-12-20 21:05:09  the meters make room: target\r\n"
                     "2026-12-20 21:05:09  the meters make room: partner\r\n");
}

TEST_F(RoomTest, MissingNativeIsAskedForOnceAndNeverShifts) {
    fake_host.missing_natives = {native_focus};
    answer(true, true);
    steps(1000, 4000);
    EXPECT_EQ(asked(native_player_index), 1);
    EXPECT_EQ(asked(native_focus), 1);
    EXPECT_EQ(asked(native_target), 0); // stops at the first missing one
    EXPECT_EQ(room_shift.target, 0.0f);
    EXPECT_EQ(fake_host.native_calls[native_player_index], 0);
}

} // namespace
