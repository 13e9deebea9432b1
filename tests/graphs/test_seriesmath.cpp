/*
 * Checks the series arithmetic behind the graphs: smoothing of readings, interpolated values at
 * the window edges, the slot layout that places those edges around the readings, the averaged
 * profile grid, stage lines, bar axis maxima and hidden-line keys. LayOutSlots turns readings into
 * slots, and an x of 0 marks an empty slot that SmoothOccupiedSlots neither reads nor changes.
 * Most tests are tables of inputs and expected outputs, so a new case is one more row. Only the
 * filter test uses the EnvTest fixture, because it stores settings and reads shown messages.
 */
#include <gtest/gtest.h>

#include "graphstyle.h"
#include "messages.h"
#include "modgen.h"
#include "seriesmath.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using FilterTest = tilmtest::EnvTest;

namespace {
const QTime kMidnight(0, 0, 0);
// Turns a calendar date and time into the day-number x value the series functions take, so
// expectations can be written as dates.
double Dn(const QDate& d, const QTime& t) {
    return ToDayNumber(d, t);
}
}  // namespace

TEST(FivePointFilter, TableOfArrays) {
    struct Case {
        std::vector<double> in, out;
    };
    // Each case is smoothed in place. A single outlier of either sign at index 2 is pulled to its
    // neighbours' value, while a monotone run and inputs of three, one or no values come back
    // unchanged.
    const std::vector<Case> cases{
        {{10, 10, 50, 10, 10, 10}, {10, 10, 10, 10, 10, 10}},
        {{10, 10, 2, 10, 10, 10}, {10, 10, 10, 10, 10, 10}},
        {{10, 50, 10, 10, 10, 10}, {10, 10, 10, 10, 10, 10}},
        {{10, 2, 10, 10, 10, 10}, {10, 2, 10, 10, 10, 10}},  // position 2 lowers peaks only
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {{5, 9, 1}, {5, 9, 1}},
        {{7}, {7}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> v = c.in;
        SmoothFivePoint(v);
        EXPECT_EQ(v, c.out) << ::testing::PrintToString(c.in);
    }
}

TEST(FivePointFilter, EmptySlotsNeitherTakePartNorChange) {
    struct Case {
        std::vector<double> x, y, out;
    };
    // In the first case the 31 between 30 and 29 becomes 30, and the last reading before the empty
    // slot drops from 30 to 29. The empty slots and the end edge keep their values.
    const std::vector<Case> cases{
        // No start edge, four readings, the empty slot before the end edge.
        {{0, 1, 2, 3, 4, 0, 5}, {0, 30, 31, 29, 30, 0, 28}, {0, 30, 30, 29, 29, 0, 28}},
        // Readings next to an empty slot are not pulled towards 0.
        {{0, 1, 2, 3, 4, 5, 0}, {0, 30, 30, 30, 30, 30, 0}, {0, 30, 30, 30, 30, 30, 0}},
        {{0, 1, 2, 3, 0, 4}, {0, 20, 21, 22, 0, 23}, {0, 20, 21, 22, 0, 23}},
    };
    for (const Case& c : cases) {
        std::vector<double> v = c.y;
        SmoothOccupiedSlots(v, c.x);
        EXPECT_EQ(v, c.out) << ::testing::PrintToString(c.y);
    }
}

TEST_F(FilterTest, FilterSettingChoosesTheFilter) {
    const std::vector<double> x{1, 2, 3, 4, 5, 6};
    std::vector<double> v{10, 10, 50, 10, 10, 10};
    // With no stored Filter value the spike at index 2 is removed, the same result as
    // SmoothFivePoint gives.
    FilterSeries(v, x);  // default "1"
    EXPECT_EQ(v, (std::vector<double>{10, 10, 10, 10, 10, 10}));

    // "0" switches smoothing off silently: the spike survives and no message is shown.
    SaveSetting(SettingsRoot::AppTitle, "Settings", "Filter", "0");
    v = {10, 10, 50, 10, 10, 10};
    FilterSeries(v, x);
    EXPECT_EQ(v[2], 50);
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    SaveSetting(SettingsRoot::AppTitle, "Settings", "Filter", "2");
    // v still holds the unsmoothed spike here, so a 50 at index 2 shows that an unknown value
    // applied no filter.
    FilterSeries(v, x);
    EXPECT_EQ(v[2], 50);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Unknown Filter"));
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Unknown filter specified. No filter will be applied to data!"));
}

TEST(EdgeInterpolation, BeforeAndAfterTheWindow) {
    const QDate from(2024, 3, 1), to(2024, 3, 7);
    struct Case {
        const char* what;
        Neighbour n;
        Moment reading;
        double readingValue;
        bool start;
        std::optional<double> expected;
    };
    // In the "end halfway" case the end edge 03-07 23:59:59 lies 12 h 2 s after the reading and 12
    // h 2 s before the neighbour at 03-08 12:00:01. That gives 30, midway between 20 and 40. The
    // 190 and 191 day rows fix the longest neighbour gap that still yields a value.
    const std::vector<Case> cases{
        {"start halfway",
         {true, {QDate(2024, 2, 29), QTime(12, 0)}, 10},
         {QDate(2024, 3, 1), QTime(12, 0)},
         20,
         true,
         15.0},
        {"start on a reading at midnight",
         {true, {QDate(2024, 2, 20), QTime(6, 0)}, 10},
         {QDate(2024, 3, 1), kMidnight},
         20,
         true,
         20.0},
        {"190 days before",
         {true, {QDate(2024, 3, 1).addDays(-190), kMidnight}, 0},
         {QDate(2024, 3, 1), kMidnight},
         190,
         true,
         190.0},
        {"191 days before",
         {true, {QDate(2024, 3, 2).addDays(-191), kMidnight}, 0},
         {QDate(2024, 3, 2), kMidnight},
         10,
         true,
         std::nullopt},
        {"no neighbour", {false, {}, 0}, {QDate(2024, 3, 1), kMidnight}, 10, true, std::nullopt},
        {"end halfway",
         {true, {QDate(2024, 3, 8), QTime(12, 0, 1)}, 40},
         {QDate(2024, 3, 7), QTime(11, 59, 57)},
         20,
         false,
         30.0},
        {"end 191 days later",
         {true, {QDate(2024, 3, 7).addDays(191), kMidnight}, 40},
         {QDate(2024, 3, 7), kMidnight},
         20,
         false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Start cases are measured against the from date and end cases against the to date. The
        // value itself is compared only when both sides agree that it exists.
        const auto v = EdgeValue(c.n, c.reading, c.readingValue, c.start ? from : to, c.start);
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.what;
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-9) << c.what;
        }
    }
}

TEST(SlotLayout, CountsAndEdges) {
    const QDate from(2024, 3, 1), to(2024, 3, 2);
    const Moment m1{from, QTime(6, 0)}, m2{to, QTime(18, 0)};
    const std::vector<double> xs{Dn(m1.date, m1.time), Dn(m2.date, m2.time)};
    const std::vector<double> ys{10, 20};
    const Neighbour before{true, {QDate(2024, 2, 29), QTime(18, 0)}, 0};
    const Neighbour after{true, {QDate(2024, 3, 3), QTime(6, 0)}, 30};

    // Readings and a neighbour on each side: R + 3 slots, slot R+1 stays empty.
    SlotSeries s = LayOutSlots(xs, ys, m1, m2, before, after, from, to);
    ASSERT_EQ(s.x.size(), 5u);
    EXPECT_EQ(s.x[0], Dn(from, kMidnight));
    // The neighbour (0 at 02-29 18:00) and the first reading (10 at 03-01 06:00) are 12 h apart,
    // and midnight lies 6 h after the neighbour, so the start edge gets 5.
    EXPECT_NEAR(s.y[0], 5, 1e-9);
    // An x of 0 marks the empty slot between the last reading and the end edge.
    EXPECT_EQ(s.x[3], 0);
    EXPECT_EQ(s.x[4], Dn(to, QTime(23, 59, 59)));
    // 23:59:59 lies 6 h minus 1 s after the last reading on the way to the neighbour's 30, 12 h
    // away.
    EXPECT_NEAR(s.y[4], 20 + 10 * (6 * 3600 - 1) / (12.0 * 3600), 1e-9);
    EXPECT_EQ(s.readings, 2);

    // One reading and no neighbour: two slots, nothing laid out.
    s = LayOutSlots({xs[0]}, {10}, m1, m1, Neighbour{}, Neighbour{}, from, to);
    // With one reading and no neighbours both slots stay zero, and readings is 0 rather than 1.
    EXPECT_EQ(s.x, (std::vector<double>{0, 0}));
    EXPECT_EQ(s.readings, 0);

    // No reading in the window, neighbours on both sides: empty slots.
    s = LayOutSlots({}, {}, m1, m1, before, after, from, to);
    // Without a reading inside the window no slot is occupied, even with a neighbour on each side.
    EXPECT_EQ(s.occupied(), 0);
}

TEST(AveragedSeries, GridOfADay) {
    const QDate day(2020, 1, 1);
    const AveGrid g = MakeAveGrid(day, Dn(day, QTime(0, 10)), Dn(day, QTime(23, 50)), 45);
    // Grid points lie on multiples of the span counted from midnight, after the first x and up to
    // the last. For 00:10 to 23:50 that is 00:45 to 23:15, or 31 points.
    ASSERT_EQ(g.x.size(), 31u);
    EXPECT_DOUBLE_EQ(g.x.front(), Dn(day, QTime(0, 45)));
    EXPECT_DOUBLE_EQ(g.x.back(), Dn(day, QTime(23, 15)));
    // A span that is not a positive number falls back to 45 minutes.
    EXPECT_EQ(MakeAveGrid(day, Dn(day, QTime(0, 10)), Dn(day, QTime(23, 50)), 0).x.size(), 31u);
    // A 60 minute span gives 01:00 to 23:00, which is 23 points.
    EXPECT_EQ(MakeAveGrid(day, Dn(day, QTime(0, 10)), Dn(day, QTime(23, 50)), 60).x.size(), 23u);
}

TEST(AveragedSeries, WeightsOfContributingProfiles) {
    const QDate day(2020, 1, 1);
    auto line = [&](double a, double b) {
        SlotSeries s;
        s.x = {0, Dn(day, QTime(0, 0)), Dn(day, QTime(12, 0)), 0};
        s.y = {0, a, b, 0};
        s.readings = 2;
        return s;
    };
    AveGrid g = MakeAveGrid(day, Dn(day, QTime(0, 0)), Dn(day, QTime(12, 0)), 180);
    ASSERT_EQ(g.x.size(), 4u);  // 03:00, 06:00, 09:00, 12:00
    AddAveProfile(g, line(0, 120), 1);
    AddAveProfile(g, line(100, 100), 3);
    // Weights 1 and 3 give shares of 0.25 and 0.75. At 03:00 the first profile, a straight line
    // from 0 at 00:00 to 120 at 12:00, reads 30.
    EXPECT_DOUBLE_EQ(g.value(0), 0.25 * 30 + 0.75 * 100);
    EXPECT_DOUBLE_EQ(g.value(3), 0.25 * 120 + 0.75 * 100);  // a grid time on a reading

    // A profile without readings in the window does not pull AVE down.
    AveGrid h = MakeAveGrid(day, Dn(day, QTime(0, 0)), Dn(day, QTime(12, 0)), 180);
    SlotSeries empty;
    empty.x = {0, 0, 0};
    empty.y = {0, 0, 0};
    AddAveProfile(h, line(0, 120), 1);
    AddAveProfile(h, empty, 1);
    // The empty series has no readings counted, so it adds no weight, and 06:00 shows the first
    // line's 60 alone.
    EXPECT_DOUBLE_EQ(h.value(1), 60);
}

TEST(StageLines, AcrossTheWindow) {
    const QDate from(2024, 3, 1), to(2024, 3, 10);
    const double start = Dn(from, kMidnight), end = Dn(to, QTime(23, 59, 59));
    auto stage = [](QDate d, double full, double refill) {
        return CultivarStage{QString(), d, full, refill};
    };
    struct Case {
        const char* what;
        std::vector<CultivarStage> stages;
        std::vector<double> x, yFull;
    };
    // The expected y values are 300 minus the stage's full value, so 10 gives 290 and 50 gives
    // 250. A stage beginning inside the window adds a step of two points at the same x. With no
    // stage before the window the line starts at the first stage's date.
    const std::vector<Case> cases{
        {"one stage in force", {stage(QDate(2024, 1, 1), 10, 60)}, {start, end}, {290, 290}},
        {"a stage starting inside",
         {stage(QDate(2024, 1, 1), 10, 60), stage(QDate(2024, 3, 5), 50, 80)},
         {start, Dn(QDate(2024, 3, 5), kMidnight), Dn(QDate(2024, 3, 5), kMidnight), end},
         {290, 290, 250, 250}},
        {"a stage starting on the first day",
         {stage(QDate(2024, 1, 1), 10, 60), stage(from, 50, 80)},
         {start, start, start, end},
         {290, 290, 250, 250}},
        {"no stage before the window",
         {stage(QDate(2024, 3, 4), 10, 60), stage(QDate(2024, 4, 1), 50, 80)},
         {Dn(QDate(2024, 3, 4), kMidnight), end},
         {290, 290}},
        {"no stage at all", {}, {}, {}},
    };
    for (const Case& c : cases) {
        const auto st = StagesForWindow(c.stages, from, to);
        const LinePoints full = StageLine(st, from, to, 300, 200, true);
        EXPECT_EQ(full.x, c.x) << c.what;
        EXPECT_EQ(full.y, c.yFull) << c.what;
    }
    const auto st = StagesForWindow({stage(QDate(2024, 1, 1), 10, 60)}, from, to);
    // With false the refill value is used instead, so 300 minus 60 gives 240.
    EXPECT_EQ(StageLine(st, from, to, 300, 200, false).y, (std::vector<double>{240, 240}));
}

TEST(BarScales, RainAxisMaximum) {
    struct Case {
        std::optional<double> rain, irrigation;
        bool metric;
        double max;
    };
    // Most expected maxima are the larger value times 1.1: 20 gives 22, 30 gives 33 and 12.3 gives
    // 13.53. With neither value above zero the axis falls back to 50 when metric and 2 otherwise.
    const std::vector<Case> cases{
        {12.3, 20.0, true, 22},
        {20.0, 20.0, true, 22},
        {12.0, 30.0, false, 33},
        {0.0125, 0.0, true, 0.014},
        // One maximum Null: the other sets the range.
        {12.3, std::nullopt, true, 13.53},
        {std::nullopt, 30.0, false, 33},
        {std::nullopt, std::nullopt, true, 50},
        {std::nullopt, std::nullopt, false, 2},
        {0.0, 0.0, true, 50},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RainAxisMaximum(c.rain, c.irrigation, c.metric), c.max);
}

TEST(BarScales, RainGaugeUnits) {
    struct Case {
        qint64 id;
        double raw, drawn;
        std::optional<double> axisMax;
    };
    // The id alone picks the scale applied to the raw value and the axis maximum. Ids 7 and 0 have
    // no fixed maximum, and both draw the raw value unchanged.
    const std::vector<Case> cases{{1, 10, 0.2, 5.0},         {2, 10, 10, 50.0},
                                  {3, 10, 0.0002, 0.005},    {4, 50, 2, 2.0},
                                  {7, 10, 10, std::nullopt}, {0, 3, 3, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_NEAR(RainGaugeValue(c.raw, c.id), c.drawn, 1e-12) << c.id;
        EXPECT_EQ(RainGaugeAxisMaximum(c.id), c.axisMax) << c.id;
    }
}

TEST(ExtraSensor, PlottedValues) {
    // The same 0.65 gives 25 with a last argument of 1 and 77 with 0 or 2.
    EXPECT_NEAR(ExtraSensorValue(0.65, 0, 0, 1), 25, 1e-9);
    EXPECT_NEAR(ExtraSensorValue(0.65, 0, 0, 0), 77, 1e-9);
    EXPECT_NEAR(ExtraSensorValue(0.65, 0, 0, 2), 77, 1e-9);
    // With a second argument of 1 the value is multiplied by the third: 1.25 × 2400 = 3000, and a
    // third argument of 0 gives 0. With 2 the reading passes through unchanged.
    EXPECT_NEAR(ExtraSensorValue(1.25, 1, 6000 / 2.5, 1), 3000, 1e-9);
    EXPECT_NEAR(ExtraSensorValue(1.25, 1, 0, 1), 0, 1e-9);
    EXPECT_NEAR(ExtraSensorValue(1.25, 2, 0, 1), 1.25, 1e-9);
}

TEST(HiddenLines, KeysOfDifferentBlocksNeverMeet) {
    // The prefix, block and code are joined with underscores, so block 1 code 13 and block 11 code
    // 3 give different keys.
    EXPECT_NE(HiddenLineKey("SLDepth_", 1, 13), HiddenLineKey("SLDepth_", 11, 3));
    EXPECT_EQ(HiddenLineKey("SLDepth_", 12, 3), QStringLiteral("SLDepth_12_3"));
}
