/*
 * Checks CheckDumpStored(), which compares each line a dump wrote with the row stored for its
 * profile and time, and the texts that report the result. The fixture imports one known line for
 * profile 6727 through ImportRanchFiles() and can then overwrite one column, to stand for a wrong
 * store or a hand edit. NotStoredText() begins with one text and ends with another, naming the
 * readings in between. NotStoredDetails() lists every reading.
 */
#include <gtest/gtest.h>

#include "clock.h"
#include "importfixture.h"
#include "mlstrings.h"
#include "ranchimport.h"
#include "ranchstorecheck.h"
#include "readingscsvline.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// A dump's line of profile 6727 at 2024/05/01 10:15: six moistures, six
// temperatures (the unit printed moistures 1-5 and every temperature).
const QByteArray kLine =
    "\"2024/05/01 10:15,6727,35.469,15.211,33.271,23.805,7.544,0,21.5,21.25,20.75,20.5,20.25,"
    "16.208,0\",0\",0\"";
// Bit n-1 of each mask is set when the unit printed sensor n: 0x1f marks moistures 1-5, and 0x3f
// marks all six temperatures.
constexpr unsigned kMoistures = 0x1f, kTemperatures = 0x3f;

class DumpStoreCheckTest : public tilmtest::ImportTest {
  protected:
    // The profile must exist before the import can store its line.
    void SetUp() override {
        ImportTest::SetUp();
        addProfile(6727);
    }
    // Stores the line as the import does, then changes column to value.
    void store(const char* column = nullptr, const QVariant& value = {}) {
        writeFile(QStringLiteral("6727.CSV"), kLine + "\r\n");
        const RanchBatch batch = ImportRanchFiles(
            db, dataFolder(), {DownloadedFile{QStringLiteral("6727"), QStringLiteral("6727.CSV")}});
        // A fatal assertion here returns from store() only; the case that called it still runs its
        // checks.
        ASSERT_EQ(rows(6727), 1);
        ASSERT_TRUE(batch.imported.contains(6727));
        if (column)
            db.exec(QStringLiteral("UPDATE Data_Prof_6727 SET %1 = ?1").arg(QLatin1String(column)),
                    {value});
    }
    // The check passes the same masks, so slots the unit did not print are not compared.
    DumpStoreCheck check() {
        return CheckDumpStored(db, {VdataWrittenLine{6727, kLine, kMoistures, kTemperatures}});
    }
};

}  // namespace

// In "a moisture stored empty", LoadText(2024) stands in for the stored value. "Depth_6" passes
// because bit 5 of kMoistures is clear.
TEST_F(DumpStoreCheckTest, EveryReadingMustBeStoredWithTheUnitsValues) {
    struct Case {
        const char* name;
        bool stored;
        const char* column;  // changed after the import (none: kept)
        QVariant value;      // none: NULL
        bool allStored;
        QString named;  // in the farmer's text
    } cases[] = {
        {"stored as printed", true, nullptr, {}, true, {}},
        {"not stored", false, nullptr, {}, false, LoadText(2020).arg("6727 2024/05/01 10:15")},
        {"a temperature stored as 0", true, "Temp_6", 0, false,
         LoadText(2019).arg(LoadText(2023).arg(6), "0", "16.208")},
        {"a moisture corrected by hand", true, "Depth_2", 15.3, false,
         LoadText(2019).arg(LoadText(2022).arg(2), "15.3", "15.211")},
        {"a moisture stored empty", true, "Depth_1", QVariant(), false,
         LoadText(2019).arg(LoadText(2022).arg(1), LoadText(2024), "35.469")},
        // The unit printed nothing for moisture 6: what the season holds
        // there is no value of the unit's.
        {"a slot the unit did not print", true, "Depth_6", 12.5, true, {}},
        {"the battery, which the unit does not give", true, "Batt_Voltage", 12.6, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so "not stored" finds no row.
        db.exec(QStringLiteral("DELETE FROM Data_Prof_6727"));
        if (c.stored) store(c.column, c.value);
        const DumpStoreCheck result = check();
        EXPECT_EQ(result.allStored(), c.allStored);
        const QString text = NotStoredText(result);
        EXPECT_EQ(text.isEmpty(), c.allStored);
        if (!c.allStored) {
            EXPECT_TRUE(text.startsWith(LoadText(2018))) << text.toStdString();
            EXPECT_TRUE(text.contains(c.named)) << text.toStdString();
            EXPECT_TRUE(text.endsWith(LoadText(2021)));
        }
    }
}

// With PCMetric set to 0, temperatures are stored in Fahrenheit: 16.208 °C × 9/5 + 32 = 61.1744.
// The check converts the unit's value in the same way, so the stored value matches, and the raw
// Celsius value then fails.
TEST_F(DumpStoreCheckTest, TemperaturesAreComparedInTheProgramsUnits) {
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("PCMetric"),
                QStringLiteral("0"));
    store();
    EXPECT_NEAR(db.scalar(QStringLiteral("SELECT Temp_6 FROM Data_Prof_6727")).toDouble(), 61.1744,
                1e-9);
    EXPECT_TRUE(check().allStored());
    db.exec(QStringLiteral("UPDATE Data_Prof_6727 SET Temp_6 = 16.208"));
    EXPECT_FALSE(check().allStored());
}

TEST_F(DumpStoreCheckTest, AReadingLaterThanNowIsKeptForLaterNotMissing) {
    // The clock is set to 10:14, one minute before the line's 10:15. The reading is counted in
    // laterThanNow and is not reported missing, although nothing was stored.
    SetNowForTesting(QDateTime(QDate(2024, 5, 1), QTime(10, 14)));
    const DumpStoreCheck result = check();
    EXPECT_TRUE(result.allStored());
    EXPECT_EQ(result.laterThanNow, 1);
}

// The eight lines are at 11:10 to 11:17, and none is stored. The text gives the count and names
// 11:14 but not 11:15. The details end with 11:17, and their seven line breaks separate the eight
// readings.
TEST_F(DumpStoreCheckTest, ManyReadingsAreCountedNamedFirstAndAllListedInTheDetails) {
    QList<VdataWrittenLine> lines;
    for (int k = 0; k < 8; ++k) {
        QByteArray line = kLine;
        line.replace("10:15", QByteArray("11:") + QByteArray::number(10 + k));
        lines.append({6727, line, kMoistures, kTemperatures});
    }
    const DumpStoreCheck result = CheckDumpStored(db, lines);
    ASSERT_EQ(result.notAsPrinted.size(), 8);
    const QString text = NotStoredText(result);
    EXPECT_TRUE(text.startsWith(LoadText(2017).arg(8)));
    EXPECT_TRUE(text.contains(QStringLiteral("6727 2024/05/01 11:14")));
    EXPECT_FALSE(text.contains(QStringLiteral("6727 2024/05/01 11:15")));
    EXPECT_EQ(NotStoredDetails(result).count(QLatin1Char('\n')), 7);
    EXPECT_TRUE(NotStoredDetails(result).contains(QStringLiteral("6727 2024/05/01 11:17")));
}
