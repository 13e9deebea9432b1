#pragma once

// What an interrupted backup import, merge or backup leaves in the program
// folder: each is a full copy of a season, kept for good unless removed.

#include <QString>

namespace tilm {

// Removes, in programFolder, the leftovers of our own interrupted work:
// - Extracted-XXXXXX/ with the database unpacked from an archive;
// - Merge-XXXXXX/imported-copy.mdb, the private copy of a merge;
// - Backup-XXXXXX/snapshot-<16 hex digits>, the snapshot of a backup;
// - Backup/.<name>.tvb.<16 hex digits>.part, an archive being written (and
//   the ZIP library's temporary file beside it);
// - .<name>.mdb.<16 hex digits>.part, a database being put in place;
// and the journals beside those databases. Only regular files under exactly
// these names go (never a link, nor what it points to); a folder goes only
// when nothing else is in it. Run at start-up while this copy of the
// program holds the program folder's lock, so no other copy is writing them.
void RemoveInterruptedLeftovers(const QString& programFolder);

}  // namespace tilm
