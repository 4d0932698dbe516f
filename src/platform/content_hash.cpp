// The text form of a content hash, as backup records and `xxhsum -H2` write it.

#include "platform/platform.h"

#include <string>
#include <string_view>

namespace {

constexpr char digits[] = "0123456789abcdef";

void append_hex(std::string& text, uint64_t half) {
    for (int shift = 60; shift >= 0; shift -= 4) text += digits[(half >> shift) & 0xF];
}

// Lowercase only: one hash has one text, so that two records that name it compare equal.
bool parse_hex(std::string_view text, uint64_t& half) {
    half = 0;
    for (char c : text) {
        int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (value < 0) return false;
        half = half << 4 | static_cast<uint64_t>(value);
    }
    return true;
}

} // namespace

std::string content_hash_text(const ContentHash& hash) {
    std::string text;
    text.reserve(32);
    append_hex(text, hash.high);
    append_hex(text, hash.low);
    return text;
}

bool parse_content_hash(std::string_view text, ContentHash& hash) {
    ContentHash parsed;
    if (text.size() != 32 || !parse_hex(text.substr(0, 16), parsed.high) ||
        !parse_hex(text.substr(16), parsed.low))
        return false;
    hash = parsed;
    return true;
}
