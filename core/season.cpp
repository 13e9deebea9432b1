#include "season.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "clock.h"
#include "dbsettings.h"
#include "filecreation.h"
#include "fileplace.h"
#include "mlstrings.h"
#include "moddb.h"
#include "programfolder.h"

namespace tilm {

namespace {
QDateTime g_seasonStart;
SchemaUpgradeRoutine g_upgrade;

QDateTime midnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// What the user is told when the file at path could not be written: the
// disk is full, or the system's reason.
QString notWritten(const QString& path, int error) {
    if (IsDiskFull(error)) return DiskFullText(path);
    return LoadText(1808).arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Stores the creation moment in the new season file at temporary, which is
// to become path. Empty when done, else why not.
QString stampCreation(const QString& temporary, const QString& path) {
    try {
        SqliteDb db;
        db.open(temporary);
        StoreCreationMoment(db, Now());
        return QString();
    } catch (const DbError& e) {
        if ((e.code() & 0xff) == SQLITE_FULL) return DiskFullText(path);
        return LoadText(1808).arg(path, e.message());
    }
}

// Makes the season file path from the template: a copy under the name
// temporary, so a half-copied file never carries the season's name, given
// the season's name by a rename that never replaces a file that took it in
// the meantime. What lies beside path is resolved or moved aside first (see
// ReplacementGuard). Empty when done, else why not, with temporary removed.
QString makeFromTemplate(const QString& templatePath, const QString& temporary,
                         const QString& path) {
    QFile::remove(temporary);
    QString problem;
    if (const int error = CopyToNewFile(templatePath, temporary)) problem = notWritten(path, error);
    if (problem.isEmpty()) problem = stampCreation(temporary, path);
    if (problem.isEmpty()) {
        try {
            if (const int error =
                    RenameIntoPlace(temporary, path, FolderSync::Skip, RenameWithoutReplacing))
                problem = notWritten(path, error);
        } catch (const DbError& e) {
            problem = e.message();
        }
    }
    if (!problem.isEmpty()) QFile::remove(temporary);
    return problem;
}
}  // namespace

SeasonDates ComputeSeasonDates(const QDate& today) {
    QDate end0(today.year(), 6, 30);
    if (today.month() < 7) end0 = end0.addYears(-1);
    SeasonDates d;
    d.seasonStart = midnight(end0.addDays(1));
    d.seasonEnd = midnight(end0.addYears(1));
    d.previousSeasonStart = midnight(end0.addDays(1).addYears(-1));
    return d;
}

QDateTime SeasonStart() { return g_seasonStart; }

void SetSeasonStart(const QDateTime& start) { g_seasonStart = start; }

bool IsSeasonDatabaseFileName(const QString& name) {
    if (!name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) return false;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot != 4) return false;
    for (qsizetype i = 0; i < 4; ++i)
        if (!name[i].isDigit()) return false;
    return true;
}

std::vector<SeasonFileEntry> ListFolderFiles(const QString& folder) {
    std::vector<SeasonFileEntry> result;
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& fi : infos) {
        SeasonFileEntry e;
        e.name = fi.fileName();
        e.created = FileSystemCreationTime(fi);
        result.push_back(e);
    }
    std::sort(result.begin(), result.end(),
              [](const SeasonFileEntry& a, const SeasonFileEntry& b) { return a.name < b.name; });
    return result;
}

SeasonCandidates FindSeasonCandidates(const std::vector<SeasonFileEntry>& listing,
                                      const SeasonDates& dates) {
    SeasonCandidates c;
    const QString previousYear =
        QStringLiteral("%1").arg(dates.previousSeasonStart.date().year(), 4, 10, QLatin1Char('0'));
    for (const SeasonFileEntry& e : listing) {
        if (!IsSeasonDatabaseFileName(e.name)) continue;
        if (e.created > dates.seasonStart && e.created < dates.seasonEnd) c.candidateA = e.name;
        if (e.name.left(4).toInt() == previousYear.toInt()) c.candidateB = e.name;
    }
    return c;
}

SeasonChoice ChooseSeasonDatabase(const QString& folder, const QDate& today) {
    const SeasonDates dates = ComputeSeasonDates(today);
    SetSeasonStart(dates.seasonStart);
    std::vector<SeasonFileEntry> listing = ListFolderFiles(folder);
    // A season file knows when it was created, whatever rewrote it since.
    for (SeasonFileEntry& e : listing)
        if (IsSeasonDatabaseFileName(e.name))
            if (const auto stored = StoredCreationMoment(folder + QLatin1Char('/') + e.name))
                e.created = *stored;
    const SeasonCandidates c = FindSeasonCandidates(listing, dates);
    SeasonChoice choice;
    if (!c.candidateA.isEmpty()) {
        choice.path = folder + QLatin1Char('/') + c.candidateA;
        return choice;
    }
    const QString templatePath = folder + QStringLiteral("/TilmDefDB.mdb");
    if (!QFileInfo::exists(templatePath)) {
        choice.outcome = SeasonChoice::Outcome::TemplateMissing;
        return choice;
    }
    if (!c.candidateB.isEmpty()) {
        choice.path = folder + QLatin1Char('/') + c.candidateB;
        return choice;
    }
    const QString name = QStringLiteral("%1.mdb").arg(dates.seasonStart.date().year(), 4, 10,
                                                      QLatin1Char('0'));
    choice.path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(choice.path)) {
        // A file named after this season that neither rule picked (made
        // before the season began): it is this season's file, so it is used
        // as it stands rather than replaced.
        return choice;
    }
    choice.problem =
        makeFromTemplate(templatePath, choice.path + QStringLiteral(".part"), choice.path);
    if (!choice.problem.isEmpty()) {
        choice.outcome = SeasonChoice::Outcome::CreateFailed;
        return choice;
    }
    choice.created = true;
    return choice;
}

void SetSchemaUpgradeRoutine(SchemaUpgradeRoutine routine) { g_upgrade = std::move(routine); }

void MakeDatabaseCurrent(const QString& path) {
    SetActiveDatabasePath(path);
    CloseDatabaseConnection();
    if (!QFileInfo(path).isFile())
        throw DbError(LoadText(1727).arg(path));
    CompactDatabaseShowingProgress(path);
    if (g_upgrade) g_upgrade(path);
    OpenDatabaseConnection();
    try {
        NormaliseLookupTables(DbConnection());
        LoadSettingsTableValues(DbConnection());
    } catch (...) {
        CloseDatabaseConnection();
        throw;
    }
}

namespace {
// One change of the lookup tables: a statement and its values.
struct LookupChange {
    QString sql;
    Params values;
};

// The changes NormaliseLookupTables makes to the file as it stands now, in
// the order they are made; none when the file is normalised already.
std::vector<LookupChange> lookupChanges(SqliteDb& db) {
    std::vector<LookupChange> changes;
    if (db.scalar(QStringLiteral("SELECT count(*) FROM Irr_Reccom")).toLongLong() > 0) {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM Irr_Reccom WHERE Irr_Reccom_Unit = 'h' "
                                     "OR Irr_Reccom_Unit = 'l/h'"))
                .toLongLong() > 0)
            changes.push_back({QStringLiteral("UPDATE Irr_Reccom SET Irr_Reccom_Unit = 'l', "
                                              "Irr_Reccom_Desc = 'liters' WHERE Irr_Reccom_Unit = "
                                              "'h' OR Irr_Reccom_Unit = 'l/h'"),
                               {}});
        // The "inches" rows that the change above leaves as they are.
        const qint64 inches =
            db.scalar(QStringLiteral("SELECT count(*) FROM Irr_Reccom WHERE "
                                     "Irr_Reccom_Desc = 'inches' COLLATE BINARY AND "
                                     "Irr_Reccom_Unit IS NOT 'h' AND Irr_Reccom_Unit IS NOT 'l/h'"))
                .toLongLong();
        if (inches == 0)
            changes.push_back(
                {QStringLiteral(
                     "INSERT INTO Irr_Reccom (Irr_Reccom_Desc, Irr_Reccom_Unit) VALUES (?1, ?2)"),
                 {QStringLiteral("inches"), QStringLiteral("\"")}});
    }
    struct Rule {
        const char* size;
        const char* product;
        int cm;
        int inch;
    };
    static const Rule rules[] = {{"50", "Zyvo", 50, 20},   {"90", "Zyvo", 90, 36},
                                 {"100", "Zyvo", 100, 40}, {" 20", "Riva", 20, 8},
                                 {"40", "Riva", 40, 16},   {"60", "Riva", 60, 24},
                                 {"80", "Riva", 80, 32},   {"120", "Riva", 120, 48}};
    Statement st =
        db.prepare(QStringLiteral("SELECT Hardware_ID, Hardware_Desc FROM Hardware_Type"));
    while (st.step()) {
        const qint64 id = st.toInt(0);
        const QString desc = st.toText(1);
        for (const Rule& r : rules) {
            const QString tag = QStringLiteral("(%1\")").arg(r.inch);
            if (desc.contains(QLatin1String(r.size)) && desc.contains(QLatin1String(r.product)) &&
                desc.contains(QLatin1String("cm")) && !desc.contains(tag)) {
                const QString next = QStringLiteral("%1 %2cm (%3\")")
                                         .arg(QLatin1String(r.product))
                                         .arg(r.cm)
                                         .arg(r.inch);
                changes.push_back(
                    {QStringLiteral(
                         "UPDATE Hardware_Type SET Hardware_Desc = ?1 WHERE Hardware_ID = ?2"),
                     {next, id}});
            }
        }
    }
    return changes;
}
}  // namespace

void NormaliseLookupTables(SqliteDb& db) {
    // Another program may be reading the file: it is written only when
    // something must change.
    if (lookupChanges(db).empty()) return;
    Transaction t(db);
    for (const LookupChange& change : lookupChanges(db)) db.exec(change.sql, change.values);
    t.commit();
}

}  // namespace tilm
