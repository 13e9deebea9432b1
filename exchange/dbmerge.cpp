/*
 * Merges an imported season database into an existing one. MergeDatabases only translates
 * disk-full failures into a message that names the season file, while mergeInto does the work. It
 * checks that the import has a Settings table, copies it into workFolder, upgrades the copy and
 * converts its units, then reads the copy's layout. It attaches the copy read-only and runs
 * copySettings, copyCalibration and, for Update, mergeReadings in one immediate transaction. The
 * copy is detached and removed whether that succeeds or fails. step reports progress to an
 * optional test hook between these stages.
 */
#include "dbmerge.h"

#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "backuparchive.h"
#include "fileplace.h"
#include "mlstrings.h"
#include "schemaupgrade.h"
#include "sqlitedb.h"
#include "units.h"

namespace tilm {

namespace {

// Empty unless SetMergeStepHookForTesting set it, in which case step does nothing. Since step runs
// inside the transaction, a throwing hook drives the rollback path.
std::function<void(const QString&)> g_stepHook;

const QString kImported = QStringLiteral("tilm_imported");

void step(const QString& name) {
    if (g_stepHook) g_stepHook(name);
}

struct ImportedLayout {
    QStringList tables;
    QHash<QString, QStringList> columns;  // table -> column names
};

// Read from the converted copy with its own read-only connection, so the layout is that of the
// upgraded schema.
ImportedLayout readLayout(const QString& path) {
    SqliteDb db;
    db.open(path, SqliteDb::Mode::ReadOnly);
    ImportedLayout layout;
    layout.tables = db.tableNames();
    for (const QString& t : layout.tables) layout.columns.insert(t, db.columnNames(t));
    return layout;
}

// Columns of both lists, in the order of the first, without skip.
QStringList sharedColumns(const QStringList& ours, const QStringList& theirs,
                          const QString& skip = QString()) {
    QStringList shared;
    for (const QString& c : ours) {
        // The comparison ignores case, and names keep the spelling of ours. For example, ours {ID,
        // Reading_Date, Value}, theirs {reading_date, value} and skip "ID" give {Reading_Date,
        // Value}.
        if (!skip.isEmpty() && c.compare(skip, Qt::CaseInsensitive) == 0) continue;
        if (theirs.contains(c, Qt::CaseInsensitive)) shared << c;
    }
    return shared;
}

QString quotedList(const QStringList& columns, const QString& prefix = QString()) {
    QStringList q;
    for (const QString& c : columns) q << prefix + QuoteIdent(c);
    return q.join(QStringLiteral(", "));
}

// Column names come from the files; only plain names are used in SQL.
void checkColumnNames(const QStringList& columns) {
    // A name needing quotes, such as "Temp C", fails this pattern and aborts the whole merge with
    // message 1813.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString& c : columns)
        if (!plain.match(c).hasMatch()) throw ExchangeError(LoadText(1813).arg(c));
}

void copySettings(SqliteDb& db) {
    if (!db.hasTable(QStringLiteral("Settings"))) return;
    // When a key appears twice in the import, ORDER BY rowid LIMIT 1 takes its first row. The
    // EXISTS clause keeps settings the import lacks from becoming NULL. Metric is skipped because
    // the copy was already converted to the existing file's units.
    db.exec(QStringLiteral(
        "UPDATE main.Settings SET Value = (SELECT i.Value FROM tilm_imported.Settings i "
        "WHERE i.Setting = main.Settings.Setting ORDER BY i.rowid LIMIT 1) "
        "WHERE Setting <> 'Metric' AND EXISTS (SELECT 1 FROM tilm_imported.Settings i "
        "WHERE i.Setting = main.Settings.Setting)"));
}

void copyCalibration(SqliteDb& db, const ImportedLayout& imported) {
    const QString profile = QStringLiteral("Profile");
    if (!db.hasTable(profile) || !imported.tables.contains(profile)) return;
    const QStringList wanted = {QStringLiteral("senFact"), QStringLiteral("URAW"),
                                QStringLiteral("LRAW"), QStringLiteral("ROOTURAW"),
                                QStringLiteral("ROOTLRAW")};
    const QStringList theirs = imported.columns.value(profile);
    const QStringList ours = db.columnNames(profile);
    // Without Profile_ID the imported rows cannot be paired with ours, so no calibration is
    // copied.
    if (!theirs.contains(QStringLiteral("Profile_ID"), Qt::CaseInsensitive)) return;
    QStringList sets;
    for (const QString& c : wanted) {
        if (!ours.contains(c, Qt::CaseInsensitive) || !theirs.contains(c, Qt::CaseInsensitive))
            continue;
        sets << QStringLiteral(
                    "%1 = (SELECT i.%1 FROM tilm_imported.Profile i "
                    "WHERE i.Profile_ID = main.Profile.Profile_ID "
                    "ORDER BY i.rowid LIMIT 1)")
                    .arg(QuoteIdent(c));
    }
    if (sets.isEmpty()) return;
    // Profiles absent from the import are left out, since their subqueries would otherwise write
    // NULL.
    db.exec(QStringLiteral("UPDATE main.Profile SET %1 WHERE Profile_ID IN "
                           "(SELECT Profile_ID FROM tilm_imported.Profile)")
                .arg(sets.join(QStringLiteral(", "))));
}

void mergeReadings(SqliteDb& db, const ImportedLayout& imported) {
    // At most nine digits keeps the number well inside toLongLong's range.
    static const QRegularExpression readings(QStringLiteral("^Data_Prof_(\\d{1,9})$"));
    for (const QString& table : db.tableNames()) {
        const QRegularExpressionMatch m = readings.match(table);
        if (!m.hasMatch()) continue;
        const QString name = ReadingsTableName(m.captured(1).toLongLong());
        // A table is merged only when its name is exactly what ReadingsTableName gives for its
        // number, and the import holds it too.
        if (name != table || !imported.tables.contains(name)) continue;
        const QStringList columns =
            sharedColumns(db.columnNames(name), imported.columns.value(name), QStringLiteral("ID"));
        // Rows cannot be placed by date without Reading_Date, so such a table is skipped.
        if (!columns.contains(QStringLiteral("Reading_Date"), Qt::CaseInsensitive)) continue;
        checkColumnNames(columns);
        const QString source = QStringLiteral("tilm_imported.") + QuoteIdent(name);
        Statement range = db.prepare(
            QStringLiteral("SELECT MIN(Reading_Date), MAX(Reading_Date), COUNT(*) FROM %1")
                .arg(source));
        range.step();
        const qint64 rows = range.toInt(2);
        const QVariant first = range.value(0), last = range.value(1);
        // The read query is dropped before the writes on the same connection.
        range = Statement();
        if (rows > 0) {
            // If rows exist but all their dates are NULL, MIN and MAX are NULL. Then nothing is
            // deleted and the rows are only added.
            if (!first.isNull())
                db.exec(
                    QStringLiteral("DELETE FROM main.%1 WHERE %2")
                        .arg(QuoteIdent(name), QStringLiteral("Reading_Date BETWEEN ?1 AND ?2")),
                    {first, last});
            // ID is left out of the columns, so the existing table gives the rows new IDs.
            db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3 "
                                   "ORDER BY Reading_Date, Reading_Time")
                        .arg(QuoteIdent(name), quotedList(columns), source));
        }
        step(name);
    }
}

QString readOnlyUri(const QString& path) {
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("mode=ro"));
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace

void SetMergeStepHookForTesting(std::function<void(const QString&)> hook) {
    g_stepHook = std::move(hook);
}

namespace {
void mergeInto(const QString& importedPath, const QString& existingPath, MergeKind kind,
               const QString& workFolder);
}  // namespace

void MergeDatabases(const QString& importedPath, const QString& existingPath, MergeKind kind,
                    const QString& workFolder) {
    // The private copy lies in a work folder the farmer never sees, beside
    // the season file: a full disk is told by the season file's name.
    try {
        mergeInto(importedPath, existingPath, kind, workFolder);
    } catch (const DiskFullError&) {
        throw DiskFullError(DiskFullText(existingPath));
    } catch (const DbError& e) {
        // The low byte of an extended result code is its primary code, so every SQLITE_FULL
        // variant is caught here.
        if ((e.code() & 0xff) == SQLITE_FULL) throw DiskFullError(DiskFullText(existingPath));
        throw;
    }
}

namespace {
void mergeInto(const QString& importedPath, const QString& existingPath, MergeKind kind,
               const QString& workFolder) {
    SqliteDb db;
    db.open(existingPath);

    {
        // The scope closes this handle before the file is copied.
        SqliteDb check;
        check.open(importedPath, SqliteDb::Mode::ReadOnly);
        if (!check.hasTable(QStringLiteral("Settings")))
            throw NotAssociatedError(
                QStringLiteral("Import FAILED!\nYou are trying to import a database that is not "
                               "assosiated with Tilmarvex"));
    }

    // A private copy, brought to the template's schema and to our units.
    const QString copy = workFolder + QStringLiteral("/imported-copy.mdb");
    // Clears a copy left by an earlier run.
    QFile::remove(copy);
    ReplaceFileAtomically(importedPath, copy);
    int importedUnits = kMetricUnits;
    QString upgradeError;
    bool diskFull = false;
    // On failure the copy goes. diskFull picks DiskFullError so the message asks the user to free
    // space.
    if (!UpgradePrivateCopy(copy, &importedUnits, &upgradeError, &diskFull)) {
        QFile::remove(copy);
        if (diskFull) throw DiskFullError(upgradeError);
        throw ExchangeError(LoadText(1812) + QLatin1Char('\n') + upgradeError);
    }
    // An existing file with no stored units counts as metric. The copy is converted from
    // importedUnits to these units.
    const int existingUnits = StoredUnits(db).value_or(kMetricUnits);
    ConvertStoredUnits(existingUnits, importedUnits, copy);
    const ImportedLayout layout = readLayout(copy);

    db.exec(QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(kImported), {readOnlyUri(copy)});
    try {
        // A plain transaction rather than a savepoint: its rollback leaves
        // the file exactly as it was.
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            copySettings(db);
            copyCalibration(db, layout);
            step(QStringLiteral("Profile"));
            if (kind == MergeKind::Update) mergeReadings(db, layout);
            db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failed ROLLBACK is swallowed so the original exception is the one rethrown.
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
            throw;
        }
    } catch (...) {
        // Detaching comes before removing the copy, so the file is not deleted while attached.
        try {
            db.exec(QStringLiteral("DETACH DATABASE %1").arg(kImported));
        } catch (const DbError&) {
        }
        QFile::remove(copy);
        throw;
    }
    // On success the file is detached and closed before the copy is removed.
    db.exec(QStringLiteral("DETACH DATABASE %1").arg(kImported));
    db.close();
    QFile::remove(copy);
}
}  // namespace

// The import is not checked here; callers run CheckImportedDatabase beforehand.
void OverwriteDatabase(const QString& importedPath, const QString& existingPath) {
    ReplaceFileAtomically(importedPath, existingPath);
}

}  // namespace tilm
