/*
 * Checks how the plug-in binds to its host through the host module's export table, and how it lets
 * go again. Each test puts a fresh fake host in place with install_fake_host, which also resets
 * host_api, data_folder and the simulated platform, then calls attach_to_host and reads the
 * outcome from the recorded calls, the bound pointers and the simulated files and folders. A test
 * that alters the platform does so between the install and the attach, because the install would
 * wipe the change.
 */
#include "app/plugin.h"
#include "fake_host.h"

#include <gtest/gtest.h>

namespace {

ModuleHandle const own_module = reinterpret_cast<ModuleHandle>(0x180000000);

// Indexing adds an empty entry when no log was written, so a missing log reads as empty text and a
// later check that no files exist would fail.
std::string log_text() {
    return test_platform.files[data_folder / "Varleck.log"];
}

TEST(Attach, WithoutHostStaysInert) {
    install_fake_host({});
    // An empty export table still leaves a ViceHook.dll entry among the modules; clearing them
    // gives a process with no host loaded.
    test_platform.modules.clear();
    attach_to_host(own_module);
    EXPECT_EQ(host_api.scriptRegister, nullptr);
    EXPECT_TRUE(data_folder.empty());
    EXPECT_TRUE(test_platform.folders.empty());
    EXPECT_TRUE(test_platform.files.empty());
}

TEST(Attach, CompleteHostRegistersScriptAndMakesDataFolder) {
    install_fake_host(fake_host_exports());
    attach_to_host(own_module);
    EXPECT_EQ(fake_host.calls, std::vector<std::string>{"scriptRegister"});
    EXPECT_EQ(data_folder, std::filesystem::path("C:/Game") / "Varleck");
    // A folder that was not made is default-inserted as false by this lookup, so the check fails
    // for it as it should.
    EXPECT_TRUE(test_platform.folders[data_folder]);
    EXPECT_FALSE(host_is_vise);
    EXPECT_NE(host_api.getPadState, nullptr);
    EXPECT_NE(host_api.createTexture, nullptr);
    EXPECT_NE(host_api.drawImage, nullptr);
}

// Each required export, missing alone, stops registration and names the host version needed.
TEST(Attach, AnyMissingRequiredExportRegistersNothing) {
    const char* required[] = {"scriptRegister",
                              "scriptUnregister",
                              "scriptWait",
                              "nativeInit",
                              "nativePush64",
                              "nativeCall",
                              "nativeExists",
                              "keyboardHandlerRegister",
                              "keyboardHandlerUnregister",
                              "showNotification",
                              "blockGameInput",
                              "drawRect",
                              "drawText"};
    // Each pass starts from the full table, so the other twelve required exports and the three
    // optional ones are present and the erased name alone can cause the refusal.
    for (const char* name : required) {
        SCOPED_TRACE(name);
        auto exports = fake_host_exports();
        exports.erase(name);
        install_fake_host(exports);
        attach_to_host(own_module);
        EXPECT_TRUE(fake_host.calls.empty());
        // The whole log is compared, so a second line would fail too; the install at the start of
        // each pass empties the files of the pass before.
        EXPECT_EQ(log_text(), "2026-12-20 21:05:09  ViceHook 0.6.0 or later is needed\r\n");
    }
}

TEST(Attach, OptionalExportsSwitchFeaturesOff) {
    struct Case {
        const char* missing;
        bool vise;
        bool pad, texture, image;
    } cases[] = {
        {"getPadState", false, false, true, true},
        {"drawImage", false, true, true, false},
        // Without createTexture, drawImage is never looked at.
        {"createTexture", false, true, false, false},
        // VISE: icons off whatever it exports.
        {"", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        auto exports = fake_host_exports(c.vise);
        // Erasing a name that the table lacks removes nothing, so a row can also stand for a host
        // with its full set of exports.
        exports.erase(c.missing);
        install_fake_host(exports);
        attach_to_host(own_module);
        // Losing an optional export must not stop registration; it shows only as a null pointer in
        // host_api.
        EXPECT_EQ(fake_host.calls, std::vector<std::string>{"scriptRegister"});
        EXPECT_EQ(host_is_vise, c.vise);
        EXPECT_EQ(host_api.getPadState != nullptr, c.pad);
        EXPECT_EQ(host_api.createTexture != nullptr, c.texture);
        EXPECT_EQ(host_api.drawImage != nullptr, c.image);
    }
}

TEST(Attach, HostPathThatDoesNotFitLeavesNoDataFolder) {
    // The path comes to 3 + 250 + 13 = 266 characters, more than the 260 of the classic Windows
    // path limit.
    std::wstring deep = L"C:/" + std::wstring(250, L'g') + L"/ViceHook.dll";
    install_fake_host(fake_host_exports(), deep);
    attach_to_host(own_module);
    EXPECT_TRUE(data_folder.empty());
    EXPECT_TRUE(test_platform.folders.empty());
    // The script still runs; it just has nowhere to keep its files.
    EXPECT_EQ(fake_host.calls, std::vector<std::string>{"scriptRegister"});
}

TEST(Attach, DataFolderThatCannotBeMadeIsNoError) {
    install_fake_host(fake_host_exports());
    test_platform.folders_can_be_created = false;
    attach_to_host(own_module);
    EXPECT_EQ(fake_host.calls, std::vector<std::string>{"scriptRegister"});
    EXPECT_TRUE(test_platform.files.empty());
}

TEST(Detach, TakesBackKeyboardHandlerThenScript) {
    install_fake_host(fake_host_exports());
    attach_to_host(own_module);
    // Drops the scriptRegister recorded while attaching, so the comparison below sees the calls of
    // the detach alone.
    fake_host.calls.clear();
    detach_from_host(own_module);
    EXPECT_EQ(fake_host.calls,
              (std::vector<std::string>{"keyboardHandlerUnregister", "scriptUnregister"}));
}

TEST(Detach, AfterRefusedStartStillUnregisters) {
    auto exports = fake_host_exports();
    exports.erase("blockGameInput");
    install_fake_host(exports);
    attach_to_host(own_module);
    detach_from_host(own_module);
    // The calls were not cleared after the attach, so this list also shows that the refused start
    // called nothing on the host.
    EXPECT_EQ(fake_host.calls,
              (std::vector<std::string>{"keyboardHandlerUnregister", "scriptUnregister"}));
}

TEST(Detach, WithoutScriptUnregisterDoesNothing) {
    auto exports = fake_host_exports();
    exports.erase("scriptUnregister");
    install_fake_host(exports);
    attach_to_host(own_module);
    detach_from_host(own_module);
    // keyboardHandlerUnregister is still exported here, yet it must not be called either: without
    // scriptUnregister the detach leaves the host alone altogether.
    EXPECT_TRUE(fake_host.calls.empty());
}

} // namespace
