/*
 * Stands in for the script host in the unit tests. Its functions do no real work but record calls
 * in fake_host.calls and drawing in fake_host.draws, and natives answer from result tables that a
 * test fills. install_fake_host resets the shared globals and publishes an export table as a
 * loaded module, leaving the binding to the code under test; bind_fake_host goes further and fills
 * host_api itself. Tests must set up results after either call, since both wipe fake_host.
 */
#include "fake_host.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

FakeHost fake_host;

namespace {

void note(const std::string& call) {
    fake_host.calls.push_back(call);
}
std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

void scriptRegister(ModuleHandle, ScriptEntry) {
    note("scriptRegister");
}
void scriptUnregister(ModuleHandle) {
    note("scriptUnregister");
}
void scriptWait(uint32_t ms) {
    note("scriptWait " + std::to_string(ms));
}
// State of the native call being built, carried from nativeInit through nativePush64 to
// nativeCall. Installing a fake host does not reset it; nativeInit starts each call afresh.
uint64_t s_pending_hash;
uint64_t s_result;
uint64_t s_first_argument;
bool s_has_argument;
void nativePush64(uint64_t value) {
    // Only the first argument is kept for choosing a result; later ones appear in the call log
    // alone.
    if (!s_has_argument) s_first_argument = value;
    s_has_argument = true;
    note("nativePush64 " + hex(value));
}
void nativeInit(uint64_t hash) {
    note("nativeInit " + hex(hash));
    s_pending_hash = hash;
    s_has_argument = false;
}
uint64_t* nativeCall() {
    note("nativeCall");
    ++fake_host.native_calls[s_pending_hash];
    auto by_argument =
        fake_host.native_results_by_argument.find({s_pending_hash, s_first_argument});
    // A result set for this hash and first argument wins over the one set for the hash.
    // s_has_argument is tested because s_first_argument may still hold a value from an earlier
    // call. A hash with no result at all gets a default entry, which is zero.
    s_result = s_has_argument && by_argument != fake_host.native_results_by_argument.end()
                   ? by_argument->second
                   : fake_host.native_results[s_pending_hash];
    // The pointer leads to one shared slot, so the next nativeCall overwrites what it shows. With
    // null_result set, the call is still logged and counted.
    return fake_host.null_result ? nullptr : &s_result;
}
int nativeExists(uint64_t hash) {
    note("nativeExists " + hex(hash));
    auto& missing = fake_host.missing_natives;
    return std::find(missing.begin(), missing.end(), hash) == missing.end();
}
void keyboardHandlerRegister(KeyboardHandler) {
    note("keyboardHandlerRegister");
}
void keyboardHandlerUnregister(KeyboardHandler) {
    note("keyboardHandlerUnregister");
}
void showNotification(const char* text) {
    note(std::string("showNotification ") + text);
}
void blockGameInput(int) {
    note("blockGameInput");
}
void drawRect(float x, float y, float width, float height, uint32_t colour) {
    fake_host.draws.push_back({"rect", x, y, width, height, colour, {}, 0, 0, -1});
}
void drawText(const char* text, float x, float y, float size, uint32_t colour, int align) {
    FakeDraw draw{"text", x, y, 0, 0, colour, {}, size, align, -1};
    // Copies the text into the record's own buffer, since the caller's string may be gone by the
    // time a test looks; text too long for the buffer is cut and still terminated.
    std::snprintf(draw.text, sizeof draw.text, "%s", text);
    fake_host.draws.push_back(draw);
}
int getPadState(void*) {
    return 0;
}
// Every load fails with -1, the same value that rectangles and text carry as their texture in
// FakeDraw.
int createTexture(const char*) {
    return -1;
}
void drawImage(int texture, float x, float y, float width, float height, float opacity) {
    // Images have no text size, so that field holds the opacity here, and the colour is left at 0.
    fake_host.draws.push_back({"image", x, y, width, height, 0, {}, opacity, 0, texture});
}
int vise_marker() {
    return 0;
}

template <typename Function> void* address(Function function) {
    return reinterpret_cast<void*>(function);
}

} // namespace

// Turns a filled HostApi into the name-to-address table that a module would export. A null member
// still gets an entry, with a null address; to make an export missing, erase its name.
std::map<std::string, void*> exports_of(const HostApi& api) {
    return {
        {"scriptRegister", address(api.scriptRegister)},
        {"scriptUnregister", address(api.scriptUnregister)},
        {"scriptWait", address(api.scriptWait)},
        {"nativeInit", address(api.nativeInit)},
        {"nativePush64", address(api.nativePush64)},
        {"nativeCall", address(api.nativeCall)},
        {"nativeExists", address(api.nativeExists)},
        {"keyboardHandlerRegister", address(api.keyboardHandlerRegister)},
        {"keyboardHandlerUnregister", address(api.keyboardHandlerUnregister)},
        {"showNotification", address(api.showNotification)},
        {"blockGameInput", address(api.blockGameInput)},
        {"drawRect", address(api.drawRect)},
        {"drawText", address(api.drawText)},
        {"getPadState", address(api.getPadState)},
        {"createTexture", address(api.createTexture)},
        {"drawImage", address(api.drawImage)},
    };
}

std::map<std::string, void*> fake_host_exports(bool vise) {
    // The functions fill HostApi by position, so this order must match the order of its members.
    // Swapping two of the same type, such as nativePush64 and nativeInit, would compile and bind
    // the wrong one.
    auto exports = exports_of({scriptRegister, scriptUnregister, scriptWait, nativeInit,
                               nativePush64, nativeCall, nativeExists, keyboardHandlerRegister,
                               keyboardHandlerUnregister, showNotification, blockGameInput,
                               drawRect, drawText, getPadState, createTexture, drawImage});
    // The presence of this name is what marks the host as VISE; the function behind it merely
    // supplies a non-null address.
    if (vise) exports["vise_compat_vicehook_get_stats"] = address(vise_marker);
    return exports;
}

// Call this before any other setup in a test: it discards simulated files, recorded calls, bound
// pointers and the data folder, so that nothing carries over from an earlier test.
void install_fake_host(std::map<std::string, void*> exports, const std::filesystem::path& path) {
    test_platform = {};
    fake_host = {};
    host_api = {};
    host_is_vise = false;
    data_folder.clear();
    test_platform.modules[L"ViceHook.dll"] = {path, std::move(exports)};
}

// Readies the host for tests that use its functions without going through attach_to_host. The
// script and keyboard registration, getPadState and createTexture stay null in host_api.
void bind_fake_host() {
    install_fake_host(fake_host_exports());
    auto& exports = test_platform.modules[L"ViceHook.dll"].exports;
    auto bind = [&](const char* name, auto& slot) {
        // The cast takes its type from the slot, so each untyped address gets the signature that
        // HostApi declares. A misspelt name would yield null here, as indexing the map inserts an
        // empty entry.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(exports[name]);
    };
    bind("scriptWait", host_api.scriptWait);
    bind("nativeInit", host_api.nativeInit);
    bind("nativePush64", host_api.nativePush64);
    bind("nativeCall", host_api.nativeCall);
    bind("nativeExists", host_api.nativeExists);
    bind("showNotification", host_api.showNotification);
    bind("blockGameInput", host_api.blockGameInput);
    bind("drawRect", host_api.drawRect);
    bind("drawText", host_api.drawText);
    bind("drawImage", host_api.drawImage);
    data_folder = "C:/Game/Varleck";
    // Marks the folder as already made, as attaching would have left it, so that code under test
    // can write files there.
    test_platform.folders[data_folder] = true;
}
