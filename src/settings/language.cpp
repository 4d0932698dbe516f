#include "settings/language.h"

#include "host/data_layout.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "text/language_file.h"
#include "text/language_table.h"
#include "text/texts.h"

#include <cstring>
#include <vector>

namespace {

// A player's file bigger than this is no translation.
constexpr size_t largest_language_file = 1 << 20;

// A code of letters, digits and "-": a file name in lang\, never a path.
bool is_code(const std::string& code) {
    if (code.empty() || code.size() > 16) return false;
    for (char c : code)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// The player's lang\<code>.txt over `texts`; false when there is none.
bool read_players_file(const std::string& code, LanguageTexts& texts) {
    if (data_folder.empty()) return false;
    Path file = data_folder / languages_folder_name / (code + ".txt");
    std::string bytes;
    std::error_code error;
    if (!platform_read_file(file, bytes, largest_language_file, error)) {
        if (platform_is_not_found(error)) return false;
        log_message("language: lang\\%s.txt is left out: %s", code.c_str(),
                    error == std::errc::file_too_large ? "it is over 1 MB"
                                                       : platform_error_text(error).c_str());
        return false;
    }
    if (is_utf16(bytes)) {
        log_message("language: lang\\%s.txt is left out: it is UTF-16, save it as UTF-8",
                    code.c_str());
        return false;
    }
    if (bytes.find('\0') != std::string::npos) {
        log_message("language: lang\\%s.txt is left out: it is not text", code.c_str());
        return false;
    }
    std::vector<LanguageFileProblem> problems;
    read_language_file(bytes, texts, problems, true);
    for (const LanguageFileProblem& problem : problems)
        log_message("language: lang\\%s.txt line %d: %s", code.c_str(),
                    static_cast<int>(problem.line), problem.what.c_str());
    return true;
}

} // namespace

std::string chosen_language(const std::string& value) {
    std::string code = normalize_value(value);
    if (code.empty()) return english.code;
    if (code != "auto") return code;
    const Language* windows = language_for_windows(platform_ui_language());
    return (windows ? *windows : english).code;
}

void load_language(const std::string& value) {
    std::string code = chosen_language(value);
    if (code == english.code) {
        use_language(nullptr, english.decimal_mark);
        return;
    }
    LanguageTexts texts;
    const ShippedLanguage* shipped = shipped_language(code);
    if (shipped) {
        std::vector<LanguageFileProblem> ignored; // the tests keep the shipped files whole
        read_language_file(shipped->file, texts, ignored);
    }
    bool own = is_code(code) && read_players_file(code, texts);
    if (!shipped && !own) {
        log_message("language %s is not known: English is used", code.c_str());
        use_language(nullptr, english.decimal_mark);
        return;
    }
    // A player's own language has no line, and a file says nothing of the mark: English's.
    const Language* line = language_of(code);
    use_language(&texts, (line ? *line : english).decimal_mark);
}
