#include "moddb.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "mlstrings.h"

namespace tilm {

namespace {
QString g_activePath;
std::unique_ptr<SqliteDb> g_connection;

bool systemRename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
bool (*g_rename)(const QString&, const QString&) = systemRename;

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
}  // namespace

QString ActiveDatabasePath() {
    return g_activePath;
}

void SetActiveDatabasePath(const QString& path) {
    g_activePath = path;
}

void OpenDatabaseConnection() {
    auto db = std::make_unique<SqliteDb>();
    db->open(g_activePath);
    g_connection = std::move(db);
}

void CloseDatabaseConnection() {
    g_connection.reset();
}

bool IsDatabaseConnectionOpen() {
    return g_connection && g_connection->isOpen();
}

SqliteDb& DbConnection() {
    if (!g_connection) throw DbError(LoadText(1785));
    return *g_connection;
}

bool CompactDatabase(const QString& path) {
    const QString destination = PathFolder(path) + QStringLiteral("new") + PathFileName(path);
    if (QFileInfo::exists(destination)) return false;
    bool copyMade = false;
    try {
        {
            SqliteDb source;
            source.open(path, SqliteDb::Mode::ReadOnly);
            const qint64 pages = source.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
            const qint64 freePages =
                source.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
            if (pages <= 0 || double(freePages) < kCompactionFreeShare * double(pages))
                return false;
            copyMade = true;
            source.vacuumInto(destination);
        }
        {
            // The copy must open and pass a check before it replaces anything.
            SqliteDb copy;
            copy.open(destination, SqliteDb::Mode::ReadOnly);
            if (copy.scalar(QStringLiteral("PRAGMA quick_check")).toString() !=
                QLatin1String("ok")) {
                copy.close();
                QFile::remove(destination);
                return false;
            }
        }
        // rename() replaces the original atomically; on failure the copy stays
        // under its "new" name and the original is untouched.
        if (!g_rename(destination, path)) return false;
        return true;
    } catch (const DbError&) {
        // A half-written copy of ours is removed; the original was never touched.
        if (copyMade) QFile::remove(destination);
        return false;
    }
}

void SetCompactionRenameForTesting(bool (*rename)(const QString&, const QString&)) {
    g_rename = rename ? rename : systemRename;
}

QString DatabasePath() {
    return g_activePath;
}

QString DatabaseFileName() {
    return PathFileName(g_activePath);
}

QString DatabaseTitle() {
    return PathTitle(g_activePath);
}

QString DatabaseFolder() {
    return PathFolder(g_activePath);
}

double MmToInch(double x) {
    return x / 25.0;
}

double InchToMm(double x) {
    return x * 25.0;
}

QString PathFileName(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

QString PathTitle(const QString& path) {
    const QString name = PathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString PathFolder(const QString& path) {
    return path.left(lastSeparator(path) + 1);
}

}  // namespace tilm
