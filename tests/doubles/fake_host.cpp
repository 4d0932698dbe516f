/*
 * Plays the script host for the tests: functions with the host's signatures record what the
 * plug-in asks of them in fake_host and answer from the tables a test fills there.
 * fake_host_exports lists them by export name, install_fake_host offers that list as the module
 * ViceHook.dll on a cleared test platform, and bind_fake_host also lets the plug-in find and bind
 * it. A test then changes fake_host or calls load_story, which needs the bound host because it
 * polls through the natives. Installing clears fake_host, so a test's own settings have to come
 * after it.
 */
#include "fake_host.h"

#include "app/script.h"
#include "changes/score_changes.h"
#include "host/binding.h"
#include "host/natives.h"
#include "story/poll.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Global because the host's functions are plain pointers with no context argument through which a
// test could pass its own.
FakeHost fake_host;

namespace {

// The list keeps calls in order, with their argument where the function adds it, so a test can
// check a sequence. Rectangles, texts and images go to `draws` instead.
void note(const std::string& call) {
    fake_host.calls.push_back(call);
}
// Capitals, no prefix and no leading zeros: 255 gives "FF". A 64-bit value takes 16 digits at
// most, well within the buffer.
std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

// The entry is not kept or run; a test that wants the script to run has to call it.
void scriptRegister(ModuleHandle, ScriptEntry) {
    note("scriptRegister");
}
void scriptUnregister(ModuleHandle) {
    note("scriptUnregister");
}
// Returns at once, so waits cost a test no time; the length asked for can be read in the note.
void scriptWait(uint32_t ms) {
    note("scriptWait " + std::to_string(ms));
}
// The native call being put together: nativeInit sets the hash, nativePush64 the argument, and
// nativeCall uses both. These are not part of fake_host and outlive its reset; nativeInit clears
// the flag, which makes an older argument count for nothing.
uint64_t s_pending_hash;
// nativeCall hands out the address of this one slot, so a result must be read before the next call
// overwrites it.
uint64_t s_result;
uint64_t s_first_argument;
bool s_has_argument;
// Only the first argument selects a result; later ones appear in the notes alone.
void nativePush64(uint64_t value) {
    if (!s_has_argument) s_first_argument = value;
    s_has_argument = true;
    note("nativePush64 " + hex(value));
}
void nativeInit(uint64_t hash) {
    note("nativeInit " + hex(hash));
    s_pending_hash = hash;
    s_has_argument = false;
}
// A result set for this hash and first argument goes before the one set for the hash alone, so one
// native can answer differently for Jason and for Lucia. The call is noted and counted even when
// null_result makes it answer null.
uint64_t* nativeCall() {
    note("nativeCall");
    ++fake_host.native_calls[s_pending_hash];
    auto by_argument =
        fake_host.native_results_by_argument.find({s_pending_hash, s_first_argument});
    s_result = s_has_argument && by_argument != fake_host.native_results_by_argument.end()
                   ? by_argument->second
                   : fake_host.native_results[s_pending_hash];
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
void showNotification(const char* notification) {
    note(std::string("showNotification ") + notification);
}
void blockGameInput(int) {
    note("blockGameInput");
}
void drawRect(float x, float y, float width, float height, uint32_t colour) {
    fake_host.draws.push_back({"rect", x, y, width, height, colour, {}, 0, 0, -1});
}
// The text is copied, as the caller's buffer may be gone when the test looks; one too long for the
// record is cut.
void drawText(const char* utf8, float x, float y, float size, uint32_t colour, int align) {
    FakeDraw draw{"text", x, y, 0, 0, colour, {}, size, align, -1};
    std::snprintf(draw.text, sizeof draw.text, "%s", utf8);
    fake_host.draws.push_back(draw);
}
int getPadState(void*) {
    return 0;
}
// A negative next_texture makes every creation fail with -1; otherwise the numbers count up from
// it. No image file is opened.
int createTexture(const char*) {
    return fake_host.next_texture < 0 ? -1 : fake_host.next_texture++;
}
// The opacity is kept in the field that holds a text's size, so a test reads it there.
void drawImage(int texture, float x, float y, float width, float height, float opacity) {
    fake_host.draws.push_back({"image", x, y, width, height, 0, {}, opacity, 0, texture});
}
int vise_marker() {
    return 0;
}

// Function pointers of different types go into one map of void*, as an export lookup would give
// them.
template <typename Function> void* address(Function function) {
    return reinterpret_cast<void*>(function);
}

} // namespace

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

// The order must be that of HostApi's members. The two keyboard functions have the same type, so
// swapping them would still compile.
std::map<std::string, void*> fake_host_exports(bool vise) {
    auto exports = exports_of({scriptRegister, scriptUnregister, scriptWait, nativeInit,
                               nativePush64, nativeCall, nativeExists, keyboardHandlerRegister,
                               keyboardHandlerUnregister, showNotification, blockGameInput,
                               drawRect, drawText, getPadState, createTexture, drawImage});
    // The marker is there to be found by name; it is listed only for a host with VISE.
    if (vise) exports["vise_compat_vicehook_get_stats"] = address(vise_marker);
    return exports;
}

Path fake_host_folder() {
    return test_scratch_folder() / "Game";
}

// The module is entered last, because clearing test_platform would remove it again.
void install_fake_host(std::map<std::string, void*> exports, const Path& path) {
    empty_test_scratch_folder();
    std::filesystem::create_directories(std_path(fake_host_folder()));
    test_platform = {};
    fake_host = {};
    unbind_host();
    use_data_folder({});
    reset_script_state();
    Path host = path.empty() ? fake_host_folder() / "ViceHook.dll" : path;
    test_platform.modules[L"ViceHook.dll"] = {host, std::move(exports)};
}

void bind_fake_host() {
    install_fake_host(fake_host_exports());
    ModuleHandle host = find_host_module();
    bind_host(host);
    locate_data_folder(host, true);
    // Binding asks only for exports; the calls list starts empty for every test.
    fake_host.calls.clear();
}

// Moves the host's module instead of setting data_folder, so the plug-in's own search decides the
// folder. `folder` must be named Varleck, and a host must have been installed before.
void place_data_folder(const Path& folder) {
    TestModule& host = test_platform.modules[L"ViceHook.dll"];
    host.path = folder.parent_path() / "ViceHook.dll";
    locate_data_folder(&host, false);
    // A test whose folder the plug-in would not take would write its files somewhere else.
    if (folder.filename() != Path("Varleck") || data_folder != folder) {
        std::fprintf(stderr, "place_data_folder: the plug-in does not take this folder\n");
        std::abort();
    }
}

std::string log_text() {
    return file_text(data_folder / "Varleck.log");
}

// Sets up the natives' answers for `reading`, then lets the plug-in read them as it would in the
// game. Afterwards the answers stay, so later polls see the same story, while the traces of
// loading are removed.
void load_story(const ScoreReading& reading) {
    // A float travels as its bits in the low half of the 64-bit result: 1.0f becomes 0x3F800000,
    // where a plain conversion would give 1.
    auto bits = [](float value) {
        uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        return static_cast<uint64_t>(word);
    };
    auto& results = fake_host.native_results;
    results[native_story_present] = 1;
    results[native_not_ready] = 0;
    results[native_character_id] = reading.character == score_lucia ? lucia_id : jason_id;
    results[native_profile_status] = profile_status_built;
    results[native_relationship_get] = bits(reading.score[score_relationship]);
    results[native_relationship_story_lock] = reading.story_locked ? 1 : 0;
    auto& by_argument = fake_host.native_results_by_argument;
    const uint32_t ids[2] = {jason_id, lucia_id};
    for (int who = 0; who < 2; ++who) {
        by_argument[{native_profile_get, ids[who]}] = bits(reading.score[who]);
        // Through uint32_t, so that a negative number fills only the low 32 bits: -1 becomes
        // 0xFFFFFFFF.
        by_argument[{native_warnings_get, ids[who]}] = static_cast<uint32_t>(reading.warnings[who]);
    }
    // Both resets come before the polls, so nothing of a story loaded earlier mixes with this one.
    reset_story();
    reset_score_changes();
    poll_story();
    StoryPoll poll = poll_story();
    // The baseline is what the second poll read through the natives, not the `reading` passed in.
    hold_scores_of_load(poll.reading);
    set_current_reading(poll.reading);
    fake_host.calls.clear();
    fake_host.native_calls.clear();
    // With an error code, remove does not throw; a log that does not exist is no failure here.
    std::error_code ignored;
    std::filesystem::remove(std_path(data_folder / "Varleck.log"), ignored);
}
