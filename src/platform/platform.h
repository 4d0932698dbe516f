#pragma once
// The operating-system seam. The core reaches Windows only through these functions:
// win32.cpp and win32_files.cpp implement them inside the DLL; tests/doubles/test_platform.cpp
// stands in for them in the unit tests, the fuzz targets and the native benchmark.
// No Windows type crosses this header; handles are plain pointers.

#include "platform/path.h"
#include <compare>
#include <cstddef>
#include <cstdint>

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using ModuleHandle = void*;

// The classic path buffer, in wide characters with the terminator: the longest path that the
// file and profile functions we use accept, and what the profile reads are sized for.
constexpr size_t path_buffer_limit = 260;

// Milliseconds since boot, 64-bit, never wraps in practice.
uint64_t platform_tick_ms();

struct LocalTime {
    int year, month, day, hour, minute, second;
    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};
LocalTime platform_local_time();

// A module that is already loaded in the process, by file name; null when absent.
// Never loads anything.
ModuleHandle platform_find_loaded_module(const wchar_t* file_name);
// An export of a loaded module by name; null when the module lacks it.
void* platform_find_export(ModuleHandle module, const char* name);
// The full path of a loaded module, whatever its length (null: the program itself). False when
// it cannot be read; never a path that was cut.
bool platform_module_path(ModuleHandle module, Path& path);

// The game executable's full path, as platform_module_path.
bool platform_executable_path(Path& path);
// The path of an existing file or folder with every link and junction resolved, in the same
// plain form (C:\... or \\server\share\...) for any way of naming it; false when it does not
// exist or cannot be opened.
bool platform_final_path(const Path& path, Path& final_path);

// The text as the bytes of the ANSI code page that it was read as, unit for unit; false when a
// unit has no byte of its own there.
bool platform_ansi_bytes(const std::u16string& text, std::string& bytes);

// An environment variable of the process; false when it is not set.
bool platform_environment(const wchar_t* name, std::wstring& value);

// A file's content as XXH3's 128-bit hash of its bytes.
struct ContentHash {
    uint64_t high = 0, low = 0;
    friend bool operator==(const ContentHash&, const ContentHash&) = default;
};
// 32 lowercase hexadecimal digits, high half first (as `xxhsum -H2` prints the hash).
std::string content_hash_text(const ContentHash& hash);
// The reverse; false unless exactly 32 lowercase hexadecimal digits (`hash` is then left as it
// was).
bool parse_content_hash(std::string_view text, ContentHash& hash);

// A moment in UTC, to the second.
struct UtcTime {
    int year, month, day, hour, minute, second;
    friend auto operator<=>(const UtcTime&, const UtcTime&) = default; // in the fields' order
};

// What one read of a file found: its size, its content's hash, its last-write time.
struct FileFacts {
    uint64_t size = 0;
    ContentHash hash;
    UtcTime written{};
};

// Copies one file with one read of the source, through a loop of our own: the source opened
// sharing read, write and delete (a game, launcher, cloud client or scanner may hold it open
// for writing), the copy made new (never replacing what is there), hashed while copying, given
// the source's last-write time and its read-only/hidden/system/archive attributes, and flushed
// to the disk before it is closed when `flush` is set. Links are followed. `facts` gets what
// was read: the bytes copied, their hash, and the source's last-write time as it was when the
// copy began (a write meanwhile leaves the source newer than its copy). On failure the new
// file is gone again and `error` says why; a sharing or lock violation on the source is tried
// again a few times within 200 ms.
bool platform_copy_file_hashed(const Path& from, const Path& to, bool flush, FileFacts& facts,
                               std::error_code& error);
// Reads a file once, sharing read, write and delete, following links: its facts, as the
// hashed copy gives them.
bool platform_read_file_facts(const Path& file, FileFacts& facts, std::error_code& error);

// What a file's own entry says, without opening it unless it is a link to follow: its size and
// last-write time.
struct FileEntryFacts {
    uint64_t size = 0;
    UtcTime written{};
};
bool platform_file_entry(const Path& file, FileEntryFacts& facts, std::error_code& error);
// How many names a file has: more than one where hard links share it. Links are followed.
bool platform_file_names(const Path& file, uint32_t& names, std::error_code& error);
// Gives the file `existing` the new name `link` (a hard link: one file, and its content on the
// disk once), never replacing what is there. False with the system's error: 1 where the file
// system has no such links (FAT32, exFAT, many shares), 5 where it refuses them, 17 across
// volumes, 1142 where the file has as many names as the volume allows.
bool platform_create_hard_link(const Path& link, const Path& existing, std::error_code& error);

// Who a file or folder is, whatever path names it: the volume's serial number and the file's
// id on it (the 64-bit file index, or the 128-bit id where the volume gives one, as ReFS
// does). Links are followed. Compare folders so, never by their paths' text.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t id_high = 0, id_low = 0;
    // A volume's serial comes in two forms, FILE_ID_INFO's 64 bits and the 32 of
    // GetFileInformationByHandle, which an SMB server or a user-mode file system may give alone;
    // the two agree in their low 32 bits. Where one of the two is of the short form, those decide.
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        bool short_form = (a.volume >> 32) == 0 || (b.volume >> 32) == 0;
        return a.id_high == b.id_high && a.id_low == b.id_low &&
               (a.volume == b.volume ||
                (short_form && static_cast<uint32_t>(a.volume) == static_cast<uint32_t>(b.volume)));
    }
};
// Opens the path with no access right, sharing read, write and delete, and closes it before it
// returns; false with the system's error.
bool platform_file_identity(const Path& path, FileIdentity& identity, std::error_code& error);
// Whether the path itself is a symbolic link or junction (a name surrogate), read from its own
// attributes without following it; any error is a no.
bool platform_is_link(const Path& path);

// One entry of a folder, with what a link or junction leads to. No size: a listing may show a
// file's size as it was before a program that holds it open wrote to it.
struct FolderEntry {
    Path path;
    bool is_folder;         // a folder, or a link that leads to one
    bool is_file;           // a regular file, or a link that leads to one
    bool is_link;           // a symbolic link or junction itself, which names another place
    bool only_in_the_cloud; // a file whose data a cloud client keeps off this device
    uint64_t size = 0;      // a file's, as the folder lists it (which may lag a file held
                            // open for writing); for a link, what it leads to
};
// The entries of a folder (without "." and ".."); an empty folder has none, also where the
// file system lists it as "not found". False with the system's error when the folder cannot
// be read.
bool platform_list_folder(const Path& folder, std::vector<FolderEntry>& entries,
                          std::error_code& error);
// Whether the path leads to a folder, following links; any error is a no.
bool platform_is_folder(const Path& path);
// The size of a file in bytes, following links; false with the system's error.
bool platform_file_size(const Path& file, uint64_t& size, std::error_code& error);
// Creates the folder and every missing one above it. True when the folder exists afterwards,
// made now or before; false with the system's error otherwise (a file of that name among them).
bool platform_create_folders(const Path& folder, std::error_code& error);
// Removes one file, read-only or not, or a link itself (never what it leads to); false with the
// system's error.
bool platform_remove_file(const Path& file, std::error_code& error);
// Removes one empty folder, read-only or not, or a folder link itself; false with the system's
// error.
bool platform_remove_folder(const Path& folder, std::error_code& error);
// Gives a file or folder another name, in the same volume, in one step: at every moment the
// one name or the other names it whole. Never replaces what the new name names; false with the
// system's error.
bool platform_rename(const Path& from, const Path& to, std::error_code& error);
// Gives a file another name in the same folder in one step, replacing the file of that name
// when there is one: at every moment the one or the other is whole there. False with the
// system's error.
bool platform_rename_over(const Path& from, const Path& to, std::error_code& error);
// Whether an error of these functions means that another program holds the file or folder, or
// one below it, for now (access denied, a sharing or lock violation, a folder not empty while
// the removal of its files is pending): worth trying again in a moment.
bool platform_is_held(const std::error_code& error);
// The bytes free for this user on the volume that holds `folder`; false with the system's error.
bool platform_free_space(const Path& folder, uint64_t& bytes, std::error_code& error);

// Whether an error of these functions means that the file or folder, or one above it, is not
// there.
bool platform_is_not_found(const std::error_code& error);
// An error as the log writes it, on one line in UTF-8: "error N: the system's text" for the
// system's errors, the library's text for the others.
std::string platform_error_text(const std::error_code& error);
// Appends bytes to a file, creating the file (not its folder) when missing. Opens and closes
// the file within the call and lets other programs read or delete it meanwhile. Allocates only
// when the file is another than the last one appended to. May throw std::bad_alloc then.
bool platform_append_file(const Path& file, const char* data, size_t size);

// The whole of a file; false with the system's error when it cannot be read, and when it is
// longer than `limit` bytes.
bool platform_read_file(const Path& file, std::string& bytes, size_t limit, std::error_code& error);
// Gives `file` these bytes so that a failure at any moment leaves the old file or the new one,
// never a part of either: writes them to `beside` (a file of the same folder, replaced when
// there), then renames that over `file`. False with the system's error; `beside` is then gone.
bool platform_replace_file(const Path& file, const Path& beside, const char* data, size_t size,
                           std::error_code& error);

// Whether a file's attributes can be read (normally: whether it exists).
bool platform_file_exists(const Path& file);
// Creates a file that does not exist yet and writes these bytes to it; never replaces one.
// With `flush` the bytes are on the disk before it returns.
bool platform_create_file(const Path& file, const char* data, size_t size, bool flush = false);

// A lock file that no other program may open, held until this process ends however it ends:
// made when missing, never closed, and gone with the process. False with the system's error:
// a sharing violation (32) means that another process holds it.
bool platform_take_lock(const Path& file, std::error_code& error);

// Whether this user could rename or remove the folder now: opened for deletion (sharing read,
// write and delete, following links) and closed at once, which fails where the user may not
// delete it or a program holds it open without letting it be deleted. Changes nothing. False
// with the system's error.
bool platform_can_delete(const Path& folder, std::error_code& error);

// The operating system's private-profile (INI) reader: the value of `key` in `section`, found
// without regard to case and trimmed, at most `limit` - 1 UTF-16 units; empty when missing.
std::u16string platform_read_profile(const Path& file, const char* section, const char* key,
                                     size_t limit);
// The private-profile writer: replaces the key's line in place or adds it, leaving every other
// line as it is. ASCII section, key and value. False with the system's error: 5 where the file
// is read-only or the folder Windows' own (Program Files), 32 while another program holds it.
bool platform_write_profile(const Path& file, const char* section, const char* key,
                            const char* value, std::error_code& error);
// One key's value for the private-profile writer, ASCII.
struct ProfileKey {
    const char* key;
    const char* value;
};
// The writer's changes of these keys, so that a failure at any moment leaves the old file or
// the new one whole: `file`'s bytes (at most `limit`; none when it is missing) copied to
// `beside` (replaced when there), the keys written into the copy, the copy put on the disk and
// renamed over `file`. All or nothing: false with the system's error, `beside` then gone; a
// read-only `file`, or one that another program holds without letting it be deleted, is not
// replaced (5), where platform_write_profile may still write it.
bool platform_write_profile_beside(const Path& file, const Path& beside, size_t limit,
                                   const char* section, const std::vector<ProfileKey>& keys,
                                   std::error_code& error);

// Waits this many milliseconds. Not for the script thread.
void platform_sleep_ms(unsigned milliseconds);

// A program that runs now: its executable, empty where the process's path cannot be read (a
// program of another user, or elevated), and its file name, always given.
struct RunningProgram {
    Path image;
    std::wstring file_name;
};
// The programs that run now, the calling process left out. Only in the restore program, never in
// the plug-in: listing and opening processes has no place in a game's module. False with the
// system's error when they cannot be listed.
bool platform_running_programs(std::vector<RunningProgram>& programs, std::error_code& error);
// A time of the file system as the local time of this computer (its time zone and summer time
// for that moment). Only in the restore program, beside the list of programs.
LocalTime platform_local_time_of(const UtcTime& time);

// The language of the Windows user interface, as a language identifier (0x0407: German,
// Germany). A display language installed as a language pack has none of its own: Windows then
// answers LOCALE_CUSTOM_UI_DEFAULT (0x1400), and platform_preferred_ui_languages names it.
uint16_t platform_ui_language();
// The display languages of the Windows user interface that the user prefers, first first, as
// language tags ("pl-PL"); empty when Windows names none or cannot be asked.
std::vector<std::string> platform_preferred_ui_languages();

// The client size of the window in the foreground; false when there is none or it cannot be
// asked.
bool platform_foreground_client_size(int& width, int& height);

// An exclusive lock for the queues that other threads append to: a slim reader/writer lock
// taken only exclusively. Zero-initialised; needs no set-up or release.
struct ExclusiveLock {
    void* state = nullptr;
};
void platform_lock(ExclusiveLock& lock);
void platform_unlock(ExclusiveLock& lock);

// Runs `function(context)` under a structured-exception guard: a hardware fault inside it
// (access violation, illegal instruction, division by zero, ...) that no frame inside handles
// abandons the call, which then answers 0 with `faulted` set; a fault that the code inside
// handles itself is left to it. Only for code that touches no state of ours that a fault
// half-way through could leave broken. Any thread.
using GuardedFunction = uint64_t (*)(void* context);
uint64_t platform_guarded_call(GuardedFunction function, void* context, bool& faulted);

// The one running copy of the plug-in in this process, claimed through a named object of the
// session that holds the process id. True when this copy claimed it and runs; false when
// another copy holds it: this copy's `own_path` is then left where the running copy reads it,
// and this copy lets go of the object at once.
bool platform_claim_running_copy(const Path& own_path);
// The path that the latest copy which stayed off left for the running copy; empty while none
// did. Only for the copy that holds the claim.
Path platform_other_copy_path();

// Gives back what the seam holds in the process (the claim of the running copy). Called at explicit
// unload, after the host has let go of the script.
void platform_release();
