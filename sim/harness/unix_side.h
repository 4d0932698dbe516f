#pragma once
// What a Windows test makes on the Unix side of Wine, where Windows' own functions make
// nothing: symbolic links and drive letters. Each is made by the host's programs (ln, rm),
// started as Windows programs, and undone when it goes out of scope.

#include <filesystem>
#include <string>

// A path as the host's own programs take it: Z:\a\b is /a/b.
std::wstring unix_path(const std::filesystem::path& path);

// A Unix symbolic link at `path` that leads to `target`: under Wine it shows as a directory
// link (attributes 0x410), and neither CreateSymbolicLinkW can make it nor RemoveDirectoryW
// or DeleteFileW remove it. `made` once Windows sees it, within 10 s.
struct UnixLink {
    UnixLink(const std::filesystem::path& target, const std::filesystem::path& path);
    ~UnixLink();
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;
    std::filesystem::path link;
    bool made = false;
};

// A drive letter of the Wine prefix that leads to `folder` (a link in the prefix's dosdevices
// folder): a second name of the folder, as a mapped drive or subst gives one under Windows.
// A letter that is taken is left alone and not made. `made` once Windows sees `root`, within
// 10 s. The prefix's drives are every process's: a test that runs beside others takes a
// letter that no other test takes.
struct DriveLetter {
    DriveLetter(wchar_t letter, const std::filesystem::path& folder);
    ~DriveLetter();
    DriveLetter(const DriveLetter&) = delete;
    DriveLetter& operator=(const DriveLetter&) = delete;
    std::filesystem::path root; // "Q:\"
    bool made = false;

  private:
    std::wstring link_; // the link's Unix path
};
