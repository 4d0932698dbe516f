// The demo: the real plug-in in the stand-in game, a few stories played, and what the player
// and a supporter get to see: pictures of the screen, the notifications and Varleck.log.

#include "harness/harness.h"
#include "renderer/renderer.h"
#include "text/language_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>

namespace {

// Plays scripted sessions in a Scenario: each sets the game's values or presses keys, lets time
// run and saves the last frame as a picture. Without an option, main sets s_out and run_demo plays
// its sessions in order, each writing below that folder. The gallery takes two steps and leaves
// s_out alone: run_gallery_part renders one part and leaves a tab-separated list beside the
// pictures, then write_gallery merges the lists of the parts into index.html. A picture that
// cannot be written throws, and main turns the exception into exit code 1.
std::filesystem::path s_out;

void print_section(const char* title) {
    std::printf("\n== %s ==\n", title);
    // Flushed at once, so that the heading is out even if the next step ends the process before
    // the buffer is written.
    std::fflush(stdout);
}

// Saves the last frame under s_out and prints its line only after the write succeeded, so the
// printed list names no picture that failed.
void picture(const Scenario& game, const std::string& name, const char* what,
             bool cropped = false) {
    auto path = s_out / (name + ".png");
    if (!render_last_frame(game, path, cropped))
        throw std::runtime_error("cannot write " + path.string());
    std::printf("  %-34s %s\n", (name + ".png").c_str(), what);
}

// Gives a session its own folder below s_out and empties it first, so that settings or logs of an
// earlier run cannot show up in the new pictures. Two sessions with the same name would wipe each
// other's files, so each caller passes a name of its own.
ScenarioOptions options_for(const std::string& name, const std::string& ini) {
    ScenarioOptions options;
    options.folder = s_out / "games" / name;
    std::filesystem::remove_all(options.folder);
    options.keep_folder = true;
    options.ini = ini;
    return options;
}

// Ends with a line break, so that callers can append further lines to the same section, such as
// "size=large".
const std::string always_on = "[Varleck]\r\nprofile=on\r\nrelationship=on\r\ncharacters=both\r\n";

// The Scenario lives only as long as this call, so the callback must not keep the reference it is
// given.
void demo_story(const std::function<void(Scenario&)>& after) {
    Scenario game(options_for("story", always_on));
    game.start_story();
    after(game);
}

void play_story(Scenario& game) {
    print_section("a story with three meters");
    picture(game, "01-meters-after-load",
            "three meters, always on, at their default place (bottom right), right after a load");

    game.game().jason.profile = -5.0f; // a rise from Hardened into Professional
    game.game().relationship = 33.0f;  // a fall
    // The captions count from the end of this second: the next picture comes 300 ms later, and the
    // one after it at 300 + 2000 ms, its 2.3 s.
    game.run_for(1000);
    game.run_for(300);
    picture(game, "02-change-glide-flash",
            "300 ms after two changes, mid-glide: glide, flash, change zones");
    game.run_for(2000);
    picture(game, "03-change-settled", "2.3 s later: settled, the changes still on show");
    // No time runs between the two calls, so the cropped picture shows the same frame as the full
    // one.
    picture(game, "readme-meters-change", "the same, cropped for the README", true);

    game.game().lucia.warnings = 2;
    game.game().jason.warnings = 3;
    game.run_for(1000);
    game.run_for(1000);
    picture(game, "04-warnings", "Jason Irredeemable, Lucia with two warnings");
    picture(game, "readme-meters-warnings", "the same, cropped for the README", true);

    print_section("notifications");
    for (const auto& text : game.notifications()) std::printf("%s\n", text.c_str());
    print_section("Varleck.log");
    // Written by its length and not as a format, so a percent sign in the log comes out as it is.
    std::fwrite(game.log().data(), 1, game.log().size(), stdout);
    // The heading for the pictures of the functions that run_demo calls next.
    print_section("more pictures");
}

void dynamic_fade() {
    // An empty ini leaves every setting at its default, which is what the dynamic mode pictures
    // are about.
    Scenario game(options_for("dynamic", ""));
    game.start_story();
    game.game().relationship = 58.0f;
    game.run_for(1000);
    game.run_for(60);
    picture(game, "05-dynamic-fade-in", "dynamic mode: the relationship comes up after a change");
    game.run_for(1500);
    picture(game, "06-dynamic-shown", "dynamic mode, fully shown with its change");
    // 1560 is the 60 + 1500 ms already run for the two pictures above. This runs another 4190 ms
    // and stops at 5750 of the 6000 ms, 250 ms before the end. Changing either earlier wait means
    // changing 1560 too.
    game.run_for(6000 - 1560 - 250);
    picture(game, "07-dynamic-fade-out", "dynamic mode, 250 ms before it is gone");
}

void positions() {
    // Bottom right, the default, is the first picture's.
    const char* names[] = {"top left", "top center", "top right", "bottom left"};
    // The bound is the length of names; a position added there needs it raised as well.
    for (int i = 0; i < 4; ++i) {
        std::string name = names[i];
        // Only the copy in name gets the dash, while names[i] keeps the space that the ini needs:
        // for i = 1 the file is 08-position-1-top-center and the setting is "top center". Each
        // name must hold a space, because replace throws when find returns npos.
        std::string file =
            "08-position-" + std::to_string(i) + "-" + name.replace(name.find(' '), 1, "-");
        Scenario game(options_for(file, always_on + "position=" + names[i] + "\r\n"));
        game.start_story();
        picture(game, file, names[i]);
    }
}

void wide_and_sizes() {
    {
        // The blocks end one Scenario before the next is made, so only one game exists at a time.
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
        // A negative profile, so that the picture has a minus sign to show.
        game.game().lucia.profile = -61.5f;
        game.run_for(1000);
        game.run_for(800); // the glide is over: score, level and bar agree
        picture(game, "10-vise-small", "under VISE: needles instead of icons, ASCII minus signs");
    }
}

// What the backup of a game holds: its folder and each file with its size.
void print_backups(const Scenario& game) {
    auto backups = game.data_folder() / "backups";
    // A missing folder is a result to report, not an error, so the listing ends here without a
    // throw.
    if (!std::filesystem::exists(backups)) {
        std::printf("  no backup was made\n");
        return;
    }
    for (const auto& backup : std::filesystem::directory_iterator(backups)) {
        auto shown = std::filesystem::relative(backup.path(), s_out.parent_path());
        std::printf("  %s\n", shown.generic_string().c_str());
        // The walk also yields the folders inside a backup. They are passed over, and a file
        // within one is shown with its path from the backup's root.
        for (const auto& file : std::filesystem::recursive_directory_iterator(backup.path()))
            if (file.is_regular_file())
                std::printf(
                    "    %-28s %8ju bytes\n",
                    std::filesystem::relative(file.path(), backup.path()).generic_string().c_str(),
                    static_cast<uintmax_t>(file.file_size()));
    }
}

// One session whose pictures build on each other: every key press starts from the row and the
// values the last one left. A press added or dropped in the middle changes all the pictures after
// it.
void the_menu() {
    // Windows virtual-key codes, the form in which press_key takes a key.
    constexpr uint32_t f12 = 0x7B, down = 0x28, right = 0x27, left = 0x25;
    // A game with saves of its own: the first change copies them before it is written.
    auto options = options_for("menu", "");
    // The saves are created after options_for, which empties the folder, and before the Scenario,
    // so that they are there when the game starts.
    auto saves = options.folder / "saves";
    std::filesystem::create_directories(saves / "slot 1");
    // Each temporary stream closes at the end of its own statement, so both files are complete
    // before the game runs. Their different sizes, 4096 and 65536 bytes, make them easy to find in
    // the listing of print_backups.
    std::ofstream(saves / "profile.sav", std::ios::binary) << std::string(4096, 'p');
    std::ofstream(saves / "slot 1" / "game.sav", std::ios::binary) << std::string(65536, 'g');
    // Set only now because the path of the saves depends on the folder that options_for chose.
    options.ini = always_on + "saves=" + saves.string() + "\r\n";
    Scenario game(options);
    game.start_story();
    game.press_key(f12);
    picture(game, "11-menu-open", "F12 opens the menu over the meters");
    // The panel alone, with a little of the game around it.
    if (!render_last_frame_part(game, s_out / "readme-menu.png", 66, 122, 700, 800))
        throw std::runtime_error("cannot write readme-menu.png");
    // Printed here in the layout of picture, since rendering a part of the frame does not go
    // through it.
    std::printf("  %-34s %s\n", "readme-menu.png", "the panel alone, for the README");
    game.press_key(right);
    game.press_key(right);
    // Longer than the 400 ms the menu waits before it writes, so both the copy of the saves and
    // the change are done by the next picture.
    game.run_for(500);
    picture(game, "12-menu-change",
            "two steps right on Jason's profile, written after 400 ms, the saves copied first");
    print_section("the backup of the first change");
    print_backups(game);
    print_section("more pictures");
    // Counting Jason's profile as row 0, eleven presses reach Size at row 11. One up is Position
    // at 10, and six more up is the relationship's level at 4. A row added to or taken from the
    // menu shifts these counts, and the pictures would no longer match their captions.
    for (int i = 0; i < 11; ++i) game.press_key(down);
    game.press_key(right);
    picture(game, "13-menu-size-large", "Size set to large");
    game.press_key(0x26); // up, to Position
    game.press_key(right);
    picture(game, "14-menu-position", "Position set to top left: the panel moves to the right");
    for (int i = 0; i < 6; ++i) game.press_key(0x26); // up to the relationship's level
    game.press_key(right);
    // Two waits for two things: this one gets past the 400 ms before the write, the next lets the
    // meter finish moving to the new value.
    game.run_for(500);
    game.run_for(800); // the meter's glide is over: menu and meter agree
    picture(game, "15-menu-jump",
            "the relationship jumped a level from the menu, written after 400 ms");
    game.press_key(left);
}

void vise_page() {
    // This game has no saves folder. With backups on, the copy before the first change would fail
    // and the change would not be made, as the two-line message in gallery_states shows, hence
    // backup=0.
    Scenario game(options_for("vise-menu", always_on + "backup=0\r\n"));
    game.start_story();
    game.load_vise_menu(); // loaded late, by another mod
    game.run_for(300);
    picture(game, "16-vise-page-added", "VISE Menu loaded late: our page beside the game");
    // Read only after the 300 ms above, since there is no page until the plug-in has added it.
    const VisePage& page = *game.vise_menu().page();
    // The relationship is found by its kind and its user value 7 and not by its index, so items
    // may move on the page without a change here.
    for (int i = 0; i < page.item_count; ++i)
        if (page.items[i].kind == ViseItemKind::integer && page.items[i].user == 7) {
            game.vise_menu().change_item(i, 75, false); // the relationship from the page
        }
    game.run_for(1000);
    game.press_key(0x7B);
    picture(game, "17-vise-page-in-step",
            "relationship set to 75 on the page: meters, menu and page agree");
}

// The gallery: every screen of the test matrix in a few states, and the states no other
// picture shows, with an index.html that any browser shows without a network.
struct GalleryEntry {
    // Text that starts like "1920x1080" sorts among the screens in write_gallery; other text, such
    // as "States, 1920x1080", comes after them.
    std::string group; // the screen, or the states and their screen
    // The name with .png, relative to the gallery's folder, so that the links in index.html still
    // work when the whole folder is moved.
    std::string file;
    // Last on its line in the list, so it may hold a tab but no line break, which would cut the
    // entry short.
    std::string caption;
};

// Collects what one part renders. The parts share a folder, so file names must be unique across
// all parts and not just within one.
struct Gallery {
    std::filesystem::path folder;
    std::string group; // empty: each picture's screen
    std::vector<GalleryEntry> entries;

    // Renders the last frame, then records it. The entry is added only after the picture was
    // written, so a list never names one that failed.
    void take(const Scenario& game, const std::string& file, const std::string& caption,
              bool cropped = false) {
        auto path = folder / (file + ".png");
        if (!render_last_frame(game, path, cropped))
            throw std::runtime_error("cannot write " + path.string());
        // Builds the "1280x720" form that write_gallery later scans to sort the screens, so the x
        // and the order of the numbers matter.
        std::string screen = std::to_string(game.options.window_width) + "x" +
                             std::to_string(game.options.window_height);
        entries.push_back({group.empty() ? screen : group, file + ".png", caption});
    }
};

// Walks the input once and adds to a separate string, so the ampersand of a replacement is not
// escaped again. Double quotes are replaced because the results also stand inside double-quoted
// attributes.
std::string html_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

void write_gallery_index(const std::filesystem::path& folder,
                         const std::vector<GalleryEntry>& entries) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Varleck: every screen</title>\n<style>\n"
        "body { font-family: sans-serif; background: #1b1724; color: #eee; margin: 2em; }\n"
        "figure { display: inline-block; margin: 0 1.5em 1.5em 0; vertical-align: top; }\n"
        "img { max-width: 640px; max-height: 360px; border: 1px solid #555; }\n"
        "figcaption { max-width: 640px; font-size: 0.9em; color: #ccc; }\n"
        "</style>\n</head>\n<body>\n<h1>Varleck on every screen</h1>\n"
        "<p>Each picture is one frame of the real plug-in in the stand-in game. Click one to "
        "see it at full size.</p>\n";
    std::string group;
    for (const GalleryEntry& entry : entries) {
        // A heading is written whenever the group differs from the entry before, so entries of one
        // group must stand together. If they were mixed, the same heading would appear several
        // times.
        if (entry.group != group) {
            group = entry.group;
            html += "<h2>" + html_escaped(group) + "</h2>\n";
        }
        html += "<figure><a href=\"" + html_escaped(entry.file) + "\"><img src=\"" +
                html_escaped(entry.file) + "\" alt=\"" + html_escaped(entry.caption) +
                "\"></a><figcaption>" + html_escaped(entry.caption) + "</figcaption></figure>\n";
    }
    html += "</body>\n</html>\n";
    auto path = folder / "index.html";
    // On Windows a path holds wide characters, hence _wfopen, which also copes with folder names
    // outside the code page. Binary mode keeps the line ends as they were built.
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    std::fwrite(html.data(), 1, html.size(), file);
    std::fclose(file);
}

// A game of its own for each picture, since the gallery's parts run side by side.
ScenarioOptions gallery_options(const std::filesystem::path& folder, int width, int height,
                                const std::string& ini) {
    // The counter keeps the games of one process apart and the process id those of parts running
    // at the same time. The third game of process 4711 gets, for instance, 1920x1080-4711-3.
    static int s_games;
    ScenarioOptions options;
    options.folder = folder / "games" /
                     (std::to_string(width) + "x" + std::to_string(height) + "-" +
                      std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_games));
    // Windows reuses process ids, so a folder left by an earlier run can have this very name.
    std::filesystem::remove_all(options.folder);
    options.window_width = width;
    options.window_height = height;
    // Callers' lines follow in the same section. Backups are off, so that changes work without a
    // saves folder; the pictures about the copy of the saves replace the whole ini to be rid of
    // this line.
    options.ini = "[Varleck]\r\nbackup=0\r\n" + ini;
    return options;
}

// The screens in two halves, so that two processes can share them.
void gallery_screens(Gallery& gallery, int half) {
    constexpr struct {
        int width, height;
    } screens[] = {
        {1280, 720},  {1280, 800},  {1366, 768},  {1920, 1080}, {1920, 1200}, {2560, 1080},
        {2560, 1440}, {3440, 1440}, {5120, 1440}, {3840, 2160}, {1024, 768},  {1280, 1024},
    };
    for (size_t i = 0; i < std::size(screens); ++i) {
        // With 12 screens, i * 2 / 12 is 0 for i from 0 to 5 and 1 from 6 to 11, so half 0 ends
        // with 2560x1080 and half 1 starts with 2560x1440. The halves follow the table's length
        // when screens are added.
        if (static_cast<int>(i * 2 / std::size(screens)) != half) continue;
        auto screen = screens[i];
        std::string name = std::to_string(screen.width) + "x" + std::to_string(screen.height);
        // On a screen this wide the meters are a sliver of the picture: a cropped twin too.
        bool wide = screen.width >= 3 * screen.height;
        {
            // The block ends this game before the second one for the same screen is made.
            Scenario game(gallery_options(gallery.folder, screen.width, screen.height,
                                          "profile=on\r\nrelationship=on\r\n"));
            game.start_story();
            gallery.take(game, name + "-1-rest",
                         name + ", medium, bottom right, the current character: at rest");
            // Of the screens in the table only 5120x1440 is wide enough, with 5120 against 3 *
            // 1440 = 4320; 3440x1440 is not.
            if (wide) gallery.take(game, name + "-1-rest-cropped", "the same, cropped", true);
            game.press_key(0x7B);
            gallery.take(game, name + "-2-menu", name + ", medium, bottom right: the menu open");
            if (wide) gallery.take(game, name + "-2-menu-cropped", "the same, cropped", true);
        }
        Scenario game(gallery_options(gallery.folder, screen.width, screen.height,
                                      "profile=on\r\nrelationship=on\r\ncharacters=both\r\n"
                                      "size=huge\r\nposition=top center\r\n"));
        game.start_story();
        game.game().jason.profile = -5.0f;
        game.game().relationship = 66.0f;
        game.run_for(1000);
        game.run_for(800); // the glides are over: menu and meters agree
        game.press_key(0x7B);
        gallery.take(game, name + "-3-huge-top-center",
                     name + ", huge, top center, Jason and Lucia: two changes, the menu open");
        if (wide)
            gallery.take(game, name + "-3-huge-top-center-cropped", "the same, cropped", true);
    }
}

void gallery_states(Gallery& gallery) {
    const std::filesystem::path& folder = gallery.folder;
    // Stays set for the whole part, so the settings pages taken at 1280x1024 stand under this
    // heading too. Their captions give the real size.
    gallery.group = "States, 1920x1080";
    const std::string on = "profile=on\r\nrelationship=on\r\n";
    // Runs one game from start to picture. What game_state holds is in place before the Scenario
    // is made, while play acts on a story already started, so a value that should be seen to
    // change belongs in play.
    auto one = [&](const std::string& ini, const std::function<void(Scenario&)>& play,
                   const std::string& file, const std::string& caption,
                   SimGame game_state = sim_game_started()) {
        ScenarioOptions options = gallery_options(folder, 1920, 1080, ini);
        options.game = game_state;
        Scenario game(options);
        game.start_story();
        play(game);
        gallery.take(game, file, caption);
    };
    auto nothing = [](Scenario&) {};
    one(
        "",
        [](Scenario& game) {
            game.game().relationship = 46.0f;
            game.run_for(1000);
            game.run_for(1500);
        },
        "state-default-dynamic", "1920x1080, the defaults: the relationship comes up for a change");
    one(on + "size=huge\r\ncharacters=both\r\n", nothing, "state-huge-icons",
        "1920x1080, huge, bottom right, Jason and Lucia, with icons");
    one(on + "size=small\r\ncharacters=both\r\nposition=top left\r\n", nothing, "state-small-icons",
        "1920x1080, small, top left, Jason and Lucia, with icons");
    one(on + "lock jason=on\r\nlock relationship=on\r\n", nothing, "state-locked",
        "1920x1080, medium, bottom right: Jason and the relationship locked");
    // Starts from the usual state and alters one field, so the picture differs from the others
    // only in the lock.
    SimGame story_locked = sim_game_started();
    story_locked.relationship_story_lock = true;
    one(on, nothing, "state-locked-by-story",
        "1920x1080, medium, bottom right: the relationship locked by the story", story_locked);
    one(
        on,
        [](Scenario& game) {
            game.game().focus = true;
            game.run_for(600);
        },
        "state-make-room",
        "1920x1080, medium, bottom right: the meters make room for the game's focus display");
    SimGame irredeemable = sim_game_started();
    // The last value is the number of warnings; three of them make Jason Irredeemable, as in
    // play_story.
    irredeemable.jason = {-96.0f, 7, 3};
    one(on, nothing, "state-irredeemable", "1920x1080, medium, bottom right: Jason Irredeemable",
        irredeemable);
    {
        // Written out because one always starts a story, and this picture needs the game still at
        // its main menu.
        ScenarioOptions options = gallery_options(folder, 1920, 1080, on);
        options.game = sim_game_main_menu();
        Scenario game(options);
        game.start();
        game.run_for(1500);
        game.press_key(0x7B);
        gallery.take(game, "state-no-story", "1920x1080: the menu before a story is loaded");
    }
    for (const char* position : {"top center", "top right"}) {
        std::string name = position;
        name.replace(name.find(' '), 1, "-");
        one(
            on + "position=" + position + "\r\n", [](Scenario& game) { game.press_key(0x7B); },
            "state-menu-" + name, std::string("1920x1080, medium, ") + position + ": the menu");
    }
    {
        // The first change of a story copies the saves: the menu says so.
        Scenario game(gallery_options(folder, 1920, 1080, ""));
        auto saves = game.folder() / "saves";
        std::filesystem::create_directories(saves);
        if (std::FILE* save = _wfopen((saves / "game.sav").c_str(), L"wb")) std::fclose(save);
        // Replaces the ini of gallery_options, and with it the backup=0, so that the first change
        // copies the saves. It has to be set before start_story.
        game.options.ini = "[Varleck]\r\n" + on + "saves=" + saves.string() + "\r\n";
        game.start_story();
        game.press_key(0x7B);
        game.press_key(0x27);
        game.run_for(500);
        game.run_for(800); // the meter's glide is over: menu and meter agree
        gallery.take(game, "state-backup-message",
                     "1920x1080: the first change, after the saves were copied");
    }
    {
        // No saves folder anywhere: the copy fails and nothing changes; two lines of message.
        ScenarioOptions options = gallery_options(folder, 1920, 1080, "");
        // Drops backup=0 and names no saves folder, so the change tries the copy first and fails,
        // which brings up the message.
        options.ini = "[Varleck]\r\n" + on;
        Scenario game(options);
        game.start_story();
        game.press_key(0x7B);
        game.press_key(0x27);
        game.run_for(500);
        gallery.take(game, "state-two-line-message",
                     "1920x1080: the copy of the saves failed, a message of two lines");
    }
    one(
        on,
        [](Scenario& game) {
            game.press_key(0x7B);
            game.set_pad(0x2000); // B closes the menu and is still held
            game.run_frames(2);
        },
        "state-closing-press",
        "1920x1080: B closed the menu and is still held: the game does not see it");

    // The settings page, in English and in two translations, at two screens.
    auto open_settings = [](Scenario& game) {
        // Leaves the game on the settings page, so a caller can go on pressing keys from there.
        game.press_key(0x7B);
        game.press_key(0x26); // from the profile's row, Up twice wraps round to Settings
        game.press_key(0x26);
        // Enter, which opens the page.
        game.press_key(0x0D);
    };
    for (const char* language : {"en", "de", "ru"})
        for (auto [width, height] : {std::pair{1920, 1080}, std::pair{1280, 1024}}) {
            std::string screen = std::to_string(width) + "x" + std::to_string(height);
            Scenario game(
                gallery_options(folder, width, height, on + "language=" + language + "\r\n"));
            game.start_story();
            open_settings(game);
            gallery.take(game, "state-settings-" + std::string(language) + "-" + screen,
                         screen + ", " + language + ": the settings page");
        }
    one(
        on,
        [&](Scenario& game) {
            // The lambda refers to the local open_settings, which works because one calls play
            // before it returns.
            open_settings(game);
            game.press_key(0x28);
            game.press_key(0x28); // the menu key
            // Enter starts the wait for a key. Nothing may be pressed after it, or that key would
            // end the state the picture shows.
            game.press_key(0x0D);
        },
        "state-settings-capture", "1920x1080: the menu key waits for a key");
    one(
        on + "colours=colour-blind\r\ncharacters=both\r\n",
        [](Scenario& game) {
            // Added to the starting values and not set outright, so the rise and the fall are both
            // 20 points wherever the two begin.
            game.game().jason.profile += 20.0f;
            game.game().lucia.profile -= 20.0f;
            game.run_for(1000);
            game.run_for(
                300); // mid-glide: the flash and the zone, blue for a rise, orange for a fall
        },
        "state-colour-blind-glide",
        "1920x1080, colour-blind: a rise and a fall mid-glide, each with its triangle");
    one(on + "opacity=40\r\nposition=top left\r\nsize=huge\r\n", nothing, "state-opacity-40",
        "1920x1080: the meters at 40% opacity over the bright sky");
}

// Every shipped translation at two screens: the menu open over the meters, the meters at
// their other levels and in every status, a message of two lines, and the VISE Menu page.
void gallery_languages(Gallery& gallery) {
    const std::filesystem::path& folder = gallery.folder;
    constexpr struct { int width, height; } screens[] = {{1920, 1080}, {1280, 1024}};
    const std::string on = "profile=on\r\nrelationship=on\r\ncharacters=both\r\n";
    // Driven by the shipped list, so a new translation gets its pictures without a change here:
    // five at each of two screens, ten in all.
    for (size_t i = 0; i < shipped_language_count; ++i) {
        const char* language = shipped_languages[i].code;
        // One heading for both screens of a language; the size goes into the file name and the
        // caption instead.
        gallery.group = std::string("Language ") + language;
        for (auto screen : screens) {
            std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
            std::string name = std::string("language-") + language + "-" + size;
            std::string ini = on + "language=" + language + "\r\n";
            auto one = [&](const std::string& more_ini, SimGame game_state,
                           const std::function<void(Scenario&)>& play, const std::string& file,
                           const std::string& caption, bool backup = false) {
                ScenarioOptions options =
                    gallery_options(folder, screen.width, screen.height, ini + more_ini);
                // Leaves out backup=0, so that the first change tries to copy the saves. Only the
                // picture of the message asks for this.
                if (backup) options.ini = "[Varleck]\r\n" + ini + more_ini;
                options.game = game_state;
                Scenario game(options);
                game.start_story();
                play(game);
                gallery.take(game, name + "-" + file, size + ", " + language + ": " + caption);
            };
            SimGame warned = sim_game_started();
            warned.jason = {-35.0f, 7, 1};
            warned.lucia = {-60.0f, 7, 0};
            one(
                "lock lucia=on\r\n", warned, [](Scenario& game) { game.press_key(0x7B); }, "1-menu",
                "the menu open; Jason warned, Lucia locked");
            SimGame low = sim_game_started();
            low.jason = {-90.0f, 7, 2};
            low.lucia = {-5.0f, 7, 0};
            low.relationship = 10.0f;
            one(
                "lock jason=on\r\nlock relationship=on\r\n", low, [](Scenario&) {}, "2-levels-low",
                "the lowest and highest profile, the lowest relationship, locks");
            SimGame high = sim_game_started();
            high.jason = {-97.0f, 7, 3};
            high.lucia = {-50.0f, 7, 0};
            high.relationship = 90.0f;
            high.relationship_story_lock = true;
            one(
                "", high, [](Scenario&) {}, "3-levels-high",
                "Jason Irredeemable, the highest relationship, locked by the story");
            SimGame in_love = sim_game_started();
            // Between the 10 of low and the 90 of high, so that the pictures of one language show
            // further names of the relationship's levels.
            in_love.relationship = 70.0f;
            one(
                "", in_love,
                [](Scenario& game) {
                    game.press_key(0x7B);
                    game.press_key(0x27); // no saves folder: the copy fails
                    game.run_for(500);
                },
                "4-message", "a message of two lines; the relationship's third level", true);
            one(
                "", sim_game_started(),
                [](Scenario& game) {
                    game.load_vise_menu();
                    game.run_for(1300);
                },
                "5-vise-page", "the VISE Menu page");
        }
    }
}

// The order counts twice: run_gallery_part picks its function by index, and write_gallery reads
// the lists in this order, which puts the states before the languages. Each name is also the file
// name of the part's list.
constexpr const char* gallery_parts[] = {"screens-1", "screens-2", "states", "languages"};

// One part of the gallery: its pictures, and their list for the index.
void run_gallery_part(const std::filesystem::path& folder, const std::string& part) {
    // Does nothing when the folder exists, so parts running side by side can all call it.
    std::filesystem::create_directories(folder);
    Gallery gallery{folder, {}, {}};
    if (part == gallery_parts[0] || part == gallery_parts[1])
        gallery_screens(gallery, part == gallery_parts[0] ? 0 : 1);
    else if (part == gallery_parts[2])
        gallery_states(gallery);
    else if (part == gallery_parts[3])
        gallery_languages(gallery);
    else
        throw std::runtime_error("no gallery part " + part);
    std::string list;
    for (const GalleryEntry& entry : gallery.entries)
        list += entry.group + "\t" + entry.file + "\t" + entry.caption + "\n";
    // Written after the last picture, so a part that threw on the way writes no list, and without
    // one write_gallery stops before it builds the index.
    std::FILE* file = _wfopen((folder / (part + ".list")).c_str(), L"wb");
    if (!file) throw std::runtime_error("cannot write the list of " + part);
    std::fwrite(list.data(), 1, list.size(), file);
    std::fclose(file);
}

// index.html from the parts' lists, in their order; every picture named must be there.
void write_gallery(const std::filesystem::path& folder) {
    std::vector<GalleryEntry> entries;
    for (const char* part : gallery_parts) {
        // The stream closes at the end of each round, well before the lists are removed below;
        // Windows would not delete one that is still open.
        std::ifstream list(folder / (std::string(part) + ".list"));
        if (!list) throw std::runtime_error(std::string("no list of the gallery part ") + part);
        for (std::string line; std::getline(list, line);) {
            // In a line without a tab, tab is npos and tab + 1 wraps round to 0. The second search
            // then finds nothing either, so the check below passes over lines with no tab or just
            // one.
            size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
            if (second == std::string::npos) continue;
            GalleryEntry entry{line.substr(0, tab), line.substr(tab + 1, second - tab - 1),
                               line.substr(second + 1)};
            if (!std::filesystem::exists(folder / entry.file))
                throw std::runtime_error("the gallery misses " + entry.file);
            entries.push_back(entry);
        }
    }
    // One heading per screen, in order of width, then the states.
    auto order = [](const GalleryEntry& entry) {
        // Both stay 0 for a group that is no screen, so all such groups compare equal. For
        // screens, false sorts before true, then width and height decide: 1280x720, 1280x1024,
        // 1366x768.
        int width = 0, height = 0;
        bool screen = std::sscanf(entry.group.c_str(), "%dx%d", &width, &height) == 2;
        return std::tuple(!screen, width, height);
    };
    // Has to be stable: the pictures of one screen keep the order they were taken in, and the
    // states and languages, which compare equal, keep the order of the lists. Without that their
    // groups could mix and repeat their headings.
    std::stable_sort(
        entries.begin(), entries.end(),
        [&](const GalleryEntry& a, const GalleryEntry& b) { return order(a) < order(b); });
    write_gallery_index(folder, entries);
    std::error_code ignored;
    // Cleared away only once the index is written, so after a failure the call can be repeated
    // with the same lists. After a success the parts must be rendered again first. Errors are
    // ignored, as a leftover file does no harm to the gallery.
    for (const char* part : gallery_parts)
        std::filesystem::remove(folder / (std::string(part) + ".list"), ignored);
    // Holds the game folders of all parts, so no part may still be running when the index is made.
    std::filesystem::remove_all(folder / "games", ignored);
    std::printf("  %zu pictures and index.html\n", entries.size());
}

void run_demo() {
    // Made first, because the pictures go straight into this folder.
    std::filesystem::create_directories(s_out);
    demo_story(play_story);
    dynamic_fade();
    positions();
    wide_and_sizes();
    the_menu();
    vise_page();
}

} // namespace

// varleck_demo OUT: the demo's pictures into OUT, what the player and a supporter see printed.
// varleck_demo --gallery FOLDER PART: one part of the gallery (screens-1, screens-2, states,
// languages).
// varleck_demo --gallery-index FOLDER: the gallery's index.html once every part is there.
int main(int argc, char** argv) {
    try {
        std::string first = argc > 1 ? argv[1] : "";
        if (first == "--gallery" && argc > 3) {
            // Returns with s_out still empty, so gallery code must not call picture or
            // options_for, which build their paths from it.
            run_gallery_part(argv[2], argv[3]);
            return 0;
        }
        if (first == "--gallery-index" && argc > 2) {
            write_gallery(argv[2]);
            return 0;
        }
        s_out = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path("demo");
        run_demo();
        return 0;
    } catch (const std::exception& error) {
        // The first failure ends the run; pictures written before it stay in the folder.
        std::fprintf(stderr, "demo: %s\n", error.what());
        return 1;
    }
}
