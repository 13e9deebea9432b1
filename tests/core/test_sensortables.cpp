/*
 * Builds profiles on a test probe kind inside a fresh season file. It checks how sensor and
 * depth-slot tables follow from the probe's depths and the profile's offset. It also covers block
 * and cultivar lookups, stage selection by date, and rain gauge factors.
 */
#include <gtest/gtest.h>

#include "sensortables.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::EnvTest;

namespace {
// A profile on a probe kind with sensors at the given depths.
void addProfile(SqliteDb& db, qint64 profile, int senFact, const std::vector<int>& depths) {
    // INSERT OR REPLACE keeps a single hardware row with ID 20, so each call rewrites it and every
    // test profile points to it.
    db.exec(QStringLiteral("INSERT OR REPLACE INTO Hardware_Type (Hardware_ID, Hardware_Desc, SenCount) VALUES (20, 'test', ?1)"),
            {int(depths.size())});
    for (size_t k = 0; k < depths.size(); ++k)
        db.exec(QStringLiteral("UPDATE Hardware_Type SET SenDepth%1 = ?1 WHERE Hardware_ID = 20").arg(k + 1), {depths[k]});
    db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, senFact, Hardware_ID) VALUES (?1, ?2, 20)"), {profile, senFact});
}

QStringList labels(const std::vector<SensorEntry>& t) {
    QStringList l;
    for (const SensorEntry& e : t) l << (e.Active ? e.Label : QStringLiteral("-"));
    return l;
}
}  // namespace

TEST_F(EnvTest, SensorTablesWithAndWithoutOffset) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    addProfile(db, 1, -20, {10, 20, 30, 40, 60, 80});
    addProfile(db, 2, 0, {10, 20, 30, 40, 60, 80});
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("SenDepth40"), QStringLiteral("16 inch"));

    SensorTable s;
    LoadSensorTable(s, 1, db);
    ASSERT_EQ(s.size(), 7u);
    // Offset -20 turns the depths 10…80 into -10, 0, 10, 20, 40, 60. The first two are inactive
    // and the rest are labelled by their shifted depth, followed by one trailing inactive entry.
    EXPECT_EQ(labels(s), (QStringList{"-", "-", "10cm", "20cm", "40cm", "60cm", "-"}));
    EXPECT_EQ(s[0].Label, QString());
    // The 40 cm entry takes its unit label from the Units/SenDepth40 setting, while the 10 cm one,
    // with no setting, shows the plain number.
    EXPECT_EQ(s[4].UnitLabel, QStringLiteral("16 inch"));
    EXPECT_EQ(s[2].UnitLabel, QStringLiteral("10"));
    std::vector<int> div;
    // DepthDiv10 keeps the unshifted depth divided by 10.
    for (int i = 0; i < 6; ++i) div.push_back(s[i].DepthDiv10);
    EXPECT_EQ(div, (std::vector<int>{1, 2, 3, 4, 6, 8}));
    EXPECT_EQ(s[6].DepthDiv10, 0);

    DepthSlotTable depthSlots;
    LoadDepthSlotTable(depthSlots, 1, db);
    ASSERT_EQ(depthSlots.size(), 9u);
    // Slots step by 10 cm and are active only where a shifted depth lands, so 30, 50, 70 and 80 cm
    // stay off.
    EXPECT_EQ(labels(depthSlots), (QStringList{"10cm", "20cm", "-", "40cm", "-", "60cm", "-", "-", "-"}));
    EXPECT_EQ(depthSlots[2].Label, QStringLiteral("30cm"));  // inactive depthSlots keep their labels
    EXPECT_EQ(depthSlots[8].Label, QString());

    LoadSensorTable(s, 2, db);
    EXPECT_EQ(labels(s), (QStringList{"10cm", "20cm", "30cm", "40cm", "60cm", "80cm", "-"}));

    // An unknown profile replaces the previous contents of both tables with just the trailing
    // entry.
    LoadSensorTable(s, 99, db);  // no such profile
    EXPECT_EQ(s.size(), 1u);
    LoadDepthSlotTable(depthSlots, 99, db);
    EXPECT_EQ(depthSlots.size(), 1u);
}

TEST_F(EnvTest, ListsDescriptionsStagesAndRainGauge) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    EXPECT_TRUE(ReadBlockList(db).empty());
    db.exec(QStringLiteral("INSERT INTO Block (Block_Desc) VALUES ('North'), ('North')"));
    EXPECT_EQ(ReadBlockList(db).size(), 2u);
    EXPECT_EQ(BlockDescription(db, 1), QStringLiteral("North"));
    EXPECT_EQ(BlockDescription(db, 77), QString());
    EXPECT_EQ(CultivarDescription(db, 0), QString());
    EXPECT_EQ(CultivarDescription(db, 1), QStringLiteral("DEFAULT"));

    const auto stages = LoadCultivarStages(db, 1);
    ASSERT_EQ(stages.size(), 12u);
    // Stages are matched by date. Before the first stage nothing is in force, and long after the
    // last one stage 12 still holds.
    EXPECT_FALSE(StageInForce(stages, QDate(2000, 6, 30)).has_value());
    EXPECT_EQ(StageInForce(stages, QDate(2000, 7, 1))->desc, QStringLiteral("Stage 1"));
    EXPECT_EQ(StageInForce(stages, QDate(2000, 8, 31))->desc, QStringLiteral("Stage 2"));
    EXPECT_EQ(StageInForce(stages, QDate(2030, 1, 1))->desc, QStringLiteral("Stage 12"));

    EXPECT_DOUBLE_EQ(*RainGaugeFactor(1), 0.02);
    EXPECT_DOUBLE_EQ(*RainGaugeFactor(4), 0.04);
    // Gauge types 0 and 5 fall outside the range and have no factor.
    EXPECT_FALSE(RainGaugeFactor(0).has_value());
    EXPECT_FALSE(RainGaugeFactor(5).has_value());
}
