#include "fake_host.h"

#include <algorithm>
#include <cstdio>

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
void nativeInit(uint64_t hash) {
    note("nativeInit " + hex(hash));
}
void nativePush64(uint64_t value) {
    note("nativePush64 " + hex(value));
}
uint64_t* nativeCall() {
    note("nativeCall");
    return fake_host.null_result ? nullptr : &fake_host.native_result;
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
void drawRect(float, float, float, float, uint32_t) {
    note("drawRect");
}
void drawText(const char*, float, float, float, uint32_t, int) {
    note("drawText");
}
int getPadState(void*) {
    return 0;
}
int createTexture(const char*) {
    return -1;
}
void drawImage(int, float, float, float, float, float) {}
int vise_marker() {
    return 0;
}

template <typename Function> void* address(Function function) {
    return reinterpret_cast<void*>(function);
}

} // namespace

std::map<std::string, void*> fake_host_exports(bool vise) {
    std::map<std::string, void*> exports = {
        {"scriptRegister", address(scriptRegister)},
        {"scriptUnregister", address(scriptUnregister)},
        {"scriptWait", address(scriptWait)},
        {"nativeInit", address(nativeInit)},
        {"nativePush64", address(nativePush64)},
        {"nativeCall", address(nativeCall)},
        {"nativeExists", address(nativeExists)},
        {"keyboardHandlerRegister", address(keyboardHandlerRegister)},
        {"keyboardHandlerUnregister", address(keyboardHandlerUnregister)},
        {"showNotification", address(showNotification)},
        {"blockGameInput", address(blockGameInput)},
        {"drawRect", address(drawRect)},
        {"drawText", address(drawText)},
        {"getPadState", address(getPadState)},
        {"createTexture", address(createTexture)},
        {"drawImage", address(drawImage)},
    };
    if (vise) exports["vise_compat_vicehook_get_stats"] = address(vise_marker);
    return exports;
}

void install_fake_host(std::map<std::string, void*> exports, const std::filesystem::path& path) {
    test_platform = {};
    fake_host = {};
    host_api = {};
    host_is_vise = false;
    data_folder.clear();
    test_platform.modules[L"ViceHook.dll"] = {path, std::move(exports)};
}
