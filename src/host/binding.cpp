#include "host/binding.h"

#include "extmenu/ext_page.h"
#include "host/host_api.h"
#include "host/log.h"
#include "host/script.h"
#include "menu/input.h"

HostApi host_api;
bool host_is_vise;
std::filesystem::path data_folder;

namespace {

constexpr wchar_t host_file_name[] = L"ViceHook.dll";
constexpr size_t module_path_limit = 260;

template <typename Function> bool bind(ModuleHandle host, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(platform_find_export(host, name));
    return slot != nullptr;
}

// Binds in the documented order; answers whether every required export was found.
bool bind_exports(ModuleHandle host) {
    HostApi& api = host_api;
    bool complete = true;
    complete &= bind(host, "scriptRegister", api.scriptRegister);
    complete &= bind(host, "scriptUnregister", api.scriptUnregister);
    complete &= bind(host, "scriptWait", api.scriptWait);
    complete &= bind(host, "nativeInit", api.nativeInit);
    complete &= bind(host, "nativePush64", api.nativePush64);
    complete &= bind(host, "nativeCall", api.nativeCall);
    complete &= bind(host, "nativeExists", api.nativeExists);
    complete &= bind(host, "keyboardHandlerRegister", api.keyboardHandlerRegister);
    complete &= bind(host, "keyboardHandlerUnregister", api.keyboardHandlerUnregister);
    complete &= bind(host, "showNotification", api.showNotification);
    complete &= bind(host, "blockGameInput", api.blockGameInput);
    complete &= bind(host, "drawRect", api.drawRect);
    complete &= bind(host, "drawText", api.drawText);

    bind(host, "getPadState", api.getPadState);
    // Icons need both: a texture that cannot be drawn is not worth creating.
    if (bind(host, "createTexture", api.createTexture)) bind(host, "drawImage", api.drawImage);
    if (!api.createTexture) api.drawImage = nullptr;

    host_is_vise = platform_find_export(host, "vise_compat_vicehook_get_stats") != nullptr;
    // VISE's image drawing is not compatible with ours, whatever it exports.
    if (host_is_vise) api.drawImage = nullptr;
    return complete;
}

} // namespace

void attach_to_host(ModuleHandle own_module) noexcept {
    try {
        ModuleHandle host = platform_find_loaded_module(host_file_name);
        if (!host) return;
        bool complete = bind_exports(host);

        std::filesystem::path host_path;
        if (platform_module_path(host, module_path_limit, host_path)) {
            data_folder = host_path.parent_path() / "Varleck";
            platform_create_folder(data_folder);
        }

        if (complete)
            host_api.scriptRegister(own_module, script_main);
        else
            log_message("ViceHook 0.6.0 or later is needed");
    } catch (...) {
        // Only allocation can throw here; staying inert is all that is left to do.
    }
}

void detach_from_host(ModuleHandle own_module) noexcept {
    if (!host_api.scriptUnregister) return;
    try {
        ext_page_remove();
    } catch (...) {
    }
    if (host_api.keyboardHandlerUnregister) host_api.keyboardHandlerUnregister(on_keyboard_event);
    host_api.scriptUnregister(own_module);
    platform_release();
}
