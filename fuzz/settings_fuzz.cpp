// Any value of Varleck.ini through every rule that reads one.

#include "settings/settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Takes the fuzzer's bytes as one setting value and hands the same text to each parser, aborting
// when a result breaks what that parser promises. The fallbacks passed in, -7 and -1, lie outside
// the valid results, so the checks can tell a refused value from a chosen one. parse_backup is run
// without a check of its result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string normalized = normalize_value(text);
    for (char c : normalized)
        if (c >= 'A' && c <= 'Z') std::abort();
    if (!normalized.empty() && (normalized.front() == ' ' || normalized.front() == '\t'))
        std::abort();
    if (normalized.find(';') != std::string::npos) std::abort();

    const std::span<const char* const> lists[] = {display_mode_names, character_choice_names,
                                                  meter_position_names, meter_size_names,
                                                  off_on_names};
    for (std::span<const char* const> names : lists) {
        int choice = parse_choice(text, names, -7);
        if (choice != -7 && (choice < 0 || static_cast<size_t>(choice) >= names.size()))
            std::abort();
    }
    int32_t key = parse_key(text, -1);
    if (key != -1 && (key < 0 || key > 255)) std::abort();
    int32_t pad = parse_pad(text, -1);
    if (pad != -1 && (pad < 0 || pad > 0xFFFF)) std::abort();
    // No fallback to pass here: text that is no number has to land within 2 to 30 too.
    int32_t seconds = parse_seconds(text);
    if (seconds < 2 || seconds > 30) std::abort();
    (void)parse_backup(text);
    return 0;
}
