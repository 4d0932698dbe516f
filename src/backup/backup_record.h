#pragma once
// The record in every backup folder, backup.txt: where the copy came from, what it holds, and
// whether it is whole. UTF-8 without a byte order mark, CR LF, "key: value" lines that a player
// can read in Notepad. Written once, last, after the check; while the copy is under way the
// folder holds an empty backup.partial. A folder without a record, or whose record says
// "complete: no", is no backup to rely on.
//
// The lines, in this order: "Varleck backup NAME", saves, game, made, story, then those that
// apply of note, number, first, locked, label, then version, hashes, complete, reason, files,
// bytes and one file line a file. A record of 1.0.3 has no number, first, locked, label or
// hashes, and its file lines are "file: SIZE PATH".

#include "host/data_layout.h"
#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordedFile {
    uint64_t size;
    Path path; // relative to the saves folder
    // In a record with hashes: the source's last-write time, and the content's hash.
    UtcTime written{};
    ContentHash hash;
    friend bool operator==(const RecordedFile&, const RecordedFile&) = default;
};

struct BackupRecord {
    std::string name; // the folder name the backup was made under: YYYY-MM-DD_hhmmss[-N]
    Path saves;       // the folder copied
    Path game;        // the game's executable
    LocalTime made{};
    std::string story; // the scores as last read, or "none"
    std::string note;  // why the copy was made, when not for a change: "made before restoring NAME"
    uint64_t number = 0; // its place in the order backups were made, from 1; 0: a record of 1.0.3
    bool first = false;  // the saves from before the first change
    bool locked = false; // the player keeps it for ever
    std::string label;   // the player's name for it
    std::string version; // of the program that made it
    bool hashed = false; // its file lines carry hashes (hashes: xxh3-128)
    bool complete = false;
    std::string reason; // why it is not, for a record that is not complete
    std::vector<RecordedFile> files;
    friend bool operator==(const BackupRecord&, const BackupRecord&) = default;
};

// The bytes of every file the record names.
uint64_t recorded_bytes(const BackupRecord& record);

// What a record's "files" and "bytes" lines say, which its file lines must add up to.
struct RecordCounts {
    uint64_t files = 0, bytes = 0;
};
// One line of the record between its first line and its file lines: its key; whether every
// record has it; its value in a record (none: that record has no such line); how a value read
// goes into a record, false with the reader's words for a value that does not fit.
struct RecordLine {
    std::string_view key;
    bool required;
    std::optional<std::string> (*write)(const BackupRecord& record);
    bool (*read)(std::string_view value, BackupRecord& record, RecordCounts& counted);
    const char* refusal;
};
// Every such line, in the order the record holds them: the one place that names them, which
// the writer, the reader, record_with_line and the tests go by.
extern const RecordLine record_lines[];
extern const size_t record_line_count;

// A number of the files Varleck writes: digits only, at most `largest`.
bool parse_number(std::string_view text, uint64_t largest, uint64_t& number);

// The record's text. A record without a version gets this program's; one with hashes gets
// "hashes: xxh3-128" and the file lines of that form.
std::string record_text(const BackupRecord& record);

// Writes backup.txt into `backup_folder`, flushed to the disk before it returns; never replaces
// one that is there. False when it cannot be written.
bool write_record(const Path& backup_folder, const BackupRecord& record);

// The record's text with its line of `key` (one of the lines between story and version:
// "note", "number", "first", "locked", "label") set to `value` in its place, or taken out when
// `value` is empty; every other byte as it was, lines of keys it does not know included, in the
// record's own line ends. Empty when the text has no line that the new one goes before.
std::string record_with_line(const std::string& text, std::string_view key, std::string_view value);

// The largest size of a file that a record may name: 256 TiB, what NTFS holds at most. A
// record that names a bigger one lies.
constexpr uint64_t largest_file_size = uint64_t(1) << 48;

// The record of a backup folder read whole, by the plug-in, its retention and the restore
// program alike: false, with the reason, when backup.txt is missing, cut, not UTF-8, or holds any
// line that does not fit. A record is refused as a whole when a file's path could leave the
// saves folder (a "..", a drive, a root, a stream, a device name, a character Windows does not
// take in a name, a name Windows would read as another), when two files have one name, when a
// size is beyond any file system's, when the counts or bytes do not add up, or when the saves
// folder is not a full path of a folder below a root. CR LF and LF line ends read alike. The
// record's name may differ from the folder's: the player may rename a backup's folder.
// `unread` (when given) tells a record that is there but could not be read now.
bool read_record(const Path& backup_folder, BackupRecord& record, std::string& refusal,
                 bool* unread = nullptr);
// The same check of a record's text.
bool parse_record(const std::string& text, BackupRecord& record, std::string& refusal);

// A backup's folder name for a copy made at `t`, the local time: YYYY-MM-DD_hhmmss. Names do not
// give the order backups were made in (local time repeats and goes back with summer time and
// time zones): the record's number does.
std::string backup_name(const LocalTime& t);
// Whether a folder's name is one that backups are made under: YYYY-MM-DD_hhmmss, or that with
// "-N" (N from 2) when a backup of the same second was there already.
bool is_backup_name(std::wstring_view name);

// Far more than the record of any saves folder; a bigger file is not one of ours.
constexpr size_t record_limit = 16 << 20;

// What the complete backups under `backups` hold, from their records: how many, and their
// bytes together, a file that hard links give several backups counted once. Folders without a
// sound record, or with one that is not complete, do not count.
struct BackupTotals {
    int count;
    uint64_t bytes;
};
BackupTotals total_of_backups(const Path& backups);

// One folder of the backups folder, as its record says.
struct FoundBackup {
    Path folder;
    std::string folder_name; // UTF-8
    bool has_record;         // backup.txt is there, sound or not
    bool readable;           // it passed read_record
    bool unread;             // backup.txt is there but could not be read now (held, denied)
    std::string refusal;     // why not, when it did not
    bool partial;            // backup.partial is there: a copy under way, cut short, or whose
                             // mark stayed
    BackupRecord record;
};
// Every folder under `backups` that is no link, with its record; empty when it cannot be
// listed.
std::vector<FoundBackup> found_backups(const Path& backups);

// Ranks backups as they were made: a higher number is newer; a record without one (1.0.3) ranks
// below every numbered one, and those, like equal numbers, rank by made, then by folder name.
bool made_before(const FoundBackup& a, const FoundBackup& b);

// A folder that a copy cut short left, which holds nothing to keep: its sound record says
// "complete: no", or its mark of a copy under way lies beside no record or one that is not
// sound. A record that could not be read now (another program holds it) proves nothing.
bool is_failed_attempt(const FoundBackup& backup);
// A sound, complete record whose mark of a copy under way stayed: Windows would not let go of
// the mark (a cloud client or a scanner held the new file), or a kill came between the record
// and the mark's removal. The mark is ours to remove, never a verdict: the backup is kept,
// listed and restored (every file checked), but neither counted nor linked to while it stays.
bool has_stuck_mark(const FoundBackup& backup);

// Whether every file that the record of `backup` names is in its copy, read now, at its size
// and (in a record with hashes) its hash; false with the first that is not in `mismatch`.
bool holds_its_files(const FoundBackup& backup, Path& mismatch);
// Removes the mark that stayed beside a sound, complete record (has_stuck_mark), once
// holds_its_files proves the copy whole. False with `mismatch` set when a file is not what the
// record says (the mark stays), or with `error` when the mark cannot be removed now.
bool remove_stuck_mark(const FoundBackup& backup, Path& mismatch, std::error_code& error);
