#include "app/plugin.h"

#include "app/script.h"
#include "extmenu/ext_page.h"
#include "host/binding.h"
#include "host/host_api.h"
#include "host/log.h"
#include "menu/input.h"
#include "text/text.h"

void attach_to_host(ModuleHandle own_module) noexcept {
    try {
        ModuleHandle host = find_host_module();
        if (!host) return;
        Path own_path;
        platform_module_path(own_module, own_path);
        if (!platform_claim_running_copy(own_path)) {
            // Another copy runs in this game: two would draw, log and back up everything twice.
            // It leaves one line in the log of a data folder that is there, and nothing else.
            locate_data_folder(host, false);
            if (platform_is_folder(data_folder))
                log_message("another copy of Varleck runs in this game: this one stays off (%s)",
                            utf8_text(own_path.native()).c_str());
            use_data_folder({});
            return;
        }
        bool complete = bind_host(host);
        locate_data_folder(host, true);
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
