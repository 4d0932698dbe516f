#include "settings/settings.h"

#include "host/host_api.h"
#include "platform/platform.h"

#include <iterator>

Settings settings;

const char ini_template[] =
    "; Varleck. The menu of the mod writes these settings, except seconds, key, pad, backup and "
    "saves.\r\n"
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
    "saves=\r\n";

namespace {

constexpr char section[] = "Varleck";
constexpr size_t value_limit = 128; // 127 characters and the terminator
constexpr const char* lock_keys[] = {"lock jason", "lock lucia", "lock relationship"};

template <typename Field, size_t count>
Field choice(const std::filesystem::path& path, const char* key, const char* const (&names)[count],
             Field fallback) {
    return static_cast<Field>(
        parse_choice(read_ini_value(path, key), names, static_cast<int>(count), fallback));
}

} // namespace

std::filesystem::path settings_path() {
    return data_folder / "Varleck.ini";
}

std::string read_ini_value(const std::filesystem::path& path, const char* key) {
    std::string value;
    for (char16_t unit : platform_read_profile(path, section, key, value_limit))
        value += unit < 128 ? static_cast<char>(unit) : '?';
    return value;
}

Settings load_settings(const std::filesystem::path& path) {
    if (!platform_file_exists(path))
        platform_create_file(path, ini_template, sizeof ini_template - 1);

    Settings loaded;
    loaded.profile = choice(path, "profile", display_mode_names, loaded.profile);
    loaded.relationship = choice(path, "relationship", display_mode_names, loaded.relationship);
    loaded.characters = choice(path, "characters", character_choice_names, loaded.characters);
    loaded.position = choice(path, "position", meter_position_names, loaded.position);
    loaded.size = choice(path, "size", meter_size_names, loaded.size);
    for (int id = 0; id < 3; ++id) loaded.lock[id] = choice(path, lock_keys[id], off_on_names, 0);
    loaded.flash = choice(path, "flash", off_on_names, 1);
    loaded.seconds = parse_seconds(read_ini_value(path, "seconds"));
    loaded.key = parse_key(read_ini_value(path, "key"), 0x7B);
    loaded.pad = parse_pad(read_ini_value(path, "pad"), 0x240);
    loaded.backup = parse_backup(read_ini_value(path, "backup"));
    return loaded;
}

void save_settings(const std::filesystem::path& path, const Settings& values) {
    const struct {
        const char* key;
        const char* value;
    } writes[] = {
        {"profile", display_mode_names[values.profile]},
        {"relationship", display_mode_names[values.relationship]},
        {"characters", character_choice_names[values.characters]},
        {"position", meter_position_names[values.position]},
        {"size", meter_size_names[values.size]},
        {"flash", off_on_names[values.flash != 0]},
        {"lock jason", off_on_names[values.lock[0] != 0]},
        {"lock lucia", off_on_names[values.lock[1] != 0]},
        {"lock relationship", off_on_names[values.lock[2] != 0]},
    };
    for (const auto& write : writes) platform_write_profile(path, section, write.key, write.value);
}
