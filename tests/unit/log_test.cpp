#include "fake_host.h"
#include "host/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <vector>

namespace {

struct LogTest : ::testing::Test {
    void SetUp() override {
        install_fake_host({});
        data_folder = "C:/Game/Varleck";
        test_platform.folders[data_folder] = true;
    }
    std::string& log() { return test_platform.files[data_folder / "Varleck.log"]; }
};

TEST_F(LogTest, LineIsStampedMessageAndCrLf) {
    test_platform.local_time = {2027, 1, 2, 3, 4, 5};
    log_message("Jason %.1f, warning %d", -30.26, 2);
    EXPECT_EQ(log(), "2027-01-02 03:04:05  Jason -30.3, warning 2\r\n");
}

TEST_F(LogTest, HashesAreSixteenUpperCaseDigits) {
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
    log_message("100%% sure");
    log_message("%s", "50% of it");
    EXPECT_EQ(log(), "2026-12-20 21:05:09  100% sure\r\n2026-12-20 21:05:09  50% of it\r\n");
}

TEST_F(LogTest, MissingFolderDropsTheLine) {
    test_platform.folders[data_folder] = false;
    log_message("lost");
    EXPECT_TRUE(test_platform.files.empty());
    data_folder.clear();
    log_message("lost too");
    EXPECT_TRUE(test_platform.files.empty());
}

TEST_F(LogTest, OverlongMessageIsCutButKeepsItsLineEnd) {
    std::string huge(5000, 'x');
    log_message("%s", huge.c_str());
    ASSERT_EQ(log().size(), 1023u);
    EXPECT_EQ(log().substr(log().size() - 3), "x\r\n");
}

} // namespace

// Numbers come out as the C library's "%.Nf" writes them in the "C" locale, ties and all,
// without asking the library (whose locale another module may switch).
TEST(DecimalText, WritesWhatPrintfWritesInTheCLocale) {
    std::vector<double> values = {0.0,   -0.0,   0.05,   -0.05,  0.25,   0.35,  -0.25,
                                  2.5,   3.5,    -42.5,  -42.25, 99.95,  100.0, -100.0,
                                  1e6,   0.5,    -0.5,   1.5,    0.125,  0.375, -0.04,
                                  40.45, 39.999, 1234.5, -0.6,   -101.0, 9.05,  1e12 + 0.5};
    // Every float on a score's scale in steps of 1/64 (many exact ties), and a spread of
    // others with long binary fractions.
    for (int i = -101 * 64; i <= 101 * 64; ++i) values.push_back(i / 64.0);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<float>(-101.0 + 202.0 * ((i * 7919) % 20000) / 20000.0));
    for (double value : values) {
        for (int decimals = 0; decimals <= 3; ++decimals) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            ASSERT_STREQ(decimal_text(value, decimals).text, expected)
                << value << " with " << decimals;
        }
    }
    EXPECT_STREQ(decimal_text(std::numeric_limits<double>::infinity(), 1).text, "inf");
    EXPECT_STREQ(decimal_text(-std::numeric_limits<double>::infinity(), 0).text, "-inf");
    EXPECT_STREQ(decimal_text(std::numeric_limits<double>::quiet_NaN(), 1).text, "nan");
}
