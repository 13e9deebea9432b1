#pragma once

// The moment a season file was created, kept inside the file so that
// rewriting it (compaction) does not make it look new.
//
// The file holds the moment together with the identity (device and inode)
// of the file it was written for. A rename keeps that identity, so the
// moment survives compaction; a copy made by anyone else gets a new
// identity and so counts from its own file time, as any copied-in file does.

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <optional>

namespace tilm {

class SqliteDb;

// The file system's creation time, or its modification time where the file
// system keeps none.
QDateTime FileSystemCreationTime(const QFileInfo& info);

// The moment stored in the file at path, when the file holds one written for
// this very file. Never throws: a file that cannot be read has none.
std::optional<QDateTime> StoredCreationMoment(const QString& path);

// The stored moment, else the file system's creation time.
QDateTime FileCreationMoment(const QString& path);

// Stores created as the creation moment of the file open on db (whose path
// is db.path()). Throws DbError.
void StoreCreationMoment(SqliteDb& db, const QDateTime& created);

}  // namespace tilm
