/*
 * Checks the stand-alone helpers: temperature conversion driven by a saved setting, swapping the
 * decimal symbol, date and time arithmetic on a fractional day-number axis, normalising date text,
 * file titles, strict digit parsing and half-to-even rounding. Most tests are plain tables of
 * inputs and expected results. Only the temperature test uses EnvTest, because it writes a
 * setting. The decimal test changes a process-wide symbol and finishes on '.'.
 */
#include <gtest/gtest.h>

#include <limits>

#include "modgen.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::EnvTest;

namespace {
QDate d(int y, int m, int dd) { return QDate(y, m, dd); }
QTime t(int h, int m, int s) { return QTime(h, m, s); }
}  // namespace

TEST_F(EnvTest, Temperatures) {
    EXPECT_DOUBLE_EQ(CelsiusToFahrenheit(100), 212);
    EXPECT_DOUBLE_EQ(FahrenheitToCelsius(212), 100);
    EXPECT_DOUBLE_EQ(CelsiusToProgramUnits(20), 20);  // PCMetric missing
    SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "1");
    EXPECT_DOUBLE_EQ(CelsiusToProgramUnits(20), 20);
    SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "0");
    // PCMetric "1" keeps Celsius, while "0" switches to Fahrenheit, so 20 becomes 20 × 9/5 + 32 =
    // 68.
    EXPECT_DOUBLE_EQ(CelsiusToProgramUnits(20), 68);
}

TEST(ModGen, DecimalSymbols) {
    SetDecimalSymbol(QLatin1Char(','));
    EXPECT_EQ(ToLocalDecimal(QStringLiteral("12.5")), QStringLiteral("12,5"));
    EXPECT_EQ(ToLocalDecimal(2.5), QStringLiteral("2,5"));
    EXPECT_EQ(ToInvariantDecimal(QStringLiteral("12,5")), QStringLiteral("12.5"));
    SetDecimalSymbol(QLatin1Char('.'));
    EXPECT_EQ(ToLocalDecimal(QStringLiteral("12.5")), QStringLiteral("12.5"));
    EXPECT_EQ(ToInvariantDecimal(QStringLiteral("12.5")), QStringLiteral("12.5"));
}

TEST(ModGen, TimeAxis) {
    // The span crosses midnight: 23:59:30 to 00:00:30 the next day is 60 seconds, and swapping the
    // ends gives -60, so the result is signed.
    EXPECT_EQ(SecondsBetween(d(2007, 3, 1), t(23, 59, 30), d(2007, 3, 2), t(0, 0, 30)), 60);
    EXPECT_EQ(SecondsBetween(d(2007, 3, 2), t(0, 0, 30), d(2007, 3, 1), t(23, 59, 30)), -60);
    // These points are only 60 seconds apart yet count as one day, so DaysBetween counts the
    // change of calendar date rather than whole 24-hour periods.
    EXPECT_EQ(DaysBetween(d(2007, 3, 1), t(23, 59, 30), d(2007, 3, 2), t(0, 0, 30)), 1);
    EXPECT_EQ(DaysBetween(d(2007, 3, 1), t(23, 0, 0), d(2007, 3, 2), t(1, 0, 0)), 1);
    // Across a daylight-saving change in many zones: still a plain 24 hours.
    EXPECT_EQ(SecondsBetween(d(2024, 3, 30), t(12, 0, 0), d(2024, 3, 31), t(12, 0, 0)), 86400);
    // The line runs through (0h, 10) and (2h, 20), so 1h gives 15. The 3h point lies past the
    // second point and is extrapolated to 25 rather than clamped.
    EXPECT_DOUBLE_EQ(InterpolateAtTime(10, 20, d(2007, 3, 1), t(0, 0, 0), d(2007, 3, 1), t(2, 0, 0), d(2007, 3, 1), t(1, 0, 0)), 15);
    EXPECT_DOUBLE_EQ(InterpolateAtTime(10, 20, d(2007, 3, 1), t(0, 0, 0), d(2007, 3, 1), t(2, 0, 0), d(2007, 3, 1), t(3, 0, 0)), 25);
    // Day numbers count days from 1899-12-30 and carry the time as a fraction, so 18:00 adds 0.75.
    EXPECT_DOUBLE_EQ(ToDayNumber(d(2007, 3, 1), t(18, 0, 0)), 39142.75);
    EXPECT_DOUBLE_EQ(ToDayNumber(d(1899, 12, 30), t(0, 0, 0)), 0);
    EXPECT_EQ(FromDayNumber(39142.75), QDateTime(d(2007, 3, 1), t(18, 0, 0), Qt::UTC));
    // 0.4999999 of a day is 43199.99 seconds. The expected 12:00:00 shows the fraction is rounded
    // to the nearest second, not truncated to 11:59:59.
    EXPECT_EQ(FromDayNumber(39142.4999999), QDateTime(d(2007, 3, 1), t(12, 0, 0), Qt::UTC));
    // Round trip on every minute of a day.
    for (int m = 0; m < 1440; ++m) {
        // Each of the 1440 minutes must come back exactly after passing through a double.
        const QTime tm(m / 60, m % 60, 0);
        EXPECT_EQ(FromDayNumber(ToDayNumber(d(2024, 7, 1), tm)).time(), tm);
    }
}

TEST(ModGen, DateTexts) {
    // Short dates are read day first. With 2008 passed in, "07" becomes 2007, and the output is
    // year/month/day with slashes.
    EXPECT_EQ(ShortDateToIso(QStringLiteral("25/12/07"), 2008), QStringLiteral("2007/12/25"));
    EXPECT_EQ(ShortDateToIso(QStringLiteral("01.02.09"), 2009), QStringLiteral("2009/02/01"));
    EXPECT_EQ(IsoDateWithSlashes(QStringLiteral("2007-12-25")), QStringLiteral("2007/12/25"));
    const std::vector<std::pair<QString, QString>> known = {
        {"2007/12/25", "2007/12/25"}, {"2007-12-25", "2007/12/25"}, {"25/12/2007", "2007/12/25"},
        {"5.1.2008", "2008/01/05"},   {"2008-1-5", "2008/01/05"}};
    for (const auto& [in, out] : known) {
        QString text = in;
        // On success the text is rewritten in place as yyyy/MM/dd, with day and month padded to
        // two digits, whatever the input order or separator.
        EXPECT_TRUE(NormaliseDateText(text)) << in.toStdString();
        EXPECT_EQ(text, out);
    }
    for (QString bad : {QStringLiteral("2007/13/40"), QStringLiteral("yesterday"), QString()}) {
        const QString before = bad;
        // A rejected text, such as month 13 or an empty string, returns false and leaves the
        // argument unchanged.
        EXPECT_FALSE(NormaliseDateText(bad));
        EXPECT_EQ(bad, before);
    }
}

TEST(ModGen, FileTitleAndVal) {
    // Only the folder part and the last extension are removed. Both backslash and slash separate
    // folders, and "2007.bak.zip" keeps ".bak".
    EXPECT_EQ(FileTitle(QStringLiteral("C:\\Backups\\2007.bak.zip")), QStringLiteral("2007.bak"));
    EXPECT_EQ(FileTitle(QStringLiteral("2008.mdb")), QStringLiteral("2008"));
    EXPECT_EQ(FileTitle(QStringLiteral("/home/u/Backup/2024.tvb")), QStringLiteral("2024"));
    // Val reads the leading number and ignores what follows, and text with no number gives 0.
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("7.5 days")), 7.5);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("abc")), 0);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("-3")), -3);
}

// Plain digits and nothing else, within the bound, without overflow on the
// way to it.
TEST(ModGen, PlainDigits) {
    constexpr qint64 kMax64 = std::numeric_limits<qint64>::max();
    struct Case {
        const char* text;  // UTF-8
        qint64 maxValue;
        // This caps the total characters, leading zeros included, so with 3 "007" passes and
        // "0007" fails. A value of 0 sets no cap.
        int maxDigits;
        qint64 expected;
    } cases[] = {
        {"0", 9, 0, 0},
        {"99999", 99999, 0, 99999},
        {"100000", 99999, 0, -1},
        {"000000000000000000000000099999", 99999, 0, 99999},
        {"007", 999, 3, 7},
        {"0007", 999, 3, -1},
        {"9223372036854775807", kMax64, 0, kMax64},
        {"9223372036854775808", kMax64, 0, -1},
        {"99999999999999999999999", kMax64, 0, -1},
        {"", 9, 0, -1},
        {"+1", 9, 0, -1},
        {"-1", 9, 0, -1},
        {" 1", 9, 0, -1},
        {"1 ", 9, 0, -1},
        {"1e3", 9999, 0, -1},
        {"1.0", 9, 0, -1},
        {"\xd9\xa3", 9, 0, -1},      // ARABIC-INDIC DIGIT THREE
        {"\xef\xbc\x93", 9, 0, -1},  // FULLWIDTH DIGIT THREE
    };
    for (const Case& c : cases) {
        // Each case goes through both the QString and the byte-view overload, which must agree. -1
        // marks every rejection, including a value one past the 64-bit maximum.
        EXPECT_EQ(ParsePlainDigits(QString::fromUtf8(c.text), c.maxValue, c.maxDigits), c.expected)
            << c.text;
        EXPECT_EQ(ParsePlainDigits(QByteArrayView(c.text), c.maxValue, c.maxDigits), c.expected)
            << c.text;
    }
}

TEST(ModGen, DatabaseDateAndTimeTexts) {
    EXPECT_EQ(DbDate(d(2024, 7, 1)), QStringLiteral("2024-07-01"));
    EXPECT_EQ(DbTime(t(7, 5, 3)), QStringLiteral("07:05:03"));
    EXPECT_EQ(ParseDbDate(QStringLiteral("2024-07-01")), d(2024, 7, 1));
    EXPECT_EQ(ParseDbTime(QStringLiteral("07:05:03")), t(7, 5, 3));
}

TEST(ModGen, RoundingHalfToEven) {
    struct Div {
        qint64 n, d, q;
    } divs[] = {{1562500, 1000, 1562},
                {1563500, 1000, 1564},
                {-15, 10, -2},
                {-25, 10, -2},
                {-26, 10, -3},
                {7, 2, 4},
                {5, 2, 2},
                {0, 7, 0},
                {-1, 3, 0}};
    // Ties go to the even quotient in either sign: 1562.5 → 1562, 1563.5 → 1564, -1.5 → -2, -2.5 →
    // -2. Other values round to the nearest, so -1/3 gives 0.
    for (const Div& c : divs) EXPECT_EQ(DivideHalfEven(c.n, c.d), c.q) << c.n << "/" << c.d;
    struct Whole {
        double x;
        qint64 q;
    } wholes[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2.4999, 2}, {-0.6, -1}};
    // The double version follows the same rule: -0.6 gives -1 and 2.4999 stays 2.
    for (const Whole& c : wholes) EXPECT_EQ(RoundHalfEven(c.x), c.q) << c.x;
}
