#pragma once
// The record in every backup folder, backup.txt: where the copy came from, what it holds, and
// whether it is whole. UTF-8 without a byte order mark, CR LF, "key: value" lines that a player
// can read in Notepad. Written last, after the check: a folder without a record, or whose
// record says "complete: no", is no backup to rely on.

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RecordedFile {
    uint64_t size;
    Path path; // relative to the saves folder
};

struct BackupRecord {
    std::string name; // the backup's folder name, YYYY-MM-DD_hhmmss
    Path saves;       // the folder copied
    Path game;        // the game's executable
    LocalTime made;
    std::string story; // the scores as last read, or "none"
    std::string note;  // why the copy was made, when not for a change: "made before restoring NAME"
    bool complete;
    std::string reason; // why it is not, for a record that is not complete
    std::vector<RecordedFile> files;
};

// The bytes of every file the record names.
uint64_t recorded_bytes(const BackupRecord& record);

// The record's text.
std::string record_text(const BackupRecord& record);

// Writes backup.txt into `backup_folder`; never replaces one that is there. False when it
// cannot be written.
bool write_record(const Path& backup_folder, const BackupRecord& record);

// The largest size of a file that a record may name: 256 TiB, what NTFS holds at most. A
// record that names a bigger one lies.
constexpr uint64_t largest_file_size = uint64_t(1) << 48;

// The record of a backup folder read whole, for a program that puts the backup back and must
// not trust it blindly: false, with the reason, when backup.txt is missing, cut, not UTF-8, or
// holds any line that does not fit. A record is refused as a whole when a file's path could
// leave the saves folder (a "..", a drive, a root, a stream, a device name, a character
// Windows does not take in a name, a name Windows would read as another), when two files have
// one name, when a size is beyond any file system's, when the counts or bytes do not add up, or
// when the saves folder is not a full path of a folder below a root.
bool read_record(const Path& backup_folder, BackupRecord& record, std::string& refusal);
// The same check of a record's text.
bool parse_record(const std::string& text, BackupRecord& record, std::string& refusal);

// What a backup folder's record says of it; `present` false when it has no record.
struct RecordSummary {
    bool present;
    bool complete;
    uint64_t bytes;
};
RecordSummary read_record_summary(const Path& backup_folder);

// Whether a folder's name is a backup's: YYYY-MM-DD_hhmmss.
bool is_backup_name(std::wstring_view name);

// The name of the record's file in a backup folder.
constexpr char record_file_name[] = "backup.txt";
// Far more than the record of any saves folder; a bigger file is not one of ours.
constexpr size_t record_limit = 16 << 20;

// What the complete backups under `backups` hold, from their records: how many, and their
// bytes together. Folders without a record, or with one that is not complete, do not count.
struct BackupTotals {
    int count;
    uint64_t bytes;
};
BackupTotals total_of_backups(const Path& backups);
