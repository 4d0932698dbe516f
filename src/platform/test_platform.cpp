/*
 * Answers the platform calls from the fields of one global, test_platform, which a test fills
 * beforehand and inspects afterwards. Two stores stand side by side: listing, sizes, folder
 * checks, nested folder creation, final paths and copies go to the real disk, while appending,
 * creating and looking up files, and making a single folder, touch only the maps in memory. A file
 * made through one store is therefore unknown to the other.
 */
#include "platform/test_platform.h"

#include <mutex>

TestPlatform test_platform;

uint64_t platform_tick_ms() {
    return test_platform.tick_ms;
}

LocalTime platform_local_time() {
    return test_platform.local_time;
}

ModuleHandle platform_find_loaded_module(const wchar_t* file_name) {
    auto found = test_platform.modules.find(file_name);
    // The handle is the address of the map's own element, so it holds until that module is erased
    // or test_platform is reset. Names match exactly, case included.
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
    const auto& wanted = *found;
    path = wanted;
    return true;
}

// The saves and backups of the unit tests are real folders on the disk.
bool platform_list_folder(const Path& folder, std::vector<FolderEntry>& entries,
                          std::error_code& error) {
    entries.clear();
    std::filesystem::directory_iterator walk(folder.std_path(), error);
    if (error) return false;
    for (const auto& item : walk) {
        std::error_code ignored;
        // status() follows a link while is_symlink() looks at the entry itself, so a link to a
        // folder is listed as both folder and link, and a dangling link as neither folder nor
        // file.
        auto target = std::filesystem::status(item.path(), ignored);
        bool is_link = item.is_symlink(ignored);
        bool is_file = std::filesystem::is_regular_file(target);
        uint64_t size = is_file && !is_link ? std::filesystem::file_size(item.path(), ignored) : 0;
        entries.push_back(
            {item.path(), std::filesystem::is_directory(target), is_file, is_link, size});
    }
    return true;
}

bool platform_is_folder(const Path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path.std_path(), error);
}

bool platform_file_size(const Path& file, uint64_t& size, std::error_code& error) {
    // On failure size becomes the largest uint64_t, so look at the result first.
    size = std::filesystem::file_size(file.std_path(), error);
    return !error;
}

bool platform_create_folders(const Path& folder, std::error_code& error) {
    // The return value of create_directories is false for a folder already there; only the error
    // tells failure.
    std::filesystem::create_directories(folder.std_path(), error);
    return !error;
}

bool platform_create_folder(const Path& folder) {
    // A folder already marked true succeeds even with creation switched off. The lookup may add an
    // entry, but its false still reads as absent.
    if (!test_platform.folders_can_be_created && !test_platform.folders[folder]) return false;
    test_platform.folders[folder] = true;
    return true;
}

bool platform_append_file(const Path& file, const char* data, size_t size) {
    if (!test_platform.folders[file.parent_path()]) return false;
    // The first append creates the file: "ab" and then "cd" leave "abcd".
    test_platform.files[file].append(data, size);
    return true;
}

uint64_t platform_guarded_call(GuardedFunction function, void* context, bool& faulted) {
    ++test_platform.guarded_calls;
    // Cleared before the call so that an earlier fault is not reported for this one. Raising the
    // flag does not unwind: the function runs to its end and only its result is dropped.
    test_platform.fault_raised = false;
    uint64_t result = function(context);
    faulted = test_platform.fault_raised;
    test_platform.fault_raised = false;
    return faulted ? 0 : result;
}

bool platform_claim_running_copy(const Path& own_path) {
    // The first claim wins and returns the assigned true; a later one leaves its path for
    // platform_other_copy_path, until platform_release opens the claim again.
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

bool platform_file_exists(const Path& file) {
    return test_platform.files.count(file) != 0;
}

bool platform_create_file(const Path& file, const char* data, size_t size) {
    if (test_platform.files.count(file) || !test_platform.folders[file.parent_path()]) return false;
    test_platform.files[file].assign(data, size);
    return true;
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
    // Section "Video" and key "Width" look up "video.width". The file's path is ignored, so all
    // files share one profile.
    auto found = test_platform.profile.find(lower(std::string(section) + "." + key));
    if (found == test_platform.profile.end()) return u"";
    // The limit counts a closing zero, as Windows' does: 4 lets three units through.
    return found->second.substr(0, limit - 1);
}

bool platform_write_profile(const Path&, const char* section, const char* key, const char* value) {
    std::string name = lower(std::string(section) + "." + key);
    test_platform.profile[name] =
        std::u16string(value, value + std::char_traits<char>::length(value));
    // The list keeps the key's own case and omits the section.
    test_platform.profile_writes.push_back(std::string(key) + "=" + value);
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

bool platform_executable_path(Path& path) {
    path = test_platform.executable;
    return true;
}

bool platform_final_path(const Path& path, Path& final_path) {
    std::error_code error;
    // The path must exist; otherwise final_path ends up empty.
    final_path = std::filesystem::canonical(path.std_path(), error);
    return !error;
}

bool platform_ansi_bytes(const std::u16string& text, std::string& bytes) {
    // The tests' ANSI code page is Latin-1: one byte per unit below 256.
    bytes.clear();
    for (char16_t unit : text) {
        // U+00E9 becomes the byte E9; U+20AC fails, leaving in bytes what came before it.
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

bool platform_copy_file(const Path& from, const Path& to, std::error_code& error) {
    // Runs before the source is opened, so the copy sees whatever the hook changed.
    if (test_platform.before_copy) test_platform.before_copy(from.std_path());
    // Without copy options, an existing target is an error and stays as it was.
    return std::filesystem::copy_file(from.std_path(), to.std_path(), error);
}
