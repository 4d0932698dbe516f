#include "host/log.h"

#include "host/host_api.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace {

// The log's path, joined once. A file static, not a function-local one: the runtime guards a
// local static's start with a lock object that outlives an unload of the DLL.
struct LogPath {
    Path folder, file;
};
LogPath s_log;

} // namespace

void log_message(const char* format, ...) {
    if (data_folder.empty()) return;
    // Lines are short; one that is not is cut rather than dropped.
    char line[1024];
    LocalTime t = platform_local_time();
    int length = std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d  ", t.year,
                               t.month, t.day, t.hour, t.minute, t.second);
    if (length < 0) return;
    size_t room = sizeof line - 2; // the line end always fits
    va_list arguments;
    va_start(arguments, format);
    int message = std::vsnprintf(line + length, room - length, format, arguments);
    va_end(arguments);
    if (message < 0) return;
    size_t size = static_cast<size_t>(length) + static_cast<size_t>(message);
    if (size > room - 1) size = room - 1;
    line[size++] = '\r';
    line[size++] = '\n';
    try {
        // Joining paths allocates; the folder is fixed once attached, so join once.
        if (s_log.folder.native() != data_folder.native()) {
            s_log.file = data_folder / "Varleck.log";
            s_log.folder = data_folder;
        }
        platform_append_file(s_log.file, line, size);
    } catch (...) {
        // The path could not be built (out of memory): the line is lost, like any failed open.
    }
}

DecimalText decimal_text(double value, int decimals) {
    DecimalText out{};
    bool negative = std::signbit(value);
    if (std::isnan(value)) {
        std::snprintf(out.text, sizeof out.text, "%snan", negative ? "-" : "");
        return out;
    }
    if (std::isinf(value)) {
        std::snprintf(out.text, sizeof out.text, "%sinf", negative ? "-" : "");
        return out;
    }
    decimals = std::clamp(decimals, 0, 3);
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // A double scaled by 1000 or less is exact as an x87 long double (64 bits of significand),
    // and so is its fraction: a tie is a tie. Past 1e18 no score goes; the digits stop there.
    long double scaled = std::fabs(static_cast<long double>(value)) * scale;
    scaled = std::min(scaled, 1e18L);
    long double whole = std::floor(scaled);
    long double fraction = scaled - whole;
    auto units = static_cast<uint64_t>(whole);
    if (fraction > 0.5L || (fraction == 0.5L && units % 2 == 1)) ++units;

    char digits[32];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0 || count <= decimals);
    size_t at = 0;
    if (negative) out.text[at++] = '-';
    while (count > 0) {
        if (count == decimals) out.text[at++] = '.';
        out.text[at++] = digits[--count];
    }
    out.text[at] = '\0';
    return out;
}

std::string utf8_text(const Path& path) {
    // By hand rather than through the library's conversions, which bring its whole locale
    // machinery into the DLL. An unpaired surrogate becomes U+FFFD.
    const std::wstring& wide = path.native();
    std::string text;
    text.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t code = static_cast<uint32_t>(wide[i]);
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size() &&
            static_cast<uint32_t>(wide[i + 1]) >= 0xDC00 &&
            static_cast<uint32_t>(wide[i + 1]) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(wide[++i]) - 0xDC00);
        } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (code >> 18));
            text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}
