#pragma once
// What a restore and the recovery of one cut short share: the folders beside the saves folder,
// the journal, the checks of a folder against a record, the steps that wait while Windows
// holds a folder, and the keeping of saves that the game wrote while the restore ran. Only the
// restore's own files include this header.

#include "backup/backup_record.h"
#include "backup/saves_folder.h"
#include "platform/path.h"

#include <string>
#include <system_error>
#include <vector>

// The backup's copy before the swap, and the old saves after it, beside the saves folder.
Path new_folder(const Path& saves);
Path old_folder(const Path& saves);

// The path as the log and the player read it.
std::string text_of(const Path& path);

// Says a line to the player (the restore program's window, when it gave a way) and logs it.
void tell(const std::string& line);

// Whether files the record does not name may be there besides its own: in a backup's copy, yes
// (a restore may have added some); in the copy beside the saves folder, no.
enum class OtherFiles { allowed, refused };
// Whether `folder` holds the record's files at their sizes, and no other when `others` says so;
// false with the reason at a link, a device or a file that is missing or of another size.
bool holds_the_record(const Path& folder, const BackupRecord& record, OtherFiles others,
                      std::string& reason);
// Whether any file lies under `folder`, in it or in a folder below.
bool holds_a_file(const Path& folder);

// The record of the tree that a restore of some files puts in place: the files of `now` (the
// record of the backup of the saves as they were; one without files when they held none) with
// those of `backup` that `only` names (compared as Windows compares names) in their place or
// added, in `now`'s order, then `backup`'s. Hashed when both are. False with the reason when
// `backup` lacks one of them, or when one needs a folder where `now` has a file, or a file
// where `now` has a folder.
bool merged_record(const BackupRecord& now, const BackupRecord& backup,
                   const std::vector<Path>& only, BackupRecord& merged, std::string& reason);

// Whether the volume beside the saves folder has room for a copy of `bytes`, and a tenth of it
// but at least 256 MB more, for the game and Windows to go on.
bool room_beside(const Path& saves, uint64_t bytes);

// The files under `folder` that the record lacks or holds otherwise (by size and hash), each
// as it was read now, links and junctions followed as the backup follows them; throws
// TreeError at a device, links that nest too deep, or a file that cannot be read.
std::vector<RecordedFile> changed_files(const Path& folder, const BackupRecord& record);
// Gives `file` the text whole (written beside, flushed, renamed over), patiently; throws
// TreeError with `what` when it cannot.
void replace_patiently(const Path& file, const Path& beside, const std::string& text,
                       const char* what);
// A rename of a folder, patiently; throws TreeError when it cannot be made.
void rename_patiently(const Path& from, const Path& to);
// Removes a folder of the restore's own copies, patiently; false, logged, when it stays.
bool remove_copy(const Path& folder);

// Whether the game runs: the program that the record names (compared by file identity), or any
// program that lies in the folder that holds the data folder or below it (unless that folder is
// a drive's root). True, with the refusal, also when the programs cannot be listed.
bool game_running(const Path& data_folder, const Path& game, std::string& reason);

// The journal, restoring.txt in the data folder: which restore is under way, and its step.
struct Journal {
    BackupsFolder backups; // where the backups named here are: a "backups: " line when chosen
    std::string restoring; // the folder name of the backup restored
    Path saves;
    Path game;
    std::string before; // the backup of the saves as they were; empty when they held no file
    std::string step;
    // The files of the backup restored, one "only: " line each, when not all of them: the copy
    // beside then holds the merged_record of the backup of before and the backup restored.
    std::vector<Path> only;
};
constexpr char step_backing_up[] = "backing up";
constexpr char step_copying[] = "copying";
constexpr char step_swapping[] = "swapping";
constexpr char step_keeping[] = "keeping the saves found";
constexpr char step_removing[] = "removing the old saves"; // as 1.0.3 wrote it

Path journal_path(const Path& data_folder);
// Written whole or not at all: a kill leaves the journal of the step before or of this one.
// Throws TreeError when it cannot be written.
void write_journal(const Path& data_folder, const Journal& journal);
void remove_journal(const Path& data_folder);

// Backs up `folder`, saves that the game or a cloud client wrote while the restore ran, as a
// backup of its own whose note says so; `found` is its record. False when it could not be made,
// or its mark of a copy under way stays.
bool back_up_found_saves(const Journal& journal, const Path& folder, BackupRecord& found);

// Removes the mark of a copy under way of the backup NAME once every file of it is read and
// matches its record, waiting while Windows holds the mark (a cloud client or a scanner
// holding the new file), for up to 30 s. True when no mark is there (any more); false, logged,
// when it stays or the backup is not whole.
bool unmark_patiently(const BackupsFolder& backups, const std::string& name);

// After the swap: every file of the old saves folder that the backup of before lacks or holds
// otherwise (the game or a cloud client wrote it meanwhile) goes into that backup, and its
// record is rewritten; where that cannot be done the old folder becomes a backup of its own,
// with a note. For a restore of some files, each such file that was not named goes into the
// new saves folder too, as it is now, where that folder still holds it as the merged tree has
// it; any other is in `left_newer`, and `said` names it with the backup that holds it. Then,
// once the backup of before is checked at its place, the old folder goes. `said` gets what the
// player must know of it (empty when nothing). False when the old folder stays; `said` then
// says where the saves are.
bool settle_the_old_saves(const Journal& journal, std::string& said, std::vector<Path>& left_newer);

// The closing line of a restore that was made; `left_newer` as settle_the_old_saves gives it.
std::string restored_line(const Journal& journal, const std::string& kept,
                          const std::vector<Path>& left_newer);
