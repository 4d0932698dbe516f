#include "console.h"

#include "program_calls.h"

#include <windows.h>

#include <cstdio>

void say(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        // A console shows characters, whatever its code page.
        int length =
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
        DWORD written = 0;
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string ask(const std::string& prompt) {
    say(prompt);
    std::string line;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode)) {
        // Characters as typed, whatever the console's code page: a label in Cyrillic arrives
        // as the player wrote it.
        std::wstring wide;
        wchar_t buffer[256];
        DWORD read = 0;
        while (ReadConsoleW(in, buffer, 256, &read, nullptr) && read > 0) {
            wide.append(buffer, read);
            if (wide.back() == L'\n') break;
        }
        int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
        line.assign(static_cast<size_t>(length), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), line.data(),
                            length, nullptr, nullptr);
    } else {
        // A pipe or a file: UTF-8 bytes.
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
            line += buffer;
            if (line.ends_with('\n')) break;
        }
    }
    size_t begin = line.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    size_t end = line.find_last_not_of(" \t\r\n");
    return line.substr(begin, end - begin + 1);
}

ConsoleOwner console_owner() {
    // The count is all that is asked: a list of one holds the program itself.
    DWORD processes[2];
    DWORD count = program_calls.get_console_process_list(processes, 2);
    if (count == 0) return ConsoleOwner::unknown;
    return count == 1 ? ConsoleOwner::program : ConsoleOwner::terminal;
}
