#pragma once

// Brings season files made by older versions to the template's schema and
// then converts their stored values to the program units.

#include <QString>

#include "sqlitedb.h"

namespace tilm {

// Upgrades the season file at path from the template TilmDefDB.mdb of the
// program folder: every table and column the file lacks is added (each
// readings table, Profile, Block, Irr_Reccom, the Settings row "Metric"),
// and the graph colours are seeded for a user who has none. The whole upgrade
// is one transaction, checked table by table and column by column, so a
// failed or interrupted run leaves the file as it was and the next run
// completes it. Only a file that was upgraded shows the progress window and
// "Upgrading of Database Complete"; a current file (a new one too) is left
// without a word. Then converts the stored values when the program units
// differ from the file's. Failures are shown to the user; never throws.
// Usable as the routine of SetSchemaUpgradeRoutine; the shared connection
// must be closed.
void ConvertDB(const QString& path);

// The upgrade step of ConvertDB alone, for a private copy of another file (a
// merge's): brings the file at path to the template's schema without
// converting its values, shows no message and leaves the per-user settings
// alone. Returns false when the upgrade failed (the file is unchanged, error
// says why, and diskFull whether it failed for a full disk); sets
// databaseUnits to the file's unit flag after the upgrade.
bool UpgradePrivateCopy(const QString& path, int* databaseUnits, QString* error,
                        bool* diskFull = nullptr);

// Installs ConvertDB as the upgrade that MakeDatabaseCurrent runs.
void InstallSchemaUpgrade();

// Appends the field fieldName of templateTable (of the template, open on
// templateDb) to targetTable of db with the template's type and default,
// unless the template table has no field of that exact name or the target
// has it already; then gives the target the template table's indexes (index
// names that start with the template table's name take the target's name
// instead, since index names are global). Returns true when a field was
// added. Throws DbError.
bool AddFieldFromTemplate(SqliteDb& templateDb, SqliteDb& db, const QString& templateTable,
                          const QString& targetTable, const QString& fieldName);

// Creates table in db as a new, empty table with the template table's fields
// (name, type, default, key) and indexes. Throws DbError.
void CopyTableDefFromTemplate(SqliteDb& templateDb, SqliteDb& db, const QString& table);

}  // namespace tilm
