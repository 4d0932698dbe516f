#pragma once
// The backup's figures: the plug-in's backup against a plain CopyFileW walk of the same tree,
// the pruning of ten old backups, and a restore of the tree.

#include <filesystem>

struct BackupFigures {
    double backup_ms = 0;   // median of the runs, the record and the check included
    double copyfile_ms = 0; // median of as many CopyFileW walks, interleaved with the backups
    double prune_ms = 0;    // keep backups=1 over twelve backups: ten removed
    double restore_ms = 0;  // restore.exe's work: the backup of now, the copy beside, the swap
    int runs = 0;
};

// Works in `scratch`, which it empties first and removes at the end.
BackupFigures measure_backups(const std::filesystem::path& tree,
                              const std::filesystem::path& scratch);
