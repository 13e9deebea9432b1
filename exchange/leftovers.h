#pragma once

// The work folders and temporary files that a backup import, a merge and a
// backup make in the program folder, and the removal of what an interrupted
// one left there: each is a full copy of a season, kept for good unless
// removed. The program marks what it makes and removes only what carries
// its mark, so a user's own folders and files of the same names stay.

#include <QString>

#include "fileplace.h"  // TemporaryNameBeside

namespace tilm {

enum class WorkFolderKind { Extracted, Merge, Backup };

// A new work folder in programFolder, <kind>-XXXXXX (the name of the kind and
// six letters or digits), noted in the record of temporaries of ours (see
// RecordTemporary) before it is made, and carrying our mark: a file inside
// that only this program writes. Removed with everything in it when the
// object goes, its mark last, then taken out of the record: a folder of ours
// without its mark holds nothing (see RemoveInterruptedLeftovers).
class WorkFolder {
  public:
    WorkFolder(const QString& programFolder, WorkFolderKind kind);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Made and marked; else errorString() says why (nothing is left) and
    // error() gives the system's errno.
    bool isValid() const { return m_error == 0; }
    int error() const { return m_error; }
    QString errorString() const;
    QString path() const { return m_path; }
    // Tests: false leaves the folder behind, as an interrupted run does.
    void setAutoRemove(bool remove) { m_autoRemove = remove; }

  private:
    QString m_path;
    int m_error = 0;
    bool m_autoRemove = true;
};

// Removes the backup archive that this run was writing at path under a
// temporary name of ours (see TemporaryNameBeside, RecordTemporary), and the
// ZIP library's file of its name, as a start removes those of a run that
// ended; it is taken out of the record only once nothing of it is left. One
// that would not go, or whose folder is away (a USB stick pulled out), stays
// recorded for the next start.
void RemoveRecordedArchive(const QString& path);

// Removes, in programFolder, the leftovers of our own interrupted work:
// - in a marked Extracted-XXXXXX/, the database unpacked from an archive;
// - in a marked Merge-XXXXXX/, imported-copy.mdb, the private copy of a
//   merge, and the temporary file it was written through;
// - in a marked Backup-XXXXXX/, snapshot-<16 hex digits>, the snapshot of a
//   backup;
// - in Backup/, an archive being written under a temporary name of ours
//   (and the ZIP library's temporary file beside it);
// - an archive that the record of temporaries names, wherever it was being
//   written (a folder the user chose), and the ZIP library's file beside it;
// - a database being put in place under a temporary name of ours;
// - in the user's settings folder, a copy of a record written anew (see
//   RemoveInterruptedRecordCopies);
// and the journals beside those databases. A database goes only when it is
// one of ours (or holds nothing yet), an archive only when it is a ZIP file
// (or holds nothing yet). Only regular files go (never a link, nor what it
// points to); a work folder goes, with its mark, only when nothing else is
// in it. A work folder that the record names and that holds nothing, or
// nothing but a mark cut short (a run stopped as it made the folder), goes
// too: removing it deletes nothing. Other folders and files without our
// mark (a user's, an empty folder the user gave a work folder's name, or
// those of an older version) stay. The record's entries of runs that ended
// are then taken out, but for those still there to be removed: in a folder
// that is away (a USB stick taken out) or that would not let them go (a
// write-protected stick), they stay recorded until a start removes them. Run at start-up while this
// copy of the program holds the program folder's lock, so no other copy is writing them.
void RemoveInterruptedLeftovers(const QString& programFolder);

}  // namespace tilm
