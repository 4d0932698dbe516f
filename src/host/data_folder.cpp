/*
 * Holds the data folder's path, which other code reads through a const reference.
 */
#include "host/data_folder.h"

#include "host/host_api.h"

namespace {
Path s_data_folder;
} // namespace
const Path& data_folder = s_data_folder;

void use_data_folder(const Path& folder) noexcept {
    try {
        s_data_folder = folder;
    } catch (...) {
        // Copying can run out of memory; empty means no folder.
        s_data_folder.clear();
    }
}
