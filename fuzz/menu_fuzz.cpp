// Sequences of menu commands and VISE Menu changes against a story that comes and goes:
// whatever the order, the menu and the settings stay within their ranges.

#include "changes/score_changes.h"
#include "commands/commands.h"
#include "extmenu/ext_page.h"
#include "fake_host.h"
#include "menu/menu_screen.h"
#include "settings/settings.h"
#include "story/poll.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Runs after every step, so an abort falls on the very step that broke a range. std::abort is what
// the fuzzer reports as a crash.
void check() {
    if (menu.selected_row < 0 || menu.selected_row >= menu_row_count()) std::abort();
    if (menu.shown_character != 0 && menu.shown_character != 1) std::abort();
    if (settings.profile < 0 || settings.profile > 2 || settings.relationship < 0 ||
        settings.relationship > 2 || settings.characters < 0 || settings.characters > 1 ||
        settings.position < 0 || settings.position > 4 || settings.size < 0 || settings.size > 3 ||
        settings.flash < 0 || settings.flash > 1)
        std::abort();
    for (int id = 0; id < 3; ++id)
        if (settings.lock[id] != 0 && settings.lock[id] != 1) std::abort();
    // The texts are thrown away: each row is asked for its value only so that a fault inside
    // row_value_text shows. This comes last, once the settings it may read are known to be in
    // range.
    for (int row = 0; row < menu_row_count(); ++row) (void)row_value_text(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bind_fake_host();
    Settings values{};
    values.backup = false;
    use_settings(values);
    constexpr ScoreWriters writers = {true, true};
    toggle_menu(score_jason);
    uint64_t now = 1000;
    // Each step takes three bytes; one or two left at the end are ignored.
    for (size_t at = 0; at + 3 <= size; at += 3) {
        uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
        // One byte gives both the time and the step: 0x35 moves the clock on by 3 * 16 = 48 ms
        // and, as 53 % 6, picks case 5. The clock never goes back.
        now += 16 * (op >> 4);
        switch (op % 6) {
        case 0:
            handle_menu_command(static_cast<MenuCommand>(a % 9), b & 1, now);
            break;
        // The subtraction wraps for a below 8: 3 becomes an address five below the top of the
        // range, while 255 becomes 247.
        case 1:
            // Any user value, any value: items outside the page must be dropped.
            ext_on_change(reinterpret_cast<void*>(static_cast<uintptr_t>(a) - 8),
                          static_cast<int8_t>(b));
            ext_page_tick(now);
            break;
        // An even a resets the story and drops the reading made here. With a = 5 and b = 0x83,
        // score 2 becomes -125, warnings[1] becomes 1 and the story lock is set.
        case 2: {
            // The game's scores move, or the story goes.
            ScoreReading reading = story.current;
            reading.score[a % 3] = static_cast<float>(static_cast<int8_t>(b));
            reading.warnings[a & 1] = b % 5;
            reading.story_locked = b & 0x80;
            if (!(a & 1))
                reset_story();
            else if (story.loaded)
                set_current_reading(reading);
            else
                load_story(reading);
            break;
        }
        case 3:
            load_story(story.current);
            break;
        case 4:
            // Asks as if 400 ms had passed, without moving now, so a change can come due before
            // later steps reach that time.
            if (ChangeOutcome outcome = apply_due_changes(now + 400, writers); outcome.applied)
                set_message_line(outcome.message);
            break;
        // Works on a copy of the current reading, which is not put back into the story here.
        case 5: {
            ScoreReading reading = story.current;
            if (const char* message = enforce_locks(reading, writers)) set_message_line(message);
            break;
        }
        }
        check();
    }
    return 0;
}
