// Any language file through the reader that a player's lang\<code>.txt meets: every text it
// takes is UTF-8 and comes from the file's own bytes (or is such a text cut to its room, with
// "…"), and every bad line is named by a line the file has. Then the same bytes as the
// player's file of a language of their own and over a shipped one, put in place as at start,
// and as the tags of a language pack's display languages.

#include "fake_host.h"
#include "settings/language.h"
#include "test_paths.h"
#include "text/language_file.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

    install_fake_host({});
    std::filesystem::path varleck = std_path(test_scratch_folder()) / "Varleck";
    std::filesystem::create_directories(varleck / "lang");
    place_data_folder(to_path(varleck));
    for (const char* code : {"zz", "de"}) {
        std::ofstream(varleck / "lang" / (std::string(code) + ".txt"), std::ios::binary) << bytes;
        load_language(code);
    }
    test_platform.ui_language = 0x0419; // Russian
    load_language("auto");
    // A language pack's display language, named by tags of the same bytes.
    test_platform.ui_language = 0x1400;
    test_platform.preferred_ui_languages = {bytes.substr(0, bytes.find('\n')), bytes};
    load_language("auto");
    load_language("en");
    return 0;
}
