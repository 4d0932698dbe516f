/*
 * Turns a HostCallKind into the name of the host function that it records, for readable output
 * such as the host's journal lines. The strings are literals, so callers may keep the pointer.
 */
#include "host/host_control.h"

const char* host_call_kind_name(HostCallKind kind) {
    switch (kind) {
    case HostCallKind::script_register:
        return "scriptRegister";
    case HostCallKind::script_unregister:
        return "scriptUnregister";
    case HostCallKind::script_wait:
        return "scriptWait";
    case HostCallKind::native_exists:
        return "nativeExists";
    case HostCallKind::native_call:
        return "nativeCall";
    case HostCallKind::keyboard_register:
        return "keyboardHandlerRegister";
    case HostCallKind::keyboard_unregister:
        return "keyboardHandlerUnregister";
    case HostCallKind::show_notification:
        return "showNotification";
    case HostCallKind::block_game_input:
        return "blockGameInput";
    case HostCallKind::draw_rect:
        return "drawRect";
    case HostCallKind::draw_text:
        return "drawText";
    case HostCallKind::draw_image:
        return "drawImage";
    case HostCallKind::get_pad_state:
        return "getPadState";
    case HostCallKind::create_texture:
        return "createTexture";
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler that warns
    // about unhandled enumerators can point out a new kind.
    return "unknown";
}
