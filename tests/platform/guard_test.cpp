// The structured-exception guard, for real: faults raised by the processor, caught under Wine
// (and Windows) by the same code the DLL uses.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// The pointer itself is volatile, as is the zero below, so the compiler cannot foresee the fault
// and has to leave the real load and the real division in place.
int* volatile null_pointer = nullptr;
volatile int zero = 0;

uint64_t answer(void* context) {
    return *static_cast<uint64_t*>(context);
}
uint64_t read_through_null(void*) {
    return static_cast<uint64_t>(*null_pointer);
}
uint64_t divide_by_zero(void*) {
    return static_cast<uint64_t>(100 / zero);
}
uint64_t nested_frames(void* context) {
    // A fault several frames deep still comes back to the guard.
    auto depth = reinterpret_cast<uintptr_t>(context);
    if (depth == 0) return read_through_null(nullptr);
    // The context is a plain count and not an address: 20 goes down to 0, and the innermost call
    // then reads through null. The + 1 leaves each level something to do after the inner call
    // returns.
    return nested_frames(reinterpret_cast<void*>(depth - 1)) + 1;
}

TEST(Guard, PassesResultsThrough) {
    // Uses the high 32 bits too, so a result cut down to 32 bits would not match.
    uint64_t value = 0xFEEDFACECAFEBEEF;
    // Begins as true, so the guard has to clear it; the fault tests begin with false, so there it
    // has to be set.
    bool faulted = true;
    EXPECT_EQ(platform_guarded_call(answer, &value, faulted), value);
    EXPECT_FALSE(faulted);
}

TEST(Guard, FaultsAnswerZero) {
    struct Case {
        const char* name;
        GuardedFunction function;
        void* context;
    } cases[] = {
        {"null dereference", read_through_null, nullptr},
        {"integer division by zero", divide_by_zero, nullptr},
        {"fault twenty frames deep", nested_frames, reinterpret_cast<void*>(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool faulted = false;
        EXPECT_EQ(platform_guarded_call(c.function, c.context, faulted), 0u);
        EXPECT_TRUE(faulted);
    }
}

TEST(Guard, HundredFaultsInARowLeaveItWorking) {
    for (int i = 0; i < 100; ++i) {
        bool faulted = false;
        // ASSERT ends the test at the first failure, as later rounds would tell nothing new.
        ASSERT_EQ(platform_guarded_call(read_through_null, nullptr, faulted), 0u);
        ASSERT_TRUE(faulted);
    }
    uint64_t value = 42;
    bool faulted = true;
    EXPECT_EQ(platform_guarded_call(answer, &value, faulted), 42u);
    EXPECT_FALSE(faulted);
}

TEST(Guard, WorksOnAThreadOfItsOwn) {
    struct Outcome {
        // Begins at 1, so the 0 expected below must come from the guard and not from an untouched
        // field.
        uint64_t result = 1;
        bool faulted = false;
    } outcome;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            auto* out = static_cast<Outcome*>(parameter);
            out->result = platform_guarded_call(read_through_null, nullptr, out->faulted);
            return 0;
        },
        &outcome, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // `outcome` lives on this stack and the thread writes to it, so the thread must have ended
    // before it is read or goes out of scope.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(outcome.result, 0u);
    EXPECT_TRUE(outcome.faulted);
}

// A guarded call after a release sets the guard up again by itself, with no separate call to start
// it. The second release gives up what that call took.
TEST(Guard, ReleasedAndTakenUpAgain) {
    platform_release();
    bool faulted = false;
    EXPECT_EQ(platform_guarded_call(read_through_null, nullptr, faulted), 0u);
    EXPECT_TRUE(faulted);
    platform_release();
}

} // namespace
