#include "commands/player_settings.h"

#include "backup/retention.h"
#include "commands/commands.h"
#include "host/data_layout.h"
#include "host/host_api.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "text/texts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {
LanguageChoices s_languages;
// The name of a language= the list lacks, apart from the list: VISE Menu keeps the names.
char s_as_written[32];
// pad= as the file spells it, for a chord the menus do not offer.
char s_chord_as_written[32];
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

namespace {

constexpr const SettingInfo* keep_backups_line = setting_named("keep backups");

// A chord's place in pad_choices; -1 when the list lacks it.
int pad_choice_of(int32_t buttons) {
    for (size_t i = 0; i < std::size(pad_choices); ++i)
        if (pad_choices[i].buttons == buttons) return static_cast<int>(i);
    return -1;
}

// The next place in a list of `count`, wrapping round; from -1 the first or the last.
int wrapped(int current, int step, int count) {
    if (count <= 0) return -1;
    if (current < 0) return step > 0 ? 0 : count - 1;
    return (current + step + count) % count;
}

int32_t choice_of(const SettingInfo& setting) {
    return std::clamp(setting.get(settings), 0, setting.option_count() - 1);
}

// A count in memory; keep backups also says what the next backup would remove.
void set_count(const SettingInfo& setting, int32_t value) {
    if (&setting == keep_backups_line)
        set_keep_backups(value);
    else
        set_setting(setting, value);
}

} // namespace

int next_language(int step) {
    const LanguageChoices& list = s_languages;
    if (list.as_written) return wrapped(-1, step, list.count - 1);
    return wrapped(list.current, step, list.count);
}

SettingText setting_value_text(const SettingInfo& setting) {
    SettingText value{};
    switch (setting.form) {
    case SettingForm::choice:
        if (setting.options.empty())
            copy_text(value.text, setting.shown_names[static_cast<size_t>(choice_of(setting))]);
        else
            copy_text(value.text, text(setting.options[static_cast<size_t>(choice_of(setting))]));
        break;
    case SettingForm::count:
        if (setting.get(settings) <= 0)
            copy_text(value.text, text(TextId::option_all));
        else
            std::snprintf(value.text, sizeof value.text, "%d", setting.get(settings));
        break;
    case SettingForm::key:
        if (setting.get(settings) == 0)
            copy_text(value.text, text(TextId::option_none));
        else
            copy_text(value.text, key_text(setting.get(settings)).text);
        break;
    case SettingForm::chord: {
        int choice = pad_choice_of(setting.get(settings));
        if (choice < 0)
            copy_text(value.text, s_chord_as_written);
        else if (pad_choices[choice].buttons == 0)
            copy_text(value.text, text(TextId::option_none));
        else
            copy_text(value.text, pad_choices[choice].name);
        break;
    }
    case SettingForm::language:
        copy_text(value.text, s_languages.choices[s_languages.current].name);
        break;
    case SettingForm::file_only:
        break;
    }
    return value;
}

int32_t setting_value(const SettingInfo& setting) {
    switch (setting.form) {
    case SettingForm::language:
        return s_languages.current;
    case SettingForm::chord:
        return pad_choice_of(setting.get(settings));
    case SettingForm::file_only:
        return 0;
    default:
        return setting.get(settings);
    }
}

int32_t setting_options(const SettingInfo& setting, const char** options) {
    if (setting.form == SettingForm::language) {
        for (int i = 0; i < s_languages.count; ++i) options[i] = s_languages.choices[i].name;
        return s_languages.count;
    }
    if (setting.form != SettingForm::choice) return 0;
    for (int32_t i = 0; i < setting.option_count(); ++i)
        options[i] = setting.options.empty() ? setting.shown_names[static_cast<size_t>(i)]
                                             : text(setting.options[static_cast<size_t>(i)]);
    return setting.option_count();
}

bool choose_setting(const SettingInfo& setting, int32_t value, bool at_once) {
    switch (setting.form) {
    case SettingForm::choice:
        if (value < 0 || value >= setting.option_count()) return false;
        set_setting(setting, value);
        return true;
    case SettingForm::language:
        if (value < 0 || value >= s_languages.count) return false;
        choose_language(value, at_once);
        return true;
    case SettingForm::count:
        if (value < setting.lowest || value > setting.highest || value == setting.get(settings))
            return false;
        set_count(setting, value);
        return true;
    default:
        return false;
    }
}

bool step_setting(const SettingInfo& setting, int step, bool at_once) {
    int32_t now = setting_value(setting);
    switch (setting.form) {
    case SettingForm::choice:
        set_setting(setting, wrapped(now, step, setting.option_count()));
        return true;
    case SettingForm::language:
        choose_language(next_language(step), at_once);
        return true;
    case SettingForm::chord:
        set_setting(
            setting,
            pad_choices[wrapped(now, step, static_cast<int>(std::size(pad_choices)))].buttons);
        return true;
    case SettingForm::count: {
        int32_t next = now > setting.highest
                           ? (step < 0 ? setting.highest : now)
                           : std::clamp(now + step, setting.lowest, setting.highest);
        if (next == now) return false;
        set_count(setting, next);
        return true;
    }
    case SettingForm::key:
        if (!setting.arrows_clear || now == 0) return false;
        set_setting(setting, 0);
        return true;
    case SettingForm::file_only:
        return false;
    }
    return false;
}

void refresh_setting_choices() {
    copy_text(s_chord_as_written, read_ini_value(settings_path(), "pad").c_str());
    refresh_language_choices();
}
