// What the core's tests lean on in the test platform: refusals as Windows gives them, the
// flushes it records, identities a test sets, and the hashed copy on the real disk.

#include "test_paths.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test starts with a fresh test_platform and an empty scratch folder on the real disk, so
// files, recorded flushes and locks from one test are not seen by the next.
struct TestPlatformSeam : ::testing::Test {
    Path root;
    void SetUp() override {
        test_platform = {};
        empty_test_scratch_folder();
        root = test_scratch_folder();
    }
    // The hooks set by the tests capture local variables by reference, so they must not outlive
    // the test that set them.
    void TearDown() override { test_platform = {}; }
    Path write(const std::string& name, const std::string& bytes) {
        Path file = root / Path(name);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned. Binary mode keeps line ends as given.
        std::ofstream(std_path(file), std::ios::binary) << bytes;
        return file;
    }
};

// Each call that a test can refuse changes nothing and fails with the error it was given,
// asked with its name and the path that a test knows it by.
TEST_F(TestPlatformSeam, ARefusedCallChangesNothingAndFailsWithTheError) {
    Path saves = root / Path("saves"), file = write("slot.sav", "save");
    fs::create_directories(std_path(saves));
    struct Case {
        const char* call;
        // The path the hook must be given: the source for a rename or copy, the new file for
        // create_file and take_lock, and for replace_file the file being replaced, not slot.new.
        Path path;
        std::function<bool(std::error_code&)> run;
    } cases[] = {
        {"rename", file,
         [&](std::error_code& error) {
             return platform_rename(file, root / Path("moved.sav"), error);
         }},
        {"remove_file", file,
         [&](std::error_code& error) { return platform_remove_file(file, error); }},
        {"remove_folder", saves,
         [&](std::error_code& error) { return platform_remove_folder(saves, error); }},
        {"copy_file_hashed", file,
         [&](std::error_code& error) {
             FileFacts facts;
             return platform_copy_file_hashed(file, root / Path("copy.sav"), true, facts, error);
         }},
        {"create_file", root / Path("record.txt"),
         [&](std::error_code&) {
             return platform_create_file(root / Path("record.txt"), "r", 1, true);
         }},
        {"replace_file", file,
         [&](std::error_code& error) {
             return platform_replace_file(file, root / Path("slot.new"), "new", 3, error);
         }},
        {"can_delete", saves,
         [&](std::error_code& error) { return platform_can_delete(saves, error); }},
        {"take_lock", root / Path("restore.lock"),
         [&](std::error_code& error) {
             return platform_take_lock(root / Path("restore.lock"), error);
         }},
    };
    // The rounds share one slot.sav and one saves folder without making them again, so each round
    // relies on the refused calls before it having changed nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::vector<std::string> asked;
        Path asked_path;
        // The hook records every question but refuses only the call under test. It is replaced
        // each round because it refers to that round's variables.
        test_platform.refuse = [&](const char* call, const Path& path, std::error_code& error) {
            asked.push_back(call);
            asked_path = path;
            error = {32, std::system_category()};
            return std::string(call) == c.call;
        };
        std::error_code error;
        EXPECT_FALSE(c.run(error));
        // Exactly one entry: the call asks once, and asks under no other name on the way.
        EXPECT_EQ(asked, std::vector<std::string>{c.call});
        EXPECT_EQ(asked_path, c.path);
        // platform_create_file takes no error_code, so there is only its false result to check.
        if (std::string(c.call) != "create_file") {
            EXPECT_EQ(error, std::error_code(32, std::system_category()));
        }
        EXPECT_EQ(file_text(file), "save");
        EXPECT_TRUE(fs::is_directory(std_path(saves)));
        for (const char* made : {"moved.sav", "copy.sav", "record.txt", "slot.new", "restore.lock"})
            EXPECT_FALSE(fs::exists(std_path(root / Path(made)))) << made;
        // The copy and create_file cases ask for a flush, so an empty list shows that the refusal
        // came before it.
        EXPECT_TRUE(test_platform.flushed.empty());
        EXPECT_TRUE(test_platform.locks.empty());
    }
}

// The Windows errors that tests inject read as Windows' own, and none of them is "not there".
TEST_F(TestPlatformSeam, InjectedWindowsErrorsReadAsWindowsOwn) {
    struct Case {
        int number;
        // Null where only the not-found answer matters and the wording is not compared.
        const char* text;
        bool not_found;
    } cases[] = {
        {5, "error 5: Access is denied.", false},
        {32,
         "error 32: The process cannot access the file because it is being used by another "
         "process.",
         false},
        {33,
         "error 33: The process cannot access the file because another process has locked a "
         "portion of the file.",
         false},
        {2, nullptr, true},
        {3, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::error_code error(c.number, std::system_category());
        if (c.text) {
            EXPECT_EQ(platform_error_text(error), c.text);
        }
        EXPECT_EQ(platform_is_not_found(error), c.not_found);
    }
    // The same condition in the generic category must be recognised too, since standard library
    // calls can report it that way.
    EXPECT_TRUE(platform_is_not_found(std::make_error_code(std::errc::no_such_file_or_directory)));
}

TEST_F(TestPlatformSeam, FlushesAreRecordedInOrder) {
    Path file = write("slot.sav", "save");
    FileFacts facts;
    std::error_code error;
    ASSERT_TRUE(platform_copy_file_hashed(file, root / Path("unflushed.sav"), false, facts, error));
    ASSERT_TRUE(platform_copy_file_hashed(file, root / Path("copy.sav"), true, facts, error));
    // Without the last argument no flush is asked for, so plain.txt must be missing from the list,
    // as unflushed.sav is.
    ASSERT_TRUE(platform_create_file(root / Path("plain.txt"), "p", 1));
    ASSERT_TRUE(platform_create_file(root / Path("record.txt"), "r", 1, true));
    ASSERT_TRUE(platform_replace_file(file, root / Path("slot.new"), "new", 3, error));
    // The replacement takes no flush argument and is still recorded, under the name of the
    // replaced file and not of slot.new.
    EXPECT_EQ(test_platform.flushed,
              (std::vector<Path>{root / Path("copy.sav"), root / Path("record.txt"), file}));
}

// The copy reads the source once, after before_copy had its say, and keeps its time.
TEST_F(TestPlatformSeam, TheHashedCopyGivesTheBytesTheirHashAndTheTime) {
    Path file = write("slot.sav", "old");
    auto written = fs::file_time_type::clock::from_sys(
        std::chrono::sys_days{std::chrono::year{2024} / 2 / 29} + std::chrono::hours{13} +
        std::chrono::minutes{14} + std::chrono::seconds{15});
    std::vector<fs::path> before;
    // The hook swaps "old" for "abc" just before the copy. A copy, size or hash made from an
    // earlier read would still show the old bytes.
    test_platform.before_copy = [&](const fs::path& source) {
        before.push_back(source);
        std::ofstream(source, std::ios::binary) << "abc";
        // The time is set after the stream has closed, because writing the bytes would stamp the
        // file with the current time.
        fs::last_write_time(source, written);
    };
    FileFacts facts;
    std::error_code error;
    ASSERT_TRUE(platform_copy_file_hashed(file, root / Path("copy.sav"), false, facts, error))
        << error.message();
    EXPECT_EQ(before, std::vector<fs::path>{std_path(file)});
    EXPECT_EQ(file_text(root / Path("copy.sav")), "abc");
    EXPECT_EQ(facts.size, 3u);
    // Written out as a constant, so a change of hash function shows here. The comparison with
    // read.hash below would still pass if both calls changed together.
    EXPECT_EQ(content_hash_text(facts.hash), "06b05ab6733a618578af5f94892f3950");
    EXPECT_EQ(facts.written, (UtcTime{2024, 2, 29, 13, 14, 15}));
    // Compares the file times themselves, which can be finer than the whole seconds in
    // facts.written.
    EXPECT_EQ(fs::last_write_time(std_path(root / Path("copy.sav"))), written);

    FileFacts read;
    // Reading the finished copy afresh must give the same facts as those gathered while copying.
    ASSERT_TRUE(platform_read_file_facts(root / Path("copy.sav"), read, error));
    EXPECT_EQ(read.hash, facts.hash);
    EXPECT_EQ(read.written, facts.written);
    // Never over what is there; a missing source is not found.
    test_platform.before_copy = nullptr;
    EXPECT_FALSE(platform_copy_file_hashed(file, root / Path("copy.sav"), false, facts, error));
    // The hook has to be gone by now: it writes to the source path, so it would create gone.sav
    // and the copy would find a source.
    EXPECT_FALSE(platform_copy_file_hashed(root / Path("gone.sav"), root / Path("new.sav"), false,
                                           facts, error));
    EXPECT_TRUE(platform_is_not_found(error));
    EXPECT_FALSE(fs::exists(std_path(root / Path("new.sav"))));
}

// Real identities tell folders apart and follow links; a test plays an alias the disk cannot
// make by giving a path another's identity.
TEST_F(TestPlatformSeam, IdentitiesAreRealUnlessATestGivesOne) {
    Path saves = root / Path("saves"), other = root / Path("other");
    fs::create_directories(std_path(saves));
    fs::create_directories(std_path(other));
    FileIdentity of_saves, of_other, of_alias;
    std::error_code error;
    // Both identities are read before any is replaced, so the two folders are known to differ on
    // the disk itself.
    ASSERT_TRUE(platform_file_identity(saves, of_saves, error));
    ASSERT_TRUE(platform_file_identity(other, of_other, error));
    EXPECT_NE(of_saves, of_other);
    EXPECT_FALSE(platform_is_link(saves));
    // The entry is keyed by the comparable form of the path. From here on other answers with the
    // identity of saves, though the disk has not changed.
    test_platform.identities[comparable(other)] = of_saves;
    ASSERT_TRUE(platform_file_identity(other, of_alias, error));
    EXPECT_EQ(of_alias, of_saves);
    // This path has no entry of its own, so the disk is asked and reports it missing.
    EXPECT_FALSE(platform_file_identity(root / Path("gone"), of_alias, error));
    EXPECT_TRUE(platform_is_not_found(error));
}

TEST_F(TestPlatformSeam, ALockIsTakenOnceAndTheProgramsAreNamed) {
    std::error_code error;
    ASSERT_TRUE(platform_take_lock(root / Path("restore.lock"), error));
    EXPECT_TRUE(fs::exists(std_path(root / Path("restore.lock"))));
    // A second take fails even within the same process, with the error 32 that Windows gives for a
    // file in use.
    EXPECT_FALSE(platform_take_lock(root / Path("restore.lock"), error));
    EXPECT_EQ(error, std::error_code(32, std::system_category()));
    test_platform.locks.clear(); // the process that held it ended
    EXPECT_TRUE(platform_take_lock(root / Path("restore.lock"), error));

    test_platform.running_programs = {"C:/Game/game.exe", "C:/Tools/cloud.exe"};
    std::vector<RunningProgram> programs;
    ASSERT_TRUE(platform_running_programs(programs, error));
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].image, Path("C:/Game/game.exe"));
    // The name is the last part of the image path, as wide text.
    EXPECT_EQ(programs[0].file_name, L"game.exe");
    EXPECT_EQ(programs[1].file_name, L"cloud.exe");
}

} // namespace
