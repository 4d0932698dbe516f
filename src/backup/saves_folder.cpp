#include "backup/saves_folder.h"

#include "host/data_layout.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "text/text.h"

#include <algorithm>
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

// Whether nothing above `folder` can be asked who it is: a drive's root, or a share's
// (\\server\share), above which is the server.
bool is_root(const Path& folder) {
    if (!folder.has_parent_path() || folder.parent_path() == folder) return true;
    std::wstring_view text = folder.native();
    if (!text.starts_with(L"\\\\")) return false;
    size_t share = text.find(L'\\', 2);
    return share != std::wstring_view::npos && share + 1 < text.size() &&
           text.find(L'\\', share + 1) >= text.size() - 1;
}

// The final path of the folder, or of the nearest folder above it that exists; `itself`: the
// folder exists. False when it cannot be read.
bool final_path_up(const Path& folder, Path& final_path, bool& itself) {
    Path at = folder;
    while (!platform_file_exists(at) && at.has_parent_path() && at.parent_path() != at)
        at = at.parent_path();
    itself = at == folder;
    return platform_final_path(at, final_path);
}

// Who the folder and each folder above it are, up to its root; false when one of them cannot be
// asked.
bool identities_up(const Path& final_path, std::vector<FileIdentity>& chain) {
    for (Path at = final_path;; at = at.parent_path()) {
        FileIdentity identity;
        std::error_code error;
        if (!platform_file_identity(at, identity, error)) return false;
        chain.push_back(identity);
        if (is_root(at)) return true;
    }
}

// The comparison of paths that stands in when an identity cannot be read: a share, a drive
// or a name that leads to the same folder passes it unseen.
bool overlaps_by_path(const Path& saves, const Path& data) {
    std::wstring folder = comparable(resolved(saves));
    std::wstring data_text = comparable(resolved(data));
    return is_within(folder, data_text) || is_within(data_text, folder);
}

bool s_said_by_path = false;
// The last two folders compared by identity, by their final paths, and the answer: each backup
// compares the same two, and asking who each folder above them is costs a query of its volume
// (under Wine, a trip to another process).
struct {
    Path saves, data;
    bool saves_itself = false, overlap = false;
} s_compared;
// The last value of backups= refused, which the log said.
std::string s_refused_backups;

// A folder as Windows reads a path that a player typed: a part's one trailing dot goes, and so
// do the dots and spaces that end the path. Every path reaches Windows in its extended form,
// which would keep them, and make a folder that Explorer can neither open nor remove.
FolderSetting typed(FolderSetting setting) {
    std::wstring text = setting.folder.native();
    std::wstring read;
    for (size_t at = 0; at <= text.size();) {
        size_t end = std::min(text.find_first_of(L"\\/", at), text.size());
        std::wstring part = text.substr(at, end - at);
        if (part != L"." && part != L".." && part.size() > 1 && part.back() == L'.' &&
            part[part.size() - 2] != L'.')
            part.pop_back();
        read += part;
        if (end < text.size()) read += text[end];
        at = end + 1;
    }
    std::wstring_view last = std::wstring_view(read).substr(read.find_last_of(L"\\/") + 1);
    if (last != L"." && last != L"..")
        while (!read.empty() && (read.back() == L'.' || read.back() == L' ')) read.pop_back();
    setting.folder = Path(read);
    return setting;
}

// The folder in its normal form, or nothing when it is the data folder, lies in it or holds it.
Path usable(const Path& folder) {
    Path normal = folder;
    normal_full_path(folder, normal); // a folder named in no full form is taken as it is
    return folders_overlap(normal, data_folder) ? Path() : normal;
}

} // namespace

bool folders_overlap(const Path& saves, const Path& data) {
    if (data.empty() || saves.empty()) return false;
    // By identity, not by name: another spelling of one folder (a share, a drive letter made
    // with subst, a short name, a case that only Windows folds) is the same folder.
    Path saves_final, data_final;
    bool saves_itself = false, data_itself = false;
    if (final_path_up(saves, saves_final, saves_itself) &&
        final_path_up(data, data_final, data_itself) && data_itself) {
        if (s_compared.saves == saves_final && s_compared.data == data_final &&
            s_compared.saves_itself == saves_itself)
            return s_compared.overlap;
        std::vector<FileIdentity> above_saves, above_data;
        if (identities_up(saves_final, above_saves) && identities_up(data_final, above_data)) {
            auto holds = [](const std::vector<FileIdentity>& chain, const FileIdentity& identity) {
                return std::find(chain.begin(), chain.end(), identity) != chain.end();
            };
            bool overlap = holds(above_saves, above_data.front()) ||
                           (saves_itself && holds(above_data, above_saves.front()));
            s_compared = {std::move(saves_final), std::move(data_final), saves_itself, overlap};
            return overlap;
        }
    }
    if (!s_said_by_path) {
        s_said_by_path = true;
        log_message("the folders %s and %s cannot be told apart by their identity: compared by "
                    "their paths",
                    utf8_text(saves.native()).c_str(), utf8_text(data.native()).c_str());
    }
    return overlaps_by_path(saves, data);
}

Path find_saves_folder() {
    Path executable;
    if (!platform_executable_path(executable)) return {};
    return find_saves_folder_of(executable.parent_path(), executable.filename().native());
}

Path find_saves_folder_of(const Path& game_folder, const std::wstring& program_name) {
    try {
        FolderSetting configured = typed(read_folder_setting(settings_path(), "saves"));
        if (configured.set)
            return !configured.folder.empty() && is_folder(configured.folder)
                       ? usable(configured.folder)
                       : Path();

        std::wstring appdata, local_appdata;
        bool has_appdata = platform_environment(L"APPDATA", appdata);
        bool has_local_appdata = platform_environment(L"LOCALAPPDATA", local_appdata);

        std::vector<Path> candidates;
        if (starts_with_vodka(program_name)) {
            if (has_appdata)
                candidates.push_back(Path(appdata) / appdata_folder_name / saves_sub_path());
        } else {
            // A root is its own parent.
            candidates.push_back(game_folder.parent_path() / saves_sub_path());
            candidates.push_back(game_folder / saves_sub_path());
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

std::string BackupsFolder::name_of(const std::string& name) const {
    return chosen ? utf8_text((folder / widened(name.c_str())).native())
                  : std::string(backups_folder_name) + "\\" + name;
}

BackupsFolder backups_folder_in_use(const Path& data, const Path& saves) {
    BackupsFolder standard{backups_folder(data), false, data};
    try {
        FolderSetting configured = typed(read_folder_setting(data / settings_file_name, "backups"));
        if (!configured.set) return standard;
        Path normal;
        const char* refusal = nullptr;
        if (!normal_full_path(configured.folder, normal))
            refusal = "is not a full path, such as D:\\Varleck backups";
        else if (folders_overlap(normal, saves))
            refusal = "lies in the saves folder or holds it";
        if (!refusal) return {normal, true, data};
        std::string value = utf8_text(configured.folder.native());
        if (value != s_refused_backups) {
            s_refused_backups = value;
            log_message("backups=%s %s: the backups go into %s", value.c_str(), refusal,
                        utf8_text(standard.folder.native()).c_str());
        }
        return standard;
    } catch (...) {
        return standard;
    }
}
