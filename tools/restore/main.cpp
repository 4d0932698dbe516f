// restore.exe: puts a backup of the game's saves back into the saves folder, while the game is
// closed. It lives in the data folder, beside the backups folder.
//
//   restore.exe               the list of backups; asks which one, then for "yes"
//   restore.exe list          the list, one backup a line, and nothing more
//   restore.exe NAME          restores backups\NAME after the same question
//   restore.exe FOLDER        the same for the backup in that folder of backups (a backup's
//                             folder dropped onto the program gives its full path)
//   restore.exe NAME --yes    restores it without asking (FOLDER --yes too)
//   restore.exe NAME PATH... [--yes]   restores only those files of the backup (FOLDER PATH...
//                             too); every other file of the saves folder stays as it is
//   restore.exe lock NAME     marks the backup "locked: yes": no prune removes or counts it
//   restore.exe unlock NAME   takes the mark out
//   restore.exe label NAME TEXT...   gives it the label TEXT (an empty TEXT takes it out)
//   restore.exe -- NAME ...   a backup whose name is one of the words above
//
// A window that is the program's own (a double-click, a drop) waits for Enter before it
// closes, whatever the arguments; the window of a terminal never does, nor does --yes. Started
// where the data folder is not (no backups folder and no Varleck.ini beside it: inside the
// download), it changes nothing and says which restore.exe to run.
//
// Exit status: 0 done, 1 refused or failed (the reason printed), 2 a usage error.

#include "console.h"
#ifdef VARLECK_RESTORE_TEST_BUILD
#include "test_switches.h"
#endif

#include "backup/restore.h"
#include "host/data_folder.h"
#include "host/data_layout.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int done = 0, refused = 1, usage_error = 2;

const char* const weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
const char* const months[] = {"January",   "February", "March",    "April",
                              "May",       "June",     "July",     "August",
                              "September", "October",  "November", "December"};

// "Friday 7 March 2025, 21:45"
std::string date_in_words(const LocalTime& t) {
    // The day of the week by Sakamoto's rule.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int year = t.month < 3 ? t.year - 1 : t.year;
    int weekday = (year + year / 4 - year / 100 + year / 400 + offsets[t.month - 1] + t.day) % 7;
    char text[96];
    std::snprintf(text, sizeof text, "%s %d %s %d, %02d:%02d", weekdays[weekday], t.day,
                  months[t.month - 1], t.year, t.hour, t.minute);
    return text;
}

// Days since 1 March of year 0, for the distance between two local times.
long days_of(const LocalTime& t) {
    int year = t.month <= 2 ? t.year - 1 : t.year;
    int month = t.month <= 2 ? t.month + 9 : t.month - 3;
    return 365L * year + year / 4 - year / 100 + year / 400 + (153 * month + 2) / 5 + t.day;
}

// How far back a restore to a backup made at `made` goes: "12 days", "5 hours", "1 hour".
std::string how_far_back(const LocalTime& made, const LocalTime& now) {
    long minutes = (days_of(now) - days_of(made)) * 24 * 60 + (now.hour - made.hour) * 60 +
                   (now.minute - made.minute);
    if (minutes >= 24 * 60) {
        long days = minutes / (24 * 60);
        return std::to_string(days) + (days == 1 ? " day" : " days");
    }
    long hours = std::max(minutes / 60, 0L);
    return hours < 1 ? "less than an hour"
                     : std::to_string(hours) + (hours == 1 ? " hour" : " hours");
}

// The lines that say what a restore would change, at most `shown` of them; answers whether a
// file is newer now than in the backup. With `numbered`, the lines of files that the backup
// holds are numbered from 1, and `numbered` gets their paths in that order.
bool show_preview(const RestorePreview& preview, size_t shown, std::vector<Path>* numbered) {
    std::vector<std::string> lines;
    auto when = [](const UtcTime& time) { return date_in_words(platform_local_time_of(time)); };
    auto path_of = [](const PreviewFile& file) { return utf8_text(file.path.native()); };
    auto line = [&](const PreviewFile& file, const std::string& text) {
        if (!numbered) return "  " + text;
        numbered->push_back(file.path);
        return "  " + std::to_string(numbered->size()) + ". " + text;
    };
    for (const PreviewFile& file : preview.newer_now)
        lines.push_back(line(file, "newer now: " + path_of(file) + " (now " + when(file.now) +
                                       ", in the backup " + when(file.in_backup) + ")"));
    for (const PreviewFile& file : preview.older_now)
        lines.push_back(line(file, "older now: " + path_of(file) + " (now " + when(file.now) +
                                       ", in the backup " + when(file.in_backup) + ")"));
    for (const PreviewFile& file : preview.only_now)
        lines.push_back("  only now: " + path_of(file));
    for (const PreviewFile& file : preview.only_in_backup)
        lines.push_back(line(file, "only in the backup: " + path_of(file)));
    for (size_t i = 0; i < lines.size() && i < shown; ++i) say(lines[i] + "\n");
    if (lines.size() > shown) say("  ... and " + std::to_string(lines.size() - shown) + " more\n");
    return !preview.newer_now.empty();
}

// "slot 1\game.sav", "a.sav and b.sav", "a.sav, b.sav and c.sav"
std::string files_in_words(const std::vector<Path>& files) {
    std::vector<std::string> names;
    for (const Path& file : files) names.push_back(utf8_text(file.native()));
    return listed_in_words(names);
}

// The files that an answer such as "1 3" picks among the numbered lines, each once. False with
// the first word that names no line, in `wrong`.
bool files_numbered(const std::string& answer, const std::vector<Path>& numbered,
                    std::vector<Path>& files, std::string& wrong) {
    files.clear();
    for (size_t at = answer.find_first_not_of(" ,"); at != std::string::npos;
         at = answer.find_first_not_of(" ,", at)) {
        size_t end = std::min(answer.find_first_of(" ,", at), answer.size());
        std::string word = answer.substr(at, end - at);
        at = end;
        size_t number = word.size() <= 4 ? std::stoul(word) : 0;
        if (number < 1 || number > numbered.size()) {
            wrong = word;
            return false;
        }
        if (std::find(files.begin(), files.end(), numbered[number - 1]) == files.end())
            files.push_back(numbered[number - 1]);
    }
    return true;
}

// Whether the answer is numbers alone, apart by spaces or commas.
bool is_numbers(const std::string& answer) {
    return answer.find_first_of("0123456789") != std::string::npos &&
           answer.find_first_not_of("0123456789 ,") == std::string::npos;
}

std::string summary_of(const BackupRecord& record) {
    return date_in_words(record.made) + ", " + std::to_string(record.files.size()) +
           (record.files.size() == 1 ? " file, " : " files, ") +
           megabytes_text(recorded_bytes(record)).text + " MB";
}

std::string list_line(size_t number, const ListedBackup& backup) {
    const BackupRecord& record = backup.record;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%2zu. ", number);
    std::string line = prefix + backup.folder + "  " + summary_of(record) + "  " + record.story;
    if (!record.note.empty()) line += "  (" + record.note + ")";
    if (backup.first) line += "  (from before the first change)";
    if (backup.other_saves) line += "  (for " + utf8_text(record.saves.native()) + ")";
    if (record.locked) line += "  [locked]";
    if (!record.label.empty()) line += "  \"" + record.label + "\"";
    return line + "\n";
}

void show_list(const Path& data_folder, const std::vector<ListedBackup>& backups) {
    if (backups.empty()) {
        say("There is no complete backup in " +
            utf8_text(restore_backups_folder(data_folder).folder.native()) + ".\n");
        return;
    }
    for (size_t i = 0; i < backups.size(); ++i) say(list_line(i + 1, backups[i]));
}

enum class Mark { none, lock, unlock, label };

struct Options {
    bool interactive = false; // no argument: asks which backup
    bool list = false;
    bool yes = false;
    Mark mark = Mark::none; // lock, unlock or label instead of a restore
    std::string label;
    std::string name;
    Path folder; // a backup by its folder's path, as a drop gives it; its name is read from it
    std::vector<Path> files; // the files of the backup to restore, as its preview names them
};

// The mark a word asks for, as the command line and the question take them.
Mark mark_of(const std::string& word) {
    return word == "lock"     ? Mark::lock
           : word == "unlock" ? Mark::unlock
           : word == "label"  ? Mark::label
                              : Mark::none;
}

// A backup's name has no separator and no drive; a folder dropped onto the program comes as
// its full path.
bool is_path(const std::string& argument) {
    return argument.find_first_of("\\/:") != std::string::npos;
}

bool parse_arguments(int count, wchar_t** arguments, Options& options) {
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i) words.push_back(utf8_text(arguments[i]));
    if (words.empty()) {
        options.interactive = true;
        return true;
    }
    if (words.size() == 1 && words[0] == "list") {
        options.list = true;
        return true;
    }
    // The backup's name or folder at `at` of the arguments.
    auto take_backup = [&](size_t at) {
        if (is_path(words[at]))
            options.folder = arguments[at + 1];
        else
            options.name = words[at];
    };
    options.mark = mark_of(words[0]);
    if (options.mark != Mark::none) {
        if (words.size() < 2 || (options.mark != Mark::label && words.size() != 2)) return false;
        take_backup(1);
        for (size_t i = 2; i < words.size(); ++i) options.label += (i > 2 ? " " : "") + words[i];
        return true;
    }
    // "--" first: a backup whose name is a command word.
    size_t at = words[0] == "--" ? 1 : 0;
    if (words.size() == at || (at == 0 && words[0].starts_with("-"))) return false;
    take_backup(at);
    size_t end = words.size();
    options.yes = end > at + 1 && words.back() == "--yes";
    if (options.yes) --end;
    for (size_t i = at + 1; i < end; ++i) {
        // An option that this program does not know, or --yes before a file.
        if (words[i].starts_with("-")) return false;
        options.files.push_back(Path(arguments[i + 1]));
    }
    return at == 1 || words[0] != "list" || options.files.empty();
}

// Why nothing, or not all, was done: a reason that is a sentence of its own (where the saves
// are, and what to do) stands as it is.
std::string not_restored(const std::string& reason) {
    return reason.ends_with(".") ? "Not restored. " + reason + "\n"
                                 : "Not restored: " + reason + ".\n";
}

// A line of the restore for the player, as a sentence of its own.
void say_line(const std::string& line) {
    std::string sentence = line;
    if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    say(sentence + (sentence.ends_with(".") ? "\n" : ".\n"));
}

// Whether the program runs in the data folder beside the game, which holds the backups or the
// Varleck.ini that the plug-in writes at its first start. The copy in the download has
// neither, nor has the temporary folder that Explorer runs a program from inside a zip.
bool beside_the_game(const Path& data_folder) {
    return platform_is_folder(backups_folder(data_folder)) ||
           platform_file_exists(data_folder / settings_file_name);
}

// The name of the backup that `folder` is: a folder directly inside the data folder's backups,
// however the path names it. False with the reason, as one sentence, when it is none.
bool backup_in_folder(const Path& data_folder, const Path& folder, std::string& name,
                      std::string& reason) {
    std::wstring text = folder.native();
    // A terminal's completion ends a folder's path with a separator, which has no name after it.
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    Path path = text;
    Path backups = restore_backups_folder(data_folder).folder;
    FileIdentity parent, expected;
    std::error_code error;
    if (platform_is_folder(path) && platform_file_identity(path.parent_path(), parent, error) &&
        platform_file_identity(backups, expected, error) && parent == expected) {
        name = utf8_text(path.filename().native());
        return true;
    }
    reason = utf8_text(text) + " is not a backup: the backups are the folders in " +
             utf8_text(backups.native());
    return false;
}

// Locks, unlocks or labels the backup, and says how it went.
int mark_backup(const Path& data_folder, const std::string& name, Mark mark,
                const std::string& label) {
    std::string reason;
    bool ok = mark == Mark::label ? label_backup(data_folder, name, label, reason)
                                  : lock_backup(data_folder, name, mark == Mark::lock, reason);
    if (!ok) {
        say("Not changed: " + reason + ".\n");
        return refused;
    }
    BackupsFolder backups = restore_backups_folder(data_folder);
    std::string backup = backups.name_of(name);
    switch (mark) {
    case Mark::lock:
        say("Locked: " + backup +
            " stays until you unlock it, and keep backups does not count "
            "it.\n");
        break;
    case Mark::unlock: {
        BackupRecord record;
        std::string ignored;
        bool first = read_record(backups.folder / widened(name), record, ignored) && record.first;
        say("Unlocked: " + backup + "." +
            (first ? " It stays all the same: it holds the saves from before the first change."
                   : "") +
            "\n");
        break;
    }
    default:
        say(label.empty() ? "The label of " + backup + " is taken out.\n"
                          : "Labelled: " + backup + " is \"" + label + "\".\n");
        break;
    }
    return done;
}

// Plans the restore of the named backup, of `files` alone when there are any; says and logs
// the refusal.
bool planned(const Path& data_folder, const std::string& name, const std::vector<Path>& files,
             RestorePlan& plan) {
    std::string reason;
    if (plan_restore(data_folder, name, plan, reason) &&
        (files.empty() || restore_only(plan, files, reason)))
        return true;
    log_message("restore of %s refused: %s", plan.backups.name_of(name).c_str(), reason.c_str());
    say("Not restored: " + reason + ".\n");
    return false;
}

// Restores the named backup, or only `files` of it, asking first unless told not to; `marks`
// (a double-click's choice) offers the numbers of the files, lock, unlock and label in the
// question's place.
int restore(const Path& data_folder, const std::string& name, std::vector<Path> files, bool yes,
            bool marks = false) {
    RestorePlan plan;
    if (!planned(data_folder, name, files, plan)) return refused;
    std::string saves = utf8_text(plan.record.saves.native());
    if (plan.saves_missing && !yes &&
        ask("The saves folder " + saves + " does not exist: restore into it anyway? (yes/no) ") !=
            "yes") {
        say("Nothing was changed.\n");
        return refused;
    }
    RestorePreview preview = preview_restore(plan);
    bool differs = !preview.newer_now.empty() || !preview.older_now.empty() ||
                   !preview.only_now.empty() || !preview.only_in_backup.empty();
    if (preview.compared && !differs) {
        say(files.empty() ? "The saves there now are the same as this backup: nothing to restore.\n"
                          : "The files named are the same there now as in this backup: nothing to "
                            "restore.\n");
        return done;
    }
    if (files.empty())
        say("Backup " + name + " (" + summary_of(plan.record) + ") goes back into " + saves +
            ".\nThe saves there now are first copied into a new backup; files that backup " + name +
            " does not hold leave the saves folder.\n");
    else
        say("From backup " + name + " (" + summary_of(plan.record) + "), " +
            (plan.only.size() == 1 ? "1 file goes"
                                   : std::to_string(plan.only.size()) + " files go") +
            " back into " + saves +
            "; every other file there stays as it is.\nThe saves there now are first copied into "
            "a new backup.\n");
    std::vector<Path> numbered;
    bool newer = preview.compared && show_preview(preview, 20, marks ? &numbered : nullptr);
    if (newer) say("The saves there now are newer than this backup.\n");
    if (!yes) {
        std::string back = newer ? " (it goes back " +
                                       how_far_back(plan.record.made, platform_local_time()) +
                                       ", to " + date_in_words(plan.record.made) + ")"
                                 : "";
        bool numbers = !numbered.empty();
        std::string question =
            numbers ? "Type yes to restore all of it" + back +
                          ", or the numbers of the files to restore (for example 1 3)"
                    : "Type yes and press Enter to restore" + back;
        std::string answer =
            ask(question + (marks ? ", or lock, unlock, or label and a text: " : ": "));
        std::string word = answer.substr(0, answer.find(' '));
        if (marks && mark_of(word) != Mark::none &&
            (mark_of(word) == Mark::label || word == answer)) {
            size_t text = answer.find_first_not_of(' ', word.size());
            return mark_backup(data_folder, name, mark_of(word),
                               text == std::string::npos ? "" : answer.substr(text));
        }
        std::string wrong;
        if (numbers && is_numbers(answer) && !files_numbered(answer, numbered, files, wrong)) {
            say("There is no file number " + wrong + ". Nothing was changed.\n");
            return refused;
        }
        if (answer != "yes" && !(numbers && is_numbers(answer))) {
            say("Nothing was changed.\n");
            return refused;
        }
    }
    // The questions may have taken a while: the game may run now, or the saves folder be back.
    if (!planned(data_folder, name, files, plan)) return refused;
    std::string before, said, reason;
    std::vector<Path> left_newer;
    if (!restore_backup(data_folder, plan, before, said, reason, &left_newer)) {
        say(not_restored(reason));
        return refused;
    }
    std::string restored =
        plan.only.empty() ? "Restored."
        : left_newer.empty()
            ? "Restored " + files_in_words(plan.only) + "; every other file is as it was."
            : "Restored " + files_in_words(plan.only) + "; every other file is as it was but " +
                  files_in_words(left_newer) + ".";
    say(before.empty() ? restored + " The saves folder held no file before.\n"
                       : restored + " The saves from before are in the backup " + before + ".\n");
    if (!said.empty()) say_line(said);
    return done;
}

int choose_and_restore(const Path& data_folder) {
    say("Varleck restore: puts a backup of the game's saves back. Close the game first.\n\n");
    std::vector<ListedBackup> backups = complete_backups(data_folder);
    show_list(data_folder, backups);
    if (backups.empty()) return refused;
    for (;;) {
        std::string answer =
            ask("\nType the number of the backup to restore and press Enter (Enter alone quits): ");
        if (answer.empty()) return refused;
        size_t number = 0;
        if (answer.size() <= 4 && answer.find_first_not_of("0123456789") == std::string::npos)
            number = std::stoul(answer);
        if (number >= 1 && number <= backups.size())
            return restore(data_folder, backups[number - 1].folder, {}, false, true);
        say("There is no backup number " + answer + ".\n");
    }
}

int run(int count, wchar_t** arguments) {
    Options options;
    if (!parse_arguments(count, arguments, options)) {
        say("Usage: restore.exe [list | NAME [PATH...] [--yes] | FOLDER [PATH...] [--yes] |\n"
            "                    lock NAME | unlock NAME | label NAME TEXT... |\n"
            "                    -- NAME [PATH...] [--yes]]\n"
            "  no argument   lists the backups and asks which one to restore\n"
            "  list          lists the backups\n"
            "  NAME          restores the backup of that name, after asking\n"
            "  FOLDER        restores the backup in that folder, after asking: a folder in\n"
            "                backups, dropped onto restore.exe or named by its path\n"
            "  NAME --yes    restores it without asking\n"
            "  NAME PATH...  restores only those files of the backup, as its preview names them\n"
            "                (\"slot 1\\game.sav\"); every other file of the saves stays as it is\n"
            "  lock NAME     keeps the backup until you unlock it; keep backups does not count it\n"
            "  unlock NAME   takes the lock off\n"
            "  label NAME TEXT...  names the backup with TEXT (at most 100 characters); no TEXT\n"
            "                takes the label off\n"
            "  -- NAME       a backup whose name is list, lock, unlock or label\n");
        return usage_error;
    }
    // The data folder is the program's own.
    Path program;
    if (!platform_executable_path(program)) {
        say("Not restored: the program's own folder cannot be read.\n");
        return refused;
    }
    Path data_folder = program.parent_path();
    if (!beside_the_game(data_folder)) {
        say("Run the restore.exe in the Varleck folder beside the game, not one inside the "
            "download.\n");
        return refused;
    }
    log_into(data_folder);
    // Where the plug-in looks for the saves, and reads backups=, in the same Varleck.ini.
    use_data_folder(data_folder);
    tell_the_player_with(say_line);

    if (options.list) {
        show_list(data_folder, complete_backups(data_folder));
        return done;
    }
    if (!options.folder.empty()) {
        std::string reason;
        if (!backup_in_folder(data_folder, options.folder, options.name, reason)) {
            say((options.mark == Mark::none ? "Not restored: " : "Not changed: ") + reason + ".\n");
            return refused;
        }
    }
    // A mark changes one line of one record, by a rename: it needs neither the game closed nor
    // the restore's lock.
    if (options.mark != Mark::none)
        return mark_backup(data_folder, options.name, options.mark, options.label);
    // One restore at a time: the second would take the first's journal for one cut short.
    std::error_code error;
    if (!platform_take_lock(data_folder / restore_lock_name, error)) {
        if (error.value() == ERROR_SHARING_VIOLATION)
            say("Not restored: another restore runs: wait until it has ended.\n");
        else
            say("Not restored: the Varleck folder " + utf8_text(data_folder.native()) +
                " cannot be written (" + platform_error_text(error) +
                "): check that your Windows account may write to it (its Properties, Security) "
                "and that the game is not in a folder that Windows protects, such as Program "
                "Files; or put the backup back by hand, as README.txt says under SAVES.\n");
        return refused;
    }
    std::string said;
    switch (recover_restore(data_folder, said)) {
    case Leftover::none:
        break;
    case Leftover::finished:
    case Leftover::rolled_back:
        said[0] = static_cast<char>(said[0] - 'a' + 'A');
        say(said + ".\n\n");
        break;
    case Leftover::stuck:
        say(not_restored(said));
        return refused;
    }
    return options.interactive ? choose_and_restore(data_folder)
                               : restore(data_folder, options.name, options.files, options.yes);
}

// Whether the player is let read the window before it closes: a console that is the program's
// own closes with it. A terminal's stays open, and --yes is for scripts. Where the console
// cannot be asked, a start without arguments is taken for a double-click, which gives none.
bool waits_for_enter(int count, wchar_t** arguments) {
    for (int i = 1; i < count; ++i)
        if (utf8_text(arguments[i]) == "--yes") return false;
    switch (console_owner()) {
    case ConsoleOwner::program:
        return true;
    case ConsoleOwner::terminal:
        return false;
    case ConsoleOwner::unknown:
        break;
    }
    return count <= 1;
}

} // namespace

int wmain(int count, wchar_t** arguments) {
#ifdef VARLECK_RESTORE_TEST_BUILD
    arm_test_switches();
#endif
    int status;
    try {
        status = run(count, arguments);
    } catch (const std::exception& error) {
        say(std::string("Not restored: ") + error.what() + ".\n");
        status = refused;
    }
    if (waits_for_enter(count, arguments)) ask("\nPress Enter to close this window.");
    return status;
}
