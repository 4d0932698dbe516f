// The stand-in script-hook host, ViceHook.dll. One source builds every variant; the
// VICEHOOK_* definitions choose which optional exports a variant has.

#include "host/host_control.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// C linkage keeps the exported names undecorated, so they can be looked up by plain name.
#define HOST_EXPORT extern "C" __declspec(dllexport)
// Expands the variant's 0 or 1 first, then picks an export or a plain static function.
#define HOST_OPTIONAL_EXPORT(present) HOST_EXPORT_IF(present)
// Pasting with ## does not expand its operand, hence the extra level above. With VICEHOOK_PAD
// defined as 1 the result is HOST_EXPORT_IF_1; an undefined switch fails to compile instead of
// counting as 0.
#define HOST_EXPORT_IF(present) HOST_EXPORT_IF_##present
#define HOST_EXPORT_IF_1 extern "C" __declspec(dllexport)
#define HOST_EXPORT_IF_0 [[maybe_unused]] static

using ScriptEntry = void (*)();
using KeyboardHandler = void (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint32_t);

namespace {

// One registration. The fiber keeps the script's stack between waits, and a null fiber marks an
// entry that cannot run and may be erased. The fiber holds a pointer to this object, so it must
// not move.
struct Script {
    HMODULE module;
    ScriptEntry entry;
    LPVOID fiber;
    uint64_t wake_at;
    bool finished;
};

// record.rgba points into pixels, so pixels must stay unchanged once the record is filled.
struct Texture {
    SimTexture record;
    std::vector<uint8_t> pixels;
};

// Everything the host knows, made when the DLL is attached and deleted when it is unloaded.
// keyboard_lock guards keyboard_handlers alone; the other fields have no lock.
struct Host {
    SimGame game;
    std::vector<std::unique_ptr<Script>> scripts;
    // Set only while run_frame has handed control to a script; scriptWait uses it to tell whether
    // there is a fiber to suspend.
    Script* running = nullptr;
    LPVOID main_fiber = nullptr;
    uint64_t now = 0;
    uint64_t frame = 0;

    SRWLOCK keyboard_lock = SRWLOCK_INIT;
    std::vector<KeyboardHandler> keyboard_handlers;

    std::vector<HostCall> calls;
    bool recording = true;
    uint64_t counts[host_call_kind_count] = {};
    HostCall scratch;
    uint64_t last_script_ns = 0;
    LARGE_INTEGER frequency{};

    // One native call is built up over nativeInit, nativePush64 and nativeCall, so two sequences
    // must not interleave.
    uint64_t native_hash = 0;
    uint64_t native_arguments[16] = {};
    uint32_t native_argument_count = 0;
    uint64_t native_result = 0;

    uint16_t pad_buttons = 0;
    bool pad_connected = true;

    std::vector<std::unique_ptr<Texture>> textures;
    // Copies of the records in one contiguous array, as the harness reads them; the pixels stay
    // with textures.
    std::vector<SimTexture> texture_records;

    std::wstring journal;
};

Host* s_vicehook;
// The pointer itself is volatile, so the compiler must load it at run time and cannot reason that
// the read in nativeCall goes through null.
int* volatile s_null_pointer = nullptr;

// Keeps at most 263 bytes and a terminator; a null source is stored as empty text.
void copy_text(char (&to)[264], const char* from) {
    if (!from) from = "";
    size_t length = std::min(std::strlen(from), sizeof to - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

// Counts the call and returns the entry for the caller to fill. The reference must be used before
// the next record, since push_back may move the list. With recording off, neither the list nor the
// journal grows.
HostCall& record(HostCallKind kind) {
    ++s_vicehook->counts[static_cast<int>(kind)];
    // Not recording: the caller fills a scratch record nobody reads.
    if (!s_vicehook->recording) return s_vicehook->scratch;
    HostCall call{};
    call.frame = s_vicehook->frame;
    call.kind = kind;
    if (!s_vicehook->journal.empty()) {
        // The file is opened and closed for each call, so a line is already handed to the system
        // if the process dies in the very next step. A file that cannot be opened does not stop
        // the call from being recorded.
        HANDLE file = CreateFileW(s_vicehook->journal.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            std::string line = std::string(host_call_kind_name(kind)) + "\n";
            DWORD written;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    s_vicehook->calls.push_back(call);
    return s_vicehook->calls.back();
}

void CALLBACK run_script_fiber(LPVOID parameter) {
    auto* script = static_cast<Script*>(parameter);
    script->entry();
    // A script is not supposed to return; park it for good if it does.
    script->finished = true;
    // Returning from a fiber's function would end the thread that runs it, which is the harness's
    // own.
    for (;;) SwitchToFiber(s_vicehook->main_fiber);
}

void delete_script(Script& script) {
    if (script.fiber) DeleteFiber(script.fiber);
    script.fiber = nullptr;
}

// The measured length includes the terminator: "abc" gives 4 and a string of 3. Text that cannot
// be converted gives an empty string.
std::wstring widen(const char* utf8) {
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    return wide;
}

bool read_file(const std::wstring& path, std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // Sizes from 64 MiB up are refused, which also keeps the later casts to DWORD and int in
    // range.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20);
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
             read == bytes.size();
    }
    CloseHandle(file);
    return ok;
}

// The control record's functions.

void run_frame(uint64_t now_ms) {
    // Each due script runs until scriptWait switches back here. The first call fixes main_fiber,
    // so later frames must come from the same thread.
    Host& host = *s_vicehook;
    host.now = now_ms;
    ++host.frame;
    // The harness's thread becomes a fiber for as long as this host is loaded.
    if (!host.main_fiber) host.main_fiber = ConvertThreadToFiber(nullptr);
    if (!host.main_fiber) return;
    LARGE_INTEGER begin, end;
    QueryPerformanceCounter(&begin);
    // An index, not an iterator, because a script may register another while it runs and make the
    // vector grow. The new one has wake_at 0 and gets its turn in this same frame.
    for (size_t i = 0; i < host.scripts.size(); ++i) {
        Script& script = *host.scripts[i];
        if (script.finished || !script.fiber || now_ms < script.wake_at) continue;
        host.running = &script;
        SwitchToFiber(script.fiber);
        host.running = nullptr;
    }
    QueryPerformanceCounter(&end);
    if (!host.frequency.QuadPart) QueryPerformanceFrequency(&host.frequency);
    // Multiplying first keeps the fraction: 25 ticks at 10 MHz give 2500 ns. The product fits in
    // 64 bits up to about 9.2 billion ticks.
    host.last_script_ns = static_cast<uint64_t>((end.QuadPart - begin.QuadPart) * 1'000'000'000 /
                                                host.frequency.QuadPart);
}

uint64_t current_frame() {
    return s_vicehook->frame;
}
int script_count() {
    return static_cast<int>(s_vicehook->scripts.size());
}
int keyboard_handler_count() {
    AcquireSRWLockShared(&s_vicehook->keyboard_lock);
    int count = static_cast<int>(s_vicehook->keyboard_handlers.size());
    ReleaseSRWLockShared(&s_vicehook->keyboard_lock);
    return count;
}

const HostCall* calls(size_t* count) {
    *count = s_vicehook->calls.size();
    // The pointer holds until the next recorded call or clear_calls.
    return s_vicehook->calls.data();
}
void clear_calls() {
    s_vicehook->calls.clear();
    std::fill(std::begin(s_vicehook->counts), std::end(s_vicehook->counts), 0);
}
void set_recording(bool on) {
    s_vicehook->recording = on;
}
const uint64_t* call_counts() {
    // This is the live array, not a snapshot: later calls go on counting in it and clear_calls
    // zeroes it.
    return s_vicehook->counts;
}
uint64_t last_script_ns() {
    return s_vicehook->last_script_ns;
}

struct KeyDelivery {
    uint32_t key, was_down, is_up;
};

void deliver_key(const KeyDelivery& key) {
    AcquireSRWLockShared(&s_vicehook->keyboard_lock);
    // Handlers run from a copy, outside the lock. An SRW lock cannot be taken again by its holder,
    // so a handler that registers or unregisters one would otherwise deadlock.
    std::vector<KeyboardHandler> handlers = s_vicehook->keyboard_handlers;
    ReleaseSRWLockShared(&s_vicehook->keyboard_lock);
    for (KeyboardHandler handler : handlers) handler(key.key, 1, 0, 0, 0, key.was_down, key.is_up);
}

DWORD WINAPI deliver_key_thread(LPVOID parameter) {
    deliver_key(*static_cast<KeyDelivery*>(parameter));
    return 0;
}

void send_key(uint32_t key, uint32_t was_down, uint32_t is_up, bool own_thread) {
    KeyDelivery delivery{key, was_down, is_up};
    if (!own_thread) return deliver_key(delivery);
    HANDLE thread = CreateThread(nullptr, 0, deliver_key_thread, &delivery, 0, nullptr);
    if (!thread) return deliver_key(delivery);
    // The thread reads delivery from this stack frame, so the wait must come before the return. It
    // also means the handlers have finished when send_key returns.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

struct KeyStorm {
    uint32_t key;
    int per_thread;
};
// Shared by all storm threads and written before they start, so one storm must be joined before
// the next begins.
KeyStorm s_storm;
std::vector<HANDLE> s_storm_threads;

DWORD WINAPI run_key_storm(LPVOID) {
    for (int i = 0; i < s_storm.per_thread; ++i) deliver_key({s_storm.key, 0, 0});
    return 0;
}

// With 4 threads and 1000 presses each, a handler is called 4000 times. A thread that cannot be
// created is left out, and its presses with it.
void start_key_storm(uint32_t key, int threads, int per_thread) {
    s_storm = {key, per_thread};
    for (int i = 0; i < threads; ++i)
        if (HANDLE thread = CreateThread(nullptr, 0, run_key_storm, nullptr, 0, nullptr))
            s_storm_threads.push_back(thread);
}

void wait_key_storm() {
    for (HANDLE thread : s_storm_threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    // Without this the next wait would use handles that are already closed.
    s_storm_threads.clear();
}

void set_pad(uint16_t buttons, bool connected) {
    s_vicehook->pad_buttons = buttons;
    s_vicehook->pad_connected = connected;
}

const SimTexture* textures(size_t* count) {
    *count = s_vicehook->texture_records.size();
    // Valid until the next successful createTexture, which rebuilds the array.
    return s_vicehook->texture_records.data();
}

void set_journal(const wchar_t* path) {
    // A null or empty path turns the journal off.
    s_vicehook->journal = path ? path : L"";
}

#ifndef VICEHOOK_VARIANT
#define VICEHOOK_VARIANT "complete"
#endif

// The initializers must follow the order of the fields in SimHostControl. game stays null here
// because the Host does not exist until DllMain runs; vicehook_sim_control fills it in.
const SimHostControl s_control = {
    .size = sizeof(SimHostControl),
    .variant = VICEHOOK_VARIANT,
    .game = nullptr,
    .run_frame = run_frame,
    .frame = current_frame,
    .script_count = script_count,
    .keyboard_handler_count = keyboard_handler_count,
    .calls = calls,
    .clear_calls = clear_calls,
    .send_key = send_key,
    .start_key_storm = start_key_storm,
    .wait_key_storm = wait_key_storm,
    .set_pad = set_pad,
    .textures = textures,
    .set_recording = set_recording,
    .call_counts = call_counts,
    .last_script_ns = last_script_ns,
    .set_journal = set_journal,
};

} // namespace

HOST_EXPORT const SimHostControl* vicehook_sim_control() {
    static SimHostControl control = s_control;
    control.game = &s_vicehook->game;
    return &control;
}

// The host's own exports.

HOST_EXPORT void scriptRegister(HMODULE module, ScriptEntry entry) {
    record(HostCallKind::script_register);
    auto script = std::make_unique<Script>(Script{module, entry, nullptr, 0, false});
    // The fiber is only created here; entry first runs in run_frame. script.get() stays valid
    // after the move below because the vector takes over the pointer, not the object. If creation
    // fails, the null fiber makes run_frame pass the entry over.
    script->fiber = CreateFiber(1 << 20, run_script_fiber, script.get());
    s_vicehook->scripts.push_back(std::move(script));
}

HOST_EXPORT void scriptUnregister(HMODULE module) {
    record(HostCallKind::script_unregister);
    auto& scripts = s_vicehook->scripts;
    // The running script is spared, because deleting the current fiber ends its thread. It stays
    // in the list, even when it is the one unregistering its module.
    for (auto& script : scripts)
        if (script->module == module && script.get() != s_vicehook->running) delete_script(*script);
    std::erase_if(scripts, [](const auto& script) { return script->fiber == nullptr; });
}

HOST_EXPORT void scriptWait(uint32_t ms) {
    record(HostCallKind::script_wait).value = ms;
    Host& host = *s_vicehook;
    // Outside a script there is nothing to suspend, so the call is recorded and returns at once.
    if (!host.running) return;
    // A wait of 20 at time 1000 wakes at 1020: a frame at 1016 skips the script and one at 1032
    // resumes it. A wait of 0 yields until the next frame.
    host.running->wake_at = host.now + ms;
    SwitchToFiber(host.main_fiber);
}

HOST_EXPORT void nativeInit(uint64_t hash) {
    s_vicehook->native_hash = hash;
    // Old arguments stay in the array; the count alone decides which ones are read.
    s_vicehook->native_argument_count = 0;
}

HOST_EXPORT void nativePush64(uint64_t argument) {
    Host& host = *s_vicehook;
    // The array holds 16 arguments, and further ones are dropped.
    if (host.native_argument_count < std::size(host.native_arguments))
        host.native_arguments[host.native_argument_count++] = argument;
}

// Game code that probes memory and takes the fault itself, as engines and protection layers
// do: a write through null inside a scope of its own frame-based handler, which counts it and
// goes on after the write.
extern "C" LONG sim_game_own_filter(EXCEPTION_POINTERS* pointers, void*) {
    // Other exceptions pass on to the next handler. For an access violation the fault is counted,
    // and execution goes on at .Lprobe_after.
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return EXCEPTION_CONTINUE_SEARCH;
    ++s_vicehook->game.faults_handled_inside;
    return EXCEPTION_EXECUTE_HANDLER;
}
extern "C" void sim_game_probe_memory();
// Written by hand to give the function its own scope table: one entry that covers the write and
// names the filter and the address to continue at. The 40 bytes are 32 of home space for callees
// and 8 that bring the stack back to 16-byte alignment.
asm(R"(
    .text
    .p2align 4
    .globl sim_game_probe_memory
    .def sim_game_probe_memory; .scl 2; .type 32; .endef
    .seh_proc sim_game_probe_memory
sim_game_probe_memory:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lprobe_begin, .Lprobe_end, sim_game_own_filter, .Lprobe_after
    .text
.Lprobe_begin:
    xorl %eax, %eax
    movl $1, (%rax)
    nop
.Lprobe_end:
.Lprobe_after:
    addq $40, %rsp
    retq
    .seh_endproc
)");

HOST_EXPORT uint64_t* nativeCall() {
    Host& host = *s_vicehook;
    HostCall& call = record(HostCallKind::native_call);
    // The entry is filled in before any fault is raised, so a call that faults still shows its
    // hash and arguments.
    call.value = host.native_hash;
    // The record has room for 8 arguments while the game gets them all: with 10 pushed, 8 are
    // recorded and 10 passed on.
    call.argument_count = std::min<uint32_t>(host.native_argument_count, 8);
    std::copy_n(host.native_arguments, call.argument_count, call.arguments);
    switch (sim_game_fault(host.game, host.native_hash)) {
    case SimFault::null_dereference:
        host.native_result = static_cast<uint64_t>(*s_null_pointer);
        break;
    case SimFault::null_result:
        return nullptr;
    case SimFault::handled_inside:
        sim_game_probe_memory();
        [[fallthrough]];
    case SimFault::none:
        host.native_result = sim_game_call(host.game, host.native_hash, host.native_arguments,
                                           host.native_argument_count);
        break;
    }
    // The caller gets the address of one shared slot, so it must read the result before the next
    // native call.
    return &host.native_result;
}

HOST_EXPORT int nativeExists(uint64_t hash) {
    HostCall& call = record(HostCallKind::native_exists);
    call.value = hash;
    call.result = sim_game_has(s_vicehook->game, hash) ? 1 : 0;
    return call.result;
}

HOST_EXPORT void keyboardHandlerRegister(KeyboardHandler handler) {
    record(HostCallKind::keyboard_register);
    AcquireSRWLockExclusive(&s_vicehook->keyboard_lock);
    // Duplicates are kept: a handler registered twice is called twice for each key, and one
    // unregister removes both entries.
    s_vicehook->keyboard_handlers.push_back(handler);
    ReleaseSRWLockExclusive(&s_vicehook->keyboard_lock);
}

HOST_EXPORT void keyboardHandlerUnregister(KeyboardHandler handler) {
    record(HostCallKind::keyboard_unregister);
    AcquireSRWLockExclusive(&s_vicehook->keyboard_lock);
    std::erase(s_vicehook->keyboard_handlers, handler);
    ReleaseSRWLockExclusive(&s_vicehook->keyboard_lock);
}

HOST_EXPORT void showNotification(const char* text) {
    copy_text(record(HostCallKind::show_notification).text, text);
}

HOST_OPTIONAL_EXPORT(VICEHOOK_BLOCK_INPUT) void blockGameInput(int what) {
    // Going through uint32_t avoids sign extension: -1 is recorded as 4294967295, not as a value
    // with all 64 bits set.
    record(HostCallKind::block_game_input).value = static_cast<uint32_t>(what);
}

HOST_EXPORT void drawRect(float x, float y, float width, float height, uint32_t colour) {
    HostCall& call = record(HostCallKind::draw_rect);
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.colour = colour;
}

HOST_EXPORT void drawText(const char* text, float x, float y, float height, uint32_t colour,
                          int alignment) {
    HostCall& call = record(HostCallKind::draw_text);
    copy_text(call.text, text);
    call.x = x;
    call.y = y;
    call.size = height;
    call.colour = colour;
    call.alignment = alignment;
}

HOST_OPTIONAL_EXPORT(VICEHOOK_PAD) int getPadState(void* state) {
    HostCall& call = record(HostCallKind::get_pad_state);
    // A disconnected pad leaves the caller's buffer untouched; a connected one writes just the two
    // bytes of the buttons.
    if (!s_vicehook->pad_connected) return call.result = 0;
    call.value = s_vicehook->pad_buttons;
    std::memcpy(state, &s_vicehook->pad_buttons, sizeof s_vicehook->pad_buttons);
    return call.result = 1;
}

HOST_OPTIONAL_EXPORT(VICEHOOK_TEXTURE) int createTexture(const char* path) {
    HostCall& call = record(HostCallKind::create_texture);
    copy_text(call.text, path);
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = nullptr;
    if (path && read_file(widen(path), bytes))
        pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                       &height, &channels, 4);
    // A null path, an unreadable file and an image that does not decode all end here with -1.
    // Loading asks for 4 channels, so the pixels are RGBA whatever the file holds.
    if (!pixels) return call.result = -1;
    auto texture = std::make_unique<Texture>();
    texture->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    auto& textures = s_vicehook->textures;
    // The id is the index the texture is about to take, so the first one is 0. The path must be
    // copied in before the records are rebuilt below, because they are copies.
    texture->record = {
        static_cast<int32_t>(textures.size()), width, height, texture->pixels.data(), {}};
    copy_text(texture->record.path, path);
    textures.push_back(std::move(texture));
    s_vicehook->texture_records.clear();
    for (const auto& each : textures) s_vicehook->texture_records.push_back(each->record);
    return call.result = static_cast<int32_t>(textures.size() - 1);
}

HOST_OPTIONAL_EXPORT(VICEHOOK_IMAGE)
void drawImage(int texture, float x, float y, float width, float height, float opacity) {
    HostCall& call = record(HostCallKind::draw_image);
    // The id is recorded as given, without a look at the loaded textures.
    call.value = static_cast<uint32_t>(texture);
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.size = opacity;
}

HOST_OPTIONAL_EXPORT(VICEHOOK_VISE) uint64_t vise_compat_vicehook_get_stats() {
    return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        s_vicehook = new Host();
        s_vicehook->game = sim_game_started();
    }
    // A null reserved means the DLL is being unloaded while the process lives on. At process exit
    // the cleanup is skipped, since the other threads have already been ended and may have left
    // locks held.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        for (auto& script : s_vicehook->scripts) delete_script(*script);
        // Turns the harness's thread back from a fiber, which works only if the unload happens on
        // the thread that ran the frames.
        if (s_vicehook->main_fiber) ConvertFiberToThread();
        delete s_vicehook;
        s_vicehook = nullptr;
    }
    return TRUE;
}
