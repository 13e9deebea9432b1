/*
 * Queries and date arithmetic behind the readings browser: a block's profiles, the date range of a
 * profile's readings, and the two warnings. The period functions decide where the shown period
 * ends after choosing, reloading or stepping. They are pure and work on the ReadingDateBounds read
 * once per profile. Reading dates are stored as text and parsed with ParseDbDate.
 */
#include "readings.h"

#include <cmath>
#include <limits>

#include "modgen.h"
#include "usersettings.h"

namespace tilm {

std::vector<qint64> BlockProfileIds(SqliteDb& db, qint64 blockId) {
    std::vector<qint64> ids;
    Statement st =
        db.prepare(QStringLiteral("SELECT Profile_ID FROM Block_Profile WHERE Block_ID = ?1"));
    st.bind(1, blockId);
    while (st.step()) ids.push_back(st.toInt(0));
    return ids;
}

ReadingDateBounds ReadReadingDateBounds(SqliteDb& db, qint64 profileId, const QDate& today) {
    ReadingDateBounds b;
    b.first = b.last = today;
    Statement st = db.prepare(QStringLiteral("SELECT MAX(Reading_Date), MIN(Reading_Date) FROM %1")
                                  .arg(QuoteIdent(ReadingsTableName(profileId))));
    // MAX is column 0 and MIN column 1, both NULL when the table is empty. A NULL or unreadable
    // value leaves both bounds at today with empty still set.
    if (st.step() && !st.isNull(0)) {
        const QDate last = ParseDbDate(st.toText(0));
        const QDate first = ParseDbDate(st.toText(1));
        if (last.isValid() && first.isValid()) {
            b.first = first;
            b.last = last;
            b.empty = false;
        }
    }
    return b;
}

QDate PeriodStart(const QDate& dateTo, int windowDays) {
    // E.g. a 7-day window ending 10 March starts on 4 March; both ends count.
    return dateTo.addDays(1 - windowDays);
}

QDate InitialPeriodEnd(const ReadingDateBounds& bounds, const QDate& today) {
    return bounds.last > today ? today : bounds.last;
}

QDate ReloadPeriodEnd(const QDate& dateTo, const ReadingDateBounds& bounds) {
    if (dateTo > bounds.last) return bounds.last;
    // The after-last test runs first, so when first and last are equal a later date moves to last.
    // A date equal to first stays on first.
    if (dateTo <= bounds.first) return bounds.first;
    return dateTo;
}

std::optional<QDate> LeftPeriodEnd(const QDate& dateTo, const ReadingDateBounds& bounds) {
    if (dateTo <= bounds.first) return std::nullopt;
    return dateTo.addDays(-1);
}

std::optional<QDate> RightPeriodEnd(const QDate& dateTo, const ReadingDateBounds& bounds) {
    // E.g. with data ending 10 March, 9 March steps to 10 March, but 10 March gives none.
    if (dateTo.addDays(1) > bounds.last) return std::nullopt;
    return dateTo.addDays(1);
}

double MinBattWarningThreshold() {
    return SettingToReal(GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                                    QStringLiteral("MinBattWarning")));
}

bool LowBatteryWarning(SqliteDb& db, qint64 profileId, double threshold) {
    const QVariant hw = db.scalar(
        QStringLiteral("SELECT Hardware_ID FROM Profile WHERE Profile_ID = ?1"), {profileId});
    // A profile missing from Profile, or of a mobile kind 1 to 3, never warns.
    if (hw.isNull() || hw.toLongLong() <= 3) return false;
    // Only the single newest reading's voltage is tested, not the lowest one.
    Statement st = db.prepare(
        QStringLiteral("SELECT Batt_Voltage FROM %1 ORDER BY Reading_Date DESC, Reading_Time "
                       "DESC LIMIT 1")
            .arg(QuoteIdent(ReadingsTableName(profileId))));
    if (!st.step() || st.isNull(0)) return false;
    return st.toDouble(0) < threshold;
}

bool OldDataWarning(const QDate& lastReadingDate, const QDate& today) {
    // The absolute difference makes a last date 15 days in the future warn as well; exactly 14
    // days does not.
    return std::abs(lastReadingDate.daysTo(today)) > 14;
}

}  // namespace tilm
