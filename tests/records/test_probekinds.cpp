/*
 * Checks the probe kinds stored in Hardware_Type. PackSensorDepths sorts depths ascending and
 * refuses more than ten. SaveProbeKinds writes each kind, adding missing rows, and keeps nothing
 * when any kind fails, while ReadProbeKind reads a kind back. The logger's port number is saved as
 * a setting.
 */
#include <gtest/gtest.h>

#include "probekinds.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

using ProbeKindsDb = tilmtest::EnvTest;

TEST(ProbeKinds, DepthsArePackedAscending) {
    EXPECT_EQ(PackSensorDepths({80, 30}), (std::vector<int>{30, 80}));
    EXPECT_EQ(PackSensorDepths({}), std::vector<int>{});
    EXPECT_EQ(PackSensorDepths({120, 10, 20, 30, 40, 50, 60, 70, 80, 90}).front(), 10);
    // Ten depths are the most a kind holds, so an eleventh throws DbError.
    EXPECT_THROW(PackSensorDepths({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}), DbError);
    EXPECT_EQ(OfferedDepths(3).back(), 100);
    EXPECT_EQ(OfferedDepths(4).size(), 12u);
}

TEST_F(ProbeKindsDb, SaveWritesPackedDepthsAndAddsMissingRows) {
    SqliteDb db;
    db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    // Removing kind 8 makes the save insert its row instead of updating it.
    db.exec(QStringLiteral("DELETE FROM Hardware_Type WHERE Hardware_ID = 8"));
    EXPECT_FALSE(ReadProbeKind(db, 8));
    // Each kind is given as its id, description, active flag and depths. An empty description and
    // an empty depth list are both allowed.
    SaveProbeKinds(
        db, {{4, QStringLiteral("Riva A"), false, {80, 30}}, {8, QStringLiteral(""), true, {}}});

    const auto a = ReadProbeKind(db, 4);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->desc, QStringLiteral("Riva A"));
    EXPECT_FALSE(a->active);
    EXPECT_EQ(a->depths, (std::vector<int>{30, 80}));
    // Depth slots that the packed list does not fill are stored as 0, so with two depths, slots 3,
    // 6 and 10 sum to 0.
    EXPECT_EQ(db.scalar(QStringLiteral(
                            "SELECT SenDepth3 + SenDepth6 + SenDepth10 FROM Hardware_Type WHERE "
                            "Hardware_ID = 4"))
                  .toInt(),
              0);
    const auto b = ReadProbeKind(db, 8);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->active);
    EXPECT_TRUE(b->depths.empty());
    // The other kinds are untouched.
    EXPECT_EQ(ReadProbeKind(db, 1)->depths, (std::vector<int>{10, 20, 30, 40, 50}));

    // Too many depths in one kind: nothing of the save is kept.
    EXPECT_THROW(
        SaveProbeKinds(
            db, {{5, QStringLiteral("X"), true, {10}},
                 {6, QStringLiteral("Y"), true, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}}}),
        DbError);
    // Kind 5 keeps its old description even though it comes before the failing kind in the same
    // save.
    EXPECT_NE(ReadProbeKind(db, 5)->desc, QStringLiteral("X"));
}

TEST_F(ProbeKindsDb, SavedZyvoPort) {
    // With nothing saved, the port is 1. A saved port is stored as text under the product's
    // zyvocomm setting.
    EXPECT_EQ(SavedZyvoPort(), 1);
    SaveZyvoPort(4);
    EXPECT_EQ(SavedZyvoPort(), 4);
    EXPECT_EQ(
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("zyvocomm")),
        QStringLiteral("4"));
}
