#include "backup/saves_folder.h"

#include "host/host_api.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "text/text.h"

#include <cwctype>
#include <string>
#include <vector>

namespace {

// The game's own folder names under the user's profile, fixed at build time.
constexpr wchar_t appdata_folder_name[] = L"Vodka";
constexpr wchar_t local_appdata_folder_name[] = L"ViceGame";

Path saves_sub_path() {
    return Path(L"data") / L"7952987A" / L"saves";
}

// A directory, following links and junctions; any error is a no.
bool is_folder(const Path& path) {
    return platform_is_folder(path);
}

bool starts_with_vodka(const std::wstring& file_name) {
    constexpr wchar_t prefix[] = L"vodka";
    if (file_name.size() < 5) return false;
    for (size_t i = 0; i < 5; ++i)
        if (std::towlower(file_name[i]) != static_cast<wint_t>(prefix[i])) return false;
    return true;
}

// The profile reader takes a file without a byte-order mark as ANSI, but Notepad saves an
// edited file as UTF-8 without one: "Jörg" arrives as "JÃ¶rg". When the value's ANSI bytes are
// UTF-8 with a character beyond ASCII, that is what the player wrote.
std::u16string as_written(const std::u16string& value) {
    std::string bytes;
    std::u16string decoded;
    if (platform_ansi_bytes(value, bytes) && !is_ascii(bytes) && decoded_utf8(bytes, decoded))
        return decoded;
    return value;
}

// The saves= value, as the player wrote it; empty when missing.
Path configured_folder() {
    Path file = settings_path();
    if (file.empty()) return {};
    std::u16string value = platform_read_profile(file, "Varleck", "saves", path_buffer_limit);
    // A value that fills the buffer may have been cut, and a cut path names another folder.
    if (value.size() >= path_buffer_limit - 1) return L"?";
    value = as_written(value);
    return Path(std::wstring(value.begin(), value.end()));
}

// The path resolved as far as it exists: the data folder may not have been made yet, but the
// game's folder around it is there.
Path resolved(const Path& path) {
    Path final_path;
    if (platform_final_path(path, final_path)) return final_path;
    if (path.has_parent_path() && path.parent_path() != path &&
        platform_final_path(path.parent_path(), final_path))
        return final_path / path.filename();
    return path;
}

bool is_within(const std::wstring& inner, const std::wstring& outer) {
    return inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (inner.size() == outer.size() || inner[outer.size()] == L'\\' || outer.back() == L'\\');
}

Path usable(const Path& folder) {
    return overlaps_the_data_folder(folder) ? Path() : folder;
}

} // namespace

bool overlaps_the_data_folder(const Path& saves) {
    if (data_folder.empty()) return false;
    std::wstring folder = comparable(resolved(saves));
    std::wstring data = comparable(resolved(data_folder));
    return is_within(folder, data) || is_within(data, folder);
}

Path find_saves_folder() {
    try {
        Path configured = configured_folder();
        if (!configured.empty()) return is_folder(configured) ? usable(configured) : Path();

        Path executable;
        if (!platform_executable_path(executable)) return {};
        std::wstring appdata, local_appdata;
        bool has_appdata = platform_environment(L"APPDATA", appdata);
        bool has_local_appdata = platform_environment(L"LOCALAPPDATA", local_appdata);

        std::vector<Path> candidates;
        if (starts_with_vodka(executable.filename().native())) {
            if (has_appdata)
                candidates.push_back(Path(appdata) / appdata_folder_name / saves_sub_path());
        } else {
            Path folder = executable.parent_path();
            // A root is its own parent.
            candidates.push_back(folder.parent_path() / saves_sub_path());
            candidates.push_back(folder / saves_sub_path());
            if (has_local_appdata)
                candidates.push_back(Path(local_appdata) / local_appdata_folder_name /
                                     saves_sub_path());
        }
        for (const auto& candidate : candidates)
            if (is_folder(candidate)) return usable(candidate);
        return {};
    } catch (...) {
        return {};
    }
}
