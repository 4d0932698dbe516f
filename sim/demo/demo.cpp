// The demo: the real plug-in in the stand-in game, a few stories played, and what the player
// and a supporter get to see: pictures of the screen, the notifications and Varleck.log.

#include "harness/harness.h"
#include "renderer/renderer.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

namespace {

std::filesystem::path s_out;

void print_section(const char* title) {
    std::printf("\n== %s ==\n", title);
}

void picture(const Scenario& game, const std::string& name, const char* what) {
    auto path = s_out / (name + ".png");
    if (!render_last_frame(game, path)) throw std::runtime_error("cannot write " + path.string());
    std::printf("%-28s %s\n", (name + ".png").c_str(), what);
}

ScenarioOptions options_for(const std::string& name, const std::string& ini) {
    ScenarioOptions options;
    options.folder = s_out / "games" / name;
    std::filesystem::remove_all(options.folder);
    options.keep_folder = true;
    options.ini = ini;
    return options;
}

const std::string always_on = "[Varleck]\r\nprofile=on\r\nrelationship=on\r\ncharacters=both\r\n";

void demo_story(const std::function<void(Scenario&)>& after) {
    Scenario game(options_for("story", always_on));
    game.start_story();
    after(game);
}

void play_story(Scenario& game) {
    picture(game, "01-meters-after-load", "three meters, always on, right after a load");

    game.game().jason.profile = -12.0f; // a rise into the next level
    game.game().relationship = 33.0f;   // a fall
    game.run_for(1000);
    game.run_for(300);
    picture(game, "02-change-glide-flash", "300 ms after two changes: glide, flash, change zones");
    game.run_for(2000);
    picture(game, "03-change-settled", "2.3 s later: settled, the changes still on show");

    game.game().lucia.warnings = 2;
    game.game().jason.warnings = 3;
    game.run_for(1000);
    game.run_for(1000);
    picture(game, "04-warnings", "Jason Irredeemable, Lucia with two warnings");

    print_section("notifications");
    for (const auto& text : game.notifications()) std::printf("%s\n", text.c_str());
    print_section("Varleck.log");
    std::fwrite(game.log().data(), 1, game.log().size(), stdout);
    print_section("pictures");
}

void dynamic_fade() {
    Scenario game(options_for("dynamic", ""));
    game.start_story();
    game.game().relationship = 58.0f;
    game.run_for(1000);
    game.run_for(60);
    picture(game, "05-dynamic-fade-in", "dynamic mode: the relationship comes up after a change");
    game.run_for(1500);
    picture(game, "06-dynamic-shown", "dynamic mode, fully shown with its change");
    game.run_for(6000 - 1560 - 250);
    picture(game, "07-dynamic-fade-out", "dynamic mode, 250 ms before it is gone");
}

void positions() {
    const char* names[] = {"top left", "top center", "top right", "bottom left", "bottom right"};
    for (int i = 0; i < 5; ++i) {
        std::string name = names[i];
        std::string file =
            "08-position-" + std::to_string(i) + "-" + name.replace(name.find(' '), 1, "-");
        Scenario game(options_for(file, always_on + "position=" + names[i] + "\r\n"));
        game.start_story();
        picture(game, file, names[i]);
    }
}

void wide_and_sizes() {
    {
        auto options = options_for("ultrawide", always_on + "size=large\r\n");
        options.window_width = 3440;
        options.window_height = 1440;
        Scenario game(options);
        game.start_story();
        picture(game, "09-ultrawide-3440x1440", "3440x1440, large meters at the bottom right");
    }
    {
        auto options = options_for("vise", always_on + "size=small\r\nposition=top left\r\n");
        options.host = "vise";
        Scenario game(options);
        game.start_story();
        game.game().lucia.profile = -61.5f;
        game.run_for(1000);
        picture(game, "10-vise-small", "under VISE: needles instead of icons, ASCII minus signs");
    }
}

void the_menu() {
    constexpr uint32_t f12 = 0x7B, down = 0x28, right = 0x27, left = 0x25;
    Scenario game(options_for("menu", always_on + "backup=0\r\n"));
    game.start_story();
    game.press_key(f12);
    picture(game, "11-menu-open", "F12 opens the menu over the meters");
    game.press_key(right);
    game.press_key(right);
    game.run_for(500);
    picture(game, "12-menu-change", "two steps right on Jason's profile, written after 400 ms");
    for (int i = 0; i < 11; ++i) game.press_key(down);
    game.press_key(right);
    picture(game, "13-menu-size-large", "Size set to large");
    game.press_key(0x26); // up, to Position
    game.press_key(right);
    picture(game, "14-menu-position", "Position set to top left: the panel moves to the right");
    for (int i = 0; i < 6; ++i) game.press_key(0x26); // up to the relationship's level
    game.press_key(right);
    game.run_for(500);
    picture(game, "15-menu-jump",
            "the relationship jumped a level from the menu, written after 400 ms");
    game.press_key(left);
}

void vise_page() {
    Scenario game(options_for("vise-menu", always_on + "backup=0\r\n"));
    game.start_story();
    game.load_vise_menu(); // loaded late, by another mod
    game.run_for(300);
    picture(game, "16-vise-page-added", "VISE Menu loaded late: our page beside the game");
    const VisePage& page = *game.vise_menu().page();
    for (int i = 0; i < page.item_count; ++i)
        if (page.items[i].kind == ViseItemKind::integer && page.items[i].user == 7) {
            game.vise_menu().change_item(i, 75, false); // the relationship from the page
        }
    game.run_for(1000);
    game.press_key(0x7B);
    picture(game, "17-vise-page-in-step",
            "relationship set to 75 on the page: meters, menu and page agree");
}

void run_demo() {
    std::filesystem::create_directories(s_out);
    demo_story(play_story);
    dynamic_fade();
    positions();
    wide_and_sizes();
    the_menu();
    vise_page();
    std::printf("\npictures in %s\n", s_out.string().c_str());
}

} // namespace

int main(int argc, char** argv) {
    try {
        s_out = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path("demo");
        run_demo();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo: %s\n", error.what());
        return 1;
    }
}
