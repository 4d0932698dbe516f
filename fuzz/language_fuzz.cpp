// Any language file through the reader that a player's lang\<code>.txt meets: every text it
// takes is UTF-8 and comes from the file's own bytes (or is such a text cut to its room, with
// "…"), and every bad line is named by a line the file has.

#include "text/language_file.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool cut : {false, true}) {
        LanguageTexts texts;
        std::vector<LanguageFileProblem> problems;
        read_language_file(bytes, texts, problems, cut);
        size_t lines = 1 + std::count(bytes.begin(), bytes.end(), '\n') +
                       std::count(bytes.begin(), bytes.end(), '\r');
        for (const LanguageFileProblem& problem : problems)
            if (problem.line == 0 || problem.line > lines || problem.what.empty()) std::abort();
        for (const std::string& text : texts.text) {
            if (text.empty()) continue;
            std::u16string decoded;
            if (!decoded_utf8(text, decoded)) std::abort();
            std::string own = text;
            if (cut && own.ends_with("\xE2\x80\xA6") && bytes.find(own) == std::string::npos)
                own.resize(own.size() - 3);
            if (bytes.find(own) == std::string::npos) std::abort();
        }
    }
    return 0;
}
