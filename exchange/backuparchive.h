#pragma once

// Backup archives (".tvb"): a standard ZIP archive holding one season
// database file under its bare file name.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "exchangeerror.h"
#include "fileplace.h"
#include "season.h"
#include "sqlitedb.h"

namespace tilm {

constexpr int kArchiveCompressionLevel = 9;

// Writes an archive of the open database db to destination: a consistent
// snapshot of db (SQLite's backup API) is compressed into an archive with one
// entry named entryName, written under a temporary name beside destination,
// made private (0600), flushed to the disk and renamed over destination; the
// folder is flushed after the rename. workFolder holds the snapshot while it
// is compressed. Throws ExchangeError; on failure destination is unchanged.
void WriteBackupArchive(SqliteDb& db, const QString& entryName, const QString& destination,
                        const QString& workFolder);
// The same for a closed database file (opened read-only for the snapshot).
void WriteBackupArchive(const QString& databasePath, const QString& destination,
                        const QString& workFolder);

// "<title> - yyyymmdd HHMMSS.tvb"
QString AutoBackupFileName(const QString& title, const QDateTime& when);
// True when name is exactly an automatic backup name of title.
bool IsAutoBackupOf(const QString& name, const QString& title);
// The automatic backup of title to delete after a new one was written: when
// more than three exist, the one created earliest before midnight of today;
// on equal times the first in the listing. None otherwise.
std::optional<QString> AutoBackupToPrune(const std::vector<SeasonFileEntry>& listing,
                                         const QString& title, const QDate& today);

// Largest database an import unpacks.
constexpr qint64 kDefaultImportSizeLimit = qint64(4) * 1024 * 1024 * 1024;

// Unpacks the one entry of archivePath whose name ends in ".mdb" (any case)
// into folder, under the entry's name, and returns its path. The entry must
// be a plain file name (no folders, "..", drive letters or control
// characters), neither a symbolic link nor encrypted, and at most sizeLimit
// bytes, both as declared and as read. Its first bytes must be a database
// header that gives the size the archive declares (EntryHeaderProblem), and
// its first page that of a season database (EntryFirstPageProblem): an
// entry that fails is refused before anything of it is written. Throws
// ExchangeError with the reason.
QString ExtractBackupArchive(const QString& archivePath, const QString& folder,
                             qint64 sizeLimit = kDefaultImportSizeLimit);

// What refuses an archive entry of the declared size whose first bytes (up
// to kDatabaseHeaderSize) are head: not a database, a cut-off or damaged
// one, or a header whose page size and page count give another size. Empty
// when the header gives no reason. shownAs names the entry in the message.
QString EntryHeaderProblem(const QByteArray& head, quint64 size, const QString& shownAs);
// What refuses an entry of the declared size whose whole first page, its
// header sound (EntryHeaderProblem), is page: a database without our
// application id, or a first page that does not hold the root of a
// database's schema table (a table b-tree page with its header, cell
// pointers and free space in place). Empty when the page gives no reason.
QString EntryFirstPageProblem(const QByteArray& page, quint64 size, const QString& shownAs);
// How messages name an entry of an archive: "<entry> in the backup archive
// <archive>".
QString ArchiveEntryName(const QString& archivePath, const QString& entryName);

// A name that may become a file name in a folder of ours: not empty, no
// separators, not "." or "..", no control characters and no drive letter.
bool IsPlainFileName(const QString& name);

// Copies source to destination through a temporary file beside destination
// (mode 0600, flushed to the disk) and a rename, so destination is either the
// old file or the whole new one. The rename waits for a ReplacementGuard of
// destination: a journal left beside it is played back into the old file
// first, or the replacement is refused. Throws ExchangeError.
void ReplaceFileAtomically(const QString& source, const QString& destination);

// Moves source over destination in one rename (a copy as above when the two
// lie on different file systems), under a ReplacementGuard as above. Throws
// ExchangeError; on failure destination is unchanged.
void MoveFileIntoPlace(const QString& source, const QString& destination);

}  // namespace tilm
