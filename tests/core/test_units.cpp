// Program unit labels and the conversion of stored values between units.
#include <gtest/gtest.h>

#include "progress.h"
#include "schema.h"
#include "sqlitedb.h"
#include "testenv.h"
#include "units.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::CountingProgress;

namespace {

class UnitsTest : public tilmtest::EnvTest {
  protected:
    // Installs the counting sink for this test and keeps the sink that was active before, so each
    // progress call made by the conversion lands in progress and can be counted.
    void SetUp() override {
        m_oldSink = CurrentProgressSink();
        SetProgressSink(&progress);
    }
    // Puts the earlier sink back; otherwise later code would report into this fixture's progress
    // member after the fixture is gone.
    void TearDown() override { SetProgressSink(m_oldSink); }

    // A metric season file with three blocks, profiles 1 and 2 and a
    // profile without a readings table, two days of rain and irrigation.
    QString makeMetricFile() {
        const QString path = env.makeSeasonFile("2024.mdb");
        SqliteDb db;
        db.open(path);
        // Block 13 gives Percep a Block_13 column next to Block_1 and Block_2, so the block
        // columns do not run in an unbroken sequence of ids. Profile 3 gets no readings table
        // below but is still a profile.
        db.execScript(
            "INSERT INTO Block (Block_ID, Block_Desc) VALUES (1, 'A'), (2, 'B'), (13, 'C');"
            "ALTER TABLE Percep ADD COLUMN Block_1 REAL;"
            "ALTER TABLE Percep ADD COLUMN Block_2 REAL;"
            "ALTER TABLE Percep ADD COLUMN Block_13 REAL;"
            "INSERT INTO Profile (Profile_ID, Hardware_ID, URAW, LRAW) VALUES (1, 7, 120, 80), "
            "(2, 5, 60, 40), (3, 5, 0, 0);");
        CreateReadingsTable(db, 1);
        CreateReadingsTable(db, 2);
        // The rows cover edge cases. Temp_1 is NULL and must stay NULL. -40 is where both scales
        // meet, so it converts to itself. Temp_3 of 0 becomes 32. The depth, battery, sensor and
        // gauge values are there for untouched() to show they stay.
        db.execScript(
            "INSERT INTO Data_Prof_1 (Reading_Date, Reading_Time, Depth_1, Temp_1, Temp_10, "
            "Batt_Voltage, Temp_Sensor, Rain_Gauge) VALUES "
            "('2024-08-01', '06:00:00', 30.5, 20, 100, 6.5, 20, 5),"
            "('2024-08-01', '07:00:00', 31.5, NULL, -40, 6.4, 21, 0);"
            "INSERT INTO Data_Prof_2 (Reading_Date, Reading_Time, Temp_3) VALUES "
            "('2024-08-01', '06:00:00', 0);"
            "INSERT INTO Percep (Percep_Date, Rain, Block_1, Block_2, Block_13) VALUES "
            "('2024-08-01', 25, 50, NULL, 75), ('2024-08-02', NULL, NULL, 12.5, NULL);");
        return path;
    }

    // Everything the conversion may touch, as one text.
    static std::string values(const QString& path) {
        // Read-only, so collecting the values can never alter the file being checked.
        SqliteDb db;
        db.open(path, SqliteDb::Mode::ReadOnly);
        QStringList out;
        // ifnull writes N for NULL, so a kept NULL is told apart from a value converted to 0.
        // ORDER BY fixes the row order so the joined text can be compared exactly.
        const char* queries[] = {
            "SELECT group_concat(ifnull(Temp_1, 'N') || ',' || ifnull(Temp_10, 'N'), ';') FROM "
            "(SELECT * FROM Data_Prof_1 ORDER BY ID)",
            "SELECT Temp_3 FROM Data_Prof_2",
            "SELECT group_concat(ifnull(Rain, 'N') || ',' || ifnull(Block_1, 'N') || ',' || "
            "ifnull(Block_2, 'N') || ',' || ifnull(Block_13, 'N'), ';') FROM "
            "(SELECT * FROM Percep ORDER BY Percep_Date)",
            "SELECT Value FROM Settings WHERE Setting = 'Metric'"};
        for (const char* q : queries) out << db.scalar(q).toString();
        return out.join(" | ").toStdString();
    }

    // Values never converted.
    static QString untouched(const QString& path) {
        SqliteDb db;
        db.open(path, SqliteDb::Mode::ReadOnly);
        // Joins every column the conversion must leave alone, readings before the slash and the
        // profiles' URAW and LRAW after it, so one string comparison covers them all.
        return db.scalar(
                     "SELECT group_concat(Depth_1 || ',' || Batt_Voltage || ',' || Temp_Sensor || "
                     "',' || Rain_Gauge, ';') FROM Data_Prof_1")
                   .toString() +
               "/" +
               db.scalar("SELECT group_concat(URAW || ',' || LRAW, ';') FROM Profile").toString();
    }

    CountingProgress progress;

  private:
    ProgressSink* m_oldSink = nullptr;
};

// Rows are joined by semicolons and the four queries by bars; the last field is the file's Metric
// setting.
const std::string kMetricValues = "20.0,100.0;N,-40.0 | 0 | 25.0,50.0,N,75.0;N,N,12.5,N | 1";
// Worked from kMetricValues: 20 gives 20*9/5+32 = 68, 100 gives 212, -40 stays -40 and 0 gives 32.
// Rain and irrigation are divided by 25, so 25 gives 1.0 and 12.5 gives 0.5. N stays N and the
// Metric row turns to 0.
const std::string kImperialValues = "68.0,212.0;N,-40.0 | 32 | 1.0,2.0,N,3.0;N,N,0.5,N | 0";

}  // namespace

TEST_F(UnitsTest, ConvertsBothWaysAndKeepsNulls) {
    const QString path = makeMetricFile();
    const QString fixed = untouched(path);
    // ASSERT stops the test if the fixture itself does not match the expected text.
    ASSERT_EQ(values(path), kMetricValues);

    // The program's units come first and the units the caller believes the file holds come second,
    // as in the Case struct below; this pair converts the metric file to imperial.
    EXPECT_TRUE(ConvertStoredUnits(kImperialUnits, kMetricUnits, path));
    EXPECT_EQ(values(path), kImperialValues);
    EXPECT_EQ(untouched(path), fixed);
    // One step per profile and one for the rain table.
    EXPECT_EQ(progress.steps, 4);
    EXPECT_EQ(progress.stepped, 4);
    // The progress display is hidden once at the end of the run.
    EXPECT_EQ(progress.hidden, 1);

    // Converting back must give the metric text exactly, which these values allow because each one
    // converts both ways without rounding.
    EXPECT_TRUE(ConvertStoredUnits(kMetricUnits, kImperialUnits, path));
    EXPECT_EQ(values(path), kMetricValues);
    EXPECT_EQ(untouched(path), fixed);
}

TEST_F(UnitsTest, NeverConvertsTwiceOrWithoutCause) {
    const QString path = makeMetricFile();
    struct Case {
        const char* name;
        int program, database;
    };
    // Each case must return false and leave every value and the Metric row as they were.
    const Case nothing[] = {
        {"equal flags", 1, 1},
        {"not a unit pair", 2, 1},
        {"not a unit pair either", 0, 5},
        // The file states metric: a caller that believes it imperial converts nothing.
        {"stale database flag", 1, 0},
    };
    for (const Case& c : nothing) {
        EXPECT_FALSE(ConvertStoredUnits(c.program, c.database, path)) << c.name;
        EXPECT_EQ(values(path), kMetricValues) << c.name;
    }
    EXPECT_TRUE(ConvertStoredUnits(kImperialUnits, kMetricUnits, path));
    // Same pair again, but the file's Metric row now states imperial, so the call refuses and no
    // value is converted twice.
    EXPECT_FALSE(ConvertStoredUnits(kImperialUnits, kMetricUnits, path));
    EXPECT_EQ(values(path), kImperialValues);
}

// A failure after the readings were converted leaves every value and the
// unit row as they were.
TEST_F(UnitsTest, FailureMidwayChangesNothing) {
    const QString path = makeMetricFile();
    {
        SqliteDb db;
        db.open(path);
        // The trigger aborts any update of Percep, which comes after the readings tables, so a
        // partial change would show up in values().
        db.exec(
            "CREATE TRIGGER refuse BEFORE UPDATE ON Percep BEGIN SELECT RAISE(ABORT, 'disk "
            "trouble'); END");
    }
    EXPECT_THROW(ConvertStoredUnits(kImperialUnits, kMetricUnits, path), DbError);
    // The metric text is unchanged, so the updates already made to the readings were undone along
    // with the rest.
    EXPECT_EQ(values(path), kMetricValues);
    // The progress display is hidden even though the conversion threw.
    EXPECT_EQ(progress.hidden, 1);
}

TEST_F(UnitsTest, FileWithoutProfilesOrBlocks) {
    const QString path = env.makeSeasonFile("2024.mdb");
    {
        SqliteDb db;
        db.open(path);
        db.exec("INSERT INTO Percep (Percep_Date, Rain) VALUES ('2024-08-01', 50)");
    }
    EXPECT_TRUE(ConvertStoredUnits(kImperialUnits, kMetricUnits, path));
    SqliteDb db;
    db.open(path);
    // 50 divided by 25 gives 2.0.
    EXPECT_EQ(db.scalar("SELECT Rain FROM Percep").toDouble(), 2.0);
    EXPECT_EQ(db.scalar("SELECT Value FROM Settings WHERE Setting = 'Metric'").toString(), "0");
    // With no profiles, the rain table is the only step.
    EXPECT_EQ(progress.steps, 1);
}

TEST_F(UnitsTest, UnitLabels) {
    const QString section = "Units";
    auto label = [&](const QString& key) {
        return GetSetting(SettingsRoot::AppTitle, section, key, "<none>");
    };
    // Not set: nothing is written.
    SetUnitLabels();
    EXPECT_EQ(label("DistUnit"), "<none>");

    // SetUnitLabels reads PCMetric from the Settings section and writes its labels to the Units
    // section of the same root.
    SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "1");
    SetUnitLabels();
    EXPECT_EQ(label("DistUnit"), "[mm]");
    EXPECT_EQ(label("TempUnit"), "[C]");
    EXPECT_EQ(label("TempDispPre"), "Deg");
    EXPECT_EQ(label("TempDispPost"), "C");
    EXPECT_EQ(label("SenDepth0"), "0 cm");
    EXPECT_EQ(label("SenDepth40"), "40 cm");
    EXPECT_EQ(label("SenDepth120"), "120 cm");

    SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "0");
    SetUnitLabels();
    EXPECT_EQ(label("DistUnit"), "[inch]");
    EXPECT_EQ(label("TempUnit"), "[F]");
    EXPECT_EQ(label("TempDispPre"), "Fah");
    EXPECT_EQ(label("TempDispPost"), "F");
    // Imperial sensor depths are the centimetre depth divided by 2.5: 10 gives 4", 40 gives 16"
    // and 120 gives 48".
    EXPECT_EQ(label("SenDepth0"), "0\"");
    EXPECT_EQ(label("SenDepth10"), "4\"");
    EXPECT_EQ(label("SenDepth40"), "16\"");
    EXPECT_EQ(label("SenDepth120"), "48\"");

    // Any other value leaves the labels as they are.
    SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "3");
    SetUnitLabels();
    EXPECT_EQ(label("DistUnit"), "[inch]");
}
