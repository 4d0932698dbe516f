/*
 * Turns drawing in virtual units into host calls, which take positions and sizes as fractions of
 * the screen. Boxes, labels and the virtual width are all worked out from the one stored window
 * size, so read_screen_size has to run before a frame's drawing for the layout to match the
 * window.
 */
#include "meters/draw.h"

#include "host/host_api.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>

namespace {
float s_screen_width = 1920.0f;
float s_screen_height = 1080.0f;
} // namespace
const float& screen_width = s_screen_width;
const float& screen_height = s_screen_height;

void read_screen_size() {
    int width = 0, height = 0;
    if (!platform_foreground_client_size(width, height) || width <= 0 || height <= 0) return;
    set_screen_size(static_cast<float>(width), static_cast<float>(height));
}

void set_screen_size(float width, float height) {
    if (!(width > 0.0f && height > 0.0f)) return;
    s_screen_width = width;
    s_screen_height = height;
}

float virtual_width() {
    return virtual_height * screen_width / screen_height;
}

uint32_t faded(uint32_t colour, float opacity) {
    // The added half rounds to the nearest step: 0xCC is 204, and opacity 0.5 gives 102.5, cut to
    // 102.
    auto alpha = static_cast<uint32_t>(static_cast<float>(colour & 0xFF) * opacity + 0.5f);
    return (colour & 0xFFFFFF00u) | std::min<uint32_t>(alpha, 0xFF);
}

void draw_box(float x, float y, float width, float height, uint32_t colour) {
    if (!(width > 0.0f && height > 0.0f)) return;
    double k = screen_height / virtual_height;
    // Rounds the two edges rather than a position and a width, so that boxes given the same edge
    // meet without a gap.
    double x0 = nearest(k * x), y0 = nearest(k * y);
    double x1 = nearest(k * (x + width)), y1 = nearest(k * (y + height));
    host_api.drawRect(static_cast<float>(x0 / screen_width), static_cast<float>(y0 / screen_height),
                      static_cast<float>((std::max(x1, x0 + 1) - x0) / screen_width),
                      static_cast<float>((std::max(y1, y0 + 1) - y0) / screen_height), colour);
}

void draw_label(const char* text, float x, float y, float size, uint32_t colour, int align) {
    char converted[256];
    if (host_is_vise) {
        ascii_fallback(text, converted, sizeof converted);
        text = converted;
    }
    host_api.drawText(text, x / virtual_width(), y / virtual_height, size / virtual_height, colour,
                      align);
}
