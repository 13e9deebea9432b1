#pragma once

// The program's one connection to the active season database, its path
// helpers and the compaction of a database file.

#include <QString>
#include <functional>

#include "sqlitedb.h"

namespace tilm {

// Full path of the active database file.
QString ActiveDatabasePath();
void SetActiveDatabasePath(const QString& path);

// Opens the shared connection on ActiveDatabasePath(). Throws DbError.
void OpenDatabaseConnection();
void CloseDatabaseConnection();
bool IsDatabaseConnectionOpen();
// The shared connection. Throws DbError when none is open.
SqliteDb& DbConnection();

// Compacts the file into "new" + name beside it and renames the copy over
// the original. Never reports an error; the original is never deleted first.
// The copy replaces the original only when nothing was committed to it since
// the copy began, checked while the original is held exclusively; a file that
// another program changed meanwhile, or holds, stays as it is (uncompacted).
// A copy of ours left under the "new" name by an interrupted compaction is
// removed first (once the original has opened); any other file under that
// name makes the compaction skip. The compacted file keeps its creation
// moment. Returns true when the file was replaced by its compacted copy.
bool CompactDatabase(const QString& path);
// The share of a compaction's work done, from 0 to 1, told on the thread that
// compacts: the copy is written (up to kCompactionCopyShare), then read back
// and checked, and 1 once the copy has taken the file's place.
using CompactionProgress = std::function<void(double done)>;
constexpr double kCompactionCopyShare = 0.65;
bool CompactDatabase(const QString& path, const CompactionProgress& progress);
// "new" + the file name, beside the file.
QString CompactionCopyPath(const QString& path);
// True for a regular file (not a link) that is a season database of ours,
// or one cut off before anything of its first page was written (empty, or
// zeros where its header goes).
bool IsOwnDatabaseFile(const QString& path);
// True for a file under the "new" name that a compaction of ours left
// (IsOwnDatabaseFile).
bool IsCompactionLeftover(const QString& path);
// CompactDatabase on a worker thread while the calling (user-interface)
// thread keeps painting; a compaction that runs longer than the delay below
// shows the progress window. Without an event loop it is CompactDatabase.
bool CompactDatabaseShowingProgress(const QString& path);
constexpr int kCompactionProgressDelayMs = 400;
// A negative value restores the delay above.
void SetCompactionProgressDelayForTesting(int milliseconds);
// Compaction is skipped when less than this share of the file's pages is free.
constexpr double kCompactionFreeShare = 0.10;

QString DatabasePath();
QString DatabaseFileName();  // after the last separator
QString DatabaseTitle();     // file name without its extension
QString DatabaseFolder();    // up to and including the last separator

// Rain and irrigation depths; the factor is 25 in both directions.
double MmToInch(double x);
double InchToMm(double x);

// Replaces the rename step of the compaction (tests make it fail); null
// restores the system's rename.
void SetCompactionRenameForTesting(bool (*rename)(const QString& from, const QString& to));
// Tests: called with the file's path once its compacted copy is made and
// checked, just before the copy is put in its place. Null ends it.
void SetCompactionCopiedForTesting(void (*copied)(const QString& path));

// The same helpers on any path.
QString PathFileName(const QString& path);
QString PathTitle(const QString& path);
QString PathFolder(const QString& path);

}  // namespace tilm
