#pragma once
// A path of the file system as the system's wide functions take it: the text, joined with the
// platform's separator. Only what the plug-in needs, and nothing that goes through the C++
// library's locale (whose conversions would bring its whole locale machinery into the DLL).

#include "text/text.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

class Path {
  public:
#ifdef _WIN32
    static constexpr wchar_t separator = L'\\';
#else
    static constexpr wchar_t separator = L'/';
#endif

    Path() = default;
    Path(const Path&) = default;
    Path(Path&&) = default;
    Path& operator=(const Path&) = default;
    Path& operator=(Path&&) = default;
    ~Path() = default;
    Path(std::wstring path) : text_(std::move(path)) {}
    Path(const wchar_t* path) : text_(path) {}
    // ASCII text, such as the names the plug-in knows; any other byte stands for itself.
    Path(const char* path) : text_(widened(path)) {}
    Path(const std::string& path) : text_(widened(path.c_str())) {}

    // The text, as the system's wide functions take it.
    const std::wstring& native() const {
        return text_;
    }
    const wchar_t* c_str() const {
        return text_.c_str();
    }
    bool empty() const {
        return text_.empty();
    }
    void clear() {
        text_.clear();
    }

    // This path and a name, with one separator between.
    Path operator/(const Path& name) const {
        if (text_.empty()) return name;
        std::wstring joined = text_;
        if (!is_separator(joined.back())) joined += separator;
        joined += name.text_;
        return joined;
    }

    // Everything before the last separator (a root keeps its separator); empty without one.
    Path parent_path() const {
        size_t last = last_separator();
        if (last == std::wstring::npos) return {};
        size_t end = last;
        while (end > 0 && is_separator(text_[end - 1])) --end;
        // "C:\x" has the parent "C:\", "/x" the parent "/".
        if (end == 0 || (end == 2 && text_[1] == L':')) return text_.substr(0, last + 1);
        return text_.substr(0, end);
    }
    bool has_parent_path() const {
        return !parent_path().empty();
    }
    // What follows the last separator.
    Path filename() const {
        size_t last = last_separator();
        return last == std::wstring::npos ? text_ : text_.substr(last + 1);
    }

    friend bool operator==(const Path& a, const Path& b) {
        return a.text_ == b.text_;
    }
    friend bool operator<(const Path& a, const Path& b) {
        return a.text_ < b.text_;
    }

  private:
    static bool is_separator(wchar_t c) {
#ifdef _WIN32
        return c == L'\\' || c == L'/';
#else
        return c == L'/';
#endif
    }
    size_t last_separator() const {
        for (size_t i = text_.size(); i > 0; --i)
            if (is_separator(text_[i - 1])) return i - 1;
        return std::wstring::npos;
    }

    std::wstring text_;
};

// The text by which two spellings of one path compare equal, as Windows compares names: lower
// case, "\\" for "/", no separator at the end.
inline std::wstring comparable(const Path& path) {
    std::wstring text = path.native();
    // ASCII by hand: the runtime's towlower is a call per character, which a record's every
    // path would pay.
    for (wchar_t& c : text)
        c = c == L'/'                  ? L'\\'
            : c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32)
            : c < 0x80               ? c
                                     : static_cast<wchar_t>(std::towlower(c));
    while (text.size() > 1 && text.back() == L'\\') text.pop_back();
    return text;
}

// The normal form of a full path, as Windows reads it: "/" as "\\", no doubled separator, no "."
// part, each ".." taken with the name before it, no separator at the end. Full paths are
// C:\... and \\server\share\... (in the native build, /... too). False for any other path, a
// device path (\\?\, \\.\) and a ".." above the root. The plug-in writes a saves folder only in
// this form, and the restore program reads none in another.
inline bool normal_full_path(const Path& path, Path& normal) {
    std::wstring text = path.native();
    std::wstring root;
    wchar_t separator = L'\\';
    bool letter = text.size() >= 3 &&
                  ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
    if (Path::separator == L'/' && !text.empty() && text[0] == L'/') {
        separator = L'/';
        root = L"/";
    } else {
        for (wchar_t& c : text)
            if (c == L'/') c = L'\\';
        if (letter && text[1] == L':' && text[2] == L'\\') {
            root = text.substr(0, 3);
        } else if (text.size() > 2 && text.starts_with(L"\\\\") && text[2] != L'?' &&
                   text[2] != L'.' && text[2] != L'\\') {
            // The server and the share are part of the root: ".." never leaves them.
            size_t server_end = text.find(L'\\', 2);
            if (server_end == std::wstring::npos || server_end + 1 >= text.size()) return false;
            size_t share_end = text.find(L'\\', server_end + 1);
            if (share_end == std::wstring::npos) share_end = text.size();
            std::wstring share = text.substr(server_end + 1, share_end - server_end - 1);
            if (share.empty() || share == L"." || share == L"..") return false;
            root = text.substr(0, server_end + 1) + share + L'\\';
            text = root + text.substr(std::min(share_end + 1, text.size()));
        } else {
            return false;
        }
    }
    std::wstring result = root;
    std::vector<size_t> starts; // where each name of the result begins
    for (size_t at = root.size(); at <= text.size();) {
        size_t end = text.find(separator, at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring name = text.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == L".") continue;
        if (name == L"..") {
            if (starts.empty()) return false;
            result.resize(starts.back() > root.size() ? starts.back() - 1 : root.size());
            starts.pop_back();
            continue;
        }
        if (!starts.empty()) result += separator;
        starts.push_back(result.size());
        result += name;
    }
    normal = Path(result);
    return true;
}
