// Another mod switches the C library's locale, which every module importing msvcrt.dll
// shares: the plug-in's numbers stay as they are in the "C" locale, in the log and on screen.

#include "harness/harness.h"
#include "menu_reading.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <clocale>

namespace {

using SetLocale = char* (*)(int category, const char* locale);

SetLocale msvcrt_setlocale() {
    HMODULE msvcrt = LoadLibraryW(L"msvcrt.dll");
    return reinterpret_cast<SetLocale>(
        reinterpret_cast<void*>(GetProcAddress(msvcrt, "setlocale")));
}

// The locale is the process's: it goes back to "C" whatever the test found.
struct GermanLocale {
    SetLocale set = msvcrt_setlocale();
    bool switched = set && set(LC_ALL, "German_Germany.1252") != nullptr;
    ~GermanLocale() {
        if (set) set(LC_ALL, "C");
    }
};

TEST(Locale, NumbersIgnoreALocaleThatAnotherModuleSwitched) {
    GermanLocale german;
    ASSERT_TRUE(german.switched);
    char probe[16];
    using Sprintf = int (*)(char*, const char*, ...);
    auto msvcrt_sprintf = reinterpret_cast<Sprintf>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"msvcrt.dll"), "sprintf")));
    msvcrt_sprintf(probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5"); // the switch took: msvcrt itself now writes a comma

    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\nprofile=on\r\nrelationship=on\r\n";
    options.game.jason.profile = -42.5f;
    options.game.lucia.profile = 5.0f;
    Scenario game(options);
    game.start_story();
    game.game().jason.profile = -42.6f; // a change of -0.1 on show
    game.run_for(1000);
    game.run_for(800);
    bool reading_logged = false;
    for (const std::string& line : game.log_lines()) {
        EXPECT_EQ(line.find(','), line.find(", ")) << line; // a comma only before a space
        reading_logged |= line.rfind("Jason -42.5, warning 0   Lucia 5.0, warning 0   "
                                     "relationship 40",
                                     0) == 0;
    }
    EXPECT_TRUE(reading_logged);
    std::vector<std::string> texts;
    for (const HostCall& call : game.last_frame_drawing())
        if (call.kind == HostCallKind::draw_text) texts.push_back(call.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "\xE2\x88\x92"
                        "0.1"),
              texts.end());
    for (const std::string& text : texts) EXPECT_EQ(text.find(','), std::string::npos) << text;
}

} // namespace
