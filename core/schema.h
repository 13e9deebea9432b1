#pragma once

// The season database's tables: the template built from the schema in the
// resources, and readings tables made by explicit DDL.

#include <QString>

#include "sqlitedb.h"

namespace tilm {

// The schema text of the season tables and the readings-table DDL.
QString SeasonSchemaSql();
QString ReadingsTableSql(const QString& tableName);

// Creates a new template database (every table, Data_Prof_Def, reference rows).
void CreateTemplateDatabase(const QString& path);
// Creates Data_Prof_<profileId> with its columns and unique date-time index.
void CreateReadingsTable(SqliteDb& db, qint64 profileId);
// Creates a readings table under any name built from Data_Prof_ and an integer.
void CreateReadingsTableNamed(SqliteDb& db, const QString& tableName);

// Every table a season file holds.
QStringList SeasonTableNames();

}  // namespace tilm
