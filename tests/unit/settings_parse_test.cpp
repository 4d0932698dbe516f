#include "fake_host.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A line of Varleck.log at the test platform's local time.
std::string log_line(const char* message) {
    return std::string("2026-12-20 21:05:09  ") + message + "\r\n";
}

TEST(SettingsParse, NormalizeValue) {
    struct Case {
        const char* text;
        const char* normalized;
    } cases[] = {
        {"Bottom Right ; my choice", "bottom right"},
        {"\t on\t \r\n", "on"},
        {"top  left", "top  left"}, // inner blanks stay
        {";all comment", ""},
        {"ÄB", "Äb"}, // only A-Z are lowered
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_value(c.text), c.normalized) << c.text;
}

TEST(SettingsParse, Choices) {
    struct Case {
        const char* text;
        std::span<const char* const> names;
        int fallback;
        int result;
    } cases[] = {
        {"Bottom Right ; my choice", meter_position_names, 4, 4},
        {"top  left", meter_position_names, 4, 4},
        {"TOP LEFT", meter_position_names, 4, 0},
        {"ON", display_mode_names, 2, 1},
        {"yes", display_mode_names, 2, 2},
        {"dynamic", off_on_names, 0, 0}, // a lock keeps off
        {"huge", meter_size_names, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_choice(c.text, c.names, c.fallback), c.result) << c.text;
}

TEST(SettingsParse, Seconds) {
    struct Case {
        const char* raw;
        int32_t seconds;
    } cases[] = {
        {"1", 2},
        {"0", 6},
        {"abc", 6},
        {"12abc", 12},
        {"99", 30},
        {"  +7", 7},
        {"-5", 6},
        {"", 6},
        {"+-3", 6},
        {"30", 30},
        {"2", 2},
        {"\t15 ", 15},
        {"0012", 12},
        {"99999999999999999999999999999", 30}, // too many digits is large, not an overflow
    };
    for (const Case& c : cases) EXPECT_EQ(parse_seconds(c.raw), c.seconds) << c.raw;
}

TEST(SettingsParse, Keys) {
    struct Case {
        const char* text;
        int32_t key;
    } cases[] = {
        {"F12", 0x7B},
        {"0x7B", 0x7B},
        {"0X7B", 0x7B},
        {"f", 0x46},
        {"F1", 0x70},
        {"F24", 0x87},
        {"F25", 0x7B},
        {"F0", 0x7B},
        {"0x100", 0x7B},
        {"0x0", 0x7B},
        {"0x", 0x7B},
        {"", 0x7B},
        {"none", 0},
        {"a", 0x41},
        {"7", 0x37},
        {"Home", 0x24},
        {"end", 0x23},
        {"PageDown", 0x22},
        {"pause", 0x13},
        {"0xff", 0xFF},
        {"0x7g", 0x7B},
        {"f1x", 0x7B},
        {"ab", 0x7B},
        {"#", 0x7B},
        {"F 5", 0x7B},
        {"0x0000000000000000000001", 0x01},
        {"F99999999999999999999", 0x7B},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_key(c.text, 0x7B), c.key) << c.text;
}

TEST(SettingsParse, Pads) {
    struct Case {
        const char* text;
        int32_t pad;
    } cases[] = {
        {"RB+LS", 0x240},
        {"ls + rb", 0x240},
        {"rb+ls+", 0x240},
        {"RB+XX", 0x240},
        {"", 0x240},
        {"none", 0},
        {"a+a", 0x1000},
        {"+rb", 0x240},
        {"rb++ls", 0x240},
        {"+", 0x240},
        {"LB", 0x100},
        {"view+menu", 0x30},
        {"up+down+left+right+a+b+x+y", 0xF00F},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_pad(c.text, 0x240), c.pad) << c.text;
}

TEST(SettingsParse, Backup) {
    struct Case {
        const char* text;
        bool backup;
    } cases[] = {
        {"0", false},     {" 0 ; none", false},     {"off", false}, {"OFF", false}, {"no", false},
        {"False", false}, {" no ; not now", false}, {"00", true},   {"", true},     {"on", true},
        {"1", true},      {"nope", true},           {"of", true},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_backup(c.text), c.backup) << c.text;
}

TEST(SettingsParse, IniValuesAreCutAndMadeEightBit) {
    install_fake_host({});
    test_platform.profile["varleck.position"] = std::u16string(200, u'x');
    test_platform.profile["varleck.key"] = u"F1\u00E92\u20AC";
    EXPECT_EQ(read_ini_value("C:/Game/Varleck/Varleck.ini", "position"), std::string(127, 'x'));
    EXPECT_EQ(read_ini_value("C:/Game/Varleck/Varleck.ini", "key"), "F1?2?");
    EXPECT_EQ(read_ini_value("C:/Game/Varleck/Varleck.ini", "flash"), "");
}

// Each key the menus change is written when it differs from what the file held, in the file's
// order; the keys that only the file sets never are.
TEST(SettingsFile, SaveWritesWhatChangedInOrder) {
    install_fake_host({});
    use_settings({});
    Settings values;
    values.profile = display_off;
    values.relationship = display_on;
    values.characters = characters_both;
    values.position = position_top_center;
    values.size = size_huge;
    values.flash = 0;
    values.lock[2] = 1;
    values.key = 'K';
    values.pad = pad_lb | pad_rb;
    values.show_key = key_f1 + 4;
    values.language = "de";
    values.keep_backups = 12;
    values.colours = colours_colour_blind;
    values.opacity = 40;
    values.seconds = 20;
    values.backup = false;
    save_settings("C:/Game/Varleck/Varleck.ini", values);
    EXPECT_EQ(test_platform.profile_writes,
              (std::vector<std::string>{"profile=off", "relationship=on", "characters=both",
                                        "position=top center", "size=huge", "flash=off",
                                        "lock relationship=on", "key=K", "pad=LB+RB", "show key=F5",
                                        "language=de", "keep backups=12", "colours=colour-blind",
                                        "opacity=40"}));

    // Saved again after one more change, only that one is written.
    test_platform.profile_writes.clear();
    values.opacity = 60;
    save_settings("C:/Game/Varleck/Varleck.ini", values);
    EXPECT_EQ(test_platform.profile_writes, std::vector<std::string>{"opacity=60"});
}

// A key counts as written when the copy beside the file or the file itself took it; one that
// neither took is not taken as written: it waits for the next save, and the log says so once.
TEST(SettingsFile, AKeyIsWrittenBesideOrInPlaceOrWaitsForTheNextSave) {
    const std::vector<std::string> both = {"size=huge", "opacity=40"};
    struct Case {
        const char* name;
        std::vector<std::string> refused; // the seam's calls that fail
        int error;                        // with Windows' error
        bool written;
    } cases[] = {
        {"beside", {}, 0, true},
        {"in place, where the file cannot be replaced", {"write_profile_beside"}, 5, true},
        {"neither, while another program holds the file",
         {"write_profile_beside", "write_profile"},
         32,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bind_fake_host();
        use_settings({});
        test_platform.refuse = [&](const char* call, const Path&, std::error_code& error) {
            if (std::find(c.refused.begin(), c.refused.end(), call) == c.refused.end())
                return false;
            error = {c.error, std::system_category()};
            return true;
        };
        Settings values;
        values.size = size_huge;
        EXPECT_EQ(save_settings(settings_path(), values), c.written);
        EXPECT_EQ(save_settings(settings_path(), values), c.written); // as the frame tries again
        EXPECT_EQ(test_platform.profile_writes,
                  c.written ? std::vector<std::string>{"size=huge"} : std::vector<std::string>{});
        values.opacity = 40; // another change meanwhile
        EXPECT_EQ(save_settings(settings_path(), values), c.written);

        test_platform.refuse = nullptr;
        test_platform.profile_writes.clear();
        EXPECT_TRUE(save_settings(settings_path(), values));
        EXPECT_EQ(test_platform.profile_writes, c.written ? std::vector<std::string>{} : both);
        EXPECT_EQ(log_text(), c.written
                                  ? ""
                                  : log_line("Varleck.ini: could not write size; trying "
                                             "again every 10 s: error 32: The process "
                                             "cannot access the file because it is being "
                                             "used by another process.") +
                                        log_line("Varleck.ini: every setting is written now"));
    }
}

TEST(SettingsParse, KeysAndOpacitiesReadBackAsWritten) {
    for (int32_t code : std::initializer_list<int32_t>{0, 'A', 'Z', '0', '9', 0x70, 0x7B, 0x87,
                                                       0x24, 0x23, 0x13, 0x2E, 0xBA}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(parse_key(key_text(code).text, -1), code) << key_text(code).text;
    }
    EXPECT_STREQ(key_text(0x7B).text, "F12");
    EXPECT_STREQ(key_text(0xBA).text, "0xBA");
    EXPECT_STREQ(key_text(0).text, "none");
    struct Case {
        const char* raw;
        int32_t opacity;
    } cases[] = {{"100", 100}, {"80", 80}, {" 60 ", 60}, {"40%", 40}, {"50", 100},
                 {"", 100},    {"0", 100}, {"abc", 100}, {"-40", 100}};
    for (const Case& c : cases) EXPECT_EQ(parse_opacity(c.raw), c.opacity) << c.raw;
}

} // namespace
