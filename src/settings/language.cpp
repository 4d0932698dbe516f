/*
 * Turns the language= value into a code and puts the matching texts in use. The texts are built in
 * layers: a shipped translation is read first, then the player's file is read into the same
 * LanguageTexts, and use_language gets the result, or null for plain English. A separate scan of
 * the languages folder fills a static list of further codes. Both the player's file and the scan
 * need data_folder to be set beforehand; while it is empty they find nothing.
 */
#include "settings/language.h"

#include "host/data_layout.h"
#include "host/host_api.h"
#include "host/log.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "text/language_file.h"
#include "text/language_table.h"
#include "text/texts.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {
PlayerLanguages s_player_languages;
} // namespace
const PlayerLanguages& player_languages = s_player_languages;

namespace {

// A player's file bigger than this is no translation.
constexpr size_t largest_language_file = 1 << 20;

// A code of letters, digits and "-": a file name in lang\, never a path.
bool is_code(const std::string& code) {
    // With the limit of 16, a code and its terminating zero fit the 17 chars of a PlayerLanguages
    // entry.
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
        // Having no file is the ordinary case, so it is not logged.
        if (platform_is_not_found(error)) return false;
        log_message("language: lang\\%s.txt is left out: %s", code.c_str(),
                    error == std::errc::file_too_large ? "it is over 1 MB"
                                                       : platform_error_text(error).c_str());
        return false;
    }
    // Tested before the zero bytes below: UTF-16 text usually holds some, and would be reported as
    // not text instead of with the advice to save it as UTF-8.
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
    // Bad lines are only logged; the file still counts as read.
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
    uint16_t ui = platform_ui_language();
    const Language* windows = language_for_windows(ui);
    if (names_no_language(ui)) {
        // A language pack's display language has no identifier of its own: its tag names it.
        for (const std::string& tag : platform_preferred_ui_languages()) {
            // Replaces the earlier lookup even when it finds nothing, so if no tag matches, the
            // result is English.
            windows = language_for_tag(tag);
            if (windows) break;
        }
    }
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
    if (shipped) read_shipped_language(*shipped, texts);
    // is_code comes first because the code may be typed by hand: "..\x" stops here and is never
    // joined to the folder.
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

void find_player_languages() {
    // Cleared before the early returns, so a missing folder gives an empty list and a second call
    // does not append to the first.
    s_player_languages = {};
    if (data_folder.empty()) return;
    std::vector<FolderEntry> entries;
    std::error_code error;
    if (!platform_list_folder(data_folder / languages_folder_name, entries, error)) return;
    std::vector<std::string> codes;
    for (const FolderEntry& entry : entries) {
        std::string name = utf8_text(entry.path.filename().native());
        // A bare ".txt" has no code, and the size test also keeps size() - 4 from wrapping below
        // zero.
        if (!entry.is_file || name.size() <= 4 || name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        std::string code = normalize_value(name.substr(0, name.size() - 4));
        if (is_code(code) && !language_of(code) && code != "template") codes.push_back(code);
    }
    // Sorted before the cut below, so which codes stay does not depend on the folder's listing
    // order: of 17, the last by name is dropped.
    std::sort(codes.begin(), codes.end());
    for (const std::string& code : codes) {
        if (s_player_languages.count == static_cast<int>(std::size(s_player_languages.codes)))
            break;
        copy_text(s_player_languages.codes[s_player_languages.count++], code.c_str());
    }
}
