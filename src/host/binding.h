#pragma once
// Binding the host: its exports into host_api, and the data folder beside it. Called at attach,
// under the loader lock.

#include "host/data_folder.h"
#include "platform/platform.h"

// The host module when it is loaded in the process; null otherwise. Never loads it.
ModuleHandle find_host_module();

// Binds the host's exports into host_api in the documented order and notes whether it is
// VISE. Answers whether every required export was found.
bool bind_host(ModuleHandle host);

// Sets data_folder to "Varleck" beside the host module (through use_data_folder), creating it
// when `create` is set (whether it exists or not is then the file functions' concern). Leaves
// data_folder empty when the module's path cannot be read or the folder's files would have
// paths longer than the file functions take.
void locate_data_folder(ModuleHandle host, bool create) noexcept;

// For tests.
// Forgets the host: every export null, not VISE; the tests bind many hosts in one process.
void unbind_host();
