#pragma once

// Program units (metric or imperial) and the conversion of a season file's
// stored temperatures, rain and irrigation between them.

#include <QString>
#include <optional>

#include "sqlitedb.h"

namespace tilm {

// Unit flags: the per-user setting PCMetric and the season file's
// Settings row "Metric".
constexpr int kImperialUnits = 0;
constexpr int kMetricUnits = 1;

// Writes the unit labels of section Units under the application title
// (DistUnit, TempUnit, TempDispPre, TempDispPost, SenDepth0 ... SenDepth120)
// for the program units. Writes nothing when PCMetric is neither 1 nor 0.
void SetUnitLabels();

// The program units: PCMetric as a whole number, 1 when it is missing and -1
// when it holds no whole number (which converts nothing).
int ProgramUnits();

// The file's Settings row "Metric" as a unit flag: its value as a whole
// number, -1 when it holds none (Null or text), and no value when the file
// has no such row or no Settings table.
std::optional<int> StoredUnits(SqliteDb& db);

// Converts the soil temperatures of every profile's readings table and the
// rain and block irrigation columns of Percep of the season file at path
// from databaseUnits to programUnits (1 metric, 0 imperial), and sets its
// Settings row "Metric" to programUnits, all in one transaction: a failure
// throws DbError and leaves the file as it was. Null values stay Null.
// Nothing happens when the flags are equal or not a 0/1 pair, or when the
// file's own "Metric" row says it is not in databaseUnits (so values are
// never converted twice). Returns true when the file was converted.
// Opens its own connection on path; the shared connection must not be in
// the middle of a write.
bool ConvertStoredUnits(int programUnits, int databaseUnits, const QString& path);

}  // namespace tilm
