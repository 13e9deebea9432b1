/*
 * Provides the shared conversions: numbers as text with the user's decimal symbol, rounding half
 * to even, strict digit parsing and lenient leading-number parsing, temperatures, and dates and
 * times. The decimal symbol sits in one file-wide variable that ToLocalDecimal and
 * ToInvariantDecimal both swap against ".". Moments are turned into seconds or day numbers counted
 * from the shared epoch of 30 December 1899, and back. The database's date and time texts are
 * written and read here too.
 */
#include "modgen.h"

#include <QLocale>
#include <QRegularExpression>
#include <cfenv>
#include <charconv>
#include <cmath>

#include "usersettings.h"

namespace tilm {

namespace {
// Starts as '.', so until SetDecimalSymbol is called ToLocalDecimal and ToInvariantDecimal leave
// their texts unchanged.
QChar g_decimalSymbol = QLatin1Char('.');

// Doubles and floats get 15 significant digits, so 0.1 reads "0.1" rather than its long binary
// expansion; every other type takes QVariant's own text.
QString valueText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return QString::number(value.toDouble(), 'g', 15);
        default:
            return value.toString();
    }
}

qint64 secondsOf(const QDate& date, const QTime& time) {
    // The day count is taken as 64-bit before it is multiplied by 86400; milliseconds are dropped.
    return qint64(DayNumberEpoch().daysTo(date)) * 86400 + time.hour() * 3600 +
           time.minute() * 60 + time.second();
}
}  // namespace

double RoundHalfEven(double x, int decimals) {
    if (!std::isfinite(x)) return x;
    // to_chars writes the exact decimal value rounded to the precision, an
    // exact tie going to the even digit.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    // A precision that needs more than the buffer makes to_chars fail, and x comes back unrounded.
    if (res.ec != std::errc()) return x;
    double y = 0;
    std::from_chars(buf, res.ptr, y, std::chars_format::fixed);
    // -0.004 at 2 decimals prints as "-0.00" and reads back as -0.0, which this test turns into
    // +0.
    return y == 0 ? 0.0 : y;
}

qint64 RoundHalfEven(double x) {
    // nearbyint follows the current rounding mode, so the mode is set to nearest for the call and
    // restored after: 2.5 -> 2, 3.5 -> 4.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(old);
    return qint64(r);
}

QChar DecimalSymbol() { return g_decimalSymbol; }

void SetDecimalSymbol(QChar symbol) { g_decimalSymbol = symbol; }

QChar LocaleDecimalSymbol() {
    const QString d = QLocale::system().decimalPoint();
    // An empty decimal point from the locale falls back to '.'; a longer one keeps only its first
    // character.
    return d.isEmpty() ? QLatin1Char('.') : d.at(0);
}

double CelsiusToFahrenheit(double x) { return (9.0 / 5.0) * x + 32.0; }

double FahrenheitToCelsius(double x) { return (x - 32.0) * (5.0 / 9.0); }

double CelsiusToProgramUnits(double x) {
    const QString pc = GetSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"),
                                  QStringLiteral("PCMetric"), QStringLiteral("1"));
    // A missing setting defaults to "1" (metric), and a blank one is not taken as 0.
    return SettingToInt(pc) == 0 && !pc.trimmed().isEmpty() ? CelsiusToFahrenheit(x) : x;
}

QString ToLocalDecimal(const QVariant& value) {
    QString text = valueText(value);
    text.replace(QLatin1Char('.'), g_decimalSymbol);
    return text;
}

QString ToInvariantDecimal(const QVariant& value) {
    QString text = valueText(value);
    // A double is written with '.' already, so only a text that carries the user's symbol, such as
    // the string "1,5", changes.
    text.replace(g_decimalSymbol, QLatin1Char('.'));
    return text;
}

namespace {
int codeOf(QChar c) {
    return c.unicode();
}
int codeOf(char c) {
    return uchar(c);
}

template <typename Text>
qint64 plainDigits(Text text, qint64 maxValue, int maxDigits) {
    if (text.isEmpty() || (maxDigits > 0 && text.size() > maxDigits)) return -1;
    qint64 value = 0;
    for (const auto c : text) {
        const int code = codeOf(c);
        if (code < '0' || code > '9') return -1;
        const int digit = code - '0';
        // value * 10 + digit would pass maxValue (checked before it is
        // computed, so it never overflows).
        if (value > (maxValue - digit) / 10) return -1;
        // With maxValue 255 and value 25: digit 6 tests 25 > 24 and rejects "256"; digit 5 tests
        // 25 > 25, false, and gives 255.
        value = value * 10 + digit;
    }
    return value;
}
}  // namespace

qint64 ParsePlainDigits(QStringView text, qint64 maxValue, int maxDigits) {
    return plainDigits(text, maxValue, maxDigits);
}

qint64 ParsePlainDigits(QByteArrayView text, qint64 maxValue, int maxDigits) {
    return plainDigits(text, maxValue, maxDigits);
}

double Val(const QString& text) {
    // "12.5abc" gives 12.5, "-.5" gives -0.5, "abc" gives 0, and "1e" gives 1 because the exponent
    // needs a digit.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return 0.0;
    return m.captured(1).toDouble();
}

double ValIgnoringBlanks(const QString& text) {
    QString compact;
    // "1 234.5" reads as 1234.5 and "- 3" as -3.
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            compact += c;
    return Val(compact);
}

QDate DayNumberEpoch() { static const QDate epoch(1899, 12, 30); return epoch; }

qint32 SecondsBetween(const QDate& date1, const QTime& time1, const QDate& date2,
                      const QTime& time2) {
    // A difference of up to about 68 years fits in qint32.
    return qint32(secondsOf(date2, time2) - secondsOf(date1, time1));
}

qint32 DaysBetween(const QDate& date1, const QTime&, const QDate& date2, const QTime&) {
    // 23:59 on one day to 00:01 on the next counts 1.
    return qint32(date1.daysTo(date2));
}

double InterpolateAtTime(double value1, double value2, const QDate& date1, const QTime& time1,
                         const QDate& date2, const QTime& time2, const QDate& dateX,
                         const QTime& timeX) {
    // With 10 at 00:00, 20 at 02:00 and X at 00:30, span 7200 and offset 1800 give 12.5; an X
    // outside the two moments extrapolates along the same line.
    const double span = SecondsBetween(date1, time1, date2, time2);
    const double offset = SecondsBetween(date1, time1, dateX, timeX);
    return value1 + offset * ((value2 - value1) / span);
}

double ToDayNumber(const QDate& date, const QTime& time) {
    // 2 January 1900 at 06:00 gives 3 + 6/24 = 3.25.
    return DayNumberAt(double(DayNumberEpoch().daysTo(date)), time);
}

QDateTime FromDayNumber(double x) {
    // floor keeps negative numbers counting back from the epoch: -0.25 is 29 December 1899 at
    // 18:00. Seconds rounded up to 60 are carried into the next minute by addSecs.
    const double days = std::floor(x);
    double h = (x - days) * 24.0;
    const double hours = std::floor(h);
    double n = (h - hours) * 60.0;
    const double minutes = std::floor(n);
    const double s = std::nearbyint((n - minutes) * 60.0);  // half to even
    QDateTime t(DayNumberEpoch(), QTime(0, 0), Qt::UTC);
    t = t.addDays(qint64(days));
    t = t.addSecs(qint64(hours) * 3600 + qint64(minutes) * 60 + qint64(s));
    return t;
}

QString ShortDateToIso(const QString& text, int currentYear) {
    // "05/03/24" in 2024 gives "20" + "24" + "/03/" + "05" = "2024/03/05"; the separators are
    // never read.
    const QString century = QString::number(currentYear).left(2);
    return century + text.right(2) + QLatin1Char('/') + text.mid(3, 2) + QLatin1Char('/') +
           text.left(2);
}

QString ShortDateToIso(const QString& text) {
    return ShortDateToIso(text, QDate::currentDate().year());
}

bool NormaliseDateText(QString& text) {
    static const QRegularExpression yearFirst(
        QStringLiteral("^\\s*(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})\\s*$"));
    static const QRegularExpression dayFirst(
        QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})\\s*$"));
    QDate date;
    // Year-first is tried first; "05.03.2024" is 5 March, day before month. An impossible date
    // such as 2024/02/30 makes an invalid QDate.
    auto m = yearFirst.match(text);
    if (m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if ((m = dayFirst.match(text)).hasMatch()) {
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    }
    if (!date.isValid()) return false;
    text = SlashDate(date);
    return true;
}

QString IsoDateWithSlashes(const QString& text) {
    // "2024-03-05" gives "2024/03/05"; the separators are not checked.
    return text.left(4) + QLatin1Char('/') + text.mid(5, 2) + QLatin1Char('/') + text.right(2);
}

QString FileTitle(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')),
                                     path.lastIndexOf(QLatin1Char('\\')));
    // The folder part is cut first, so a dot in a folder name is never taken: "a.b/c" gives "c".
    const QString name = slash >= 0 ? path.mid(slash + 1) : path;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString DbDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString DbTime(const QTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

QDate ParseDbDate(const QString& text) {
    // Only the first ten characters count, so "2024-03-05 12:00:00" still gives its date; slashes
    // are the fallback.
    QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) d = QDate::fromString(text.left(10), QStringLiteral("yyyy/MM/dd"));
    return d;
}

QTime ParseDbTime(const QString& text) {
    // Tried in turn: two-digit hours, then one-digit hours such as "7:05:00", then hours and
    // minutes without seconds.
    QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!t.isValid()) t = QTime::fromString(text, QStringLiteral("H:mm:ss"));
    if (!t.isValid()) t = QTime::fromString(text, QStringLiteral("HH:mm"));
    return t;
}

QString SlashDate(const QDate& date) { return date.toString(QStringLiteral("yyyy/MM/dd")); }

}  // namespace tilm
