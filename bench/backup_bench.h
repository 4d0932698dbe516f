#pragma once
// The backup's figures: the plug-in's backup against a plain CopyFileW walk of the same tree,
// the pruning of ten old backups, and a restore of the tree.

#include <filesystem>

struct BackupFigures {
    double backup_ms = 0;       // median of the runs, the record, its flush and the check included
    double backup_flush_ms = 0; // of which the record's flush
    double copyfile_ms = 0;     // median of as many CopyFileW walks, interleaved with the backups
    double prune_ms = 0;        // keep backups=1 over twelve backups: ten removed
    // A backup when nothing changed since the last one, which links every save to it (each
    // proven unchanged by reading and hashing it), beside the same two backups at every run
    // (the first, and the one it links to): median of as many runs, interleaved with
    // CopyFileW walks like the above; and what the last wrote: its record's bytes alone (the
    // most of any run), in its two files (the mark of a copy under way and the record), and a
    // link a save.
    double unchanged_ms = 0;
    double unchanged_copyfile_ms = 0;
    unsigned long long unchanged_written_bytes = 0;
    int unchanged_files_made = 0;
    int unchanged_links_made = 0;
    // restore.exe's work over saves whose every file differs from the backup (the backup of
    // now, the copy beside, the swap, the check of the old saves) without its flushes: median of
    // 5 runs, and of as many CopyFileW walks interleaved with them; its flushes on their own.
    double restore_ms = 0;
    double restore_copyfile_ms = 0;
    double restore_flush_ms = 0;
    int runs = 0;
};

// Works in `scratch`, which it empties first and removes at the end.
BackupFigures measure_backups(const std::filesystem::path& tree,
                              const std::filesystem::path& scratch);
