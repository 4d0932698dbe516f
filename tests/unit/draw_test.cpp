#include "fake_host.h"
#include "meters/draw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::string minus = "\xE2\x88\x92";

struct DrawTest : ::testing::Test {
    void SetUp() override {
        bind_fake_host();
        set_screen_size(1920.0f, 1080.0f);
        draw_alpha = 1.0f;
    }
    // The last rectangle in window pixels.
    void expect_pixels(int x, int y, int width, int height) {
        ASSERT_FALSE(fake_host.draws.empty());
        const FakeDraw& rect = fake_host.draws.back();
        EXPECT_EQ(std::lround(rect.x * screen_width), x);
        EXPECT_EQ(std::lround(rect.y * screen_height), y);
        EXPECT_EQ(std::lround(rect.width * screen_width), width);
        EXPECT_EQ(std::lround(rect.height * screen_height), height);
    }
};

TEST(FormatScore, Cases) {
    struct Case {
        float value;
        bool is_change;
        std::string text;
    } cases[] = {
        {-42.4f, false, minus + "42"},
        {7.5f, false, "8"},
        {-7.5f, false, minus + "8"},
        {2.96f, true, "+3"},
        {-0.5f, true, minus + "0.5"},
        {0.04f, true, "0"},
        {-0.04f, true, "0"},
        {1.25f, true, "+1.3"},
        {-0.4f, false, "0"}, // a score that rounds to 0 carries no sign
        {0.0f, false, "0"},
        {-0.0f, true, "0"},
        {10.0f, true, "+10"},
        {-100.0f, false, minus + "100"},
        {-18.0f, true, minus + "18"},
        {0.05f, true, "+0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_score(c.value, c.is_change).text, c.text) << c.value;
}

TEST(AsciiFallback, Cases) {
    struct Case {
        std::string text, ascii;
    } cases[] = {
        {minus + "42", "-42"},
        {"\xE2\x80\xB9 Jason \xE2\x80\xBA", "< Jason >"},
        {minus + minus + "x" + minus, "--x-"},
        {"plain", "plain"},
        {"", ""},
        {"\xE2\x88", "\xE2\x88"},       // a cut sequence stays as it is
        {"caf\xC3\xA9", "caf\xC3\xA9"}, // other characters stay too
    };
    for (const Case& c : cases) {
        char out[64];
        size_t length = ascii_fallback(c.text.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out, length), c.ascii) << c.text;
    }
    char small[4];
    EXPECT_EQ(ascii_fallback("abcdef", small, sizeof small), 3u);
    EXPECT_STREQ(small, "abc");
}

TEST_F(DrawTest, BoxesSnapToPixelsAndKeepOnePixel) {
    draw_box(10.2f, 20.6f, 0.3f, 5.0f, 0x112233FF);
    expect_pixels(10, 21, 1, 5);
    draw_box(10.0f, 20.0f, 0.0f, 5.0f, 0x112233FF);
    draw_box(10.0f, 20.0f, 5.0f, -1.0f, 0x112233FF);
    EXPECT_EQ(fake_host.draws.size(), 1u);
    draw_box(0.5f, 0.5f, 100.0f, 0.1f, 0x112233FF); // halves go away from zero
    expect_pixels(1, 1, 100, 1);
}

TEST_F(DrawTest, AlphaIsScaledByDrawAlpha) {
    draw_alpha = 0.5f;
    draw_box(0, 0, 10, 10, 0x14101ECC);
    EXPECT_EQ(fake_host.draws.back().colour, 0x14101E66u); // 102
    draw_label("x", 0, 0, 10, 0xFFFFFFFF, 0);
    EXPECT_EQ(fake_host.draws.back().colour, 0xFFFFFF80u);
    draw_alpha = 0.0f;
    draw_box(0, 0, 10, 10, 0x14101ECC);
    EXPECT_EQ(fake_host.draws.back().colour, 0x14101E00u);
}

TEST_F(DrawTest, BigWindowsScaleAndWideOnesWiden) {
    set_screen_size(2560.0f, 1440.0f);
    EXPECT_FLOAT_EQ(virtual_width(), 1920.0f);
    draw_box(100.0f, 200.0f, 30.0f, 9.0f, 0xFFFFFFFF);
    expect_pixels(133, 267, 40, 12); // 4/3 of each

    set_screen_size(3440.0f, screen_height);
    EXPECT_FLOAT_EQ(virtual_width(), 2580.0f);
    draw_label("a", 1290.0f, 540.0f, 27.0f, 0xFFFFFFFF, 1);
    EXPECT_FLOAT_EQ(fake_host.draws.back().x, 0.5f);
    EXPECT_FLOAT_EQ(fake_host.draws.back().y, 0.5f);
    EXPECT_FLOAT_EQ(fake_host.draws.back().size, 0.025f);
    EXPECT_EQ(fake_host.draws.back().align, 1);
}

TEST_F(DrawTest, ViseGetsAsciiText) {
    host_is_vise = true;
    draw_label((minus + "5 \xE2\x80\xB9").c_str(), 0, 0, 10, 0xFFFFFFFF, 0);
    host_is_vise = false;
    EXPECT_STREQ(fake_host.draws.back().text, "-5 <");
}

} // namespace
