#include "harness/unix_side.h"

#include "harness/harness.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace {

// Whether Windows sees what a Unix program did: Wine may signal the end of a Unix program
// before the program has ended.
template <typename Seen> bool seen_within_ten_seconds(Seen seen) {
    for (int wait = 0; wait < 500; ++wait) { // up to 10 s on a busy machine
        if (seen()) return true;
        Sleep(20);
    }
    return false;
}

// The Wine prefix, as a Unix path: Wine hands its own variables to the programs it runs.
// Empty when the variable is not set.
std::wstring wine_prefix() {
    wchar_t prefix[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? L"" : std::wstring(prefix, length);
}

} // namespace

std::wstring unix_path(const std::filesystem::path& path) {
    std::wstring text = path.wstring();
    std::replace(text.begin(), text.end(), L'\\', L'/');
    if (text.size() < 2 || text[1] != L':') return text;
    wchar_t drive = static_cast<wchar_t>(std::towlower(text[0]));
    if (drive == L'z') return text.substr(2);
    // Any other drive through its link in the prefix's dosdevices folder.
    return wine_prefix() + L"/dosdevices/" + drive + L":" + text.substr(2);
}

UnixLink::UnixLink(const std::filesystem::path& target, const std::filesystem::path& path)
    : link(path) {
    run_program(L"Z:\\bin\\ln", L"-s \"" + unix_path(target) + L"\" \"" + unix_path(link) + L"\"");
    made = seen_within_ten_seconds([&] {
        DWORD attributes = GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    });
}

UnixLink::~UnixLink() {
    if (!made) return;
    run_program(L"Z:\\bin\\rm", L"-f \"" + unix_path(link) + L"\"");
    // Gone before the test removes its folders: the library's remove_all would go into it.
    seen_within_ten_seconds(
        [&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

DriveLetter::DriveLetter(wchar_t letter, const std::filesystem::path& folder) {
    letter = static_cast<wchar_t>(std::towupper(letter));
    root = std::wstring{letter, L':', L'\\'};
    std::wstring prefix = wine_prefix();
    if (prefix.empty() || GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR) return;
    link_ = prefix + L"/dosdevices/" + static_cast<wchar_t>(std::towlower(letter)) + L":";
    run_program(L"Z:\\bin\\ln", L"-s \"" + unix_path(folder) + L"\" \"" + link_ + L"\"");
    made = seen_within_ten_seconds(
        [&] { return GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

DriveLetter::~DriveLetter() {
    if (link_.empty()) return;
    run_program(L"Z:\\bin\\rm", L"-f \"" + link_ + L"\"");
    seen_within_ten_seconds([&] { return GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR; });
}
