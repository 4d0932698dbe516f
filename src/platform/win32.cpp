// The operating-system seam for the DLL: all but the files and folders (win32_files.cpp).

#include "platform/platform.h"
#include "platform/win32_calls.h"
#include "text/text.h"

#include <algorithm>
#include <cstring>

uint64_t platform_tick_ms() {
    return GetTickCount64();
}

LocalTime platform_local_time() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

void platform_sleep_ms(unsigned milliseconds) {
    Sleep(milliseconds);
}

ModuleHandle platform_find_loaded_module(const wchar_t* file_name) {
    // The same answer as GetModuleHandleW for a file name, from the process's module list:
    // under Wine, GetModuleHandleW searches the disk for a module that is not loaded, which
    // takes most of a millisecond, and this runs four times a second.
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!win32_calls.enum_process_modules(GetCurrentProcess(), modules, sizeof modules, &needed))
        return nullptr;
    DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), 1024);
    wchar_t path[MAX_PATH * 2];
    for (DWORD i = 0; i < count; ++i) {
        DWORD length = GetModuleFileNameW(modules[i], path, MAX_PATH * 2);
        if (length == 0 || length >= MAX_PATH * 2) continue;
        const wchar_t* name = path + length;
        while (name > path && name[-1] != L'\\' && name[-1] != L'/') --name;
        if (lstrcmpiW(name, file_name) == 0) return modules[i];
    }
    return nullptr;
}

void* platform_find_export(ModuleHandle module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool platform_module_path(ModuleHandle module, Path& path) {
    // The buffer grows until the name fits: a cut path names some other folder.
    for (DWORD size = MAX_PATH; size <= 32768 * 2; size *= 2) {
        std::wstring buffer(size, L'\0');
        SetLastError(ERROR_SUCCESS);
        DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), buffer.data(), size);
        if (length == 0) return false;
        if (length < size && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(length);
            path = buffer;
            return true;
        }
    }
    return false;
}

bool platform_executable_path(Path& path) {
    return platform_module_path(nullptr, path);
}

bool platform_ansi_bytes(const std::u16string& text, std::string& bytes) {
    if (text.empty()) {
        bytes.clear();
        return true;
    }
    auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    int length = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr,
                                   &lossy);
    if (size <= 0 || lossy) return false;
    bytes.assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr,
                        &lossy);
    return !lossy;
}

std::string platform_error_text(const std::error_code& error) {
    if (error.category() != std::system_category()) return error.message();
    std::string text = "error " + std::to_string(error.value());
    wchar_t* message = nullptr;
    DWORD length = win32_calls.format_message(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&message), 0,
        nullptr);
    if (length == 0 || !message) return text;
    // In the user's language: UTF-8 as every other line of the log, and on that one line,
    // whatever breaks the system put in or after the text ("\u3002\r\n" ends some).
    std::string words = utf8_text(std::wstring_view(message, length));
    LocalFree(message);
    std::string line;
    for (char c : words) {
        bool breaks = c == '\r' || c == '\n';
        if (breaks && (line.empty() || line.back() == ' ')) continue;
        line += breaks ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line.empty() ? text : text + ": " + line;
}

uint16_t platform_ui_language() {
    return win32_calls.get_user_default_ui_language();
}

std::vector<std::string> platform_preferred_ui_languages() {
    ULONG count = 0, size = 0;
    if (!win32_calls.get_user_preferred_ui_languages(MUI_LANGUAGE_NAME, &count, nullptr, &size) ||
        size == 0)
        return {};
    std::wstring names(size, L'\0');
    if (!win32_calls.get_user_preferred_ui_languages(MUI_LANGUAGE_NAME, &count, names.data(),
                                                     &size))
        return {};
    names.resize(std::min<size_t>(size, names.size()));
    // Each name ended by a zero, and the list by one more.
    std::vector<std::string> tags;
    for (size_t at = 0; at < names.size() && names[at] != L'\0';) {
        size_t end = std::min(names.find(L'\0', at), names.size());
        tags.push_back(utf8_text(std::wstring_view(names).substr(at, end - at)));
        at = end + 1;
    }
    return tags;
}

bool platform_environment(const wchar_t* name, std::wstring& value) {
    DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) return false;
    value.assign(length, L'\0');
    length = GetEnvironmentVariableW(name, value.data(), length);
    value.resize(length);
    return length > 0;
}

std::u16string platform_read_profile(const Path& file, const char* section, const char* key,
                                     size_t limit) {
    std::wstring buffer(limit, L'\0');
    DWORD length = GetPrivateProfileStringW(widened(section).c_str(), widened(key).c_str(), L"",
                                            buffer.data(), static_cast<DWORD>(limit), file.c_str());
    return std::u16string(buffer.begin(), buffer.begin() + std::min<size_t>(length, limit));
}

bool platform_write_profile(const Path& file, const char* section, const char* key,
                            const char* value, std::error_code& error) {
    if (win32_calls.write_private_profile_string(widened(section).c_str(), widened(key).c_str(),
                                                 widened(value).c_str(), file.c_str()))
        return true;
    error = {static_cast<int>(GetLastError()), std::system_category()};
    return false;
}

bool platform_foreground_client_size(int& width, int& height) {
    HWND window = GetForegroundWindow();
    RECT client{};
    if (!window || !GetClientRect(window, &client)) return false;
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}

static_assert(sizeof(ExclusiveLock) == sizeof(SRWLOCK));

void platform_lock(ExclusiveLock& lock) {
    AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock.state));
}

void platform_unlock(ExclusiveLock& lock) {
    ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock.state));
}

namespace {

bool is_hardware_fault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
        return true;
    default:
        // C++ exceptions and debugger events belong to whoever raised them.
        return false;
    }
}

} // namespace

// The guard is a frame of its own whose unwind data names the system's structured-exception
// handler with one scope around the call, as __try/__except would: Windows asks it only about
// a fault that no frame of the game handled first, so the game's own handlers (engines and
// protection layers probe memory and take the fault themselves) keep working. On a fault the
// system unwinds to the scope's target, which answers 0 with the flag set.
extern "C" LONG varleck_guard_filter(EXCEPTION_POINTERS* pointers, void*) {
    return is_hardware_fault(pointers->ExceptionRecord->ExceptionCode) ? EXCEPTION_EXECUTE_HANDLER
                                                                       : EXCEPTION_CONTINUE_SEARCH;
}

// uint64_t varleck_guarded_call(GuardedFunction function, void* context, LONG* faulted)
extern "C" uint64_t varleck_guarded_call(GuardedFunction function, void* context, LONG* faulted);
asm(R"(
    .text
    .p2align 4
    .globl varleck_guarded_call
    .def varleck_guarded_call; .scl 2; .type 32; .endef
    .seh_proc varleck_guarded_call
varleck_guarded_call:
    pushq %rbx
    .seh_pushreg %rbx
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lguard_begin, .Lguard_end, varleck_guard_filter, .Lguard_fault
    .text
    movq %r8, %rbx
    movl $0, (%rbx)
    movq %rcx, %rax
    movq %rdx, %rcx
.Lguard_begin:
    callq *%rax
    nop
.Lguard_end:
    addq $32, %rsp
    popq %rbx
    retq
.Lguard_fault:
    movl $1, (%rbx)
    xorl %eax, %eax
    addq $32, %rsp
    popq %rbx
    retq
    .seh_endproc
)");

uint64_t platform_guarded_call(GuardedFunction function, void* context, bool& faulted) {
    LONG flag = 0;
    uint64_t result = varleck_guarded_call(function, context, &flag);
    faulted = flag != 0;
    return result;
}

namespace {

// What the named object holds: the path of a copy that stayed off, once `ready` is set.
constexpr size_t other_path_capacity = 2048;
struct RunningCopyRecord {
    volatile LONG ready;
    wchar_t other_path[other_path_capacity];
};

struct RunningCopyClaim {
    HANDLE mapping;
    RunningCopyRecord* record;
};
RunningCopyClaim s_claim;

} // namespace

bool platform_claim_running_copy(const Path& own_path) {
    std::wstring name = L"Local\\Varleck.running.";
    wchar_t digits[16];
    int count = 0;
    for (DWORD id = GetCurrentProcessId(); count == 0 || id != 0; id /= 10)
        digits[count++] = static_cast<wchar_t>(L'0' + id % 10);
    while (count > 0) name += digits[--count];
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(RunningCopyRecord), name.c_str());
    // Without the object no other copy can be told apart: this one runs, as it always did.
    if (!mapping) return true;
    bool another = GetLastError() == ERROR_ALREADY_EXISTS;
    auto* record = static_cast<RunningCopyRecord*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(RunningCopyRecord)));
    if (!another) {
        s_claim = {mapping, record};
        return true;
    }
    if (record) {
        const std::wstring& path = own_path.native();
        size_t length = std::min(path.size(), other_path_capacity - 1);
        InterlockedExchange(&record->ready, 0);
        std::memcpy(record->other_path, path.data(), length * sizeof(wchar_t));
        record->other_path[length] = L'\0';
        InterlockedExchange(&record->ready, 1);
        UnmapViewOfFile(record);
    }
    CloseHandle(mapping);
    return false;
}

Path platform_other_copy_path() {
    RunningCopyRecord* record = s_claim.record;
    if (!record || InterlockedCompareExchange(&record->ready, 0, 0) != 1) return {};
    std::wstring path(record->other_path, other_path_capacity);
    path.resize(path.find(L'\0') == std::wstring::npos ? 0 : path.find(L'\0'));
    return path;
}

void platform_release() {
    if (s_claim.record) UnmapViewOfFile(s_claim.record);
    if (s_claim.mapping) CloseHandle(s_claim.mapping);
    s_claim = {};
}
