// Any text through the menu's word wrap, the capital of its first letter and the VISE
// conversion, and any float through the score text.

#include "menu/menu_panel.h"
#include "menu/menu_screen.h"
#include "text/text.h"
#include "text/texts.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    WrappedText wrapped = wrap_text(text, 66);
    size_t covered = 0;
    for (int i = 0; i < wrapped.count; ++i) {
        std::string_view line = wrapped.lines[i];
        if (line.data() < text.data() || line.data() + line.size() > text.data() + text.size())
            std::abort();
        // Every line but a last one made of what no earlier line could take fits the width, in
        // characters.
        if (i + 1 < wrapped.count && after_characters(line, 66) != std::string_view::npos)
            std::abort();
        covered += line.size();
    }
    if (covered > text.size()) std::abort();

    std::string terminated(text.substr(0, std::min<size_t>(text.size(), 4096)));
    // The capital never grows the text, and UTF-8 stays UTF-8 of as many characters.
    std::string raised = terminated;
    raise_first_letter(raised.data());
    raised.resize(std::strlen(raised.c_str()));
    std::string_view before(terminated.c_str());
    if (raised.size() > before.size()) std::abort();
    std::u16string utf16, raised_utf16;
    if (decoded_utf8(before, utf16) &&
        (!decoded_utf8(raised, raised_utf16) || raised_utf16.size() != utf16.size()))
        std::abort();
    for (size_t capacity : {size_t{0}, size_t{1}, size_t{5}, size_t{64}, size_t{8192}}) {
        std::string out(capacity + 1, '\x7F');
        size_t length = ascii_fallback(terminated.c_str(), out.data(), capacity);
        if (capacity && (length >= capacity || out[length] != '\0')) std::abort();
        if (out[capacity] != '\x7F') std::abort(); // nothing written past the capacity
    }

    if (size >= 4) {
        float value;
        std::memcpy(&value, data, sizeof value);
        for (bool is_change : {false, true}) {
            ScoreText score = format_score(value, is_change);
            if (std::strlen(score.text) >= sizeof score.text) std::abort();
        }
    }
    return 0;
}
