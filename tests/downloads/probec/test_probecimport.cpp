/*
 * Tests imports through ReadingsImport with ProbecImportMember and DivinerImportMember into
 * profile 12, and tests DivinerProfileId. A Probec record is a profile, a date, a time and up to
 * ten values. A Diviner record is a date-time followed by values, with its profile taken from the
 * file name. FileCase gives the content, the expected rows and the expected error flags and
 * counts; stored reads rows back in date-time order and checks that Temp_1 equals Temp_10 in each.
 * Probec files stay in place after import, while an imported Diviner file moves into the batch's
 * folder.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "importfixture.h"
#include "probecline.h"
#include "programfolder.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::ImportTest;

namespace {

using Rows = QList<QPair<QString, QList<double>>>;

QList<double> depths(std::initializer_list<double> first) {
    QList<double> d(first);
    while (d.size() < 10) d << 0;
    return d;
}

struct FileCase {
    const char* name;
    QByteArray content;
    Rows rows;
    bool batchError = false;
    bool fileError = false;
    qint64 future = 0;
    qint64 noProfile = 0;
};

class OtherMakersTest : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        addProfile(12, 7);
    }
    // temp, when given, receives Temp_1 of the last row read.
    Rows stored(qint64 profile, double* temp = nullptr) {
        Rows out;
        Statement st = db.prepare(
            QStringLiteral("SELECT Reading_Date || ' ' || Reading_Time, Depth_1, Depth_2, "
                           "Depth_3, Depth_4, Depth_5, Depth_6, Depth_7, Depth_8, Depth_9, "
                           "Depth_10, Temp_1, Temp_10 FROM %1 ORDER BY Reading_Date, Reading_Time")
                .arg(ReadingsTableName(profile)));
        while (st.step()) {
            QList<double> d;
            for (int k = 1; k <= 10; ++k) d << st.toDouble(k);
            if (temp) *temp = st.toDouble(11);
            EXPECT_EQ(st.toDouble(11), st.toDouble(12));
            out.append({st.toText(0), d});
        }
        return out;
    }
    static QString probecFolder() { return DataFolder() + QStringLiteral("Probec"); }
    static QString divinerFolder() { return DataFolder() + QStringLiteral("Diviner"); }
};

}  // namespace

// Probec .DAT files: now is 1 May 2024 12:00.
TEST_F(OtherMakersTest, ProbecLines) {
    const QString at8 = QStringLiteral("2024-03-15 08:00:00");
    // Dates may use '/' or '-', and records may break across lines. More than ten values, all-zero
    // values, or a date not in year/month/day order drop the record with a batch error. A time
    // that is no time fails the whole file, and the later check that the Profile table still
    // exists covers the SQL-like text in that time. A reading after now is counted as future, and
    // profiles 13 and 0 count as unknown.
    const std::vector<FileCase> cases = {
        {"three values", "12,2024/03/15,08:00,20.5,18,0\r\n", {{at8, depths({20.5, 18, 0})}}},
        {"single-sensor lines, each at its own time",
         "12,2024/03/15,08:00,20.5\r\n12,2024/03/15,09:00,21\r\n12,2024-03-15,10:00,22*",
         {{at8, depths({20.5})},
          {"2024-03-15 09:00:00", depths({21})},
          {"2024-03-15 10:00:00", depths({22})}}},
        {"broken after the date",
         "12,2024/03/15\r\n,08:00,20.5,18\r\n",
         {{at8, depths({20.5, 18})}}},
        {"ten values",
         "12,2024/03/15,08:00,1,2,3,4,5,6,7,8,9,10\r\n",
         {{at8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}},
        {"eleven values", "12,2024/03/15,08:00,1,2,3,4,5,6,7,8,9,10,11\r\n", {}, true},
        {"all zero", "12,2024/03/15,08:00,0,0\r\n", {}, true},
        {"bad date", "12,2024/13/15,08:00,1\r\n12,15/03/2024,08:00,1\r\n", {}, true},
        {"profile 012 and one-digit hour with seconds",
         "012,2024/03/15,8:00:30,1.25\r\n",
         {{"2024-03-15 08:00:30", depths({1.25})}}},
        {"time pasted into nothing: a bad time fails the file",
         "12,2024/03/15,08:00,1\r\n12,2024/03/15,08:00'); DROP TABLE Profile;--,1\r\n",
         {},
         false,
         true},
        {"future reading stays in the file", "12,2024/05/02,08:00,1\r\n", {}, false, false, 1},
        {"unknown profiles",
         "13,2024/03/15,08:00,1\r\n0,2024/03/15,08:00,1\r\n",
         {},
         false,
         false,
         0,
         2},
        {"heading ignored",
         "Probe,Date,Time,S1\r\n12,2024/03/15,08:00,2\r\n",
         {{at8, depths({2})}}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM Data_Prof_12"));
        // Every case rewrites the same PRB00077.DAT, so the summary check can look for that name.
        const QString path = writeFile(QStringLiteral("PRB00077.DAT"), c.content, probecFolder());
        ReadingsImport batch(db, ProbecImportMember());
        ASSERT_TRUE(batch.beginBatch());
        // The profile argument is empty because each Probec record names its own.
        const FileImportResult r = batch.ImportReadingsFile(path, QString());
        EXPECT_EQ(stored(12), c.rows);
        EXPECT_EQ(batch.batchError(), c.batchError);
        EXPECT_EQ(batch.fileError(), c.fileError);
        EXPECT_EQ(r.future, c.future);
        EXPECT_EQ(r.noProfile, c.noProfile);
        // The summary names a file with readings of unknown profiles, and a failed one.
        EXPECT_EQ(batch.summaryText().contains(QStringLiteral("PRB00077.DAT")),
                  c.noProfile > 0 || c.fileError);
        EXPECT_EQ(TakeShownMessages().size(), c.fileError ? 1 : 0);
        EXPECT_TRUE(QFile::exists(path));  // Probec files stay in their folder
    }
    EXPECT_TRUE(db.hasTable(QStringLiteral("Profile")));
    EXPECT_TRUE(backupFolders().isEmpty());
}

// Both lines share 2024-03-15 08:00, so only the first, value 1, is stored; the second import
// counts both lines as duplicates.
TEST_F(OtherMakersTest, ProbecDuplicates) {
    const QString path =
        writeFile(QStringLiteral("P.DAT"), "12,2024/03/15,08:00,1\r\n12,2024/03/15,08:00,2\r\n",
                  probecFolder());
    ReadingsImport batch(db, ProbecImportMember());
    ASSERT_TRUE(batch.beginBatch());
    EXPECT_EQ(batch.ImportReadingsFile(path, QString()).stored, 1);
    const auto r = batch.ImportReadingsFile(path, QString());
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.duplicates, 2);
    EXPECT_EQ(stored(12), (Rows{{"2024-03-15 08:00:00", depths({1})}}));
}

// Each pair is list text and the expected profile text: digits lose leading zeros, so "x03B" gives
// "3", while "ABC", "X1A" and the empty string give "0".
TEST(DivinerProfile, FromTheListText) {
    const std::pair<const char*, const char*> cases[] = {
        {"farm12A", "12"}, {"x03B", "3"}, {"ABC", "0"}, {"7", "7"},
        {"12", "12"},      {"X1A", "0"},  {"", "0"}};
    for (const auto& [text, id] : cases)
        EXPECT_EQ(DivinerProfileId(QString::fromLatin1(text)), QString::fromLatin1(id)) << text;
}

// Diviner 2000 .CSV exports of profile 12: now is 1 May 2024 12:00.
TEST_F(OtherMakersTest, DivinerLines) {
    const QString at1030 = QStringLiteral("2024-03-15 10:30:00");
    // The four-digit part decides whether the date is day-first or year-first. Seconds are dropped
    // and values are rounded to two decimals, so 10:30:59 with 25.456 is stored at 10:30:00 as
    // 25.46. Month names match in any case, and a second reading in the same minute is not stored.
    // A heading, a date not split by spaces, a date without a four-digit part, 30 February, or a
    // last line without line end each give a batch error while other lines import. Eleven values
    // fail the file. A reading dated tomorrow is stored, not held as future.
    const std::vector<FileCase> cases = {
        {"day first, seconds dropped, rounded",
         "15 03 2024 10:30:59,25.456,30,100\r\n",
         {{at1030, depths({25.46, 30, 100})}}},
        {"year first, one-digit hour",
         "2024 3 15 8:05,1\n",
         {{"2024-03-15 08:05:00", depths({1})}}},
        {"month name",
         "15 Mar 2024 10:30,1\r\n1 april 2024 00:00,2\r\n",
         {{at1030, depths({1})}, {"2024-04-01 00:00:00", depths({2})}}},
        {"same minute twice",
         "15 03 2024 10:30:59,1\r\n15 03 2024 10:30:05,2\r\n",
         {{at1030, depths({1})}}},
        {"heading, then readings",
         "Date,S1,S2\r\n15 03 2024 10:30,1,2\r\n",
         {{at1030, depths({1, 2})}},
         true},
        {"date and time in two parts", "15/03/2024 10:30,1\r\n", {}, true},
        {"neither part four digits", "15 03 24 10:30,1\r\n", {}, true},
        {"no such day", "30 02 2024 10:30,1\r\n", {}, true},
        {"tomorrow is stored", "2 5 2024 10:30,1\r\n", {{"2024-05-02 10:30:00", depths({1})}}},
        {"eleven values fail the file",
         "15 03 2024 10:30,1\r\n15 03 2024 11:30,1,2,3,4,5,6,7,8,9,10,11\r\n",
         {},
         false,
         true},
        {"a last line without line end is not imported",
         "15 03 2024 10:30,1\r\n15 03 2024 11:30,2",
         {{at1030, depths({1})}},
         true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM Data_Prof_12"));
        const QString path = writeFile(QStringLiteral("farm12A.CSV"), c.content, divinerFolder());
        ReadingsImport batch(db, DivinerImportMember());
        ASSERT_TRUE(batch.beginBatch());
        // The profile comes from the file's list text: farm12A gives "12".
        const FileImportResult r =
            batch.ImportReadingsFile(path, DivinerProfileId(QStringLiteral("farm12A")));
        EXPECT_EQ(stored(12), c.rows);
        EXPECT_EQ(batch.batchError(), c.batchError);
        EXPECT_EQ(batch.fileError(), c.fileError);
        EXPECT_EQ(TakeShownMessages().size(), c.fileError ? 1 : 0);
        // A failed file stays; an imported one moves into the batch's folder.
        EXPECT_EQ(QFile::exists(path), c.fileError);
        EXPECT_EQ(QFile::exists(batch.batchFolder() + QStringLiteral("/farm12A.CSV")),
                  !c.fileError);
        EXPECT_EQ(r.future, 0);
        // Removes a failed file so the next case starts without it; an imported one has already
        // moved.
        QFile::remove(path);
    }
}

TEST_F(OtherMakersTest, DivinerUnknownProfileAndImperialUnits) {
    const QString unknown =
        writeFile(QStringLiteral("farmABC.CSV"), "15 03 2024 10:30,1\r\n", divinerFolder());
    const QString known =
        writeFile(QStringLiteral("farm12A.CSV"), "15 03 2024 10:30,1\r\n", divinerFolder());
    // PCMetric "0" selects the unit setting under test; a Diviner reading has no temperature, and
    // its stored Temp_1 is then 32.0.
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("PCMetric"),
                QStringLiteral("0"));
    ReadingsImport batch(db, DivinerImportMember());
    ASSERT_TRUE(batch.beginBatch());
    // farmABC yields profile "0", which does not exist: the outcome is ProfileMissing, the file
    // stays and the summary names it.
    EXPECT_EQ(
        batch.ImportReadingsFile(unknown, DivinerProfileId(QStringLiteral("farmABC"))).outcome,
        FileImportResult::Outcome::ProfileMissing);
    EXPECT_EQ(batch.ImportReadingsFile(known, DivinerProfileId(QStringLiteral("farm12A"))).stored,
              1);
    EXPECT_TRUE(QFile::exists(unknown));
    EXPECT_FALSE(QFile::exists(known));
    EXPECT_TRUE(batch.summaryText().contains(QStringLiteral("farmABC.CSV")));
    double temp = 0;
    EXPECT_EQ(stored(12, &temp).size(), 1);
    EXPECT_EQ(temp, 32.0);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}
