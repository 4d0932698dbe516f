// restore.exe's window as a player meets it: whether it waits for Enter before it closes, a
// backup's folder dropped onto the program, the lock of one restore at a time, and a copy
// started where the data folder is not. The test build plays the console's answer, which Wine
// does not give.

#include "harness/harness.h"
#include "restore_scene.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

const std::string close_prompt = "\nPress Enter to close this window.";

// A path as one argument of a command line.
std::wstring in_quotes(const fs::path& path) {
    return L"\"" + path.wstring() + L"\"";
}

// The environment entry by which the test build's console has that many processes: 1 as a
// double-click's or a drop's window, 2 as a terminal's.
std::wstring console_of(int processes) {
    return L"VARLECK_RESTORE_CONSOLE_PROCESSES=" + std::to_wstring(processes);
}

struct RestoreConsole : RestoreScene {
    void SetUp() override {
        play("restore-console-",
             {{"profile.sav", std::string(5000, 'p')}, {"slot 1/game.sav", "first slot"}});
    }
    // Nothing of a restore happened: the saves as the game left them, the one backup, no
    // journal.
    void expect_nothing_changed() const {
        EXPECT_EQ(tree_of(saves), saved);
        EXPECT_EQ(backup_names(), std::vector<std::string>{first});
        EXPECT_FALSE(fs::exists(data / "restoring.txt"));
    }
};

TEST_F(RestoreConsole, WaitsForEnterOnlyInAWindowOfItsOwn) {
    struct Case {
        std::wstring arguments;
        std::string input;
        int processes;
        bool waits;
        uint32_t status;
    } cases[] = {
        // A double-click: it asks which backup, Enter alone quits.
        {L"", "\r\n", 1, true, 1},
        {L"", "\r\n", 2, false, 1},
        // A shortcut or a drop gives arguments, in a window of the program's own still.
        {L"list", "", 1, true, 0},
        {L"list", "", 2, false, 0},
        {wide(first), "no\r\n", 1, true, 1},
        {wide(first), "no\r\n", 2, false, 1},
        {L"a b --no", "", 1, true, 2},
        {L"a b --no", "", 2, false, 2},
        // --yes is for scripts, which read no window.
        {L"2020-01-01_000000 --yes", "", 1, false, 1},
        {L"--yes", "", 1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "restore.exe " << fs::path(c.arguments).string()
                                        << " with " << c.processes << " console processes");
        HeldInputRun held = run_program_holding_input(restore, c.arguments, c.input, close_prompt,
                                                      {console_of(c.processes)});
        EXPECT_EQ(held.run.status, c.status) << held.run.output;
        EXPECT_EQ(held.waited, c.waits) << held.run.output;
        // The prompt comes last, and only where the program waits.
        EXPECT_EQ(held.run.output.ends_with(close_prompt), c.waits) << held.run.output;
        if (!c.waits) {
            EXPECT_EQ(held.run.output.find("Press Enter"), std::string::npos);
        }
    }
    expect_nothing_changed();

    HeldInputRun done = run_program_holding_input(restore, wide(first) + L" --yes", "",
                                                  close_prompt, {console_of(1)});
    EXPECT_EQ(done.run.status, 0u) << done.run.output;
    EXPECT_FALSE(done.waited);
    EXPECT_EQ(tree_of(saves), at_start);
}

TEST_F(RestoreConsole, ADroppedBackupFolderIsRestoredAfterTheQuestions) {
    // However the path names the backups folder: the same folder by another way, and a
    // separator at the end as a terminal's completion adds one.
    fs::path roundabout = data / "backups" / ".." / "backups" / first;
    ASSERT_TRUE(fs::is_directory(roundabout));
    HeldInputRun declined = run_program_holding_input(
        restore, in_quotes(roundabout.wstring() + L"/"), "no\r\n", close_prompt, {console_of(1)});
    EXPECT_EQ(declined.run.status, 1u);
    EXPECT_TRUE(declined.waited);
    EXPECT_NE(declined.run.output.find("Backup " + first + " ("), std::string::npos)
        << declined.run.output;
    // The game saved since the backup: the question says how far back the restore goes.
    EXPECT_NE(declined.run.output.find("Type yes and press Enter to restore (it goes back "),
              std::string::npos)
        << declined.run.output;
    EXPECT_NE(declined.run.output.find("): Nothing was changed."), std::string::npos)
        << declined.run.output;
    expect_nothing_changed();

    HeldInputRun done = run_program_holding_input(restore, in_quotes(backup(first)), "yes\r\n",
                                                  close_prompt, {console_of(1)});
    EXPECT_EQ(done.run.status, 0u) << done.run.output;
    EXPECT_TRUE(done.waited);
    EXPECT_NE(done.run.output.find("Restored. The saves from before are in the backup "),
              std::string::npos)
        << done.run.output;
    EXPECT_EQ(tree_of(saves), at_start);
    EXPECT_EQ(backup_names().size(), 2u);
}

TEST_F(RestoreConsole, AFolderThatIsNoBackupIsRefused) {
    write(folder / "elsewhere" / first / "backup.txt",
          read_file_bytes(backup(first) / "backup.txt"));
    const fs::path refused[] = {
        folder / "elsewhere" / first,           // a folder of the same name, elsewhere
        saves,                                  // the saves folder itself
        data / "backups",                       // the folder of the backups, not one of them
        backup(first) / "saves",                // a folder inside a backup
        backup(first) / "backup.txt",           // a backup's file
        data / "backups" / "2020-01-01_000000", // no folder at all
    };
    const std::string said_after =
        " is not a backup: the backups are the folders in " + (data / "backups").string() + ".\n";
    for (const fs::path& path : refused) {
        ProgramRun run = run_program(restore, in_quotes(path), "yes\r\nyes\r\n");
        EXPECT_EQ(run.status, 1u) << path;
        EXPECT_EQ(run.output, "Not restored: " + path.string() + said_after);
    }
    expect_nothing_changed();
}

TEST_F(RestoreConsole, TheLockSaysWhetherAnotherRestoreHoldsIt) {
    {
        HANDLE lock = CreateFileW((data / "restore.lock").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        HANDLE again = CreateFileW((data / "restore.lock").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ASSERT_EQ(again, INVALID_HANDLE_VALUE);
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        ProgramRun second = run_program(restore, wide(first) + L" --yes");
        CloseHandle(lock);
        EXPECT_EQ(second.status, 1u);
        EXPECT_EQ(second.output, "Not restored: another restore runs: wait until it has ended.\n");
    }
    // Windows' refusals of a folder that this user may not write: access denied (Program
    // Files), and "not found" for a create that controlled folder access blocks.
    for (int error : {5, 2}) {
        SCOPED_TRACE("error " + std::to_string(error));
        ProgramRun refused = run_program(restore, wide(first) + L" --yes", "",
                                         {L"VARLECK_RESTORE_LOCK_ERROR=" + std::to_wstring(error)});
        EXPECT_EQ(refused.status, 1u);
        const std::string said = "Not restored: the Varleck folder " + data.string() +
                                 " cannot be written (error " + std::to_string(error);
        EXPECT_EQ(refused.output.substr(0, said.size()), said) << refused.output;
        EXPECT_TRUE(refused.output.ends_with(
            "): check that your Windows account may write to it (its Properties, Security) and "
            "that the game is not in a folder that Windows protects, such as Program Files; or "
            "put the backup back by hand, as README.txt says under SAVES.\n"))
            << refused.output;
    }
    expect_nothing_changed();
}

// A copy of restore.exe where no game has a data folder: in the download, or where Explorer
// runs a program from inside a zip.
TEST(RestoreConsoleElsewhere, ACopyInsideTheDownloadSaysWhichToRun) {
    fs::path folder = scenario_folder("restore-console-");
    fs::remove_all(folder);
    fs::path unpacked = folder / "Varleck";
    fs::create_directories(unpacked / "lang");
    write(unpacked / "lang" / "template.txt", "; texts\r\n");
    fs::copy_file(binary_folder() / "restore-test.exe", unpacked / "restore.exe");
    const Tree download = tree_of(folder);
    const std::string said =
        "Run the restore.exe in the Varleck folder beside the game, not one inside the "
        "download.\n";

    HeldInputRun clicked =
        run_program_holding_input(unpacked / "restore.exe", L"", "", close_prompt, {console_of(1)});
    EXPECT_EQ(clicked.run.status, 1u);
    EXPECT_TRUE(clicked.waited);
    EXPECT_EQ(clicked.run.output, said + close_prompt);
    for (const wchar_t* arguments : {L"list", L"2020-01-01_000000 --yes"}) {
        ProgramRun run = run_program(unpacked / "restore.exe", arguments, "", {console_of(2)});
        EXPECT_EQ(run.status, 1u);
        EXPECT_EQ(run.output, said);
    }
    EXPECT_EQ(tree_of(folder), download); // no log, no lock, nothing else

    // A Varleck.ini beside it, which the plug-in writes at its first start, makes it the data
    // folder.
    write(unpacked / "Varleck.ini", "[Varleck]\r\n");
    ProgramRun listed = run_program(unpacked / "restore.exe", L"list", "", {console_of(2)});
    EXPECT_EQ(listed.status, 0u);
    EXPECT_EQ(listed.output,
              "There is no complete backup in " + (unpacked / "backups").string() + ".\n");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
