/*
 * Renders recorded drawing calls in software: rectangles, text and images are blended into a float
 * canvas over a painted city, and the result is rounded to 8-bit RGB for cropping and PNG output.
 * Positions and sizes arrive as fractions of the screen and become pixels at drawing time. The
 * order of the list is the stacking order, which is why render_scenario puts the menu page and the
 * game's display ahead of the plug-in's calls. Measuring and drawing text share the font choice
 * and the advance rules, so alignment and cropping agree with the pixels.
 */
#include "renderer/renderer.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Wine by default shows the Unix root as drive Z:, so these paths reach the fonts of a Linux host.
constexpr const char* regular_font = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* bold_font = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// stbtt_InitFont keeps a pointer into the file's bytes, not a copy, so `bytes` must stay in place
// and unchanged while `info` is in use. That is why load_font puts each Font on the heap: when its
// vector grows, only the pointers move.
struct Font {
    std::string bytes;
    stbtt_fontinfo info{};
};

// Reads a font on its first request and keeps it for the life of the process. A failed load throws
// before anything is cached, so a later request tries again.
const Font& load_font(const char* path) {
    static std::vector<std::pair<std::string, Font*>> fonts;
    for (auto& [name, font] : fonts)
        if (name == path) return *font;
    auto* font = new Font;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    font->bytes = bytes.str();
    // A file that could not be opened also ends up here, as it leaves the string empty. The empty
    // test comes first because stb_truetype is given no length to stop at.
    if (font->bytes.empty() ||
        !stbtt_InitFont(&font->info, reinterpret_cast<const unsigned char*>(font->bytes.data()), 0))
        throw std::runtime_error(std::string("renderer: cannot read the font ") + path);
    fonts.emplace_back(path, font);
    return *font;
}

struct Canvas {
    int width, height;
    std::vector<float> rgb; // linear-ish 0..255 per channel, opaque

    // Moves the pixel towards the colour by `alpha`: a channel of 100 blended with 200 at 0.25
    // becomes 125. Points outside the canvas are dropped here, so the drawing functions can loop
    // over shapes that hang over an edge.
    void blend(int x, int y, float r, float g, float b, float alpha) {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0f) return;
        float* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        alpha = std::min(alpha, 1.0f);
        p[0] += (r - p[0]) * alpha;
        p[1] += (g - p[1]) * alpha;
        p[2] += (b - p[2]) * alpha;
    }
};

// Colours are packed as 0xRRGGBBAA, so the shifts are 24, 16, 8 and 0: 0x202830E6 has red 32 and
// alpha 230, about 0.9 once divided by 255.
float channel(uint32_t colour, int shift) {
    return static_cast<float>((colour >> shift) & 0xFF);
}

// Dusk over a city: bright enough and busy enough to show what would be hard to read in game.
void paint_scene(Canvas& canvas) {
    for (int y = 0; y < canvas.height; ++y) {
        float t = static_cast<float>(y) / static_cast<float>(canvas.height);
        float sky[3] = {70 + 120 * t, 80 + 70 * t, 120 - 20 * t};
        for (int x = 0; x < canvas.width; ++x) {
            float* p = &canvas.rgb[(static_cast<size_t>(y) * canvas.width + x) * 3];
            std::copy(sky, sky + 3, p);
        }
    }
    // Buildings: deterministic widths and heights.
    uint32_t seed = 12345;
    // The fixed start gives the same skyline for the same canvas size, so pictures can be compared
    // between runs. The shift drops the low bits, which repeat after short periods in a generator
    // of this kind.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int x = 0;
    while (x < canvas.width) {
        int w = canvas.width / 40 + static_cast<int>(next() % (canvas.width / 25 + 1));
        int top = canvas.height / 3 + static_cast<int>(next() % (canvas.height / 3 + 1));
        float shade = 30.0f + static_cast<float>(next() % 40);
        for (int y = top; y < canvas.height; ++y)
            for (int i = x; i < std::min(x + w, canvas.width); ++i) {
                // The && chain draws a random number just for pixels inside the 6 by 10 window
                // cells, and about one in five of them lights up. Each draw advances the sequence
                // that shapes the next buildings, so reordering the tests changes the rest of the
                // skyline.
                bool window = (i - x) % 14 < 6 && (y - top) % 22 < 10 && next() % 5 == 0;
                canvas.blend(i, y, window ? 230 : shade, window ? 200 : shade,
                             window ? 120 : shade + 15, 1.0f);
            }
        // The gap shows the sky between buildings and also moves the loop on when w is 0 on a tiny
        // canvas.
        x += w + 4;
    }
}

void draw_rect(Canvas& canvas, const HostCall& call) {
    // The edges are rounded, not the size, so two rectangles that meet at the same edge leave
    // neither a gap nor an overlap. With x 0.1 and width 0.25 on 1920 pixels, the columns run from
    // 192 up to but not including 672.
    int x0 = static_cast<int>(std::lround(call.x * canvas.width));
    int y0 = static_cast<int>(std::lround(call.y * canvas.height));
    int x1 = static_cast<int>(std::lround((call.x + call.width) * canvas.width));
    int y1 = static_cast<int>(std::lround((call.y + call.height) * canvas.height));
    float alpha = channel(call.colour, 0) / 255.0f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            canvas.blend(x, y, channel(call.colour, 24), channel(call.colour, 16),
                         channel(call.colour, 8), alpha);
}

// Decodes one UTF-8 code point; malformed bytes come out as U+FFFD.
uint32_t next_code_point(const unsigned char*& text) {
    uint32_t c = *text++;
    // The lead byte tells how many continuation bytes follow. For the euro sign, E2 82 AC, `extra`
    // is 2, the mask leaves 2, and the loop makes 0x82 and then 0x20AC.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && extra == 0) return 0xFFFD;
    c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
    for (int i = 0; i < extra; ++i) {
        // The offending byte is left unread and starts the next character. The terminating zero
        // fails this test too, so a sequence cut short at the end of the text does not run past
        // it.
        if ((*text & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (*text++ & 0x3F);
    }
    return c;
}

// The font a text of this height is drawn in: bold from 20 pixels up.
const Font& font_for(float pixel_height) {
    // At 1080 lines a text of size 0.02 is 21.6 pixels high and comes out bold, one of 0.0145 is
    // 15.66 and comes out regular. Drawing and measuring both choose here, as the two faces differ
    // in width.
    return load_font(pixel_height >= 20.0f ? bold_font : regular_font);
}

// The advance of the whole line, kerning included, in pixels.
float line_advance(const Font& font, float scale, const std::vector<uint32_t>& code_points) {
    // Has to add up the same steps as the pen in draw_text, or centred and right-aligned text and
    // the boxes of text_box would drift from the glyphs. Metrics are in font units, which `scale`
    // turns into pixels.
    float advance_total = 0;
    for (size_t i = 0; i < code_points.size(); ++i) {
        int advance, bearing;
        stbtt_GetCodepointHMetrics(&font.info, static_cast<int>(code_points[i]), &advance,
                                   &bearing);
        advance_total += static_cast<float>(advance) * scale;
        if (i + 1 < code_points.size())
            advance_total += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(
                                         &font.info, static_cast<int>(code_points[i]),
                                         static_cast<int>(code_points[i + 1])));
    }
    return advance_total;
}

std::vector<uint32_t> code_points_of(const char* text) {
    std::vector<uint32_t> code_points;
    for (auto* p = reinterpret_cast<const unsigned char*>(text); *p;)
        code_points.push_back(next_code_point(p));
    return code_points;
}

void draw_text(Canvas& canvas, const HostCall& call) {
    float pixel_height = call.size * static_cast<float>(canvas.height);
    const Font& font = font_for(pixel_height);
    float scale = stbtt_ScaleForPixelHeight(&font.info, pixel_height);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);

    std::vector<uint32_t> code_points = code_points_of(call.text);
    float advance_total = line_advance(font, scale, code_points);
    // The anchor is the left end, the middle or the right end of the line for alignments 0, 1 and
    // 2. With the anchor at 960 and an advance of 200, the pen starts at 960, 860 or 760.
    float pen = call.x * static_cast<float>(canvas.width);
    if (call.alignment == 1) pen -= advance_total / 2.0f;
    if (call.alignment == 2) pen -= advance_total;
    // call.y is the top of the line, while glyph offsets count from the baseline, so the ascent is
    // added.
    float baseline =
        call.y * static_cast<float>(canvas.height) + static_cast<float>(ascent) * scale;
    float alpha = channel(call.colour, 0) / 255.0f;

    for (size_t i = 0; i < code_points.size(); ++i) {
        int glyph = stbtt_FindGlyphIndex(&font.info, static_cast<int>(code_points[i]));
        // The fraction of the pen goes to the rasteriser and the whole part into origin_x: at
        // 100.25 the glyph is shifted by 0.25 from column 100. Dropping the fraction would make
        // the letter spacing uneven.
        float shift_x = pen - std::floor(pen);
        int w, h, xoff, yoff;
        // A glyph without an outline, such as a space, comes back as a null bitmap of size 0: the
        // loops and the free do nothing, and the pen still advances.
        unsigned char* bitmap = stbtt_GetGlyphBitmapSubpixel(&font.info, scale, scale, shift_x,
                                                             0.0f, glyph, &w, &h, &xoff, &yoff);
        int origin_x = static_cast<int>(std::floor(pen)) + xoff;
        int origin_y = static_cast<int>(std::lround(baseline)) + yoff;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                canvas.blend(origin_x + x, origin_y + y, channel(call.colour, 24),
                             channel(call.colour, 16), channel(call.colour, 8),
                             alpha * bitmap[y * w + x] / 255.0f);
        stbtt_FreeBitmap(bitmap, nullptr);
        int advance, bearing;
        stbtt_GetGlyphHMetrics(&font.info, glyph, &advance, &bearing);
        pen += static_cast<float>(advance) * scale;
        if (i + 1 < code_points.size())
            pen += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(
                               &font.info, static_cast<int>(code_points[i]),
                               static_cast<int>(code_points[i + 1])));
    }
}

void draw_image(Canvas& canvas, const HostCall& call, const SimTexture* textures, size_t count) {
    // An image call carries the index of its texture in `value`; an index past the list or a
    // texture without pixels draws nothing.
    auto id = static_cast<size_t>(call.value);
    if (id >= count || !textures[id].rgba) return;
    const SimTexture& texture = textures[id];
    float left = call.x * static_cast<float>(canvas.width);
    float top = call.y * static_cast<float>(canvas.height);
    float w = call.width * static_cast<float>(canvas.width);
    float h = call.height * static_cast<float>(canvas.height);
    for (int y = static_cast<int>(std::floor(top)); y < static_cast<int>(std::ceil(top + h)); ++y)
        for (int x = static_cast<int>(std::floor(left)); x < static_cast<int>(std::ceil(left + w));
             ++x) {
            // Area average of the texels under this pixel: sharp when large, smooth when small.
            float u0 = (static_cast<float>(x) - left) / w * static_cast<float>(texture.width);
            float v0 = (static_cast<float>(y) - top) / h * static_cast<float>(texture.height);
            // One screen pixel spans texture.width / w texels: 64 texels across 32 pixels average
            // two columns per pixel, while across 640 pixels each spans 0.1 and mostly reads a
            // single one.
            float u1 = u0 + static_cast<float>(texture.width) / w;
            float v1 = v0 + static_cast<float>(texture.height) / h;
            float sum[4] = {};
            float weight = 0;
            for (int tv = std::max(0, static_cast<int>(v0));
                 tv < std::min(texture.height, static_cast<int>(std::ceil(v1))); ++tv)
                for (int tu = std::max(0, static_cast<int>(u0));
                     tu < std::min(texture.width, static_cast<int>(std::ceil(u1))); ++tu) {
                    const uint8_t* texel =
                        &texture.rgba[(static_cast<size_t>(tv) * texture.width + tu) * 4];
                    // Weighting colours by alpha keeps the hidden colour of transparent texels out
                    // of the edges. An opaque red texel beside a fully transparent one gives
                    // sum[0] 255, sum[3] 1 and weight 2, so pure red is blended at 0.5.
                    float a = texel[3] / 255.0f;
                    for (int c = 0; c < 3; ++c) sum[c] += texel[c] * a;
                    sum[3] += a;
                    weight += 1;
                }
            // Without a texel under the pixel, or without alpha in those found, the divisions
            // below would be by zero.
            if (weight == 0 || sum[3] == 0) continue;
            // For images `size` serves as the opacity of the whole picture.
            canvas.blend(x, y, sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3],
                         sum[3] / weight * call.size);
        }
}

} // namespace

RenderedFrame render_frame(const std::vector<HostCall>& calls, int width, int height,
                           const SimTexture* textures, size_t texture_count) {
    Canvas canvas{width, height, std::vector<float>(static_cast<size_t>(width) * height * 3)};
    paint_scene(canvas);
    for (const HostCall& call : calls) {
        if (call.kind == HostCallKind::draw_rect) draw_rect(canvas, call);
        if (call.kind == HostCallKind::draw_text) draw_text(canvas, call);
        if (call.kind == HostCallKind::draw_image)
            draw_image(canvas, call, textures, texture_count);
    }
    RenderedFrame frame{width, height, std::vector<uint8_t>(canvas.rgb.size())};
    for (size_t i = 0; i < canvas.rgb.size(); ++i)
        frame.rgb[i] = static_cast<uint8_t>(std::clamp(std::lround(canvas.rgb[i]), 0L, 255L));
    return frame;
}

bool write_png(const RenderedFrame& frame, const std::filesystem::path& path) {
    // The pictures are a busy scene: the strongest compression costs twice the time for a few
    // percent of size.
    stbi_write_png_compression_level = 4;
    return stbi_write_png(path.string().c_str(), frame.width, frame.height, 3, frame.rgb.data(),
                          frame.width * 3) != 0;
}

namespace {

// Drawing calls of our own making, as the host records the plug-in's, in screen fractions.
struct DrawingCalls {
    std::vector<HostCall> list;
    void rect(float x, float y, float w, float h, uint32_t colour) {
        HostCall call{};
        call.kind = HostCallKind::draw_rect;
        call.x = x, call.y = y, call.width = w, call.height = h, call.colour = colour;
        list.push_back(call);
    }
    void text(const std::string& value, float x, float y, float size, uint32_t colour,
              int alignment) {
        HostCall call{};
        call.kind = HostCallKind::draw_text;
        // snprintf cuts a text too long for the fixed buffer and still ends it with a zero, which
        // code_points_of needs to stop.
        std::snprintf(call.text, sizeof call.text, "%s", value.c_str());
        call.x = x, call.y = y, call.size = size, call.colour = colour, call.alignment = alignment;
        list.push_back(call);
    }
};

} // namespace

std::vector<HostCall> vise_page_drawing(const VisePage& page) {
    DrawingCalls calls;
    // A plain grey panel at the top right, above the default place of the meters: a menu of
    // its own, deliberately unlike ours.
    const float left = 0.79f, width = 0.2f, line = 0.0215f;
    float y = 0.05f;
    // The two extra lines cover the title, which takes one and a half, and some room at the
    // bottom: ten items give 12 * 0.0215 + 0.02 = 0.278 of the screen height.
    calls.rect(left, y - 0.01f, width, line * static_cast<float>(page.item_count + 2) + 0.02f,
               0x202830E6);
    calls.text(std::string("VISE Menu  >  ") + page.title, left + 0.006f, y, 0.02f, 0xE0E6F0FF, 0);
    y += line * 1.5f;
    for (int i = 0; i < page.item_count; ++i) {
        const ViseItem& item = page.items[i];
        std::string value;
        switch (item.kind) {
        case ViseItemKind::text:
            value = item.text;
            break;
        case ViseItemKind::integer:
            value = std::to_string(item.value);
            break;
        case ViseItemKind::choice:
            value =
                item.value >= 0 && item.value < item.option_count ? item.options[item.value] : "?";
            break;
        case ViseItemKind::toggle:
            value = item.value ? "[x]" : "[ ]";
            break;
        case ViseItemKind::button:
            value = "[press]";
            break;
        case ViseItemKind::section:
            break;
        }
        bool section = item.kind == ViseItemKind::section;
        calls.text(item.label, left + (section ? 0.006f : 0.012f), y, 0.0145f,
                   section ? 0x7FD0FFFF : 0xE0E6F0FF, 0);
        if (!section) calls.text(value, left + width - 0.006f, y, 0.0145f, 0xFFFFFFFF, 2);
        y += line;
    }
    return calls.list;
}

namespace {

// The part of a frame from (x0, y0) to (x1, y1), clamped to the frame.
RenderedFrame crop(const RenderedFrame& frame, int x0, int y0, int x1, int y1) {
    // x1 and y1 are clamped against the already clamped x0 and y0, so a reversed range gives size
    // 0 and not a negative one. On a frame 1920 wide, 1900 to 1960 becomes 1900 to 1920.
    x0 = std::clamp(x0, 0, frame.width), x1 = std::clamp(x1, x0, frame.width);
    y0 = std::clamp(y0, 0, frame.height), y1 = std::clamp(y1, y0, frame.height);
    RenderedFrame cropped{x1 - x0, y1 - y0, {}};
    cropped.rgb.resize(static_cast<size_t>(cropped.width) * cropped.height * 3);
    for (int y = y0; y < y1; ++y)
        std::memcpy(&cropped.rgb[static_cast<size_t>(y - y0) * cropped.width * 3],
                    &frame.rgb[(static_cast<size_t>(y) * frame.width + x0) * 3],
                    static_cast<size_t>(cropped.width) * 3);
    return cropped;
}

// The part of a frame that holds what was drawn, with `margin` pixels around it.
// The controller's buttons by their names on the pad, in the bit order of its button word.
constexpr const char* pad_button_names[16] = {"Up", "Down", "Left", "Right", "Menu", "View",
                                              "LS", "RS",   "LB",   "RB",    "",     "",
                                              "A",  "B",    "X",    "Y"};

// Bits 10 and 11, which have no name, and those above 15 are passed over. 0x1100 has bits 8 and 12
// set and gives "LB+A".
std::string pad_buttons_named(uint64_t buttons) {
    std::string names;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(buttons & (1u << bit)) || !pad_button_names[bit][0]) continue;
        if (!names.empty()) names += "+";
        names += pad_button_names[bit];
    }
    return names;
}

} // namespace

std::vector<HostCall> game_drawing(const Scenario& scenario) {
    DrawingCalls calls;
    // In units of a 1080-line screen, as the plug-in's own drawing.
    float width_units = 1080.0f * static_cast<float>(simulated_system.window_width) /
                        static_cast<float>(simulated_system.window_height);
    auto x_of = [&](float units) { return units / width_units; };
    auto y_of = [](float units) { return units / 1080.0f; };

    const SimGame& game = scenario.game();
    if (game.focus || game.target) {
        // The game's display at the bottom right, where the meters stand until they make room.
        float left = width_units - 29.0f - 330.0f;
        calls.rect(x_of(left), y_of(862.0f), x_of(330.0f), y_of(93.0f), 0x0B0E14D0);
        calls.text(game.focus ? "FOCUS" : "TARGET", x_of(left + 18.0f), y_of(872.0f), y_of(20.0f),
                   0xF2D27AFF, 0);
        calls.rect(x_of(left + 18.0f), y_of(912.0f), x_of(294.0f), y_of(16.0f), 0xFFFFFF30);
        calls.rect(x_of(left + 18.0f), y_of(912.0f), x_of(190.0f), y_of(16.0f), 0xF2D27AFF);
        calls.text("the game's own display", x_of(left + 312.0f), y_of(874.0f), y_of(15.0f),
                   0xB8BCC8FF, 2);
    }
    // While controller buttons are down: which, and whether the game saw them in this frame.
    uint64_t buttons = 0;
    bool kept_from_the_game = false;
    // If the pad was read several times, the last successful read counts, while one
    // block_game_input anywhere in the frame is enough.
    for (const HostCall& call : scenario.last_frame_calls()) {
        if (call.kind == HostCallKind::get_pad_state && call.result) buttons = call.value;
        if (call.kind == HostCallKind::block_game_input) kept_from_the_game = true;
    }
    if (buttons != 0) {
        std::string named = pad_buttons_named(buttons);
        calls.rect(x_of(17.0f), y_of(1028.0f), x_of(480.0f), y_of(36.0f), 0x0B0E14C8);
        calls.text("Game input: " + named + " held, " +
                       (kept_from_the_game ? "kept from the game" : "the game sees " + named),
                   x_of(29.0f), y_of(1036.0f), y_of(18.0f), 0xFFFFFFE6, 0);
    }
    return calls.list;
}

namespace {

RenderedFrame crop_to_drawing(const RenderedFrame& frame, const std::vector<HostCall>& drawing,
                              int margin) {
    // The box starts inside out and the calls pull its sides outwards. With no calls it stays
    // inside out, which the test below recognises and answers with the whole frame.
    float left = static_cast<float>(frame.width), top = static_cast<float>(frame.height);
    float right = 0, bottom = 0;
    auto take = [&](float l, float t, float r, float b) {
        left = std::min(left, l), top = std::min(top, t);
        right = std::max(right, r), bottom = std::max(bottom, b);
    };
    auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    for (const HostCall& call : drawing) {
        if (call.kind == HostCallKind::draw_text) {
            TextBox box = text_box(call, frame.width, frame.height);
            take(box.left, box.top, box.right, box.bottom);
        } else {
            take(call.x * w, call.y * h, (call.x + call.width) * w, (call.y + call.height) * h);
        }
    }
    if (right <= left || bottom <= top) return frame;
    // Left and top lose their fraction while right and bottom round up, so partly covered pixels
    // stay in. crop cuts off a margin that reaches beyond the frame.
    return crop(frame, static_cast<int>(left) - margin, static_cast<int>(top) - margin,
                static_cast<int>(std::ceil(right)) + margin,
                static_cast<int>(std::ceil(bottom)) + margin);
}

// Hands back in `drawing` the full list it rendered, so that crop_to_drawing measures the same
// calls that are in the picture.
RenderedFrame render_scenario(const Scenario& scenario, std::vector<HostCall>& drawing) {
    auto textures = scenario.textures();
    drawing = scenario.last_frame_drawing();
    // The game's own display lies under everything a mod draws.
    auto game = game_drawing(scenario);
    drawing.insert(drawing.begin(), game.begin(), game.end());
    if (scenario.has_vise_menu() && scenario.vise_menu().page()->present) {
        auto page = vise_page_drawing(*scenario.vise_menu().page());
        // Put in front after the game's calls, the page ends up below the game's display as well
        // as below the plug-in's drawing.
        drawing.insert(drawing.begin(), page.begin(), page.end());
    }
    return render_frame(drawing, simulated_system.window_width, simulated_system.window_height,
                        textures.data(), textures.size());
}

} // namespace

bool render_last_frame(const Scenario& scenario, const std::filesystem::path& path, bool cropped) {
    std::vector<HostCall> drawing;
    RenderedFrame frame = render_scenario(scenario, drawing);
    return write_png(cropped ? crop_to_drawing(frame, drawing, 40) : frame, path);
}

bool render_last_frame_part(const Scenario& scenario, const std::filesystem::path& path, int x,
                            int y, int width, int height) {
    std::vector<HostCall> drawing;
    return write_png(crop(render_scenario(scenario, drawing), x, y, x + width, y + height), path);
}

// Repeats draw_text's steps for font, scale and alignment, so a change to one belongs in both. The
// descent is negative in stb_truetype, which makes ascent - descent the full height.
TextBox text_box(const HostCall& call, int width, int height) {
    float pixel_height = call.size * static_cast<float>(height);
    const Font& font = font_for(pixel_height);
    float scale = stbtt_ScaleForPixelHeight(&font.info, pixel_height);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
    float advance = line_advance(font, scale, code_points_of(call.text));
    float left = call.x * static_cast<float>(width);
    if (call.alignment == 1) left -= advance / 2.0f;
    if (call.alignment == 2) left -= advance;
    float top = call.y * static_cast<float>(height);
    return {left, top, left + advance, top + static_cast<float>(ascent - descent) * scale};
}
