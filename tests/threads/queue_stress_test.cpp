// The two queues that other threads append to, under fire while the script thread drains
// them: run under ThreadSanitizer, which fails the test on any data race.

#include "extmenu/ext_page.h"
#include "fake_host.h"
#include "menu/input.h"
#include "settings/settings.h"
#include "story/poll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct QueueStress : ::testing::Test {
    void SetUp() override {
        bind_fake_host();
        use_settings({});
    }
};

TEST_F(QueueStress, KeyboardEventsFromManyThreads) {
    std::atomic<bool> done{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([] {
            for (int i = 0; i < 20000; ++i) {
                on_keyboard_event(0x51, 1, 0, 0, 0, 0, 0); // a key with no command
                on_keyboard_event(0x51, 1, 0, 0, 0, 1, 1);
            }
        });
    std::thread script([&] {
        while (!done) {
            test_platform.tick_ms += 16;
            process_menu_input(test_platform.tick_ms, score_jason);
        }
    });
    for (auto& sender : senders) sender.join();
    done = true;
    script.join();
    // The queue still works, and kept nothing of the storm beyond its cap. What the senders
    // left in a full queue is taken first, so that the next press fits.
    process_menu_input(test_platform.tick_ms, score_jason);
    on_keyboard_event(0x7B, 1, 0, 0, 0, 0, 0);
    process_menu_input(test_platform.tick_ms, score_jason);
    EXPECT_TRUE(menu.open);
}

TEST_F(QueueStress, PageChangesFromManyThreads) {
    std::atomic<bool> done{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([t] {
            for (int i = 0; i < 20000; ++i)
                ext_on_change(reinterpret_cast<void*>(static_cast<uintptr_t>(11 + t)), i % 2);
        });
    std::thread script([&] {
        while (!done) {
            test_platform.tick_ms += 16;
            ext_page_tick(test_platform.tick_ms);
        }
    });
    for (auto& sender : senders) sender.join();
    done = true;
    script.join();
    // What the senders left in a full queue is taken first, so that the next change fits.
    ext_page_tick(test_platform.tick_ms + 8);
    ext_on_change(reinterpret_cast<void*>(static_cast<uintptr_t>(15)), 3);
    EXPECT_TRUE(ext_page_tick(test_platform.tick_ms + 16));
    EXPECT_EQ(settings.size, size_huge);
}

} // namespace
