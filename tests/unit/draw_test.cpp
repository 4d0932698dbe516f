/*
 * Checks how boxes and labels given in virtual units, 1080 to the window's height, reach the host
 * as fractions of the window. Each test draws through draw_box or draw_label and inspects what the
 * fake host recorded in fake_host.draws.
 */
#include "fake_host.h"
#include "host/binding.h"
#include "meters/draw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::string minus = "\xE2\x88\x92";

struct DrawTest : ::testing::Test {
    void SetUp() override {
        bind_fake_host();
        set_screen_size(1920.0f, 1080.0f);
    }
    // The last rectangle in window pixels.
    void expect_pixels(int x, int y, int width, int height) {
        // Guards the back() below, which is undefined on an empty vector; a failed assertion
        // leaves this helper but not the test that called it.
        ASSERT_FALSE(fake_host.draws.empty());
        const FakeDraw& rect = fake_host.draws.back();
        EXPECT_EQ(std::lround(rect.x * screen_width), x);
        EXPECT_EQ(std::lround(rect.y * screen_height), y);
        EXPECT_EQ(std::lround(rect.width * screen_width), width);
        EXPECT_EQ(std::lround(rect.height * screen_height), height);
    }
};

TEST_F(DrawTest, BoxesSnapToPixelsAndKeepOnePixel) {
    draw_box(10.2f, 20.6f, 0.3f, 5.0f, 0x112233FF);
    expect_pixels(10, 21, 1, 5);
    // A zero or negative side draws nothing, unlike the 0.3 wide box above that is kept at one
    // pixel, so the count stays at 1.
    draw_box(10.0f, 20.0f, 0.0f, 5.0f, 0x112233FF);
    draw_box(10.0f, 20.0f, 5.0f, -1.0f, 0x112233FF);
    EXPECT_EQ(fake_host.draws.size(), 1u);
    draw_box(0.5f, 0.5f, 100.0f, 0.1f, 0x112233FF); // halves go away from zero
    expect_pixels(1, 1, 100, 1);
}

// Only the low byte of the colour changes: 0xCC is 204, and half of it is 102 or 0x66; half of 255
// is 127.5, which rounds up to 128 or 0x80.
TEST_F(DrawTest, AlphaIsScaledByTheOpacity) {
    draw_box(0, 0, 10, 10, faded(0x14101ECC, 0.5f));
    EXPECT_EQ(fake_host.draws.back().colour, 0x14101E66u); // 102
    draw_label("x", 0, 0, 10, faded(0xFFFFFFFF, 0.5f), 0);
    EXPECT_EQ(fake_host.draws.back().colour, 0xFFFFFF80u);
    draw_box(0, 0, 10, 10, faded(0x14101ECC, 0.0f));
    EXPECT_EQ(fake_host.draws.back().colour, 0x14101E00u);
}

TEST_F(DrawTest, BigWindowsScaleAndWideOnesWiden) {
    set_screen_size(2560.0f, 1440.0f);
    EXPECT_FLOAT_EQ(virtual_width(), 1920.0f);
    draw_box(100.0f, 200.0f, 30.0f, 9.0f, 0xFFFFFFFF);
    expect_pixels(133, 267, 40, 12); // 4/3 of each

    // The scale follows the height: 1440 / 1080 is 4/3, so 3440 pixels make 2580 units and x =
    // 1290 is the middle. The text size is a fraction of the height, 27 / 1080 = 0.025.
    set_screen_size(3440.0f, screen_height);
    EXPECT_FLOAT_EQ(virtual_width(), 2580.0f);
    draw_label("a", 1290.0f, 540.0f, 27.0f, 0xFFFFFFFF, 1);
    EXPECT_FLOAT_EQ(fake_host.draws.back().x, 0.5f);
    EXPECT_FLOAT_EQ(fake_host.draws.back().y, 0.5f);
    EXPECT_FLOAT_EQ(fake_host.draws.back().size, 0.025f);
    EXPECT_EQ(fake_host.draws.back().align, 1);
}

TEST_F(DrawTest, ViseGetsAsciiText) {
    // SetUp bound a plain host, so this one is installed and bound anew through bind_host, which
    // has to recognise VISE from the export table.
    install_fake_host(fake_host_exports(true));
    bind_host(find_host_module());
    ASSERT_TRUE(host_is_vise);
    draw_label((minus + "5 \xE2\x80\xB9").c_str(), 0, 0, 10, 0xFFFFFFFF, 0);
    EXPECT_STREQ(fake_host.draws.back().text, "-5 <");
}

} // namespace
