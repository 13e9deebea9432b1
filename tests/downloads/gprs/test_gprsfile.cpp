/*
 * Checks ImportGPRSFile on files written to the FTPDownloads folder, each record built by record
 * from a profile, a yymmddhhmm time and hex value fields. The fixture adds profile 17 with its
 * readings table before each test; a test that needs another profile adds it, or leaves it out on
 * purpose. row reads back chosen columns of the earliest stored reading, so the value checks need
 * at least one stored row. The cases cover column decoding, separators and stray text, unit
 * settings and duplicates, a broken record failing its whole file, and a profile that does not
 * exist.
 */
#include <gtest/gtest.h>

#include "gprsfile.h"
#include "importfixture.h"
#include "modgen.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// One record as the units write it: lead-in, the five fields, "#".
QByteArray record(const char* profile, const char* time,
                  const char* moisture = "000000000000000000000000",
                  const char* temperature = "000000000000", const char* tail = "0000000000") {
    // The value fields default to zeros, so record("17", "1604051230") alone gives a well-formed
    // record with every value zero: "$GPRS,17,1604051230," then 24, 12 and 10 zeros separated by
    // commas, then "#".
    return QByteArray("$GPRS,") + profile + ',' + time + ',' + moisture + ',' + temperature + ',' +
           tail + '#';
}

class GprsFileTest : public tilmtest::ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        addProfile(17);
    }
    QString ftpFile(const QString& name, const QByteArray& content) {
        // Files go to the FTPDownloads subfolder of DataFolder(), not to the fixture's default
        // data folder.
        return writeFile(name, content, DataFolder() + QStringLiteral("FTPDownloads"));
    }
    QVariantList row(qint64 profile, const char* columns) {
        // columns is pasted into the SQL text, so it must be a valid select list; ordering by date
        // and time makes the first row the earliest reading.
        Statement st =
            db.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY Reading_Date, Reading_Time")
                           .arg(QString::fromLatin1(columns), ReadingsTableName(profile)));
        QVariantList out;
        // Only the first row is read; with no stored rows the list stays empty, and any value
        // comparison against it fails.
        if (st.step())
            for (int i = 0; i < st.columnCount(); ++i) out << st.value(i);
        return out;
    }
};

}  // namespace

TEST_F(GprsFileTest, StoresDecodedRecordsAndLeavesTheFileInPlace) {
    addProfile(3071);
    const QString path = ftpFile(
        QStringLiteral("G3071_2403151030.txt"),
        record("3071", "2403151030", "00007FFFFFFF80000CCD4000", "00FF7D640196", "0010000523") +
            "\r\n");
    // The time field "2403151030" comes out as 2024-03-15 10:30:00 in the expected row below; the
    // profile is passed as the text from the file name.
    const FileImportResult r = ImportGPRSFile(db, path, QStringLiteral("3071"));
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::Imported);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(row(3071,
                  "Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, Depth_4, Depth_5, "
                  "Depth_6, Depth_7, Temp_1, Temp_2, Temp_6, Temp_7, Batt_Voltage, "
                  "Temp_Sensor, Rain_Gauge"),
              (QVariantList{"2024-03-15", "10:30:00", 0.0, 0.0, 100.003, 200.003, 89.999, 49.998,
                            0.0, 0.0, 51.0, 30.0, 0.0, 3.5, 0.01562, 1.0}));
    // A GPRS import leaves its source file where it was and makes no backup folder.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(backupFolders().isEmpty());
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

TEST_F(GprsFileTest, RecordSeparatorsAndStrayTextAreReadAlike) {
    const QByteArray a = record("17", "1604051230");
    const QByteArray b = record("17", "1604051300");
    struct Case {
        const char* what;
        QByteArray content;
        qint64 stored;
    } cases[] = {
        {"CR LF after each record", a + "\r\n" + b + "\r\n", 2},
        {"LF only", a + "\n" + b + "\n", 2},
        {"no line breaks", a + b, 2},
        {"a leading # and ##", "#" + a + "\n#\n" + b, 2},
        {"text after the last #", a + "\n$GPRS,17,1604051400,0,0,0", 1},
        {"month 13 is skipped", a + "\n" + record("17", "1613051300"), 1},
        {"blank records", QByteArray("#\n   #\n") + a, 1},
        // Garbled values are not readings of zero.
        {"NUL bytes for the values", a + "\n$GPRS,17,1604051300," + QByteArray(24, '\0') + ",0,0#",
         1},
        {"a value field not in hex",
         a + "\n" + record("17", "1604051300", "00000000000000000000X000"), 1},
    };
    int n = 0;
    // Every case counts as Imported: an unterminated trailer, a month 13, blank records and
    // unreadable value fields only drop their own record and never fail the file.
    for (const Case& c : cases) {
        // Each case starts from an empty table, so an earlier case's rows cannot turn this case's
        // records into duplicates.
        db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(17));
        const QString path = ftpFile(
            QStringLiteral("G17_16040512%1.txt").arg(n++, 2, 10, QLatin1Char('0')), c.content);
        const FileImportResult r = ImportGPRSFile(db, path, QStringLiteral("17"));
        EXPECT_EQ(r.outcome, FileImportResult::Outcome::Imported) << c.what;
        EXPECT_EQ(rows(17), c.stored) << c.what;
    }
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

TEST_F(GprsFileTest, DuplicatesFutureReadingsAndUnitsAsTheImportStoresThem) {
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("PCMetric"),
                QStringLiteral("0"));
    SetDecimalSymbol(QLatin1Char(','));
    // 21.4 degrees (byte 6B); the next year's reading is stored at once.
    const QString path =
        ftpFile(QStringLiteral("G17_1604051230.txt"),
                record("17", "1604051230", "000000000000000000000000", "6B0000000000") + "\r\n" +
                    record("17", "2505011200") + "\r\n");
    // With PCMetric "0", temperatures are stored converted: byte 6B's 21.4 as
    // CelsiusToFahrenheit(21.4), zero fields as 32.0. The 2025 record lies a year past the pinned
    // now of 1 May 2024, yet it is stored and future stays 0.
    FileImportResult r = ImportGPRSFile(db, path, QStringLiteral("17"));
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.future, 0);
    EXPECT_EQ(row(17, "Temp_1, Temp_2, Temp_7"),
              (QVariantList{CelsiusToFahrenheit(21.4), 32.0, 32.0}));
    // A second import of the same file stores nothing and counts both records as duplicates; the
    // outcome is still Imported.
    r = ImportGPRSFile(db, path, QStringLiteral("17"));
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::Imported);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.duplicates, 2);
    EXPECT_EQ(rows(17), 2);
    // The decimal symbol is a global setting, so it is put back for later tests.
    SetDecimalSymbol(QLatin1Char('.'));
}

TEST_F(GprsFileTest, ABrokenRecordFailsItsFileWholeAndTheNextFileFollows) {
    const QString bad = ftpFile(QStringLiteral("G17_1604051230.txt"),
                                record("17", "1604051230") + "\r\n$GPRS,17,1604051300,0,0#\r\n" +
                                    record("17", "1604051330"));
    const QString good = ftpFile(QStringLiteral("G17_1604061230.txt"), record("17", "1604061230"));
    // The middle record has too few fields, so the file fails as a whole: the valid first and last
    // records are not stored either, and one message names the file.
    FileImportResult r = ImportGPRSFile(db, bad, QStringLiteral("17"));
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::Failed);
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Errors in file!"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("There was an error in file ") + bad));
    EXPECT_EQ(rows(17), 0);
    // The failure does not block the next file, which imports as usual.
    r = ImportGPRSFile(db, good, QStringLiteral("17"));
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::Imported);
    EXPECT_EQ(rows(17), 1);
}

TEST_F(GprsFileTest, AFileOfAMissingProfileStoresNothingSilently) {
    const QString path = ftpFile(QStringLiteral("G18_1604051230.txt"), record("18", "1604051230"));
    // Profile 18 was never added, so the outcome is ProfileMissing, the file stays and no message
    // is shown.
    const FileImportResult r = ImportGPRSFile(db, path, QStringLiteral("18"));
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::ProfileMissing);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}
