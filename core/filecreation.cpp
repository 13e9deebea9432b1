/*
 * Keeps a season file's creation moment inside the SQLite file itself, in a one-row table that
 * also holds the "device:inode" identity of the file it was written for. StoredCreationMoment
 * reads the newest row and trusts it only when that identity still matches the file at the path;
 * StoreCreationMoment replaces the table's contents in one transaction. FileCreationMoment prefers
 * the stored moment and otherwise asks the file system.
 */
#include "filecreation.h"

#include <sys/stat.h>

#include <QFile>

#include "mlstrings.h"
#include "sqlitedb.h"

namespace tilm {

namespace {

const QString kTable = QStringLiteral("TilmarvexFile");

// "device:inode" of the file at path, empty when it cannot be read.
QString fileIdentity(const QString& path) {
    // The zeroed struct is not read when stat fails. On success, device 2049 and inode 131077 give
    // "2049:131077".
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
}

}  // namespace

QDateTime FileSystemCreationTime(const QFileInfo& info) {
    QDateTime created = info.birthTime();
    if (!created.isValid()) created = info.lastModified();
    return created;
}

std::optional<QDateTime> StoredCreationMoment(const QString& path) {
    try {
        SqliteDb db;
        db.open(path, SqliteDb::Mode::ReadOnly);
        if (!db.hasTable(kTable)) return std::nullopt;
        // Newest row by rowid; a table with no rows gives no moment.
        Statement st = db.prepare(
            QStringLiteral("SELECT Created, Identity FROM \"%1\" ORDER BY rowid DESC LIMIT 1")
                .arg(kTable));
        if (!st.step()) return std::nullopt;
        const QString identity = st.toText(1);
        // An empty stored identity, or a path whose identity cannot be read, never matches.
        if (identity.isEmpty() || identity != fileIdentity(path)) return std::nullopt;
        QDateTime created = QDateTime::fromString(st.toText(0), Qt::ISODateWithMs);
        if (!created.isValid()) return std::nullopt;
        return created.toLocalTime();
    } catch (const DbError&) {
        return std::nullopt;
    }
}

QDateTime FileCreationMoment(const QString& path) {
    if (const auto stored = StoredCreationMoment(path)) return *stored;
    return FileSystemCreationTime(QFileInfo(path));
}

void StoreCreationMoment(SqliteDb& db, const QDateTime& created) {
    const QString identity = fileIdentity(db.path());
    // Checked before the transaction opens, so a file without an identity gets no table.
    if (identity.isEmpty()) throw DbError(LoadText(2259).arg(db.path()));
    Transaction t(db);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (Created TEXT NOT NULL, "
                           "Identity TEXT NOT NULL)")
                .arg(kTable));
    // Clearing first keeps at most one row in the table.
    db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(kTable));
    // Written in UTC with milliseconds; the reader converts it back to local time.
    db.exec(QStringLiteral("INSERT INTO \"%1\" (Created, Identity) VALUES (?1, ?2)").arg(kTable),
            {created.toUTC().toString(Qt::ISODateWithMs), identity});
    t.commit();
}

}  // namespace tilm
