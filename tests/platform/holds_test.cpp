// What holds files and folders, through the real seam: the restore program's lock, a folder
// that a program holds, and the programs that run.

#include "platform/platform.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Holds : ::testing::Test {
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("varleck-holds-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
};

// The lock is held for the rest of this process; its file goes when the process ends.
TEST_F(Holds, ALockIsTakenOnce) {
    std::error_code error;
    ASSERT_TRUE(platform_take_lock(to_path(root / "restore.lock"), error)) << error.value();
    EXPECT_TRUE(fs::exists(root / "restore.lock"));
    EXPECT_EQ(CreateFileW((root / "restore.lock").c_str(), GENERIC_READ, 7, nullptr, OPEN_EXISTING,
                          0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform_take_lock(to_path(root / "restore.lock"), error));
    EXPECT_EQ(error.value(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(platform_take_lock(to_path(root / "another.lock"), error)) << error.value();
    EXPECT_FALSE(platform_take_lock(to_path(root / "missing" / "restore.lock"), error));
    EXPECT_TRUE(platform_is_not_found(error)) << error.value();
}

// Windows keeps a folder that a program holds open without delete sharing (a command prompt's
// current folder, a program that watches it) from being renamed or removed.
TEST_F(Holds, AFolderHeldWithoutDeleteSharingCannotBeDeleted) {
    fs::create_directories(root / "saves");
    std::error_code error;
    EXPECT_TRUE(platform_can_delete(to_path(root / "saves"), error)) << error.value();
    HANDLE holder =
        CreateFileW((root / "saves").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform_can_delete(to_path(root / "saves"), error));
    EXPECT_EQ(error.value(), ERROR_SHARING_VIOLATION);
    CloseHandle(holder);
    EXPECT_TRUE(platform_can_delete(to_path(root / "saves"), error)) << error.value();
    EXPECT_TRUE(fs::is_directory(root / "saves"));
    EXPECT_FALSE(platform_can_delete(to_path(root / "gone"), error));
    EXPECT_TRUE(platform_is_not_found(error)) << error.value();
}

// A program started from here, waiting for its input, runs under its path and file name;
// this process is not among the programs.
TEST_F(Holds, TheRunningProgramsNameAProgramThatRuns) {
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    fs::path command = fs::path(system) / "cmd.exe";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE input_read, input_write;
    ASSERT_TRUE(CreatePipe(&input_read, &input_write, &inherit, 0));
    SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read;
    PROCESS_INFORMATION process{};
    std::wstring line = L"cmd.exe /q";
    ASSERT_TRUE(CreateProcessW(command.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process));
    CloseHandle(input_read);

    std::vector<RunningProgram> programs;
    std::error_code error;
    bool listed = platform_running_programs(programs, error);
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(input_write);
    ASSERT_TRUE(listed) << error.value();
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    bool command_runs = false;
    for (const RunningProgram& program : programs) {
        EXPECT_FALSE(program.file_name.empty());
        EXPECT_NE(lstrcmpiW(program.image.c_str(), own), 0);
        command_runs |= lstrcmpiW(program.file_name.c_str(), L"cmd.exe") == 0 &&
                        lstrcmpiW(program.image.c_str(), command.c_str()) == 0;
    }
    EXPECT_TRUE(command_runs);
}

} // namespace
