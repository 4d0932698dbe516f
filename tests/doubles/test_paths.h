#pragma once
// The library's paths and ours, for tests that build their trees with std::filesystem. The
// plug-in's own code never converts.

#include "platform/path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline Path to_path(const std::filesystem::path& path) {
    return path.wstring();
}

inline std::filesystem::path std_path(const Path& path) {
    return std::filesystem::path(path.native());
}

// A file's bytes; empty when it is missing.
inline std::string file_text(const Path& file) {
    std::ifstream in(std_path(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// So that a test compares what the plug-in found with the tree it built, as it is.
inline bool operator==(const Path& path, const std::filesystem::path& expected) {
    return path == to_path(expected);
}
