#pragma once
// Copies of the game's saves, made before the first change of a loaded story.

#include "backup/backup_record.h"
#include "platform/path.h"

#include <cstdint>
#include <string>

// What a backup that passed its check holds, and all complete backups with it.
struct BackupSummary {
    int files;
    uint64_t bytes;
    BackupTotals all;
};

// A backup's folder name for a copy made at `t`: YYYY-MM-DD_hhmmss.
std::string backup_name(const LocalTime& t);

// Copies `saves` into backups\NAME\saves, NAME being record.name, checks that every file has a
// copy of the same size, and writes the record backups\NAME\backup.txt last (for a failed
// attempt too, once its folder is there). The record comes with its name, made, story and
// note, and the game when the caller knows it (else the program that runs); the rest is filled
// here. A record that cannot be written fails the backup. False when there is no usable copy, with
// record.reason set once the copy began; the log has a "backup: " line for what the file system
// refused. Throws TreeError when the folder cannot be made.
bool make_backup(const Path& backups, const Path& saves, BackupRecord& record);

// Copies the saves folder into backups\NAME\saves under the data folder, NAME being the local
// date and time, checks that every file has a copy of the same size, and writes the record
// backups\NAME\backup.txt (for a failed attempt too, once its folder is there). `name`
// receives NAME as soon as it is formed, `saves_folder` (when given) the folder copied,
// `summary` (when given) what the backup holds. False when there is no usable copy; the log
// says why. Never throws. Script thread only; holds the script for as long as the copy takes.
bool backup_saves(std::string& name, Path* saves_folder = nullptr,
                  BackupSummary* summary = nullptr);
