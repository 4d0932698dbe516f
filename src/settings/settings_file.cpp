#include "settings/settings.h"

#include "settings/setting_table.h"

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

namespace {

constexpr char section[] = "Varleck";
constexpr size_t value_limit = 128; // 127 characters and the terminator
// Far more than any settings file a player writes: a bigger one keeps a byte order mark, and
// the menus' changes go into it in place.
constexpr size_t file_limit = 1 << 20;
constexpr char utf8_mark[] = "\xEF\xBB\xBF";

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

} // namespace

namespace {

// The template's first lines, above the table's.
constexpr char template_heading[] =
    "; Varleck. The menu of the mod writes these settings, except seconds, backup, saves and "
    "backups.\r\n"
    "[Varleck]\r\n";

constexpr size_t length_of(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

// Puts `text` at `at` of `out` (null: only counts); answers where it ends.
constexpr size_t put(char* out, size_t at, const char* text) {
    for (size_t i = 0; text[i] != '\0'; ++i, ++at)
        if (out) out[at] = text[i];
    return at;
}

// The template into `out`, or only its length; a comment line above its key, where it has one.
constexpr size_t write_template(char* out) {
    size_t at = put(out, 0, template_heading);
    for (const SettingInfo& setting : shipped_setting_lines::table) {
        if (setting.comment) at = put(out, put(out, put(out, at, "; "), setting.comment), "\r\n");
        at = put(out, put(out, put(out, put(out, at, setting.key), "="), setting.written_default),
                 "\r\n");
    }
    return at;
}

constexpr auto template_text = [] {
    std::array<char, write_template(nullptr) + 1> text{};
    write_template(text.data());
    return text;
}();
static_assert(length_of(template_text.data()) + 1 == template_text.size());

// The meters' settings lead the table.
std::span<const SettingInfo> meters_lines_of(std::span<const SettingInfo> table) {
    size_t count = 0;
    while (count < table.size() && table[count].meters) ++count;
    return table.first(count);
}

std::span<const SettingInfo> s_setting_table = shipped_setting_lines::table;
std::span<const SettingInfo> s_display_settings = meters_lines_of(shipped_setting_lines::table);
} // namespace
const char* const ini_template = template_text.data();
const std::span<const SettingInfo>& setting_table = s_setting_table;
const std::span<const SettingInfo>& display_settings = s_display_settings;

void use_setting_table(std::span<const SettingInfo> table) {
    std::span<const SettingInfo> next = table.empty() ? shipped_setting_lines::table : table;
    if (meters_lines_of(next).size() > display_setting_capacity) return;
    s_setting_table = next;
    s_display_settings = meters_lines_of(next);
}

namespace {

// One line of the file: a key of [Varleck] and its value as the file spells it.
struct FileLine {
    const char* key;
    std::string value;
};

// The keys the menus write, in their order, with their values for `values`.
std::vector<FileLine> menu_lines(const Settings& values) {
    std::vector<FileLine> lines;
    uint8_t last_rank = 0;
    for (const SettingInfo& setting : setting_table)
        last_rank = std::max(last_rank, setting.written_rank);
    for (int rank = 0; rank <= last_rank; ++rank)
        for (const SettingInfo& setting : setting_table) {
            std::string text;
            if (setting.written_rank == rank && setting.write &&
                setting.write(setting, values, text))
                lines.push_back({setting.key, std::move(text)});
        }
    return lines;
}

} // namespace

void use_settings(const Settings& values) {
    s_settings = values;
    s_in_file.clear();
    for (FileLine& line : menu_lines(values)) s_in_file[line.key] = std::move(line.value);
    s_unwritten_logged = false;
}

// Takes the value unchecked and leaves the file alone until save_settings runs.
void set_number_setting(int32_t Settings::*field, int32_t value) {
    s_settings.*field = value;
}

void set_language_setting(const std::string& code) {
    s_settings.language = code;
}

void set_setting(const SettingInfo& setting, int32_t value) {
    setting.set(s_settings, value);
}

void set_lock_setting(int id, bool on) {
    if (id >= 0 && id < score_count) s_settings.lock[id] = on ? 1 : 0;
}

// The empty path stands for no file: load_settings then gives defaults, save_settings does nothing
// and read_folder_setting reports no setting.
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
    // In code page 1252 an "ö" is the single byte F6, which valid UTF-8 cannot contain, so
    // decoding fails and the value stays. Saved as UTF-8 it is C3 B6, which decodes to the one
    // letter. Plain ASCII reads the same either way and is skipped.
    if (platform_ansi_bytes(value, bytes) && !is_ascii(bytes) && decoded_utf8(bytes, decoded))
        return decoded;
    return value;
}

} // namespace

// The flag tells whether the key holds anything: false with no path for an empty value, true with
// an empty path for one that is too long, so a caller can tell the two apart.
FolderSetting read_folder_setting(const Path& file, const char* key) {
    if (file.empty()) return {false, {}};
    std::u16string value = platform_read_profile(file, section, key, path_buffer_limit);
    if (value.empty()) return {false, {}};
    // A value that fills the buffer may have been cut, and a cut path could name another folder.
    if (value.size() >= path_buffer_limit - 1) return {true, {}};
    value = as_written(value);
    return {true, Path(std::wstring(value.begin(), value.end()))};
}

std::string read_ini_value(const Path& path, const char* key) {
    std::string value;
    // Going by the low byte alone would turn U+0166 into 0x66, the letter f; '?' keeps such a
    // character from passing for another.
    for (char16_t unit : platform_read_profile(path, section, key, value_limit))
        value += unit < 128 ? static_cast<char>(unit) : '?';
    return value;
}

Settings load_settings(const Path& path) {
    if (path.empty()) return {};
    if (!platform_file_exists(path))
        platform_create_file(path, ini_template, template_text.size() - 1);
    else
        remove_utf8_mark(path);

    Settings loaded;
    for (const SettingInfo& setting : setting_table)
        if (setting.read) setting.read(setting, loaded, read_ini_value(path, setting.key));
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
