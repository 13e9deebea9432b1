/*
 * Tests the readings grid and the helpers around it, using a season file built by the fixture. It
 * covers how ReadingsModel loads a period, how the period end is chosen and stepped, the battery
 * and old-data warnings, the column layout and cell text, rain-gauge unit factors, copying and
 * deleting selected rows, refreshing one row, and paging through large tables while the table
 * changes underneath. The model is filled by LoadReadings and then read through index().data(),
 * headerData, rowTexts and copyText. Later sections check that ReadingNumberText agrees with
 * ToLocalDecimal, and that ReadingIdList keeps row-to-ID order through removals.
 */
#include <gtest/gtest.h>

#include "mlstrings.h"
#include "readingids.h"
#include "readings.h"
#include "readingsgrid.h"
#include "readingsmodel.h"
#include "test_readings_fixture.h"
#include "units.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::ReadingsTest;

namespace {
// Gathers the display text of column c for every row, top to bottom, so a test can compare a whole
// column and its order at once.
QStringList column(const ReadingsModel& m, int c) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.index(r, c).data().toString();
    return out;
}
}  // namespace

// Checks that a period includes both of its edge days, skips the days just outside it, and sorts
// rows by date then time rather than by storage order.
TEST_F(ReadingsTest, PeriodHoldsBothEdgeDaysInDateAndTimeOrder) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    const QDate to(2025, 3, 10);
    const QDate from = PeriodStart(to, 7);
    // A period of 7 days ending on to starts 6 days earlier, so the end day counts as one of the
    // seven.
    EXPECT_EQ(from, QDate(2025, 3, 4));
    addReading(101, from.addDays(-1), QTime(23, 59, 59), 1);
    addReading(101, from, QTime(0, 0, 0), 2);
    addReading(101, to, QTime(23, 59, 59), 4);  // stored before the earlier time of the same day
    addReading(101, to, QTime(8, 0, 0), 3);
    addReading(101, to.addDays(1), QTime(0, 0, 0), 5);

    ReadingsModel m;
    // Of the five readings, the one at 23:59:59 on the day before from and the one at 00:00 on the
    // day after to fall outside the period.
    EXPECT_EQ(m.LoadReadings(db, 101, block, from, to), 3);
    EXPECT_EQ(column(m, 2), (QStringList{"3", "4", "5"}));  // Depth_1 = d + 1
    EXPECT_EQ(column(m, 1), (QStringList{"00:00:00", "08:00:00", "23:59:59"}));

    // A period of one day is that day alone.
    EXPECT_EQ(m.LoadReadings(db, 101, block, PeriodStart(to, 1), to), 2);
    // An empty period leaves the header only.
    EXPECT_EQ(m.LoadReadings(db, 101, block, QDate(2025, 1, 1), QDate(2025, 1, 31)), 0);
    // The columns stay even with no rows: 2 for date and time, 6 depths, the depth factor, 6
    // temperatures, then battery, raw value and rain gauge, which is 2 + 6 + 1 + 6 + 3 = 18.
    EXPECT_EQ(m.columnCount(), 18);
}

// Checks the first and last reading dates of a profile, and how the period end is clamped to them
// and stepped across them.
TEST_F(ReadingsTest, PeriodEndStaysWithinTheData) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    addProfile(block, 102, 6);
    const QDate today = Today();

    // With no readings, both bounds fall back to today and the empty flag is set.
    ReadingDateBounds empty = ReadReadingDateBounds(db, 101, today);
    EXPECT_TRUE(empty.empty);
    EXPECT_EQ(empty.first, today);
    EXPECT_EQ(empty.last, today);
    EXPECT_EQ(InitialPeriodEnd(empty, today), today);

    addReading(101, QDate(2025, 2, 1), QTime(10, 0));
    addReading(101, QDate(2025, 2, 20), QTime(10, 0));
    const ReadingDateBounds b = ReadReadingDateBounds(db, 101, today);
    EXPECT_EQ(b.first, QDate(2025, 2, 1));
    EXPECT_EQ(b.last, QDate(2025, 2, 20));
    // When the last reading date is not after today, the initial end is that last date.
    EXPECT_EQ(InitialPeriodEnd(b, today), QDate(2025, 2, 20));

    addReading(102, today.addDays(3), QTime(10, 0));  // dated after today
    // When the last date lies after today, the initial end is capped at today.
    EXPECT_EQ(InitialPeriodEnd(ReadReadingDateBounds(db, 102, today), today), today);

    // ReloadPeriodEnd clamps a requested end into the range from first to last. A day past last
    // becomes last, a day before first becomes first, and a day inside the range stays as it is.
    EXPECT_EQ(ReloadPeriodEnd(QDate(2025, 2, 21), b), QDate(2025, 2, 20));
    EXPECT_EQ(ReloadPeriodEnd(QDate(2025, 2, 1), b), QDate(2025, 2, 1));
    EXPECT_EQ(ReloadPeriodEnd(QDate(2025, 1, 5), b), QDate(2025, 2, 1));
    EXPECT_EQ(ReloadPeriodEnd(QDate(2025, 2, 10), b), QDate(2025, 2, 10));

    // At a bound there is no step further. One day inside a bound, a step lands on the bound
    // itself.
    EXPECT_FALSE(LeftPeriodEnd(QDate(2025, 2, 1), b).has_value());
    EXPECT_EQ(LeftPeriodEnd(QDate(2025, 2, 2), b), QDate(2025, 2, 1));
    EXPECT_FALSE(RightPeriodEnd(QDate(2025, 2, 20), b).has_value());
    EXPECT_EQ(RightPeriodEnd(QDate(2025, 2, 19), b), QDate(2025, 2, 20));
}

// The battery warning looks only at the newest reading, and only at voltages strictly below the
// threshold. The threshold comes from a product setting.
TEST_F(ReadingsTest, BatteryAndOldDataWarnings) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);  // fixed probe kind
    addProfile(block, 102, 2);  // mobile probe kind
    EXPECT_DOUBLE_EQ(MinBattWarningThreshold(), 3.5);
    EXPECT_FALSE(LowBatteryWarning(db, 101, 3.5));  // no readings

    // The newest reading is the latest time of the latest date.
    addReading(101, QDate(2025, 3, 1), QTime(23, 0), 20, 3.0);
    addReading(101, QDate(2025, 3, 2), QTime(6, 0), 20, 3.0);
    // This reading is the newest even though the 08:00 reading is stored after it, so its 3.4
    // decides the warning rather than the 3.9.
    const qint64 newest = addReading(101, QDate(2025, 3, 2), QTime(9, 0), 20, 3.4);
    addReading(101, QDate(2025, 3, 2), QTime(8, 0), 20, 3.9);
    EXPECT_TRUE(LowBatteryWarning(db, 101, 3.5));
    const struct {
        QVariant volts;
        bool warn;
    } cases[] = {{3.5, false}, {3.49, true}, {QVariant(), false}, {4.1, false}};
    for (const auto& c : cases) {
        // Only the newest reading is rewritten each time, so each case alone decides the result.
        db.exec(QStringLiteral("UPDATE Data_Prof_101 SET Batt_Voltage = ?1 WHERE ID = ?2"),
                {c.volts, newest});
        EXPECT_EQ(LowBatteryWarning(db, 101, 3.5), c.warn) << c.volts.toString().toStdString();
    }
    // On the mobile probe kind, even 0.0 volts raises no warning.
    addReading(102, QDate(2025, 3, 2), QTime(9, 0), 20, 0.0);
    EXPECT_FALSE(LowBatteryWarning(db, 102, 3.5));

    // The changed setting is seen by the very next call, with no restart.
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("MinBattWarning"),
                QStringLiteral("3.8"));
    EXPECT_DOUBLE_EQ(MinBattWarningThreshold(), 3.8);

    // Data 14 days old gives no warning and 15 days old does. A date 15 days in the future also
    // warns, and today does not.
    const QDate today(2025, 3, 15);
    EXPECT_FALSE(OldDataWarning(today.addDays(-14), today));
    EXPECT_TRUE(OldDataWarning(today.addDays(-15), today));
    EXPECT_TRUE(OldDataWarning(today.addDays(15), today));
    EXPECT_FALSE(OldDataWarning(today, today));
}

// SenDepth20 replaces the header of the 20 depth, and TempDispPre is put in front of each
// temperature header.
TEST_F(ReadingsTest, GridColumnsHeadersAndCells) {
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("SenDepth20"),
                QStringLiteral("8\""));
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("TempDispPre"),
                QStringLiteral("T"));
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    // With d = 22.5, depths show 23.5 to 26.5, temperatures 11 to 14, the raw value 7, and rain
    // 100 × 0.02 = 2. The battery is NULL and shows empty.
    addProfile(block, 101, 5, -10);  // 4 sensors at 10, 20, 30, 40
    addReading(101, QDate(2025, 3, 1), QTime(10, 0), 22.5, QVariant(), 100);
    // A NULL depth shows as an empty cell, not 0.
    db.exec(QStringLiteral("UPDATE Data_Prof_101 SET Depth_2 = NULL"));

    ReadingsModel m;
    ASSERT_EQ(m.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 1)), 1);
    QStringList headers;
    // Four sensors give 2 + 4 + 1 + 4 + 3 = 14 columns.
    for (int c = 0; c < m.columnCount(); ++c) headers << m.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
              (QStringList{"Date", "Time", "10", "8\"", "30", "40", "Depth Fact", "T 10", "T 8\"",
                           "T 30", "T 40", "Batt [V]", "Sensor Raw Value", "RainGauge (mm)"}));
    EXPECT_EQ(m.rowTexts(0).mid(1), (QStringList{"10:00:00", "23.5", "", "25.5", "26.5", "-10",
                                                 "11", "12", "13", "14", "", "7", "2"}));
    // IdRole on a row's cell yields that row's reading ID, and the first reading inserted has ID
    // 1.
    EXPECT_EQ(m.index(0, 0).data(ReadingsModel::IdRole).toLongLong(), 1);

    // The decimal symbol is applied when a cell is read, so the loaded model shows commas without
    // a reload.
    SetDecimalSymbol(QLatin1Char(','));
    EXPECT_EQ(m.index(0, 2).data().toString(), QStringLiteral("23,5"));

    // A probe kind whose row is gone shows the six columns that need no sensor.
    db.exec(QStringLiteral("UPDATE Profile SET Hardware_ID = 99 WHERE Profile_ID = 101"));
    // The layout is fixed at load time, so a reload is needed before the changed probe kind takes
    // effect.
    m.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 1));
    EXPECT_EQ(m.columnCount(), 6);
    // The six columns are Date, Time, Depth Fact, Batt, Sensor Raw Value and RainGauge.
    EXPECT_EQ(m.rowTexts(0).mid(1), (QStringList{"10:00:00", "-10", "", "7", "2"}));
}

// Imperial program units show a millimetre gauge in inches; the other units
// stay as their block gives them.
TEST_F(ReadingsTest, RainGaugeFactorsPerUnitBothWays) {
    // Units 5 and 0 have no factor. They show 0 with an empty unit label and have no inverse. The
    // imperial case turns unit 1's 100 into 0.08 inch.
    const struct {
        qint64 unit;
        bool imperial;
        double raw, shown;
        QString header;
    } cases[] = {{1, false, 100, 2, "RainGauge (mm)"},     {2, false, 100, 100, "RainGauge (l)"},
                 {3, false, 100, 0.002, "RainGauge (m3)"}, {4, false, 100, 4, "RainGauge (\")"},
                 {5, false, 100, 0, "RainGauge ()"},       {0, false, 100, 0, "RainGauge ()"},
                 {1, true, 100, 0.08, "RainGauge (inch)"}, {2, true, 100, 100, "RainGauge (l)"},
                 {4, true, 100, 4, "RainGauge (\")"}};
    // Each case gets its own block and profile, so its unit does not mix with earlier cases.
    qint64 profile = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << (c.imperial ? " imperial" : " metric"));
        SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("PCMetric"),
                    c.imperial ? QStringLiteral("0") : QStringLiteral("1"));
        // Called after each change of PCMetric, so the labels follow the new setting.
        SetUnitLabels();
        const qint64 block = addBlock(QStringLiteral("B"), c.unit);
        addProfile(block, ++profile, 6);
        addReading(profile, QDate(2025, 3, 1), QTime(10, 0), 20, 3.9, c.raw);
        ReadingsModel m;
        m.LoadReadings(db, profile, block, QDate(2025, 3, 1), QDate(2025, 3, 1));
        EXPECT_EQ(m.headerData(m.layout().rainColumn(), Qt::Horizontal).toString(), c.header);
        // The cell text must equal the local decimal form of the shown value.
        EXPECT_EQ(m.index(0, m.layout().rainColumn()).data().toString(), ToLocalDecimal(c.shown));
        const BlockRainUnit& u = m.layout().rain;
        EXPECT_DOUBLE_EQ(RainGaugeShown(u, c.raw), c.shown);
        // RainGaugeRaw inverts the display factor. Where the factor gives 0, there is nothing to
        // divide by and no value comes back.
        if (c.shown != 0)
            EXPECT_DOUBLE_EQ(*RainGaugeRaw(u, c.shown), c.raw);
        else
            EXPECT_FALSE(RainGaugeRaw(u, 1).has_value());
    }
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("PCMetric"),
                QStringLiteral("1"));
    SetUnitLabels();
    // Called with a unit ID directly: unit 4 turns 100 into 4, a factor of 0.04, so 3 shown maps
    // back to 3 / 0.04 = 75.
    EXPECT_DOUBLE_EQ(*RainGaugeRaw(1, 2), 100);
    EXPECT_DOUBLE_EQ(*RainGaugeRaw(4, 3), 75);
}

// Copied text always uses a dot and carries a header line. A selection gives the same text
// whichever way it was made.
TEST_F(ReadingsTest, CopyTextOfASelectionInEitherDirection) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 4);  // 2 sensors: 10 columns
    for (int i = 0; i < 4; ++i) addReading(101, QDate(2025, 3, 1 + i), QTime(6, 30), 20.25 + i);
    ReadingsModel m;
    m.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 4));
    SetDecimalSymbol(QLatin1Char(','));
    // Row 1 has d = 21.25, so Depth_1 shows 22.25 with the comma symbol, while the copy below
    // still writes 22.25.
    ASSERT_EQ(m.index(1, 2).data().toString(), QStringLiteral("22,25"));

    // Note the leading space on the temperature headers " 10" and " 20".
    const QString head = QStringLiteral(
        "Date\tTime\t10\t20\tDepth Fact\t 10\t 20\tBatt [V]\tSensor Raw Value\tRainGauge (mm)\r\n");
    // The date text is taken from the model itself, so the expected text does not depend on the
    // date format.
    const auto line = [&](int row, const char* values) {
        return m.index(row, 0).data().toString() + QStringLiteral("\t06:30:00\t") +
               QString::fromLatin1(values) + QStringLiteral("\r\n");
    };
    // The values are Depth_1, Depth_2, the depth factor 0, temperatures 11 and 12, battery 3.9,
    // raw value 7 and rain 0.
    const QString expected = head + line(1, "22.25\t23.25\t0\t11\t12\t3.9\t7\t0") +
                             line(2, "23.25\t24.25\t0\t11\t12\t3.9\t7\t0");
    EXPECT_EQ(m.copyText(1, 2), expected);
    EXPECT_EQ(m.copyText(2, 1), expected);  // a selection made upwards
    // With headers and no rows, the copy is the header line alone.
    EXPECT_EQ(ReadingsCopyText({"A", "B"}, {}), QStringLiteral("A\tB\r\n"));
}

// Deleting rows removes exactly those readings from the database, and the model closes the gap
// while the other rows keep their texts.
TEST_F(ReadingsTest, DeleteRemovesExactlyTheSelectedRows) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    for (int i = 0; i < 8; ++i) addReading(101, QDate(2025, 3, 1), QTime(i, 0), i);
    addReading(101, QDate(2025, 2, 1), QTime(0, 0), 50);  // outside the period

    for (const bool upwards : {false, true}) {
        SCOPED_TRACE(upwards);
        ReadingsModel m;
        m.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 1));
        const int before = m.rowCount();
        // The time texts of rows 0 and 3 must end up as rows 0 and 1 once rows 1 and 2 are gone.
        const QStringList kept = QStringList{m.rowTexts(0)[1], m.rowTexts(3)[1]};
        // Rows 1 and 2 of the grid.
        if (upwards)
            m.DeleteReadingRows(2, 1);
        else
            m.DeleteReadingRows(1, 2);
        EXPECT_EQ(m.rowCount(), before - 2);
        EXPECT_EQ(m.rowTexts(0)[1], kept[0]);
        EXPECT_EQ(m.rowTexts(1)[1], kept[1]);
    }
    ReadingsModel after;
    after.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 1));
    // The first pass deletes 01:00 and 02:00. The second pass runs on a fresh load and deletes
    // 03:00 and 04:00, which leaves 00:00, 05:00, 06:00 and 07:00.
    EXPECT_EQ(column(after, 1), (QStringList{"00:00:00", "05:00:00", "06:00:00", "07:00:00"}));

    ReadingsModel m;
    m.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 1));
    m.DeleteReadingRows(0, m.rowCount() - 1);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 18);  // the header stays
    // Calling this on a model with no rows must not touch the database.
    m.DeleteReadingRows(0, 0);       // nothing left to delete
    EXPECT_EQ(count(101), 1);        // the reading outside the period
}

// The trigger aborts only the delete of b. The thrown DbError must come with the delete of a
// undone, so both rows remain.
TEST_F(ReadingsTest, DeleteRunsInOneTransaction) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    const qint64 a = addReading(101, QDate(2025, 3, 1), QTime(1, 0));
    const qint64 b = addReading(101, QDate(2025, 3, 1), QTime(2, 0));
    // A trigger makes the second delete fail: the first must be rolled back.
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Data_Prof_101 WHEN old.ID = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(b));
    EXPECT_THROW(DeleteReadings(db, 101, {a, b}), DbError);
    EXPECT_EQ(count(101), 2);
}

// After its reading is changed in the database, a refreshed row shows the new values in its old
// place. Only the next load drops it from the period.
TEST_F(ReadingsTest, ARefreshedRowStaysInPlaceUntilTheNextLoad) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    const qint64 first = addReading(101, QDate(2025, 3, 1), QTime(10, 0));
    addReading(101, QDate(2025, 3, 1), QTime(11, 0));
    ReadingsModel m;
    ASSERT_EQ(m.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 1)), 2);
    (void)m.index(0, 0).data();  // the page is read
    db.exec(QStringLiteral("UPDATE Data_Prof_101 SET Reading_Date = '2025-02-01', Reading_Time = "
                           "'23:00:00', Depth_1 = 5 WHERE ID = ?1"),
            {first});
    m.RefreshReadingRow(0);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.readingId(0), first);
    // The expected date goes through ReadingDateText, so it follows the grid's own date format.
    EXPECT_EQ(m.index(0, 0).data().toString(), ReadingDateText(QStringLiteral("2025-02-01")));
    EXPECT_EQ(m.index(0, 1).data().toString(), QStringLiteral("23:00:00"));
    EXPECT_EQ(m.index(0, 2).data().toString(), QStringLiteral("5"));
    EXPECT_EQ(m.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 1)), 1);
}

// Once the readings table is gone, data() returns an invalid QVariant, while copyText throws
// DbError.
TEST_F(ReadingsTest, RowsThatCannotBeReadShowEmptyCells) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    addReading(101, QDate(2025, 3, 1), QTime(10, 0));
    ReadingsModel m;
    ASSERT_EQ(m.LoadReadings(db, 101, block, QDate(2025, 3, 1), QDate(2025, 3, 1)), 1);
    db.exec(QStringLiteral("DROP TABLE Data_Prof_101"));
    // A view painting the grid gets empty cells; a copy reports the failure.
    EXPECT_FALSE(m.index(0, 2).data().isValid());
    EXPECT_THROW(m.copyText(0, 0), DbError);
}

// A grid spanning several pages must show each row with its own reading after deletes and inserts
// made since the load. Reading must not leave a statement open.
TEST_F(ReadingsTest, PagesKeepEachRowWithItsReadingWhateverTheTableDoes) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    // Readings stored out of order over several pages: the one at moment j
    // has Depth_1 = j + 1.
    const int n = 3 * ReadingsModel::kPageSize + 17;
    const QDateTime start(QDate(2025, 3, 1), QTime(0, 0));
    const auto moment = [&](int j) { return start.addSecs(qint64(j) * 900); };
    {
        // One transaction for all n inserts keeps the setup fast.
        Transaction t(db);
        for (int i = 0; i < n; ++i) {
            // i × 7919 mod n scatters the order in which moments are stored. Because 7919 is
            // prime, each j occurs once unless n is a multiple of it.
            const int j = int(qint64(i) * 7919 % n);
            addReading(101, moment(j).date(), moment(j).time(), j);
        }
        t.commit();
    }
    const auto depthOf = [](int j) { return QString::number(j + 1); };

    const struct {
        const char* change;
        int deleted;  // the row whose reading is gone, -1 for none
        int insertedAfter;
    } cases[] = {{"none", -1, -1},
                 {"a reading deleted since the opening", ReadingsModel::kPageSize + 44, -1},
                 {"the first reading of a page deleted", 2 * ReadingsModel::kPageSize, -1},
                 {"a reading added between two rows", -1, ReadingsModel::kPageSize + 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ReadingsModel m;
        // The period runs to moment(n)'s date, so all n moments fall inside it.
        ASSERT_EQ(m.LoadReadings(db, 101, block, start.date(), moment(n).date()), n);
        if (c.deleted >= 0)
            db.exec(QStringLiteral("DELETE FROM Data_Prof_101 WHERE ID = ?1"),
                    {m.readingId(c.deleted)});
        qint64 added = 0;
        if (c.insertedAfter >= 0)
            added = addReading(101, moment(c.insertedAfter).date(),
                               moment(c.insertedAfter).time().addSecs(60), 5000);
        // A jump into the middle first, then every row from the top.
        (void)m.index(2 * ReadingsModel::kPageSize + 3, 2).data();
        for (int r = 0; r < n; ++r) {
            const QVariant depth = m.index(r, 2).data();
            // The row of a deleted reading reads as invalid. The rows after it do not move up.
            if (r == c.deleted) {
                EXPECT_FALSE(depth.isValid());
                continue;
            }
            // Every other row still shows depth r + 1 at moment r, so the added reading never
            // appears and nothing shifts.
            ASSERT_EQ(depth.toString(), depthOf(r)) << r;
            ASSERT_EQ(m.index(r, 1).data().toString(), moment(r).time().toString("HH:mm:ss"));
        }
        // Reading the pages left no read open: another connection writes.
        SqliteDb other;
        other.open(path);
        EXPECT_EQ(other.exec(QStringLiteral("UPDATE Data_Prof_101 SET Rain_Gauge = 1")), n - (c.deleted >= 0) + (added != 0));
        // Put the table back for the next case.
        if (added) db.exec(QStringLiteral("DELETE FROM Data_Prof_101 WHERE ID = ?1"), {added});
        // The deleted reading is inserted again with its own moment and depth, under a new ID.
        if (c.deleted >= 0) {
            const int j = c.deleted;
            addReading(101, moment(j).date(), moment(j).time(), j);
        }
    }
}

// ReadingNumberText must give exactly the text of ToLocalDecimal for both decimal symbols. The
// values include signed zero, subnormals, large magnitudes and results of binary rounding such as
// 0.1 + 0.2.
TEST(ReadingsCells, NumberTextMatchesTheDecimalConversion) {
    const double values[] = {0,
                             -0.0,
                             23.5,
                             -23.5,
                             1 + 1.0 / 32768,
                             0.1 + 0.2,
                             2e-5,
                             1e15,
                             1e21,
                             12345678901234.5,
                             -1234567890123.25,
                             3.9,
                             100 * 0.02,
                             -732246711974934.5,
                             99999999999999.95,
                             5e-324,
                             4.6670655158607e-310,
                             123456789012345,
                             999999999999999,
                             1e14,
                             1e-4,
                             1.2345e-5,
                             -0.000123,
                             20.1,
                             0.02 * 37,
                             2.0 / 3,
                             1234.5678e9};
    for (const QChar symbol : {QLatin1Char('.'), QLatin1Char(',')}) {
        SetDecimalSymbol(symbol);
        for (double v : values) EXPECT_EQ(ReadingNumberText(v), ToLocalDecimal(QVariant(v))) << v;
    }
    // The symbol is set back, so the empty check below and later tests see a dot.
    SetDecimalSymbol(QLatin1Char('.'));
    // An empty optional gives an empty string.
    EXPECT_EQ(ReadingNumberText(std::optional<double>()), QString());
}

// The list mixes ascending runs, single IDs and a descending run. Each removal range is applied to
// the list and to a plain vector, and the two must agree row by row.
TEST(ReadingIds, RowsKeepTheirIdsThroughRemovals) {
    // Runs of consecutive IDs, single IDs and IDs going down.
    const std::vector<qint64> start = {1, 2, 3, 10, 11, 12, 7, 8, 20, 19, 18, 4};
    const struct {
        int first, last;
    } removals[] = {{0, 0}, {11, 11}, {1, 1},  {2, 3},  {3, 5}, {4, 8},
                    {6, 7}, {9, 9},   {3, 10}, {6, 11}, {0, 11}};
    for (const auto& r : removals) {
        SCOPED_TRACE(testing::Message() << "rows " << r.first << ".." << r.last);
        ReadingIdList list;
        for (qint64 id : start) list.append(id);
        std::vector<qint64> expected = start;
        // ids takes an inclusive range, so 0 to size − 1 returns every ID.
        ASSERT_EQ(list.ids(0, list.size() - 1), expected);
        list.erase(r.first, r.last);
        // erase includes last, hence the + 1 on the vector's end iterator. For example, removal
        // 3..5 drops 10, 11 and 12.
        expected.erase(expected.begin() + r.first, expected.begin() + r.last + 1);
        ASSERT_EQ(list.size(), int(expected.size()));
        for (int row = 0; row < list.size(); ++row) EXPECT_EQ(list.at(row), expected[size_t(row)]);
        // Rows added after a removal follow the kept ones.
        list.append(13);
        expected.push_back(13);
        EXPECT_EQ(list.ids(0, list.size() - 1), expected);
    }
}
