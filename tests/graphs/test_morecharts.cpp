// The Root SUM, Temp and Depth builders on fixture profiles, drawn on the
// recording fake.
#include <gtest/gtest.h>

#include <cmath>

#include "depthchart.h"
#include "graphfixture.h"
#include "graphstyle.h"
#include "modgen.h"
#include "recordingchart.h"
#include "rootweighting.h"
#include "sumchart.h"
#include "tempchart.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using namespace tilmtest;

namespace {

const QDate kTo(2024, 3, 10);

class ChartTest : public EnvTest {
  protected:
    void SetUp() override {
        db.open(env.makeSeasonFile(QStringLiteral("2023.mdb")));
        SaveSetting(SettingsRoot::AppTitle, "Settings", "Filter", "0");
        AddBlock(db, 1, QStringLiteral("North"), 1, 1);
    }
    void shares(qint64 profile, const std::vector<double>& s) {
        for (size_t k = 0; k < s.size(); ++k)
            db.exec(QStringLiteral("UPDATE Profile SET Root_Dist_%1 = ?1 WHERE Profile_ID = ?2")
                        .arg(k + 1),
                    {s[k], profile});
    }
    void temps(qint64 profile, const QDate& d, const QTime& t, const std::vector<double>& temps,
               double batt) {
        QString set = QStringLiteral("Batt_Voltage = ?1");
        Params p{batt};
        for (size_t k = 0; k < temps.size(); ++k) {
            set += QStringLiteral(", Temp_%1 = ?%2").arg(k + 1).arg(k + 2);
            p.push_back(temps[k]);
        }
        p.push_back(DbDate(d));
        p.push_back(DbTime(t));
        db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE Reading_Date = ?%3 AND Reading_Time = ?%4")
                    .arg(QuoteIdent(ReadingsTableName(profile)), set)
                    .arg(p.size() - 1)
                    .arg(p.size()),
                p);
    }
    SqliteDb db;
};

}  // namespace

// One reading of 30, 32, 35, 38, 40, 41 in Depth_1..6 under different root
// shares and probe offsets.
TEST_F(ChartTest, RootWeightedSums) {
    struct Case {
        const char* name;
        std::vector<int> depths;
        int offset;
        std::vector<double> shares;
        double expected;
    };
    const std::vector<double> reading{30, 32, 35, 38, 40, 41};
    const Case cases[] = {
        {"ten equal shares: the plain sum", {10, 20, 30, 40, 50, 60}, 0, {}, 216},
        {"uneven shares", {10, 20, 30, 40, 50, 60}, 0, {40, 30, 20, 10, 0, 0, 0, 0, 0, 0}, 129.6},
        {"all shares 0", {10, 20, 30, 40, 50, 60}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        // Sensors 1 and 2 stand at or above the surface: sensor 3 measures at
        // 10 cm and takes the 10 cm share, and so on.
        {"depth offset", {10, 20, 30, 40, 50, 60}, -20, {40, 30, 20, 10, 0, 0, 0, 0, 0, 0},
         4 * (0.4 * 35 + 0.3 * 38 + 0.2 * 40 + 0.1 * 41)},
        // Sensor 5 at 60 cm takes the 60 cm share.
        {"gap in the probe", {10, 20, 30, 40, 60}, 0, {10, 10, 10, 10, 10, 50, 0, 0, 0, 0},
         6 * (0.1 * (30 + 32 + 35 + 38) + 0.5 * 40)},
    };
    int profile = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++profile;
        AddHardware(db, profile, c.depths);
        AddProfile(db, 1, profile, profile, c.offset);
        if (!c.shares.empty()) shares(profile, c.shares);
        for (int h : {6, 12})
            AddReading(db, profile, kTo, QTime(h, 0),
                       std::vector<double>(reading.begin(), reading.begin() + c.depths.size()));
        const SumProfile p = AddRootProfileSeries(db, profile, kTo, kTo);
        ASSERT_EQ(p.line.readings, 2);
        EXPECT_NEAR(p.line.y[1], c.expected, 1e-9);
    }
}

// A probe of ten sensors (10 .. 100 cm) moved by senFact: every sensor in
// the soil takes the share of the band it measures in, so sensors 10 cm
// apart never share a band down to 100 cm (below it the deepest band holds).
TEST(RootBands, EachSensorItsOwnBandUnderEveryOffset) {
    struct Case {
        int senFact;
        std::vector<int> bands;  // of the sensors in the soil, top first
    };
    const Case cases[] = {
        {-15, {1, 2, 3, 4, 5, 6, 7, 8, 9}},       // 5 .. 85 cm
        {-10, {1, 2, 3, 4, 5, 6, 7, 8, 9}},       // 10 .. 90 cm
        {-5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},    // 5 .. 95 cm
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},     // 10 .. 100 cm
        {5, {2, 3, 4, 5, 6, 7, 8, 9, 10, 10}},    // 15 .. 105 cm
        {10, {2, 3, 4, 5, 6, 7, 8, 9, 10, 10}},   // 20 .. 110 cm
        {15, {3, 4, 5, 6, 7, 8, 9, 10, 10, 10}},  // 25 .. 115 cm
    };
    ProbeGeometry probe;
    probe.found = true;
    probe.depths = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    // The share of band k is k, so a term's share names its band.
    const RootDistribution shares = MakeRootDistribution({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.senFact);
        probe.senFact = c.senFact;
        const RootWeighting w = MakeRootWeighting(probe, shares);
        std::vector<int> bands, columns, expectedColumns;
        for (const RootTerm& t : w.terms) {
            bands.push_back(int(t.share));
            columns.push_back(t.column);
        }
        EXPECT_EQ(bands, c.bands);
        // Each sensor reads its own column; the lifted ones are left out.
        for (int k = 11 - int(c.bands.size()); k <= 10; ++k) expectedColumns.push_back(k);
        EXPECT_EQ(columns, expectedColumns);
    }
}

TEST_F(ChartTest, RootChartIsTheSumChartOfTheWeightedSums) {
    AddHardware(db, 6, {10, 20, 30});
    for (qint64 id : {101, 102}) {
        AddProfile(db, 1, id, 6);
        shares(id, {20, 10, 10, 0, 0, 0, 0, 0, 0, 0});
        for (int h = 0; h < 24; h += 6) AddReading(db, id, kTo, QTime(h, 0), {10, 20, 30});
    }
    const SumChartData d = LoadRootChartData(db, 1, {101, 102}, kTo, 1);
    RecordingChart chart;
    SumView v;
    v.refill = {80, 60, 70, 50, 0, 0};
    DrawSumChart(chart, d, v);
    ASSERT_EQ(chart.seriesCount(), RootSeriesCount(2));
    EXPECT_TRUE(chart.title().startsWith(QStringLiteral("Root Graph")));
    // 3 × (0.5 × 10 + 0.25 × 20 + 0.25 × 30)
    EXPECT_NEAR(chart.series(0).y.front(), 52.5, 1e-9);
    EXPECT_EQ(chart.series(SumCompanionIndex(2, 1)).constant, 70);
    EXPECT_EQ(chart.seriesName(SumAveIndex(2)), QStringLiteral("AVE"));
}

TEST_F(ChartTest, SumChartReadsThreeProfilesAtMost) {
    AddHardware(db, 6, {10, 20, 30});
    std::vector<qint64> ids;
    for (qint64 id = 101; id <= 104; ++id) {
        AddProfile(db, 1, id, 6);
        AddReading(db, id, kTo, QTime(6, 0), {1, 2, 3});
        ids.push_back(id);
    }
    SumChartData d = LoadSumChartData(db, 1, ids, kTo, 1);
    EXPECT_EQ(d.profiles.size(), 3u);
    // A fourth row that reached the data another way is left out of the drawing.
    d.profiles.push_back(d.profiles.back());
    RecordingChart chart;
    DrawSumChart(chart, d, SumView{});
    EXPECT_EQ(chart.seriesCount(), SumSeriesCount(3));
}

// A Null in the summed columns leaves the reading out of the Sum line, and
// of the stretch the AVE line covers.
TEST_F(ChartTest, AveRangeFollowsTheReadingsTheLinesUse) {
    AddHardware(db, 6, {10, 20});
    for (qint64 id : {101, 102}) {
        AddProfile(db, 1, id, 6);
        for (int h = 0; h < 24; ++h) AddReading(db, id, kTo, QTime(h, 0), {10, 20});
    }
    db.exec(QStringLiteral("UPDATE %1 SET Depth_2 = NULL WHERE Reading_Time >= '20:00:00'")
                .arg(QuoteIdent(ReadingsTableName(102))));
    const SumChartData d = LoadSumChartData(db, 1, {101, 102}, kTo, 1);
    ASSERT_FALSE(d.ave.x.empty());
    EXPECT_LE(d.ave.x.back(), ToDayNumber(kTo, QTime(19, 0)) + 1e-9);
}

TEST_F(ChartTest, TempSeriesOrderAndBatteryAxis) {
    AddHardware(db, 7, {10, 20, 30, 40});
    AddProfile(db, 1, 301, 7, -10);  // sensor 1 at the surface: three active
    SaveSetting(SettingsRoot::AppTitle, "Units", "TempUnit", "[C]");
    SaveSetting(SettingsRoot::Product, "Colours", "Batt", QString::number(0xFF));
    SaveSetting(SettingsRoot::Product, "Colours", "Batt-Sym", "6");
    for (int h = 0; h < 24; h += 3) {
        AddReading(db, 301, kTo, QTime(h, 0), {1, 2, 3, 4});
        temps(301, kTo, QTime(h, 0), {11, 12, 13, 14 + h}, h < 12 ? 2.5 : 4.1);
    }
    std::vector<int> codes;
    QStringList texts;
    for (const DataLine& l : TempDataLines(db, 301)) {
        codes.push_back(l.code);
        texts << l.text;
    }
    EXPECT_EQ(codes, (std::vector<int>{2, 3, 4, 17, 13, 14, 15, 16}));
    EXPECT_EQ(texts[3], QStringLiteral("Batt"));

    const TempChartData d = LoadTempChartData(db, 1, 301, kTo, 1);
    RecordingChart chart;
    SingleView v;
    v.hidden.assign(8, false);
    v.hidden[3] = true;
    BuildTempGraphSeries(chart, d, v);
    ASSERT_EQ(chart.seriesCount(), 8);
    EXPECT_EQ(chart.seriesName(3), QStringLiteral("Batt"));
    EXPECT_EQ(chart.seriesNames().mid(5), (QStringList{"Rain", "Irrigation", "RainGauge"}));
    // The columns of the active sensors: Temp_2..Temp_4.
    EXPECT_EQ(chart.series(0).y.front(), 12);
    EXPECT_EQ(chart.series(2).y.back(), 14 + 21);
    EXPECT_EQ(chart.series(3).axis, 2);
    EXPECT_TRUE(chart.series(3).hidden);
    EXPECT_EQ(chart.series(3).look.colour, QColor(Qt::red));
    EXPECT_EQ(chart.series(3).marker, 6);
    EXPECT_EQ(chart.axis(2).title, QStringLiteral("Battery Level [V]"));
    EXPECT_TRUE(chart.axis(2).fixed);
    EXPECT_EQ(chart.axis(2).min, 2.8);
    EXPECT_EQ(chart.axis(2).max, 3.8);
    EXPECT_EQ(chart.series(4).axis, 3);
    EXPECT_EQ(chart.series(5).axis, 4);
    EXPECT_TRUE(chart.series(7).hidden);  // no active gauge
    EXPECT_EQ(chart.axis(1).title, QStringLiteral("Soil Temperature [C]"));
    EXPECT_TRUE(chart.title().startsWith(QStringLiteral("Temperature Graph : Profile 301")));
}

// Sensors at 10, 20, 30 and 50 cm; the 30 cm sensor's column is empty.
TEST_F(ChartTest, DepthPointsOfTwoMomentsWithMinAndMax) {
    AddHardware(db, 8, {10, 20, 30, 50});
    AddProfile(db, 1, 401, 8);
    SaveSetting(SettingsRoot::Product, "Colours", "Date1Sym", "5");
    const double values[4][4] = {{20, 30, 0, 50}, {22, 28, 0, 44}, {25, 27, 0, 47}, {21, 35, 0, 49}};
    for (int i = 0; i < 4; ++i)
        AddReading(db, 401, kTo, QTime(6 * i, 0),
                   {values[i][0], values[i][1], values[i][2], values[i][3]});
    db.exec(QStringLiteral("UPDATE %1 SET Depth_3 = NULL").arg(QuoteIdent(ReadingsTableName(401))));
    EXPECT_EQ(ReadingTimesOfDay(db, 401, kTo),
              (QStringList{"00:00:00", "06:00:00", "12:00:00", "18:00:00"}));

    // Date 2 before Date 1: Min and Max still cover the readings between them.
    const DepthChartData d = LoadDepthChartData(db, 1, 401, {kTo, QTime(12, 0)}, {kTo, QTime(6, 0)});
    ASSERT_EQ(d.levels.size(), 5u);  // 10 .. 50 cm
    EXPECT_EQ(d.levels[3].column, 0);  // 40 cm: no sensor
    EXPECT_EQ(d.levels[4].column, 4);
    RecordingChart chart;
    DrawDepthGraph(chart, d, true, true);
    ASSERT_EQ(chart.seriesCount(), 4);
    EXPECT_EQ(chart.seriesNames().mid(2), (QStringList{"Min", "Max"}));
    EXPECT_EQ(chart.depthLabels().size(), 6);
    EXPECT_EQ(chart.valueTitle(), QStringLiteral("Volume"));
    // Points (value, position) from the deepest level up; 30 cm (Null) and
    // 40 cm (no sensor) have none.
    EXPECT_EQ(chart.series(0).x, (QVector<double>{47, 27, 25}));
    EXPECT_EQ(chart.series(0).y, (QVector<double>{0, 3, 4}));
    EXPECT_EQ(chart.series(1).x, (QVector<double>{44, 28, 22}));
    EXPECT_EQ(chart.series(2).x, (QVector<double>{44, 27, 22}));
    EXPECT_EQ(chart.series(3).x, (QVector<double>{47, 28, 25}));
    EXPECT_EQ(chart.series(0).marker, 5);
    EXPECT_EQ(chart.series(2).marker, 3);

    DrawDepthGraph(chart, d, false, false);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(chart.series(s).marker, 0);
}

// The Date series are named by the reading's date and time in the user's
// forms; a logger's time is its local wall-clock time and names no zone.
TEST(DepthSeriesNames, DateAndTimeWithoutAZone) {
    const QLocale before;
    const std::pair<const char*, const char*> cases[] = {
        {"C", "10 Mar 2024 06:30:05"},
        {"en_US", "3/10/24 6:30:05 AM"},
        {"es_ES", "10/3/24 6:30:05"},     // the zone stood in brackets
        {"zh_CN", "2024/3/10 06:30:05"},  // the zone stood first
    };
    for (const auto& [locale, name] : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(DepthMomentName({QDate(2024, 3, 10), QTime(6, 30, 5)}).toStdString(), name)
            << locale;
    }
    QLocale::setDefault(before);
}

TEST_F(ChartTest, DepthOffsetPairsEachLevelWithItsSensor) {
    AddHardware(db, 9, {10, 20, 30, 50});
    AddProfile(db, 1, 402, 9, -20);
    const std::vector<DepthSlot> levels = DepthSlots(db, 402);
    ASSERT_EQ(levels.size(), 3u);  // 10, 20, 30 cm below the surface
    EXPECT_EQ(levels[0].column, 3);
    EXPECT_EQ(levels[1].column, 0);
    EXPECT_EQ(levels[2].column, 4);
    EXPECT_TRUE(ReadingTimesOfDay(db, 999, kTo).isEmpty());
}
