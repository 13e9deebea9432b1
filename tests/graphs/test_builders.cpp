// The Sum and Single builders on a fixture block, drawn on the recording fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "graphdata.h"
#include "graphfixture.h"
#include "graphstyle.h"
#include "modgen.h"
#include "recordingchart.h"
#include "singlechart.h"
#include "sumchart.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// The last day of every window these tests load; block() writes readings from 3 March up to this
// day.
const QDate kTo(2024, 3, 10);

// Each test opens a fresh season file, saves Filter as 0 and defines probe kind 30 with sensors at
// 10, 20 and 30 cm. With Filter 1, fixed probe kinds are smoothed, as
// FixedProbesAreSmoothedOverTheirReadingsOnly shows.
class BuilderTest : public EnvTest {
  protected:
    void SetUp() override {
        db.open(env.makeSeasonFile(QStringLiteral("2023.mdb")));
        SaveSetting(SettingsRoot::AppTitle, "Settings", "Filter", "0");
        AddHardware(db, 30, {10, 20, 30});
    }
    // A block with n profiles (101, 102, ...) on probe kind 30, each read
    // every 6 hours over 3..10 March with Depth_k = base + k.
    void block(int n, qint64 blockId = 1) {
        // The whole block goes in as one transaction and is committed at the end.
        Transaction tx(db);
        AddBlock(db, blockId, QStringLiteral("North"), 1, 1);
        for (int t = 0; t < n; ++t) {
            // Ids are 100 × blockId + 1 + t, so block 1 gives 101, 102, 103.
            const qint64 id = 100 * blockId + 1 + t;
            AddProfile(db, blockId, id, 30, 0, QStringLiteral("1"), 300, 200);
            // 8 days × 4 readings a day makes 32 readings per profile.
            for (QDate d(2024, 3, 3); d <= kTo; d = d.addDays(1))
                for (int h = 0; h < 24; h += 6)
                    AddReading(db, id, d, QTime(h, 0), {10.0 + t, 20.0 + t, 30.0 + t});
        }
        tx.commit();
    }
    SqliteDb db;
};

}  // namespace

// With n profiles the Sum chart holds n lines, then four companions per profile (URaw, LRaw,
// CultivarFull, CultivarRefill), then Rain, Irrigation, one gauge bar per profile and AVE.
TEST_F(BuilderTest, SumSeriesOrderWithThreeProfiles) {
    block(3);
    const SumChartData d = LoadSumChartData(db, 1, {101, 102, 103}, kTo, 7);
    RecordingChart chart;
    SumView v;
    v.profileColours = {QColor(Qt::blue), QColor(Qt::red), QColor(Qt::green)};
    // The refill values are URaw/LRaw pairs, one pair per profile in order: 300/200 is for 101,
    // 310/210 for 102 and 320/220 for 103.
    v.refill = {300, 200, 310, 210, 320, 220};
    DrawSumChart(chart, d, v);

    // 3 lines + 3 × 4 companions + Rain + Irrigation + 3 gauge bars + AVE = 21.
    ASSERT_EQ(chart.seriesCount(), 21);
    EXPECT_EQ(chart.seriesNames().mid(0, 7),
              (QStringList{"101", "102", "103", "URaw", "LRaw", "CultivarFull", "CultivarRefill"}));
    EXPECT_EQ(chart.seriesName(15), QStringLiteral("Rain"));
    EXPECT_EQ(chart.seriesName(16), QStringLiteral("Irrigation"));
    EXPECT_EQ(chart.seriesName(17), QStringLiteral("RainGauge (101)"));
    EXPECT_EQ(chart.seriesName(19), QStringLiteral("RainGauge (103)"));
    EXPECT_EQ(chart.seriesName(20), QStringLiteral("AVE"));
    // The companions of profile p (0-based) sit at 3 + 4p .. 6 + 4p, so index 10 is the fourth
    // companion of the second profile.
    EXPECT_EQ(chart.seriesName(10), QStringLiteral("CultivarRefill"));  // profile 1's
    // Rain follows the 3 + 12 line and companion series at 15; AVE comes after Rain, Irrigation
    // and three bars, at 20.
    EXPECT_EQ(SumRainIndex(3), 15);
    EXPECT_EQ(SumAveIndex(3), 20);

    // Looks: profile colours, LRaw in the profile colour, dotted cultivar lines.
    EXPECT_EQ(chart.series(1).look.colour, QColor(Qt::red));
    // Index 8 is the second profile's LRaw, a constant line drawn in that profile's colour.
    EXPECT_EQ(chart.series(8).kind, SeriesKind::Constant);
    EXPECT_EQ(chart.series(8).look.colour, QColor(Qt::red));
    EXPECT_EQ(chart.series(9).look.style, kStyleDotted);
    // The first profile's URaw and LRaw constants come from its refill pair, 300 and 200.
    EXPECT_EQ(chart.series(3).constant, 300);
    EXPECT_EQ(chart.series(4).constant, 200);
    // Rain-gauge bars: widest first, hidden without an active gauge, no gauge axis.
    EXPECT_EQ(chart.series(17).look.width, 2);
    EXPECT_EQ(chart.series(18).look.width, 1.5);
    EXPECT_EQ(chart.series(19).look.width, 1);
    // No RGActive setting is saved, so the gauge bars are hidden and there is no gauge axis.
    EXPECT_TRUE(chart.series(17).hidden);
    EXPECT_EQ(chart.axisCount(), 2);
    EXPECT_FALSE(chart.series(20).hidden);

    // The sums of the active sensors: 60, 63, 66.
    EXPECT_EQ(chart.series(0).y.front(), 60);
    EXPECT_EQ(chart.series(2).y.back(), 66);
    // AVE with equal weights: 63 throughout.
    ASSERT_GE(chart.series(20).y.size(), 3);
    // With AVEWeight "1" on each profile, AVE is (60 + 63 + 66) / 3 = 63 at every point.
    for (double y : chart.series(20).y) EXPECT_NEAR(y, 63, 1e-9);
    EXPECT_EQ(chart.title(), QStringLiteral("SUM Graph (North - DEFAULT)"));
    // The chart is marked busy once before building and released once after.
    EXPECT_EQ(chart.busyLog(), (std::vector<bool>{true, false}));
}

// One profile gives 1 + 4 + 2 + 1 + 1 = 9 series. LRaw is at index 2 and takes the default colour,
// since the SumView is empty.
TEST_F(BuilderTest, SumWithOneProfile) {
    block(1);
    // An active gauge for block 1 shows the bar and adds a third axis for RainGauge, with maximum
    // 5.
    SaveSetting(SettingsRoot::Product, "Settings", "RGActive_1", "1");
    const SumChartData d = LoadSumChartData(db, 1, {101}, kTo, 7);
    RecordingChart chart;
    DrawSumChart(chart, d, SumView{});
    ASSERT_EQ(chart.seriesCount(), 9);
    EXPECT_EQ(chart.series(2).look.colour, QColor(Qt::red));  // LRaw
    // AVE stays hidden when there is only one profile.
    EXPECT_TRUE(chart.series(8).hidden);                      // AVE
    EXPECT_EQ(chart.axisCount(), 3);
    EXPECT_EQ(chart.axis(3).title, QStringLiteral("RainGauge [mm]"));
    EXPECT_EQ(chart.axis(3).max, 5);
    EXPECT_FALSE(chart.series(7).hidden);
}

// senFact -10 lifts the 10 cm sensor to the surface, so only Depth_2 and Depth_3 are summed: 21 +
// 32 = 53 and 22 + 33 = 55. The 100 in Depth_1 never counts.
TEST_F(BuilderTest, SumReadsOnlyActiveSensorsBelowTheOffset) {
    AddBlock(db, 1, QStringLiteral("B"));
    AddProfile(db, 1, 7, 30, -10);  // the 10 cm sensor sits at the surface
    AddReading(db, 7, kTo, QTime(8, 0), {100, 21, 32});
    AddReading(db, 7, kTo, QTime(9, 0), {100, 22, 33});
    const SumChartData d = LoadSumChartData(db, 1, {7}, kTo, 1);
    RecordingChart chart;
    DrawSumChart(chart, d, SumView{});
    EXPECT_EQ(chart.series(0).y, (QVector<double>{53, 55}));
    // The block is added with the default cultivar 0 and Irr_Reccom_ID 0, which gives this
    // fallback title.
    EXPECT_EQ(chart.title(), QStringLiteral("SUM Graph (block and cultivar not available)"));
}

// Profile 150 has no readings, so AVE rests on 101 alone and equals its sum, 60, even though 101's
// weight is 3.
TEST_F(BuilderTest, AveOverProfilesThatHaveReadings) {
    block(1);
    AddProfile(db, 1, 150, 30);  // no readings at all
    db.exec("UPDATE Profile SET AVEWeight = '3' WHERE Profile_ID = 101");
    const SumChartData d = LoadSumChartData(db, 1, {101, 150}, kTo, 7);
    RecordingChart chart;
    DrawSumChart(chart, d, SumView{});
    // For two profiles the AVE index is 2 + 8 + 2 + 2 = 14.
    const auto& ave = chart.series(SumAveIndex(2));
    ASSERT_GE(ave.y.size(), 3);
    for (double y : ave.y) EXPECT_NEAR(y, 60, 1e-9);
    // The profile without readings still has its line series, but with no points.
    EXPECT_TRUE(chart.series(1).y.isEmpty());
}

// With one profile, Rain is at 5, Irrigation at 6, the gauge bar at 7 and AVE at 8.
TEST_F(BuilderTest, SumGaugeBarsAndRainAxis) {
    AddBlock(db, 1, QStringLiteral("B"), 0, 2);
    AddProfile(db, 1, 7, 30);
    AddReading(db, 7, kTo, QTime(8, 0), {1, 1, 1}, 0, 0);
    AddReading(db, 7, kTo, QTime(9, 0), {1, 1, 1}, 0, 0.5);
    AddReading(db, 7, kTo, QTime(10, 0), {1, 1, 1}, 0, 0);
    AddPercep(db, 1, kTo, 12.0, QVariant());
    const SumChartData d = LoadSumChartData(db, 1, {7}, kTo, 1);
    RecordingChart chart;
    DrawSumChart(chart, d, SumView{});
    // Only the reading whose gauge value is not zero gets a bar, so the 0, 0.5, 0 readings give
    // just {0.5}.
    EXPECT_EQ(chart.series(7).y, (QVector<double>{0.5}));
    // Rain stored, irrigation not: the rain sets the axis.
    EXPECT_DOUBLE_EQ(chart.axis(2).max, 13.2);
    EXPECT_TRUE(chart.axis(2).fixed);
    EXPECT_EQ(chart.series(5).y, (QVector<double>{12}));
    // Irrigation was stored as an empty QVariant and is drawn as 0.
    EXPECT_EQ(chart.series(6).y, (QVector<double>{0}));
}

TEST_F(BuilderTest, SumLinesWithEdgesAcrossTheWindow) {
    block(1);
    // Window 5..6 March: readings before and after give edge points at the
    // window's exact start and end.
    const SumChartData d = LoadSumChartData(db, 1, {101}, QDate(2024, 3, 6), 2);
    RecordingChart chart;
    DrawSumChart(chart, d, SumView{});
    const auto& line = chart.series(0);
    // 2 days × 4 readings, plus the two edge points built from the readings on 4 and 7 March.
    ASSERT_EQ(line.x.size(), 8 + 2);
    EXPECT_EQ(line.x.front(), ToDayNumber(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(line.x.back(), ToDayNumber(QDate(2024, 3, 6), QTime(23, 59, 59)));
    EXPECT_EQ(chart.timeFrom(), line.x.front());
    EXPECT_EQ(chart.timeTo(), line.x.back());
}

// The refill pairs for two profiles land on indices 2/3 (first profile) and 6/7 (second profile).
TEST_F(BuilderTest, RefillChangeRedrawsWithoutTheDatabase) {
    block(2);
    const SumChartData d = LoadSumChartData(db, 1, {101, 102}, kTo, 7);
    // After close, every draw below works only from the loaded data.
    db.close();  // what was loaded is all a redraw needs
    RecordingChart chart;
    SumView v;
    v.refill = {250, 180, 0, 0, 0, 0};
    DrawSumChart(chart, d, v);
    EXPECT_EQ(chart.series(2).constant, 250);
    EXPECT_EQ(chart.series(3).constant, 180);
    // Changing the refill values does not change the summed line.
    EXPECT_EQ(chart.series(0).y.front(), 60);

    // A keystroke sets only the refill lines: the chart ends as a whole
    // build with the new values would draw it.
    v.refill = {300, 120, 90, 40, 0, 0};
    const int redraws = chart.redraws();
    RedrawSumRefill(chart, d, v);
    // The refill-only redraw counts as exactly one redraw.
    EXPECT_EQ(chart.redraws(), redraws + 1);
    RecordingChart whole;
    DrawSumChart(whole, d, v);
    ASSERT_EQ(chart.seriesCount(), whole.seriesCount());
    for (int i = 0; i < whole.seriesCount(); ++i) {
        EXPECT_EQ(chart.series(i).constant, whole.series(i).constant) << i;
        EXPECT_EQ(chart.series(i).x, whole.series(i).x) << i;
        EXPECT_EQ(chart.series(i).y, whole.series(i).y) << i;
    }
    // SumCompanionIndex(2, 1) is the second profile's URaw (90); one past it is its LRaw (40),
    // from the second refill pair.
    EXPECT_EQ(chart.series(SumCompanionIndex(2, 1) + 1).constant, 40);
    // The value axis range after the partial redraw matches a full build with the same refill
    // values.
    EXPECT_EQ(chart.axis(1).min, whole.axis(1).min);
    EXPECT_EQ(chart.axis(1).max, whole.axis(1).max);
}

TEST_F(BuilderTest, SingleSeriesOrderAndCodes) {
    // Six sensors at 10..80 cm; the codes 1, 2, 3, 4, 6, 8 match each sensor depth divided by 10,
    // and Air Temp, Rain, Irrigation and Rain Gauge take 13..16.
    AddHardware(db, 31, {10, 20, 30, 40, 60, 80});
    AddBlock(db, 1, QStringLiteral("North"), 1, 1);
    AddProfile(db, 1, 10234, 31);
    // The 30cm colour and symbol settings end up on series 2, the 30 cm sensor's line.
    SaveSetting(SettingsRoot::Product, "Colours", "30cm", QString::number(0xFF));
    SaveSetting(SettingsRoot::Product, "Colours", "30cm-Sym", "4");
    // Readings every 2 hours with gauge values equal to the hour, 0 to 22, and air temperature
    // 0.65.
    for (int h = 0; h < 24; h += 2)
        AddReading(db, 10234, kTo, QTime(h, 0), {1, 2, 3, 4, 5, 6}, 0.65, h);

    const auto lines = SingleDataLines(db, 10234);
    std::vector<int> codes;
    for (const DataLine& l : lines) codes.push_back(l.code);
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 6, 8, 13, 14, 15, 16}));
    EXPECT_EQ(lines.back().text, QStringLiteral("Rain Gauge"));

    const SingleChartData d = LoadSingleChartData(db, 1, 10234, kTo, 1);
    RecordingChart chart;
    SingleView v;
    // Hidden flags are indexed like the data lines; flag 1 hides the 20 cm line.
    v.hidden.assign(10, false);
    v.hidden[1] = true;
    DrawSingleChart(chart, d, v);
    ASSERT_EQ(chart.seriesCount(), 10);
    EXPECT_EQ(chart.seriesNames().mid(6),
              (QStringList{"Air Temp", "Rain", "Irrigation", "RainGauge"}));
    EXPECT_EQ(chart.series(2).look.colour, QColor(Qt::red));
    EXPECT_EQ(chart.series(2).marker, 4);
    EXPECT_TRUE(chart.series(1).hidden);
    // Air Temp uses axis 2 and Rain uses axis 3.
    EXPECT_EQ(chart.series(6).axis, 2);
    EXPECT_NEAR(chart.series(6).y.front(), 77, 1e-9);  // PCMetric missing: Fahrenheit
    EXPECT_EQ(chart.series(7).axis, 3);
    EXPECT_EQ(chart.axisCount(), 3);  // no active gauge: no gauge axis
    EXPECT_TRUE(chart.series(9).hidden);
    // Every reading with a gauge value gets its bar, the newest one too.
    EXPECT_EQ(chart.series(9).y.size(), 11);
    EXPECT_NEAR(chart.series(9).y.back(), 22 * 0.02, 1e-12);
    EXPECT_EQ(chart.title(), QStringLiteral("SL Graph : Profile 10234 (North - DEFAULT)"));
    EXPECT_EQ(chart.axis(1).title, QStringLiteral("Soil Moisture"));
}

TEST_F(BuilderTest, SingleWithoutReadingsInTheWindow) {
    block(1);
    // The window ending 1 May lies after all the readings, so nothing is loaded.
    const SingleChartData d = LoadSingleChartData(db, 1, 101, QDate(2024, 5, 1), 7);
    EXPECT_EQ(d.readings, 0);
    // One reading and no neighbour: all series, no line points.
    AddBlock(db, 2, QStringLiteral("S"));
    AddProfile(db, 2, 9, 30);
    AddReading(db, 9, kTo, QTime(8, 0), {1, 2, 3}, 0, 4);
    const SingleChartData one = LoadSingleChartData(db, 2, 9, kTo, 1);
    RecordingChart chart;
    DrawSingleChart(chart, one, SingleView{});
    // 3 sensor lines plus Air Temp, Rain, Irrigation and RainGauge.
    ASSERT_EQ(chart.seriesCount(), 3 + 4);
    EXPECT_TRUE(chart.series(0).y.isEmpty());
    // A single reading draws no line points, but its gauge value of 4 still gives a bar.
    EXPECT_EQ(chart.series(6).y.size(), 1);  // its gauge bar
}

TEST_F(BuilderTest, FixedProbesAreSmoothedOverTheirReadingsOnly) {
    SaveSetting(SettingsRoot::AppTitle, "Settings", "Filter", "1");
    // Probe kind 5 counts as fixed and kind 2 as mobile. With Filter 1 only profile 7 has its
    // spike of 50 smoothed back to 10.
    AddHardware(db, 5, {10, 20, 30});  // a fixed probe kind
    AddBlock(db, 1, QStringLiteral("B"));
    AddProfile(db, 1, 7, 5);
    AddProfile(db, 1, 8, 2);  // a mobile probe kind: drawn as read
    const double spike[] = {10, 10, 50, 10, 10, 10};
    for (int i = 0; i < 6; ++i) {
        AddReading(db, 7, kTo, QTime(8 + i, 0), {spike[i], 0, 0});
        AddReading(db, 8, kTo, QTime(8 + i, 0), {spike[i], 0, 0});
    }
    // A reading after the window adds an empty slot and an end edge far away.
    AddReading(db, 7, kTo.addDays(300), QTime(8, 0), {0, 0, 0});
    const SumChartData d = LoadSumChartData(db, 1, {7, 8}, kTo, 1);
    RecordingChart chart;
    DrawSumChart(chart, d, SumView{});
    EXPECT_EQ(chart.series(0).y, (QVector<double>{10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(chart.series(1).y, (QVector<double>{10, 10, 50, 10, 10, 10}));
}

TEST_F(BuilderTest, SingleWithADepthOffset) {
    AddHardware(db, 31, {10, 20, 30, 40, 60, 80});
    AddBlock(db, 1, QStringLiteral("B"));
    // Offset -10 lifts the 10 cm sensor to the surface. The other five are labelled by their
    // shifted depths, while their codes keep the unshifted depths divided by 10.
    AddProfile(db, 1, 5, 31, -10);
    AddReading(db, 5, kTo, QTime(8, 0), {1, 2, 3, 4, 5, 6});
    AddReading(db, 5, kTo, QTime(9, 0), {1, 2, 3, 4, 5, 6});
    const SingleChartData d = LoadSingleChartData(db, 1, 5, kTo, 1);
    QStringList labels;
    std::vector<int> codes;
    for (const SingleSensor& s : d.sensors) {
        labels << s.label;
        codes.push_back(s.code);
    }
    EXPECT_EQ(labels, (QStringList{"10cm", "20cm", "30cm", "50cm", "70cm"}));
    EXPECT_EQ(codes, (std::vector<int>{2, 3, 4, 6, 8}));
    RecordingChart chart;
    DrawSingleChart(chart, d, SingleView{});
    ASSERT_EQ(chart.seriesCount(), 5 + 4);
    // The first drawn sensor reads Depth_2 (value 2), and the last reads Depth_6 (value 6).
    EXPECT_EQ(chart.series(0).y, (QVector<double>{2, 2}));  // Depth_2, the sensor's own column
    EXPECT_EQ(chart.series(4).y, (QVector<double>{6, 6}));
}

TEST_F(BuilderTest, NullReadingsAreLeftOutOfTheLines) {
    AddBlock(db, 1, QStringLiteral("B"));
    AddProfile(db, 1, 7, 30);
    // Four readings from 08:00 to 11:00, each with sums of 60 and gauge 1.
    for (int h = 8; h < 12; ++h) AddReading(db, 7, kTo, QTime(h, 0), {10, 20, 30}, 0.65, 1);
    // The 09:00 reading lost its 20 cm value.
    db.exec(
        "UPDATE Data_Prof_7 SET Depth_2 = NULL, Rain_Gauge = NULL "
        "WHERE Reading_Time = '09:00:00'");
    const SumChartData sum = LoadSumChartData(db, 1, {7}, kTo, 1);
    RecordingChart chart;
    DrawSumChart(chart, sum, SumView{});
    // The 09:00 reading has a Null in a summed column, so the Sum line keeps only 3 of the 4
    // readings.
    EXPECT_EQ(chart.series(0).y, (QVector<double>{60, 60, 60}));
    EXPECT_EQ(chart.series(0).x.size(), 3);

    const SingleChartData single = LoadSingleChartData(db, 1, 7, kTo, 1);
    RecordingChart sl;
    DrawSingleChart(sl, single, SingleView{});
    // Per sensor, the 10 cm line keeps all 4 readings and the 20 cm line drops the Null one.
    EXPECT_EQ(sl.series(0).y, (QVector<double>{10, 10, 10, 10}));
    EXPECT_EQ(sl.series(1).y, (QVector<double>{20, 20, 20}));
    // With three sensor lines the gauge bars are at index 6; the Null gauge value gives no bar.
    EXPECT_EQ(sl.series(6).y.size(), 3);  // no gauge bar for the Null
}

// A long window is read in pieces side by side: the same rows in time order
// as one read (inside a transaction the connection reads alone, and so
// sees its own rows not yet committed). The first piece's days hold no
// reading, nor does the first day of the third piece.
TEST_F(BuilderTest, LongWindowReadInPiecesMatchesOneRead) {
    // 1 January to 29 February 2024 is 60 days, read in 4 pieces of 15 days each.
    const QDate from(2024, 1, 1), to(2024, 2, 29);
    ASSERT_EQ(ReadingPieces(int(from.daysTo(to)) + 1), 4);
    {
        Transaction tx(db);
        AddBlock(db, 1, QStringLiteral("B"));
        AddProfile(db, 1, 7, 30);
        // Readings run 3 days past each end so the window has neighbours on both sides. Days 0..14
        // and day 30 are skipped.
        for (QDate d = from.addDays(-3); d <= to.addDays(3); d = d.addDays(1)) {
            const int day = int(from.daysTo(d));
            if ((day >= 0 && day < 15) || day == 30) continue;
            // Depth_1 holds the day index and Depth_2 the hour plus 0.5, so each value shows which
            // reading it came from.
            for (int h = 0; h < 24; h += 6) AddReading(db, 7, d, QTime(h, 30), {double(day), h + 0.5});
        }
        // The four readings of 10 February lose their Depth_2 value, giving the 4 NaNs checked at
        // the end.
        db.exec("UPDATE Data_Prof_7 SET Depth_2 = NULL WHERE Reading_Date = '2024-02-10'");
        tx.commit();
    }
    const QStringList columns{QStringLiteral("Depth_1"), QStringLiteral("Depth_2")};
    // The pieces are read side by side, so the database must hand out three readers.
    ASSERT_EQ(db.readers(3).size(), 3u);
    const ProfileWindow pieces = LoadProfileWindow(db, 7, from, to, columns);
    // 60 days minus the 16 skipped ones, at 4 readings a day, gives 176 rows.
    ASSERT_EQ(pieces.rows(), size_t((60 - 16) * 4));
    // The x values of the joined pieces must rise strictly; no pair may be equal or out of order.
    EXPECT_TRUE(std::adjacent_find(pieces.x.begin(), pieces.x.end(),
                                   std::greater_equal<double>()) == pieces.x.end());
    EXPECT_EQ(pieces.first.date, from.addDays(15));
    EXPECT_EQ(pieces.first.time, QTime(0, 30));
    EXPECT_EQ(pieces.last.date, to);
    EXPECT_EQ(pieces.last.time, QTime(18, 30));
    // The nearest readings outside the window come from 31 December and 1 March.
    EXPECT_EQ(pieces.beforeAt.date, from.addDays(-1));
    EXPECT_EQ(pieces.afterAt.date, to.addDays(1));

    // The transaction stays open, so the next load is one read that sees the uncommitted 23:59
    // row.
    Transaction tx(db);
    AddReading(db, 7, to, QTime(23, 59), {99, 99});
    const ProfileWindow one = LoadProfileWindow(db, 7, from, to, columns);
    // That one read has every row of the pieces plus the new row at the end.
    ASSERT_EQ(one.rows(), pieces.rows() + 1);
    EXPECT_EQ(one.x.back(), ToDayNumber(to, QTime(23, 59)));
    for (size_t r = 0; r < pieces.rows(); ++r) {
        ASSERT_EQ(one.x[r], pieces.x[r]) << r;
        for (int c = 0; c < 2; ++c) {
            const double a = one.value(r, c), b = pieces.value(r, c);
            // NaN never equals NaN, so missing values are matched with isnan on both sides.
            ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << r << " " << c;
        }
    }
    EXPECT_EQ(std::count_if(pieces.values.begin(), pieces.values.end(),
                            [](double v) { return std::isnan(v); }),
              4);
}
