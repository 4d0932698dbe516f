/*
 * Swaps the file calls in the shared Win32 call table for wrappers that count down one number
 * before passing their arguments on unchanged. Only changes made through that table after arming
 * count.
 */
#include "kill_switch.h"

#include "platform/win32_calls.h"

#include <cstdlib>
#include <cwchar>

namespace {

long s_changes_left = 0;

void count_change() {
    // With 3, two changes go through and the third call ends here, before it touches the disk.
    // _Exit runs no destructors or atexit handlers, so no cleanup softens the kill.
    if (--s_changes_left == 0) std::_Exit(killed_exit_status);
}

HANDLE WINAPI counted_create_file(LPCWSTR name, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE model) {
    // Opening what already exists is not counted; any other disposition counts, even if the call
    // then fails.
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

} // namespace

void arm_kill_switch() {
    wchar_t value[32];
    DWORD length = GetEnvironmentVariableW(L"VARLECK_RESTORE_KILL_AT", value, 32);
    // 0 means unset or empty; 32 or more means the value did not fit.
    if (length == 0 || length >= 32) return;
    s_changes_left = std::wcstol(value, nullptr, 10);
    // Text that is no number parses as 0 and leaves the table untouched.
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
