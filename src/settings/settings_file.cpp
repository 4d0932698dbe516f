#include "settings/settings.h"

#include "host/data_layout.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

namespace {
Settings s_settings;
// What the file holds of the keys the menus write, as far as we know: each value as the file
// spells it, as read at start or as last written.
std::map<std::string, std::string> s_in_file;
// The log said that a setting could not be written, and no save has written every one since.
bool s_unwritten_logged;
} // namespace
const Settings& settings = s_settings;

const char ini_template[] =
    "; Varleck. The menu of the mod writes these settings, except seconds, backup, saves and "
    "backups.\r\n"
    "[Varleck]\r\n"
    "; on: always on the screen. dynamic: only for a few seconds when the score changes. off: "
    "never.\r\n"
    "profile=dynamic\r\n"
    "relationship=dynamic\r\n"
    "; current: the profile of the character you play. both: Jason and Lucia.\r\n"
    "characters=current\r\n"
    "; top left, top center, top right, bottom left, bottom right\r\n"
    "position=bottom right\r\n"
    "; small, medium, large, huge\r\n"
    "size=medium\r\n"
    "; on: the bar flashes green when the score goes up, and red when it goes down. off: no "
    "flash\r\n"
    "flash=on\r\n"
    "; on: the mod holds this score, and the game cannot change it\r\n"
    "lock jason=off\r\n"
    "lock lucia=off\r\n"
    "lock relationship=off\r\n"
    "; how long a dynamic meter stays, 2 to 30\r\n"
    "seconds=6\r\n"
    "; the key for the menu: F1 to F24, a letter, a number, home, end, or a key code such as "
    "0x7B. none: no key\r\n"
    "key=F12\r\n"
    "; the controller buttons for the menu, pressed together: A B X Y LB RB LS RS VIEW MENU UP "
    "DOWN LEFT RIGHT. none: no buttons\r\n"
    "pad=RB+LS\r\n"
    "; 1: back up the saves before the first change of a score. 0: no backup\r\n"
    "backup=1\r\n"
    "; the folder with your saves, only if the mod cannot find it\r\n"
    "saves=\r\n"
    "; how many backups to keep: older ones are removed, but never the first one. 0: keep all\r\n"
    "keep backups=0\r\n"
    "; a folder for the backups, by its full path, such as D:\\Varleck backups. empty: the "
    "backups folder here\r\n"
    "backups=\r\n"
    "; the language of the texts on the screen: en, de, fr, es, it, pt-br, pl, ru, or auto for "
    "that of Windows\r\n"
    "language=en\r\n"
    "; the key that shows the meters for a few seconds: as key. none: no key\r\n"
    "show key=none\r\n"
    "; standard: green and red. colour-blind: blue and orange, with a triangle\r\n"
    "colours=standard\r\n"
    "; how opaque the meters are: 100, 80, 60 or 40\r\n"
    "opacity=100\r\n";

namespace {

constexpr char section[] = "Varleck";
constexpr size_t value_limit = 128; // 127 characters and the terminator
// Far more than any settings file a player writes: a bigger one keeps a byte order mark, and
// the menus' changes go into it in place.
constexpr size_t file_limit = 1 << 20;
constexpr char utf8_mark[] = "\xEF\xBB\xBF";
constexpr const char* lock_keys[] = {"lock jason", "lock lucia", "lock relationship"};

// Notepad saves "UTF-8 with BOM" with the mark first; Windows' profile reader knows UTF-16's
// mark but not this one, so it reads the first line as the mark and what follows, and a
// [Varleck] there is no section. Wine reads such a file fine. The file keeps every other byte.
void remove_utf8_mark(const Path& path) {
    std::string bytes;
    std::error_code error;
    if (!platform_read_file(path, bytes, file_limit, error) ||
        bytes.compare(0, sizeof utf8_mark - 1, utf8_mark) != 0)
        return;
    const char* rest = bytes.data() + (sizeof utf8_mark - 1);
    size_t rest_size = bytes.size() - (sizeof utf8_mark - 1);
    if (platform_replace_file(path, path.parent_path() / settings_beside_name, rest, rest_size,
                              error))
        log_message("Varleck.ini: removed the UTF-8 byte order mark, which hides the first line "
                    "from Windows");
    else
        log_message("Varleck.ini: the UTF-8 byte order mark could not be removed: %s",
                    error.message().c_str());
}

template <auto field> int32_t get_field(const Settings& values) {
    return static_cast<int32_t>(values.*field);
}
template <auto field> void set_field(Settings& values, int32_t value) {
    values.*field = static_cast<std::remove_reference_t<decltype(values.*field)>>(value);
}

} // namespace

namespace {
namespace options = display_setting_options;
constexpr DisplaySettingInfo shipped_display_settings[] = {
    display_setting("profile", TextId::setting_profile_meter, TextId::tooltip_meter,
                    display_mode_names, options::display, get_field<&Settings::profile>,
                    set_field<&Settings::profile>),
    display_setting("relationship", TextId::setting_relationship_meter, TextId::tooltip_meter,
                    display_mode_names, options::display, get_field<&Settings::relationship>,
                    set_field<&Settings::relationship>),
    display_setting("characters", TextId::setting_characters, TextId::tooltip_characters,
                    character_choice_names, options::characters, get_field<&Settings::characters>,
                    set_field<&Settings::characters>),
    display_setting("position", TextId::setting_position, TextId::tooltip_position,
                    meter_position_names, options::position, get_field<&Settings::position>,
                    set_field<&Settings::position>),
    display_setting("size", TextId::setting_size, TextId::tooltip_size, meter_size_names,
                    options::size, get_field<&Settings::size>, set_field<&Settings::size>),
    display_setting("flash", TextId::setting_flash, TextId::tooltip_flash, off_on_names,
                    options::off_on, get_field<&Settings::flash>, set_field<&Settings::flash>),
};
static_assert(std::size(shipped_display_settings) <= display_setting_capacity);

std::span<const DisplaySettingInfo> s_display_settings = shipped_display_settings;
} // namespace
const std::span<const DisplaySettingInfo>& display_settings = s_display_settings;

void use_display_settings(std::span<const DisplaySettingInfo> table) {
    if (table.size() > display_setting_capacity) return;
    s_display_settings = table.empty() ? std::span(shipped_display_settings) : table;
}

namespace {

// One line of the file: a key of [Varleck] and its value as the file spells it.
struct FileLine {
    const char* key;
    std::string value;
};

// The keys the menus write, in the file's order, with their values for `values`. Only a chord
// the menus offer is theirs to write: another has no line.
std::vector<FileLine> menu_lines(const Settings& values) {
    std::vector<FileLine> lines;
    for (const DisplaySettingInfo& setting : display_settings)
        lines.push_back(
            {setting.key,
             setting.names[std::clamp(setting.get(values), 0, setting.option_count() - 1)]});
    for (int id = 0; id < score_count; ++id)
        lines.push_back({lock_keys[id], off_on_names[values.lock[id] != 0]});
    lines.push_back({"key", key_text(values.key).text});
    auto chosen = std::find_if(std::begin(pad_choices), std::end(pad_choices),
                               [&](const PadChoice& each) { return each.buttons == values.pad; });
    if (chosen != std::end(pad_choices)) lines.push_back({"pad", chosen->name});
    lines.push_back({"show key", key_text(values.show_key).text});
    lines.push_back({"language", values.language});
    lines.push_back({"keep backups", std::to_string(values.keep_backups)});
    lines.push_back({"colours", colour_set_names[values.colours == colours_colour_blind]});
    lines.push_back({"opacity", std::to_string(values.opacity)});
    return lines;
}

} // namespace

void use_settings(const Settings& values) {
    s_settings = values;
    s_in_file.clear();
    for (FileLine& line : menu_lines(values)) s_in_file[line.key] = std::move(line.value);
    s_unwritten_logged = false;
}

void set_number_setting(int32_t Settings::*field, int32_t value) {
    s_settings.*field = value;
}

void set_colours_setting(ColourSet colours) {
    s_settings.colours = colours;
}

void set_language_setting(const std::string& code) {
    s_settings.language = code;
}

void set_display_setting(int which, int32_t value) {
    if (which < 0 || static_cast<size_t>(which) >= display_settings.size()) return;
    const DisplaySettingInfo& setting = display_settings[which];
    if (value < 0 || value >= setting.option_count()) return;
    setting.set(s_settings, value);
}

void set_lock_setting(int id, bool on) {
    if (id >= 0 && id < score_count) s_settings.lock[id] = on ? 1 : 0;
}

Path settings_path() {
    // Without a data folder there is no file of ours: a relative name would be read from and
    // written to wherever the game runs, or the Windows folder.
    if (data_folder.empty()) return {};
    return data_folder / settings_file_name;
}

namespace {

// The profile reader takes a file without a byte-order mark as ANSI, but Notepad saves an
// edited file as UTF-8 without one: "Jörg" arrives as "JÃ¶rg". When the value's ANSI bytes are
// UTF-8 with a character beyond ASCII, that is what the player wrote.
std::u16string as_written(const std::u16string& value) {
    std::string bytes;
    std::u16string decoded;
    if (platform_ansi_bytes(value, bytes) && !is_ascii(bytes) && decoded_utf8(bytes, decoded))
        return decoded;
    return value;
}

} // namespace

FolderSetting read_folder_setting(const Path& file, const char* key) {
    if (file.empty()) return {false, {}};
    std::u16string value = platform_read_profile(file, section, key, path_buffer_limit);
    if (value.empty()) return {false, {}};
    if (value.size() >= path_buffer_limit - 1) return {true, {}};
    value = as_written(value);
    return {true, Path(std::wstring(value.begin(), value.end()))};
}

std::string read_ini_value(const Path& path, const char* key) {
    std::string value;
    for (char16_t unit : platform_read_profile(path, section, key, value_limit))
        value += unit < 128 ? static_cast<char>(unit) : '?';
    return value;
}

Settings load_settings(const Path& path) {
    if (path.empty()) return {};
    if (!platform_file_exists(path))
        platform_create_file(path, ini_template, sizeof ini_template - 1);
    else
        remove_utf8_mark(path);

    Settings loaded;
    for (const DisplaySettingInfo& setting : display_settings)
        setting.set(loaded, parse_choice(read_ini_value(path, setting.key), setting.names,
                                         setting.get(loaded)));
    for (int id = 0; id < score_count; ++id)
        loaded.lock[id] = parse_choice(read_ini_value(path, lock_keys[id]), off_on_names, 0);
    loaded.seconds = parse_seconds(read_ini_value(path, "seconds"));
    loaded.key = parse_key(read_ini_value(path, "key"), Settings{}.key);
    loaded.pad = parse_pad(read_ini_value(path, "pad"), Settings{}.pad);
    loaded.backup = parse_backup(read_ini_value(path, "backup"));
    loaded.keep_backups = parse_keep_backups(read_ini_value(path, "keep backups"));
    loaded.language = read_ini_value(path, "language");
    loaded.show_key = parse_key(read_ini_value(path, "show key"), 0);
    loaded.colours = static_cast<ColourSet>(
        parse_choice(read_ini_value(path, "colours"), colour_set_names, colours_standard));
    loaded.opacity = parse_opacity(read_ini_value(path, "opacity"));
    return loaded;
}

bool save_settings(const Path& path, const Settings& values) {
    if (path.empty()) return true;
    std::vector<FileLine> changed;
    for (FileLine& line : menu_lines(values)) {
        auto known = s_in_file.find(line.key);
        if (known == s_in_file.end() || known->second != line.value)
            changed.push_back(std::move(line));
    }
    std::vector<ProfileKey> keys;
    for (const FileLine& line : changed) keys.push_back({line.key, line.value.c_str()});
    std::error_code error;
    std::vector<bool> written(changed.size(), true);
    if (!keys.empty() &&
        !platform_write_profile_beside(path, path.parent_path() / settings_beside_name, file_limit,
                                       section, keys, error)) {
        // Another program may hold the file so that it cannot be replaced, and yet let it be
        // written: then in place, as the writer always did.
        error.clear();
        for (size_t i = 0; i < keys.size(); ++i) {
            std::error_code failed;
            written[i] = platform_write_profile(path, section, keys[i].key, keys[i].value, failed);
            if (!written[i] && !error) error = failed;
        }
    }

    std::string unwritten;
    for (size_t i = 0; i < changed.size(); ++i) {
        if (written[i])
            s_in_file[changed[i].key] = std::move(changed[i].value);
        else
            unwritten += (unwritten.empty() ? "" : ", ") + std::string(changed[i].key);
    }
    if (!unwritten.empty() && !s_unwritten_logged)
        log_message("Varleck.ini: could not write %s; trying again every %d s: %s",
                    unwritten.c_str(), static_cast<int>(settings_retry_ms / 1000),
                    platform_error_text(error).c_str());
    else if (unwritten.empty() && s_unwritten_logged)
        log_message("Varleck.ini: every setting is written now");
    s_unwritten_logged = !unwritten.empty();
    return unwritten.empty();
}
