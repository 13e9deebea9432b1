#pragma once

// Shared conversions: temperatures, decimal symbols, moments on the graphs'
// time axis, logger date texts and file titles. Time arithmetic works on
// calendar dates and clock times only, free of time zones and daylight saving.

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

namespace tilm {

// The user's decimal symbol (one character), set once from the locale's
// number format when the main window loads.
QChar DecimalSymbol();
void SetDecimalSymbol(QChar symbol);
// The decimal symbol of the system locale's number format.
QChar LocaleDecimalSymbol();

double CelsiusToFahrenheit(double x);
double FahrenheitToCelsius(double x);
// x unchanged unless the program units (PCMetric) are imperial.
double CelsiusToProgramUnits(double x);

// x rounded to the given decimals on its exact value, an exact half going to
// the even neighbour (0.125 -> 0.12, 0.375 -> 0.38). A result of zero is
// always +0.
double RoundHalfEven(double x, int decimals);
// x rounded to a whole number, an exact half going to the even one.
qint64 RoundHalfEven(double x);
// n / d (d > 0) rounded to a whole number, an exact half going to the even
// one (7 / 2 -> 4, 5 / 2 -> 2, -5 / 2 -> -2). Defined here so that a constant
// divisor compiles to a multiplication.
constexpr qint64 DivideHalfEven(qint64 n, qint64 d) {
    qint64 q = n / d;
    qint64 r = n % d;
    if (r < 0) {  // floor division
        --q;
        r += d;
    }
    const qint64 twice = 2 * r;
    if (twice > d || (twice == d && (q & 1))) ++q;
    return q;
}

// The value as text with "." replaced by the decimal symbol.
QString ToLocalDecimal(const QVariant& value);
// The value as text with the decimal symbol replaced by ".".
QString ToInvariantDecimal(const QVariant& value);

// The leading number of a text ("." as decimal point), 0 when there is none.
double Val(const QString& text);
// The same with blanks, tabs and line ends ignored wherever they stand (the
// period answers and the graph window's value boxes).
double ValIgnoringBlanks(const QString& text);

// The number that text writes in nothing but ASCII digits (no sign, blank,
// point or exponent), when it is at most maxValue (0 or more) and, where
// maxDigits is above 0, has at most maxDigits digits, leading zeros
// counted; -1 for any other text.
qint64 ParsePlainDigits(QStringView text, qint64 maxValue, int maxDigits = 0);
qint64 ParsePlainDigits(QByteArrayView text, qint64 maxValue, int maxDigits = 0);

// Moment 2 minus moment 1 in whole seconds.
qint32 SecondsBetween(const QDate& date1, const QTime& time1, const QDate& date2,
                      const QTime& time2);
// Midnights from moment 1 to moment 2 (times play no part).
qint32 DaysBetween(const QDate& date1, const QTime& time1, const QDate& date2,
                   const QTime& time2);
// The value at moment X on the line through (moment 1, value1) and (moment 2, value2).
double InterpolateAtTime(double value1, double value2, const QDate& date1, const QTime& time1,
                         const QDate& date2, const QTime& time2, const QDate& dateX,
                         const QTime& timeX);
// Days since 30 December 1899, the time of day as the fraction.
double ToDayNumber(const QDate& date, const QTime& time);
// The same from the day number of the date (whole days), for many readings
// of one day.
inline double DayNumberAt(double dayStart, const QTime& time) {
    // An invalid time reads -1 hour, -1 minute and -1 second.
    const int ms = time.isValid() ? time.msecsSinceStartOfDay() : -1;
    const int h = ms < 0 ? -1 : ms / 3600000;
    const int m = ms < 0 ? -1 : ms / 60000 % 60;
    const int s = ms < 0 ? -1 : ms / 1000 % 60;
    double d = dayStart;
    d += h / 24.0;
    d += m / 24.0 / 60.0;
    d += s / 24.0 / 60.0 / 60.0;
    return d;
}
// The moment of a day number, seconds rounded half to even (UTC, no zone).
QDateTime FromDayNumber(double dayNumber);
// 30 December 1899.
QDate DayNumberEpoch();

// Zyvosonde logger dates dd?mm?yy -> yyyy/mm/dd, the century from the
// current year.
QString ShortDateToIso(const QString& text, int currentYear);
QString ShortDateToIso(const QString& text);
// Parses a date text in one of the known input forms (yyyy/mm/dd, yyyy-mm-dd,
// dd/mm/yyyy, dd-mm-yyyy, dd.mm.yyyy) and writes it as "yyyy/mm/dd". The text
// stays unchanged when it is no date; the result tells which.
bool NormaliseDateText(QString& text);
// yyyy-mm-dd -> yyyy/mm/dd by fixed positions.
QString IsoDateWithSlashes(const QString& text);

// The file name after the last "/" or "\", cut before its last ".".
QString FileTitle(const QString& path);

// Writers and readers of the database's date and time texts.
QString DbDate(const QDate& date);  // YYYY-MM-DD
QString DbTime(const QTime& time);  // HH:MM:SS
QDate ParseDbDate(const QString& text);
QTime ParseDbTime(const QString& text);
// "yyyy/mm/dd" as the SQL conventions and the readings lines write it.
QString SlashDate(const QDate& date);

}  // namespace tilm
