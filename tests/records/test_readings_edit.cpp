/*
 * Tests editing one reading. LoadReadingForEdit reads the row together with its probe kind's
 * sensor count, ReadingShownTexts turns it into box texts, and SaveEditedReading takes both the
 * shown and the typed texts, so it can tell which boxes changed. The cases show that untouched
 * boxes keep their stored values, including NULL and unrounded rain values. A changed box must
 * parse in the user's decimal form, and an emptied one stores 0. Rain is converted through the
 * block unit's factor. A save can end as Saved, Refused, Duplicate or Missing, and only Saved
 * writes anything.
 */
#include <gtest/gtest.h>

#include "readingedit.h"
#include "test_readings_fixture.h"

using namespace tilm;
using tilmtest::ReadingsTest;

namespace {
// Adds two shortcuts for profile 101 on top of the readings fixture.
class ReadingEditTest : public ReadingsTest {
  protected:
    // Reads one column of one reading straight from the database. The column name is spliced in as
    // text because it cannot be bound as a parameter.
    QVariant stored(qint64 id, const char* column) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM Data_Prof_101 WHERE ID = ?1").arg(QLatin1String(column)),
            {id});
    }
    // Saves the reading with the texts changed by edit.
    template <typename F>
    SaveReadingResult save(qint64 id, F edit) {
        // Loads, derives the shown texts, applies edit to a copy and saves. Keeping shown apart
        // from typed lets the save tell which boxes changed.
        const ReadingForEdit r = LoadReadingForEdit(db, 101, id);
        const ReadingEditTexts shown = ReadingShownTexts(r);
        ReadingEditTexts typed = shown;
        edit(typed);
        return SaveEditedReading(db, r, shown, typed);
    }
};
}  // namespace

TEST_F(ReadingEditTest, EmptyValuesStayEmptyAndChangedBoxesFollowTheBoxRule) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 5);  // 4 sensors
    const qint64 id = addReading(101, QDate(2025, 3, 1), QTime(10, 0), 20, QVariant(), 50);
    // Depth_6 lies beyond the four sensors, so a save must leave 99 in it.
    db.exec(QStringLiteral(
                "UPDATE Data_Prof_101 SET Depth_1 = NULL, Temp_2 = NULL, Temp_Sensor = NULL, "
                "Depth_6 = 99 WHERE ID = ?1"),
            {id});

    const ReadingForEdit r = LoadReadingForEdit(db, 101, id);
    ASSERT_TRUE(r.found);
    // The probe kind with hardware ID 5 has four sensors and is not the mobile kind.
    EXPECT_EQ(r.sensorCount, 4);
    EXPECT_FALSE(r.mobileKind());
    const ReadingEditTexts shown = ReadingShownTexts(r);
    EXPECT_EQ(shown.depth[0], QString());
    // Depth_2 is 20 + 2 = 22. The NULL Depth_1 shows as an empty text, not 0.
    EXPECT_EQ(shown.depth[1], QStringLiteral("22"));
    EXPECT_EQ(shown.rainGauge, QStringLiteral("1"));  // 50 x 0.02

    // Saving untouched keeps every Null.
    EXPECT_EQ(save(id, [](ReadingEditTexts&) {}), SaveReadingResult::Saved);
    EXPECT_TRUE(stored(id, "Depth_1").isNull());
    EXPECT_TRUE(stored(id, "Temp_2").isNull());
    EXPECT_TRUE(stored(id, "Temp_Sensor").isNull());
    // Rain stays 50 rather than being written back from its shown text "1".
    EXPECT_DOUBLE_EQ(stored(id, "Rain_Gauge").toDouble(), 50);

    SetDecimalSymbol(QLatin1Char(','));
    EXPECT_EQ(save(id,
                   [](ReadingEditTexts& t) {
                       t.depth[1] = QString();  // emptied: 0
                       t.depth[2] = QStringLiteral("12,5");
                       // Surrounding spaces are ignored, so " 0 " stores 0 and " 7,25 " stores
                       // 7.25 under the comma symbol.
                       t.depth[3] = QStringLiteral(" 0 ");
                       t.temp[0] = QStringLiteral(" 7,25 ");
                       // With unit 1, the typed 2 is stored as 2 / 0.02 = 100.
                       t.rainGauge = QStringLiteral("2");
                   }),
              SaveReadingResult::Saved);
    EXPECT_DOUBLE_EQ(stored(id, "Depth_2").toDouble(), 0);
    EXPECT_FALSE(stored(id, "Depth_2").isNull());
    EXPECT_DOUBLE_EQ(stored(id, "Depth_3").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(stored(id, "Depth_4").toDouble(), 0);
    EXPECT_DOUBLE_EQ(stored(id, "Temp_1").toDouble(), 7.25);
    EXPECT_DOUBLE_EQ(stored(id, "Rain_Gauge").toDouble(), 100);
    // Beyond the probe kind's sensors and the battery nothing is written.
    EXPECT_DOUBLE_EQ(stored(id, "Depth_6").toDouble(), 99);
    // The battery was inserted as NULL and no box writes it.
    EXPECT_TRUE(stored(id, "Batt_Voltage").isNull());
    SetDecimalSymbol(QLatin1Char('.'));
}

// A changed box holds a complete number in the user's decimal form or the
// save is refused, naming the box, and nothing is written.
TEST_F(ReadingEditTest, TextsThatAreNoNumberAreRefused) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 5);  // 4 sensors
    const qint64 id = addReading(101, QDate(2025, 3, 1), QTime(10, 0), 20, QVariant(), 50);
    // Each case pairs a text that is not a complete number, under the given decimal symbol, with
    // the box it is typed into. An index of -1 marks boxes that are not per sensor.
    const struct {
        char symbol;
        const char* text;
        ReadingBox box;
        int index;
        void (*put)(ReadingEditTexts&, const QString&);
    } cases[] = {
        {'.', "1x.5", ReadingBox::Depth, 2, [](auto& t, const QString& v) { t.depth[2] = v; }},
        {'.', "14,1", ReadingBox::Temp, 3, [](auto& t, const QString& v) { t.temp[3] = v; }},
        {',', "14.1", ReadingBox::TempSensor, -1,
         [](auto& t, const QString& v) { t.tempSensor = v; }},
        {'.', "abc", ReadingBox::RainGauge, -1, [](auto& t, const QString& v) { t.rainGauge = v; }},
        {'.', "7 C", ReadingBox::Depth, 0, [](auto& t, const QString& v) { t.depth[0] = v; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetDecimalSymbol(QLatin1Char(c.symbol));
        const ReadingForEdit r = LoadReadingForEdit(db, 101, id);
        const ReadingEditTexts shown = ReadingShownTexts(r);
        ReadingEditTexts typed = shown;
        typed.depth[1] = QStringLiteral("33");  // a good change that must not be written either
        c.put(typed, QString::fromLatin1(c.text));
        // The refusal names the box and, for per-sensor boxes, the sensor index.
        const ReadingBoxRefusal refusal = CheckEditedReading(r, shown, typed);
        EXPECT_EQ(refusal.box, c.box);
        EXPECT_EQ(refusal.index, c.index);
        EXPECT_EQ(SaveEditedReading(db, r, shown, typed), SaveReadingResult::Refused);
        // Depth_2 keeps 22 even though 33 was typed, so a refusal writes no box at all.
        EXPECT_DOUBLE_EQ(stored(id, "Depth_2").toDouble(), 22);
    }
    SetDecimalSymbol(QLatin1Char('.'));
}

TEST_F(ReadingEditTest, RainGaugeUnits) {
    const struct {
        qint64 unit;
        double raw;
        const char* shown;
        const char* typed;
        double storedAfter;
    } cases[] = {
        {1, 50, "1", "2", 100}, {2, 50, "50", "60", 60}, {3, 50, "0.001", "0.002", 100},
        {4, 50, "2", "3", 75},  {7, 50, "50", "50", 50}, {0, 42.123456789, "42.123456789", "", 0},
    };
    qint64 profile = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        const qint64 block = addBlock(QStringLiteral("B"), c.unit);
        addProfile(block, ++profile, 6);
        const qint64 id = addReading(profile, QDate(2025, 3, 1), QTime(10, 0), 20, 3.9, c.raw);
        const ReadingForEdit r = LoadReadingForEdit(db, profile, id);
        const ReadingEditTexts shown = ReadingShownTexts(r);
        EXPECT_EQ(shown.rainGauge, QString::fromLatin1(c.shown));
        ReadingEditTexts typed = shown;
        typed.rainGauge = QString::fromLatin1(c.typed);
        ASSERT_EQ(SaveEditedReading(db, r, shown, typed), SaveReadingResult::Saved);
        // Each profile holds a single reading, so the query needs no WHERE.
        EXPECT_DOUBLE_EQ(
            db.scalar(QStringLiteral("SELECT Rain_Gauge FROM %1").arg(ReadingsTableName(profile)))
                .toDouble(),
            c.storedAfter);
    }
    // A unit without a factor keeps the raw value when the box is not touched.
    const qint64 block = addBlock(QStringLiteral("B"), 9);
    addProfile(block, 400, 6);
    // The value 0.1 + 0.2 has no short decimal text, and it must be kept bit for bit when the box
    // is untouched.
    const qint64 id = addReading(400, QDate(2025, 3, 1), QTime(10, 0), 20, 3.9, 0.1 + 0.2);
    const ReadingForEdit r = LoadReadingForEdit(db, 400, id);
    ASSERT_EQ(SaveEditedReading(db, r, ReadingShownTexts(r), ReadingShownTexts(r)),
              SaveReadingResult::Saved);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Rain_Gauge FROM Data_Prof_400")).toDouble(),
              0.1 + 0.2);
}

// Hardware ID 1 is the mobile kind with five sensors. Date and time are stored in the database's
// text form, and values that were not edited are written back unchanged.
TEST_F(ReadingEditTest, MobileProbeKindAndDateChange) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 1);  // mobile kind, 5 sensors
    const qint64 id = addReading(101, QDate(2025, 3, 1), QTime(10, 0));
    const ReadingForEdit r = LoadReadingForEdit(db, 101, id);
    EXPECT_TRUE(r.mobileKind());
    EXPECT_EQ(r.sensorCount, 5);
    EXPECT_EQ(save(id,
                   [](ReadingEditTexts& t) {
                       t.date = QDate(2025, 1, 2);
                       t.time = QTime(4, 5, 6);
                   }),
              SaveReadingResult::Saved);
    EXPECT_EQ(stored(id, "Reading_Date").toString(), QStringLiteral("2025-01-02"));
    EXPECT_EQ(stored(id, "Reading_Time").toString(), QStringLiteral("04:05:06"));
    EXPECT_DOUBLE_EQ(stored(id, "Temp_3").toDouble(), 13);  // written back unchanged
}

// Moving a reading onto another reading's date and time returns Duplicate and writes none of the
// edited boxes. Depth_1 keeps 21 = 20 + 1.
TEST_F(ReadingEditTest, DateAndTimeOfAnotherReadingAreRefused) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    addReading(101, QDate(2025, 3, 1), QTime(10, 0));
    const qint64 id = addReading(101, QDate(2025, 3, 1), QTime(11, 0));
    EXPECT_EQ(save(id,
                   [](ReadingEditTexts& t) {
                       t.time = QTime(10, 0);
                       t.depth[0] = QStringLiteral("55");
                   }),
              SaveReadingResult::Duplicate);
    EXPECT_EQ(stored(id, "Reading_Time").toString(), QStringLiteral("11:00:00"));
    EXPECT_DOUBLE_EQ(stored(id, "Depth_1").toDouble(), 21);
    EXPECT_FALSE(DuplicateReadingMessage(QDate(2025, 3, 1), QTime(10, 0)).isEmpty());

    // Its own date and time are no conflict; a deleted reading is reported.
    EXPECT_EQ(save(id, [](ReadingEditTexts&) {}), SaveReadingResult::Saved);
    const ReadingForEdit r = LoadReadingForEdit(db, 101, id);
    // The reading is deleted after it was loaded for editing, so the save finds no row and reports
    // Missing.
    db.exec(QStringLiteral("DELETE FROM Data_Prof_101 WHERE ID = ?1"), {id});
    EXPECT_EQ(SaveEditedReading(db, r, ReadingShownTexts(r), ReadingShownTexts(r)),
              SaveReadingResult::Missing);
}
