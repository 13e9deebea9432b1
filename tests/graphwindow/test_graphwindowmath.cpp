// The numbers behind the graph window's controls.
#include <gtest/gtest.h>

#include "graphwindowmath.h"
#include "modgen.h"

using namespace tilm;

namespace {
// A moment: a day at midnight, or at the time of day now had.
QDateTime D(int y, int m, int d, int h = 0, int min = 0) {
    // The hour and minute default to 0, so D(2020, 1, 5) is midnight of that day.
    return QDateTime(QDate(y, m, d), QTime(h, min));
}
// Prints to the minute, or "nothing" for an empty result, so a failed case shows both moments as
// readable text.
std::string Text(const std::optional<QDateTime>& m) {
    return m ? m->toString(QStringLiteral("yyyy/MM/dd HH:mm")).toStdString() : "nothing";
}
}  // namespace

// Each case applies one move to the window's end date and compares the new end with the expected
// one, or expects no move at all.
TEST(GraphNavigation, BoundsOfTheDateWindow) {
    struct Case {
        const char* name;
        char move;  // '<' day back, '>' day forward, 'r' Refresh Data
        QDateTime end;
        int days;
        QDateTime first, last;
        std::optional<QDateTime> expected;  // none: nothing happens
    };
    // Readings run from 5 January to 10 March. For example, a 7-day forward move from 15 March
    // gives an end of 16 March, whose window begins on 10 March, so the move is allowed. From 16
    // March the window would begin on 11 March, which is past the last day, so nothing happens.
    const QDateTime first = D(2020, 1, 5), last = D(2020, 3, 10);
    const Case cases[] = {
        {"forward while the window can move", '>', D(2020, 3, 15), 7, first, last, D(2020, 3, 16)},
        {"forward stops when the window would begin after the last day", '>', D(2020, 3, 16), 7,
         first, last, std::nullopt},
        {"back to the first reading day", '<', D(2020, 1, 6), 7, first, last, D(2020, 1, 5)},
        {"back stops on the first reading day", '<', D(2020, 1, 5), 7, first, last, std::nullopt},
        {"one-day period forward up to the last day", '>', D(2020, 3, 9), 1, first, last,
         D(2020, 3, 10)},
        {"one-day period stops on the last day", '>', D(2020, 3, 10), 1, first, last, std::nullopt},
        {"refresh after the data begins on the last day", 'r', D(2020, 5, 1), 7, first, last,
         D(2020, 3, 16)},
        {"refresh before the data ends on the first day", 'r', D(2019, 12, 1), 7, first, last,
         D(2020, 1, 5)},
        {"refresh inside the data keeps the date", 'r', D(2020, 2, 1), 7, first, last,
         D(2020, 2, 1)},
        // An end taken from now keeps its time of day, which lies after the
        // midnight of a reading day.
        {"back from now on the first reading day", '<', D(2020, 1, 5, 14, 30), 7, first, last,
         D(2020, 1, 4, 14, 30)},
        {"back from now a day before the first reading day stops", '<', D(2020, 1, 4, 14, 30), 7,
         first, last, std::nullopt},
        {"forward from now on the last reading day stops", '>', D(2020, 3, 10, 14, 30), 2, first,
         last, std::nullopt},
        {"forward from now a day before the last reading day", '>', D(2020, 3, 9, 14, 30), 2, first,
         last, D(2020, 3, 10, 14, 30)},
        {"refresh from now on the last reading day begins at its midnight", 'r',
         D(2020, 3, 10, 14, 30), 1, first, last, D(2020, 3, 10)},
        {"refresh from now on the first reading day keeps now", 'r', D(2020, 1, 5, 14, 30), 7,
         first, last, D(2020, 1, 5, 14, 30)},
        // A profile without readings has now as both bounds.
        {"back without readings", '<', D(2020, 4, 1, 9), 7, D(2020, 4, 1, 9), D(2020, 4, 1, 9),
         std::nullopt},
        {"one-day period forward without readings", '>', D(2020, 4, 1, 9), 1, D(2020, 4, 1, 9),
         D(2020, 4, 1, 9), std::nullopt},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since every case runs inside one test.
        SCOPED_TRACE(c.name);
        std::optional<QDateTime> got;
        // DayBackEnd needs only the first day, DayForwardEnd needs the period and the last day,
        // and RefreshEnd needs all of them.
        if (c.move == '<')
            got = DayBackEnd(c.end, c.first);
        else if (c.move == '>')
            got = DayForwardEnd(c.end, c.days, c.last);
        else
            got = RefreshEnd(c.end, c.days, c.first, c.last);
        EXPECT_EQ(Text(got), Text(c.expected));
    }
}

TEST(GraphScaling, FixedRangeFromTheBoxes) {
    // With ',' as the decimal symbol, "12,5" parses as 12.5, and an empty Min box counts as 0.
    SetDecimalSymbol(QLatin1Char(','));
    auto r = FixedAxisRange(QStringLiteral("12,5"), QStringLiteral(""));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->max, 12.5);
    EXPECT_EQ(r->min, 0);
    // Max-Y at or below Min-Y leaves the axis alone.
    EXPECT_FALSE(FixedAxisRange(QStringLiteral("10"), QStringLiteral("10")));
    EXPECT_FALSE(FixedAxisRange(QStringLiteral("5"), QStringLiteral("10")));
    SetDecimalSymbol(QLatin1Char('.'));
    // With '.' as the decimal symbol, the same "12,5" is expected to give a maximum of 12.
    EXPECT_EQ(FixedAxisRange(QStringLiteral("12,5"), QStringLiteral("0"))->max, 12);
}

TEST(GraphReadout, ValuesOnEveryAxis) {
    const double x = ToDayNumber(QDate(2024, 3, 14), QTime(6, 30));
    // Each axis gives a name, a minimum and a maximum. The third axis has no span.
    const std::vector<ReadoutAxis> axes{{QStringLiteral("Soil Moisture"), 0, 300},
                                        {QStringLiteral("Rain and Irrigation [mm]"), 0, 60},
                                        {QStringLiteral("Flat"), 4, 4}};
    for (QChar decimal : {QLatin1Char('.'), QLatin1Char(',')}) {
        SetDecimalSymbol(decimal);
        // The value 98.765439 belongs to axis 1 (0 to 300) and is shown as 98.76544. On axis 2 (0
        // to 60) it scales to 98.765439 × 60 / 300 = 19.7530878, shown as 19.75309. The flat axis
        // shows its own 4.
        const QString text = ReadoutText(x, 98.765439, axes);
        const QString expected =
            QStringLiteral(
                "Value on all axis:\r\nX:2024/03/14 06:30:00\r\nSoil Moisture:98#76544\r\n"
                "Rain and Irrigation [mm]:19#75309\r\nFlat:4\r\n")
                .replace(QLatin1Char('#'), decimal);
        EXPECT_EQ(text, expected);
    }
    SetDecimalSymbol(QLatin1Char('.'));
    // Axis 1 without a range: the value is shown as it is on every axis.
    const std::vector<ReadoutAxis> flat{{QStringLiteral("A"), 5, 5}, {QStringLiteral("B"), 0, 50}};
    // Axis 1 here has no span, so 150 is not scaled and appears unchanged on both axes.
    EXPECT_TRUE(ReadoutText(x, 150, flat).endsWith(QStringLiteral("A:150\r\nB:150\r\n")));
}

TEST(GraphRefill, SpinnerLimits) {
    const struct {
        double u, l;
        int urawMin, lrawMax;
    } cases[] = {{45.5, 30, 30, 46}, {44.5, 30, 30, 44}, {100, 20.5, 20, 100}, {1e12, -1e12,
                                                                                  INT32_MIN, INT32_MAX}};
    for (const auto& c : cases) {
        // urawMinimum follows the lower value l, and lrawMaximum follows the upper value u.
        const RefillSpinnerLimits lim = RefillLimits(c.u, c.l);
        EXPECT_EQ(lim.urawMinimum, c.urawMin) << c.u << " " << c.l;
        EXPECT_EQ(lim.lrawMaximum, c.lrawMax) << c.u << " " << c.l;
    }
}
