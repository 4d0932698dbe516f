#pragma once
// Attach and detach, called by the DLL entry point under the loader lock. Neither throws.

#include "platform/platform.h"

// Finds the host among the loaded modules, binds it, makes the data folder and registers the
// script. Without a host nothing happens at all.
void attach_to_host(ModuleHandle own_module) noexcept;

// Explicit unload only (never at process exit): takes back the external page, the keyboard
// handler and the script, in that order.
void detach_from_host(ModuleHandle own_module) noexcept;
