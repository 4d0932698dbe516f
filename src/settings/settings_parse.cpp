#include "settings/settings.h"

#include "host/input_codes.h"
#include "settings/setting_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

struct KeyName {
    const char* name;
    uint32_t code;
};
constexpr KeyName key_names[] = {
    {"none", 0},
    {"home", key_home},
    {"end", key_end},
    {"insert", key_insert},
    {"delete", key_delete},
    {"pageup", key_page_up},
    {"pagedown", key_page_down},
    {"pause", key_pause},
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads all of `digits` in `base`; false when empty, when any character is not a digit, or
// when the number exceeds `limit` (so that no length of input can overflow).
bool read_whole_number(const std::string& digits, int base, int32_t limit, int32_t& value) {
    if (digits.empty()) return false;
    value = 0;
    for (char c : digits) {
        int digit = base == 16 ? hex_digit(c) : (is_digit(c) ? c - '0' : -1);
        if (digit < 0) return false;
        value = value * base + digit;
        if (value > limit) return false;
    }
    return true;
}

} // namespace

std::string normalize_value(const std::string& raw) {
    std::string value = raw.substr(0, raw.find(';'));
    size_t start = 0;
    while (start < value.size() && is_blank(value[start])) ++start;
    size_t end = value.size();
    while (end > start &&
           (is_blank(value[end - 1]) || value[end - 1] == '\r' || value[end - 1] == '\n'))
        --end;
    value = value.substr(start, end - start);
    for (char& c : value)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return value;
}

int parse_choice(const std::string& raw, std::span<const char* const> names, int fallback) {
    std::string value = normalize_value(raw);
    for (size_t i = 0; i < names.size(); ++i)
        if (value == names[i]) return static_cast<int>(i);
    return fallback;
}

int32_t parse_key(const std::string& raw, int32_t fallback) {
    std::string value = normalize_value(raw);
    for (const KeyName& key : key_names)
        if (value == key.name) return static_cast<int32_t>(key.code);
    // A letter's or digit's virtual-key code is its upper-case character.
    if (value.size() == 1 && is_digit(value[0])) return value[0];
    if (value.size() == 1 && value[0] >= 'a' && value[0] <= 'z') return value[0] - 'a' + 'A';
    int32_t number = 0;
    if (value.size() >= 2 && value[0] == 'f' &&
        read_whole_number(value.substr(1), 10, 24, number) && number >= 1)
        return static_cast<int32_t>(key_f1) - 1 + number;
    if (value.size() >= 2 && value.compare(0, 2, "0x") == 0 &&
        read_whole_number(value.substr(2), 16, 255, number) && number >= 1)
        return number;
    return fallback;
}

int32_t parse_pad(const std::string& raw, int32_t fallback) {
    std::string value = normalize_value(raw);
    if (value == "none") return 0;
    if (value.empty()) return fallback;
    // A single "+" at the end adds no piece.
    if (value.back() == '+') value.pop_back();
    int32_t mask = 0;
    size_t start = 0;
    for (;;) {
        size_t plus = value.find('+', start);
        std::string piece = normalize_value(value.substr(start, plus - start));
        auto button = std::find_if(std::begin(pad_button_names), std::end(pad_button_names),
                                   [&](const PadButtonName& each) { return piece == each.name; });
        if (button == std::end(pad_button_names)) return fallback;
        mask |= button->button;
        if (plus == std::string::npos) return mask;
        start = plus + 1;
    }
}

int32_t parse_seconds(const std::string& raw) {
    size_t at = 0;
    while (at < raw.size() && is_blank(raw[at])) ++at;
    bool negative = false;
    if (at < raw.size() && (raw[at] == '+' || raw[at] == '-')) negative = raw[at++] == '-';
    // Past 30 the exact number no longer matters; stopping there means no overflow.
    int32_t number = 0;
    for (; at < raw.size() && is_digit(raw[at]); ++at)
        number = std::min(number * 10 + (raw[at] - '0'), 1000);
    if (negative || number <= 0) return 6;
    return std::clamp(number, 2, 30);
}

int32_t parse_opacity(const std::string& raw) {
    std::string value = normalize_value(raw);
    if (!value.empty() && value.back() == '%') value.pop_back();
    int32_t number = 0;
    if (!read_whole_number(value, 10, 100, number)) return 100;
    for (int32_t each : opacity_values)
        if (number == each) return number;
    return 100;
}

KeyText key_text(int32_t code) {
    KeyText out{};
    for (const KeyName& key : key_names)
        if (static_cast<int32_t>(key.code) == code) {
            std::snprintf(out.text, sizeof out.text, "%s", key.name);
            return out;
        }
    auto f1 = static_cast<int32_t>(key_f1);
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        out.text[0] = static_cast<char>(code);
    else if (code >= f1 && code < f1 + 24)
        std::snprintf(out.text, sizeof out.text, "F%d", code - f1 + 1);
    else
        std::snprintf(out.text, sizeof out.text, "0x%02X", static_cast<unsigned>(code & 0xFF));
    return out;
}

int32_t parse_keep_backups(const std::string& raw) {
    int32_t count = 0;
    if (!read_whole_number(normalize_value(raw), 10, 100000, count)) return 0;
    return count;
}

bool parse_backup(const std::string& raw) {
    // A player who writes "off" means off, as for every other on/off key of the file.
    std::string value = normalize_value(raw);
    return value != "0" && value != "off" && value != "no" && value != "false";
}

namespace setting_access {

void read_choice(const SettingInfo& setting, Settings& values, const std::string& raw) {
    setting.set(values, parse_choice(raw, setting.names, setting.get(values)));
}

bool write_choice(const SettingInfo& setting, const Settings& values, std::string& text) {
    auto last = static_cast<int32_t>(setting.names.size()) - 1;
    text = setting.names[static_cast<size_t>(std::clamp(setting.get(values), 0, last))];
    return true;
}

void read_key(const SettingInfo& setting, Settings& values, const std::string& raw) {
    setting.set(values, parse_key(raw, setting.get(values)));
}

bool write_key(const SettingInfo& setting, const Settings& values, std::string& text) {
    text = key_text(setting.get(values)).text;
    return true;
}

void read_pad(const SettingInfo& setting, Settings& values, const std::string& raw) {
    setting.set(values, parse_pad(raw, setting.get(values)));
}

bool write_pad(const SettingInfo& setting, const Settings& values, std::string& text) {
    // Only a chord the menus offer is theirs to write: another stays as the player wrote it.
    int32_t buttons = setting.get(values);
    for (const PadChoice& choice : pad_choices)
        if (choice.buttons == buttons) {
            text = choice.name;
            return true;
        }
    return false;
}

bool write_number(const SettingInfo& setting, const Settings& values, std::string& text) {
    text = std::to_string(setting.get(values));
    return true;
}

void read_seconds(const SettingInfo&, Settings& values, const std::string& raw) {
    values.seconds = parse_seconds(raw);
}

void read_backup(const SettingInfo&, Settings& values, const std::string& raw) {
    values.backup = parse_backup(raw);
}

void read_keep_backups(const SettingInfo& setting, Settings& values, const std::string& raw) {
    setting.set(values, parse_keep_backups(raw));
}

void read_opacity(const SettingInfo&, Settings& values, const std::string& raw) {
    values.opacity = parse_opacity(raw);
}

bool write_opacity(const SettingInfo&, const Settings& values, std::string& text) {
    text = std::to_string(values.opacity);
    return true;
}

void read_language(const SettingInfo&, Settings& values, const std::string& raw) {
    values.language = raw;
}

bool write_language(const SettingInfo&, const Settings& values, std::string& text) {
    text = values.language;
    return true;
}

} // namespace setting_access
