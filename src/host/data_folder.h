#pragma once
// The data folder, where every file of ours lives (host_api.h's data_folder): "Varleck" beside
// the host in the plug-in, which the binding finds; the program's own folder in the restore
// program.

#include "platform/path.h"

// Takes `folder` as the data folder; empty: nothing of ours is written from now on. For the
// binding, the restore program, and the tests and the benchmark, which keep their files
// elsewhere.
void use_data_folder(const Path& folder) noexcept;
