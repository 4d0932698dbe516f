#include "host/log.h"

#include "host/data_layout.h"
#include "host/host_api.h"
#include "host/time_text.h"
#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The log's path, joined once. A file static, not a function-local one: the runtime guards a
// local static's start with a lock object that outlives an unload of the DLL.
struct LogPath {
    Path named; // log_into's folder; empty: the data folder
    Path folder, file;
};
LogPath s_log;

} // namespace

void log_message(const char* format, ...) {
    const Path& folder = s_log.named.empty() ? data_folder : s_log.named;
    if (folder.empty()) return;
    // Lines are short; one that is not is cut rather than dropped.
    char line[1024];
    int length = std::snprintf(line, sizeof line, "%s  ",
                               time_text(platform_local_time(), TimeForm::readable).text);
    if (length < 0) return;
    size_t room = sizeof line - 2; // the line end always fits
    va_list arguments;
    va_start(arguments, format);
    int message_length = std::vsnprintf(line + length, room - length, format, arguments);
    va_end(arguments);
    if (message_length < 0) return;
    size_t size = static_cast<size_t>(length) + static_cast<size_t>(message_length);
    if (size > room - 1) size = room - 1;
    line[size++] = '\r';
    line[size++] = '\n';
    try {
        // Joining paths allocates; the folder is fixed once attached, so join once.
        if (s_log.folder.native() != folder.native()) {
            s_log.file = folder / log_file_name;
            s_log.folder = folder;
        }
        platform_append_file(s_log.file, line, size);
    } catch (...) {
        // The path could not be built (out of memory): the line is lost, like any failed open.
    }
}

void log_into(const Path& folder) noexcept {
    try {
        s_log.named = folder;
    } catch (...) {
        // Out of memory: the log follows the data folder, as it does without a folder named.
        s_log.named.clear();
    }
}
