// restore.exe as a player runs it: the stand-in game, a program of its own, makes the first
// backup through the real plug-in and saves; restore.exe, in the data folder, puts the backup
// back, refuses what it must, and survives a kill at any of its changes to the disk.

#include "harness/harness.h"
#include "harness/unix_side.h"
#include "restore_scene.h"

#include <gtest/gtest.h>

#include <chrono>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
// A game folder with saves in three folders, played once by the stand-in game.
struct RestoreProgram : RestoreScene {
    void SetUp() override {
        play("restore-", {{"profile.sav", std::string(5000, 'p')},
                          {"slot 1/game.sav", std::string(70000, 'g')},
                          {"slot 2/deep/game.sav", "second slot"},
                          {"slot 2/deep/photo.jpg", std::string(3000, 'j')},
                          {"settings/options.cfg", "vsync=1"}});
    }
    std::string record(const std::string& name) const {
        return read_file_bytes(backup(name) / "backup.txt");
    }
    // A backup whose record says it is complete holds this tree.
    bool checked_backup_holds(const Tree& tree) const {
        for (const std::string& name : backup_names())
            if (record(name).find("\r\ncomplete: yes\r\n") != std::string::npos &&
                tree_of(backup(name) / "saves") == tree)
                return true;
        return false;
    }
    ProgramRun run(const std::wstring& arguments, const std::string& input = "",
                   const std::vector<std::wstring>& environment = {}) {
        return run_program(restore, arguments, input, environment);
    }
    void rewrite_record(const std::string& from, const std::string& to) {
        std::string text = record(first);
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        write(backup(first) / "backup.txt", text);
    }
    // Runs restore.exe with `arguments`, killed at its first, second, ... change to the disk
    // while the saves are `now`, until it makes fewer; after each kill, runs it again. After
    // the kill the saves of now and the first backup's are whole, in their place or in a
    // checked backup; after the run again the saves are `restored`, the saves of now are in a
    // checked backup, and nothing of the restore is left. With `during`, the game writes that
    // save (a path below the saves folder) while the restore copies the backup beside: the
    // saves of now are then those with it, and it is never lost.
    void kill_at_each_change(const std::wstring& arguments, const Tree& now, const Tree& restored,
                             const std::string& during = "") {
        int kills = 0;
        std::set<std::string> outcomes;
        Tree now_and_during = now;
        if (!during.empty()) now_and_during[during] = "saved during the restore";
        auto saves_of_now_kept = [&] {
            return checked_backup_holds(now) || checked_backup_holds(now_and_during);
        };
        for (int at = 1; at < 400; ++at) {
            SCOPED_TRACE("killed at change " + std::to_string(at));
            for (const std::string& name : backup_names())
                if (name != first) fs::remove_all(backup(name));
            for (const char* leftover : {"saves", "saves.varleck-new", "saves.varleck-old"})
                fs::remove_all(folder / leftover);
            fs::remove(data / "restoring.txt");
            for (const auto& [path, bytes] : now) write(saves / path, bytes);
            ASSERT_EQ(tree_of(saves), now);

            std::vector<std::wstring> environment = {L"VARLECK_RESTORE_KILL_AT=" +
                                                     std::to_wstring(at)};
            if (!during.empty())
                environment.push_back(L"VARLECK_RESTORE_SAVE_DURING=" +
                                      (saves / during).make_preferred().wstring());
            ProgramRun killed = run(arguments, "", environment);
            if (killed.status == 0) break; // the whole restore makes fewer changes
            ASSERT_EQ(killed.status, 99u) << killed.output;
            ++kills;
            // In their place, set aside beside it after the swap, or in a checked backup.
            Tree left = tree_of(saves), aside = tree_of(folder / "saves.varleck-old");
            EXPECT_TRUE(left == now || left == now_and_during || aside == now ||
                        aside == now_and_during || saves_of_now_kept());
            EXPECT_TRUE(checked_backup_holds(at_start));
            bool written = left.count(during) || aside.count(during) ||
                           tree_of(folder / "saves.varleck-new").count(during);

            ProgramRun again = run(arguments);
            ASSERT_EQ(again.status, 0u) << again.output;
            if (again.output.find("was rolled back") != std::string::npos)
                outcomes.insert("rolled back");
            if (again.output.find("was finished now") != std::string::npos)
                outcomes.insert("finished");
            EXPECT_EQ(tree_of(saves), restored);
            EXPECT_TRUE(written ? checked_backup_holds(now_and_during) : saves_of_now_kept());
            // Into the backup of before, with nothing of ours left there, and no backup of
            // its own.
            for (const std::string& name : backup_names()) {
                EXPECT_EQ(record(name).find("note: saves found in the folder"), std::string::npos)
                    << name;
                for (const auto& [path, bytes] : tree_of(backup(name) / "saves"))
                    EXPECT_FALSE(path.ends_with(".varleck-new")) << name << ": " << path;
            }
            EXPECT_FALSE(fs::exists(folder / "saves.varleck-new"));
            EXPECT_FALSE(fs::exists(folder / "saves.varleck-old"));
            EXPECT_FALSE(fs::exists(data / "restoring.txt"));
        }
        EXPECT_GE(kills, 20);
        EXPECT_EQ(outcomes, (std::set<std::string>{"finished", "rolled back"}));
        std::printf("restore killed at %d points\n", kills);
    }
    std::string last_log_message() const {
        std::vector<std::string> lines = log_messages(read_file_bytes(data / "Varleck.log"));
        return lines.empty() ? "" : lines.back();
    }
};

// backups= names a folder of the player's choice, which the plug-in and restore.exe both use,
// and which the log and the program name by its full path; a folder in the saves folder is
// refused by both, and the backups stay in the data folder.
struct BackupsElsewhere : RestoreScene {
    const Tree start{{"profile.sav", std::string(5000, 'p')}, {"slot/game.sav", "g"}};
    std::string log() const { return read_file_bytes(data / "Varleck.log"); }
};

TEST_F(BackupsElsewhere, BothProgramsUseTheFolderThatBackupsNames) {
    play("elsewhere-", start, "my backups");
    EXPECT_FALSE(fs::exists(data / "backups"));
    EXPECT_NE(log().find("  saves copied to " + (backups / first).string() + "\r\n"),
              std::string::npos)
        << log();
    ProgramRun list = run_program(restore, L"list");
    EXPECT_NE(list.output.find(" 1. " + first + "  "), std::string::npos) << list.output;

    ProgramRun done = run_program(restore, wide(first) + L" --yes");
    ASSERT_EQ(done.status, 0u) << done.output;
    EXPECT_EQ(tree_of(saves), at_start);
    std::vector<std::string> names = backup_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(tree_of(backup(names[1]) / "saves"), saved);
    std::vector<std::string> lines = log_messages(log());
    EXPECT_EQ(lines.back(), "restored " + (backups / first).string() + " into " + saves.string() +
                                "; the saves before it are in " + (backups / names[1]).string());
    EXPECT_FALSE(fs::exists(data / "backups"));
}

TEST_F(BackupsElsewhere, AFolderInTheSavesFolderIsRefusedByBoth) {
    play("inside-", start, "saves\\backups", false);
    EXPECT_FALSE(fs::exists(saves / "backups"));
    std::string refused = "backups=" + (folder / "saves\\backups").string() +
                          " lies in the saves folder or holds it: the backups go into " +
                          (data / "backups").string();
    EXPECT_NE(log().find(refused), std::string::npos) << log();
    ProgramRun done = run_program(restore, wide(first) + L" --yes");
    ASSERT_EQ(done.status, 0u) << done.output;
    EXPECT_EQ(tree_of(saves), at_start);
    EXPECT_EQ(backup_names().size(), 2u);
    EXPECT_FALSE(fs::exists(saves / "backups"));
}

// Wherever the game keeps its saves, restore.exe finds them, and the backups, as the plug-in
// does: from the game's folder, the one that holds the data folder. The plug-in runs in a copy
// of the stand-in game in the game's folder, the program that runs there; what each program
// says of the saves folder and the backups is compared.
TEST(FoundSaves, RestoreFindsWhatThePluginFound) {
    namespace fs = std::filesystem;
    struct Layout {
        const char* name;
        const char* saves;         // below the test's folder
        const char* local_appdata; // below the test's folder, or null
        const char* backups;       // backups=, below the test's folder, or null
    } layouts[] = {
        {"above-the-game", "data/7952987A/saves", nullptr, nullptr},
        {"in-the-application-data", "local/ViceGame/data/7952987A/saves", "local", nullptr},
        {"backups-refused", "data/7952987A/saves", nullptr, "data/7952987A/saves/backups"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        fs::path folder = scenario_folder(std::string("found-") + layout.name + "-");
        fs::remove_all(folder);
        fs::path game = folder / "bin", data = game / "Varleck";
        fs::path saves = (folder / layout.saves).make_preferred();
        const Tree start{{"profile.sav", std::string(5000, 'p')}, {"slot/game.sav", "g"}};
        for (const auto& [path, bytes] : start) write(saves / path, bytes);
        fs::create_directories(game);
        fs::copy_file(binary_folder() / "stand_in_game.exe", game / "stand_in_game.exe");
        std::vector<std::wstring> environment = {L"VARLECK_BINARY_FOLDER=" +
                                                 binary_folder().wstring()};
        if (layout.local_appdata)
            environment.push_back(L"LOCALAPPDATA=" +
                                  (folder / layout.local_appdata).make_preferred().wstring());
        std::wstring arguments = L"find \"" + game.wstring() + L"\" \"" + saves.wstring() + L"\"";
        if (layout.backups)
            arguments += L" \"" + (folder / layout.backups).make_preferred().wstring() + L"\"";
        ProgramRun played = run_program(game / "stand_in_game.exe", arguments, "", environment);
        ASSERT_EQ(played.status, 0u) << played.output;
        std::vector<std::string> log = log_messages(read_file_bytes(data / "Varleck.log"));
        ASSERT_EQ(std::count(log.begin(), log.end(), "saves folder: " + saves.string()), 1)
            << testing::PrintToString(log);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data / "backups"))
            names.push_back(entry.path().filename().string());
        ASSERT_EQ(names.size(), 1u);

        fs::copy_file(binary_folder() / "restore-test.exe", data / "restore.exe");
        ProgramRun list = run_program(data / "restore.exe", L"list", "", environment);
        EXPECT_NE(list.output.find(" 1. " + names[0] + "  "), std::string::npos) << list.output;
        EXPECT_EQ(list.output.find("(for "), std::string::npos) << list.output;
        ProgramRun done =
            run_program(data / "restore.exe", wide(names[0]) + L" --yes", "", environment);
        ASSERT_EQ(done.status, 0u) << done.output;
        EXPECT_EQ(tree_of(saves), start);
        log = log_messages(read_file_bytes(data / "Varleck.log"));
        EXPECT_EQ(
            log.back().rfind("restored backups\\" + names[0] + " into " + saves.string() + "; ", 0),
            0u)
            << log.back();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

TEST_F(RestoreProgram, PutsTheFirstBackupBackByteForByte) {
    EXPECT_NE(record(first).find("\r\ngame: "), std::string::npos);
    EXPECT_NE(record(first).find("stand_in_game.exe\r\n"), std::string::npos) << record(first);

    ProgramRun list = run(L"list");
    EXPECT_EQ(list.status, 0u);
    EXPECT_EQ(std::count(list.output.begin(), list.output.end(), '\n'), 1) << list.output;
    EXPECT_NE(list.output.find(" 1. " + first + "  "), std::string::npos) << list.output;
    EXPECT_NE(list.output.find(", 5 files, 0.1 MB  Jason "), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("  (from before the first change)\n"), std::string::npos);

    ProgramRun done = run(wide(first) + L" --yes");
    ASSERT_EQ(done.status, 0u) << done.output;
    EXPECT_EQ(tree_of(saves), at_start);
    std::vector<std::string> names = backup_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(tree_of(backup(names[1]) / "saves"), saved);
    EXPECT_NE(record(names[1]).find("\r\nnote: made before restoring " + first + "\r\n"),
              std::string::npos);
    EXPECT_NE(done.output.find("Restored. The saves from before are in the backup " + names[1]),
              std::string::npos)
        << done.output;
    EXPECT_EQ(last_log_message(), "restored backups\\" + first + " into " + saves.string() +
                                      "; the saves before it are in backups\\" + names[1]);
    // Nothing of the restore is left beside the saves.
    EXPECT_FALSE(fs::exists(folder / "saves.varleck-new"));
    EXPECT_FALSE(fs::exists(folder / "saves.varleck-old"));
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
}

TEST_F(RestoreProgram, ADoubleClickAsksWhichAndForYes) {
    ProgramRun declined = run(L"", "1\r\nno\r\n\r\n");
    EXPECT_EQ(declined.status, 1u);
    EXPECT_NE(declined.output.find("  1. newer now: profile.sav (now "), std::string::npos)
        << declined.output;
    EXPECT_NE(declined.output.find("Type yes to restore all of it (it goes back "),
              std::string::npos)
        << declined.output;
    EXPECT_NE(declined.output.find("), or the numbers of the files to restore (for example 1 3), "
                                   "or lock, unlock, or label and a text: Nothing was changed."),
              std::string::npos)
        << declined.output;
    EXPECT_EQ(tree_of(saves), saved);

    // The same question takes a mark instead.
    ProgramRun labelled = run(L"", "1\r\nlabel before the heist\r\n\r\n");
    EXPECT_EQ(labelled.status, 0u) << labelled.output;
    EXPECT_NE(record(first).find("\r\nlabel: before the heist\r\n"), std::string::npos);
    EXPECT_EQ(tree_of(saves), saved);

    ProgramRun wrong = run(L"", "7\r\n\r\n\r\n");
    EXPECT_EQ(wrong.status, 1u);
    EXPECT_NE(wrong.output.find("There is no backup number 7."), std::string::npos);

    ProgramRun done = run(L"", "1\r\nyes\r\n\r\n");
    EXPECT_EQ(done.status, 0u) << done.output;
    EXPECT_NE(done.output.find("Press Enter to close this window."), std::string::npos);
    EXPECT_EQ(tree_of(saves), at_start);
}

// A program that runs until it is let go: the stand-in game, waiting on its input.
struct WaitingProgram {
    HANDLE input = nullptr;
    PROCESS_INFORMATION process{};
    bool started = false;
    explicit WaitingProgram(const fs::path& program) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read_end;
        CreatePipe(&read_end, &input, &inherit, 0);
        SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = read_end;
        std::wstring command = L"\"" + program.wstring() + L"\" wait";
        started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &process);
        CloseHandle(read_end);
    }
    ~WaitingProgram() {
        CloseHandle(input); // the program ends
        if (!started) return;
        WaitForSingleObject(process.hProcess, 30'000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
};

// Any program from the game's folder may be the game, moved or renamed there: a copy of the
// stand-in game under another name in a folder of the game's folder.
// Lock, unlock and label change one line of the record, every other byte kept, and the list
// shows them; they work while the game runs.
TEST_F(RestoreProgram, MarksChangeOneLineOfTheRecord) {
    std::string before = record(first);
    WaitingProgram game(binary_folder() / "stand_in_game.exe"); // the game runs
    ASSERT_TRUE(game.started);
    struct Case {
        std::wstring arguments;
        unsigned status;
        std::string said;
        std::string line; // in the record afterwards, or "" for the record as it was
    } cases[] = {
        {L"lock " + wide(first), 0,
         "Locked: backups\\" + first +
             " stays until you unlock it, and keep backups does not count it.\n",
         "\r\nlocked: yes\r\n"},
        {L"label " + wide(first) + L" before the \x0431\x043E\x0441\x0441", 0,
         "Labelled: backups\\" + first + " is \"before the \xD0\xB1\xD0\xBE\xD1\x81\xD1\x81\".\n",
         "\r\nlocked: yes\r\nlabel: before the \xD0\xB1\xD0\xBE\xD1\x81\xD1\x81\r\n"},
        {L"label " + wide(first) + L" " + std::wstring(101, L'x'), 1,
         "Not changed: a label is one line of at most 100 characters, with no control "
         "character.\n",
         ""},
        {L"label " + wide(first) + L" a bell\x07 and a delete\x7f", 1,
         "Not changed: a label is one line of at most 100 characters, with no control "
         "character.\n",
         ""},
        {L"unlock " + wide(first), 0,
         "Unlocked: backups\\" + first +
             ". It stays all the same: it holds the saves from before the first change.\n",
         ""},
        {L"label " + wide(first), 0, "The label of backups\\" + first + " is taken out.\n", ""},
        {L"lock nothing-of-that-name", 1, "Not changed: there is no backup nothing-of-that-name",
         ""},
    };
    for (const Case& c : cases) {
        std::string was = record(first);
        ProgramRun done = run(c.arguments);
        EXPECT_EQ(done.status, c.status) << done.output;
        EXPECT_NE(done.output.find(c.said), std::string::npos) << done.output;
        if (!c.line.empty()) {
            EXPECT_NE(record(first).find(c.line), std::string::npos) << record(first);
        } else if (c.status != 0) {
            EXPECT_EQ(record(first), was);
        }
    }
    EXPECT_EQ(record(first), before); // lock, label, unlock, unlabel: as it was, byte for byte

    run(L"lock " + wide(first));
    run(L"label " + wide(first) + L" mine");
    ProgramRun list = run(L"list");
    EXPECT_NE(list.output.find("  (from before the first change)  [locked]  \"mine\"\n"),
              std::string::npos)
        << list.output;

    // A record that the reader refuses is left as it is.
    rewrite_record("\r\ncomplete: yes\r\n", "\r\ncomplete: perhaps\r\n");
    std::string broken = record(first);
    ProgramRun refused = run(L"unlock " + wide(first));
    EXPECT_EQ(refused.status, 1u);
    EXPECT_NE(refused.output.find("is not sound"), std::string::npos) << refused.output;
    EXPECT_EQ(record(first), broken);
}

TEST_F(RestoreProgram, ABackupNamedLikeACommandIsReachedAfterTwoDashes) {
    std::filesystem::rename(backup(first), backup("lock"));
    ProgramRun usage = run(L"lock");
    EXPECT_EQ(usage.status, 2u);
    ProgramRun done = run(L"-- lock --yes");
    EXPECT_EQ(done.status, 0u) << done.output;
    EXPECT_EQ(tree_of(saves), at_start);
}

// Before it asks, the program says what the restore would change: each file newer or older
// now than in the backup, only now, or only in the backup, in that order; and how far back a
// restore goes when the saves there now are newer.
TEST_F(RestoreProgram, APreviewSaysWhatTheRestoreChanges) {
    ASSERT_EQ(run(wide(first) + L" --yes").status, 0u); // the saves as the backup holds them
    ProgramRun same = run(wide(first) + L" --yes");
    EXPECT_EQ(same.status, 0u) << same.output;
    EXPECT_NE(
        same.output.find("The saves there now are the same as this backup: nothing to restore.\n"),
        std::string::npos)
        << same.output;
    size_t made = backup_names().size();

    write(saves / "profile.sav", std::string(5001, 'n')); // newer now
    write(saves / "settings" / "options.cfg", "vsync=0"); // older now, below
    fs::last_write_time(saves / "settings" / "options.cfg",
                        fs::last_write_time(saves / "profile.sav") - std::chrono::hours(24 * 400));
    write(saves / "new.sav", "only now");                // only now
    fs::remove(saves / "slot 2" / "deep" / "photo.jpg"); // only in the backup
    ProgramRun asked = run(wide(first), "no\r\n");
    EXPECT_EQ(asked.status, 1u);
    const std::string& out = asked.output;
    size_t newer = out.find("  newer now: profile.sav (now ");
    size_t older = out.find("  older now: settings\\options.cfg (now ");
    size_t only_now = out.find("  only now: new.sav\n");
    size_t only_backup = out.find("  only in the backup: slot 2\\deep\\photo.jpg\n");
    EXPECT_NE(newer, std::string::npos) << out;
    EXPECT_LT(newer, older) << out;
    EXPECT_LT(older, only_now) << out;
    EXPECT_LT(only_now, only_backup) << out;
    EXPECT_NE(out.find(", in the backup "), std::string::npos) << out;
    EXPECT_NE(out.find("The saves there now are newer than this backup.\n"), std::string::npos);
    EXPECT_NE(out.find("Type yes and press Enter to restore (it goes back "), std::string::npos)
        << out;
    EXPECT_EQ(backup_names().size(), made); // asked, and nothing changed

    ProgramRun done = run(wide(first) + L" --yes");
    EXPECT_EQ(done.status, 0u) << done.output;
    EXPECT_NE(done.output.find("  only now: new.sav\n"), std::string::npos) << done.output;
    EXPECT_EQ(tree_of(saves), at_start);
}

// `restore.exe NAME PATH...` puts back only those files, after the backup of now took the
// saves as they are; every other file of the saves folder stays, byte for byte and with its
// time. A path is written as the preview writes it, "/" for "\\" and in any case.
TEST_F(RestoreProgram, OnlyTheNamedFilesGoBack) {
    write(saves / "slot 1" / "game.sav", "saved again");     // newer now
    fs::remove(saves / "settings" / "options.cfg");          // only in the backup
    write(saves / "new.sav", "only now");                    // stays
    fs::path kept = saves / "slot 2" / "deep" / "photo.jpg"; // the same now, and stays
    fs::last_write_time(kept, fs::last_write_time(kept) - std::chrono::hours(24));
    const auto kept_time = fs::last_write_time(kept);
    const Tree now = tree_of(saves);
    ASSERT_NE(now.at("slot 1/game.sav"), at_start.at("slot 1/game.sav"));

    ProgramRun asked = run(wide(first) + L" \"Slot 1/GAME.sav\"", "no\r\n");
    EXPECT_EQ(asked.status, 1u);
    EXPECT_NE(asked.output.find("From backup " + first + " ("), std::string::npos) << asked.output;
    EXPECT_NE(asked.output.find("), 1 file goes back into " + saves.string() +
                                "; every other file there stays as it is.\n"),
              std::string::npos)
        << asked.output;
    // The preview names the file asked for alone.
    EXPECT_NE(asked.output.find("  newer now: slot 1\\game.sav (now "), std::string::npos)
        << asked.output;
    EXPECT_EQ(asked.output.find("profile.sav"), std::string::npos) << asked.output;
    EXPECT_EQ(asked.output.find("only now"), std::string::npos) << asked.output;
    EXPECT_EQ(tree_of(saves), now);

    ProgramRun done = run(wide(first) + L" \"Slot 1/GAME.sav\" --yes");
    ASSERT_EQ(done.status, 0u) << done.output;
    Tree expected = now;
    expected["slot 1/game.sav"] = at_start.at("slot 1/game.sav");
    EXPECT_EQ(tree_of(saves), expected);
    EXPECT_EQ(fs::last_write_time(kept), kept_time);
    std::vector<std::string> names = backup_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(tree_of(backup(names[1]) / "saves"), now); // the one of now, as it was
    EXPECT_NE(record(names[1]).find("\r\nnote: made before restoring " + first + "\r\n"),
              std::string::npos);
    EXPECT_NE(done.output.find("Restored slot 1\\game.sav; every other file is as it was. The "
                               "saves from before are in the backup " +
                               names[1] + ".\n"),
              std::string::npos)
        << done.output;
    EXPECT_EQ(last_log_message(), "restored slot 1\\game.sav of backups\\" + first + " into " +
                                      saves.string() +
                                      ", every other file as it was; the saves before it are in "
                                      "backups\\" +
                                      names[1]);
    EXPECT_FALSE(fs::exists(folder / "saves.varleck-new"));
    EXPECT_FALSE(fs::exists(folder / "saves.varleck-old"));
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));

    // Two at once, one of them gone from the saves folder; one that is the same now again says
    // so and changes nothing.
    ProgramRun two = run(wide(first) + L" settings\\options.cfg profile.sav --yes");
    ASSERT_EQ(two.status, 0u) << two.output;
    expected["settings/options.cfg"] = at_start.at("settings/options.cfg");
    expected["profile.sav"] = at_start.at("profile.sav");
    EXPECT_EQ(tree_of(saves), expected);
    EXPECT_NE(two.output.find("Restored profile.sav and settings\\options.cfg; every other "),
              std::string::npos)
        << two.output;
    ProgramRun same = run(wide(first) + L" profile.sav --yes");
    EXPECT_EQ(same.status, 0u) << same.output;
    EXPECT_EQ(same.output,
              "The files named are the same there now as in this backup: nothing to restore.\n");
    EXPECT_EQ(backup_names().size(), 3u);
}

// A path that the backup does not hold is refused by its name before anything changes, and
// so is the restore of a backup that is not there.
TEST_F(RestoreProgram, AFileThatIsNotInTheBackupIsRefused) {
    struct Case {
        std::wstring arguments;
        std::string said;
    } cases[] = {
        {wide(first) + L" slot\\game.sav --yes",
         "Not restored: slot\\game.sav is not in the backup " + first + ".\n"},
        {wide(first) + L" profile.sav \"slot 9/game.sav\"",
         "Not restored: slot 9/game.sav is not in the backup " + first + ".\n"},
        // A folder of the backup is no file of it.
        {wide(first) + L" \"slot 1\" --yes",
         "Not restored: slot 1 is not in the backup " + first + ".\n"},
        {L"2020-01-01_000000 profile.sav --yes",
         "Not restored: there is no backup 2020-01-01_000000 in " + backups.string() + ".\n"},
    };
    for (const Case& c : cases) {
        ProgramRun refused = run(c.arguments, "yes\r\n");
        EXPECT_EQ(refused.status, 1u) << refused.output;
        EXPECT_EQ(refused.output, c.said);
    }
    EXPECT_EQ(last_log_message(), "restore of backups\\2020-01-01_000000 refused: there is no "
                                  "backup 2020-01-01_000000 in " +
                                      backups.string());
    EXPECT_EQ(tree_of(saves), saved);
    EXPECT_EQ(backup_names(), std::vector<std::string>{first});
    EXPECT_FALSE(fs::exists(data / "restoring.txt"));
}

// A double-click numbers the preview's lines of the files that the backup holds; the numbers
// answered restore those files alone, and a number of no line changes nothing.
TEST_F(RestoreProgram, ADoubleClickRestoresTheFilesOfTheNumbersAnswered) {
    write(saves / "slot 1" / "game.sav", "saved again"); // newer now, as profile.sav is
    fs::remove(saves / "settings" / "options.cfg");      // only in the backup: number 3
    write(saves / "new.sav", "only now");                // not numbered
    const Tree now = tree_of(saves);

    ProgramRun wrong = run(L"", "1\r\n1 9\r\n\r\n");
    EXPECT_EQ(wrong.status, 1u);
    const std::string& out = wrong.output;
    EXPECT_NE(out.find("\n  only now: new.sav\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  3. only in the backup: settings\\options.cfg\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("There is no file number 9. Nothing was changed.\n"), std::string::npos)
        << out;
    EXPECT_EQ(tree_of(saves), now);
    EXPECT_EQ(backup_names(), std::vector<std::string>{first});

    // Line 1 is one of the two newer files, in the record's order.
    const std::string one = "\n  1. newer now: ";
    size_t at = out.find(one);
    ASSERT_NE(at, std::string::npos) << out;
    at += one.size();
    std::string first_line = out.substr(at, out.find(" (now ", at) - at);
    ASSERT_TRUE(first_line == "profile.sav" || first_line == "slot 1\\game.sav") << first_line;
    EXPECT_NE(
        out.find("\n  2. newer now: " +
                 std::string(first_line == "profile.sav" ? "slot 1\\game.sav" : "profile.sav")),
        std::string::npos)
        << out;

    ProgramRun done = run(L"", "1\r\n1 3\r\n\r\n");
    ASSERT_EQ(done.status, 0u) << done.output;
    Tree expected = now;
    std::string restored = first_line == "profile.sav" ? "profile.sav" : "slot 1/game.sav";
    expected[restored] = at_start.at(restored);
    expected["settings/options.cfg"] = at_start.at("settings/options.cfg");
    EXPECT_EQ(tree_of(saves), expected);
    EXPECT_NE(done.output.find("Restored " + first_line +
                               " and settings\\options.cfg; every other file is as it was."),
              std::string::npos)
        << done.output;
    std::vector<std::string> names = backup_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(tree_of(backup(names[1]) / "saves"), now);
}

TEST_F(RestoreProgram, TheGameUnderAnotherNameIsSeen) {
    fs::path renamed = folder / "bin" / "Renamed Game.exe";
    fs::create_directories(renamed.parent_path());
    fs::copy_file(binary_folder() / "stand_in_game.exe", renamed);
    {
        WaitingProgram game(renamed);
        ASSERT_TRUE(game.started);
        ProgramRun refused = run(wide(first) + L" --yes");
        EXPECT_EQ(refused.status, 1u);
        EXPECT_EQ(refused.output, "Not restored: the game runs: close Renamed Game.exe first.\n");
    }
    EXPECT_EQ(tree_of(saves), saved);
    EXPECT_EQ(run(wide(first) + L" --yes").status, 0u);
}

TEST_F(RestoreProgram, RefusesAndChangesNothing) {
    // The game that made the backup runs: the stand-in game's own program, waiting.
    {
        WaitingProgram game(binary_folder() / "stand_in_game.exe");
        ASSERT_TRUE(game.started);
        ProgramRun refused = run(wide(first) + L" --yes");
        EXPECT_EQ(refused.status, 1u);
        EXPECT_EQ(refused.output, "Not restored: the game runs: close stand_in_game.exe first.\n");
    }
    EXPECT_EQ(last_log_message(), "restore of backups\\" + first +
                                      " refused: the game runs: close stand_in_game.exe first");

    std::string sound = record(first);
    struct Case {
        std::function<void()> spoil;
        std::string said;
    } cases[] = {
        {[&] { rewrite_record("complete: yes", "complete: no\r\nreason: test"); },
         "is not complete: test"},
        {[&] { fs::remove(backup(first) / "saves" / "settings" / "options.cfg"); },
         "a file of the backup is missing: settings\\options.cfg"},
        {[&] { write(backup(first) / "saves" / "profile.sav", "short"); },
         "has another size than its record says: profile.sav"},
        {[&] { write(backup(first) / "saves" / "profile.sav", std::string(5000, 'q')); },
         "backups\\" + first + "\\saves\\profile.sav has changed since it was backed up"},
        {[&] { rewrite_record(" profile.sav\r\n", " ..\\..\\profile.sav\r\n"); },
         "names a file outside the saves folder"},
        {[&] { rewrite_record("saves: " + saves.string(), "saves: Q:\\nowhere\\saves"); },
         "the saves folder cannot be written"},
        {[&] { fs::remove(backup(first) / "backup.txt"); }, "it has no record"},
    };
    for (const Case& c : cases) {
        write(backup(first) / "backup.txt", sound);
        write(backup(first) / "saves" / "profile.sav", std::string(5000, 'p'));
        write(backup(first) / "saves" / "settings" / "options.cfg", "vsync=1");
        c.spoil();
        ProgramRun refused = run(wide(first) + L" --yes");
        EXPECT_EQ(refused.status, 1u) << refused.output;
        EXPECT_NE(refused.output.find(c.said), std::string::npos) << refused.output;
    }
    // Another restore runs: it holds the lock.
    {
        HANDLE lock = CreateFileW((data / "restore.lock").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        ProgramRun second = run(wide(first) + L" --yes");
        CloseHandle(lock);
        EXPECT_EQ(second.status, 1u);
        EXPECT_EQ(second.output, "Not restored: another restore runs: wait until it has ended.\n");
    }
    ProgramRun missing = run(L"2020-01-01_000000 --yes");
    EXPECT_EQ(missing.status, 1u);
    EXPECT_NE(missing.output.find("there is no backup 2020-01-01_000000"), std::string::npos);
    for (const wchar_t* usage : {L"--yes", L"a --yes b", L"list more", L"a --no", L"a b --no"})
        EXPECT_EQ(run(usage).status, 2u) << usage;

    EXPECT_EQ(tree_of(saves), saved);
    EXPECT_EQ(backup_names().size(), 1u);
}

// Who a folder is: its volume's serial and its file index, as Windows tells them.
std::pair<DWORD, uint64_t> identity_of(const fs::path& folder) {
    HANDLE handle =
        CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle != INVALID_HANDLE_VALUE) {
        GetFileInformationByHandle(handle, &information);
        CloseHandle(handle);
    }
    return {information.dwVolumeSerialNumber,
            (uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// A record whose saves folder names the backups by another drive letter (as a share, subst or
// a short name would): the same folder by its identity, so the swap would take the backups
// away. Refused, and nothing moves.
TEST_F(RestoreProgram, AnotherNameOfTheBackupsFolderIsRefused) {
    DriveLetter drive(L'S', data);
    ASSERT_TRUE(drive.made);
    // The fixture: one folder by two names, which no comparison of the names' text matches.
    ASSERT_EQ(identity_of(drive.root / "backups"), identity_of(data / "backups"));
    ASSERT_NE(identity_of(data / "backups").second, 0u);
    rewrite_record("saves: " + saves.string(), "saves: S:\\backups");
    std::vector<std::string> before = backup_names();
    ProgramRun refused = run(wide(first) + L" --yes");
    EXPECT_EQ(refused.status, 1u) << refused.output;
    EXPECT_NE(refused.output.find("is the data folder, lies in it or holds it"), std::string::npos)
        << refused.output;
    EXPECT_EQ(backup_names(), before);
    EXPECT_EQ(tree_of(backup(first) / "saves"), at_start);
    EXPECT_EQ(tree_of(saves), saved);
}

TEST_F(RestoreProgram, ASavesFolderThatVanishedIsMadeWhenThePlayerSaysSo) {
    fs::remove_all(saves);
    ProgramRun declined = run(wide(first), "no\r\n");
    EXPECT_EQ(declined.status, 1u);
    EXPECT_NE(declined.output.find("The saves folder " + saves.string() +
                                   " does not exist: restore into it anyway? (yes/no) "),
              std::string::npos)
        << declined.output;
    EXPECT_FALSE(fs::exists(saves));

    ProgramRun done = run(wide(first), "yes\r\nyes\r\n");
    EXPECT_EQ(done.status, 0u) << done.output;
    EXPECT_EQ(tree_of(saves), at_start);
    EXPECT_EQ(backup_names().size(), 1u); // nothing was there to back up
}

// Killed at each change it makes to the disk, then run again: after each kill both
// trees are whole somewhere checked, and the run after it leaves the backup's tree whole in the
// saves folder with the saves of before in a checked backup.
TEST_F(RestoreProgram, AKillAtAnyStepLosesNothing) {
    kill_at_each_change(wide(first) + L" --yes", saved, at_start);
}

// The same while the game saves during the restore: every step of keeping that save in the
// backup of before is killed once too.
TEST_F(RestoreProgram, AKillAtAnyStepWithASaveWrittenMeanwhileLosesNothing) {
    kill_at_each_change(wide(first) + L" --yes", saved, at_start, "slot 1/late.sav");
}

// The same for a restore of one file: the saves of before are the game's with a slot changed
// and a file added, and afterwards only profile.sav is the backup's.
TEST_F(RestoreProgram, AKillAtAnyStepOfAOneFileRestoreLosesNothing) {
    Tree now = saved, restored;
    now["slot 1/game.sav"] = "saved again";
    now["new.sav"] = "only now";
    restored = now;
    restored["profile.sav"] = at_start.at("profile.sav");
    ASSERT_NE(restored, now);
    ASSERT_NE(restored, at_start);
    kill_at_each_change(wide(first) + L" profile.sav --yes", now, restored);
}

} // namespace
