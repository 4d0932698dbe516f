// Every screen a player has: whatever the window, the size, the position and the menu, nothing
// the plug-in draws leaves the screen, and the open menu covers no part of a meter; texts are
// measured as the renderer draws them.

#include "harness/harness.h"
#include "menu_reading.h"
#include "renderer/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct Screen {
    int width, height;
};
constexpr Screen screens[] = {
    {1280, 720},  {1280, 800},  {1366, 768},  {1920, 1080}, {1920, 1200}, {2560, 1080},
    {2560, 1440}, {3440, 1440}, {5120, 1440}, {3840, 2160}, {1024, 768},  {1280, 1024},
};

// What a frame drew outside the screen, as lines for the failure message; empty when nothing.
std::vector<std::string> outside_the_screen(const std::vector<HostCall>& drawing, Screen screen) {
    // Units of the 1080-high virtual screen; a box may be snapped out by up to a pixel.
    float unit = static_cast<float>(screen.height) / 1080.0f;
    float virtual_width =
        1080.0f * static_cast<float>(screen.width) / static_cast<float>(screen.height);
    float slack = 1.0f / unit + 0.01f;
    std::vector<std::string> found;
    auto check = [&](const char* what, const std::string& name, float left, float top, float right,
                     float bottom) {
        if (left >= -slack && top >= -slack && right <= virtual_width + slack &&
            bottom <= 1080.0f + slack)
            return;
        found.push_back(std::string(what) + " " + name + " at " + std::to_string(left) + ", " +
                        std::to_string(top) + " to " + std::to_string(right) + ", " +
                        std::to_string(bottom));
    };
    for (const HostCall& call : drawing) {
        if (call.kind == HostCallKind::draw_rect || call.kind == HostCallKind::draw_image) {
            float left = call.x * virtual_width, top = call.y * 1080.0f;
            check(call.kind == HostCallKind::draw_rect ? "rectangle" : "image", "", left, top,
                  left + call.width * virtual_width, top + call.height * 1080.0f);
        } else if (call.kind == HostCallKind::draw_text) {
            float x = call.x * virtual_width, y = call.y * 1080.0f;
            check("anchor of", call.text, x, y, x, y);
            TextBox box = text_box(call, screen.width, screen.height);
            check("text", call.text, box.left / unit, box.top / unit, box.right / unit,
                  box.bottom / unit);
        }
    }
    return found;
}

// A box on the virtual screen, in units.
struct Box {
    float left, top, right, bottom;
    bool overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

// Where the open menu's panel covers something of the meters, as a line for the failure
// message; empty when it covers nothing. The meters are drawn before the menu, whose panel
// starts with its background.
std::string menu_over_a_meter(const std::vector<HostCall>& drawing, Screen screen) {
    constexpr uint32_t panel_colour = 0x14101EEB;
    float unit = static_cast<float>(screen.height) / 1080.0f;
    float virtual_width =
        1080.0f * static_cast<float>(screen.width) / static_cast<float>(screen.height);
    auto panel = std::find_if(drawing.begin(), drawing.end(), [&](const HostCall& call) {
        return call.kind == HostCallKind::draw_rect && call.colour == panel_colour;
    });
    if (panel == drawing.end()) return "no panel drawn";
    Box panel_box{panel->x * virtual_width, panel->y * 1080.0f,
                  (panel->x + panel->width) * virtual_width, (panel->y + panel->height) * 1080.0f};
    for (auto call = drawing.begin(); call != panel; ++call) {
        Box box{};
        if (call->kind == HostCallKind::draw_rect || call->kind == HostCallKind::draw_image) {
            box = {call->x * virtual_width, call->y * 1080.0f,
                   (call->x + call->width) * virtual_width, (call->y + call->height) * 1080.0f};
        } else if (call->kind == HostCallKind::draw_text) {
            TextBox text = text_box(*call, screen.width, screen.height);
            box = {text.left / unit, text.top / unit, text.right / unit, text.bottom / unit};
        } else {
            continue;
        }
        if (panel_box.overlaps(box))
            return std::string("the panel (") + std::to_string(panel_box.left) + " to " +
                   std::to_string(panel_box.right) + ") covers " +
                   (call->kind == HostCallKind::draw_text ? "the text " + std::string(call->text)
                                                          : std::string("a box")) +
                   " at " + std::to_string(box.left) + " to " + std::to_string(box.right);
    }
    return "";
}

TEST(Screens, NothingDrawnLeavesTheScreenAndTheMenuCoversNoMeter) {
    for (Screen screen : screens) {
        std::string name = std::to_string(screen.width) + "x" + std::to_string(screen.height);
        SCOPED_TRACE(name);
        ScenarioOptions options;
        options.window_width = screen.width;
        options.window_height = screen.height;
        // Every meter on the screen, and a change on show for as long as the settings allow.
        options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\nrelationship=on\r\nseconds=30\r\n"
                      "size=small\r\nposition=top left\r\n";
        options.game.jason.warnings = 2;
        Scenario game(options);
        game.start_story();
        int frames_checked = 0;
        auto expect_inside = [&](const char* state) {
            auto found = outside_the_screen(game.last_frame_drawing(), screen);
            ++frames_checked;
            EXPECT_TRUE(found.empty()) << state << ": " << found.front();
        };
        auto expect_apart = [&](const char* state, int characters, int size, int position) {
            std::string covered = menu_over_a_meter(game.last_frame_drawing(), screen);
            EXPECT_EQ(covered, "") << state << ", characters " << characters << ", size " << size
                                   << ", position " << position;
        };

        for (const char* state : {"resting", "changing"}) {
            if (std::string(state) == "changing") {
                // Changes that glide, flash and show their zone and number for 30 s.
                game.game().jason.profile -= 40.0f;
                game.game().lucia.profile += 30.0f;
                game.game().relationship += 25.0f;
                game.run_for(1100);
            }
            game.press_key(vk_f12);
            for (int characters = 0; characters < 2; ++characters) {
                for (int size = 0; size < 4; ++size) {
                    for (int position = 0; position < 5; ++position) {
                        ASSERT_TRUE(menu_is_drawn(game.last_frame_drawing()));
                        expect_inside(state);
                        expect_apart(state, characters, size, position);
                        game.press_key(vk_f12); // closed: the meters alone
                        game.run_frames(1);
                        expect_inside(state);
                        game.press_key(vk_f12);
                        select_row(game, row_position);
                        game.press_key(vk_right);
                    }
                    select_row(game, row_size);
                    game.press_key(vk_right);
                }
                select_row(game, row_characters);
                game.press_key(vk_right);
            }
            game.press_key(vk_f12);
        }
        EXPECT_EQ(frames_checked, 2 * 2 * 4 * 5 * 2);
    }
}

// Windows that the twelve screens do not cover: a portrait monitor, a small old window, a sliver.
// Whatever fits or not, every frame is drawn with finite coordinates and no negative size, and
// the plug-in goes on.
TEST(Screens, OtherWindowsDrawSanely) {
    constexpr Screen others[] = {{1080, 1920}, {640, 480}, {300, 1000}};
    for (Screen screen : others) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        ScenarioOptions options;
        options.window_width = screen.width;
        options.window_height = screen.height;
        options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\nrelationship=on\r\n"
                      "characters=both\r\nposition=top left\r\n";
        Scenario game(options);
        game.start_story();
        game.press_key(vk_f12);
        int frames = 0;
        for (int size = 0; size < 4; ++size) {
            for (int position = 0; position < 5; ++position) {
                ASSERT_TRUE(menu_is_drawn(game.last_frame_drawing()));
                for (const HostCall& call : game.last_frame_drawing()) {
                    EXPECT_TRUE(std::isfinite(call.x) && std::isfinite(call.y));
                    if (call.kind != HostCallKind::draw_text) {
                        EXPECT_GT(call.width, 0.0f);
                        EXPECT_GT(call.height, 0.0f);
                    }
                }
                ++frames;
                select_row(game, row_position);
                game.press_key(vk_right);
            }
            select_row(game, row_size);
            game.press_key(vk_right);
        }
        EXPECT_EQ(frames, 20);
    }
}

} // namespace
