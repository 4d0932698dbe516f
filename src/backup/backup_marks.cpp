#include "backup/restore.h"

#include "backup/restore_steps.h"
#include "backup/tree.h"
#include "host/data_layout.h"
#include "host/log.h"
#include "platform/platform.h"
#include "text/text.h"
#include "text/texts.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Sets the record's line of `key` to `value` (empty: out), as lock_backup says.
bool mark(const Path& data_folder, const std::string& folder, std::string_view key,
          const std::string& value, std::string& reason) {
    BackupsFolder backups = restore_backups_folder(data_folder);
    Path backup = backups.folder / widened(folder);
    Path file = backup / record_file_name;
    std::string text;
    std::error_code error;
    if (!platform_is_folder(backup)) {
        reason = "there is no backup " + folder + " in " + text_of(backups.folder);
        return false;
    }
    if (!platform_read_file(file, text, record_limit, error)) {
        reason = "the record of " + folder + " cannot be read (" + platform_error_text(error) + ")";
        return false;
    }
    BackupRecord record;
    std::string refusal;
    if (!parse_record(text, record, refusal)) {
        reason = "the record of " + folder + " is not sound (" + refusal + "): it is left as it is";
        return false;
    }
    std::string marked = record_with_line(text, key, value);
    BackupRecord again;
    if (marked.empty() || !parse_record(marked, again, refusal)) {
        reason = "the record of " + folder + " cannot take the change: it is left as it is";
        return false;
    }
    try {
        replace_patiently(file, backup / record_beside_name, marked, "cannot write the record");
    } catch (const TreeError& failure) {
        reason = failure.what();
        return false;
    }
    log_message("%s: %s%s%s", backups.name_of(folder).c_str(), std::string(key).c_str(),
                value.empty() ? " taken out" : ": ", value.c_str());
    return true;
}

} // namespace

bool lock_backup(const Path& data_folder, const std::string& folder, bool locked,
                 std::string& reason) {
    return mark(data_folder, folder, "locked", locked ? "yes" : "", reason);
}

bool label_backup(const Path& data_folder, const std::string& folder, const std::string& label,
                  std::string& reason) {
    std::u16string decoded;
    // No control character (U+0000 to U+001F, U+007F): a line end would forge a record line,
    // and the others show as nothing, or as noise, in the list.
    bool printable = decoded_utf8(label, decoded) &&
                     std::none_of(decoded.begin(), decoded.end(),
                                  [](char16_t unit) { return unit < 0x20 || unit == 0x7f; });
    if (!printable || after_characters(label, longest_label) != std::string::npos) {
        reason = "a label is one line of at most 100 characters, with no control character";
        return false;
    }
    return mark(data_folder, folder, "label", label, reason);
}
