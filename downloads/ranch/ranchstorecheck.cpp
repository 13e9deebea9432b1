/*
 * Checks that the readings lines written from a unit's dump are stored as printed. Each line is
 * parsed as the import parses it, and a reading later than Now is only counted. The rest are
 * compared with the database in the columns the unit printed. Lines that do not parse or differ go
 * into notAsPrinted. NotStoredText and NotStoredDetails turn that list into text: each reading is
 * named by profile, date and time, and each differing column by its stored and given values.
 */
#include "ranchstorecheck.h"

#include <QStringList>

#include "clock.h"
#include "mlstrings.h"
#include "modgen.h"
#include "readingscsvline.h"

namespace tilm {

namespace {

// Moisture k is import column k, temperature k column 10 + k.
constexpr int kFirstTemperature = 10;

QString ValueText(const std::optional<double>& value) {
    // A column with no stored value shows a text instead of a number.
    return value ? ToLocalDecimal(*value) : LoadText(2024);
}

QString ReadingName(const DumpReadingNotStored& r) {
    return QString::number(r.profile) + QLatin1Char(' ') +
           r.date.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') +
           r.time.toString(QStringLiteral("hh:mm"));
}

// "6727 2016/04/03 15:00: temperature 6: stored 0, the unit gave 16.208; ..."
QString ReadingLine(const DumpReadingNotStored& r) {
    if (r.values.state == StoredComparison::State::Missing)
        return LoadText(2020).arg(ReadingName(r));
    QStringList columns;
    for (int k = 0; k < kImportColumns; ++k) {
        // differing has bit k set for import column k.
        if (!(r.values.differing & (1u << k))) continue;
        // Columns 0 to 9 are moisture 1 to 10, and column 10 + k is temperature k + 1. For
        // example, column 12 is temperature 3.
        const QString column = k < kFirstTemperature
                                   ? LoadText(2022).arg(k + 1)
                                   : LoadText(2023).arg(k - kFirstTemperature + 1);
        columns << LoadText(2019).arg(column, ValueText(r.values.stored[size_t(k)]),
                                      ToLocalDecimal(r.values.given[size_t(k)]));
    }
    return ReadingName(r) + QStringLiteral(": ") + columns.join(QStringLiteral("; "));
}

}  // namespace

DumpStoreCheck CheckDumpStored(SqliteDb& db, const QList<VdataWrittenLine>& lines) {
    DumpStoreCheck out;
    const QDateTime now = Now();
    for (const VdataWrittenLine& written : lines) {
        Reading reading;
        // A line the import cannot read stores nothing: it is not stored.
        const bool read = ParseReadingsCsvLine(written.line, true, reading) == LineStatus::Reading;
        if (read && QDateTime(reading.date, reading.time) > now) {
            ++out.laterThanNow;
            continue;
        }
        DumpReadingNotStored r;
        r.profile = written.profile;
        if (!read) {
            // Only the profile is known for an unreadable line, so its date and time stay default.
            out.notAsPrinted.append(r);
            continue;
        }
        r.date = reading.date;
        r.time = reading.time;
        // Only the values the unit printed: a slot it printed nothing for
        // holds 0 in the line, which is no value of the unit's.
        const quint32 columns = (written.moistureSlots & 0x3ffu) |
                                (written.temperatureSlots & 0x3ffu) << kFirstTemperature;
        r.values = CompareWithStored(db, written.profile, reading, columns);
        // Missing and differing readings are both listed.
        if (r.values.state != StoredComparison::State::Same) out.notAsPrinted.append(r);
    }
    return out;
}

QString NotStoredText(const DumpStoreCheck& check, int named) {
    const qsizetype n = check.notAsPrinted.size();
    if (n == 0) return {};
    QString text = n == 1 ? LoadText(2018) : LoadText(2017).arg(n);
    // At most named readings are listed. For example, n = 5 and named = 3 list three readings and
    // then "...".
    for (qsizetype i = 0; i < std::min<qsizetype>(n, named); ++i)
        text += QStringLiteral("\r\n") + ReadingLine(check.notAsPrinted[i]);
    if (n > named) text += QStringLiteral("\r\n...");
    return text + QStringLiteral("\r\n\r\n") + LoadText(2021);
}

QString NotStoredDetails(const DumpStoreCheck& check) {
    QStringList lines;
    for (const DumpReadingNotStored& r : check.notAsPrinted) lines << ReadingLine(r);
    // Lists every reading, separated by LF alone, unlike the CR LF of NotStoredText.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tilm
