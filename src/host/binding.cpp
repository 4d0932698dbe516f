#include "host/binding.h"

#include "host/data_layout.h"
#include "host/host_api.h"

namespace {
HostApi s_host_api;
bool s_host_is_vise;
} // namespace
const HostApi& host_api = s_host_api;
const bool& host_is_vise = s_host_is_vise;

namespace {

constexpr wchar_t host_file_name[] = L"ViceHook.dll";

template <typename Function> bool bind(ModuleHandle host, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(platform_find_export(host, name));
    return slot != nullptr;
}

} // namespace

ModuleHandle find_host_module() {
    return platform_find_loaded_module(host_file_name);
}

bool bind_host(ModuleHandle host) {
    s_host_api = {};
    HostApi& api = s_host_api;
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

    s_host_is_vise = platform_find_export(host, "vise_compat_vicehook_get_stats") != nullptr;
    // VISE's image drawing is not compatible with ours, whatever it exports.
    if (s_host_is_vise) api.drawImage = nullptr;
    return complete;
}

void unbind_host() {
    s_host_api = {};
    s_host_is_vise = false;
}

void locate_data_folder(ModuleHandle host, bool create) noexcept {
    use_data_folder({});
    try {
        Path host_path;
        if (!platform_module_path(host, host_path)) return;
        Path folder = host_path.parent_path() / data_folder_name;
        // Every file of ours is at least as long as Varleck.ini, and the file and profile
        // functions take no longer path: without a usable folder nothing is written anywhere.
        if ((folder / settings_file_name).native().size() >= path_buffer_limit) return;
        use_data_folder(folder);
        std::error_code ignored;
        if (create && !data_folder.empty()) platform_create_folders(data_folder, ignored);
    } catch (...) {
        // Only allocation can throw here; without a data folder nothing is written.
        use_data_folder({});
    }
}
