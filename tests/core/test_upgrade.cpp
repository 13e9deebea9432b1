// Schema upgrade of older season files from the template.
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "progress.h"
#include "schema.h"
#include "schemaupgrade.h"
#include "season.h"
#include "sqlitedb.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::CountingProgress;

namespace {

// What an older file lacks; every flag true is the current layout.
struct Layout {
    bool lookup = true;        // Irr_Reccom, Block.Irr_Reccom_ID, Profile.Irr_Reccom_Scale
    bool temperatures = true;  // Temp_1..10, Batt_Voltage; Profile root lines and distribution
    bool rainGauge = true;     // Rain_Gauge, Temp_Sensor; Profile extra-sensor kind and range
    bool weight = true;        // Profile.AVEWeight
    bool plant = true;         // Profile.Plant_Range_Volt, Plant_Range_Dist
    bool metric = true;        // Settings row "Metric"
};

// Every flag false: the oldest layout, lacking every piece the upgrade adds.
Layout oldest() {
    return {false, false, false, false, false, false};
}

// A readings table always holds ID, date, time and Depth_1 to Depth_10. The temperature and
// rain-gauge columns appear only when the layout has them, so oldest() gives a table of 13
// columns.
QString readingsDdl(const QString& table, const Layout& l) {
    QStringList cols = {"ID INTEGER PRIMARY KEY AUTOINCREMENT", "Reading_Date TEXT NOT NULL",
                        "Reading_Time TEXT NOT NULL"};
    for (int i = 1; i <= 10; ++i) cols << QStringLiteral("Depth_%1 REAL DEFAULT 0").arg(i);
    if (l.temperatures) {
        for (int i = 1; i <= 10; ++i) cols << QStringLiteral("Temp_%1 REAL DEFAULT 0").arg(i);
        cols << "Batt_Voltage REAL DEFAULT 0";
    }
    if (l.rainGauge)
        cols << "Temp_Sensor REAL DEFAULT 0"
             << "Rain_Gauge REAL DEFAULT 0";
    // The table name is quoted, so any name given is taken literally.
    return QStringLiteral("CREATE TABLE \"%1\" (%2);").arg(table, cols.join(", "));
}

// An older season file: a block with profile 1, readings tables
// Data_Prof_Def, Data_Prof_1 (with its date-time index) and Data_Prof_2 (with
// an index of an older layout), a day of rain and irrigation.
void makeOldFile(const QString& path, const Layout& l) {
    // create makes a new file at path; the whole script built below runs in one execScript call.
    SqliteDb db;
    db.create(path);
    QString sql;
    sql += QStringLiteral(
               "CREATE TABLE Block (Block_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
               "Block_Desc TEXT, Cultivar_No INTEGER DEFAULT 0%1);")
               .arg(l.lookup ? ", Irr_Reccom_ID INTEGER DEFAULT 0" : "");
    sql += "CREATE TABLE Block_Profile (Block_ID INTEGER NOT NULL, Profile_ID INTEGER NOT NULL);";
    QStringList profile = {"Profile_ID INTEGER PRIMARY KEY", "senFact INTEGER DEFAULT 0",
                           "Hardware_ID INTEGER"};
    // Irr_Reccom_Scale has no default, and the oldest-file test expects profile 1 to read NULL
    // there once the column is added.
    if (l.lookup) profile << "Irr_Reccom_Scale INTEGER";
    if (l.temperatures) {
        for (int i = 1; i <= 10; ++i)
            profile << QStringLiteral("Root_Dist_%1 REAL DEFAULT 10").arg(i);
        profile << "ROOTURAW REAL DEFAULT 100"
                << "ROOTLRAW REAL DEFAULT 0";
    }
    if (l.rainGauge)
        profile << "temp_type INTEGER DEFAULT 0"
                << "Temp_Type_Min REAL DEFAULT 0"
                << "Temp_Type_Max REAL DEFAULT 100";
    if (l.plant)
        profile << "Plant_Range_Volt REAL DEFAULT 2.5"
                << "Plant_Range_Dist REAL DEFAULT 6000";
    if (l.weight) profile << "AVEWeight TEXT DEFAULT '1'";
    profile << "URAW REAL DEFAULT 0"
            << "LRAW REAL DEFAULT 0";
    sql += QStringLiteral("CREATE TABLE Profile (%1);").arg(profile.join(", "));
    sql +=
        "CREATE TABLE Hardware_Type (Hardware_ID INTEGER PRIMARY KEY, Hardware_Desc TEXT, "
        "Active INTEGER DEFAULT 1, SenCount INTEGER DEFAULT 0, SenDepth1 INTEGER DEFAULT 0);";
    sql += readingsDdl("Data_Prof_Def", l);
    sql += readingsDdl("Data_Prof_1", l);
    // Data_Prof_1 already has the unique date-time index under the template's name, which the
    // upgrade must keep as it is.
    sql += "CREATE UNIQUE INDEX Data_Prof_1_DateTime ON Data_Prof_1 (Reading_Date, Reading_Time);";
    sql += readingsDdl("Data_Prof_2", l);
    // An index of an older layout: a different name, on the date only and not unique. The
    // oldest-file test expects it to be gone after the upgrade.
    sql += "CREATE INDEX OldIdx2 ON Data_Prof_2 (Reading_Date);";
    // There is only one block, so only Block_1 exists.
    sql += "CREATE TABLE Percep (Percep_Date TEXT NOT NULL, Rain REAL, Block_1 REAL);";
    if (l.lookup)
        sql +=
            "CREATE TABLE Irr_Reccom (Irr_Reccom_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Irr_Reccom_Desc TEXT, Irr_Reccom_Unit TEXT);"
            "INSERT INTO Irr_Reccom VALUES (1, 'millimeters', 'mm');";
    // The DefDaysBack row, profile 1's URAW of 120.5 and the readings' depths are values the
    // upgrade must keep.
    sql +=
        "CREATE TABLE Cultivar (Cultivar_No INTEGER PRIMARY KEY AUTOINCREMENT, Cultivar_Desc TEXT);"
        "CREATE TABLE CultiData (Cultivar_No INTEGER NOT NULL, CultiData_Desc TEXT, "
        "CultiData_Start TEXT, CultiData_Full REAL, CultiData_reFill REAL);"
        "CREATE TABLE Settings (Setting TEXT, Value TEXT);"
        "INSERT INTO Settings VALUES ('DefDaysBack', '14');"
        "INSERT INTO Hardware_Type VALUES (7, 'Riva 80cm', 1, 6, 10);"
        "INSERT INTO Cultivar VALUES (1, 'DEFAULT');"
        "INSERT INTO Block (Block_ID, Block_Desc, Cultivar_No) VALUES (1, 'North', 1);"
        "INSERT INTO Profile (Profile_ID, Hardware_ID, URAW, LRAW) VALUES (1, 7, 120.5, 80);"
        "INSERT INTO Block_Profile VALUES (1, 1);"
        "INSERT INTO Data_Prof_1 (Reading_Date, Reading_Time, Depth_1) VALUES "
        "('2024-08-01', '06:00:00', 30.5), ('2024-08-01', '07:00:00', 31.5);"
        "INSERT INTO Data_Prof_2 (Reading_Date, Reading_Time, Depth_1) VALUES "
        "('2024-08-02', '06:00:00', 40);"
        "INSERT INTO Percep VALUES ('2024-08-01', 25, 50);";
    // Without this row the file states no units; the tests expect the upgrade to add a row saying
    // 1.
    if (l.metric) sql += "INSERT INTO Settings VALUES ('Metric', '1');";
    db.execScript(sql);
}

// The whole content of a file: schema text and every row.
QStringList dump(const QString& path) {
    // Read-only, so taking the dump never changes what it compares.
    SqliteDb db;
    db.open(path, SqliteDb::Mode::ReadOnly);
    QStringList out;
    // Schema text ordered by name covers tables, indexes and triggers, so an added column or a
    // dropped index changes the dump.
    Statement schema = db.prepare("SELECT type, name, sql FROM sqlite_schema ORDER BY name");
    while (schema.step()) out << schema.toText(0) + "|" + schema.toText(1) + "|" + schema.toText(2);
    for (const QString& table : db.tableNames()) {
        Statement rows =
            db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QuoteIdent(table)));
        while (rows.step()) {
            QStringList values;
            for (int i = 0; i < rows.columnCount(); ++i)
                values << (rows.isNull(i) ? QStringLiteral("<null>") : rows.value(i).toString());
            out << table + ":" + values.join("|");
        }
    }
    return out;
}

QVariant cell(SqliteDb& db, const QString& sql) {
    return db.scalar(sql);
}

// Matches the name, the uniqueness and the exact column order, so a non-unique index with the
// right name, or one on (Reading_Time, Reading_Date), does not count.
bool hasIndex(SqliteDb& db, const QString& table, const QString& name, bool unique,
              const QStringList& columns) {
    for (const IndexInfo& i : db.indexes(table))
        if (i.name == name && i.unique == unique && i.columns == columns) return true;
    return false;
}

class UpgradeTest : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        // Takes and drops messages left by earlier code, so each test counts only its own.
        TakeShownMessages();
        m_oldSink = CurrentProgressSink();
        SetProgressSink(&progress);
        // Puts the template in the environment; the file-open test deletes it as TilmDefDB.mdb to
        // see the upgrade refuse to run without it.
        env.installTemplate();
    }
    void TearDown() override { SetProgressSink(m_oldSink); }

    // Stores the Date1Sty value that the colour seeding also writes, for tests that start with it
    // already present.
    void setColoursDone() { SaveSetting(SettingsRoot::Product, "Colours", "Date1Sty", "1"); }
    QString colour(const char* key) { return GetSetting(SettingsRoot::Product, "Colours", key); }

    CountingProgress progress;

  private:
    ProgressSink* m_oldSink = nullptr;
};

// Columns of the date-time index, in order.
const QStringList kDateTime = {"Reading_Date", "Reading_Time"};

// Every "table.column" of a file.
QSet<QString> allColumns(const QString& path) {
    SqliteDb db;
    db.open(path, SqliteDb::Mode::ReadOnly);
    QSet<QString> out;
    // Tests subtract the set taken before an upgrade from the set taken after it, leaving exactly
    // the columns that were added.
    for (const QString& table : db.tableNames())
        for (const QString& column : db.columnNames(table)) out.insert(table + "." + column);
    return out;
}

// The given columns in each readings table of the fixture.
QStringList inReadingsTables(const QStringList& columns) {
    QStringList out;
    // For example, inReadingsTables({"Rain_Gauge"}) gives Data_Prof_Def.Rain_Gauge,
    // Data_Prof_1.Rain_Gauge and Data_Prof_2.Rain_Gauge.
    for (const char* table : {"Data_Prof_Def", "Data_Prof_1", "Data_Prof_2"})
        for (const QString& c : columns) out << QString::fromLatin1(table) + "." + c;
    return out;
}

// numbered("Temp_", 3) gives Temp_1, Temp_2, Temp_3.
QStringList numbered(const QString& stem, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i) out << stem + QString::number(i);
    return out;
}

}  // namespace

TEST_F(UpgradeTest, OldestFileGainsEveryTableColumnAndRow) {
    const QString path = env.path("2019.mdb");
    makeOldFile(path, oldest());
    ConvertDB(path);

    const QList<UserMessage> shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(shown[0].title, "Upgrading Complete!");
    EXPECT_EQ(shown[0].text, "Upgrading of Database Complete");
    // All ten steps are taken for the oldest file; EachMissingPieceAlone shows fewer taken when
    // less is missing. The display is shown once and hidden once.
    EXPECT_EQ(progress.steps, 10);
    EXPECT_EQ(progress.stepped, 10);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.hidden, 1);

    SqliteDb db;
    db.open(path);
    // Every readings table, Data_Prof_Def included, has the new columns filled
    // with 0, its readings kept, and the template's date-time index under its
    // own name; the older index is gone.
    for (const QString table : {"Data_Prof_Def", "Data_Prof_1", "Data_Prof_2"}) {
        for (int i = 1; i <= 10; ++i)
            EXPECT_TRUE(db.hasColumn(table, QStringLiteral("Temp_%1").arg(i)))
                << table.toStdString();
        const QString nonZero = QStringLiteral(
                                    "SELECT count(*) FROM %1 WHERE Temp_1 IS NOT 0 OR Temp_10 IS "
                                    "NOT 0 OR Batt_Voltage IS NOT 0 "
                                    "OR Rain_Gauge IS NOT 0 OR Temp_Sensor IS NOT 0")
                                    .arg(table);
        // IS NOT 0 also counts NULL, so a new column left NULL instead of filled with 0 would fail
        // this check.
        EXPECT_EQ(cell(db, nonZero).toInt(), 0) << table.toStdString();
        EXPECT_TRUE(hasIndex(db, table, table + "_DateTime", true, kDateTime))
            << table.toStdString();
        EXPECT_EQ(db.indexes(table).size(), 2u) << table.toStdString();  // key and date-time
    }
    // 30.5 + 31.5 = 62, so both readings of Data_Prof_1 survived.
    EXPECT_EQ(cell(db, "SELECT sum(Depth_1) FROM Data_Prof_1").toDouble(), 62.0);
    EXPECT_EQ(cell(db, "SELECT Depth_1 FROM Data_Prof_2").toDouble(), 40.0);

    // The new Profile columns take the template defaults on the existing row, while URAW and LRAW
    // keep their stored values.
    Statement p = db.prepare(
        "SELECT ROOTURAW, ROOTLRAW, Root_Dist_1, Root_Dist_10, temp_type, Temp_Type_Min, "
        "Temp_Type_Max, AVEWeight, typeof(AVEWeight), Plant_Range_Volt, Plant_Range_Dist, "
        "Irr_Reccom_Scale, URAW, LRAW FROM Profile WHERE Profile_ID = 1");
    ASSERT_TRUE(p.step());
    EXPECT_EQ(p.toDouble(0), 100);
    EXPECT_EQ(p.toDouble(1), 0);
    EXPECT_EQ(p.toDouble(2), 10);
    EXPECT_EQ(p.toDouble(3), 10);
    EXPECT_EQ(p.toInt(4), 0);
    EXPECT_EQ(p.toDouble(5), 0);
    EXPECT_EQ(p.toDouble(6), 100);
    EXPECT_EQ(p.toText(7), "1");
    // typeof checks the storage class, so the default must be the text '1', not the number 1.
    EXPECT_EQ(p.toText(8), "text");
    EXPECT_EQ(p.toDouble(9), 2.5);
    EXPECT_EQ(p.toDouble(10), 6000);
    EXPECT_TRUE(p.isNull(11));
    EXPECT_EQ(p.toDouble(12), 120.5);
    EXPECT_EQ(p.toDouble(13), 80);
    // Replacing p releases its prepared statement before the connection is written to and closed.
    p = Statement();
    // Blocks of an upgraded file have no unit until they are saved again.
    EXPECT_TRUE(db.hasColumn("Block", "Irr_Reccom_ID"));
    // An invalid QVariant means the cell holds NULL.
    EXPECT_FALSE(cell(db, "SELECT Irr_Reccom_ID FROM Block").isValid());

    // The lookup table arrives with the template's rows, types and key.
    EXPECT_EQ(cell(db,
                   "SELECT group_concat(Irr_Reccom_ID || ':' || Irr_Reccom_Unit, ',') FROM "
                   "(SELECT * FROM Irr_Reccom ORDER BY Irr_Reccom_ID)")
                  .toString(),
              "1:mm,2:l,3:m3,4:\"");
    db.exec("INSERT INTO Irr_Reccom (Irr_Reccom_Desc, Irr_Reccom_Unit) VALUES ('x', 'x')");
    // A row inserted without a key gets 5, one past the template's highest id, so the key came
    // over with the table.
    EXPECT_EQ(db.lastInsertId(), 5);
    EXPECT_EQ(cell(db, "SELECT Value FROM Settings WHERE Setting = 'Metric'").toString(), "1");
    EXPECT_EQ(cell(db, "SELECT Value FROM Settings WHERE Setting = 'DefDaysBack'").toString(),
              "14");
    // The probe row is removed before the dump below, so the second-run comparison sees the file
    // as the upgrade left it.
    db.exec("DELETE FROM Irr_Reccom WHERE Irr_Reccom_ID = 5");
    db.close();

    // The upgrade writes 60 when it adds AVEWeight; EachMissingPieceAlone shows the value stays 30
    // otherwise.
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "AVESpan", "none"), "60");
    EXPECT_EQ(colour("Date1Sty"), "1");

    // An upgraded file needs nothing more.
    const QStringList before = dump(path);
    // A fresh counter, so the second run's shown count starts at 0.
    progress = CountingProgress();
    ConvertDB(path);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    EXPECT_EQ(progress.shown, 0);
    // An equal dump means a second run adds no column, row or index twice.
    EXPECT_EQ(dump(path), before);
}

// Each piece an older layout lacks, alone: it is added, and nothing else.
TEST_F(UpgradeTest, EachMissingPieceAlone) {
    struct Case {
        const char* name;
        // Pointer to the Layout flag this case clears; it is applied to a default layout, which
        // has every piece.
        bool Layout::*missing;
        QStringList added;  // every "table.column" the upgrade adds
        // The number of steps taken; progress.steps stays 10 in every case while this varies.
        int steps;
    };
    const Case cases[] = {
        {"lookup",
         &Layout::lookup,
         {"Block.Irr_Reccom_ID", "Profile.Irr_Reccom_Scale", "Irr_Reccom.Irr_Reccom_ID",
          "Irr_Reccom.Irr_Reccom_Desc", "Irr_Reccom.Irr_Reccom_Unit"},
         10},
        {"temperatures", &Layout::temperatures,
         inReadingsTables(numbered("Temp_", 10) << "Batt_Voltage") +
             QStringList{"Profile.ROOTURAW", "Profile.ROOTLRAW"} +
             numbered("Profile.Root_Dist_", 10),
         7},
        {"rain gauge", &Layout::rainGauge,
         inReadingsTables({"Rain_Gauge", "Temp_Sensor"}) +
             QStringList{"Profile.temp_type", "Profile.Temp_Type_Min", "Profile.Temp_Type_Max"},
         7},
        {"averaging weight", &Layout::weight, {"Profile.AVEWeight"}, 7},
        {"plant sensor",
         &Layout::plant,
         {"Profile.Plant_Range_Volt", "Profile.Plant_Range_Dist"},
         7},
        {"unit row", &Layout::metric, {}, 7},
    };
    // Done once before the loop, so every case starts with the same colour settings.
    setColoursDone();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.*c.missing = false;
        // Gives 2000.mdb, 2001.mdb and so on: a new file for each case.
        const QString path = env.path(QStringLiteral("%1.mdb").arg(2000 + n++));
        makeOldFile(path, layout);
        // AVESpan is reset to 30 for each case, so a 60 can only come from this case's upgrade.
        SaveSetting(SettingsRoot::Product, "Settings", "AVESpan", "30");
        progress = CountingProgress();
        // The column set before the upgrade; the set after it is diffed against this below.
        const QSet<QString> before = allColumns(path);

        ConvertDB(path);
        const QList<UserMessage> shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, "Upgrading of Database Complete");
        EXPECT_EQ(progress.steps, 10);
        EXPECT_EQ(progress.stepped, c.steps);
        EXPECT_EQ(progress.hidden, 1);

        const QSet<QString> added = allColumns(path) - before;
        // Exact set equality fails on an unexpected extra column as well as on a missing one.
        EXPECT_EQ(added, QSet<QString>(c.added.begin(), c.added.end()));
        SqliteDb db;
        db.open(path);
        // Exactly one Metric row saying 1, whether the fixture wrote it or the upgrade added it,
        // so the row is never duplicated.
        EXPECT_EQ(cell(db, "SELECT count(*) FROM Settings WHERE Setting = 'Metric' AND Value = '1'")
                      .toInt(),
                  1);
        EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "AVESpan"),
                  c.missing == &Layout::weight ? "60" : "30");
    }
}

// A current file (a new one, on the first start of a new install) is not
// upgraded, so nothing says it was; the user's graph colours are seeded.
TEST_F(UpgradeTest, CurrentFileIsUntouchedAndColoursAreSeededOnce) {
    // makeSeasonFile gives a file already in the current layout.
    const QString path = env.makeSeasonFile("2024.mdb");
    const QStringList before = dump(path);
    ConvertDB(path);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    EXPECT_EQ(progress.shown, 0);
    EXPECT_EQ(dump(path), before);

    // Values expected in the Colours section after a run on a current file.
    const std::pair<const char*, const char*> seeds[] = {
        {"Date1Sty", "1"},        {"AirPlant-Sty", "1"}, {"120cm-Sty", "1"},
        {"Profile3Sym", "3"},     {"10cm-Sym", "3"},     {"Batt-Sym", "3"},
        {"Date1Col", "16711680"}, {"Date2Col", "255"},   {"Profile1Col", "16744448"},
        {"Profile3Col", "32768"}, {"30cm", "16776960"},  {"60cm", "16744703"},
        {"80cm", "65280"},        {"90cm", "65535"},     {"100cm", "16744576"},
        {"110cm", "33023"},       {"120cm", "8421631"},  {"Batt", "255"},
        {"AirPlant", "16711680"}, {"Rain", "16711680"},  {"Irrigation", "32768"},
        {"Rain Gauge", "0"}};
    for (const auto& [key, value] : seeds) EXPECT_EQ(colour(key), value) << key;
    // AVESpan is written only by an upgrade that adds AVEWeight, so a current file leaves it
    // unset.
    EXPECT_FALSE(HasSetting(SettingsRoot::Product, "Settings", "AVESpan"));

    // The user's own colours are never seeded over.
    SaveSetting(SettingsRoot::Product, "Colours", "Date1Col", "42");
    progress = CountingProgress();
    ConvertDB(path);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    EXPECT_EQ(progress.shown, 0);
    // The user's 42 survives the second run.
    EXPECT_EQ(colour("Date1Col"), "42");
    EXPECT_EQ(dump(path), before);
}

// A readings table whose readings cannot take the date-time index makes the
// upgrade fail after other tables were changed: the file stays as it was,
// and once the table is mended the next run completes the upgrade.
TEST_F(UpgradeTest, FailureMidwayLeavesTheFileAsItWas) {
    const QString path = env.path("2019.mdb");
    makeOldFile(path, oldest());
    {
        SqliteDb db;
        db.open(path);
        // Same date and time as Data_Prof_2's existing row, so the unique date-time index cannot
        // be built on this table.
        db.exec(
            "INSERT INTO Data_Prof_2 (Reading_Date, Reading_Time, Depth_1) VALUES "
            "('2024-08-02', '06:00:00', 41)");
    }
    const QStringList before = dump(path);
    ConvertDB(path);

    const QList<UserMessage> shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
    EXPECT_EQ(shown[0].title, ApplicationTitle());
    // The fixed prefix is followed directly by the SQLite error, which here begins with UNIQUE.
    EXPECT_TRUE(shown[0].text.startsWith("Convert did not work!UNIQUE"))
        << shown[0].text.toStdString();
    EXPECT_EQ(progress.hidden, 1);
    // The dump is unchanged, so the columns and tables added before the failure were undone too.
    EXPECT_EQ(dump(path), before);
    // Colours and AVESpan are written only after a successful upgrade.
    EXPECT_FALSE(HasSetting(SettingsRoot::Product, "Colours", "Date1Sty"));
    EXPECT_FALSE(HasSetting(SettingsRoot::Product, "Settings", "AVESpan"));

    {
        SqliteDb db;
        db.open(path);
        // Removing the duplicate lets the index be built; the rerun then reports once and adds
        // every missing piece.
        db.exec("DELETE FROM Data_Prof_2 WHERE Depth_1 = 41");
    }
    ConvertDB(path);
    ASSERT_EQ(TakeShownMessages().size(), 1);
    SqliteDb db;
    db.open(path);
    EXPECT_TRUE(db.hasColumn("Data_Prof_2", "Rain_Gauge"));
    EXPECT_TRUE(hasIndex(db, "Data_Prof_2", "Data_Prof_2_DateTime", true, kDateTime));
    EXPECT_TRUE(db.hasTable("Irr_Reccom"));
}

// Tables are checked one by one: a readings table left behind by an older
// program gains its columns while stored temperatures elsewhere stay.
TEST_F(UpgradeTest, TablesAreCheckedOneByOne) {
    setColoursDone();
    const QString path = env.makeSeasonFile("2024.mdb");
    {
        SqliteDb db;
        db.open(path);
        // A current-layout table 1 whose stored temperature, battery and gauge values must survive
        // the upgrade.
        CreateReadingsTable(db, 1);
        db.exec(
            "INSERT INTO Data_Prof_1 (Reading_Date, Reading_Time, Temp_1, Batt_Voltage, "
            "Rain_Gauge) "
            "VALUES ('2024-08-01', '06:00:00', 21.5, 6.5, 3)");
        Layout old = oldest();
        // Data_Prof_12 is in the oldest layout among current tables; it alone lacks the new
        // columns.
        db.execScript(readingsDdl("Data_Prof_12", old));
        db.exec(
            "INSERT INTO Data_Prof_12 (Reading_Date, Reading_Time, Depth_1) VALUES ('2024-08-01', "
            "'06:00:00', 9)");
        // Tables whose names are not a readings table's are left alone.
        db.execScript(readingsDdl("Data_Prof_Old", old));
    }
    ConvertDB(path);
    ASSERT_EQ(TakeShownMessages().size(), 1);
    SqliteDb db;
    db.open(path);
    // Rain_Gauge 3 is stored as REAL, hence 3.0 in the text.
    EXPECT_EQ(cell(db, "SELECT Temp_1 || '/' || Batt_Voltage || '/' || Rain_Gauge FROM Data_Prof_1")
                  .toString(),
              "21.5/6.5/3.0");
    // A sum of 0 shows each added column holds 0; a NULL in any of them would make the sum NULL.
    EXPECT_EQ(cell(db, "SELECT Temp_5 + Rain_Gauge + Temp_Sensor FROM Data_Prof_12").toDouble(),
              0.0);
    EXPECT_TRUE(hasIndex(db, "Data_Prof_12", "Data_Prof_12_DateTime", true, kDateTime));
    EXPECT_FALSE(db.hasColumn("Data_Prof_Old", "Temp_1"));
}

TEST_F(UpgradeTest, FilesThatCannotBeOpened) {
    // No file exists at this path.
    ConvertDB(env.path("missing.mdb"));
    QList<UserMessage> shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    // The box names the file and why it cannot be opened.
    EXPECT_TRUE(shown[0].text.startsWith("Could not open Database!\n"));
    EXPECT_TRUE(shown[0].text.contains(env.path("missing.mdb")));
    EXPECT_EQ(shown[0].title, ApplicationTitle());

    // Without the template nothing is upgraded and nothing converted.
    const QString path = env.path("2019.mdb");
    makeOldFile(path, oldest());
    QFile::remove(env.path("TilmDefDB.mdb"));
    // Imperial program units would make a conversion due, so the unchanged dump also shows that no
    // conversion ran.
    SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "0");
    const QStringList before = dump(path);
    ConvertDB(path);
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, "Could not open Default Database!");
    // The progress display is never shown when the template is missing.
    EXPECT_EQ(progress.shown, 0);
    EXPECT_EQ(dump(path), before);
}

// The unit row added by the upgrade states metric values; imperial program
// units then convert them, the newly added temperatures included.
TEST_F(UpgradeTest, UpgradeHandsOverToTheUnitConversion) {
    setColoursDone();
    // Imperial program units meet a file with no Metric row and no temperature columns.
    SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "0");
    const QString path = env.path("2019.mdb");
    Layout layout;
    layout.metric = false;
    layout.temperatures = false;
    makeOldFile(path, layout);
    ConvertDB(path);
    ASSERT_EQ(TakeShownMessages().size(), 1);
    SqliteDb db;
    db.open(path);
    // The upgrade added the Metric row saying 1, and the conversion then turned it to 0.
    EXPECT_EQ(cell(db, "SELECT Value FROM Settings WHERE Setting = 'Metric'").toString(), "0");
    // 25 / 25 = 1.0 and 50 / 25 = 2.0.
    EXPECT_EQ(cell(db, "SELECT Rain || '/' || Block_1 FROM Percep").toString(), "1.0/2.0");
    // The temperatures added as 0 were converted as well: 0 becomes 32 in every row, so the min
    // and the max both give 32.0.
    EXPECT_EQ(cell(db, "SELECT min(Temp_1) || '/' || max(Temp_10) FROM Data_Prof_1").toString(),
              "32.0/32.0");
}

// Installed as the upgrade of MakeDatabaseCurrent, an old file opens as a
// current one.
TEST_F(UpgradeTest, InstalledForMakeDatabaseCurrent) {
    const QString path = env.path("2019.mdb");
    makeOldFile(path, oldest());
    // Registers the routine that MakeDatabaseCurrent runs on the file.
    InstallSchemaUpgrade();
    struct Reset {
        // Runs even when a failed ASSERT ends the test early, so neither the routine nor the
        // shared connection carries over into later tests.
        ~Reset() {
            SetSchemaUpgradeRoutine(nullptr);
            CloseDatabaseConnection();
        }
    } reset;
    MakeDatabaseCurrent(path);
    EXPECT_EQ(TakeShownMessages().size(), 1);
    // After MakeDatabaseCurrent, the file is open as the shared connection.
    SqliteDb& db = DbConnection();
    // The fixture's own lookup table has no 'inches' row, so finding one shows that the template's
    // table was brought in.
    EXPECT_EQ(cell(db, "SELECT count(*) FROM Irr_Reccom WHERE Irr_Reccom_Desc = 'inches'").toInt(),
              1);
    EXPECT_TRUE(db.hasColumn("Data_Prof_1", "Temp_Sensor"));
}

TEST_F(UpgradeTest, AddFieldFromTemplateEdges) {
    const QString path = env.path("2019.mdb");
    makeOldFile(path, oldest());
    // AddFieldFromTemplate takes the template, the target file, the template table, the target
    // table and the field name.
    SqliteDb templ;
    templ.open(env.path("TilmDefDB.mdb"), SqliteDb::Mode::ReadOnly);
    SqliteDb db;
    db.open(path);
    // Names are matched exactly in the template; no field, no column.
    EXPECT_FALSE(AddFieldFromTemplate(templ, db, "Profile", "Profile", "aveweight"));
    EXPECT_FALSE(db.hasColumn("Profile", "AVEWeight"));
    EXPECT_TRUE(AddFieldFromTemplate(templ, db, "Profile", "Profile", "AVEWeight"));
    // A second call returns false because the column now exists.
    EXPECT_FALSE(AddFieldFromTemplate(templ, db, "Profile", "Profile", "AVEWeight"));
    // The type and default are copied from the template column, and the default keeps its quotes.
    for (const ColumnInfo& c : db.columns("Profile"))
        if (c.name == "AVEWeight") {
            EXPECT_EQ(c.type, "TEXT");
            EXPECT_EQ(c.defaultValue.toString(), "'1'");
        }
    // The key cannot be added to another table; the refusal reaches the user
    // in the chosen language.
    SetCurrentLanguage(kLangFrench);
    struct English {
        // Resets the language when the test ends, so later tests see English messages.
        ~English() { SetCurrentLanguage(kLangEnglish); }
    } english;
    try {
        // ID is the key of Data_Prof_Def; adding it to Percep throws DbError instead of returning
        // false.
        AddFieldFromTemplate(templ, db, "Data_Prof_Def", "Percep", "ID");
        ADD_FAILURE() << "added";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Le champ clé ID ne peut pas être ajouté à Percep."));
    }
}

// A failed unit conversion is reported and leaves the file in its units.
TEST_F(UpgradeTest, FailedConversionIsReported) {
    setColoursDone();
    SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "0");
    const QString path = env.path("2019.mdb");
    // The default layout needs no upgrade, so only the conversion to imperial runs.
    makeOldFile(path, Layout());
    {
        SqliteDb db;
        db.open(path);
        db.exec(
            "CREATE TRIGGER refuse BEFORE UPDATE ON Percep BEGIN SELECT RAISE(ABORT, 'disk "
            "trouble'); END");
    }
    const QStringList before = dump(path);
    ConvertDB(path);
    const QList<UserMessage> shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
    // The fixed prefix followed by the trigger's message.
    EXPECT_EQ(shown[0].text, "Convert did not work!disk trouble");
    // The conversion is undone as a whole, so the file keeps its units.
    EXPECT_EQ(dump(path), before);
}
