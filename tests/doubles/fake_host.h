#pragma once
// A host made of plain functions, as the test platform's module exports: every call is
// written to `fake_host.calls` as a short text, every draw call to `fake_host.draws`.

#include "host/host_api.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "test_paths.h"
#include "test_platform.h"

#include <string>
#include <vector>

struct FakeDraw {
    std::string kind; // "rect", "text" or "image"
    float x, y, width, height;
    uint32_t colour;
    char text[64]; // fixed, so that recording a frame allocates nothing
    float size;    // text height or image opacity
    int align;
    int texture;
};

struct FakeHost {
    std::vector<FakeDraw> draws;
    std::vector<std::string> calls;
    std::map<uint64_t, uint64_t> native_results; // by hash; 0 for any other
    // By hash and first argument, before native_results.
    std::map<std::pair<uint64_t, uint64_t>, uint64_t> native_results_by_argument;
    std::map<uint64_t, int> native_calls; // how often each hash was called
    bool null_result = false;
    std::vector<uint64_t> missing_natives;
    // createTexture's answer: -1, or this number and one more for each texture after it.
    int next_texture = -1;
};
extern FakeHost fake_host;

// A host's sixteen exports by name, as a module would offer them.
std::map<std::string, void*> exports_of(const HostApi& api);

// The sixteen exports by name, plus the VISE marker when `vise` is set.
std::map<std::string, void*> fake_host_exports(bool vise = false);

// Empties the scratch folder and resets the test platform, the fake host, everything the core
// binds at attach and everything the script keeps (reset_script_state), then puts a host with
// `exports` at `path`: by default ViceHook.dll in the folder Game of the scratch folder, which
// is there.
void install_fake_host(std::map<std::string, void*> exports, const Path& path = {});

// The folder of the default host.
Path fake_host_folder();

// install_fake_host, then binds the exports into host_api with the plug-in's own binding,
// without registering anything, with the data folder made beside the host.
void bind_fake_host();

// Takes `folder` as the data folder, as the plug-in would beside a host in the folder above
// it; the folder is not made. Aborts for a folder the plug-in would not take (another name, a
// path too long).
void place_data_folder(const Path& folder);

// What Varleck.log in the data folder holds; empty when it is not there.
std::string log_text();

// Lets the fake game answer with `reading` and polls until the story counts as loaded, as the
// frame would; then forgets the calls and the log lines this made.
void load_story(const ScoreReading& reading);

// Changes the settings as the menus would, through their owner.
template <typename Change> void change_settings(Change change) {
    Settings values = settings;
    change(values);
    use_settings(values);
}
