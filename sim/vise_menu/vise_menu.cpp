// The stand-in VISE Menu, vise-menu.asi: hands out the extension record, keeps the pages and
// items it is given, and calls back like the real menu when the player changes an item.

#include "vise_menu/vise_menu_control.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using ChangeCallback = void (*)(void* user, int32_t value);
using PressCallback = void (*)(void* user);

// The extension record, laid out field by field at the documented offsets.
struct ExtMenuRecord {
    // Filled from the Menu's settings at each request for the record, so a test can announce a
    // size or version that differs from the real layout.
    uint32_t struct_size;
    uint16_t version;
    uint16_t flags; // unused by the plug-in
    int32_t (*add_page)(const char*, const char*, const char*, void**);
    int32_t (*remove_page)(void*);
    int32_t (*add_button)(const char*, const char*, const char*, PressCallback, void*, void**);
    int32_t (*add_toggle)(const char*, const char*, const char*, int32_t, ChangeCallback, void*,
                          void**);
    int32_t (*get_toggle)(void*, int32_t*);
    int32_t (*set_toggle)(void*, int32_t);
    int32_t (*is_open)();
    int32_t (*add_int)(const char*, const char*, const char*, int32_t, int32_t, int32_t, int32_t,
                       ChangeCallback, void*, void**);
    int32_t (*get_int)(void*, int32_t*);
    int32_t (*add_choice)(const char*, const char*, const char*, const char* const*, int32_t,
                          int32_t, ChangeCallback, void*, void**);
    int32_t (*add_section)(const char*, const char*, void**);
    int32_t (*set_int)(void*, int32_t);
    int32_t (*get_choice)(void*, int32_t*);
    int32_t (*set_choice)(void*, int32_t);
    int32_t (*add_text)(const char*, const char*, const char*, void**);
    int32_t (*set_text)(void*, const char*);
};
// The record is shared across a DLL boundary as raw memory, so its layout is pinned at compile
// time: 8 bytes of header and 16 function pointers of 8 bytes make 136. A field put in the middle
// or a 32-bit build fails to compile here.
static_assert(offsetof(ExtMenuRecord, struct_size) == 0);
static_assert(offsetof(ExtMenuRecord, version) == 4);
static_assert(offsetof(ExtMenuRecord, flags) == 6);
static_assert(offsetof(ExtMenuRecord, add_page) == 8);
static_assert(offsetof(ExtMenuRecord, remove_page) == 16);
static_assert(offsetof(ExtMenuRecord, add_button) == 24);
static_assert(offsetof(ExtMenuRecord, add_toggle) == 32);
static_assert(offsetof(ExtMenuRecord, get_toggle) == 40);
static_assert(offsetof(ExtMenuRecord, set_toggle) == 48);
static_assert(offsetof(ExtMenuRecord, is_open) == 56);
static_assert(offsetof(ExtMenuRecord, add_int) == 64);
static_assert(offsetof(ExtMenuRecord, get_int) == 72);
static_assert(offsetof(ExtMenuRecord, add_choice) == 80);
static_assert(offsetof(ExtMenuRecord, add_section) == 88);
static_assert(offsetof(ExtMenuRecord, set_int) == 96);
static_assert(offsetof(ExtMenuRecord, get_choice) == 104);
static_assert(offsetof(ExtMenuRecord, set_choice) == 112);
static_assert(offsetof(ExtMenuRecord, add_text) == 120);
static_assert(offsetof(ExtMenuRecord, set_text) == 128);
static_assert(sizeof(ExtMenuRecord) == 136);

namespace {

// Buttons are stored with on_press and value items with on_change, the other pointer being null;
// deliver chooses by that.
struct Callbacks {
    ChangeCallback on_change;
    PressCallback on_press;
    void* user;
};

struct Menu {
    VisePage page{};
    // Runs parallel to page.items: slot i belongs to item i. The size matches the limit of 32 in
    // new_item, so the two have to change together.
    Callbacks callbacks[32]{};
    std::vector<std::string> calls;
    std::string refused_name;
    int refuse_nth = -1; // -1: refuse nothing
    int refused_seen = 0;
    bool open = false;
    uint16_t version = 1;
    uint32_t struct_size = sizeof(ExtMenuRecord);
    bool null_record = false;
    bool is_open_missing = false;
};

// Created when the DLL is attached, before its exports can be called, so the functions below use
// it without a null test.
Menu* s_menu;
ExtMenuRecord s_record;

// Null becomes an empty string, and text longer than the buffer is cut but still zero-terminated.
void copy(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

// Notes the call; answers 1 when the test asked for this call to be refused.
int32_t called(const char* name) {
    // The call is logged even when it is then refused, so a test sees the attempt. After
    // refuse("add_toggle", 2) the first add_toggle gets 0, the second 1 and the third 0 again;
    // with 0 in place of 2, each one is refused.
    s_menu->calls.emplace_back(name);
    if (s_menu->refuse_nth < 0 || s_menu->refused_name != name) return 0;
    ++s_menu->refused_seen;
    return s_menu->refuse_nth == 0 || s_menu->refused_seen == s_menu->refuse_nth ? 1 : 0;
}

// The item behind a handle, or null for a handle we never gave out.
ViseItem* item_of(void* handle) {
    // A handle is the item's position counted from 1 and cast to a pointer, which leaves null free
    // to mean no item: handle 3 is items[2].
    auto index = reinterpret_cast<uintptr_t>(handle);
    if (index < 1 || index > static_cast<uintptr_t>(s_menu->page.item_count)) return nullptr;
    return &s_menu->page.items[index - 1];
}

// Appends an item to the page, or answers null when no page is present, the id is a different one
// or 32 items exist; the handle is written just on success. Callers then find their callback slot
// at item_count - 1, so nothing may be appended in between.
ViseItem* new_item(const char* page_id, ViseItemKind kind, const char* label, void** handle) {
    VisePage& page = s_menu->page;
    if (!page.present || std::strcmp(page_id, page.id) != 0 || page.item_count >= 32)
        return nullptr;
    ViseItem& item = page.items[page.item_count++];
    item = {};
    item.kind = kind;
    copy(item.label, sizeof item.label, label);
    *handle = reinterpret_cast<void*>(static_cast<uintptr_t>(page.item_count));
    return &item;
}

// There is room for one page, so adding another replaces it together with its items. The handle is
// the address of that page, which remove_page compares.
int32_t add_page(const char* id, const char* title, const char* description, void** page) {
    if (called("add_page")) return 1;
    VisePage& added = s_menu->page;
    added = {};
    added.present = true;
    copy(added.id, sizeof added.id, id);
    copy(added.title, sizeof added.title, title);
    copy(added.description, sizeof added.description, description);
    *page = &added;
    return 0;
}

// Logs the call but ignores a requested refusal; an unknown handle removes nothing and still gets
// 0.
int32_t remove_page(void* page) {
    called("remove_page");
    if (page == &s_menu->page) s_menu->page = {};
    return 0;
}

// The functions that add items share their answers: 1 for a refusal, which leaves the page
// untouched, 2 when new_item gives no item, 0 on success. `user` is kept twice, as a number in the
// item, where the control record's page shows it, and as a pointer for the callback.
int32_t add_button(const char* page_id, const char* label, const char* tooltip,
                   PressCallback on_press, void* user, void** handle) {
    if (called("add_button")) return 1;
    ViseItem* item = new_item(page_id, ViseItemKind::button, label, handle);
    if (!item) return 2;
    copy(item->tooltip, sizeof item->tooltip, tooltip);
    item->user = reinterpret_cast<uint64_t>(user);
    s_menu->callbacks[s_menu->page.item_count - 1] = {nullptr, on_press, user};
    return 0;
}

int32_t add_toggle(const char* page_id, const char* label, const char* tooltip, int32_t value,
                   ChangeCallback on_change, void* user, void** handle) {
    if (called("add_toggle")) return 1;
    ViseItem* item = new_item(page_id, ViseItemKind::toggle, label, handle);
    if (!item) return 2;
    copy(item->tooltip, sizeof item->tooltip, tooltip);
    item->value = value;
    item->user = reinterpret_cast<uint64_t>(user);
    s_menu->callbacks[s_menu->page.item_count - 1] = {on_change, nullptr, user};
    return 0;
}

int32_t add_int(const char* page_id, const char* label, const char* tooltip, int32_t value,
                int32_t min, int32_t max, int32_t step, ChangeCallback on_change, void* user,
                void** handle) {
    if (called("add_int")) return 1;
    ViseItem* item = new_item(page_id, ViseItemKind::integer, label, handle);
    if (!item) return 2;
    copy(item->tooltip, sizeof item->tooltip, tooltip);
    item->value = value;
    item->min = min;
    item->max = max;
    item->step = step;
    item->user = reinterpret_cast<uint64_t>(user);
    s_menu->callbacks[s_menu->page.item_count - 1] = {on_change, nullptr, user};
    return 0;
}

int32_t add_choice(const char* page_id, const char* label, const char* tooltip,
                   const char* const* options, int32_t count, int32_t index,
                   ChangeCallback on_change, void* user, void** handle) {
    if (called("add_choice")) return 1;
    ViseItem* item = new_item(page_id, ViseItemKind::choice, label, handle);
    if (!item) return 2;
    copy(item->tooltip, sizeof item->tooltip, tooltip);
    item->option_count = count;
    for (int32_t i = 0; i < count && i < 8; ++i)
        copy(item->options[i], sizeof item->options[i], options[i]);
    item->value = index;
    item->user = reinterpret_cast<uint64_t>(user);
    s_menu->callbacks[s_menu->page.item_count - 1] = {on_change, nullptr, user};
    return 0;
}

int32_t add_section(const char* page_id, const char* title, void** handle) {
    if (called("add_section")) return 1;
    return new_item(page_id, ViseItemKind::section, title, handle) ? 0 : 2;
}

int32_t add_text(const char* page_id, const char* label, const char* text, void** handle) {
    if (called("add_text")) return 1;
    ViseItem* item = new_item(page_id, ViseItemKind::text, label, handle);
    if (!item) return 2;
    copy(item->text, sizeof item->text, text);
    return 0;
}

// Shared by the three setters for values. The value is stored without calling on_change, and
// `sets` counts it, so a write by the plug-in can be told from one through change_item, which
// leaves the count alone. A refused call or an unknown handle is not counted.
int32_t set_value(const char* name, void* handle, int32_t value) {
    if (called(name)) return 1;
    ViseItem* item = item_of(handle);
    if (!item) return 2;
    item->value = value;
    ++item->sets;
    return 0;
}
int32_t set_toggle(void* handle, int32_t value) {
    return set_value("set_toggle", handle, value);
}
int32_t set_int(void* handle, int32_t value) {
    return set_value("set_int", handle, value);
}
int32_t set_choice(void* handle, int32_t value) {
    return set_value("set_choice", handle, value);
}

int32_t set_text(void* handle, const char* text) {
    if (called("set_text")) return 1;
    ViseItem* item = item_of(handle);
    if (!item) return 2;
    copy(item->text, sizeof item->text, text);
    ++item->sets;
    return 0;
}

int32_t is_open() {
    return s_menu->open ? 1 : 0;
}

// Fills the record's get_toggle, get_int and get_choice. A use leaves "unexpected" in the log,
// fails with 1 and does not touch the output value.
int32_t never_called(void*, int32_t*) {
    called("unexpected");
    return 1;
}

// The control record's functions.

const VisePage* page() {
    return &s_menu->page;
}
size_t call_count() {
    return s_menu->calls.size();
}
// An index past the end gives an empty string. The pointer belongs to the log entry, so it holds
// until clear_calls or until a further logged call makes the vector grow.
const char* call_name(size_t index) {
    return index < s_menu->calls.size() ? s_menu->calls[index].c_str() : "";
}
void clear_calls() {
    s_menu->calls.clear();
}

struct Delivery {
    Callbacks callbacks;
    int32_t value;
    int count;
};

void deliver(const Delivery& delivery) {
    for (int i = 0; i < delivery.count; ++i) {
        // on_change gets value + i, so repeated deliveries can be told apart, while a press
        // carries no value. With neither callback set, nothing happens.
        if (delivery.callbacks.on_press)
            delivery.callbacks.on_press(delivery.callbacks.user);
        else if (delivery.callbacks.on_change)
            delivery.callbacks.on_change(delivery.callbacks.user, delivery.value + i);
    }
}

DWORD WINAPI deliver_thread(LPVOID parameter) {
    deliver(*static_cast<Delivery*>(parameter));
    return 0;
}

// Starts the threads first and waits afterwards, so that their callbacks can overlap. The vector
// of copies has its full size before the first thread starts, which keeps the addresses passed
// valid, and the wait keeps it alive until the threads end. A callback that does not return blocks
// the caller for good.
void run_threads(const Delivery& delivery, int threads) {
    std::vector<HANDLE> handles;
    std::vector<Delivery> deliveries(static_cast<size_t>(threads), delivery);
    for (auto& each : deliveries)
        if (HANDLE thread = CreateThread(nullptr, 0, deliver_thread, &each, 0, nullptr))
            handles.push_back(thread);
    for (HANDLE thread : handles) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

void change_item(int32_t index, int32_t value, bool own_thread) {
    if (index < 0 || index >= s_menu->page.item_count) return;
    ViseItem& item = s_menu->page.items[index];
    // The value is stored first, so the page already shows it when the callback runs. A button
    // keeps its value and gets the press alone.
    if (item.kind != ViseItemKind::button) item.value = value;
    Delivery delivery{s_menu->callbacks[index], value, 1};
    if (own_thread)
        run_threads(delivery, 1);
    else
        deliver(delivery);
}

// Calls the item's callback with a user pointer other than the registered one; the value on the
// page stays as it is.
void change_with_user(int32_t index, uint64_t user, int32_t value) {
    if (index < 0 || index >= s_menu->page.item_count) return;
    Callbacks callbacks = s_menu->callbacks[index];
    callbacks.user = reinterpret_cast<void*>(user);
    deliver({callbacks, value, 1});
}

// Each thread counts from 0 on its own: storm(2, 4, 100) on a toggle makes 400 calls if its four
// threads start, with each value from 0 to 99 arriving four times. The page's value is not
// changed.
void storm(int32_t index, int threads, int per_thread) {
    if (index < 0 || index >= s_menu->page.item_count) return;
    run_threads({s_menu->callbacks[index], 0, per_thread}, threads);
}

// A null name switches refusals off. The count restarts, so nth is counted from here and not from
// the start of the log.
void refuse(const char* name, int nth) {
    s_menu->refused_name = name ? name : "";
    s_menu->refuse_nth = name ? nth : -1;
    s_menu->refused_seen = 0;
}

void set_record(uint16_t version, uint32_t struct_size, bool null_record) {
    s_menu->version = version;
    s_menu->struct_size = struct_size;
    s_menu->null_record = null_record;
}

// Takes effect at once, since is_open reads the flag at each call. set_record and
// set_is_open_missing wait for the next vise_menu_get_ext_v1.
void set_open(bool open) {
    s_menu->open = open;
}
void set_is_open_missing(bool missing) {
    s_menu->is_open_missing = missing;
}

const ViseMenuControl s_control = {
    .size = sizeof(ViseMenuControl),
    .page = page,
    .call_count = call_count,
    .call_name = call_name,
    .clear_calls = clear_calls,
    .change_item = change_item,
    .change_with_user = change_with_user,
    .storm = storm,
    .refuse = refuse,
    .set_record = set_record,
    .set_open = set_open,
    .set_is_open_missing = set_is_open_missing,
};

} // namespace

// s_record is one shared object: a further request rewrites it in place, so pointers handed out
// earlier see the new settings as well.
extern "C" __declspec(dllexport) const ExtMenuRecord* vise_menu_get_ext_v1() {
    if (s_menu->null_record) return nullptr;
    s_record = {s_menu->struct_size,
                s_menu->version,
                0,
                add_page,
                remove_page,
                add_button,
                add_toggle,
                never_called,
                set_toggle,
                s_menu->is_open_missing ? nullptr : is_open,
                add_int,
                never_called,
                add_choice,
                add_section,
                set_int,
                never_called,
                set_choice,
                add_text,
                set_text};
    return &s_record;
}

extern "C" __declspec(dllexport) const ViseMenuControl* vise_menu_sim_control() {
    return &s_control;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) s_menu = new Menu();
    // `reserved` is null when the DLL is unloaded with FreeLibrary and non-null when the process
    // is ending; in the second case the system reclaims the memory, and the Menu is left alone.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        delete s_menu;
        s_menu = nullptr;
    }
    return TRUE;
}
