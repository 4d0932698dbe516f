/*
 * Stands in for the Windows clock, local time and foreground window, and rewires a module's import
 * table so that its calls land here. The replacement functions share one state, simulated_system,
 * and read it at each call, so time moves only when someone changes now_ms. Local time is worked
 * out from that same clock. redirect_system_imports must run after the module is loaded, because
 * it overwrites addresses that the loader has filled in.
 */
#include "harness/simulated_system.h"

#include <windows.h>

SimulatedSystem simulated_system;

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(int64_t days, int& year, int& month, int& day) {
    // Shifts day 0 to 0000-03-01, so that a leap day falls at the end of a counted year.
    // 2026-12-20 is day 20807 and becomes 740275.
    days += 719468;
    // Eras are 400 years of 146097 days. Subtracting 146096 first makes the division round down
    // for negative days: -1 gives era -1, not 0.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t day_of_era = days - era * 146097;
    int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months count from March as 0, and five of them span 153 days. Day of year 294 gives month 9,
    // which is December, and day 294 - 275 + 1 = 20.
    int64_t shifted_month = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // January and February end the March-based year, so they belong to the next civil year.
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
}

// 2026-12-20 21:05:00, as seconds since 1970, less the clock's starting value.
constexpr int64_t base_seconds = 1'797'800'700 - 1'000;

ULONGLONG WINAPI simulated_GetTickCount64() {
    return simulated_system.now_ms;
}

void WINAPI simulated_GetLocalTime(LPSYSTEMTIME time) {
    // SYSTEMTIME holds the weekday between month and day; the 0 below fills that slot.
    SimulatedLocalTime t = simulated_local_time(simulated_system.now_ms);
    *time = {
        static_cast<WORD>(t.year),   static_cast<WORD>(t.month),      0,
        static_cast<WORD>(t.day),    static_cast<WORD>(t.hour),       static_cast<WORD>(t.minute),
        static_cast<WORD>(t.second), static_cast<WORD>(t.millisecond)};
}

const HWND simulated_window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5157));

HWND WINAPI simulated_GetForegroundWindow() {
    return simulated_system.has_foreground_window ? simulated_window : nullptr;
}

BOOL WINAPI simulated_GetClientRect(HWND window, LPRECT rect) {
    // Only the handle from simulated_GetForegroundWindow is accepted, and a null rect fails with
    // the same error.
    if (window != simulated_window || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = {0, 0, simulated_system.window_width, simulated_system.window_height};
    return TRUE;
}

} // namespace

SimulatedLocalTime simulated_local_time(uint64_t now_ms) {
    int64_t seconds = base_seconds + static_cast<int64_t>(now_ms / 1000);
    int64_t days = seconds / 86400;
    int64_t in_day = seconds % 86400;
    SimulatedLocalTime t{};
    civil_from_days(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(in_day / 3600);
    t.minute = static_cast<int>(in_day / 60 % 60);
    t.second = static_cast<int>(in_day % 60);
    t.millisecond = static_cast<int>(now_ms % 1000);
    return t;
}

int patch_import(void* module, const char* dll, const char* function, void* replacement) {
    auto* base = static_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return 0;
    int patched = 0;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name; ++import) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + import->Name), dll) != 0) continue;
        // Names come from OriginalFirstThunk because the loader has replaced the FirstThunk
        // entries with addresses. Both arrays run in step, so the index of a name is the index of
        // its address.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA64*>(
            base + (import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
            auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<char*>(by_name->Name), function) != 0) continue;
            // The import address table is usually read-only once loaded, so its page is opened for
            // the write and then given back its former protection.
            DWORD old_protection;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                           &old_protection);
            addresses->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, old_protection,
                           &old_protection);
            ++patched;
        }
    }
    return patched;
}

int redirect_system_imports(void* module) {
    return patch_import(module, "KERNEL32.dll", "GetTickCount64",
                        reinterpret_cast<void*>(simulated_GetTickCount64)) +
           patch_import(module, "KERNEL32.dll", "GetLocalTime",
                        reinterpret_cast<void*>(simulated_GetLocalTime)) +
           patch_import(module, "USER32.dll", "GetForegroundWindow",
                        reinterpret_cast<void*>(simulated_GetForegroundWindow)) +
           patch_import(module, "USER32.dll", "GetClientRect",
                        reinterpret_cast<void*>(simulated_GetClientRect));
}
