#include "app/plugin.h"
#include "fake_host.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

ModuleHandle const own_module = reinterpret_cast<ModuleHandle>(0x180000000);

// Nothing but the host's folder in the scratch folder: no data folder, no file of ours.
bool nothing_written() {
    auto entries = std::filesystem::recursive_directory_iterator(std_path(test_scratch_folder()));
    for (const auto& entry : entries)
        if (entry.path() != std_path(fake_host_folder())) return false;
    return true;
}

// Without a host the plug-in stays inert: HostLink.WithoutHostThePluginIsInert proves it with
// the real DLL in a game. Here, what attach does with a host.
TEST(Attach, CompleteHostRegistersScriptAndMakesDataFolder) {
    install_fake_host(fake_host_exports());
    attach_to_host(own_module);
    EXPECT_EQ(fake_host.calls, std::vector<std::string>{"scriptRegister"});
    EXPECT_EQ(data_folder, fake_host_folder() / "Varleck");
    EXPECT_TRUE(std::filesystem::is_directory(std_path(data_folder)));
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
    for (const char* name : required) {
        SCOPED_TRACE(name);
        auto exports = fake_host_exports();
        exports.erase(name);
        install_fake_host(exports);
        attach_to_host(own_module);
        EXPECT_TRUE(fake_host.calls.empty());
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
        exports.erase(c.missing);
        install_fake_host(exports);
        attach_to_host(own_module);
        EXPECT_EQ(fake_host.calls, std::vector<std::string>{"scriptRegister"});
        EXPECT_EQ(host_is_vise, c.vise);
        EXPECT_EQ(host_api.getPadState != nullptr, c.pad);
        EXPECT_EQ(host_api.createTexture != nullptr, c.texture);
        EXPECT_EQ(host_api.drawImage != nullptr, c.image);
    }
}

TEST(Attach, HostPathThatDoesNotFitLeavesNoDataFolder) {
    Path deep = fake_host_folder() / std::wstring(250, L'g') / L"ViceHook.dll";
    install_fake_host(fake_host_exports(), deep);
    attach_to_host(own_module);
    EXPECT_TRUE(data_folder.empty());
    EXPECT_TRUE(nothing_written());
    // The script still runs; it just has nowhere to keep its files.
    EXPECT_EQ(fake_host.calls, std::vector<std::string>{"scriptRegister"});
}

TEST(Attach, DataFolderThatCannotBeMadeIsNoError) {
    install_fake_host(fake_host_exports());
    test_platform.folders_can_be_created = false;
    attach_to_host(own_module);
    EXPECT_EQ(fake_host.calls, std::vector<std::string>{"scriptRegister"});
    EXPECT_TRUE(nothing_written());
}

// The order of an explicit unload is HostLink.ExplicitUnloadTakesBackHandlerThenScript's, with
// the real DLL; here the unloads that only the fake host can set up.
TEST(Detach, AfterRefusedStartStillUnregisters) {
    auto exports = fake_host_exports();
    exports.erase("blockGameInput");
    install_fake_host(exports);
    attach_to_host(own_module);
    detach_from_host(own_module);
    EXPECT_EQ(fake_host.calls,
              (std::vector<std::string>{"keyboardHandlerUnregister", "scriptUnregister"}));
}

TEST(Detach, WithoutScriptUnregisterDoesNothing) {
    auto exports = fake_host_exports();
    exports.erase("scriptUnregister");
    install_fake_host(exports);
    attach_to_host(own_module);
    detach_from_host(own_module);
    EXPECT_TRUE(fake_host.calls.empty());
}

} // namespace
