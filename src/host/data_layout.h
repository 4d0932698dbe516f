#pragma once
// What Varleck keeps in its data folder, by name: the one place where these names are spelled.
//
//   Varleck\                 the data folder, beside the host
//     Varleck.ini            the settings (Varleck.new while replaced)
//     Varleck.log            the log
//     icons\, icons-default\ the player's icons, the shipped ones
//     lang\CODE.txt          the player's language files
//     restore.exe            the restore program (shipped with the download)
//     restore.lock           held while a restore runs
//     restoring.txt          the journal of a restore under way (restoring.new while replaced)
//     numbering.txt          the numbers given to each saves folder's backups, whether its first
//                            backup was made, the backups folder last used (numbering.new while
//                            replaced)
//     backups\NAME\          one backup: NAME, or NAME-2... for another of the same second
//       saves\               the copy of the saves folder
//       backup.txt           its record (backup.new while replaced)
//       backup.partial       there while the copy is under way

#include "platform/path.h"

#include <string>

constexpr char data_folder_name[] = "Varleck";
constexpr char settings_file_name[] = "Varleck.ini";
constexpr char settings_beside_name[] = "Varleck.new";
constexpr char log_file_name[] = "Varleck.log";
constexpr char icons_folder_name[] = "icons";
constexpr char shipped_icons_folder_name[] = "icons-default";
constexpr char languages_folder_name[] = "lang";
constexpr char restore_lock_name[] = "restore.lock";
constexpr char journal_file_name[] = "restoring.txt";
constexpr char journal_beside_name[] = "restoring.new";
constexpr char numbering_file_name[] = "numbering.txt";
constexpr char numbering_beside_name[] = "numbering.new";
constexpr char backups_folder_name[] = "backups";
constexpr char backup_saves_folder_name[] = "saves";
constexpr char record_file_name[] = "backup.txt";
constexpr char record_beside_name[] = "backup.new";
constexpr char partial_mark_name[] = "backup.partial";

// The backups folder of a data folder, and one backup's folder in it by its folder name.
inline Path backups_folder(const Path& data) {
    return data / backups_folder_name;
}
inline Path backup_folder(const Path& data, const std::string& name) {
    return backups_folder(data) / widened(name.c_str());
}
