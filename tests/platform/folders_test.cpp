// Folders through the real seam, on real files.

#include "platform/platform.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Folders : ::testing::Test {
    // Each test has a folder of its own, named after the process and the test, so runs side by
    // side do not meet.
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("varleck-folders-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a run that was cut short may have left a folder of the
        // same name.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Runs after a failed ASSERT too, so the folder does not stay behind.
    void TearDown() override { fs::remove_all(root); }
};

// Two calls: the first has to make three levels at once, the second names a folder that is already
// there and must still succeed.
TEST_F(Folders, EveryMissingLevelIsMadeAndAnExistingFolderIsNoError) {
    std::error_code error;
    ASSERT_TRUE(platform_create_folders(to_path(root / "a" / "b" / "c"), error)) << error.message();
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    EXPECT_TRUE(platform_create_folders(to_path(root / "a" / "b"), error)) << error.message();
}

// A file where a folder should be: a clear error, and the file is left as it was.
TEST_F(Folders, AFileInTheWayIsAnError) {
    // The stream is a temporary, closed at the end of this statement, so the 12 bytes are on disk
    // before the calls below.
    std::ofstream(root / "saves") << "not a folder";
    // The file stands once at the last level of the path and once in the middle of it.
    for (const fs::path& folder : {root / "saves", root / "saves" / "below"}) {
        SCOPED_TRACE(folder.string());
        std::error_code error;
        EXPECT_FALSE(platform_create_folders(to_path(folder), error));
        EXPECT_TRUE(error);
    }
    EXPECT_TRUE(fs::is_regular_file(root / "saves"));
    EXPECT_EQ(fs::file_size(root / "saves"), 12u);
}

TEST_F(Folders, NotFoundIsTheSystemsTwoCodes) {
    uint64_t size = 0;
    // Windows tells a missing file in an existing folder from a missing folder on the way, with
    // different codes; both must count as not found.
    std::error_code missing_file, missing_folder;
    EXPECT_FALSE(platform_file_size(to_path(root / "gone.sav"), size, missing_file));
    EXPECT_FALSE(platform_file_size(to_path(root / "gone" / "gone.sav"), size, missing_folder));
    EXPECT_TRUE(platform_is_not_found(missing_file)) << missing_file.value();
    EXPECT_TRUE(platform_is_not_found(missing_folder)) << missing_folder.value();
    // A refused access says nothing about whether the file is there, so it must not count as not
    // found.
    EXPECT_FALSE(
        platform_is_not_found(std::error_code(ERROR_ACCESS_DENIED, std::system_category())));
}

// A read-only save, and its copy in a backup, which keeps the mark: removed all the same.
TEST_F(Folders, AReadOnlyFileIsRemoved) {
    fs::path file = root / "slot.sav";
    std::ofstream(file) << "save";
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    // Makes sure the mark took hold. Windows refuses to delete a read-only file by a plain
    // DeleteFile, and without the mark the test would show nothing.
    ASSERT_NE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    std::error_code error;
    EXPECT_TRUE(platform_remove_file(to_path(file), error)) << error.value();
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
