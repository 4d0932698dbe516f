#include "text/text.h"

#include "text/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::wstring widened(std::string_view narrow) {
    std::wstring wide;
    wide.reserve(narrow.size());
    for (char c : narrow) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

std::string utf8_text(std::wstring_view wide) {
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

bool decoded_utf8(std::string_view bytes, std::u16string& utf16) {
    utf16.clear();
    for (size_t at = 0; at < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        int extra = byte < 0x80             ? 0
                    : (byte & 0xE0) == 0xC0 ? 1
                    : (byte & 0xF0) == 0xE0 ? 2
                    : (byte & 0xF8) == 0xF0 ? 3
                                            : -1;
        if (extra < 0 || at + static_cast<size_t>(extra) >= bytes.size() + (extra == 0 ? 1 : 0))
            return false;
        uint32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            auto next = static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            utf16 += static_cast<char16_t>(0xD800 + (code >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            utf16 += static_cast<char16_t>(code);
        }
        at += static_cast<size_t>(extra) + 1;
    }
    return true;
}

bool is_ascii(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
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

DecimalText megabytes_text(uint64_t bytes) {
    return decimal_text(static_cast<double>(bytes) / (1024.0 * 1024.0), 1);
}

ScoreText format_score(float value, bool is_change) {
    double x = value;
    double tenths = nearest(10.0 * x) / 10.0;
    DecimalText digits_text = is_change && std::fabs(tenths - nearest(tenths)) >= 0.05
                                  ? decimal_text(std::fabs(tenths), 1)
                                  : decimal_text(std::fabs(nearest(x)), 0);
    const char* digits = digits_text.text;

    const char* sign = "";
    if (std::strcmp(digits, "0") != 0) {
        if (x < 0)
            sign = "\xE2\x88\x92";
        else if (is_change)
            sign = "+";
    }
    ScoreText result;
    std::snprintf(result.text, sizeof result.text, "%s%s", sign, digits);
    if (char mark = decimal_mark(); mark != '.')
        for (char& c : result.text)
            if (c == '.') c = mark;
    return result;
}

size_t ascii_fallback(const char* utf8, char* out, size_t capacity) {
    static constexpr struct {
        const char* from;
        const char* to;
    } replacements[] = {{"\xE2\x88\x92", "-"},
                        {"\xE2\x80\xB9", "<"},
                        {"\xE2\x80\xBA", ">"},
                        {"\xE2\x80\xA6", "..."}};
    if (capacity == 0) return 0;
    size_t length = 0;
    while (*utf8 && length + 1 < capacity) {
        const char* to = nullptr;
        for (const auto& replacement : replacements) {
            if (std::strncmp(utf8, replacement.from, 3) == 0) {
                to = replacement.to;
                utf8 += 3;
                break;
            }
        }
        if (!to) {
            out[length++] = *utf8++;
            continue;
        }
        for (; *to && length + 1 < capacity; ++to) out[length++] = *to;
    }
    out[length] = '\0';
    return length;
}
