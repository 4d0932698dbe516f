/*
 * Converts text between wide strings, UTF-8 and UTF-16, raises a first letter to its capital in
 * place, and writes numbers for the screen. The conversions and the ASCII check stand alone and
 * share no state. Number writing is layered: decimal_text makes plain digits with a point,
 * megabytes_text passes on what it gives, and format_score adds a sign and the decimal mark.
 * raise_first_letter rests on a table of letter runs whose order and range the functions beside it
 * depend on.
 */
#include "text/text.h"

#include "text/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

// Each byte becomes one wide character of the same value, with no UTF-8 decoding, so only ASCII
// comes out as the text it was. The cast through unsigned char keeps a byte such as 0xE9 from
// being sign-extended to 0xFFE9.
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
        // Where wchar_t is 16 bits, a high surrogate followed by a low one is a single code point:
        // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i below consumes the
        // second half.
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size() &&
            static_cast<uint32_t>(wide[i + 1]) >= 0xDC00 &&
            static_cast<uint32_t>(wide[i + 1]) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(wide[++i]) - 0xDC00);
        } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            // A surrogate without its partner has no UTF-8 form, so U+FFFD stands in for it and
            // the result stays valid UTF-8.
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

// False at the first malformed sequence; `utf16` then holds what was decoded before it, not an
// empty string.
bool decoded_utf8(std::string_view bytes, std::u16string& utf16) {
    utf16.clear();
    for (size_t at = 0; at < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        int extra = byte < 0x80             ? 0
                    : (byte & 0xE0) == 0xC0 ? 1
                    : (byte & 0xF0) == 0xE0 ? 2
                    : (byte & 0xF8) == 0xF0 ? 3
                                            : -1;
        // The last continuation byte, at + extra, must lie inside `bytes`, or the loop below would
        // read past the end. With extra == 0 the added 1 makes the test false, as the lead byte is
        // already known to be there.
        if (extra < 0 || at + static_cast<size_t>(extra) >= bytes.size() + (extra == 0 ? 1 : 0))
            return false;
        // The lead byte's payload shrinks as the sequence grows: the mask is 0x1F, 0x0F or 0x07
        // for one, two or three further bytes.
        uint32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            auto next = static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code point that needs each length. Anything below it is an overlong form:
        // 0xC0 0x80 decodes to 0, under 0x80, and is refused.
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

namespace {

// Unicode's simple upper-case mappings of the small letters past ASCII that raise_first_letter
// covers, as runs: every `step`-th code point from `first` to `last` has its capital `offset`
// away. In the order of `first`.
struct CapitalRun {
    uint16_t first, last;
    uint8_t step;
    int16_t offset;
};
constexpr CapitalRun capital_runs[] = {
    {0x00B5, 0x00B5, 1, 743},  {0x00E0, 0x00F6, 1, -32},  {0x00F8, 0x00FE, 1, -32},
    {0x00FF, 0x00FF, 1, 121},  {0x0101, 0x012F, 2, -1},   {0x0131, 0x0131, 1, -232},
    {0x0133, 0x0137, 2, -1},   {0x013A, 0x0148, 2, -1},   {0x014B, 0x0177, 2, -1},
    {0x017A, 0x017E, 2, -1},   {0x017F, 0x017F, 1, -300}, {0x0371, 0x0373, 2, -1},
    {0x0377, 0x0377, 1, -1},   {0x037B, 0x037D, 1, 130},  {0x03AC, 0x03AC, 1, -38},
    {0x03AD, 0x03AF, 1, -37},  {0x03B1, 0x03C1, 1, -32},  {0x03C2, 0x03C2, 1, -31},
    {0x03C3, 0x03CB, 1, -32},  {0x03CC, 0x03CC, 1, -64},  {0x03CD, 0x03CE, 1, -63},
    {0x03D0, 0x03D0, 1, -62},  {0x03D1, 0x03D1, 1, -57},  {0x03D5, 0x03D5, 1, -47},
    {0x03D6, 0x03D6, 1, -54},  {0x03D7, 0x03D7, 1, -8},   {0x03D9, 0x03EF, 2, -1},
    {0x03F0, 0x03F0, 1, -86},  {0x03F1, 0x03F1, 1, -80},  {0x03F2, 0x03F2, 1, 7},
    {0x03F3, 0x03F3, 1, -116}, {0x03F5, 0x03F5, 1, -96},  {0x03F8, 0x03F8, 1, -1},
    {0x03FB, 0x03FB, 1, -1},   {0x0430, 0x044F, 1, -32},  {0x0450, 0x045F, 1, -80},
    {0x0461, 0x0481, 2, -1},   {0x048B, 0x04BF, 2, -1},   {0x04C2, 0x04CE, 2, -1},
    {0x04CF, 0x04CF, 1, -15},  {0x04D1, 0x052F, 2, -1},
};

// What raise_first_letter rests on: each letter of the table takes two bytes in UTF-8, and its
// capital two or (dotless i's and long s's) one.
constexpr bool capitals_never_grow() {
    for (const CapitalRun& run : capital_runs)
        for (uint32_t code = run.first; code <= run.last; code += run.step)
            if (code < 0x80 || code > 0x7FF || code + static_cast<uint32_t>(run.offset) > 0x7FF)
                return false;
    return true;
}
static_assert(capitals_never_grow());

// Returns `code` itself where the table has no capital for it. The search needs the runs sorted by
// `first`. In the run from 0x0101 in steps of 2, 0x0103 gives 0x0102, while 0x0102 is off the step
// and stays.
uint32_t capital_of(uint32_t code) {
    // The last run that starts at or before `code`: a menu raises a value a row every frame.
    const CapitalRun* run =
        std::upper_bound(std::begin(capital_runs), std::end(capital_runs), code,
                         [](uint32_t value, const CapitalRun& next) { return value < next.first; });
    if (run == std::begin(capital_runs)) return code;
    --run;
    if (code > run->last || (code - run->first) % run->step != 0) return code;
    // A negative offset wraps around in unsigned arithmetic and still lands on the right code
    // point: 0x00E9 - 32 = 0x00C9.
    return code + static_cast<uint32_t>(run->offset);
}

} // namespace

// Works in place on a null-terminated string, which never gets longer. An empty string is left
// alone, and after a lone lead byte bytes[1] is the terminator, which fails the continuation test.
void raise_first_letter(char* utf8) {
    auto* bytes = reinterpret_cast<unsigned char*>(utf8);
    if (bytes[0] < 0x80) {
        if (bytes[0] >= 'a' && bytes[0] <= 'z')
            bytes[0] = static_cast<unsigned char>(bytes[0] - 32);
        return;
    }
    // Past ASCII every letter covered takes two bytes; a lead of 0xC0 or 0xC1 is an overlong
    // form, no letter.
    if (bytes[0] < 0xC2 || bytes[0] > 0xDF || (bytes[1] & 0xC0) != 0x80) return;
    uint32_t code = (static_cast<uint32_t>(bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
    uint32_t capital = capital_of(code);
    if (capital == code) return;
    if (capital < 0x80) {
        bytes[0] = static_cast<unsigned char>(capital);
        // Dotless i (0x0131 - 232 = 'I') shrinks from two bytes to one, so the rest moves down
        // with its terminator, which is the + 1.
        std::memmove(bytes + 1, bytes + 2, std::strlen(utf8 + 2) + 1);
        return;
    }
    bytes[0] = static_cast<unsigned char>(0xC0 | (capital >> 6));
    bytes[1] = static_cast<unsigned char>(0x80 | (capital & 0x3F));
}

// Rounds ties to even: 2.5 with no decimals gives "2", 3.5 gives "4". The sign comes from the sign
// bit, so -0.0 and -0.2 both give "-0". NaN and infinity leave early, as neither can become
// digits.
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
    // Digits come out last first. Running until count exceeds `decimals` pads with zeros and
    // leaves one digit before the point: 0.05 with two decimals has units 5 and becomes "0.05".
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
    // A change shows a tenth only when, rounded to tenths, it isn't whole: 2.5 gives "+2.5", 2.04
    // gives "+2". The 0.05 lies halfway between no tenth and one, so floating-point error can't
    // tip the test.
    double tenths = nearest(10.0 * x) / 10.0;
    DecimalText digits_text = is_change && std::fabs(tenths - nearest(tenths)) >= 0.05
                                  ? decimal_text(std::fabs(tenths), 1)
                                  : decimal_text(std::fabs(nearest(x)), 0);
    const char* digits = digits_text.text;

    const char* sign = "";
    // The sign is chosen from the digits, not from `value`, so what rounds to zero, such as -0.04,
    // is a bare "0".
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

// Copies byte by byte, leaving other bytes past ASCII as they are, and returns the length without
// the terminator. With capacity 0 nothing is written, not even a terminator.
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
        // A replacement may be cut short to keep room for the terminator: "…" into a capacity of 3
        // gives "..".
        for (; *to && length + 1 < capacity; ++to) out[length++] = *to;
    }
    out[length] = '\0';
    return length;
}
