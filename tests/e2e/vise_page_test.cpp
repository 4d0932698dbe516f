// Our page in the stand-in VISE Menu, through the real plug-in: both directions, failures of
// the menu, and a menu that misbehaves.

#include "harness/harness.h"
#include "harness/simulated_system.h"
#include "menu_reading.h"
#include "scenario_matchers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace {

using Names = std::vector<std::string>;

Names vise_calls(const Scenario& game) {
    Names names;
    const ViseMenuControl& vise = game.vise_menu();
    for (size_t i = 0; i < vise.call_count(); ++i) names.push_back(vise.call_name(i));
    return names;
}

int count_of(const Names& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// The menu's index of our item labelled `label`; -1 when absent.
int index_of(const Scenario& game, const std::string& label) {
    const VisePage& page = *game.vise_menu().page();
    for (int i = 0; i < page.item_count; ++i)
        if (page.items[i].kind != ViseItemKind::section && page.items[i].label == label) return i;
    ADD_FAILURE() << "no item " << label;
    return -1;
}

const ViseItem& item(const Scenario& game, const std::string& label) {
    return game.vise_menu().page()->items[index_of(game, label)];
}

std::string status(const Scenario& game) {
    return game.vise_menu().page()->items[0].text;
}

// The log's lines about the page.
Names page_lines(const Scenario& game) {
    Names lines;
    for (const std::string& line : game.log_after_start())
        if (line.find("VISE Menu") != std::string::npos) lines.push_back(line);
    return lines;
}

struct VisePageTest : ::testing::Test {
    ScenarioOptions options;
    std::unique_ptr<Scenario> game;
    void start(bool load = true, const std::string& ini = "backup=0\r\n") {
        options.ini = "[Varleck]\r\n" + ini;
        game = std::make_unique<Scenario>(options);
        game->start();
        game->run_frames(2);
        game->load_vise_menu();
        if (load) game->run_for(1000);
        game->run_for(260);
        ASSERT_TRUE(game->vise_menu().page()->present);
    }
    void change(const std::string& label, int32_t value, bool own_thread = false) {
        game->vise_menu().change_item(index_of(*game, label), value, own_thread);
    }
};

TEST_F(VisePageTest, LoadedLateGetsThePageWithin250Ms) {
    options.ini = "[Varleck]\r\n";
    Scenario late(options);
    late.start();
    late.run_for(3000);
    late.load_vise_menu();
    uint64_t loaded_at = late.now();
    while (!late.vise_menu().page()->present && late.now() < loaded_at + 1000) late.run_frames(1);
    EXPECT_LE(late.now() - loaded_at, 250u);
    EXPECT_EQ(late.log_after_start().back(), "page added to VISE Menu");
}

// Windows' module list may miss a module for a moment while others load or unload. One look that
// misses VISE Menu keeps the page; two in a row forget it, and it is added again once the menu
// is found.
BOOL WINAPI missing_modules(HANDLE, HMODULE*, DWORD, LPDWORD) {
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
}

TEST_F(VisePageTest, AModuleListThatMissesVISEMenuOnceKeepsThePage) {
    start();
    void* plugin = game->plugin_module();
    void* real = reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32EnumProcessModules"));
    ASSERT_NE(real, nullptr);
    ASSERT_EQ(patch_import(plugin, "KERNEL32.dll", "K32EnumProcessModules",
                           reinterpret_cast<void*>(missing_modules)),
              1);
    game->run_for(260); // one look, which misses
    patch_import(plugin, "KERNEL32.dll", "K32EnumProcessModules", real);
    // Still the page it was: kept up to date, never added again.
    game->game().jason.profile = -12.0f;
    game->run_for(5300);
    EXPECT_EQ(page_lines(*game), Names{"page added to VISE Menu"});
    EXPECT_EQ(item(*game, "Jason: profile").value, -12);

    patch_import(plugin, "KERNEL32.dll", "K32EnumProcessModules",
                 reinterpret_cast<void*>(missing_modules));
    game->run_for(520); // two looks in a row
    patch_import(plugin, "KERNEL32.dll", "K32EnumProcessModules", real);
    game->run_for(5300); // found again: added anew, as after an unload
    EXPECT_EQ(page_lines(*game), (Names{"page added to VISE Menu", "page added to VISE Menu"}));
}

TEST_F(VisePageTest, ThePageAndEachItemAreAddedInOrder) {
    start();
    const VisePage& added = *game->vise_menu().page();
    // The page, then each item the menu holds by one call of its kind, in the page's order.
    constexpr const char* add_call[] = {"add_text",   "add_section", "add_int",
                                        "add_choice", "add_toggle",  "add_button"};
    Names expected = {"add_page"};
    for (int i = 0; i < added.item_count; ++i)
        expected.push_back(add_call[static_cast<size_t>(added.items[i].kind)]);
    Names calls = vise_calls(*game);
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(Names(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);

    const VisePage& page = *game->vise_menu().page();
    EXPECT_STREQ(page.id, "varleck");
    EXPECT_STREQ(page.title, "Varleck");
    EXPECT_STREQ(page.description,
                 "The criminal profiles and the relationship: meters, scores and locks.");
    EXPECT_STREQ(page.items[0].label, "Varleck"); // the status, above everything
    struct Expected {
        ViseItemKind kind;
        const char* label;
        const char* tooltip;
    } items[] = {
        {ViseItemKind::section, "Criminal profile: Jason", ""},
        {ViseItemKind::integer, "Jason: profile", "The score. Your next save keeps a change."},
        {ViseItemKind::choice, "Jason: level", "Jump to a level."},
        {ViseItemKind::toggle, "Jason: lock",
         "Hold this score, so that the game does not change it."},
        {ViseItemKind::section, "Criminal profile: Lucia", ""},
        {ViseItemKind::integer, "Lucia: profile", "The score. Your next save keeps a change."},
        {ViseItemKind::choice, "Lucia: level", "Jump to a level."},
        {ViseItemKind::toggle, "Lucia: lock",
         "Hold this score, so that the game does not change it."},
        {ViseItemKind::section, "Jason and Lucia", ""},
        {ViseItemKind::integer, "Relationship", "The score. Your next save keeps a change."},
        {ViseItemKind::choice, "Relationship level", "Jump to a level."},
        {ViseItemKind::toggle, "Relationship lock",
         "Hold this score, so that the game does not change it."},
        {ViseItemKind::button, "Undo: back to the scores at load",
         "Brings back the scores from the moment you loaded the save."},
        {ViseItemKind::section, "Meters on the screen", ""},
        {ViseItemKind::choice, "Profile meter",
         "Dynamic: only for a few seconds when the score changes."},
        {ViseItemKind::choice, "Relationship meter",
         "Dynamic: only for a few seconds when the score changes."},
        {ViseItemKind::choice, "Show profile of", "Whose profile meter is on the screen."},
        {ViseItemKind::choice, "Position", "The place of the meters."},
        {ViseItemKind::choice, "Size", "The size of the meters."},
        {ViseItemKind::choice, "Flash on a change", "The bar flashes green or red after a change."},
        {ViseItemKind::section, "Settings", ""},
        {ViseItemKind::choice, "Language",
         "The language of the texts. The page takes it at the next start."},
        {ViseItemKind::integer, "Keep backups",
         "How many backups stay; older ones are removed. All: every one."},
        {ViseItemKind::choice, "Colours",
         "Colour-blind: a change in blue and orange, with a triangle."},
        {ViseItemKind::choice, "Meter opacity", "How opaque the meters are on the screen."},
        {ViseItemKind::button, "Back up now",
         "Copies your saves now, into a backup that stays until you unlock it."},
    };
    // In this order, each item with a callback's user of its own.
    int last = 0;
    std::vector<uint64_t> users;
    for (const Expected& e : items) {
        SCOPED_TRACE(e.label);
        int index = -1;
        for (int i = last + 1; i < page.item_count && index < 0; ++i)
            if (page.items[i].kind == e.kind && std::string(page.items[i].label) == e.label)
                index = i;
        ASSERT_GT(index, last);
        last = index;
        const ViseItem& got = page.items[index];
        EXPECT_STREQ(got.tooltip, e.tooltip);
        if (e.kind != ViseItemKind::section) {
            EXPECT_EQ(std::count(users.begin(), users.end(), got.user), 0);
            users.push_back(got.user);
        }
    }
    const ViseItem& jason = item(*game, "Jason: profile");
    EXPECT_EQ(jason.min, -100);
    EXPECT_EQ(jason.max, 10);
    EXPECT_EQ(jason.step, 1);
    EXPECT_EQ(jason.value, -30);
    EXPECT_EQ(item(*game, "Relationship").min, 0);
    EXPECT_EQ(item(*game, "Relationship").max, 100);
    EXPECT_EQ(item(*game, "Jason: level").option_count, 4);
    EXPECT_STREQ(item(*game, "Jason: level").options[0], "Psychopathic");
    EXPECT_STREQ(item(*game, "Relationship level").options[3], "Hot Together");
    EXPECT_STREQ(item(*game, "Show profile of").options[1], "Jason and Lucia");
    EXPECT_EQ(item(*game, "Position").option_count, 5);
    EXPECT_STREQ(item(*game, "Position").options[4], "Bottom right");
    EXPECT_EQ(item(*game, "Position").value, 4);
    EXPECT_EQ(item(*game, "Size").value, 1);
    EXPECT_EQ(item(*game, "Language").option_count, 9); // the shipped languages and Windows' own
    EXPECT_STREQ(item(*game, "Language").options[1], "Deutsch");
    EXPECT_EQ(item(*game, "Keep backups").min, 0);
    EXPECT_EQ(item(*game, "Keep backups").max, 20);
    EXPECT_STREQ(item(*game, "Meter opacity").options[3], "40%");
}

TEST_F(VisePageTest, StatusTexts) {
    start(false);
    EXPECT_EQ(status(*game), "Load your story first");
    game->run_for(1000);
    game->run_for(260);
    EXPECT_EQ(status(*game), "Your next save keeps a change");
    game->press_key(vk_f12);
    select_row(*game, {"Undo: back to the scores at load"});
    game->press_key(vk_enter); // undo with nothing to undo: a message
    game->run_for(260);
    EXPECT_EQ(status(*game), "Nothing to undo: the scores are as they were at load.");
    game->press_key(vk_f12);
    game->game().relationship_story_lock = true;
    game->run_for(1300);
    EXPECT_EQ(status(*game), "The story locked the relationship");
}

TEST_F(VisePageTest, LargeOnThePageGrowsTheMetersAndSavesTheFile) {
    start(true, "backup=0\r\nprofile=on\r\n");
    change("Size", 2);
    game->run_frames(1);
    std::string ini = read_file_bytes(game->data_folder() / "Varleck.ini");
    EXPECT_NE(ini.find("size=large"), std::string::npos);
    const HostCall& box = game->last_frame_drawing().at(0);
    EXPECT_NEAR(box.width * 1920, 360 * 1.25, 0.6);
}

TEST_F(VisePageTest, InGameChangesReachThePage) {
    start();
    game->press_key(vk_f12);
    select_row(*game, {"Position"});
    game->press_key(vk_right);
    game->run_for(250);
    EXPECT_EQ(item(*game, "Position").value, 0); // top left
}

TEST_F(VisePageTest, ScoreFromThePageStaysWhilePendingThenShowsTheGame) {
    start();
    int sets = item(*game, "Jason: profile").sets;
    change("Jason: profile", -50);
    game->run_for(300);
    EXPECT_EQ(item(*game, "Jason: profile").value, -50);
    EXPECT_EQ(item(*game, "Jason: profile").sets, sets); // never told back what it reported
    game->run_for(1500);
    EXPECT_FLOAT_EQ(game->game().jason.profile, -50.0f);
    EXPECT_EQ(item(*game, "Jason: profile").value, -50);
    EXPECT_EQ(item(*game, "Jason: level").value, 1); // the level followed: Ruthless
}

TEST_F(VisePageTest, LevelChoicesAreClampedIntoTheLevels) {
    struct Case {
        int32_t choice;
        float relationship;
    } cases[] = {{3, 86.0f}, {7, 86.0f}, {-2, 0.0f}, {2, 61.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        game = nullptr;
        start();
        change("Relationship level", c.choice);
        game->run_for(700);
        EXPECT_FLOAT_EQ(game->game().relationship, c.relationship);
    }
}

TEST_F(VisePageTest, UndoDoesWhatTheMenusUndoDoes) {
    start(false);
    change("Undo: back to the scores at load", 1); // no story: nothing
    game->run_for(1000);
    game->run_for(300);
    change("Jason: profile", -70);
    game->run_for(700);
    ASSERT_FLOAT_EQ(game->game().jason.profile, -70.0f);
    game->vise_menu().change_item(index_of(*game, "Undo: back to the scores at load"), 0, false);
    game->run_for(700);
    EXPECT_FLOAT_EQ(game->game().jason.profile, -30.0f);
    EXPECT_EQ(item(*game, "Jason: profile").value, -30);
}

TEST_F(VisePageTest, LockOnAnIrredeemableProfileFlipsBackAtOnce) {
    options.game.lucia.warnings = 3;
    start();
    game->vise_menu().clear_calls();
    change("Lucia: lock", 1);
    game->run_frames(1);
    EXPECT_EQ(status(*game), "This profile is Irredeemable. The mod leaves it as it is.");
    EXPECT_EQ(item(*game, "Lucia: lock").value, 0);
    EXPECT_EQ(count_of(vise_calls(*game), "set_toggle"), 1);
    for (const std::string& line : game->log_after_start()) EXPECT_NE(line.rfind("lock:", 0), 0u);
    EXPECT_EQ(game->game().writes, 0u);
}

TEST_F(VisePageTest, RefusedPageIsTakenBackAndTriedAgainFiveSecondsLater) {
    struct Case {
        const char* refused;
        int nth;
    } cases[] = {{"add_page", 0}, {"add_choice", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        options.ini = "[Varleck]\r\n";
        game = nullptr;
        game = std::make_unique<Scenario>(options);
        game->start();
        game->run_frames(2);
        game->load_vise_menu();
        game->vise_menu().refuse(c.refused, c.nth);
        game->run_for(4900);
        Names calls = vise_calls(*game);
        EXPECT_EQ(count_of(calls, "add_page"), 1);
        EXPECT_EQ(count_of(calls, "remove_page"), std::string(c.refused) == "add_page" ? 0 : 1);
        EXPECT_FALSE(game->vise_menu().page()->present);
        EXPECT_EQ(page_lines(*game), Names{"VISE Menu did not take the page"});
        game->vise_menu().refuse(nullptr, 0);
        game->run_for(800); // looks come every 250 ms, on frame times
        EXPECT_TRUE(game->vise_menu().page()->present);
        EXPECT_EQ(page_lines(*game),
                  (Names{"VISE Menu did not take the page", "page added to VISE Menu"}));
    }
}

TEST_F(VisePageTest, RefusedTextRemovesThePageUntilItsNextAttempt) {
    options.ini = "[Varleck]\r\n";
    game = std::make_unique<Scenario>(options);
    game->start();
    game->run_frames(2);
    game->load_vise_menu();
    while (!game->vise_menu().page()->present) game->run_frames(1);
    uint64_t added_at = game->now();
    game->vise_menu().refuse("set_text", 1);
    game->run_for(1300); // the story loads: a new status, refused
    EXPECT_FALSE(game->vise_menu().page()->present);
    while (!game->vise_menu().page()->present && game->now() < added_at + 8000) game->run_frames(1);
    EXPECT_GE(game->now(), added_at + 5000);
    EXPECT_LE(game->now(), added_at + 5000 + 272); // the first look after the 5 s
}

TEST_F(VisePageTest, RecordsWeDoNotUnderstandGetNoPage) {
    struct Case {
        uint16_t version;
        uint32_t size;
        bool null_record;
    } cases[] = {{2, 136, false}, {1, 100, false}, {1, 136, true}};
    for (const Case& c : cases) {
        options.ini = "[Varleck]\r\n";
        game = nullptr;
        game = std::make_unique<Scenario>(options);
        game->start();
        game->run_frames(2);
        game->load_vise_menu();
        game->vise_menu().set_record(c.version, c.size, c.null_record);
        game->run_for(6000);
        EXPECT_TRUE(vise_calls(*game).empty());
        EXPECT_TRUE(page_lines(*game).empty());
    }
}

TEST_F(VisePageTest, UnloadedMenuIsNeverCalledAgain) {
    start();
    game->set_pad(0x0008); // D-pad right: the room step asks whether VISE Menu is open
    game->run_for(300);
    game->unload_vise_menu();
    game->run_for(2000); // a call into the unloaded module would crash the process
    game->set_pad(0);
    game->load_vise_menu();
    game->run_for(5300);
    EXPECT_TRUE(game->vise_menu().page()->present);
}

TEST_F(VisePageTest, OpenMenuKeepsThePartnerShiftAwayAndAMissingIsOpenCountsAsClosed) {
    start(true, "backup=0\r\nprofile=on\r\nrelationship=off\r\n");
    auto top = [&] { return std::lround(game->last_frame_drawing().at(0).y * 1080); };
    game->vise_menu().set_open(true);
    game->set_pad(0x0008);
    game->run_for(600);
    EXPECT_EQ(top(), 857);
    game->vise_menu().set_open(false);
    game->run_for(600);
    EXPECT_EQ(top(), 857 - 210);
    game->set_pad(0);
    game->run_for(600);
    game->vise_menu().set_is_open_missing(true);
    game->set_pad(0x0008);
    game->run_for(600);
    EXPECT_EQ(top(), 857 - 210);
}

TEST_F(VisePageTest, UnloadingThePluginRemovesThePage) {
    start();
    game->unload();
    EXPECT_FALSE(game->vise_menu().page()->present);
    EXPECT_EQ(vise_calls(*game).back(), "remove_page");
}

TEST_F(VisePageTest, UnloadingThePluginLeavesARecordItNoLongerGetsAlone) {
    start();
    game->vise_menu().set_record(1, 136, true);
    game->vise_menu().clear_calls();
    game->unload();
    EXPECT_TRUE(vise_calls(*game).empty());
}

TEST_F(VisePageTest, HostileUserValuesAndChoicesAreDropped) {
    start();
    int size = index_of(*game, "Size");
    game->vise_menu().change_with_user(size, 999, 1);
    game->vise_menu().change_with_user(size, static_cast<uint64_t>(-1), 1);
    // Its low 32 bits name Jason's lock.
    game->vise_menu().change_with_user(size, 0x100000000ull | item(*game, "Jason: lock").user, 1);
    game->vise_menu().change_item(size, 9, false); // no such option
    game->vise_menu().change_item(size, -1, false);
    game->run_frames(1);
    std::string ini = read_file_bytes(game->data_folder() / "Varleck.ini");
    EXPECT_NE(ini.find("lock jason=on"), std::string::npos);
    EXPECT_EQ(ini.find("size="), std::string::npos); // never changed, so never written
}

TEST_F(VisePageTest, BurstsKeepTheFirst256InOrder) {
    start();
    // One thread, 1000 changes of Jason's profile to 0, 1, 2, ...: 0 to 255 are applied in
    // order, so the request is for 255.
    game->vise_menu().storm(index_of(*game, "Jason: profile"), 1, 1000);
    game->press_key(vk_f12);
    EXPECT_EQ(row_value(game->last_frame_drawing(), {"Criminal profile"}), "255");
    // Many threads at once while frames run: nothing breaks.
    game->vise_menu().storm(index_of(*game, "Size"), 4, 5000);
    game->run_for(1000);
    EXPECT_TRUE(game->vise_menu().page()->present);
}

} // namespace
