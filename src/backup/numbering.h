#pragma once
// What the data folder remembers of the backups of each saves folder (numbering.txt), so that
// their numbers go on and a second backup is never marked first, whatever happens to the
// backups folder: a new backups=, a first backup deleted, older backups moved in. Where the file
// is missing or damaged the records are the whole story, and the file is made again from them.
//
// The file: UTF-8, CR LF, "Varleck numbering", then "backups: FOLDER" (the backups folder last
// used), then for each saves folder "saves: FOLDER", "highest: N" and "first: yes" or "no".

#include "backup/backup_record.h"
#include "backup/saves_folder.h"
#include "platform/path.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct SavesNumbering {
    Path saves;
    uint64_t highest = 0;    // the highest number that a backup of these saves was given
    bool first_made = false; // their first backup, from before any change, was made once
};
struct Numbering {
    Path backups; // the backups folder last used; empty when the file named none
    std::vector<SavesNumbering> saves;
    // The file is there but could not be read now (another program holds it): it may know of a
    // first backup that is gone, so none is marked on a guess, and it is not written over.
    bool unread = false;
};

std::string numbering_text(const Numbering& numbering);
// False for a text that is not all of the form above; `numbering` is then empty.
bool parse_numbering(const std::string& text, Numbering& numbering);

// numbering.txt of the data folder `data`: empty when it is missing, when it is damaged, and
// when it cannot be read now (`unread`); the last two logged once.
Numbering read_numbering(const Path& data);
// Gives numbering.txt of `data` this text, written beside and renamed, unless it was `unread`.
// A failure is logged once and changes nothing else: the records still hold every number.
void write_numbering(const Path& data, const Numbering& numbering);

// Tells whether two paths name one folder: by their identity where both folders are there,
// else by their normal full paths. Keeps each path's identity for its own life: one backup's
// or one listing's worth of questions.
struct SameFolder {
    bool operator()(const Path& a, const Path& b);

  private:
    std::map<std::wstring, std::optional<FileIdentity>> identities_;
    const std::optional<FileIdentity>& identity_of(const Path& folder);
};

// What is known of the backups of one saves folder: those among `found` whose sound record
// names it, and with numbering.txt besides.
struct BackupsOfSaves {
    std::vector<const FoundBackup*> backups;
    uint64_t highest = 0; // the higher of numbering.txt's and the records' highest number
    // A complete record says first, or numbering.txt says that one was made.
    bool first_made = false;
    // first_backup of these (and, where none was ever made, the oldest made for a change).
    const FoundBackup* first = nullptr;
};
BackupsOfSaves backups_of(const std::vector<FoundBackup>& found, const Path& saves,
                          const Numbering& numbering, SameFolder& same);

// The numbering with the backup `record` (made in `backups`) counted: its number, the backups
// folder, and that a first backup of its saves was made (`first_made`, or the record a complete
// first).
void count_in_numbering(Numbering& numbering, const BackupsFolder& backups,
                        const BackupRecord& record, bool first_made, SameFolder& same);
