/*
 * Checks the plug-in's log by writing lines through log_message and comparing the whole file's
 * text, so a stray or missing byte fails. The fixture gives each test a fake host and a data
 * folder made on disk. Expected stamps come from the fake host's local time, which stays at
 * 2026-12-20 21:05:09 unless a test sets it.
 */
#include "fake_host.h"
#include "host/binding.h"
#include "host/log.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct LogTest : ::testing::Test {
    void SetUp() override {
        install_fake_host({});
        place_data_folder(fake_host_folder() / "Varleck");
        std::filesystem::create_directories(std_path(data_folder));
    }
    // A folder named through log_into would otherwise still take the lines of the next test.
    void TearDown() override { log_into({}); }
    std::string log() { return log_text(); }
};

TEST_F(LogTest, LineIsStampedMessageAndCrLf) {
    test_platform.local_time = {2027, 1, 2, 3, 4, 5};
    log_message("Jason %.1f, warning %d", -30.26, 2);
    EXPECT_EQ(log(), "2027-01-02 03:04:05  Jason -30.3, warning 2\r\n");
}

TEST_F(LogTest, HashesAreSixteenUpperCaseDigits) {
    // The value has 15 significant digits, so the expected leading 0 comes from the padding in
    // %016llX.
    log_message("this game has no function %016llX", 0x079CC8ACD422F8FDull);
    EXPECT_EQ(log(), "2026-12-20 21:05:09  this game has no function 079CC8ACD422F8FD\r\n");
}

TEST_F(LogTest, LinesOfOneSecondKeepCallOrder) {
    log_message("story loaded");
    log_message("no story loaded");
    EXPECT_EQ(log(), "2026-12-20 21:05:09  story loaded\r\n"
                     "2026-12-20 21:05:09  no story loaded\r\n");
}

TEST_F(LogTest, FormatWithoutArgumentsIsWrittenUnchanged) {
    // Even without arguments the format is expanded: %% becomes one %, while a % inside an
    // argument is copied as it is.
    log_message("100%% sure");
    log_message("%s", "50% of it");
    EXPECT_EQ(log(), "2026-12-20 21:05:09  100% sure\r\n2026-12-20 21:05:09  50% of it\r\n");
}

TEST_F(LogTest, MissingFolderDropsTheLine) {
    // remove takes only an empty folder, so this must come before the first logged line.
    std::filesystem::remove(std_path(data_folder));
    log_message("lost");
    EXPECT_FALSE(std::filesystem::exists(std_path(data_folder)));
    use_data_folder({});
    log_message("lost too");
    EXPECT_TRUE(std::filesystem::is_empty(std_path(fake_host_folder())));
}

// A program that is not the plug-in names the log's folder; the data folder is then not the
// log's, until the name is taken back.
TEST_F(LogTest, ANamedFolderTakesTheLogUntilItIsUnnamed) {
    Path data = data_folder;
    Path named = fake_host_folder() / "restore";
    std::filesystem::create_directories(std_path(named));
    log_into(named);
    log_message("named");
    use_data_folder({});
    log_message("without a data folder");
    log_into({});
    // With neither a named folder nor a data folder, this line must show up in neither file below.
    log_message("lost");
    use_data_folder(data);
    log_message("in the data folder");
    EXPECT_EQ(file_text(named / "Varleck.log"),
              "2026-12-20 21:05:09  named\r\n2026-12-20 21:05:09  without a data folder\r\n");
    EXPECT_EQ(log(), "2026-12-20 21:05:09  in the data folder\r\n");
}

TEST_F(LogTest, OverlongMessageIsCutButKeepsItsLineEnd) {
    std::string huge(5000, 'x');
    log_message("%s", huge.c_str());
    // 21 bytes of stamp and spaces, 1000 of the 5000 x's, and CR LF make 1023.
    ASSERT_EQ(log().size(), 1023u);
    EXPECT_EQ(log().substr(log().size() - 3), "x\r\n");
}

} // namespace
