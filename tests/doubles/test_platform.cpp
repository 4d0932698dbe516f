#include "test_platform.h"

#include "platform/content_hasher.h"
#include "test_paths.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#define varleck_process_id _getpid
#else
#include <sys/stat.h>
#include <unistd.h>
#define varleck_process_id getpid
#endif

TestPlatform test_platform;

namespace fs = std::filesystem;

namespace {

struct ScratchFolder {
    Path path;
    ScratchFolder()
        : path(to_path(fs::temp_directory_path() /
                       ("varleck-unit-" + std::to_string(varleck_process_id())))) {}
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(std_path(path), ignored);
    }
};
ScratchFolder s_scratch;

} // namespace

const Path& test_scratch_folder() {
    return s_scratch.path;
}

void empty_test_scratch_folder() {
    fs::remove_all(std_path(s_scratch.path));
    fs::create_directories(std_path(s_scratch.path));
}

uint64_t platform_tick_ms() {
    return test_platform.tick_ms;
}

LocalTime platform_local_time() {
    return test_platform.local_time;
}

uint16_t platform_ui_language() {
    return test_platform.ui_language;
}

std::vector<std::string> platform_preferred_ui_languages() {
    return test_platform.preferred_ui_languages;
}

void platform_sleep_ms(unsigned milliseconds) {
    test_platform.slept_ms += milliseconds;
    test_platform.tick_ms += milliseconds;
    // Whole seconds on, within the day, which is all a test sleeps.
    LocalTime& t = test_platform.local_time;
    int seconds =
        t.second + (t.minute + t.hour * 60) * 60 + static_cast<int>(milliseconds + 999) / 1000;
    t.second = seconds % 60;
    t.minute = seconds / 60 % 60;
    t.hour = seconds / 3600 % 24;
}

// The test platform's computer keeps its clocks at UTC.
LocalTime platform_local_time_of(const UtcTime& time) {
    return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

bool platform_running_programs(std::vector<RunningProgram>& programs, std::error_code&) {
    programs.clear();
    for (const Path& program : test_platform.running_programs)
        programs.push_back({program, program.filename().native()});
    return true;
}

ModuleHandle platform_find_loaded_module(const wchar_t* file_name) {
    auto found = test_platform.modules.find(file_name);
    return found == test_platform.modules.end() ? nullptr : &found->second;
}

void* platform_find_export(ModuleHandle module, const char* name) {
    auto& exports = static_cast<TestModule*>(module)->exports;
    auto found = exports.find(name);
    return found == exports.end() ? nullptr : found->second;
}

bool platform_module_path(ModuleHandle module, Path& path) {
    // As Windows does, no module is the program itself; a handle of no module has no path.
    const Path* found = module ? nullptr : &test_platform.executable;
    for (const auto& [name, each] : test_platform.modules)
        if (&each == module) found = &each.path;
    if (!found) return false;
    path = *found;
    return true;
}

bool platform_executable_path(Path& path) {
    path = test_platform.executable;
    return true;
}

bool platform_final_path(const Path& path, Path& final_path) {
    std::error_code error;
    final_path = to_path(fs::canonical(std_path(path), error));
    return !error;
}

bool platform_ansi_bytes(const std::u16string& text, std::string& bytes) {
    // The tests' ANSI code page is Latin-1: one byte per unit below 256.
    bytes.clear();
    for (char16_t unit : text) {
        if (unit > 0xFF) return false;
        bytes += static_cast<char>(unit);
    }
    return true;
}

bool platform_environment(const wchar_t* name, std::wstring& value) {
    auto found = test_platform.environment.find(name);
    if (found == test_platform.environment.end()) return false;
    value = found->second;
    return true;
}

namespace {

bool refused(const char* call, const Path& path, std::error_code& error) {
    return test_platform.refuse && test_platform.refuse(call, path, error);
}

} // namespace

namespace {

UtcTime utc_time(fs::file_time_type time) {
    using namespace std::chrono;
    auto second = floor<seconds>(file_clock::to_sys(time));
    auto day = floor<days>(second);
    year_month_day date{day};
    hh_mm_ss clock{second - day};
    return {static_cast<int>(date.year()),
            static_cast<int>(unsigned(date.month())),
            static_cast<int>(unsigned(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

// Reads an open file to its end, every piece hashed and, with a target, written there.
bool read_through(std::ifstream& source, std::ofstream* target, FileFacts& facts,
                  std::error_code& error) {
    constexpr size_t piece_size = 1 << 16;
    std::unique_ptr<char[]> piece(new char[piece_size]);
    ContentHasher hasher;
    uint64_t size = 0;
    while (source) {
        source.read(piece.get(), piece_size);
        auto got = static_cast<size_t>(source.gcount());
        hasher.add(piece.get(), got);
        size += got;
        if (target && !target->write(piece.get(), static_cast<std::streamsize>(got))) break;
    }
    if (source.bad() || (target && !*target)) {
        error = std::make_error_code(std::errc::io_error);
        return false;
    }
    facts.size = size;
    facts.hash = hasher.hash();
    return true;
}

// The file's last-write time, before it is read: a write meanwhile leaves it newer than what
// was read, as under Windows.
bool open_source(const Path& file, std::ifstream& source, fs::file_time_type& written,
                 std::error_code& error) {
    written = fs::last_write_time(std_path(file), error);
    if (error) return false;
    source.open(std_path(file), std::ios::binary);
    if (source) return true;
    error = std::make_error_code(std::errc::permission_denied);
    return false;
}

} // namespace

bool platform_copy_file_hashed(const Path& from, const Path& to, bool flush, FileFacts& facts,
                               std::error_code& error) {
    if (refused("copy_file_hashed", from, error)) return false;
    if (test_platform.before_copy) test_platform.before_copy(std_path(from));
    std::ifstream source;
    fs::file_time_type written;
    if (!open_source(from, source, written, error)) return false;
    if (fs::exists(fs::symlink_status(std_path(to)))) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    std::ofstream target(std_path(to), std::ios::binary);
    if (!target) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    bool whole = read_through(source, &target, facts, error);
    target.close();
    if (whole && target.fail()) {
        error = std::make_error_code(std::errc::io_error);
        whole = false;
    }
    // The read-only mark travels with the permissions.
    if (whole) fs::last_write_time(std_path(to), written, error);
    if (whole && !error)
        fs::permissions(std_path(to), fs::status(std_path(from)).permissions(), error);
    if (!whole || error) {
        std::error_code ignored;
        fs::remove(std_path(to), ignored);
        return false;
    }
    facts.written = utc_time(written);
    if (flush) test_platform.flushed.push_back(to);
    return true;
}

bool platform_read_file_facts(const Path& file, FileFacts& facts, std::error_code& error) {
    std::ifstream source;
    fs::file_time_type written;
    if (!open_source(file, source, written, error) || !read_through(source, nullptr, facts, error))
        return false;
    facts.written = utc_time(written);
    return true;
}

namespace {

// What a path's own entry is, its link not followed; a separator at its end would follow it.
fs::path entry_itself(const Path& path) {
    std::wstring text = path.native();
    while (text.size() > 1 && (text.back() == L'/' || text.back() == Path::separator))
        text.pop_back();
    return std_path(text);
}

} // namespace

bool platform_file_identity(const Path& path, FileIdentity& identity, std::error_code& error) {
    auto given = test_platform.identities.find(comparable(path));
    if (given != test_platform.identities.end()) {
        identity = given->second;
        return true;
    }
#ifdef _WIN32
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information);
    if (!known) error = {static_cast<int>(GetLastError()), std::system_category()};
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!known) return false;
    identity = {information.dwVolumeSerialNumber, 0,
                static_cast<uint64_t>(information.nFileIndexHigh) << 32 |
                    information.nFileIndexLow};
#else
    struct stat facts {};
    if (stat(std_path(path).c_str(), &facts) != 0) {
        error = {errno, std::generic_category()};
        return false;
    }
    identity = {static_cast<uint64_t>(facts.st_dev), 0, static_cast<uint64_t>(facts.st_ino)};
#endif
    return true;
}

bool platform_is_link(const Path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(entry_itself(path), error));
}

bool platform_list_folder(const Path& folder, std::vector<FolderEntry>& entries,
                          std::error_code& error) {
    entries.clear();
    fs::directory_iterator walk(std_path(folder), error);
    if (error) return false;
    for (const auto& item : walk) {
        std::error_code ignored;
        auto target = fs::status(item.path(), ignored);
        bool is_link = item.is_symlink(ignored);
        bool is_file = fs::is_regular_file(target);
        entries.push_back({to_path(item.path()), fs::is_directory(target), is_file, is_link, false,
                           is_file ? fs::file_size(item.path(), ignored) : 0});
    }
    return true;
}

uint32_t names_of_file(const fs::path& file) {
#ifdef _WIN32
    HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known ? information.nNumberOfLinks : 0;
#else
    std::error_code error;
    auto names = fs::hard_link_count(file, error);
    return error ? 0 : static_cast<uint32_t>(names);
#endif
}

bool platform_file_entry(const Path& file, FileEntryFacts& facts, std::error_code& error) {
    fs::path path = std_path(file);
    facts.size = fs::file_size(path, error);
    if (!error) facts.written = utc_time(fs::last_write_time(path, error));
    return !error;
}

bool platform_file_names(const Path& file, uint32_t& names, std::error_code& error) {
    names = names_of_file(std_path(file));
    if (names > 0) return true;
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
}

bool platform_create_hard_link(const Path& link, const Path& existing, std::error_code& error) {
    if (refused("create_hard_link", link, error)) return false;
    fs::create_hard_link(std_path(existing), std_path(link), error);
    return !error;
}

bool platform_is_folder(const Path& path) {
    std::error_code error;
    return fs::is_directory(std_path(path), error);
}

bool platform_file_size(const Path& file, uint64_t& size, std::error_code& error) {
    size = fs::file_size(std_path(file), error);
    return !error;
}

bool platform_create_folders(const Path& folder, std::error_code& error) {
    if (platform_is_folder(folder)) return true;
    if (!test_platform.folders_can_be_created) {
        error = {5, std::system_category()}; // access denied, as Windows numbers it
        return false;
    }
    fs::create_directories(std_path(folder), error);
    return !error;
}

namespace {

// As the system's own: what is not there is an error.
bool remove_one(const Path& path, std::error_code& error) {
    bool removed = fs::remove(std_path(path), error);
    if (!removed && !error) error = std::make_error_code(std::errc::no_such_file_or_directory);
    return removed;
}

} // namespace

bool platform_remove_file(const Path& file, std::error_code& error) {
    if (refused("remove_file", file, error)) return false;
    return remove_one(file, error);
}

bool platform_remove_folder(const Path& folder, std::error_code& error) {
    if (refused("remove_folder", folder, error)) return false;
    return remove_one(folder, error);
}

bool platform_rename(const Path& from, const Path& to, std::error_code& error) {
    if (refused("rename", from, error)) return false;
    // The system's rename replaces a file or an empty folder; Windows' does not.
    if (fs::exists(fs::symlink_status(std_path(to)))) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    fs::rename(std_path(from), std_path(to), error);
    return !error;
}

bool platform_rename_over(const Path& from, const Path& to, std::error_code& error) {
    if (refused("rename_over", from, error)) return false;
    fs::rename(std_path(from), std_path(to), error);
    return !error;
}

bool platform_is_held(const std::error_code& error) {
    // Windows' numbers, as the tests inject them.
    return error.category() == std::system_category() &&
           (error.value() == 5 || error.value() == 32 || error.value() == 33 ||
            error.value() == 145);
}

bool platform_free_space(const Path& folder, uint64_t& bytes, std::error_code& error) {
    if (test_platform.free_bytes) {
        bytes = *test_platform.free_bytes;
        return true;
    }
    bytes = fs::space(std_path(folder), error).available;
    return !error;
}

bool platform_is_not_found(const std::error_code& error) {
    // Windows' numbers, as the tests inject them, on every system.
    return error == std::errc::no_such_file_or_directory ||
           (error.category() == std::system_category() &&
            (error.value() == 2 || error.value() == 3));
}

std::string platform_error_text(const std::error_code& error) {
    // The Windows errors that tests inject read as Windows' own, whatever system runs them.
    static const std::pair<int, const char*> windows_texts[] = {
        {5, "Access is denied."},
        {32, "The process cannot access the file because it is being used by another process."},
        {33, "The process cannot access the file because another process has locked a portion "
             "of the file."},
    };
    if (error.category() == std::system_category())
        for (const auto& [number, text] : windows_texts)
            if (error.value() == number) return "error " + std::to_string(number) + ": " + text;
    return error.message();
}

namespace {

// Writes and closes, so that a failure at the close is reported too.
bool write_file(const Path& file, std::ios::openmode mode, const char* data, size_t size) {
    std::ofstream out(std_path(file), std::ios::binary | mode);
    out.write(data, static_cast<std::streamsize>(size));
    out.close();
    return !out.fail();
}

} // namespace

bool platform_append_file(const Path& file, const char* data, size_t size) {
    // As the system's own: the file is made when missing, its folder never. A path without a
    // folder would be the working folder's: the plug-in never asks for one.
    if (!platform_is_folder(file.parent_path())) return false;
    return write_file(file, std::ios::app, data, size);
}

bool platform_file_exists(const Path& file) {
    // As the attributes answer: a link is there, whether or not it leads anywhere.
    std::error_code error;
    return fs::exists(fs::symlink_status(std_path(file), error));
}

bool platform_read_file(const Path& file, std::string& bytes, size_t limit,
                        std::error_code& error) {
    if (refused("read_file", file, error)) return false;
    uint64_t size = fs::file_size(std_path(file), error);
    if (error) return false;
    if (size > limit) {
        error = std::make_error_code(std::errc::file_too_large);
        return false;
    }
    bytes = file_text(file);
    return true;
}

bool platform_replace_file(const Path& file, const Path& beside, const char* data, size_t size,
                           std::error_code& error) {
    if (refused("replace_file", file, error)) return false;
    if (!write_file(beside, std::ios::trunc, data, size)) {
        error = std::make_error_code(std::errc::io_error);
        std::error_code ignored;
        fs::remove(std_path(beside), ignored);
        return false;
    }
    test_platform.flushed.push_back(file);
    fs::rename(std_path(beside), std_path(file), error);
    if (!error) return true;
    std::error_code ignored;
    fs::remove(std_path(beside), ignored);
    return false;
}

bool platform_create_file(const Path& file, const char* data, size_t size, bool flush) {
    std::error_code ignored;
    if (refused("create_file", file, ignored)) return false;
    if (platform_file_exists(file) || !platform_is_folder(file.parent_path())) return false;
    if (!write_file(file, std::ios::trunc, data, size)) return false;
    if (flush) test_platform.flushed.push_back(file);
    return true;
}

bool platform_take_lock(const Path& file, std::error_code& error) {
    if (refused("take_lock", file, error)) return false;
    std::vector<Path>& locks = test_platform.locks;
    bool held = std::any_of(locks.begin(), locks.end(),
                            [&](const Path& lock) { return comparable(lock) == comparable(file); });
    if (held) {
        error = {32, std::system_category()}; // a sharing violation, as Windows answers
        return false;
    }
    if (!platform_is_folder(file.parent_path())) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    std::ofstream(std_path(file), std::ios::binary | std::ios::app);
    locks.push_back(file);
    return true;
}

bool platform_can_delete(const Path& folder, std::error_code& error) {
    if (refused("can_delete", folder, error)) return false;
    if (fs::exists(std_path(folder), error)) return true;
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
}

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::u16string platform_read_profile(const Path&, const char* section, const char* key,
                                     size_t limit) {
    auto found = test_platform.profile.find(lower(std::string(section) + "." + key));
    if (found == test_platform.profile.end()) return u"";
    return found->second.substr(0, limit - 1);
}

namespace {

void write_in_memory(const char* section, const char* key, const char* value) {
    std::string name = lower(std::string(section) + "." + key);
    test_platform.profile[name] =
        std::u16string(value, value + std::char_traits<char>::length(value));
    test_platform.profile_writes.push_back(std::string(key) + "=" + value);
}

} // namespace

bool platform_write_profile(const Path& file, const char* section, const char* key,
                            const char* value, std::error_code& error) {
    if (refused("write_profile", file, error)) return false;
    write_in_memory(section, key, value);
    return true;
}

bool platform_write_profile_beside(const Path& file, const Path&, size_t, const char* section,
                                   const std::vector<ProfileKey>& keys, std::error_code& error) {
    if (refused("write_profile_beside", file, error)) return false;
    for (const ProfileKey& each : keys) write_in_memory(section, each.key, each.value);
    test_platform.flushed.push_back(file);
    return true;
}

bool platform_foreground_client_size(int& width, int& height) {
    if (!test_platform.has_foreground_window) return false;
    width = test_platform.window_width;
    height = test_platform.window_height;
    return true;
}

namespace {

// Tests never nest the queues' locks, so one mutex serves them all; it is real, so that the
// thread tests under ThreadSanitizer see real locking.
std::mutex s_lock;

} // namespace

void platform_lock(ExclusiveLock&) {
    s_lock.lock();
}

void platform_unlock(ExclusiveLock&) {
    s_lock.unlock();
}

uint64_t platform_guarded_call(GuardedFunction function, void* context, bool& faulted) {
    ++test_platform.guarded_calls;
    test_platform.fault_raised = false;
    uint64_t result = function(context);
    faulted = test_platform.fault_raised;
    test_platform.fault_raised = false;
    return faulted ? 0 : result;
}

bool platform_claim_running_copy(const Path& own_path) {
    if (!test_platform.running_copy_claimed) return test_platform.running_copy_claimed = true;
    test_platform.other_copy_path = own_path;
    return false;
}

Path platform_other_copy_path() {
    return test_platform.other_copy_path;
}

void platform_release() {
    test_platform.running_copy_claimed = false;
}
