#include "test_switches.h"

#include "program_calls.h"

#include "platform/win32_calls.h"

#include <cstdlib>
#include <cwchar>

namespace {

long s_changes_left = 0;
DWORD s_console_processes = 0;
DWORD s_lock_error = 0;

// The number a variable of the environment holds; 0 when it is not set or holds none.
long number_in(const wchar_t* name) {
    wchar_t value[32];
    DWORD length = GetEnvironmentVariableW(name, value, 32);
    if (length == 0 || length >= 32) return 0;
    return std::wcstol(value, nullptr, 10);
}

void count_change() {
    if (--s_changes_left == 0) std::_Exit(killed_exit_status);
}

HANDLE WINAPI counted_create_file(LPCWSTR name, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE model) {
    if (disposition != OPEN_EXISTING) count_change();
    return CreateFileW(name, access, share, security, disposition, flags, model);
}
BOOL WINAPI counted_copy_file(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) {
    count_change();
    return CopyFileW(from, to, fail_if_exists);
}
BOOL WINAPI counted_create_directory(LPCWSTR name, LPSECURITY_ATTRIBUTES security) {
    count_change();
    return CreateDirectoryW(name, security);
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

void arm_kill_switch() {
    s_changes_left = number_in(L"VARLECK_RESTORE_KILL_AT");
    if (s_changes_left <= 0) return;
    Win32Calls calls = win32_calls;
    calls.create_file = counted_create_file;
    calls.copy_file = counted_copy_file;
    calls.create_directory = counted_create_directory;
    calls.move_file = counted_move_file;
    calls.delete_file = counted_delete_file;
    calls.remove_directory = counted_remove_directory;
    use_win32_calls(calls);
}

DWORD WINAPI played_console_process_list(LPDWORD processes, DWORD room) {
    for (DWORD i = 0; i < s_console_processes && i < room; ++i)
        processes[i] = i == 0 ? GetCurrentProcessId() : 0;
    return s_console_processes;
}

HANDLE WINAPI failing_create_lock_file(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                       HANDLE) {
    SetLastError(s_lock_error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

void arm_test_switches() {
    arm_kill_switch();
    ProgramCalls calls = program_calls;
    long processes = number_in(L"VARLECK_RESTORE_CONSOLE_PROCESSES");
    s_console_processes = processes > 0 ? static_cast<DWORD>(processes) : 0;
    calls.get_console_process_list = played_console_process_list;
    long lock_error = number_in(L"VARLECK_RESTORE_LOCK_ERROR");
    if (lock_error > 0) {
        s_lock_error = static_cast<DWORD>(lock_error);
        calls.create_lock_file = failing_create_lock_file;
    }
    use_program_calls(calls);
}
