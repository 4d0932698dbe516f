// Who a file or folder is, whatever path names it, and whether a path is a link, through the
// real seam: real folders, a Unix link and a drive letter of the Wine prefix.

#include "backup/saves_folder.h"
#include "harness/unix_side.h"
#include "platform/platform.h"
#include "platform/win32_calls.h"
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

// A folder's final path is in the plain form, C:\\..., as the paths a player writes: the form
// that each call of the seam lengthens again.
TEST_F(Identity, AFinalPathIsInThePlainForm) {
    Path final_path;
    ASSERT_TRUE(platform_final_path(to_path(root / "Saves" / "slot"), final_path));
    EXPECT_EQ(final_path.native().rfind(L"\\\\?\\", 0), std::wstring::npos)
        << fs::path(final_path.native()).string();
    EXPECT_EQ(comparable(final_path), comparable(to_path(root / "Saves" / "slot")));
}

// The folders that the seam could not open: each folder above a folder compared, up to the
// drive's root, is there to be asked who it is.
int s_refused_opens = 0;
HANDLE WINAPI counted_open(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flags, HANDLE model) {
    HANDLE handle = CreateFileW(name, access, share, security, disposition, flags, model);
    if (handle == INVALID_HANDLE_VALUE) ++s_refused_opens;
    return handle;
}

// Folders are told apart by who they and the folders above them are, up to the drive's root,
// never by their paths where that can be asked: one folder holds the other through a Unix link
// too.
TEST_F(Identity, AFolderHoldsAnotherWhateverItsPathSays) {
    Win32Calls calls = win32_calls;
    calls.create_file = counted_open;
    use_win32_calls(calls);
    UnixLink link(root / "Saves", root / "Linked");
    ASSERT_TRUE(link.made);
    fs::create_directories(root / "Saves" / "slot" / "Varleck");
    struct Case {
        fs::path folder, other;
        bool overlap;
    } cases[] = {
        {root / "Linked" / "slot", root / "Saves" / "slot", true},           // the same
        {root / "Linked" / "slot" / "Varleck", root / "Saves", true},        // inside
        {root / "Saves", root / "Linked" / "slot" / "Varleck", true},        // around
        {root / "Linked" / "slot" / "Varleck" / "new", root / "Saves", true}, // not made yet
        {root / "Linked" / "slot", root / "Other", false},
        {root / "Other", root / "Linked" / "slot", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string() + " and " + c.other.string());
        s_refused_opens = 0;
        EXPECT_EQ(folders_overlap(to_path(c.folder), to_path(c.other)), c.overlap);
        EXPECT_EQ(s_refused_opens, 0) << "compared by their paths";
    }
    use_win32_calls({});
}

} // namespace
