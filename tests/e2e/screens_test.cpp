// Every screen a player has, in every shipped language: whatever the window, the size, the
// position and the menu, nothing the plug-in draws leaves the screen, the open menu covers no
// part of a meter, no text runs into another or out of the menu's panel. Texts are measured as
// the renderer draws them, and a translation's a tenth wider: the game's font is not the
// renderer's.

#include "harness/harness.h"
#include "menu_reading.h"
#include "renderer/renderer.h"
#include "text/language_file.h"
#include "text/language_table.h"
#include "text/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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
    bool within(const Box& other) const {
        return left >= other.left && right <= other.right && top >= other.top &&
               bottom <= other.bottom;
    }
};

// English, the measure the layout was made for, and every shipped translation.
std::vector<std::string> languages_on_screen() {
    std::vector<std::string> codes{english.code};
    for (size_t i = 0; i < shipped_language_count; ++i) codes.push_back(shipped_languages[i].code);
    return codes;
}

// Text `id` as `language` has it: a shipped translation's, else `english`.
std::string text_in(const std::string& language, TextId id, const char* english) {
    for (size_t i = 0; i < shipped_language_count; ++i) {
        if (language != shipped_languages[i].code) continue;
        const char* text = shipped_languages[i].texts;
        for (size_t n = 0; n < static_cast<size_t>(id); ++n) text += std::strlen(text) + 1;
        return text;
    }
    return english;
}

// A text's box in units, `more` of its width wider on the side it grows to, and a unit smaller
// at the top and bottom so that lines that touch do not count as overlapping.
Box text_units(const HostCall& call, Screen screen, float more_share) {
    float unit = static_cast<float>(screen.height) / 1080.0f;
    TextBox text = text_box(call, screen.width, screen.height);
    Box box{text.left / unit, text.top / unit + 1.0f, text.right / unit, text.bottom / unit - 1.0f};
    float more = (box.right - box.left) * more_share;
    if (call.alignment == 0)
        box.right += more;
    else if (call.alignment == 2)
        box.left -= more;
    else
        box.left -= more / 2, box.right += more / 2;
    return box;
}

// Where two texts of a frame run into each other, or a text drawn on the menu's panel leaves
// it; empty when none does. Each text counts `more_share` of its width wider.
std::string texts_in_the_way(const std::vector<HostCall>& drawing, Screen screen,
                             float more_share) {
    constexpr uint32_t panel_colour = 0x14101EEB;
    float virtual_width =
        1080.0f * static_cast<float>(screen.width) / static_cast<float>(screen.height);
    std::vector<const HostCall*> texts;
    const HostCall* panel = nullptr;
    for (const HostCall& call : drawing) {
        if (call.kind == HostCallKind::draw_rect && call.colour == panel_colour) panel = &call;
        if (call.kind != HostCallKind::draw_text) continue;
        Box box = text_units(call, screen, more_share);
        if (panel) {
            Box panel_box{panel->x * virtual_width, panel->y * 1080.0f,
                          (panel->x + panel->width) * virtual_width,
                          (panel->y + panel->height) * 1080.0f};
            if (!box.within(panel_box))
                return "the text " + std::string(call.text) + " leaves the panel";
        }
        for (const HostCall* other : texts)
            if (box.overlaps(text_units(*other, screen, more_share)))
                return "the text " + std::string(call.text) + " runs into " + other->text;
        texts.push_back(&call);
    }
    return "";
}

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
    for (const std::string& language : languages_on_screen())
        for (Screen screen : screens) {
            std::string name = language + ", " + std::to_string(screen.width) + "x" +
                               std::to_string(screen.height);
            SCOPED_TRACE(name);
            ScenarioOptions options;
            options.window_width = screen.width;
            options.window_height = screen.height;
            // Every meter on the screen, and a change on show for as long as the settings allow;
            // Jason warned and Lucia locked, for the longest statuses.
            options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\nrelationship=on\r\nseconds=30\r\n"
                          "size=small\r\nposition=top left\r\nlock lucia=on\r\nlanguage=" +
                          language + "\r\n";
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
                EXPECT_EQ(covered, "") << state << ", characters " << characters << ", size "
                                       << size << ", position " << position;
                // English is the measure the layout was made for; a translation leaves a tenth of
                // room for the game's font.
                float more = language == english.code ? 0.0f : 0.1f;
                EXPECT_EQ(texts_in_the_way(game.last_frame_drawing(), screen, more), "")
                    << state << ", characters " << characters << ", size " << size << ", position "
                    << position;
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
                            select_row(game,
                                       {text_in(language, TextId::setting_position, "Position")});
                            game.press_key(vk_right);
                        }
                        select_row(game, {text_in(language, TextId::setting_size, "Size")});
                        game.press_key(vk_right);
                    }
                    select_row(game,
                               {text_in(language, TextId::setting_characters, "Show profile of")});
                    game.press_key(vk_right);
                }
                game.press_key(vk_f12);
            }
            EXPECT_EQ(frames_checked, 2 * 2 * 4 * 5 * 2);
            if (HasFailure()) return; // one screen's findings are enough to read
        }
}

// The statuses and messages the test above never draws, in every language, on the narrowest
// screens at every size: a profile Irredeemable, one locked and warned, the relationship at its
// highest level and locked by the story, and the refusals they give in the menu.
TEST(Screens, EveryStatusAndRefusalFitsInEveryLanguage) {
    constexpr Screen narrow[] = {{1024, 768}, {1280, 1024}, {1280, 720}};
    for (const std::string& language : languages_on_screen())
        for (Screen screen : narrow) {
            SCOPED_TRACE(language + ", " + std::to_string(screen.width) + "x" +
                         std::to_string(screen.height));
            ScenarioOptions options;
            options.window_width = screen.width;
            options.window_height = screen.height;
            options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\nrelationship=on\r\n"
                          "characters=both\r\nlock lucia=on\r\nlanguage=" +
                          language + "\r\n";
            options.game.jason = {-97.0f, 7, 3};
            options.game.lucia = {-5.0f, 7, 2};
            options.game.relationship = 90.0f;
            options.game.relationship_story_lock = true;
            Scenario game(options);
            game.start_story();
            game.press_key(vk_f12);
            float more = language == english.code ? 0.0f : 0.1f;
            auto check = [&](const std::string& state) {
                auto outside = outside_the_screen(game.last_frame_drawing(), screen);
                EXPECT_TRUE(outside.empty()) << state << ": " << outside.front();
                EXPECT_EQ(texts_in_the_way(game.last_frame_drawing(), screen, more), "") << state;
            };
            for (int size = 0; size < 4; ++size) {
                check("size " + std::to_string(size));
                select_row(game, {text_in(language, TextId::row_profile, "Criminal profile")});
                game.press_key(vk_right); // Irredeemable: refused
                check("the profile's refusal, size " + std::to_string(size));
                select_row(game, {text_in(language, TextId::row_jump, "Jump to level"),
                                  text_in(language, TextId::row_relationship, "Relationship")});
                game.press_key(vk_right); // locked by the story: refused
                check("the relationship's refusal, size " + std::to_string(size));
                select_row(game, {text_in(language, TextId::setting_size, "Size")});
                game.press_key(vk_right);
            }
            select_row(game, {text_in(language, TextId::row_character, "Character")});
            game.press_key(vk_right); // Lucia's rows: locked and warned
            check("Lucia");
            if (HasFailure()) return;
        }
}

// The settings page in every language on every screen: at rest, while a key row waits for a
// key, and with a refusal of two lines in the message line.
TEST(Screens, TheSettingsPageFitsInEveryLanguage) {
    for (const std::string& language : languages_on_screen())
        for (Screen screen : screens)
            for (const char* position : {"bottom right", "top center"}) {
                SCOPED_TRACE(language + ", " + std::to_string(screen.width) + "x" +
                             std::to_string(screen.height) + ", " + position);
                ScenarioOptions options;
                options.window_width = screen.width;
                options.window_height = screen.height;
                options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\nrelationship=on\r\n"
                              "characters=both\r\nsize=huge\r\nposition=" +
                              std::string(position) + "\r\nlanguage=" + language + "\r\n";
                Scenario game(options);
                game.start_story();
                game.press_key(vk_f12);
                select_row(game, {text_in(language, TextId::row_settings, "Settings")});
                game.press_key(vk_enter);
                float more = language == english.code ? 0.0f : 0.1f;
                auto check = [&](const char* state) {
                    const std::vector<HostCall>& drawing = game.last_frame_drawing();
                    auto outside = outside_the_screen(drawing, screen);
                    EXPECT_TRUE(outside.empty()) << state << ": " << outside.front();
                    EXPECT_EQ(menu_over_a_meter(drawing, screen), "") << state;
                    EXPECT_EQ(texts_in_the_way(drawing, screen, more), "") << state;
                };
                check("the page");
                game.press_key(vk_down);
                game.press_key(vk_down); // the menu key
                game.press_key(vk_enter);
                check("waiting for a key");
                game.press_key(vk_enter); // a key the menu needs: refused
                check("a refusal");
                if (HasFailure()) return;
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
                select_row(game, {"Position"});
                game.press_key(vk_right);
            }
            select_row(game, {"Size"});
            game.press_key(vk_right);
        }
        EXPECT_EQ(frames, 20);
    }
}

} // namespace
