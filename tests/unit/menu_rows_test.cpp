// Both menus are tables of rows: a display setting added to the settings' table alone is
// drawn, changed and saved through the in-game menu and the VISE page, with no other edit.

#include "commands/commands.h"
#include "extmenu/ext_page.h"
#include "fake_host.h"
#include "menu/menu_panel.h"
#include "menu/menu_screen.h"
#include "meters/draw.h"
#include "meters/meter_drawing.h"
#include "settings/settings.h"
#include "text/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// The test's own setting, outside Settings: off or on.
int32_t s_extra = 0;
int32_t get_extra(const Settings&) {
    return s_extra;
}
void set_extra(Settings&, int32_t value) {
    s_extra = value;
}

// The shipped table with one more display setting after the shipped ones, labelled with a
// text no row has.
std::vector<SettingInfo> table_with_extra_line() {
    std::vector<SettingInfo> table(setting_table.begin(), setting_table.end());
    table.insert(table.begin() + static_cast<std::ptrdiff_t>(display_settings.size()),
                 display_setting("extra", TextId::level_irredeemable, TextId::tooltip_flash,
                                 off_on_names, display_setting_options::off_on, get_extra,
                                 set_extra));
    return table;
}

// What the test's VISE Menu was given for each choice: its label, options and callback's user.
struct AddedChoice {
    std::string label;
    std::vector<std::string> options;
    int32_t index;
    void* user;
};
std::vector<AddedChoice> s_choices;
int s_handles = 0;

// Hands out the next item's handle.
int32_t handle(void** item) {
    *item = reinterpret_cast<void*>(static_cast<uintptr_t>(++s_handles));
    return 0;
}

const ExtMenuApi* test_vise_menu() {
    static const ExtMenuApi api = [] {
        ExtMenuApi record{};
        record.struct_size = sizeof(ExtMenuApi);
        record.version = 1;
        record.add_page = [](const char*, const char*, const char*, void** page) {
            return handle(page);
        };
        record.remove_page = [](void*) { return 0; };
        record.add_button = [](const char*, const char*, const char*, ExtPressCallback, void*,
                               void** item) { return handle(item); };
        record.add_toggle = [](const char*, const char*, const char*, int32_t, ExtChangeCallback,
                               void*, void** item) { return handle(item); };
        record.add_int = [](const char*, const char*, const char*, int32_t, int32_t, int32_t,
                            int32_t, ExtChangeCallback, void*,
                            void** item) { return handle(item); };
        record.add_choice = [](const char*, const char* label, const char*,
                               const char* const* options, int32_t count, int32_t index,
                               ExtChangeCallback, void* user, void** item) {
            s_choices.push_back({label, {options, options + count}, index, user});
            return handle(item);
        };
        record.add_section = [](const char*, const char*, void** item) { return handle(item); };
        record.add_text = [](const char*, const char*, const char*, void** item) {
            return handle(item);
        };
        record.set_toggle = [](void*, int32_t) { return 0; };
        record.set_int = [](void*, int32_t) { return 0; };
        record.set_choice = [](void*, int32_t) { return 0; };
        record.set_text = [](void*, const char*) { return 0; };
        return record;
    }();
    return &api;
}

struct MenuRowsTest : ::testing::Test {
    std::vector<SettingInfo> table = table_with_extra_line();
    void SetUp() override {
        bind_fake_host();
        set_screen_size(1920.0f, 1080.0f);
        use_setting_table(table);
        s_extra = 0;
        use_settings({}); // the file as the new table reads it
        s_choices.clear();
    }
    void TearDown() override { use_setting_table({}); }
};

// The value drawn on the row whose label is `label`; empty when no such row is drawn.
std::string drawn_value_of(const char* label) {
    float y = -1.0f;
    for (const FakeDraw& draw : fake_host.draws)
        if (draw.kind == "text" && std::string(draw.text) == label) y = draw.y;
    if (y < 0.0f) return "";
    for (const FakeDraw& draw : fake_host.draws)
        if (draw.kind == "text" && std::string(draw.text) != label &&
            std::fabs(draw.y - y) < 2.0f / 1080.0f && draw.size < 21.0f / 1080.0f)
            return draw.text;
    return "(none)";
}

void draw_open_menu() {
    fake_host.draws.clear();
    draw_menu(place_menu(virtual_width(), meter_layout.width * meter_scale_factor(settings.size)));
}

TEST_F(MenuRowsTest, AnExtraDisplaySettingIsARowOfTheInGameMenu) {
    toggle_menu(score_jason);
    int extra = menu_row_number(TextId::level_irredeemable);
    ASSERT_EQ(extra, menu_row_number(TextId::setting_flash) + 1); // after the shipped ones
    ASSERT_EQ(menu_row_count(), extra + 2);                       // then Settings
    draw_open_menu();
    EXPECT_EQ(drawn_value_of("Irredeemable"), "Off");

    while (menu.selected_row != extra) handle_menu_command(command_down, false, 1000);
    EXPECT_TRUE(handle_menu_command(command_right, false, 1000)); // the caller saves the file
    EXPECT_EQ(s_extra, 1);
    draw_open_menu();
    EXPECT_EQ(drawn_value_of("Irredeemable"), "On");
    // The panel grows: the hint stands below the new row and its message room, and the
    // panel's box holds it.
    float row_top = 0.0f, hint_top = 0.0f;
    for (const FakeDraw& draw : fake_host.draws) {
        if (draw.kind != "text") continue;
        if (std::string(draw.text) == "Irredeemable") row_top = draw.y * 1080.0f;
        if (std::string(draw.text) == std::string(text(TextId::menu_hint)).substr(0, 63))
            hint_top = draw.y * 1080.0f;
    }
    EXPECT_NEAR(hint_top - row_top, 2 * 36.0f - 3.0f + 70.0f, 0.5f); // and the Settings row
    const FakeDraw& box = fake_host.draws.front();
    EXPECT_NEAR((box.y + box.height) * 1080.0f, hint_top + 32.0f, 0.5f);

    handle_menu_command(command_down, false, 1000); // Settings stays the last row
    EXPECT_EQ(menu_row(menu.selected_row).kind, RowKind::page);
}

TEST_F(MenuRowsTest, AnExtraDisplaySettingIsAnItemOfTheVisePage) {
    test_platform.modules[L"vise-menu.asi"] = {
        fake_host_folder() / L"vise-menu.asi",
        {{"vise_menu_get_ext_v1", reinterpret_cast<void*>(test_vise_menu)}}};
    use_setting_table({});
    int shipped_items = page_item_count();
    use_setting_table(table);
    ext_page_tick(1000);
    ASSERT_EQ(page_item_count(), shipped_items + 1);
    auto found = std::find_if(s_choices.begin(), s_choices.end(),
                              [](const AddedChoice& c) { return c.label == "Irredeemable"; });
    ASSERT_NE(found, s_choices.end());
    const AddedChoice& extra = *found;
    // Right after the last shipped display setting.
    ASSERT_NE(found, s_choices.begin());
    EXPECT_EQ((found - 1)->label, "Flash on a change");
    EXPECT_EQ(extra.options, (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(extra.index, 0);

    ext_on_change(extra.user, 1);
    EXPECT_TRUE(ext_page_tick(1010)); // the caller saves the file
    EXPECT_EQ(s_extra, 1);
    ext_on_change(extra.user, 2); // not one of its options
    EXPECT_FALSE(ext_page_tick(1020));
    EXPECT_EQ(s_extra, 1);
}

TEST_F(MenuRowsTest, TheFileKeepsAnExtraDisplaySetting) {
    s_extra = 1;
    save_settings(settings_path(), settings);
    s_extra = 0;
    use_settings(load_settings(settings_path()));
    EXPECT_EQ(s_extra, 1);
}

} // namespace
