/*
 * Parses the mobile logger's comma-separated lines into readings and supplies its import member
 * and data folder. ParseZyvoLine checks the line shape, the date and the count fields first,
 * answering Unreadable when any of these fail. Only then does it check the time and convert each
 * count through ZyvoCountToMoisture, answering Broken when either of those fails.
 */
#include "zyvoline.h"

#include <cmath>

#include "clock.h"
#include "modgen.h"
#include "programfolder.h"

namespace tilm {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool twoDigits(QByteArrayView t, qsizetype at, int& value) {
    if (at < 0 || at + 2 > t.size() || !isDigit(t[at]) || !isDigit(t[at + 1])) return false;
    value = (t[at] - '0') * 10 + (t[at + 1] - '0');
    return true;
}

// dd?mm?yy: characters 1-2 the day, 4-5 the month, the last two the year,
// the century that of today.
bool parseShortDate(QByteArrayView t, QDate& date) {
    int d = 0, m = 0, y = 0;
    if (t.size() < 7 || !twoDigits(t, 0, d) || !twoDigits(t, 3, m) ||
        !twoDigits(t, t.size() - 2, y))
        return false;
    // The year is today's century plus yy. The characters between the digit pairs are not checked.
    const int year = Today().year() / 100 * 100 + y;
    if (!QDate::isValid(year, m, d)) return false;
    date = QDate(year, m, d);
    return true;
}

}  // namespace

double ZyvoCountToMoisture(double count, bool* ok) {
    if (ok) *ok = count >= 0;
    // Written as !(count >= 0) so that NaN is refused along with negative counts. A count of 100
    // gives 49.00, and 0 gives 0.
    if (!(count >= 0)) return 0;
    return RoundHalfEven(49.0 * std::pow(count / 100.0, 2.167), 2);
}

LineStatus ParseZyvoLine(QByteArrayView line, bool, Reading& out) {
    if (TrimBlanks(line).isEmpty() || !isDigit(line.front())) return LineStatus::Empty;
    LineFields f;
    SplitLineFields(line, f);
    const qsizetype n = f.size();
    if (n < 5) return LineStatus::Unreadable;

    // The date and the time, separated by one blank.
    const QByteArrayView when = f[1];
    const qsizetype blank = when.indexOf(' ');
    if (blank < 0 || when.indexOf(' ', blank + 1) >= 0) return LineStatus::Unreadable;
    const QByteArrayView datePart = when.first(blank);
    const QByteArrayView timePart = when.sliced(blank + 1);
    if (datePart.isEmpty() || timePart.isEmpty()) return LineStatus::Unreadable;
    Reading r;
    if (!parseShortDate(datePart, r.date)) return LineStatus::Unreadable;

    r.profileId = LineProfileNumber(f[2], kMaxLineProfile);

    // Fields 0 to 3 are the record, the time stamp, the profile and an unused field, and the last
    // field is unused too. A line of n fields therefore holds n - 5 counts, starting at field 4.
    const qsizetype k = n - 5;
    if (k > 10) return LineStatus::Unreadable;  // the table has ten depth columns
    bool anyValue = false;
    double counts[10] = {};
    for (qsizetype i = 0; i < k; ++i) {
        counts[i] = LeadingNumber(f[4 + i]);
        anyValue = anyValue || counts[i] != 0;
    }
    if (!anyValue) return LineStatus::Unreadable;  // no counts, or all zero

    if (!ParseClockTime(timePart, r.time)) return LineStatus::Broken;
    for (qsizetype i = 0; i < k; ++i) {
        bool ok = true;
        r.depth[i] = ZyvoCountToMoisture(counts[i], &ok);
        if (!ok) return LineStatus::Broken;
    }
    out = r;
    return LineStatus::Reading;
}

ImportMember ZyvoImportMember() {
    return {
        .readLine = ParseZyvoLine,
        .filterLineBreaks = true,
        .joinBelowFields = 5,
        .profilePerLine = true,
        .leaveFileInPlace = true,
    };
}

QString ZyvosondeDataFolder() {
    return DataFolder() + QStringLiteral("Zyvosonde");
}

}  // namespace tilm
