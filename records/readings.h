#pragma once

// The readings browser's rules: the profiles of a block, the date bounds of a
// profile's readings, the period shown, its moves, and the battery and
// old-data warnings.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "numerictext.h"
#include "sqlitedb.h"

namespace tilm {

// The Profile_ID of each Block_Profile row of the block, in the database's order.
std::vector<qint64> BlockProfileIds(SqliteDb& db, qint64 blockId);

// The first and last Reading_Date of a profile's readings; both today when
// the table has no rows.
struct ReadingDateBounds {
    QDate first;
    QDate last;
    bool empty = true;
};
ReadingDateBounds ReadReadingDateBounds(SqliteDb& db, qint64 profileId, const QDate& today);

// First day of a period of windowDays whole days that ends on dateTo.
QDate PeriodStart(const QDate& dateTo, int windowDays);
// The period's end when a profile is chosen: its last reading, or today when
// that lies in the future.
QDate InitialPeriodEnd(const ReadingDateBounds& bounds, const QDate& today);
// Reload: a date after the data moves to the last day, one on or before the
// first day moves to the first day.
QDate ReloadPeriodEnd(const QDate& dateTo, const ReadingDateBounds& bounds);
// One day back or on within the data; none when the move would leave it.
std::optional<QDate> LeftPeriodEnd(const QDate& dateTo, const ReadingDateBounds& bounds);
std::optional<QDate> RightPeriodEnd(const QDate& dateTo, const ReadingDateBounds& bounds);

// The low-battery threshold in volts (setting MinBattWarning, default 3.5).
double MinBattWarningThreshold();
// True for a fixed probe kind (Hardware_ID above 3) whose newest reading has
// a battery voltage below the threshold. An empty voltage warns of nothing.
bool LowBatteryWarning(SqliteDb& db, qint64 profileId, double threshold);
// True when the last reading is more than 14 days away from today, either way.
bool OldDataWarning(const QDate& lastReadingDate, const QDate& today);

}  // namespace tilm
