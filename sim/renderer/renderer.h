#pragma once
// Turns one recorded frame of the stand-in host into a picture: the plug-in's rectangles,
// texts and images over a neutral game-like scene, with real alpha blending and a real font.

#include "harness/harness.h"
#include "host/host_control.h"

#include <filesystem>
#include <vector>

struct RenderedFrame {
    int width, height;
    std::vector<uint8_t> rgb; // width * height * 3
};

// Draws `calls` (drawRect, drawText, drawImage; others are ignored) over the scene, with
// `textures` for the images.
RenderedFrame render_frame(const std::vector<HostCall>& calls, int width, int height,
                           const SimTexture* textures, size_t texture_count);

// Where a drawText call's line lands, in pixels of a width by height screen, as the renderer
// draws it: the advance of the whole line and the font's full height from the anchor's top.
struct TextBox {
    float left, top, right, bottom;
};
TextBox text_box(const HostCall& call, int width, int height);

// Writes the frame as a PNG; false when the file cannot be written.
bool write_png(const RenderedFrame& frame, const std::filesystem::path& path);

// What the stand-in game shows of its own in the scenario's last frame, under the plug-in's
// drawing: its focus or target display at the bottom right while it has one, and while
// controller buttons are down, a line that names them and says whether the game saw them.
std::vector<HostCall> game_drawing(const Scenario& scenario);

// The stand-in VISE Menu's page as that menu would show it, at the top right: drawing
// calls to render with the frame.
std::vector<HostCall> vise_page_drawing(const VisePage& page);

// The scenario's last frame at its window size, written as a PNG; with VISE Menu's page
// beside it when that menu is loaded and has the page. With `cropped`, only the part of the
// screen that holds what was drawn, with a margin of the scene around it.
bool render_last_frame(const Scenario& scenario, const std::filesystem::path& path,
                       bool cropped = false);
// The same, only the part of the screen from (x, y), width by height pixels.
bool render_last_frame_part(const Scenario& scenario, const std::filesystem::path& path, int x,
                            int y, int width, int height);
