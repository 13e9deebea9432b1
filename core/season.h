#pragma once

// Choosing, creating and making current the season database.

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "sqlitedb.h"

namespace tilm {

struct SeasonDates {
    QDateTime seasonStart;          // 1 July 00:00 of the current season
    QDateTime seasonEnd;            // 30 June 00:00 of the next year
    QDateTime previousSeasonStart;  // seasonStart - 1 year
};
SeasonDates ComputeSeasonDates(const QDate& today);

// 1 July 00:00 of the current season, set by ChooseSeasonDatabase.
QDateTime SeasonStart();
void SetSeasonStart(const QDateTime& start);

struct SeasonFileEntry {
    QString name;
    QDateTime created;  // creation time, or the modification time where the file system has none
};

// A name with four numeric characters before its first "." that ends in
// ".mdb" in any case.
bool IsSeasonDatabaseFileName(const QString& name);
// The program folder's files, sorted by name.
std::vector<SeasonFileEntry> ListFolderFiles(const QString& folder);

struct SeasonCandidates {
    QString candidateA;  // created during the current season
    QString candidateB;  // named after the previous season's year
};
SeasonCandidates FindSeasonCandidates(const std::vector<SeasonFileEntry>& listing,
                                      const SeasonDates& dates);

struct SeasonChoice {
    enum class Outcome { Chosen, TemplateMissing, CreateFailed } outcome = Outcome::Chosen;
    QString path;          // the chosen file
    bool created = false;  // made from the template now
    // CreateFailed: why the file could not be made and what to do (a file
    // beside it that could not be moved aside, a full disk).
    QString problem;
};
// Applies the season rules in folder on the given day, creating the season
// file from the template when needed. Sets SeasonStart().
SeasonChoice ChooseSeasonDatabase(const QString& folder, const QDate& today);

// The schema upgrade and unit conversion run between compaction and opening.
// The main window installs it; without one nothing is upgraded.
using SchemaUpgradeRoutine = std::function<void(const QString& path)>;
void SetSchemaUpgradeRoutine(SchemaUpgradeRoutine routine);

// Makes path the active database: compaction, upgrade and unit conversion,
// the shared connection, lookup normalisation and the database defaults.
// Throws DbError when the file cannot be opened (the connection stays closed).
void MakeDatabaseCurrent(const QString& path);

// Irr_Reccom units "h" and "l/h" become "l" ("liters"), the "inches" row is
// added when missing, and probe-kind descriptions gain their inch figures.
void NormaliseLookupTables(SqliteDb& db);

}  // namespace tilm
