// The operating-system seam's calls that the restore program alone makes, the list of running
// programs and local times of files: the plug-in never links it, so that no game module imports
// a function that opens processes.

#include "platform/platform.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The executable of a process; false when the process cannot be opened or asked.
bool image_path(DWORD process_id, Path& path) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (!process) return false;
    std::wstring buffer(32768, L'\0');
    DWORD length = static_cast<DWORD>(buffer.size());
    bool read = QueryFullProcessImageNameW(process, 0, buffer.data(), &length) != 0;
    CloseHandle(process);
    if (!read) return false;
    buffer.resize(length);
    path = buffer;
    return true;
}

} // namespace

bool platform_running_programs(std::vector<RunningProgram>& programs, std::error_code& error) {
    programs.clear();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD own_id = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == own_id) continue;
        RunningProgram program{{}, entry.szExeFile};
        if (!image_path(entry.th32ProcessID, program.image)) program.image.clear();
        programs.push_back(std::move(program));
    }
    CloseHandle(snapshot);
    return true;
}

LocalTime platform_local_time_of(const UtcTime& time) {
    SYSTEMTIME utc{};
    utc.wYear = static_cast<WORD>(time.year);
    utc.wMonth = static_cast<WORD>(time.month);
    utc.wDay = static_cast<WORD>(time.day);
    utc.wHour = static_cast<WORD>(time.hour);
    utc.wMinute = static_cast<WORD>(time.minute);
    utc.wSecond = static_cast<WORD>(time.second);
    SYSTEMTIME local{};
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return {time.year, time.month, time.day, time.hour, time.minute, time.second};
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}
