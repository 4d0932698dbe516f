#include "test_switches.h"

#include "program_calls.h"

#include "platform/win32_calls.h"

#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string_view>

namespace {

long s_changes_left = 0;
DWORD s_console_processes = 0;
DWORD s_lock_error = 0;
// The save that the game writes while the restore copies the backup beside, once.
wchar_t s_save_during[1024];
bool s_saved_during = false;

// The number a variable of the environment holds; 0 when it is not set or holds none.
long number_in(const wchar_t* name) {
    wchar_t value[32];
    DWORD length = GetEnvironmentVariableW(name, value, 32);
    if (length == 0 || length >= 32) return 0;
    return std::wcstol(value, nullptr, 10);
}

void count_change() {
    if (s_changes_left > 0 && --s_changes_left == 0) std::_Exit(killed_exit_status);
}

bool is_the_lock(LPCWSTR name) {
    std::wstring_view path = name;
    return path.ends_with(L"\\restore.lock");
}

// The game saves while the first file of the copy beside the saves folder is made: its write
// is not one of the restore's changes.
void save_during_the_copy(std::wstring_view path) {
    if (s_saved_during || s_save_during[0] == L'\0' ||
        path.find(L".varleck-new\\") == std::wstring_view::npos)
        return;
    s_saved_during = true;
    HANDLE save = CreateFileW(s_save_during, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (save == INVALID_HANDLE_VALUE) return;
    const char bytes[] = "saved during the restore";
    DWORD written = 0;
    WriteFile(save, bytes, sizeof bytes - 1, &written, nullptr);
    CloseHandle(save);
}

// The lock changes no saves and is not counted; with a lock error to play, it fails so.
HANDLE WINAPI switched_create_file(LPCWSTR name, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                   HANDLE model) {
    if (is_the_lock(name) && s_lock_error != 0) {
        SetLastError(s_lock_error);
        return INVALID_HANDLE_VALUE;
    }
    if (disposition == CREATE_NEW) save_during_the_copy(name);
    if (s_changes_left > 0 && disposition != OPEN_EXISTING && !is_the_lock(name)) count_change();
    return CreateFileW(name, access, share, security, disposition, flags, model);
}
BOOL WINAPI counted_create_directory(LPCWSTR name, LPSECURITY_ATTRIBUTES security) {
    count_change();
    return CreateDirectoryW(name, security);
}
BOOL WINAPI counted_create_hard_link(LPCWSTR name, LPCWSTR existing,
                                     LPSECURITY_ATTRIBUTES security) {
    count_change();
    return CreateHardLinkW(name, existing, security);
}
BOOL WINAPI counted_move_file(LPCWSTR from, LPCWSTR to, DWORD flags) {
    count_change();
    return MoveFileExW(from, to, flags);
}
BOOL WINAPI counted_delete_file(LPCWSTR name) {
    count_change();
    return DeleteFileW(name);
}
BOOL WINAPI counted_remove_directory(LPCWSTR name) {
    count_change();
    return RemoveDirectoryW(name);
}

DWORD WINAPI played_console_process_list(LPDWORD processes, DWORD room) {
    for (DWORD i = 0; i < s_console_processes && i < room; ++i)
        processes[i] = i == 0 ? GetCurrentProcessId() : 0;
    return s_console_processes;
}

} // namespace

void arm_test_switches() {
    s_changes_left = number_in(L"VARLECK_RESTORE_KILL_AT");
    DWORD length = GetEnvironmentVariableW(L"VARLECK_RESTORE_SAVE_DURING", s_save_during,
                                           static_cast<DWORD>(std::size(s_save_during)));
    if (length == 0 || length >= std::size(s_save_during)) s_save_during[0] = L'\0';
    long lock_error = number_in(L"VARLECK_RESTORE_LOCK_ERROR");
    s_lock_error = lock_error > 0 ? static_cast<DWORD>(lock_error) : 0;
    Win32Calls calls = win32_calls;
    calls.create_file = switched_create_file;
    if (s_changes_left > 0) {
        calls.create_directory = counted_create_directory;
        calls.create_hard_link = counted_create_hard_link;
        calls.move_file = counted_move_file;
        calls.delete_file = counted_delete_file;
        calls.remove_directory = counted_remove_directory;
    }
    use_win32_calls(calls);

    ProgramCalls program = program_calls;
    long processes = number_in(L"VARLECK_RESTORE_CONSOLE_PROCESSES");
    s_console_processes = processes > 0 ? static_cast<DWORD>(processes) : 0;
    program.get_console_process_list = played_console_process_list;
    use_program_calls(program);
}
