#pragma once

// The season's rain and irrigation table (Percep): its block columns, the
// season of the open file, the day rows, the totals of a period, and one day
// as the day editor loads and stores it.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "sqlitedb.h"

namespace tilm {

// One irrigation column of Percep.
struct PercepBlockColumn {
    QString column;  // "Block_<id>"
    qint64 blockId = 0;
    QString name;  // the block's Block_Desc, empty when there is no such block
};
// The Percep columns whose name contains "Block_", in table order; the id is
// the number after the first "_".
std::vector<PercepBlockColumn> ReadPercepBlockColumns(SqliteDb& db);

// The distance-unit label of the program units (Units setting DistUnit).
QString DistanceUnitLabel();
// "Rain" and the distance-unit label.
QString RainHeading();

// The season of a database file: 1 July of the year its name begins with
// ("2023.mdb": 2023) up to 30 June, or up to today when that comes first.
// A name that is no year takes the year of the file's creation date (the year
// before when created before July); nameGaveYear tells which.
struct SeasonRange {
    QDate first;
    QDate last;
    bool nameGaveYear = true;
};
SeasonRange SeasonForFile(const QString& path, const QDate& today);
SeasonRange SeasonForFile(const QString& path, const QDate& today, const QDate& created);
// The message shown when the name gives no year (title and text).
QString SeasonYearMessageTitle();
QString SeasonYearMessageText();

// One day of the season table: the rain and each block column, in table order.
struct PercepDayRow {
    QDate day;
    bool hasRow = false;                        // Percep holds a row for the day
    std::vector<std::optional<double>> values;  // rain, then the block columns; nullopt = Null
};
// Every day from first to last with the Percep row of that day when there is
// one (first > last gives no days).
std::vector<PercepDayRow> LoadSeasonDays(SqliteDb& db, const std::vector<PercepBlockColumn>& blocks,
                                         const QDate& first, const QDate& last);
// The row of one day (hasRow false when there is none).
PercepDayRow LoadPercepDayRow(SqliteDb& db, const std::vector<PercepBlockColumn>& blocks,
                              const QDate& day);
// Sums of the rain and of each block column over the days from..to, both
// included; nullopt where nothing was summed.
std::vector<std::optional<double>> PercepTotals(SqliteDb& db,
                                                const std::vector<PercepBlockColumn>& blocks,
                                                const QDate& from, const QDate& to);
// A season-table number as shown; Null shows as nullText.
QString PercepNumberText(const std::optional<double>& value, const QString& nullText);

// One block of the day editor.
struct PercepBlockEntry {
    qint64 blockId = 0;
    QString name;
    double irrigation = 0;
};
struct PercepDay {
    QDate date;
    bool hasRow = false;
    std::optional<double> rain;
    std::vector<PercepBlockEntry> blocks;  // sorted by name
    bool hasBlockColumns() const { return !blocks.empty(); }
};
// The day with its blocks sorted by name; Null irrigation reads as 0.
PercepDay LoadPercepDay(SqliteDb& db, const QDate& date);
// Sorts by name, comparing character codes (upper case before lower case);
// equal names keep their order.
void SortBlocksByName(std::vector<PercepBlockEntry>& entries);

// Whether a typed text is a number by the user's rules (after trimming).
bool IsNumberText(const QString& text);
// The number a box holds: its leading number after the user's decimal symbol
// becomes "."; empty gives 0.
double PercepBoxValue(const QString& text);

enum class PercepInputError { None, Rain, Irrigation };
// The first of: a rain text that is not empty and no number, an irrigation
// text likewise.
PercepInputError ValidatePrecInput(const QString& rainText, const QString& irrigationText);
QString PercepInputErrorTitle();
QString PercepInputErrorText(PercepInputError error);

// Stores the day in one transaction: adds its row when missing, Rain Null
// when the rain text is blank, each block column from the entry with the same
// block id.
void SavePercepDay(SqliteDb& db, const QDate& date, const QString& rainText,
                   const std::vector<PercepBlockEntry>& entries);

}  // namespace tilm
