#include "commands/player_settings.h"

#include "backup/retention.h"
#include "commands/commands.h"
#include "host/data_layout.h"
#include "host/host_api.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "text/texts.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace {
LanguageChoices s_languages;
// The name of a language= the list lacks, apart from the list: VISE Menu keeps the names.
char s_as_written[32];
} // namespace
const LanguageChoices& language_choices = s_languages;

void refresh_language_choices() {
    LanguageChoices& list = s_languages;
    list = {};
    auto add = [&](const char* code, const char* name) {
        LanguageChoice& choice = list.choices[list.count++];
        copy_text(choice.code, code);
        choice.name = name ? name : choice.code;
    };
    for (const Language& language : languages) add(language.code, language.name);
    add("auto", text(TextId::option_windows_auto));
    for (int i = 0; i < player_languages.count; ++i)
        add(player_languages.codes[i], player_languages.codes[i]);
    // Compared as the file is read: trimmed, in lower case; empty is English.
    std::string code = normalize_value(settings.language);
    if (code.empty()) code = english.code;
    list.current = -1;
    for (int i = 0; i < list.count; ++i)
        if (code == list.choices[i].code) list.current = i;
    if (list.current < 0) {
        copy_text(s_as_written, settings.language.c_str());
        add(s_as_written, s_as_written);
        list.current = list.count - 1;
        list.as_written = true;
    }
}

int next_language(int step) {
    const LanguageChoices& list = s_languages;
    if (list.as_written) return wrapped(-1, step, list.count - 1);
    return wrapped(list.current, step, list.count);
}

void choose_language(int index, bool at_once) {
    if (index < 0 || index >= s_languages.count) return;
    std::string code = s_languages.choices[index].code;
    set_language_setting(code);
    if (at_once) load_language(code);
    refresh_language_choices();
}

void count_backups_to_keep() {
    if (data_folder.empty()) return;
    Path saves = find_saves_folder();
    count_kept_backups(backups_folder_in_use(data_folder, saves), saves);
}

void set_keep_backups(int32_t keep) {
    set_number_setting(&Settings::keep_backups, keep);
    // From the count held: a press, held for auto-repeat, never reads the backups folder.
    int removes = held_backups_the_next_removes(keep);
    if (removes <= 0) return;
    char count[16];
    std::snprintf(count, sizeof count, "%d", removes);
    set_message_line(filled(TextId::message_next_backup_removes, {"count", count}).text);
}

int pad_choice_of(int32_t buttons) {
    for (size_t i = 0; i < std::size(pad_choices); ++i)
        if (pad_choices[i].buttons == buttons) return static_cast<int>(i);
    return -1;
}

int opacity_choice_of(int32_t opacity) {
    for (size_t i = 0; i < std::size(opacity_values); ++i)
        if (opacity_values[i] == opacity) return static_cast<int>(i);
    return -1;
}

int wrapped(int current, int step, int count) {
    if (count <= 0) return -1;
    if (current < 0) return step > 0 ? 0 : count - 1;
    return (current + step + count) % count;
}
