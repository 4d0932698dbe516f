#include "backup/saves_folder.h"
#include "fake_host.h"
#include "test_paths.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Real folders in a temporary tree; the executable's path, the environment and saves= come
// from the test platform.
struct SavesFolderTest : ::testing::Test {
    fs::path root;
    void SetUp() override {
        install_fake_host({});
        root = fs::temp_directory_path() /
               ("varleck-saves-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "Game" / "bin");
        test_platform.executable = to_path(root / "Game" / "bin" / "game.exe");
        place_data_folder(to_path(root / "Game" / "bin" / "Varleck"));
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path make(const fs::path& folder) {
        fs::create_directories(folder);
        return folder;
    }
    static fs::path sub() { return fs::path("data") / "7952987A" / "saves"; }
    void saves_setting(const fs::path& value) {
        auto text = value.u16string();
        test_platform.profile["varleck.saves"] = text;
    }
};

TEST_F(SavesFolderTest, ParentOfTheExecutablesFolderComesFirst) {
    fs::path beside = make(root / "Game" / "bin" / sub());
    EXPECT_EQ(find_saves_folder(), beside);
    fs::path parent = make(root / "Game" / sub());
    EXPECT_EQ(find_saves_folder(), parent);
}

TEST_F(SavesFolderTest, LocalAppDataIsTheThirdPlace) {
    test_platform.environment[L"LOCALAPPDATA"] = (root / "Local").wstring();
    fs::path local = make(root / "Local" / "ViceGame" / sub());
    EXPECT_EQ(find_saves_folder(), local);
    test_platform.environment.clear();
    EXPECT_EQ(find_saves_folder(), fs::path());
}

TEST_F(SavesFolderTest, VodkaExecutablesLookOnlyUnderAppData) {
    make(root / "Game" / sub());
    for (const char* name : {"vodka.exe", "VODKA_launcher.exe", "VoDkA"}) {
        test_platform.executable = to_path(root / "Game" / "bin" / name);
        test_platform.environment.clear();
        EXPECT_EQ(find_saves_folder(), fs::path()) << name;
        test_platform.environment[L"APPDATA"] = (root / "Roaming").wstring();
        fs::path roaming = make(root / "Roaming" / "Vodka" / sub());
        EXPECT_EQ(find_saves_folder(), roaming) << name;
    }
    test_platform.executable = to_path(root / "Game" / "bin" / "vodk.exe"); // too short to match
    EXPECT_EQ(find_saves_folder(), root / "Game" / sub());
}

TEST_F(SavesFolderTest, SettingDecidesAlone) {
    fs::path automatic = make(root / "Game" / sub());
    fs::path mine = make(root / "My Saves");
    saves_setting(mine);
    EXPECT_EQ(find_saves_folder(), mine);
    saves_setting(root / "Missing");
    EXPECT_EQ(find_saves_folder(), fs::path());
    std::ofstream(root / "a file") << "x";
    saves_setting(root / "a file");
    EXPECT_EQ(find_saves_folder(), fs::path());
    (void)automatic;
}

TEST_F(SavesFolderTest, LinksAreFollowed) {
    fs::path real = make(root / "Elsewhere");
    std::error_code error;
    fs::create_directory_symlink(real, root / "Link", error);
    // Wine answers success and makes no link (README, "Windows is not Wine"): then there is nothing
    // to prove.
    if (error || !fs::is_symlink(root / "Link")) GTEST_SKIP() << "no symbolic links here";
    saves_setting(root / "Link");
    EXPECT_EQ(find_saves_folder(), root / "Link");
}

TEST_F(SavesFolderTest, CandidateThatIsAFileIsSkipped) {
    fs::create_directories(root / "Game" / "data" / "7952987A");
    std::ofstream(root / "Game" / sub()) << "a file, not a folder";
    fs::path beside = make(root / "Game" / "bin" / sub());
    EXPECT_EQ(find_saves_folder(), beside);
}

TEST_F(SavesFolderTest, PathsThatDoNotFitFindNothing) {
    make(root / "Game" / sub());
    test_platform.executable = to_path(root / std::string(300, 'x') / "game.exe");
    EXPECT_EQ(find_saves_folder(), fs::path());
    test_platform.executable = to_path(root / "Game" / "bin" / "game.exe");
    saves_setting(root / std::string(280, 'y'));
    EXPECT_EQ(find_saves_folder(), fs::path());
}

// A saves folder that is the data folder, lies inside it or holds it would have the backup
// copy itself into itself: it is no saves folder, however it is named.
TEST_F(SavesFolderTest, AFolderAroundOrInsideTheDataFolderIsNoSavesFolder) {
    fs::path data = std_path(data_folder);
    make(data / "backups");
    const fs::path refused[] = {
        data,                        // the data folder itself
        data / "backups",            // inside it
        root / "Game" / "bin",       // the game's folder, which holds it
        root / "Game",               // the folder above
        root / "Game" / "bin" / ".", // another spelling of the game's folder
    };
    for (const fs::path& folder : refused) {
        SCOPED_TRACE(folder.string());
        saves_setting(folder);
        EXPECT_EQ(find_saves_folder(), fs::path());
    }
    fs::path beside = make(root / "Game" / "bin" / "saves"); // beside it is fine
    saves_setting(beside);
    EXPECT_EQ(find_saves_folder(), beside);
}

TEST_F(SavesFolderTest, ALinkToTheGameFolderIsNoSavesFolder) {
    std::error_code error;
    fs::create_directory_symlink(root / "Game" / "bin", root / "Link", error);
    // Wine answers success and makes no link (README, "Windows is not Wine"): then there is nothing
    // to prove.
    if (error || !fs::is_symlink(root / "Link")) GTEST_SKIP() << "no symbolic links here";
    saves_setting(root / "Link");
    EXPECT_EQ(find_saves_folder(), fs::path());
}

// The answer for the same two folders is kept between backups, never past a change of what the
// setting's path leads to.
TEST_F(SavesFolderTest, AFolderThatBecomesALinkToTheGameFolderIsNoSavesFolder) {
    fs::path folder = make(root / "Saves");
    saves_setting(folder);
    EXPECT_EQ(find_saves_folder(), folder);
    EXPECT_EQ(find_saves_folder(), folder);
    fs::remove(folder);
    std::error_code error;
    fs::create_directory_symlink(root / "Game" / "bin", folder, error);
    // Wine answers success and makes no link (README, "Windows is not Wine"): then there is nothing
    // to prove.
    if (error || !fs::is_symlink(folder)) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(find_saves_folder(), fs::path());
}

// Another name of the game's folder (a bind mount here; a share, a drive letter made with
// subst, a short name or a case only Windows folds there) leads to the same folder: told apart
// from another folder by its volume and file id, never by the text of its path.
TEST_F(SavesFolderTest, AnotherNameOfTheGameFolderIsNoSavesFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "the seam's tests under Wine give a folder a second drive letter";
#else
    fs::path alias = make(root / "alias");
    make(std_path(data_folder) / "backups" / "2025-03-07_214512");
    std::string command =
        "mount --bind '" + (root / "Game").string() + "' '" + alias.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no bind mount here (not root?)";
    // The fixture: one folder by two names that no text comparison matches.
    bool mounted = fs::exists(alias / "bin" / "Varleck" / "backups" / "2025-03-07_214512");
    fs::path inside = alias / "bin" / "Varleck" / "backups";
    saves_setting(inside);
    Path found = find_saves_folder();
    saves_setting(alias / "bin");
    Path around = find_saves_folder();
    std::system(("umount '" + alias.string() + "'").c_str());
    ASSERT_TRUE(mounted);
    EXPECT_EQ(found, fs::path());
    EXPECT_EQ(around, fs::path());
#endif
}

// A volume's serial in its two forms (FILE_ID_INFO's 64 bits, GetFileInformationByHandle's 32,
// which an SMB server or a user-mode file system may give alone) names one volume: a share of
// the data folder's folder, read in the short form, is still that folder.
TEST_F(SavesFolderTest, AVolumeSerialInItsShortFormIsTheSameVolume) {
    struct Case {
        FileIdentity a, b;
        bool same;
    } cases[] = {
        {{0x1234'5678'9abc'def0, 0, 7}, {0x9abc'def0, 0, 7}, true},
        {{0x9abc'def0, 0, 7}, {0x1234'5678'9abc'def0, 0, 7}, true},
        {{0x1234'5678'9abc'def0, 0, 7}, {0x1234'5678'9abc'def0, 0, 7}, true},
        {{0x1234'5678'9abc'def0, 0, 7}, {0x0fff'5678'9abc'def0, 0, 7}, false}, // both long
        {{0x1234'5678'9abc'def0, 0, 7}, {0x9abc'def1, 0, 7}, false},
        {{0x9abc'def0, 0, 7}, {0x9abc'def0, 0, 8}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.same) << c.a.volume << " " << c.b.volume;

    fs::path share = make(root / "share");
    fs::path game = make(std_path(data_folder)).parent_path().parent_path();
    FileIdentity long_form;
    std::error_code error;
    ASSERT_TRUE(platform_file_identity(to_path(game), long_form, error));
    long_form.volume = 0x1234'5678'0000'0000 | (long_form.volume & 0xffff'ffff);
    test_platform.identities[comparable(to_path(game))] = long_form;
    FileIdentity short_form = long_form;
    short_form.volume &= 0xffff'ffff;
    test_platform.identities[comparable(to_path(share))] = short_form;
    saves_setting(share);
    EXPECT_EQ(find_saves_folder(), fs::path()) << "the share is the game's folder";
}

// A path typed into Varleck.ini is read as Windows reads it: a part's one trailing dot and the
// dots and spaces that end it go, as they did before every path went to Windows whole.
TEST_F(SavesFolderTest, ATypedPathIsReadAsWindowsReadsIt) {
    fs::path saves = make(root / "my saves");
    saves_setting(root / "my saves.");
    EXPECT_EQ(find_saves_folder(), saves);
    fs::path chosen = make(root / "chosen");
    test_platform.profile["varleck.backups"] = (root / "chosen. .").u16string();
    EXPECT_EQ(backups_folder_in_use(data_folder, to_path(saves)).folder, to_path(chosen));
    test_platform.profile["varleck.backups"] =
        (root / "chosen." / "inner").u16string(); // one trailing dot of a part goes
    EXPECT_EQ(backups_folder_in_use(data_folder, to_path(saves)).folder, to_path(chosen / "inner"));
}

// backups= takes a full path of a folder elsewhere, not yet made too; anything else leaves the
// backups in the data folder, and the log says why once for each value.
TEST_F(SavesFolderTest, BackupsGoWhereTheSettingSaysUnlessItOverlapsTheSaves) {
    fs::path saves = make(root / "Saves");
    fs::path data = make(std_path(data_folder)); // for the log
    Path standard = to_path(data / "backups");
    struct Case {
        const char* name;
        std::optional<fs::path> value; // none: no backups= line
        fs::path chosen;               // empty: the data folder's
        std::string logged;
    } cases[] = {
        {"no line", std::nullopt, {}, ""},
        {"an empty value", fs::path(), {}, ""},
        {"elsewhere, not made yet", root / "Elsewhere" / "." / "backups",
         root / "Elsewhere" / "backups", ""},
        {"a relative path", fs::path("backups"), {}, "backups=backups is not a full path"},
        {"inside the saves",
         root / "Saves" / "backups",
         {},
         "lies in the saves folder or holds it"},
        {"around the saves", root, {}, "lies in the saves folder or holds it"},
        {"the saves themselves", saves, {}, "lies in the saves folder or holds it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_platform.profile.erase("varleck.backups");
        if (c.value) test_platform.profile["varleck.backups"] = c.value->u16string();
        std::string before = log_text();
        BackupsFolder in = backups_folder_in_use(data_folder, to_path(saves));
        EXPECT_EQ(in.chosen, !c.chosen.empty());
        EXPECT_EQ(in.folder, c.chosen.empty() ? standard : to_path(c.chosen));
        std::string said = log_text().substr(before.size());
        if (c.logged.empty()) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.logged), std::string::npos) << said;
            EXPECT_NE(said.find(": the backups go into " + utf8_text(standard.native())),
                      std::string::npos)
                << said;
            backups_folder_in_use(data_folder, to_path(saves)); // said once
            EXPECT_EQ(log_text().substr(before.size()), said);
        }
        EXPECT_EQ(in.name_of("2025-03-07_214512"),
                  c.chosen.empty() ? "backups\\2025-03-07_214512"
                                   : utf8_text(to_path(c.chosen / "2025-03-07_214512").native()));
    }
}

} // namespace
