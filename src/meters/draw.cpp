#include "meters/draw.h"

#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

float draw_alpha = 1.0f;

namespace {
float s_screen_width = 1920.0f;
float s_screen_height = 1080.0f;
} // namespace
const float& screen_width = s_screen_width;
const float& screen_height = s_screen_height;

namespace {

// Halves away from zero.
// A truncating conversion is one instruction where std::round is a library call, and a frame
// snaps over a thousand edges; screen coordinates fit easily.
double nearest(double value) {
    if (!(std::fabs(value) < 1e15)) return std::round(value);
    return value >= 0 ? static_cast<double>(static_cast<long long>(value + 0.5))
                      : -static_cast<double>(static_cast<long long>(-value + 0.5));
}

} // namespace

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

uint32_t faded(uint32_t colour) {
    auto alpha = static_cast<uint32_t>(static_cast<float>(colour & 0xFF) * draw_alpha + 0.5f);
    return (colour & 0xFFFFFF00u) | std::min<uint32_t>(alpha, 0xFF);
}

void draw_box(float x, float y, float width, float height, uint32_t colour) {
    if (!(width > 0.0f && height > 0.0f)) return;
    double k = screen_height / virtual_height;
    double x0 = nearest(k * x), y0 = nearest(k * y);
    double x1 = nearest(k * (x + width)), y1 = nearest(k * (y + height));
    host_api.drawRect(static_cast<float>(x0 / screen_width), static_cast<float>(y0 / screen_height),
                      static_cast<float>((std::max(x1, x0 + 1) - x0) / screen_width),
                      static_cast<float>((std::max(y1, y0 + 1) - y0) / screen_height),
                      faded(colour));
}

void draw_label(const char* text, float x, float y, float size, uint32_t colour, int align) {
    char converted[256];
    if (host_is_vise) {
        ascii_fallback(text, converted, sizeof converted);
        text = converted;
    }
    host_api.drawText(text, x / virtual_width(), y / virtual_height, size / virtual_height,
                      faded(colour), align);
}

size_t ascii_fallback(const char* text, char* out, size_t capacity) {
    static constexpr struct {
        const char* from;
        char to;
    } replacements[] = {{"\xE2\x88\x92", '-'}, {"\xE2\x80\xB9", '<'}, {"\xE2\x80\xBA", '>'}};
    if (capacity == 0) return 0;
    size_t length = 0;
    while (*text && length + 1 < capacity) {
        bool replaced = false;
        for (const auto& replacement : replacements) {
            if (std::strncmp(text, replacement.from, 3) == 0) {
                out[length++] = replacement.to;
                text += 3;
                replaced = true;
                break;
            }
        }
        if (!replaced) out[length++] = *text++;
    }
    out[length] = '\0';
    return length;
}

ScoreText format_score(float value, bool is_change) {
    double x = value;
    double tenths = nearest(10.0 * x) / 10.0;
    // Formatted without the C library's locale, which any module of the process may switch.
    DecimalText digits_text = is_change && std::fabs(tenths - nearest(tenths)) >= 0.05
                                  ? decimal_text(std::fabs(tenths), 1)
                                  : decimal_text(std::fabs(nearest(x)), 0);
    const char* digits = digits_text.text;

    const char* sign = "";
    if (std::strcmp(digits, "0") != 0) {
        if (x < 0)
            sign = "\xE2\x88\x92";
        else if (is_change)
            sign = "+";
    }
    ScoreText result;
    std::snprintf(result.text, sizeof result.text, "%s%s", sign, digits);
    return result;
}
