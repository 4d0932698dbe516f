// Who a file or folder is, whatever path names it, and whether a path is a link, through the
// real seam: real folders, a Unix link and a drive letter of the Wine prefix.

#include "harness/unix_side.h"
#include "platform/platform.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Identity : ::testing::Test {
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("varleck-identity-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Saves" / "slot");
        fs::create_directories(root / "Other");
    }
    void TearDown() override { fs::remove_all(root); }
    static FileIdentity identity_of(const std::wstring& path) {
        FileIdentity identity;
        std::error_code error;
        EXPECT_TRUE(platform_file_identity(path, identity, error))
            << fs::path(path).string() << ": " << error.value();
        return identity;
    }
};

TEST_F(Identity, EverySpellingOfAFolderIsOneIdentity) {
    std::wstring saves = (root / "Saves").wstring();
    std::wstring upper = saves, forward = saves;
    std::transform(upper.begin(), upper.end(), upper.begin(), std::towupper);
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    FileIdentity expected = identity_of(saves);
    EXPECT_NE(expected, FileIdentity{});
    for (const std::wstring& spelling : {upper, saves + L"\\", L"\\\\?\\" + saves, forward,
                                         (root / "Saves" / "slot" / "..").wstring()}) {
        SCOPED_TRACE(fs::path(spelling).string());
        EXPECT_EQ(identity_of(spelling), expected);
    }
    EXPECT_NE(identity_of((root / "Other").wstring()), expected);
    EXPECT_NE(identity_of((root / "Saves" / "slot").wstring()), expected);
}

TEST_F(Identity, AFileKeepsItsIdentityThroughARename) {
    std::ofstream(root / "Saves" / "profile.sav") << "save";
    FileIdentity before = identity_of((root / "Saves" / "profile.sav").wstring());
    std::error_code error;
    ASSERT_TRUE(platform_rename(to_path(root / "Saves" / "profile.sav"),
                                to_path(root / "Other" / "renamed.sav"), error));
    EXPECT_EQ(identity_of((root / "Other" / "renamed.sav").wstring()), before);
    EXPECT_NE(identity_of((root / "Saves").wstring()), before);
}

TEST_F(Identity, WhatIsNotThereHasNone) {
    FileIdentity identity;
    std::error_code error;
    EXPECT_FALSE(platform_file_identity(to_path(root / "gone"), identity, error));
    EXPECT_TRUE(platform_is_not_found(error)) << error.value();
    EXPECT_FALSE(platform_is_link(to_path(root / "gone")));
}

// A link is a link itself, and leads to its target's identity; the target is no link.
TEST_F(Identity, AUnixLinkIsALinkToItsTargetsIdentity) {
    UnixLink link(root / "Saves", root / "Linked");
    ASSERT_TRUE(link.made);
    EXPECT_TRUE(platform_is_link(to_path(root / "Linked")));
    EXPECT_TRUE(platform_is_link((root / "Linked").wstring() + L"\\"));
    EXPECT_FALSE(platform_is_link(to_path(root / "Saves")));
    EXPECT_FALSE(platform_is_link(to_path(root / "Linked" / "slot")));
    EXPECT_EQ(identity_of((root / "Linked").wstring()), identity_of((root / "Saves").wstring()));
}

// A drive letter that leads to a folder (as subst or a mapped drive gives one) names the same
// folder: under Wine, as on Windows, the volume's serial and the file id are the same through
// either name.
TEST_F(Identity, AFolderThroughAnotherDriveLetterIsOneIdentity) {
    DriveLetter drive(L'R',
                      root); // not Q:, which the restore's tests take for a drive that is not there
    ASSERT_TRUE(drive.made);
    std::ofstream(root / "Saves" / "profile.sav") << "save";
    ASSERT_TRUE(fs::exists(drive.root / "Saves" / "profile.sav"));
    EXPECT_EQ(identity_of((drive.root / "Saves").wstring()),
              identity_of((root / "Saves").wstring()));
    EXPECT_EQ(identity_of((drive.root / "Saves" / "profile.sav").wstring()),
              identity_of((root / "Saves" / "profile.sav").wstring()));
    EXPECT_EQ(identity_of(drive.root.wstring()), identity_of(root.wstring()));
    EXPECT_NE(identity_of((drive.root / "Other").wstring()),
              identity_of((root / "Saves").wstring()));
}

} // namespace
