/*
 * Tests for saving, editing and deleting blocks in a season database and for what becomes of their
 * profiles, readings tables and pending readings files. Each test gets a fresh season file from
 * SetUp and builds blocks through the block and slot helpers, where a profile number of 0 leaves a
 * slot empty. The cases cover renumbering a slot, which moves readings and the pending file to the
 * new number; renumbering onto a free profile, where readings at a date and time the target
 * already holds stay behind; exchanging numbers; gaps; deletion; failed saves, which must leave
 * every table and file as it was; and a save while another program holds the file. After most
 * saves expectInvariants checks links, tables, Percep columns and that no transaction is left
 * open.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "blocksave.h"
#include "programfolder.h"
#include "seasonholder.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// One row of a readings table, cut down to four columns; the defaulted == lets whole vectors be
// compared, ID included, so a test can tell rows moved with their ID from rows given new ones.
struct Reading {
    qint64 id;
    QString date;
    QString time;
    double depth1;
    bool operator==(const Reading&) const = default;
};

class BlockSave : public tilmtest::EnvTest {
  protected:
    // The pending readings files lie in the Rivasonde folder (a renumber leaves exactly one file
    // there), and writeFile cannot open a file in a folder that does not exist, so the folder is
    // made here for every test.
    void SetUp() override {
        db.open(env.makeSeasonFile(QStringLiteral("2024.mdb")));
        QDir().mkpath(DataFolder() + QStringLiteral("Rivasonde"));
    }

    // The fixed values show up under other names in the Profile row: offset 20 is read back as
    // senFact -20 and rawLength 40 as irrReccomScale 40.
    static ProfileSlot slot(qint64 number, int hardware = 7) {
        ProfileSlot s;
        s.newProfileId = number;
        s.hardwareId = hardware;
        s.offset = 20;
        s.rawLength = 40;
        s.roots.fill(10);
        s.aveWeight = QStringLiteral("2");
        return s;
    }
    // A number of 0 leaves that slot empty; for example {102, 0, 101} fills the first and third
    // slots and saves as the two links 102, 101.
    static BlockRecord block(const QString& name, std::array<qint64, 3> numbers) {
        BlockRecord r;
        r.desc = name;
        r.cultivarNo = 1;
        r.irrReccomId = 2;
        for (int i = 0; i < 3; ++i)
            if (numbers[i]) r.profileSlots[i] = slot(numbers[i]);
        return r;
    }

    // IDs are given explicitly, so a test can see whether a later save kept or replaced them; the
    // table name is quoted because it is built from the profile number.
    void addReadings(qint64 profile, const std::vector<Reading>& rows) {
        for (const Reading& r : rows)
            db.exec(QStringLiteral("INSERT INTO %1 (ID, Reading_Date, Reading_Time, Depth_1) "
                                   "VALUES (?1, ?2, ?3, ?4)")
                        .arg(QuoteIdent(ReadingsTableName(profile))),
                    {r.id, r.date, r.time, r.depth1});
    }
    // Ordered by ID so that the result compares with an expected vector written in ID order.
    std::vector<Reading> readings(qint64 profile) {
        std::vector<Reading> rows;
        Statement st = db.prepare(
            QStringLiteral("SELECT ID, Reading_Date, Reading_Time, Depth_1 FROM %1 ORDER BY ID")
                .arg(QuoteIdent(ReadingsTableName(profile))));
        while (st.step()) rows.push_back({st.toInt(0), st.toText(1), st.toText(2), st.toDouble(3)});
        return rows;
    }
    // The readings without their ID, ordered by date and time.
    std::vector<QString> moments(qint64 profile) {
        std::vector<QString> m;
        // SQLite turns the REAL depth into text with a decimal point, so a depth of 30 reads as
        // "=30.0", as the expected strings spell it; leaving the ID out lets rows that got new IDs
        // still compare.
        Statement st = db.prepare(
            QStringLiteral("SELECT Reading_Date || ' ' || Reading_Time || '=' || Depth_1 FROM "
                           "%1 ORDER BY Reading_Date, Reading_Time")
                .arg(QuoteIdent(ReadingsTableName(profile))));
        while (st.step()) m.push_back(st.toText(0));
        return m;
    }
    // Returns the first column of the first row; used for count(*) but also to read a single
    // value, such as Rain at 919.
    qint64 count(const QString& sql, const Params& p = {}) {
        return db.scalar(sql, p).toLongLong();
    }

    // An ASSERT here ends only this helper, not the calling test; the open truncates any earlier
    // content.
    void writeFile(qint64 profile, const QByteArray& text) {
        QFile f(PendingReadingsFilePath(profile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // An absent file reads as "<missing>", so it can never pass for an empty file in a comparison.
    QByteArray readFile(qint64 profile) {
        QFile f(PendingReadingsFilePath(profile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Every linked profile has its row and readings table; every block its Percep column.
    void expectInvariants() {
        Statement st = db.prepare(QStringLiteral("SELECT Profile_ID FROM Block_Profile"));
        while (st.step()) {
            const qint64 p = st.toInt(0);
            // Exactly one Profile row per linked profile; the streamed p names the offending
            // profile when this fails.
            EXPECT_EQ(
                count(QStringLiteral("SELECT count(*) FROM Profile WHERE Profile_ID = ?1"), {p}), 1)
                << p;
            EXPECT_TRUE(db.hasTable(ReadingsTableName(p))) << p;
        }
        Statement b = db.prepare(QStringLiteral("SELECT Block_ID FROM Block"));
        while (b.step())
            EXPECT_TRUE(db.hasColumn(QStringLiteral("Percep"), PercepColumnName(b.toInt(0))))
                << b.toInt(0);
        // A save that throws must also have ended its transaction, or this fails.
        EXPECT_FALSE(db.inTransaction());
    }

    SqliteDb db;
};

// A new block writes its row, a REAL Percep column named after its ID, one Profile row and an
// empty readings table per filled slot, its links, and its RGActive setting.
TEST_F(BlockSave, NewBlockWithANewProfile) {
    BlockRecord r = block(QStringLiteral("North"), {501, 0, 0});
    r.rgActive = true;
    r.profileSlots[0].tempType = 1;
    r.profileSlots[0].volt = 2.5;
    r.profileSlots[0].dist = 3000;
    r.profileSlots[0].roots[9] = 12.5;
    // The returned Block_ID is what names the Percep column and the RGActive_<id> setting checked
    // below.
    const qint64 id = SaveNewBlock(db, r);

    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Block")), 1);
    const auto row = ReadBlockRow(db, id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->desc, QStringLiteral("North"));
    EXPECT_EQ(row->cultivarNo, 1);
    EXPECT_EQ(row->irrReccomId, 2);
    bool typed = false;
    for (const ColumnInfo& c : db.columns(QStringLiteral("Percep")))
        if (c.name == PercepColumnName(id)) typed = c.type == QLatin1String("REAL");
    EXPECT_TRUE(typed);

    const auto p = ReadProfileRow(db, 501);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->senFact, -20);
    EXPECT_EQ(p->hardwareId, 7);
    EXPECT_EQ(p->irrReccomScale, 40);
    EXPECT_EQ(p->tempType, 1);
    EXPECT_EQ(p->volt, 2.5);
    EXPECT_EQ(p->dist, 3000);
    EXPECT_EQ(p->roots[9], 12.5);
    EXPECT_EQ(p->aveWeight, QStringLiteral("2"));
    // Refill lines come from the template's defaults.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT ROOTURAW FROM Profile WHERE Profile_ID = 501")).toDouble(),
        100);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Temp_Type_Max FROM Profile WHERE Profile_ID = 501"))
                  .toDouble(),
              100);

    // The new readings table has the same columns as Data_Prof_Def, with ID as its primary key
    // (checked at 774).
    EXPECT_EQ(db.columnNames(ReadingsTableName(501)),
              db.columnNames(QStringLiteral("Data_Prof_Def")));
    EXPECT_TRUE(readings(501).empty());
    bool primary = false;
    for (const IndexInfo& i : db.indexes(ReadingsTableName(501)))
        primary = primary || (i.primary && i.columns == QStringList{QStringLiteral("ID")});
    EXPECT_TRUE(primary);
    EXPECT_EQ(ReadBlockProfileIds(db, id), std::vector<qint64>{501});
    EXPECT_TRUE(ReadRGActive(id));
    EXPECT_EQ(GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                         QStringLiteral("RGActive_%1").arg(id), {}),
              QStringLiteral("1"));
    expectInvariants();

    // The same name again is another block with its own column and links.
    const qint64 id2 = SaveNewBlock(db, block(QStringLiteral("North"), {502, 0, 0}));
    // Block names need not be unique; the second "North" gets an ID of its own, and with rgActive
    // left at its default ReadRGActive is false.
    EXPECT_NE(id2, id);
    EXPECT_EQ(ReadBlockProfileIds(db, id2), std::vector<qint64>{502});
    EXPECT_FALSE(ReadRGActive(id2));
    expectInvariants();
}

// Keeping the number but changing the hardware updates the existing Profile row in place; no
// second row is made and readings keep their IDs.
TEST_F(BlockSave, KindChangedOnly) {
    const qint64 id = SaveNewBlock(db, block(QStringLiteral("B"), {101, 0, 0}));
    const std::vector<Reading> rows{{1, "2024-08-01", "10:00:00", 11},
                                    {2, "2024-08-01", "11:00:00", 12}};
    addReadings(101, rows);
    BlockRecord r = block(QStringLiteral("B"), {101, 0, 0});
    r.profileSlots[0].hardwareId = 5;
    // A Temp slot stores no plant-sensor range.
    r.profileSlots[0].volt = 0;
    SaveEditedBlock(db, id, r);
    EXPECT_EQ(ReadProfileRow(db, 101)->hardwareId, 5);
    EXPECT_EQ(ReadProfileRow(db, 101)->volt, 0);
    EXPECT_EQ(readings(101), rows);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Profile")), 1);
    expectInvariants();
}

TEST_F(BlockSave, RenumberToANewProfileMovesReadingsAndPendingFile) {
    const qint64 id = SaveNewBlock(db, block(QStringLiteral("B"), {101, 0, 0}));
    const std::vector<Reading> rows{{4, "2024-08-01", "10:00:00", 11},
                                    {9, "2024-08-02", "10:00:00", 12}};
    addReadings(101, rows);
    writeFile(101, "\"2024/08/03 10:00,101\r\n");
    SaveEditedBlock(db, id, block(QStringLiteral("B"), {205, 0, 0}));

    // A renumber to an unused number moves the readings with their ID values (4 and 9 here).
    EXPECT_EQ(readings(205), rows);  // with their ID values
    EXPECT_TRUE(readings(101).empty());
    // Profile 101 is not deleted: it becomes a free profile, its table still there but emptied.
    EXPECT_EQ(ReadFreeProfiles(db), std::vector<qint64>{101});
    EXPECT_EQ(readFile(205), QByteArray("\"2024/08/03 10:00,101\r\n"));
    EXPECT_FALSE(QFile::exists(PendingReadingsFilePath(101)));
    EXPECT_EQ(ReadBlockProfileIds(db, id), std::vector<qint64>{205});
    expectInvariants();
}

TEST_F(BlockSave, RenumberOntoAnExistingPendingFileKeepsBothFiles) {
    const qint64 id = SaveNewBlock(db, block(QStringLiteral("B"), {101, 0, 0}));
    writeFile(101, "old line\r\n");
    writeFile(205, "new line");
    SaveEditedBlock(db, id, block(QStringLiteral("B"), {205, 0, 0}));
    // The target file's content comes first and the moved file's is appended; "new line" had no
    // line end, so one is added before the appended text.
    EXPECT_EQ(readFile(205), QByteArray("new line\r\nold line\r\n"));
    EXPECT_FALSE(QFile::exists(PendingReadingsFilePath(101)));
    EXPECT_TRUE(QDir(DataFolder() + QStringLiteral("Rivasonde")).entryList(QDir::Files).size() ==
                1);
}

TEST_F(BlockSave, RenumberToAnExistingFreeProfile) {
    const qint64 other = SaveNewBlock(db, block(QStringLiteral("Old"), {300, 0, 0}));
    // Deleting the block leaves 300's table in place, so readings can still be added to the free
    // profile.
    DeleteBlock(db, other);  // 300 is now free, with its readings
    addReadings(300, {{1, "2024-08-01", "08:00:00", 30}, {2, "2024-08-02", "10:00:00", 31}});
    const qint64 id = SaveNewBlock(db, block(QStringLiteral("B"), {101, 0, 0}));
    addReadings(101, {{1, "2024-08-01", "10:00:00", 11}, {2, "2024-08-02", "10:00:00", 12}});
    writeFile(101, "pending");

    BlockRecord r = block(QStringLiteral("B"), {300, 0, 0});
    r.profileSlots[0].rawLength = 77;
    const BlockSaveReport report = SaveEditedBlock(db, id, r);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].fromProfile, 101);
    EXPECT_EQ(report[0].toProfile, 300);
    // Only one of 101's readings collides: 2024-08-02 10:00:00 is in both tables, while 101's
    // 2024-08-01 10:00:00 differs from 300's 08:00:00 and moves.
    EXPECT_EQ(report[0].count, 1);
    EXPECT_EQ(KeptReadingsMessage(report),
              QStringLiteral("1 readings of profile 101 have the same date and time as readings "
                             "that profile 300 already holds. They were not moved and stay with "
                             "profile 101."));

    // 300 keeps its own rows; the reading of 101 at a moment 300 already has
    // is skipped and stays with 101.
    EXPECT_EQ(moments(300),
              (std::vector<QString>{"2024-08-01 08:00:00=30.0", "2024-08-01 10:00:00=11.0",
                                    "2024-08-02 10:00:00=31.0"}));
    // 300 already held IDs 1 and 2, so the moved row, sorted third by ID, has a new, larger ID.
    EXPECT_GT(readings(300)[2].id, 2);  // moved rows get new IDs
    EXPECT_EQ(readings(101), (std::vector<Reading>{{2, "2024-08-02", "10:00:00", 12}}));
    // The slot's values are written to the target profile 300: rawLength 77 becomes its
    // irrReccomScale.
    EXPECT_EQ(ReadProfileRow(db, 300)->irrReccomScale, 77);
    EXPECT_EQ(readFile(101), QByteArray("pending"));  // the file stays with its profile
    EXPECT_EQ(ReadBlockProfileIds(db, id), std::vector<qint64>{300});
    expectInvariants();
}

TEST_F(BlockSave, ExchangingTwoNumbersExchangesTheReadings) {
    const qint64 id = SaveNewBlock(db, block(QStringLiteral("B"), {101, 102, 0}));
    const std::vector<QString> r101{"2024-08-01 10:00:00=1.0", "2024-08-02 10:00:00=2.0"};
    const std::vector<QString> r102{"2024-08-01 10:00:00=5.0", "2024-08-03 10:00:00=6.0",
                                    "2024-08-04 10:00:00=7.0"};
    addReadings(101, {{1, "2024-08-01", "10:00:00", 1}, {2, "2024-08-02", "10:00:00", 2}});
    addReadings(102, {{1, "2024-08-01", "10:00:00", 5},
                      {2, "2024-08-03", "10:00:00", 6},
                      {3, "2024-08-04", "10:00:00", 7}});
    BlockRecord r = block(QStringLiteral("B"), {102, 101, 0});
    r.profileSlots[0].hardwareId = 4;
    r.profileSlots[1].hardwareId = 6;
    // Neither target holds readings of its own before the exchange, so nothing collides and the
    // report is empty.
    EXPECT_TRUE(SaveEditedBlock(db, id, r).empty());  // nothing collides
    EXPECT_EQ(moments(101), r102);
    EXPECT_EQ(moments(102), r101);
    EXPECT_EQ(ReadProfileRow(db, 102)->hardwareId, 4);
    EXPECT_EQ(ReadProfileRow(db, 101)->hardwareId, 6);
    // The links are stored in slot order, not in number order.
    EXPECT_EQ(ReadBlockProfileIds(db, id), (std::vector<qint64>{102, 101}));
    expectInvariants();
}

TEST_F(BlockSave, ClearingAndGapsInTheSlots) {
    const qint64 id = SaveNewBlock(db, block(QStringLiteral("B"), {101, 102, 103}));
    addReadings(103, {{1, "2024-08-01", "10:00:00", 1}});
    SaveEditedBlock(db, id, block(QStringLiteral("B"), {101, 102, 0}));
    EXPECT_EQ(ReadBlockProfileIds(db, id), (std::vector<qint64>{101, 102}));
    // Clearing a slot unlinks profile 103 but keeps its row and its reading; it is listed as free.
    EXPECT_EQ(readings(103).size(), 1u);
    EXPECT_TRUE(ReadProfileRow(db, 103));
    EXPECT_EQ(ReadFreeProfiles(db), std::vector<qint64>{103});

    // First and third filled: two links in slot order, closing the gap.
    SaveEditedBlock(db, id, block(QStringLiteral("B"), {102, 0, 101}));
    EXPECT_EQ(ReadBlockProfileIds(db, id), (std::vector<qint64>{102, 101}));
    expectInvariants();
}

TEST_F(BlockSave, DeleteKeepsProfilesAsFreeProfiles) {
    const qint64 keep = SaveNewBlock(db, block(QStringLiteral("Keep"), {201, 0, 0}));
    const qint64 id = SaveNewBlock(db, block(QStringLiteral("B"), {101, 102, 0}));
    addReadings(101, {{1, "2024-08-01", "10:00:00", 1}});
    // A Percep row with a value in the deleted block's column, to show that dropping the column
    // keeps the row.
    db.exec(
        QStringLiteral("INSERT INTO Percep (Percep_Date, Rain, %1) VALUES ('2024-08-01', 3, 25)")
            .arg(QuoteIdent(PercepColumnName(id))));
    DeleteBlock(db, id);
    EXPECT_FALSE(ReadBlockRow(db, id));
    EXPECT_TRUE(ReadBlockProfileIds(db, id).empty());
    EXPECT_FALSE(db.hasColumn(QStringLiteral("Percep"), PercepColumnName(id)));
    EXPECT_TRUE(db.hasColumn(QStringLiteral("Percep"), PercepColumnName(keep)));
    // Rain still reads 3, so the Percep row survived the dropped column.
    EXPECT_EQ(count(QStringLiteral("SELECT Rain FROM Percep")), 3);
    // Both of the block's profiles become free, listed in number order, and 101 keeps its reading.
    EXPECT_EQ(ReadFreeProfiles(db), (std::vector<qint64>{101, 102}));
    EXPECT_EQ(readings(101).size(), 1u);
    expectInvariants();

    // A block without its column (an older file) is deleted all the same.
    db.exec(QStringLiteral("INSERT INTO Block (Block_ID, Block_Desc) VALUES (40, 'Bare')"));
    // Block 40 has no Percep column, and DeleteBlock still removes its row.
    DeleteBlock(db, 40);
    EXPECT_FALSE(ReadBlockRow(db, 40));
}

TEST_F(BlockSave, AFailedSaveChangesNothing) {
    const qint64 other = SaveNewBlock(db, block(QStringLiteral("Other"), {50, 0, 0}));
    const qint64 id = SaveNewBlock(db, block(QStringLiteral("B"), {101, 0, 0}));
    const std::vector<Reading> rows{{1, "2024-08-01", "10:00:00", 1}};
    addReadings(101, rows);
    writeFile(101, "pending");
    // Profile 50 belongs to another block: the links refuse it after the
    // readings and the pending file have moved.
    EXPECT_THROW(SaveEditedBlock(db, id, block(QStringLiteral("Changed"), {205, 50, 0})), DbError);
    // The throw comes after the readings and pending file had moved; all of it is undone: the
    // name, the readings of 101, no table or row for 205, and the pending file back under 101.
    EXPECT_EQ(ReadBlockRow(db, id)->desc, QStringLiteral("B"));
    EXPECT_EQ(readings(101), rows);
    EXPECT_FALSE(db.hasTable(ReadingsTableName(205)));
    EXPECT_FALSE(ReadProfileRow(db, 205));
    EXPECT_EQ(readFile(101), QByteArray("pending"));
    EXPECT_FALSE(QFile::exists(PendingReadingsFilePath(205)));
    EXPECT_EQ(ReadBlockProfileIds(db, id), std::vector<qint64>{101});
    EXPECT_EQ(ReadBlockProfileIds(db, other), std::vector<qint64>{50});

    // A new block that fails leaves no row and no column behind.
    const qint64 blocks = count(QStringLiteral("SELECT count(*) FROM Block"));
    // Column and block counts taken before the failing new-block save, to show that neither grows.
    const int columns = db.columnNames(QStringLiteral("Percep")).size();
    // Slot 2 names profile 50, which another block holds, so the save throws after creating the
    // block and profile 60.
    EXPECT_THROW(SaveNewBlock(db, block(QStringLiteral("New"), {60, 50, 0})), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Block")), blocks);
    EXPECT_EQ(db.columnNames(QStringLiteral("Percep")).size(), columns);
    EXPECT_FALSE(ReadProfileRow(db, 60));
    EXPECT_FALSE(db.hasTable(ReadingsTableName(60)));
    expectInvariants();

    // Editing a block that no longer exists writes nothing.
    EXPECT_THROW(SaveEditedBlock(db, 999, block(QStringLiteral("Ghost"), {70, 0, 0})), DbError);
    // A missing block ID throws before any profile row is written.
    EXPECT_FALSE(ReadProfileRow(db, 70));
}

// While another program reads the season file a save cannot reach it: the
// save says so, and the next one, once the file is free, is in the file.
TEST_F(BlockSave, SaveAcrossAReadOfAnotherProgram) {
    // The shorter wait applies to connections opened from now on.
    SqliteDb::SetBusyTimeoutForTesting(20);
    const QString path = db.path();
    db.close();
    db.open(path);
    tilmtest::SeasonHolder reader;
    // The other program reads the file, so this connection cannot write while the read lasts.
    ASSERT_TRUE(reader.hold(tilmtest::SeasonHolder::Mode::Read, path));
    // Once the short busy wait runs out, the save throws DbError and leaves no transaction open.
    EXPECT_THROW(SaveNewBlock(db, block(QStringLiteral("North"), {501, 0, 0})), DbError);
    EXPECT_FALSE(db.inTransaction());
    reader.release();
    SaveNewBlock(db, block(QStringLiteral("South"), {502, 0, 0}));
    // Sets the busy wait away from 20 again before the connection closes and other tests open
    // theirs.
    SqliteDb::SetBusyTimeoutForTesting(-1);
    db.close();

    // A separate read-only connection checks what reached the file itself: only the block saved
    // after the release, with a readings table for 502 and none for 501.
    SqliteDb file;
    file.open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(file.scalar(QStringLiteral("SELECT group_concat(Block_Desc) FROM Block")).toString(),
              QStringLiteral("South"));
    EXPECT_FALSE(file.hasTable(ReadingsTableName(501)));
    EXPECT_TRUE(file.hasTable(ReadingsTableName(502)));
}

}  // namespace
