/*
 * Checks how report rows are computed from a season database, along with the numeric helpers
 * behind them. A table of cases gives each case its own hardware, optional cultivar, block and
 * profile, keyed by its index. One ComputeReportRows call with a fixed today must then return a
 * row per case, in the same order. As the cases work out, a percentage is (URAW - reading) / (URAW
 * - LRAW) x 100 and a recommendation is (percentage - Full) x scale / 100, shown with the block's
 * unit. Further tests cover half-to-even rounding, the recommendation text and root weighting from
 * shares and probe depths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "modgen.h"
#include "reportfixture.h"
#include "reportrows.h"
#include "rootweighting.h"
#include "testenv.h"

using namespace tilm;
using namespace reporttest;
using tilmtest::EnvTest;

namespace {

// Readings dated after this day are ignored, and the stage used is the one in force at the
// reading's date.
const QDate kToday(2024, 10, 15);

struct CalcCase {
    const char* name;
    // Depths in cm of the hardware's sensors, one reading column each.
    std::vector<int> sensorDepths;
    ProfileSetup profile;       // id, hardware and block are set per case
    QVariant irrId;             // 1 = mm, 2 = l, null = none, 99 = no such unit
    std::vector<Stage> stages;  // empty: the block has no cultivar
    std::vector<Reading> readings;
    // false creates the profile without its readings table; the row must then look like one with
    // no readings.
    bool readingsTable = true;
    // Expected.
    double sumPct, rootPct, full, refill;
    QString sumRec, rootRec;
    QString lastDate = {}, lastTime = {};  // the reading used, empty: none
};

// Builds a profile with the Sum and Root refill lines, the scale, the sensor offset and ten root
// shares, which are all 10 unless given.
ProfileSetup lines(double uraw, double lraw, double rootUraw, double rootLraw, QVariant scale = 100,
                   int senFact = 0, std::vector<double> dist = std::vector<double>(10, 10.0)) {
    ProfileSetup p;
    p.uraw = uraw;
    p.lraw = lraw;
    p.rootUraw = rootUraw;
    p.rootLraw = rootLraw;
    p.scale = scale;
    p.senFact = senFact;
    p.rootDist = dist;
    return p;
}

// Each stage is a start date, Full and Refill.
const std::vector<Stage> kTwoStages = {{"2024-07-01", 20, 50}, {"2024-09-01", 25, 60}};

// In the first case the four readings sum to 135, so Sum is (150 - 135) / (150 - 100) = 30 %, and
// equal root shares give the same 30 %. The October reading falls in the second stage with Full
// 25, so the recommendation is (30 - 25) x 10 / 100 = 0.5 mm. In the stage-in-force case the
// reading of 60 on 5 October comes before the 12 October stage, so Full 30 gives (40 - 30) x 100 /
// 100 = 10 mm.
std::vector<CalcCase> Cases() {
    // Null stands for a missing unit or scale, either of which makes the recommendation NA while
    // the percentages are still computed. An unknown unit id keeps the number, 60 x 25 / 100 = 15,
    // without a suffix.
    const QVariant null;
    // In the future-reading case the 16 October reading is skipped, and 18:00 beats 06:00 on the
    // 15th, so 100 - 30 gives 70 %. With all root shares 0 the Root reading weighs to 0, so Root
    // is (100 - 0) / (100 - 50) = 200 % against a Sum of (100 - 75) / 50 = 50 %. Equal refill
    // lines give 0, and a percentage of 0 or below prints NA.
    return {
        {"four sensors, default roots, second stage",
         {10, 20, 30, 40},
         lines(150, 100, 150, 100, 10),
         1,
         kTwoStages,
         {{"2024-10-10", "08:00:00", {30, 32, 35, 38}}},
         true,
         30,
         30,
         25,
         60,
         "0.5mm",
         "0.5mm",
         "2024-10-10",
         "08:00:00"},
        {"reading before the first stage",
         {10},
         lines(100, 0, 0, 0, 100),
         1,
         kTwoStages,
         {{"2024-06-20", "08:00:00", {60}}},
         true,
         40,
         0,
         0,
         100,
         "40mm",
         "NA",
         "2024-06-20",
         "08:00:00"},
        {"stage in force at the reading, not today",
         {10},
         lines(100, 0, 0, 0, 100),
         1,
         {{"2024-07-01", 20, 50}, {"2024-10-01", 30, 55}, {"2024-10-12", 40, 70}},
         {{"2024-10-05", "08:00:00", {60}}},
         true,
         40,
         0,
         30,
         55,
         "10mm",
         "NA",
         "2024-10-05",
         "08:00:00"},
        // Sensor 1 sits above the surface: neither sum reads Depth_1. Root:
        // sensors 2..4 at 10, 20, 30 cm in the soil take shares 40, 30, 20;
        // 4 x (0.4 x 20 + 0.3 x 30 + 0.2 x 40) = 100.
        {"depth offset",
         {10, 20, 30, 40},
         lines(100, 50, 150, 50, 100, -10, {40, 30, 20, 10, 0, 0, 0, 0, 0, 0}),
         1,
         {},
         {{"2024-10-14", "12:00:00", {99, 20, 30, 40}}},
         true,
         20,
         50,
         0,
         100,
         "20mm",
         "50mm",
         "2024-10-14",
         "12:00:00"},
        {"no reading",
         {10},
         lines(100, 0, 100, 0),
         1,
         kTwoStages,
         {},
         true,
         0,
         0,
         0,
         0,
         "NA",
         "NA"},
        {"no readings table",
         {10},
         lines(100, 0, 100, 0),
         1,
         kTwoStages,
         {},
         false,
         0,
         0,
         0,
         0,
         "NA",
         "NA"},
        {"future reading skipped, later time wins",
         {10},
         lines(100, 0, 0, 0),
         1,
         {},
         {{"2024-10-16", "06:00:00", {10}},
          {"2024-10-15", "06:00:00", {20}},
          {"2024-10-15", "18:00:00", {30}},
          {"2024-10-14", "23:00:00", {40}}},
         true,
         70,
         0,
         0,
         100,
         "70mm",
         "NA",
         "2024-10-15",
         "18:00:00"},
        {"Null unit: no recommendation",
         {10},
         lines(100, 0, 100, 0, 25),
         null,
         {},
         {{"2024-10-15", "06:00:00", {40}}},
         true,
         60,
         60,
         0,
         100,
         "NA",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"Null scale: no recommendation",
         {10},
         lines(100, 0, 100, 0, null),
         2,
         {},
         {{"2024-10-15", "06:00:00", {40}}},
         true,
         60,
         60,
         0,
         100,
         "NA",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"unknown unit id: bare number",
         {10},
         lines(100, 0, 0, 0, 25),
         99,
         {},
         {{"2024-10-15", "06:00:00", {40}}},
         true,
         60,
         0,
         0,
         100,
         "15",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"exact half 0.125 goes down",
         {10},
         lines(100, 0, 0, 0, 100),
         1,
         {},
         {{"2024-10-15", "06:00:00", {99.875}}},
         true,
         0.12,
         0,
         0,
         100,
         "0.12mm",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"exact half 0.375 goes up",
         {10},
         lines(100, 0, 0, 0, 100),
         1,
         {},
         {{"2024-10-15", "06:00:00", {99.625}}},
         true,
         0.38,
         0,
         0,
         100,
         "0.38mm",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"recommendation half to even (0.125)",
         {10},
         lines(100, 0, 0, 0, 1),
         1,
         {},
         {{"2024-10-15", "06:00:00", {87.5}}},
         true,
         12.5,
         0,
         0,
         100,
         "0.12mm",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"recommendation half to even (0.375)",
         {10},
         lines(100, 0, 0, 0, 3),
         1,
         {},
         {{"2024-10-15", "06:00:00", {87.5}}},
         true,
         12.5,
         0,
         0,
         100,
         "0.38mm",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"depletion below Full: negative recommendation kept",
         {10},
         lines(100, 0, 0, 0, 25),
         2,
         {{"2024-07-01", 40, 70}},
         {{"2024-10-15", "06:00:00", {70}}},
         true,
         30,
         0,
         40,
         70,
         "-2.5l",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"depletion above Full",
         {10},
         lines(100, 0, 0, 0, 25),
         2,
         {{"2024-07-01", 40, 70}},
         {{"2024-10-15", "06:00:00", {40}}},
         true,
         60,
         0,
         40,
         70,
         "5l",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"Sum at URAW",
         {10},
         lines(100, 0, 0, 0),
         1,
         {},
         {{"2024-10-15", "06:00:00", {100}}},
         true,
         0,
         0,
         0,
         100,
         "NA",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"Sum at LRAW",
         {10},
         lines(100, 0, 0, 0),
         1,
         {},
         {{"2024-10-15", "06:00:00", {0}}},
         true,
         100,
         0,
         0,
         100,
         "100mm",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"Sum above URAW",
         {10},
         lines(100, 0, 0, 0),
         1,
         {},
         {{"2024-10-15", "06:00:00", {110}}},
         true,
         -10,
         0,
         0,
         100,
         "NA",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"rounds to zero from below",
         {10},
         lines(100, 0, 0, 0),
         1,
         {},
         {{"2024-10-15", "06:00:00", {100.004}}},
         true,
         0,
         0,
         0,
         100,
         "NA",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"rounds to 0.01",
         {10},
         lines(100, 0, 0, 0),
         1,
         {},
         {{"2024-10-15", "06:00:00", {99.99}}},
         true,
         0.01,
         0,
         0,
         100,
         "0.01mm",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"RAW length 0",
         {10},
         lines(100, 0, 0, 0, 0),
         2,
         {{"2024-07-01", 40, 70}},
         {{"2024-10-15", "06:00:00", {50}}},
         true,
         50,
         0,
         40,
         70,
         "0l",
         "NA",
         "2024-10-15",
         "06:00:00"},
        {"all root shares 0",
         {10, 20},
         lines(100, 50, 100, 50, 100, 0, std::vector<double>(10, 0.0)),
         1,
         {},
         {{"2024-10-15", "06:00:00", {40, 35}}},
         true,
         50,
         200,
         0,
         100,
         "50mm",
         "200mm",
         "2024-10-15",
         "06:00:00"},
        {"equal refill lines",
         {10},
         lines(50, 50, 80, 80),
         1,
         {},
         {{"2024-10-15", "06:00:00", {40}}},
         true,
         0,
         0,
         0,
         100,
         "NA",
         "NA",
         "2024-10-15",
         "06:00:00"},
    };
}

}  // namespace

// In the half-to-even cases, a reading of 99.875 leaves 0.125 %, which rounds down to 0.12, while
// 0.375 rounds up to 0.38. With scale 1 or 3, a Sum of 12.5 % gives 0.125 or 0.375 mm, rounded the
// same way. Below Full the negative amount is kept: (30 - 40) x 25 / 100 = -2.5 l.
TEST_F(EnvTest, ReportRowCalculationCases) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    const std::vector<CalcCase> cases = Cases();
    Transaction setup(db);
    for (size_t i = 0; i < cases.size(); ++i) {
        const CalcCase& c = cases[i];
        // Ids offset by the index keep each case's hardware, cultivar, block and profile apart;
        // profiles get 100 + n.
        const int n = int(i) + 10;
        addHardware(db, n, c.sensorDepths);
        if (!c.stages.empty()) addCultivar(db, n, QStringLiteral("cv%1").arg(n), c.stages);
        // Cultivar id 0 leaves the block without a cultivar when a case has no stages.
        addBlock(db, n, QStringLiteral("block %1").arg(n), c.stages.empty() ? 0 : n, c.irrId);
        ProfileSetup p = c.profile;
        p.id = 100 + n;
        p.hardware = n;
        addProfile(db, p, n, c.readingsTable);
        for (const Reading& r : c.readings) addReading(db, p.id, r);
    }

    setup.commit();
    const ReportRows rows = ComputeReportRows(db, kToday);
    // Cases without readings, or even without a readings table, still yield a row.
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const CalcCase& c = cases[i];
        const ReportRow& r = rows[i];
        SCOPED_TRACE(c.name);
        const int n = int(i) + 10;
        EXPECT_EQ(r.ProfileID, 100 + n);  // the links' stored order
        EXPECT_EQ(r.BlockID, n);
        EXPECT_EQ(r.BlockDesc, QStringLiteral("block %1").arg(n));
        EXPECT_EQ(r.CultivarDesc, c.stages.empty() ? QString() : QStringLiteral("cv%1").arg(n));
        EXPECT_NEAR(r.SumPct, c.sumPct, 1e-9);
        EXPECT_NEAR(r.RootPct, c.rootPct, 1e-9);
        // Rounding -0.004 must not leave a negative zero in the stored percentage.
        EXPECT_FALSE(std::signbit(r.SumPct) && r.SumPct == 0) << "negative zero";
        EXPECT_DOUBLE_EQ(r.Full, c.full);
        EXPECT_DOUBLE_EQ(r.Refill, c.refill);
        EXPECT_EQ(r.SumRec, c.sumRec);
        EXPECT_EQ(r.RootRec, c.rootRec);
        // SortKey stays empty until SortReportRows fills it.
        EXPECT_EQ(r.SortKey, QString());
        // The last-reading text is built from the date and time of the reading that was used.
        if (c.lastDate.isEmpty())
            EXPECT_EQ(r.LastReading, QString());
        else
            EXPECT_EQ(r.LastReading,
                      ReadingMomentText(ParseDbDate(c.lastDate), ParseDbTime(c.lastTime)));
    }
    // Units and descriptions of the recommendation unit.
    EXPECT_EQ(rows[0].Unit, QStringLiteral("mm"));
    // Unit id 1 gives the mm suffix and the description millimeters. A null unit gives NA and no
    // suffix, an unknown unit gives an empty description, and a null scale is stored as 0.
    EXPECT_EQ(rows[0].RecDesc, QStringLiteral("millimeters"));
    EXPECT_EQ(rows[7].RecDesc, QStringLiteral("NA"));
    EXPECT_EQ(rows[7].Unit, QString());
    EXPECT_EQ(rows[9].RecDesc, QString());
    EXPECT_DOUBLE_EQ(rows[8].Scale, 0);
    // rows[19] is the case that rounds to 0 from below; its text must be 0, not -0.
    EXPECT_EQ(ToLocalDecimal(rows[19].SumPct), QStringLiteral("0"));
}

TEST_F(EnvTest, ReportRowsDefaultRootsEqualSumAndCommaDecimals) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    addHardware(db, 30, {10, 20, 30, 40});
    addBlock(db, 1, QStringLiteral("A"), 0, 2);
    ProfileSetup p = lines(200, 100, 200, 100, 25);
    p.id = 7;
    p.hardware = 30;
    addProfile(db, p, 1);
    // The four readings sum to 126.75, so Sum is (200 - 126.75) / (200 - 100) = 73.25 %; equal
    // shares make Root the same.
    addReading(db, 7, {"2024-10-01", "10:00:00", {30.5, 31.25, 32, 33}});
    // The comma applies only to the computation and is restored right after, so later tests keep
    // the dot.
    SetDecimalSymbol(QLatin1Char(','));
    const ReportRows rows = ComputeReportRows(db, kToday);
    SetDecimalSymbol(QLatin1Char('.'));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].SumPct, 73.25);
    EXPECT_DOUBLE_EQ(rows[0].RootPct, rows[0].SumPct);
    EXPECT_EQ(rows[0].SumRec, QStringLiteral("18,31l"));  // 73.25 x 25 / 100 = 18.3125
}

TEST(ReportRounding, HalfToEvenOnTheExactValue) {
    struct {
        double x;
        int decimals;
        double expected;
    } cases[] = {
        {0.125, 2, 0.12},  {0.375, 2, 0.38},    {-0.125, 2, -0.12},
        {2.5, 0, 2},       {3.5, 0, 4},         {2.675, 2, 2.67},  // the double lies below the half
        {0.005, 2, 0.01},                                          // the double lies above the half
        {1.0049999, 2, 1}, {12.3456, 2, 12.35}, {-7.777, 2, -7.78},
    };
    // Rounding works on the exact binary value. 2.675 is stored just below the half and goes down,
    // while 0.005 is stored just above and goes up. Exact halves such as 2.5 and 0.125 go to the
    // even digit.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundHalfEven(c.x, c.decimals), c.expected) << c.x;
    // Small negatives that round to zero, and -0.0 itself, come back as positive zero.
    EXPECT_FALSE(std::signbit(RoundHalfEven(-0.004, 2)));
    EXPECT_FALSE(std::signbit(RoundHalfEven(-0.0, 2)));
}

TEST(ReportRounding, RecommendationNumberText) {
    struct {
        double v;
        const char* text;
    } cases[] = {{5, "5"},       {-2.5, "-2.5"},     {0, "0"},      {-0.0, "0"},       {0.1, "0.1"},
                 {0.07, "0.07"}, {1234.5, "1234.5"}, {-0.001, "0"}, {18.3125, "18.31"}};
    // At most two decimals are kept and trailing zeros are dropped, so 18.3125 gives 18.31 and
    // -0.001 gives 0 without a sign.
    for (const auto& c : cases)
        EXPECT_EQ(RecommendationNumberText(c.v), QString::fromLatin1(c.text)) << c.v;
    SetDecimalSymbol(QLatin1Char(','));
    EXPECT_EQ(RecommendationNumberText(-2.5), QStringLiteral("-2,5"));
    SetDecimalSymbol(QLatin1Char('.'));
}

TEST(RootWeighting, ValuesBandsAndOffsets) {
    // 30 x 40 / 100 = 12, and a total of 0 gives 0.
    EXPECT_DOUBLE_EQ(RootWeightedValue(30, 40, 100), 12);
    EXPECT_DOUBLE_EQ(RootWeightedValue(30, 40, 0), 0);

    const std::array<double, 10> reading = {30, 32, 35, 38, 40, 41, 0, 0, 0, 0};
    ProbeGeometry six;
    six.found = true;
    six.depths = {10, 20, 30, 40, 50, 60};

    std::array<double, 10> tens;
    tens.fill(10);
    // Each of the six sensors gets a weight of nz x share / total = 10 x 10 / 100 = 1, so the
    // value equals the plain sum 30 + 32 + 35 + 38 + 40 + 41 = 216.
    EXPECT_NEAR(MakeRootWeighting(six, MakeRootDistribution(tens)).weigh(reading), 216, 1e-9);

    const RootDistribution uneven = MakeRootDistribution({40, 30, 20, 10, 0, 0, 0, 0, 0, 0});
    // nz counts the nonzero shares, so the weighted value is 4 x (0.4 x 30 + 0.3 x 32 + 0.2 x 35 +
    // 0.1 x 38) = 129.6.
    EXPECT_EQ(uneven.nz, 4);
    EXPECT_DOUBLE_EQ(uneven.total, 100);
    EXPECT_NEAR(MakeRootWeighting(six, uneven).weigh(reading), 129.6, 1e-9);

    // An empty distribution has a total of 0 and weighs any reading to 0.
    EXPECT_DOUBLE_EQ(MakeRootWeighting(six, MakeRootDistribution({})).weigh(reading), 0);

    // An offset of 20 cm lifts sensors 1 and 2 out of the soil: sensors 3..6
    // read their own columns with the shares of 10..40 cm.
    ProbeGeometry lifted = six;
    lifted.senFact = -20;
    const RootWeighting w = MakeRootWeighting(lifted, uneven);
    // Only the four sensors left in the soil get terms, and sensor 3 takes the share of the first
    // 10 cm band.
    ASSERT_EQ(w.terms.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(w.terms[j].column, j + 3);
        EXPECT_DOUBLE_EQ(w.terms[j].share, uneven.share[j]);
    }
    EXPECT_NEAR(w.weigh(reading), 4 * (0.4 * 35 + 0.3 * 38 + 0.2 * 40 + 0.1 * 41), 1e-9);

    // A gap at 50 cm: the sensor at 60 cm takes the share of 60 cm.
    ProbeGeometry gap;
    gap.found = true;
    gap.depths = {10, 20, 30, 40, 60};
    const RootWeighting g =
        MakeRootWeighting(gap, MakeRootDistribution({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(g.terms.size(), 5u);
    // A term follows the sensor's depth band, not its position: the fifth sensor, at 60 cm, takes
    // share 6, the sixth in the list.
    EXPECT_EQ(g.terms[4].column, 5);
    EXPECT_DOUBLE_EQ(g.terms[4].share, 6);

    struct {
        int depth, band;
    } bands[] = {{1, 1}, {5, 1}, {10, 1}, {15, 2}, {25, 3}, {60, 6}, {100, 10}, {120, 10}};
    // The band is the depth divided by 10, rounded up and capped at 10: 15 gives 2 and 120 gives
    // 10.
    for (const auto& b : bands) EXPECT_EQ(RootBand(b.depth), b.band) << b.depth;
}

TEST_F(EnvTest, RootWeightingReadFromTheProfile) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    addHardware(db, 30, {10, 20, 30});
    addBlock(db, 1, QStringLiteral("A"), 0, 1);
    // Offset -10 lifts the first sensor out of the soil, so the first term reads column 2.
    ProfileSetup p = lines(0, 0, 0, 0, 1, -10, {50, 50, 0, 0, 0, 0, 0, 0, 0, 0});
    p.id = 3;
    p.hardware = 30;
    addProfile(db, p, 1);
    // A NULL share is read as 0, leaving two nonzero shares of 50 each.
    db.exec(QStringLiteral("UPDATE Profile SET Root_Dist_3 = NULL WHERE Profile_ID = 3"));
    const RootWeighting w = LoadRootWeighting(db, 3);
    EXPECT_EQ(w.nz, 2);
    EXPECT_DOUBLE_EQ(w.total, 100);
    ASSERT_EQ(w.terms.size(), 2u);
    EXPECT_EQ(w.terms[0].column, 2);
    // StoredNumber takes the leading number of a text and gives 0 for a null value.
    EXPECT_DOUBLE_EQ(StoredNumber(QVariant(QStringLiteral("12.5abc"))), 12.5);
    EXPECT_DOUBLE_EQ(StoredNumber(QVariant()), 0);
}
