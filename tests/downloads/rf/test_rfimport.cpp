/*
 * Tests the import of RF readings files into the database, each test writing a profile's .csv into
 * the fixture's data folder and running the import on it. The shared helpers build one readings
 * line for profile 9001, run the import for a list of profile names, and read back the stored
 * date-times of a profile. The tests cover auto add, profile 0, the year rebuilt for an old date,
 * readings that come twice, and a rebuilt date that lies after now.
 */
#include <gtest/gtest.h>

#include "../importfixture.h"
#include "rfimport.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::ImportTest;

namespace {

class RfImport : public ImportTest {
  protected:
    // A 17-field line of profile 9001.
    static QByteArray rfLine(const char* dateTime) {
        // The given date-time opens the line and every other field is fixed, so two lines differ
        // only in their time unless a test edits them.
        return QByteArrayLiteral("\"") + dateTime +
               ",9001,10,20,30,40,50,60,15,16,17,18,19,20,3.9\",0.5\",1\"\r\n";
    }
    // Each profile name p becomes the file p.csv; autoAdd decides whether a profile with no
    // Profile row may be created by the import.
    RfImportResult run(const QStringList& profiles, bool autoAdd) {
        QList<RfImportFile> files;
        for (const QString& p : profiles) files.append({p, p + QStringLiteral(".csv")});
        return RunRfImport(db, dataFolder(), files, autoAdd, true);
    }
    // Stored times read back as "YYYY-MM-DD HH:MM:SS", e.g. "2024-03-01 08:00:00", sorted, so a
    // test can compare the whole list at once.
    QStringList dates(qint64 profile) {
        QStringList list;
        // The table name is quoted because readings table names come from ReadingsTableName and
        // are not fixed identifiers.
        Statement st = db.prepare(
            QStringLiteral("SELECT Reading_Date || ' ' || Reading_Time FROM %1 ORDER BY 1")
                .arg(QuoteIdent(ReadingsTableName(profile))));
        while (st.step()) list << st.toText(0);
        return list;
    }
};

TEST_F(RfImport, AutoAddCreatesTheProfileWithEverythingItNeeds) {
    writeFile(QStringLiteral("9001.csv"), rfLine("2024/04/01 10:00") + rfLine("2024/04/01 10:15"));
    const RfImportResult r = run({QStringLiteral("9001")}, true);
    EXPECT_TRUE(r.imported.contains(9001));
    EXPECT_EQ(rows(9001), 2);
    // Auto add must create a Block named after the profile with cultivar 1 and recommendation 1;
    // any other block would leave this at 0 and fail the next check.
    const qint64 block =
        db.scalar(QStringLiteral("SELECT Block_ID FROM Block WHERE Block_Desc = '9001' AND "
                                 "Cultivar_No = 1 AND Irr_Reccom_ID = 1"))
            .toLongLong();
    ASSERT_GT(block, 0);
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT Block_ID FROM Block_Profile WHERE Profile_ID = 9001"))
            .toLongLong(),
        block);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Hardware_ID || '/' || AVEWeight FROM Profile WHERE "
                                       "Profile_ID = 9001"))
                  .toString(),
              QStringLiteral("7/1"));
    // The new block also needs its own column in Percep, or its readings would have nowhere to put
    // rainfall.
    EXPECT_TRUE(db.hasColumn(QStringLiteral("Percep"), PercepColumnName(block)));
    // The unique date-time index of the new table refuses a second copy.
    writeFile(QStringLiteral("9001.csv"), rfLine("2024/04/01 10:00"));
    // The second import's line has the same date and time as a stored one, so the row count stays
    // 2 and no second Block is made.
    run({QStringLiteral("9001")}, true);
    EXPECT_EQ(rows(9001), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Block")).toInt(), 1);
}

// Without auto add an unknown profile is an error: nothing is imported, the file is left in place,
// and exactly one message is shown.
TEST_F(RfImport, WithoutAutoAddTheFileFailsAndStays) {
    const QString path = writeFile(QStringLiteral("9001.csv"), rfLine("2024/04/01 10:00"));
    const RfImportResult r = run({QStringLiteral("9001")}, false);
    EXPECT_TRUE(r.imported.isEmpty());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(db.hasTable(ReadingsTableName(9001)));
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).title, QStringLiteral("Errors in file!"));
}

// 0 is "no profile": auto add never makes Profile 0 of a file named 0.csv.
TEST_F(RfImport, AutoAddNeverMakesProfileZero) {
    // A file named 0.csv names profile 0, which auto add must refuse even though it would accept
    // any other number.
    const QString path = writeFile(QStringLiteral("0.csv"), rfLine("2024/04/01 10:00"));
    const RfImportResult r = run({QStringLiteral("0")}, true);
    EXPECT_TRUE(r.imported.isEmpty());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(db.hasTable(ReadingsTableName(0)));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Block")).toInt(), 0);
    EXPECT_EQ(TakeShownMessages().size(), 1);
}

// Worked cases: with now at 2024-01-05, a line dated 2014/12/31 23:00 is stored as 2023-12-31;
// with now at 2024-06-01, 2015/03/01 becomes 2024-03-01 while 2016/03/01 is stored as it stands.
TEST_F(RfImport, YearCorrection) {
    struct Case {
        QDateTime now;
        const char* line;
        const char* stored;  // empty: not stored
    } cases[] = {
        {QDateTime(QDate(2024, 1, 5), QTime(9, 0)), "2014/12/31 23:00", "2023-12-31 23:00:00"},
        {QDateTime(QDate(2024, 6, 1), QTime(9, 0)), "2015/03/01 08:00", "2024-03-01 08:00:00"},
        {QDateTime(QDate(2024, 6, 1), QTime(9, 0)), "2016/03/01 08:00", "2016-03-01 08:00:00"},
        // 29 February rebuilt in a common year: the line is skipped.
        {QDateTime(QDate(2023, 6, 1), QTime(9, 0)), "2012/02/29 08:00", ""},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty Profile table and a dropped readings table so that the
        // earlier cases' rows cannot satisfy its checks.
        SetNowForTesting(c.now);
        db.exec(QStringLiteral("DELETE FROM Profile"));
        if (db.hasTable(ReadingsTableName(9001)))
            db.exec(QStringLiteral("DROP TABLE ") + ReadingsTableName(9001));
        addProfile(9001);
        // The 2020 line goes in every file, so the profile is still imported when the first line
        // is skipped, and batchError alone tells that a line failed.
        writeFile(QStringLiteral("9001.csv"), rfLine(c.line) + rfLine("2020/01/01 00:00"));
        const RfImportResult r = run({QStringLiteral("9001")}, false);
        const QStringList stored = dates(9001);
        // A skipped line must leave only the 2020 reading; the rebuilt 29 February has no date in
        // a common year such as 2023.
        if (*c.stored) {
            EXPECT_TRUE(stored.contains(QString::fromLatin1(c.stored))) << c.line;
            EXPECT_FALSE(r.batchError) << c.line;
        } else {
            EXPECT_EQ(stored, QStringList{QStringLiteral("2020-01-01 00:00:00")}) << c.line;
            EXPECT_TRUE(r.batchError) << c.line;
        }
        EXPECT_TRUE(r.imported.contains(9001)) << c.line;
        // The same corrected readings a second time add nothing.
        writeFile(QStringLiteral("9001.csv"), rfLine(c.line));
        // Importing the same line again must leave the list unchanged, which shows that the
        // rebuilt date is the one compared against what is stored.
        run({QStringLiteral("9001")}, false);
        EXPECT_EQ(dates(9001), stored) << c.line;
        TakeShownMessages();
    }
}

// One reading is kept per profile and time. A reading that comes again with
// other values (a corrected record the station held) is named in the
// summary; one that comes again unchanged (a dump imported twice) is not,
// in either program unit.
TEST_F(RfImport, AReadingThatComesAgainWithOtherValuesIsNamed) {
    // Same time as the 10:15 line with its first depth changed from 10 to 11, so only the values
    // tell the two lines apart.
    const QByteArray other = QByteArray(rfLine("2024/04/01 10:15")).replace(",10,20,", ",11,20,");
    const QString named = QStringLiteral(
        "1 reading(s) came again with other values for a date and time already stored; the "
        "reading stored first was kept (the files are in the backup folder):\r\n9001 2024/04/01 "
        "10:15");
    addProfile(9001);
    // PCMetric 0 or 1 switches the program unit; the naming must hold in both.
    for (const bool imperial : {false, true}) {
        SCOPED_TRACE(imperial ? "imperial" : "metric");
        db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(9001));
        SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("PCMetric"),
                    imperial ? QStringLiteral("0") : QStringLiteral("1"));
        writeFile(QStringLiteral("9001.csv"), rfLine("2024/04/01 10:00") +
                                                  rfLine("2024/04/01 10:00") +
                                                  rfLine("2024/04/01 10:15") + other);
        // Four lines give two rows: the second 10:00 copy counts as already stored, and the other
        // 10:15 line is named but not stored.
        const RfImportResult r = run({QStringLiteral("9001")}, false);
        EXPECT_EQ(rows(9001), 2);
        EXPECT_TRUE(r.summary.endsWith(named)) << r.summary.toStdString();
        // The reading with other values is not one already stored.
        EXPECT_TRUE(r.summary.contains(QStringLiteral("Readings already stored: 1\r\n")))
            << r.summary.toStdString();
        // Depth_1 staying at 10 shows that the reading stored first is kept.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT Depth_1 FROM ") + ReadingsTableName(9001) +
                            QStringLiteral(" WHERE Reading_Time = '10:15:00'"))
                      .toDouble(),
                  10.0);
        // Imported again from another dump: the stored reading is compared.
        writeFile(QStringLiteral("9001.csv"), rfLine("2024/04/01 10:00") + other);
        // A later file is compared with what the table already holds, so the other values are
        // named again on a second import.
        EXPECT_TRUE(run({QStringLiteral("9001")}, false).summary.endsWith(named));
        writeFile(QStringLiteral("9001.csv"), rfLine("2024/04/01 10:00"));
        EXPECT_FALSE(
            run({QStringLiteral("9001")}, false).summary.contains(QStringLiteral("other values")));
        TakeShownMessages();
    }
}

TEST_F(RfImport, RebuiltDateInTheFutureIsKeptForLater) {
    SetNowForTesting(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    addProfile(9001);
    // With now at 2024-06-01 the 2015/12/31 line is rebuilt as 2024/12/31, which lies after now;
    // it is not stored, and the file keeps it with its rebuilt date for a later import.
    writeFile(QStringLiteral("9001.csv"), rfLine("2015/12/31 08:00") + rfLine("2024/05/31 08:00"));
    const RfImportResult r = run({QStringLiteral("9001")}, false);
    EXPECT_EQ(dates(9001), QStringList{QStringLiteral("2024-05-31 08:00:00")});
    QFile kept(dataFolder() + QStringLiteral("/9001.csv"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("\"2024/12/31 08:00"));
    EXPECT_FALSE(r.summary.isEmpty());
}

}  // namespace
