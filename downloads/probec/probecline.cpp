/*
 * Parses Probec and Diviner export lines into readings, and supplies both import members and the
 * profile number read from a Diviner list entry. The Probec parser reads fixed field positions
 * with a numeric date. The Diviner parser splits its first field into date and time parts,
 * accepting the year first or last and a month as a number or an English name.
 */
#include "probecline.h"

#include <QDir>

#include "modgen.h"
#include "zyvoline.h"

namespace tilm {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// 1 to maxDigits digits and nothing else.
bool number(QByteArrayView t, int maxDigits, int& value) {
    if (t.isEmpty() || t.size() > maxDigits) return false;
    value = 0;
    for (char c : t) {
        if (!isDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool allDigits(QByteArrayView t, qsizetype from, qsizetype count, int& value) {
    if (from < 0 || from + count > t.size()) return false;
    return number(t.sliced(from, count), int(count), value);
}

// A month number 1-2 digits, or an English month name or its first three letters.
bool month(QByteArrayView t, int& value) {
    // A numeric month is not range-checked here: 0 or 13 pass and are refused later by
    // QDate::isValid.
    if (number(t, 2, value)) return true;
    static const char* const names[12] = {"january",   "february", "march",    "april",
                                          "may",       "june",     "july",     "august",
                                          "september", "october",  "november", "december"};
    if (t.size() < 3) return false;
    const QByteArray lower = t.toByteArray().toLower();
    for (int m = 0; m < 12; ++m) {
        const QByteArrayView name(names[m]);
        // Matches the full name in any case, or exactly its first three letters, so "Sep" and
        // "SEPTEMBER" give 9 while "Sept" is refused.
        if (lower == name || (lower.size() == 3 && name.startsWith(lower))) {
            value = m + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

LineStatus ParseProbecLine(QByteArrayView line, bool, Reading& out) {
    if (TrimBlanks(line).isEmpty() || !isDigit(line.front())) return LineStatus::Empty;
    LineFields f;
    SplitLineFields(line, f);
    const qsizetype n = f.size();
    if (n < 4) return LineStatus::Unreadable;

    // yyyy?mm?dd by position: the year, the month at 6-7, the day the last two.
    Reading r;
    int y = 0, m = 0, d = 0;
    const QByteArrayView date = f[1];
    if (date.size() < 10 || !allDigits(date, 0, 4, y) || !allDigits(date, 5, 2, m) ||
        !allDigits(date, date.size() - 2, 2, d) || !QDate::isValid(y, m, d))
        return LineStatus::Unreadable;
    r.date = QDate(y, m, d);
    r.profileId = LineProfileNumber(f[0], kMaxLineProfile);

    // Fields are the profile, the date, the time, then depth values taken as they stand, so a line
    // of n fields has n - 3 values starting at field 3.
    const qsizetype k = n - 3;
    if (k > 10) return LineStatus::Unreadable;  // the table has ten depth columns
    bool anyValue = false;
    for (qsizetype i = 0; i < k; ++i) {
        r.depth[i] = LeadingNumber(f[3 + i]);
        anyValue = anyValue || r.depth[i] != 0;
    }
    // The values are tested before the time, so a bad time makes a line Broken only when it
    // carries a non-zero value.
    if (!anyValue) return LineStatus::Unreadable;
    if (!ParseClockTime(f[2], r.time)) return LineStatus::Broken;
    out = r;
    return LineStatus::Reading;
}

LineStatus ParseDivinerLine(QByteArrayView line, bool terminated, Reading& out) {
    if (TrimBlanks(line).isEmpty()) return LineStatus::Empty;
    // A last line without its line end may be cut short.
    if (!terminated) return LineStatus::Unreadable;
    LineFields f;
    SplitLineFields(line, f);

    // Four parts separated by single blanks: three of the date, the time.
    QByteArrayView parts[4];
    int count = 0;
    qsizetype start = 0;
    const QByteArrayView when = f[0];
    for (qsizetype i = 0; i <= when.size(); ++i) {
        if (i == when.size() || when[i] == ' ') {
            // A fifth part, from a further blank, makes the line unreadable; an empty part from
            // two adjacent blanks is refused later by number or month.
            if (count == 4) return LineStatus::Unreadable;
            parts[count++] = when.sliced(start, i - start);
            start = i + 1;
        }
    }
    if (count != 4) return LineStatus::Unreadable;
    int y = 0, m = 0, d = 0;
    // The year is recognised by its four characters: "yyyy Mon dd hh:mm" or "dd Mon yyyy hh:mm",
    // where Mon is a month number or name.
    if (parts[0].size() == 4) {
        if (!number(parts[0], 4, y) || !month(parts[1], m) || !number(parts[2], 2, d))
            return LineStatus::Unreadable;
    } else if (parts[2].size() == 4) {
        if (!number(parts[0], 2, d) || !month(parts[1], m) || !number(parts[2], 4, y))
            return LineStatus::Unreadable;
    } else {
        return LineStatus::Unreadable;
    }
    Reading r;
    if (!QDate::isValid(y, m, d) || !ParseClockTime(parts[3], r.time))
        return LineStatus::Unreadable;
    r.date = QDate(y, m, d);
    r.time = QTime(r.time.hour(), r.time.minute());

    const qsizetype values = f.size() - 1;
    if (values > 10) return LineStatus::Broken;  // no column for the eleventh
    for (qsizetype i = 0; i < values; ++i) r.depth[i] = RoundHalfEven(LeadingNumber(f[1 + i]), 2);
    out = r;
    return LineStatus::Reading;
}

ImportMember ProbecImportMember() {
    return {
        .readLine = ParseProbecLine,
        .filterLineBreaks = true,
        .joinBelowFields = 4,
        .profilePerLine = true,
        .leaveFileInPlace = true,
    };
}

ImportMember DivinerImportMember() {
    return {
        .readLine = ParseDivinerLine,
        .storeFutureReadings = true,
    };
}

QString DivinerProfileId(const QString& listText) {
    // Text of up to two characters is used whole; longer text takes the two characters before its
    // last one, so "Site 12)" gives "12". Only leading ASCII digits count, so "7a" gives "7" and
    // text with no leading digit gives "0".
    const QString two = listText.size() <= 2 ? listText : listText.mid(listText.size() - 3, 2);
    qint64 v = 0;
    qsizetype i = 0;
    while (i < two.size() && two.at(i).isDigit() && two.at(i).unicode() < 128) {
        v = v * 10 + (two.at(i).unicode() - '0');
        ++i;
    }
    return QString::number(v);
}

}  // namespace tilm
