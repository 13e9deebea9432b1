/*
 * Checks the season rain and irrigation records. SeasonForFile finds a file's season from the year
 * in its name or from its creation date. PercepDaysModel builds one row per day, with a date, a
 * rain column and one column per block. PercepTotals sums a date range, and the day editor
 * functions load, check and save a single Percep row. Helpers in the fixture write rows and read
 * stored values straight from the database, so each result can be compared with what is really
 * stored.
 */
#include <gtest/gtest.h>

#include "percep.h"
#include "percepmodel.h"
#include "test_readings_fixture.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::ReadingsTest;

namespace {
// Builds on the readings fixture, which supplies `db`, `addBlock` and a season file.
class PercepTest : public ReadingsTest {
  protected:
    // North and south go into Block_1 and Block_2, and an empty QVariant stores a Null.
    void addDay(const QDate& day, const QVariant& rain, const QVariant& north = QVariant(),
                const QVariant& south = QVariant()) {
        db.exec(
            QStringLiteral(
                "INSERT INTO Percep (Percep_Date, Rain, Block_1, Block_2) VALUES (?1, ?2, ?3, ?4)"),
            {DbDate(day), rain, north, south});
    }
    // The column name is put into the SQL text by arg(), while the day is bound as a parameter.
    QVariant stored(const QDate& day, const char* column) {
        return db.scalar(QStringLiteral("SELECT %1 FROM Percep WHERE Percep_Date = ?1")
                             .arg(QLatin1String(column)),
                         {DbDate(day)});
    }
    // Formats each total through PercepNumberText, so the checks compare strings in the current
    // decimal symbol.
    static QStringList totalsText(const std::vector<std::optional<double>>& t) {
        QStringList out;
        for (const auto& v : t) out << PercepNumberText(v, QStringLiteral("0"));
        return out;
    }
    // Column 0 holds the date, so it is skipped, leaving rain followed by the blocks.
    static QStringList rowText(const PercepDaysModel& m, int row) {
        QStringList out;
        for (int c = 1; c < m.columnCount(); ++c) out << m.index(row, c).data().toString();
        return out;
    }
};
}  // namespace

// Each case gives a file path, today's date, the file's creation date, and the expected first and
// last day of the season, plus whether the name gave the year.
TEST(PercepSeason, SeasonOfTheFile) {
    const struct {
        const char* file;
        QDate today, created, first, last;
        bool fromName;
    } cases[] = {
        {"/x/2023.mdb", {2024, 3, 15}, {}, {2023, 7, 1}, {2024, 3, 15}, true},
        {"/x/2023.mdb", {2024, 8, 2}, {}, {2023, 7, 1}, {2024, 6, 30}, true},
        {"/x/farm.mdb", {2024, 9, 1}, {2024, 3, 10}, {2023, 7, 1}, {2024, 6, 30}, false},
        {"/x/farm.mdb", {2024, 9, 1}, {2024, 8, 10}, {2024, 7, 1}, {2024, 9, 1}, false},
        {"/x/2023.old.mdb", {2024, 1, 1}, {}, {2023, 7, 1}, {2024, 1, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SeasonRange s = SeasonForFile(QString::fromLatin1(c.file), c.today, c.created);
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.last, c.last);
        EXPECT_EQ(s.nameGaveYear, c.fromName);
    }
    // A future season's file has no days yet.
    const SeasonRange future = SeasonForFile(QStringLiteral("2026.mdb"), QDate(2025, 3, 15), {});
    // For a future season, the first day falls after the last, so the range holds no days.
    EXPECT_GT(future.first, future.last);
}

TEST_F(PercepTest, SeasonDaysAndTotalsInMetricUnits) {
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("DistUnit"),
                QStringLiteral("[mm]"));
    addBlock(QStringLiteral("North"), 1);
    addBlock(QStringLiteral("South"), 1);
    addDay(QDate(2024, 7, 2), 12.5, 20, QVariant());
    addDay(QDate(2024, 7, 4), QVariant(), 30, 5);
    addDay(QDate(2024, 7, 6), 4, QVariant(), 7);

    PercepDaysModel m;
    m.LoadPrecGrid(db, QDate(2024, 7, 1), QDate(2024, 7, 6));
    // There are six rows, for 1 to 6 July inclusive; days without a stored row still get a row.
    ASSERT_EQ(m.rowCount(), 6);
    EXPECT_EQ(m.headers(), (QStringList{"Date", "Rain [mm]", "North", "South"}));
    EXPECT_EQ(m.index(0, 0).data().toString(), PercepDayText(QDate(2024, 7, 1)));
    EXPECT_EQ(rowText(m, 0), (QStringList{"", "", ""}));  // no row that day
    // After a full load, a Null block or Null rain on a stored day shows as "0", while a day with
    // no stored row shows only blanks.
    EXPECT_EQ(rowText(m, 1), (QStringList{"12.5", "20", "0"}));
    EXPECT_EQ(rowText(m, 3), (QStringList{"0", "30", "5"}));

    // The totals period includes both its days.
    EXPECT_EQ(totalsText(PercepTotals(db, m.blocks(), QDate(2024, 7, 2), QDate(2024, 7, 4))),
              (QStringList{"12.5", "50", "5"}));
    EXPECT_EQ(totalsText(PercepTotals(db, m.blocks(), QDate(2024, 7, 3), QDate(2024, 7, 6))),
              (QStringList{"4", "30", "12"}));
    EXPECT_EQ(totalsText(PercepTotals(db, m.blocks(), QDate(2024, 8, 1), QDate(2024, 8, 9))),
              (QStringList{"0", "0", "0"}));

    // After the day editor a Null shows as an empty cell.
    db.exec(QStringLiteral(
        "UPDATE Percep SET Rain = NULL, Block_1 = 3 WHERE Percep_Date = '2024-07-02'"));
    // RefreshDayRow reloads one row from the database, and unlike the full load it shows the Null
    // rain and Null South as empty cells.
    m.RefreshDayRow(db, 1);
    EXPECT_EQ(rowText(m, 1), (QStringList{"", "3", ""}));
    m.RefreshDayRow(db, 0);  // still no row: unchanged
    EXPECT_EQ(rowText(m, 0), (QStringList{"", "", ""}));
}

TEST_F(PercepTest, SeasonDaysAndTotalsInImperialUnits) {
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("DistUnit"),
                QStringLiteral("[inch]"));
    addBlock(QStringLiteral("North"), 4);
    addBlock(QStringLiteral("South"), 4);
    addDay(QDate(2024, 7, 1), 0.04, 0.5);
    addDay(QDate(2024, 7, 2), 0.08, 0.25);
    SetDecimalSymbol(QLatin1Char(','));

    PercepDaysModel m;
    m.LoadPrecGrid(db, QDate(2024, 7, 1), QDate(2024, 7, 2));
    EXPECT_EQ(m.headers().at(1), QStringLiteral("Rain [inch]"));
    // With the comma symbol set, 0.04 shows as "0,04", and the South value that was never stored
    // shows as "0".
    EXPECT_EQ(rowText(m, 0), (QStringList{"0,04", "0,5", "0"}));
    // The sums are 0.04+0.08=0.12 for rain and 0.5+0.25=0.75 for North.
    EXPECT_EQ(totalsText(PercepTotals(db, m.blocks(), QDate(2024, 7, 1), QDate(2024, 7, 2))),
              (QStringList{"0,12", "0,75", "0"}));
}

TEST_F(PercepTest, NoBlocksAndEmptyTable) {
    PercepDaysModel m;
    m.LoadPrecGrid(db, QDate(2024, 7, 1), QDate(2024, 7, 31));
    // A 31-day range with no blocks gives just the date and rain columns. With no unit setting,
    // the rain header keeps its trailing space.
    EXPECT_EQ(m.rowCount(), 31);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headers(), (QStringList{"Date", "Rain "}));
    EXPECT_EQ(totalsText(PercepTotals(db, m.blocks(), QDate(2024, 7, 1), QDate(2024, 7, 31))),
              (QStringList{"0"}));
    // A range whose first day falls after its last, as for a future season, loads no rows.
    m.LoadPrecGrid(db, QDate(2026, 7, 1), QDate(2025, 3, 15));
    EXPECT_EQ(m.rowCount(), 0);
}

TEST_F(PercepTest, DayEditorStoresNullForABlankRainBox) {
    addBlock(QStringLiteral("North"), 1);
    addBlock(QStringLiteral("South"), 1);
    const QDate day(2024, 7, 3);

    // A day without a row loads with hasRow false, no rain value, and one entry per block, each
    // with irrigation 0.
    PercepDay d = LoadPercepDay(db, day);
    EXPECT_FALSE(d.hasRow);
    EXPECT_FALSE(d.rain.has_value());
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_EQ(d.blocks[0].irrigation, 0);

    // A new day: blank rain is Null, irrigation is never Null.
    d.blocks[0].irrigation = 12.5;
    // Blank rain, even spaces, is stored as Null. A block left at 0 is still stored as a number,
    // and only one row is written.
    SavePercepDay(db, day, QStringLiteral("  "), d.blocks);
    EXPECT_TRUE(stored(day, "Rain").isNull());
    EXPECT_DOUBLE_EQ(stored(day, "Block_1").toDouble(), 12.5);
    EXPECT_FALSE(stored(day, "Block_2").isNull());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Percep")).toInt(), 1);

    // Opened again: rain reads as none; saving "0" stores 0 on the same row.
    d = LoadPercepDay(db, day);
    EXPECT_TRUE(d.hasRow);
    EXPECT_FALSE(d.rain.has_value());
    SetDecimalSymbol(QLatin1Char(','));
    // Saving the same day again updates its row instead of adding one. "2,5" is read with the
    // comma symbol, and "0" stores 0, not Null.
    SavePercepDay(db, day, QStringLiteral("2,5"), d.blocks);
    EXPECT_DOUBLE_EQ(stored(day, "Rain").toDouble(), 2.5);
    SavePercepDay(db, day, QStringLiteral("0"), d.blocks);
    EXPECT_FALSE(stored(day, "Rain").isNull());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Percep")).toInt(), 1);
    EXPECT_DOUBLE_EQ(stored(day, "Block_1").toDouble(), 12.5);
}

TEST_F(PercepTest, DayEditorBlockOrderAndInput) {
    addBlock(QStringLiteral("b"), 1);
    addBlock(QStringLiteral("A"), 1);
    addBlock(QStringLiteral("a"), 1);
    // A Percep column whose block no longer exists still shows in the editor, with an empty name
    // and its number taken from the column.
    db.addColumn(QStringLiteral("Percep"), PercepColumnName(9),
                 QStringLiteral("REAL"));  // block gone
    PercepDay d = LoadPercepDay(db, QDate(2024, 7, 3));
    QStringList names;
    std::vector<qint64> ids;
    for (const auto& e : d.blocks) {
        names << e.name;
        ids.push_back(e.blockId);
    }
    // The entries are sorted by name, with the empty one first, and ids follow the order of
    // addBlock: b=1, A=2, a=3, and 9 for the orphaned column.
    EXPECT_EQ(names, (QStringList{"", "A", "a", "b"}));
    EXPECT_EQ(ids, (std::vector<qint64>{9, 2, 3, 1}));
    // Irrigation is i+1 in the sorted order, so Block_9 gets 1 and block "b" (Block_1) gets 4.
    for (size_t i = 0; i < d.blocks.size(); ++i) d.blocks[i].irrigation = double(i + 1);
    SavePercepDay(db, QDate(2024, 7, 3), QStringLiteral("1"), d.blocks);
    EXPECT_DOUBLE_EQ(stored(QDate(2024, 7, 3), "Block_9").toDouble(), 1);
    EXPECT_DOUBLE_EQ(stored(QDate(2024, 7, 3), "Block_1").toDouble(), 4);

    const struct {
        const char* rain;
        const char* irr;
        PercepInputError error;
    } cases[] = {{"", "", PercepInputError::None},
                 {"1.5", "-2", PercepInputError::None},
                 {"x", "", PercepInputError::Rain},
                 {"-", "", PercepInputError::Rain},
                 {"1", "-", PercepInputError::Irrigation},
                 {"x", "y", PercepInputError::Rain},
                 {" 3 ", "4abc", PercepInputError::Irrigation},
                 {"2,500", "", PercepInputError::Rain},  // would store 2
                 {"1", "1,250", PercepInputError::Irrigation},
                 {"+1e1", " .5 ", PercepInputError::None}};
    for (const auto& c : cases)
        EXPECT_EQ(ValidatePrecInput(QString::fromLatin1(c.rain), QString::fromLatin1(c.irr)),
                  c.error)
            << c.rain << "|" << c.irr;
    SetDecimalSymbol(QLatin1Char(','));
    EXPECT_TRUE(IsNumberText(QStringLiteral("2,5")));
    EXPECT_DOUBLE_EQ(PercepBoxValue(QStringLiteral("2,5")), 2.5);
    // An empty box reads as 0.
    EXPECT_DOUBLE_EQ(PercepBoxValue(QString()), 0);
}
