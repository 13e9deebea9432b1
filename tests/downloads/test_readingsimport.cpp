/*
 * Checks how ReadingsImport turns readings files into rows of a profile's Data_Prof table within a
 * batch, and where each file ends up afterwards. The fixture's addProfile, writeFile, line and
 * rows set up profiles, write files and count rows. beginBatch must succeed before
 * ImportReadingsFile, which imports one file. Each test reads the outcome back through the
 * FileImportResult, the batch's counters and summaryText, the boxes drained by TakeShownMessages,
 * and the file's place: the backup folder, the data folder or untouched. The last tests cover the
 * pieces beneath: LineReader, the CSV line parser and writer, LeadingNumber, backup folder
 * numbering and the low-battery list.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <bit>
#include <charconv>
#include <cstdint>
#include <map>

#include "downloadedfiles.h"
#include "importfixture.h"
#include "linereader.h"
#include "mlstrings.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::ImportTest;

namespace {

// After the timestamp and profile id come six depths, six temperatures and the battery, then
// Temp_Sensor and Rain_Gauge as their own quoted fields, which makes 17 fields in all.
const QByteArray kBody17 = "10.5,20,30,40,50,60,15,16,17,18,19,20,3.61\",12.5\",7\"";
// The same line stopped after the battery field: 15 fields, with no Temp_Sensor or Rain_Gauge.
const QByteArray kBody15 = "10.5,20,30,40,50,60,15,16,17,18,19,20,3.61\"";

// Builds one line without a line end: an opening quote, the timestamp, profile 101, then the given
// body.
QByteArray at(const char* when, const QByteArray& body) {
    return QByteArray("\"") + when + ",101," + body;
}

// One import of a whole file. stored says whether exactly one row is expected. batchError is the
// expected batch flag. values lists the columns checked on the stored row. imperial switches the
// PCMetric setting. time is the stored time expected.
struct LineCase {
    const char* name;
    QByteArray content;  // the whole file
    bool stored;
    bool batchError;
    std::map<QString, double> values;  // columns of the stored row
    bool imperial = false;
    const char* time = "10:00:00";
};

}  // namespace

// The checks and the mapping of one line, case by case.
TEST_F(ImportTest, LineChecksAndMapping) {
    addProfile(101);
    // Only 15 and 17 fields are accepted. Dates must be year/month/day with slashes and a single
    // blank before the time. Depths and temperatures 7 to 10 are stored as 0. In imperial mode
    // each temperature t becomes t*9/5+32, so 15 gives 59, 20 gives 68 and a missing 0 gives 32. A
    // value of exactly 100, or a field with no number, is stored as 0. An exponent with no digits
    // is ignored, so "3e" gives 3.
    const std::vector<LineCase> cases = {
        {"17 fields",
         at("2024/04/30 10:00", kBody17) + "\r\n",
         true,
         false,
         {{"Depth_1", 10.5},
          {"Depth_6", 60},
          {"Depth_7", 0},
          {"Depth_10", 0},
          {"Temp_1", 15},
          {"Temp_6", 20},
          {"Temp_7", 0},
          {"Batt_Voltage", 3.61},
          {"Temp_Sensor", 12.5},
          {"Rain_Gauge", 7}}},
        {"15 fields",
         at("2024/04/30 10:00", kBody15) + "\r\n",
         true,
         false,
         {{"Batt_Voltage", 3.61}, {"Temp_Sensor", 0}, {"Rain_Gauge", 0}}},
        {"16 fields", at("2024/04/30 10:00", kBody15 + ",5") + "\r\n", false, true, {}},
        {"18 fields", at("2024/04/30 10:00", kBody17 + ",5") + "\r\n", false, true, {}},
        {"no such day", at("2024/02/30 10:00", kBody17) + "\r\n", false, true, {}},
        {"month 13", at("2024/13/01 10:00", kBody17) + "\r\n", false, true, {}},
        {"hour 25", at("2024/04/30 25:00", kBody17) + "\r\n", false, true, {}},
        {"day first", at("30/04/2024 10:00", kBody17) + "\r\n", false, true, {}},
        {"dashes", at("2024-04-30 10:00", kBody17) + "\r\n", false, true, {}},
        {"date only", at("2024/04/30", kBody17) + "\r\n", false, true, {}},
        {"not a date", at("yesterday", kBody17) + "\r\n", false, true, {}},
        {"two blanks", at("2024/04/30  10:00", kBody17) + "\r\n", false, true, {}},
        {"seconds",
         at("2024/04/30 10:00:30", kBody17) + "\r\n",
         true,
         false,
         {},
         false,
         "10:00:30"},
        {"100 stored as 0",
         at("2024/04/30 10:00", "100,100.0,99.99,40,50,60,15,16,17,18,19,20,3.61\"") + "\r\n",
         true,
         false,
         {{"Depth_1", 0}, {"Depth_2", 0}, {"Depth_3", 99.99}}},
        {"no number stored as 0",
         at("2024/04/30 10:00", "abc,,-.5,40,50,60,15,16,17,18,19,20,3.61\"") + "\r\n",
         true,
         false,
         {{"Depth_1", 0}, {"Depth_2", 0}, {"Depth_3", -0.5}}},
        {"exponents",
         at("2024/04/30 10:00", "1.5e1,2E-1,3e,4e+,5,6,15,16,17,18,19,20,3.61\"") + "\r\n",
         true,
         false,
         {{"Depth_1", 15}, {"Depth_2", 0.2}, {"Depth_3", 3}, {"Depth_4", 4}}},
        {"imperial temperatures",
         at("2024/04/30 10:00", kBody17) + "\r\n",
         true,
         false,
         {{"Temp_1", 59}, {"Temp_6", 68}, {"Temp_7", 32}, {"Temp_10", 32}, {"Depth_7", 0}},
         true},
        {"last line without LF", at("2024/04/30 10:00", kBody17), true, false, {{"Rain_Gauge", 7}}},
        {"last line cut short", at("2024/04/30 10:00", kBody17).chopped(2), false, true, {}},
        {"no closing quote",
         at("2024/04/30 10:00", "1,2,3,4,5,6,7,8,9,10,11,12,3.61") + "\r\n",
         true,
         false,
         {{"Batt_Voltage", 3.61}}},
        {"CRs and blanks",
         "\r\n  \r\n" + at("2024/04/30 10:00", kBody15) + "\r\r\n\r\n",
         true,
         false,
         {{"Batt_Voltage", 3.61}}},
        {"LF only", at("2024/04/30 10:00", kBody15) + "\n", true, false, {}},
        {"huge number",
         at("2024/04/30 10:00", QByteArray(400, '9') + ",2,3,4,5,6,7,8,9,10,11,12,3\"") + "\r\n",
         false,
         true,
         {}},
    };
    // Each case starts from an empty table and a fresh batch, so the rows and flags seen belong to
    // that case alone.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM Data_Prof_101"));
        // "0" selects imperial conversion and "1" metric, for the import that follows.
        SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("PCMetric"),
                    c.imperial ? QStringLiteral("0") : QStringLiteral("1"));
        const QString path = writeFile(QStringLiteral("101.csv"), c.content);
        ReadingsImport batch(db);
        ASSERT_TRUE(batch.beginBatch());
        const FileImportResult r = batch.ImportReadingsFile(path, QStringLiteral("101"));
        // A rejected line only marks the batch; the file itself still counts as imported.
        EXPECT_EQ(r.outcome, FileImportResult::Outcome::Imported);
        EXPECT_EQ(rows(101), c.stored ? 1 : 0);
        EXPECT_EQ(batch.batchError(), c.batchError);
        EXPECT_FALSE(batch.fileError());
        // A file whose only line was rejected is still moved to the batch's backup folder.
        EXPECT_FALSE(QFile::exists(path));  // moved to the batch folder in every case
        EXPECT_TRUE(QFile::exists(batch.batchFolder() + QStringLiteral("/101.csv")));
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        if (!c.stored) continue;
        // The date is stored as yyyy-MM-dd and the time with seconds, so "10:00" reads back as
        // "10:00:00".
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT Reading_Date || ' ' || Reading_Time FROM "
                                           "Data_Prof_101"))
                      .toString(),
                  QStringLiteral("2024-04-30 ") + QLatin1String(c.time));
        // Only the listed columns are compared, with EXPECT_DOUBLE_EQ, so 3.61 need not match bit
        // for bit.
        for (const auto& [column, value] : c.values)
            EXPECT_DOUBLE_EQ(
                db.scalar(QStringLiteral("SELECT %1 FROM Data_Prof_101").arg(column)).toDouble(),
                value)
                << column.toStdString();
    }
}

TEST_F(ImportTest, DuplicatesAreSkippedAndAFileOfDuplicatesStillMoves) {
    addProfile(101);
    // line(day, time, battery) writes a reading for that day of May 2024 with battery 3.9 unless a
    // battery is given.
    const QByteArray first = line(1, "08:00") + line(1, "09:00") + line(1, "10:00");
    ReadingsImport batch(db);
    ASSERT_TRUE(batch.beginBatch());
    auto r = batch.ImportReadingsFile(writeFile(QStringLiteral("101.csv"), first),
                                      QStringLiteral("101"));
    EXPECT_EQ(r.stored, 3);

    // The same readings with other values, and one new reading.
    const QByteArray again =
        line(1, "08:00", 1.0) + line(1, "09:00", 1.0) + line(1, "10:00", 1.0) + line(1, "11:00");
    // The readings at 08:00 to 10:00 match stored ones by date and time, so they count as
    // duplicates whatever their values; only 11:00 is new.
    r = batch.ImportReadingsFile(writeFile(QStringLiteral("101.csv"), again),
                                 QStringLiteral("101"));
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.duplicates, 3);
    EXPECT_EQ(rows(101), 4);
    // The minimum stays 3.9, so the duplicates with battery 1.0 did not overwrite the stored rows.
    EXPECT_DOUBLE_EQ(
        db.scalar(QStringLiteral("SELECT MIN(Batt_Voltage) FROM Data_Prof_101")).toDouble(), 3.9);

    // All four readings of this file are stored already; even so, the file is moved with no batch
    // error and no box.
    const QString path = writeFile(QStringLiteral("101.csv"), again);
    r = batch.ImportReadingsFile(path, QStringLiteral("101"));
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::Imported);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.duplicates, 4);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(batch.batchError());
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

TEST_F(ImportTest, FutureReadingsAreKeptForLater) {
    addProfile(101);
    // Now is 1 May 2024 12:00.
    const QByteArray content = line(1, "11:59") + line(1, "12:00") + line(1, "12:01", 3.7) +
                               line(2, "00:00", 3.6) + line(1, "11:00");
    // With now at 1 May 2024 12:00, the 11:59, 12:00 and 11:00 readings are stored. 12:01 and 2
    // May 00:00 are later than now, so a reading at exactly now counts as present.
    const QString path = writeFile(QStringLiteral("101.csv"), content);
    ReadingsImport batch(db);
    ASSERT_TRUE(batch.beginBatch());
    const auto r = batch.ImportReadingsFile(path, QStringLiteral("101"));
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(r.future, 2);
    EXPECT_EQ(batch.futureCount(), 2);
    EXPECT_TRUE(batch.summaryText().contains(QStringLiteral("2 reading(s) dated later than now")));
    EXPECT_FALSE(batch.batchError());
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    // The backup holds the whole file; the data folder the two for later.
    QFile backup(batch.batchFolder() + QStringLiteral("/101.csv"));
    // The backup is byte-for-byte the file as it arrived, future lines included.
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), content);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The data folder's file is rewritten with just the two future lines, in file order, each in
    // the 17-field form with a CRLF.
    EXPECT_EQ(kept.readAll(),
              QByteArray("\"2024/05/01 12:01,101,10,20,30,40,50,60,15,16,17,18,19,20,"
                         "3.7\",0\",0\"\r\n\"2024/05/02 00:00,101,10,20,30,40,50,60,"
                         "15,16,17,18,19,20,3.6\",0\",0\"\r\n"));
    kept.close();

    // Their time has come.
    SetNowForTesting(QDateTime(QDate(2024, 5, 3), QTime(8, 0)));
    // A new batch after 3 May 08:00 finds both readings due; it stores them and removes the file.
    ReadingsImport later(db);
    ASSERT_TRUE(later.beginBatch());
    const auto r2 = later.ImportReadingsFile(path, QStringLiteral("101"));
    EXPECT_EQ(r2.stored, 2);
    EXPECT_EQ(r2.future, 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(rows(101), 5);
    EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT Batt_Voltage FROM Data_Prof_101 WHERE "
                                              "Reading_Date = '2024-05-02'"))
                         .toDouble(),
                     3.6);
}

// A member whose files live elsewhere keeps its future readings in the
// profile's readings file of the cable data folder, after what is there.
TEST_F(ImportTest, FutureReadingsOfAnotherFolderJoinTheProfilesReadingsFile) {
    addProfile(101);
    // A 3 May reading already waits in the data folder's readings file for profile 101.
    const QString waiting = writeFile(QStringLiteral("101.csv"), line(3, "06:00"));
    // A folder under DataFolder() other than the data folder, holding a .DAT file.
    const QString other = tilm::DataFolder() + QStringLiteral("Probec");
    const QString path =
        writeFile(QStringLiteral("101.DAT"), line(1, "10:00") + line(4, "06:00"), other);
    ReadingsImport batch(db);
    ASSERT_TRUE(batch.beginBatch());
    // The 1 May reading is stored. The 4 May reading is appended after the 3 May line in the data
    // folder's 101.csv, and the .DAT file is gone.
    const auto r = batch.ImportReadingsFile(path, QStringLiteral("101"));
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.future, 1);
    EXPECT_FALSE(QFile::exists(path));
    QFile kept(waiting);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), line(3, "06:00") + line(4, "06:00"));
}

TEST_F(ImportTest, FileOfUnknownProfileStaysInPlace) {
    addProfile(101);
    const QString unknown = writeFile(QStringLiteral("999.csv"), line(1, "08:00"));
    const QString known = writeFile(QStringLiteral("101.csv"), line(1, "08:00"));
    ReadingsImport batch(db);
    ASSERT_TRUE(batch.beginBatch());
    // An unknown profile gives ProfileMissing, not Failed. The file stays untouched, no box is
    // shown and fileError stays false; the file is listed for the summary instead.
    EXPECT_EQ(batch.ImportReadingsFile(unknown, QStringLiteral("999")).outcome,
              FileImportResult::Outcome::ProfileMissing);
    EXPECT_EQ(batch.ImportReadingsFile(known, QStringLiteral("101")).outcome,
              FileImportResult::Outcome::Imported);
    EXPECT_TRUE(QFile::exists(unknown));
    EXPECT_FALSE(QFile::exists(known));
    EXPECT_FALSE(batch.fileError());
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    EXPECT_EQ(batch.missingProfileFiles(), QStringList{unknown});
    // The summary ends with the file names under a "does not exist" line.
    EXPECT_TRUE(batch.summaryText().endsWith(QStringLiteral("does not exist:\r\n999.csv")));

    // A member that treats it as a file error.
    ImportMember strict;
    // With keepFileOfMissingProfile off, the same file gives Failed, sets fileError and shows one
    // box, yet it still stays in place.
    strict.keepFileOfMissingProfile = false;
    ReadingsImport strictBatch(db, strict);
    ASSERT_TRUE(strictBatch.beginBatch());
    EXPECT_EQ(strictBatch.ImportReadingsFile(unknown, QStringLiteral("999")).outcome,
              FileImportResult::Outcome::Failed);
    EXPECT_TRUE(strictBatch.fileError());
    EXPECT_EQ(TakeShownMessages().size(), 1);
    EXPECT_TRUE(QFile::exists(unknown));
}

// A member's adjustment of a reading decides what becomes of its line.
TEST_F(ImportTest, AdjustmentDecidesTheLine) {
    addProfile(101);
    using Outcome = FileImportResult::Outcome;
    // What the member's adjustReading returns for the single line, and the outcome, rows,
    // unreadable count and boxes expected from it.
    struct Case {
        LineStatus answer;
        Outcome outcome;
        qint64 rows, unreadable;
        int boxes;
    } cases[] = {
        {LineStatus::Reading, Outcome::Imported, 1, 0, 0},
        {LineStatus::Empty, Outcome::Imported, 0, 0, 0},
        {LineStatus::Unreadable, Outcome::Imported, 0, 1, 0},
        {LineStatus::Broken, Outcome::Failed, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        const QString path = writeFile(QStringLiteral("101.csv"), line(1, "08:00"));
        // The lambda ignores the reading and answers with the case's LineStatus, so the one line
        // of the file takes that path. Empty drops it without counting it, Unreadable counts it,
        // and Broken fails the whole file with a box.
        ReadingsImport batch(db, {.adjustReading = [&c](Reading&) { return c.answer; }});
        ASSERT_TRUE(batch.beginBatch());
        const FileImportResult r = batch.ImportReadingsFile(path, QStringLiteral("101"));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(rows(101), c.rows);
        EXPECT_EQ(batch.unreadableCount(), c.unreadable);
        EXPECT_EQ(TakeShownMessages().size(), c.boxes);
        // Clears rows and the file, which stays behind when the file fails, so the next case
        // starts afresh.
        db.exec(QStringLiteral("DELETE FROM Data_Prof_101"));
        QFile::remove(path);
    }
}

TEST_F(ImportTest, FileErrorsLeaveTheSeasonFileAsItWas) {
    addProfile(101);
    // Profile 102 exists but has no readings table, so importing its file must fail.
    addProfile(102, 7, false);  // no readings table
    // Readings of 101 that the engine refuses on the third line.
    db.exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Data_Prof_101 WHEN "
                       "NEW.Batt_Voltage = 6.66 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Four ways a file can fail. A refused insert on its third line, after two good ones. A
    // profile id that is not a number. A profile without a table. A file that does not exist.
    struct Case {
        const char* name;
        QString file;
        QString profile;
        QByteArray content;
    } cases[] = {
        {"failure mid-file", "101.csv", "101",
         line(1, "08:00") + line(1, "09:00") + line(1, "10:00", 6.66)},
        {"profile id not a number", "notes.csv", "notes", line(1, "08:00")},
        {"no readings table", "102.csv", "102", line(1, "08:00")},
        {"missing file", "103.csv", "103", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = dataFolder() + QLatin1Char('/') + c.file;
        // The "missing file" case has empty content, so it is never written and the path points at
        // nothing.
        if (!c.content.isEmpty()) path = writeFile(c.file, c.content);
        ReadingsImport batch(db);
        ASSERT_TRUE(batch.beginBatch());
        const auto r = batch.ImportReadingsFile(path, c.profile);
        EXPECT_EQ(r.outcome, FileImportResult::Outcome::Failed);
        EXPECT_TRUE(batch.fileError());
        // rows(101) is 0 even after the mid-file failure, so the two readings inserted before the
        // refused one were undone as well.
        EXPECT_EQ(rows(101), 0);
        // Failed files stay where they were; the missing file is still absent.
        EXPECT_EQ(QFile::exists(path), !c.content.isEmpty());
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].title, QStringLiteral("Errors in file!"));
        // The file, why it failed, and what became of it: nothing of it
        // was stored, so the box never says some of it may have been.
        EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("There was an error in file ") + path +
                                             QStringLiteral("\r\n\r\n")))
            << qPrintable(shown[0].text);
        // Since every reading of the file was undone, the box must not add a line saying part of
        // it may have been imported.
        EXPECT_FALSE(shown[0].text.contains(QStringLiteral("may have been imported")));
        EXPECT_TRUE(shown[0].text.endsWith(
            QStringLiteral("\r\n\r\nNothing of this file was stored; the file stays in the "
                           "data folder.\r\n\r\nPlease contact your Dealer!")))
            << qPrintable(shown[0].text);
    }
}

// A failed file has its own box; the batch's summary names it, and its
// unreadable lines count only when its readings were stored, so the batch's
// box about unreadable lines never comes with "Lines not readable: 0".
TEST_F(ImportTest, FailedFilesAreNamedInTheSummary) {
    addProfile(101);
    // The engine refuses any 101 reading with battery 6.66, which makes the import fail at that
    // line.
    db.exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Data_Prof_101 WHEN "
                       "NEW.Batt_Voltage = 6.66 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // A folder under DataFolder() other than the data folder. Its files keep future readings in
    // the data folder's 101.csv, named by waiting.
    const QString probec = tilm::DataFolder() + QStringLiteral("Probec");
    const QString waiting = dataFolder() + QStringLiteral("/101.csv");
    struct Case {
        const char* name;
        QString folder;
        QString file;
        QByteArray content;
        // The expected summary is compared in full, including the counts and the closing sentence
        // that names the file.
        bool blockWaitingFile;  // the readings file for later cannot be replaced
        const char* summary;
    } cases[] = {
        {"fails before anything is stored", dataFolder(), "101.csv",
         line(1, "08:00") + "garbage\r\n" + line(1, "09:00", 6.66), false,
         "\r\n\r\nReadings stored: 0\r\nReadings already stored: 0\r\nLines not readable: 0"
         "\r\n\r\nNothing of these files was stored because of an error; they stay in the data "
         "folder:\r\n101.csv"},
        {"fails once its readings are stored", probec, "101.DAT",
         line(1, "08:00") + "garbage\r\n" + line(4, "06:00") + line(1, "09:00"), true,
         "\r\n\r\nReadings stored: 2\r\nReadings already stored: 0\r\nLines not readable: 1"
         "\r\n\r\nThe readings of these files were stored, but the files stay in the data folder "
         "because of an error:\r\n101.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM Data_Prof_101"));
        const QString path = writeFile(c.file, c.content, c.folder);
        ReadingsImport batch(db);
        ASSERT_TRUE(batch.beginBatch());
        int lines = 0;
        if (c.blockWaitingFile) {
            // Once the reading for later is written, a folder takes the
            // place of the readings file it is to replace.
            batch.progress = [&](qint64) {
                if (++lines == 4) {
                    ASSERT_TRUE(QDir().mkpath(waiting + QStringLiteral("/held")));
                }
            };
        }
        EXPECT_EQ(batch.ImportReadingsFile(path, QStringLiteral("101")).outcome,
                  FileImportResult::Outcome::Failed);
        EXPECT_EQ(TakeShownMessages().size(), 1);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(batch.summaryText().toStdString(), c.summary);
        // batchError tracks the unreadable lines: false when nothing was stored and true once the
        // garbage line counted.
        EXPECT_EQ(batch.batchError(), batch.unreadableCount() > 0);
        QFile::remove(path);
        // Removes the folder created at waiting, so the next case and the next test find no
        // obstacle there.
        QDir(waiting).removeRecursively();
    }
}

// A line of up to 64 KiB (its line end not counted) is read; a longer one is
// counted as not readable and the lines around it are imported, also through
// the line-break filter and the joining of short lines.
TEST_F(ImportTest, LinesLongerThan64KiBAreCountedNotReadable) {
    addProfile(101);
    // The 09:00 reading, blanks before its first moisture value up to length.
    auto padded = [](qsizetype length) {
        QByteArray text = line(1, "09:00").chopped(2);
        const qsizetype at = text.indexOf(",101,") + 5;
        return text.insert(at, QByteArray(length - text.size(), ' ')) + "\r\n";
    };
    const ImportMember plain;
    // Turns on the line-break filter and the joining of lines with fewer than 5 fields. This
    // checks that the 64 KiB limit also holds on those paths.
    const ImportMember filteredAndJoined{.filterLineBreaks = true, .joinBelowFields = 5};
    // Two lines of 2 fields each, both below 5, are joined into one. Together they hold more than
    // 70000 bytes, well past the limit, so the joined line is unreadable.
    const QByteArray longPieces =
        "a," + QByteArray(40000, 'x') + "\r\n" + "b," + QByteArray(30000, 'y') + "\r\n";
    struct Case {
        const char* name;
        const ImportMember& member;
        QByteArray middle;
        qint64 stored, unreadable;
    } cases[] = {
        {"64 KiB", plain, padded(64 * 1024), 3, 0},
        {"one byte more", plain, padded(64 * 1024 + 1), 2, 1},
        {"far longer", plain, padded(300000), 2, 1},
        {"64 KiB, filtered", filteredAndJoined, padded(64 * 1024), 3, 0},
        {"one byte more, filtered", filteredAndJoined, padded(64 * 1024 + 1), 2, 1},
        {"joined pieces longer than 64 KiB", filteredAndJoined, longPieces, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM Data_Prof_101"));
        const QString path =
            writeFile(QStringLiteral("101.csv"), line(1, "08:00") + c.middle + line(1, "10:00"));
        ReadingsImport batch(db, c.member);
        ASSERT_TRUE(batch.beginBatch());
        const FileImportResult r = batch.ImportReadingsFile(path, QStringLiteral("101"));
        EXPECT_EQ(r.outcome, FileImportResult::Outcome::Imported);
        EXPECT_EQ(r.stored, c.stored);
        EXPECT_EQ(r.unreadable, c.unreadable);
        EXPECT_EQ(rows(101), c.stored);
        // An overlong line marks the batch but shows no box and does not fail the file.
        EXPECT_EQ(batch.batchError(), c.unreadable > 0);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        QFile::remove(path);
    }
}

// A file imported without a batch (no backup folder) fails and stays.
TEST_F(ImportTest, ImportWithoutBackupFolderFails) {
    addProfile(101);
    const QString path = writeFile(QStringLiteral("101.csv"), line(1, "08:00"));
    // beginBatch is not called, so the batch has no backup folder. The file fails, shows one box
    // and stays, and nothing is stored.
    ReadingsImport batch(db);
    EXPECT_EQ(batch.ImportReadingsFile(path, QStringLiteral("101")).outcome,
              FileImportResult::Outcome::Failed);
    EXPECT_TRUE(batch.fileError());
    EXPECT_EQ(TakeShownMessages().size(), 1);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(rows(101), 0);
}

TEST_F(ImportTest, BackupFolderNumbering) {
    // Folder names are the date as yyMMdd followed by a counter of at least three digits, starting
    // at 001.
    SetNowForTesting(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    const QString backup = BackupFolder() + QLatin1Char('/');
    EXPECT_EQ(CreateImportBackupFolder(), backup + QStringLiteral("240501001"));
    EXPECT_EQ(CreateImportBackupFolder(), backup + QStringLiteral("240501002"));
    struct Case {
        const char* existing;
        const char* next;
    } cases[] = {
        {"240501009", "240501010"}, {"240501099", "240501100"}, {"240501999", "2405011000"}};
    // The next folder is one past the highest counter found for the day. After 240501999 the
    // counter grows to four digits, which gives 2405011000.
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir().mkdir(backup + QLatin1String(c.existing)));
        EXPECT_EQ(CreateImportBackupFolder(), backup + QLatin1String(c.next));
    }
    // Other days and names that merely contain the day do not count.
    QDir().mkdir(backup + QStringLiteral("240430555"));
    // Only names that are the day's date followed by digits alone count. 240430555 belongs to
    // another day, and x240501777 and 240501abc do not fit the form.
    QDir().mkdir(backup + QStringLiteral("x240501777"));
    QDir().mkdir(backup + QStringLiteral("240501abc"));
    SetNowForTesting(QDateTime(QDate(2024, 4, 30), QTime(9, 0)));
    // 240430555 exists for 30 April, so the next folder there is 556; on 2 May, with no folders
    // yet, numbering starts at 001.
    EXPECT_EQ(CreateImportBackupFolder(), backup + QStringLiteral("240430556"));
    SetNowForTesting(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    EXPECT_EQ(CreateImportBackupFolder(), backup + QStringLiteral("240502001"));
}

TEST_F(ImportTest, LowBatteryList) {
    // Each probe has a kind, and two batteries on consecutive readings. Only the later reading, on
    // 1 May at 01:00, decides whether a probe is listed.
    struct Probe {
        qint64 id;
        int kind;
        double older, newest;
    } probes[] = {
        {201, 3, 3.0, 3.0},   // mobile probe: never listed
        {202, 7, 2.0, 3.5},   // equal to the threshold
        {203, 7, 3.9, 3.49},  // just below
        {204, 4, 2.0, 3.9},   // low once, fine now
        {205, 8, 3.0, 3.0},   // low, but not ticked
    };
    for (const Probe& p : probes) {
        addProfile(p.id, p.kind);
        const QString table = ReadingsTableName(p.id);
        db.exec(QStringLiteral("INSERT INTO %1 (Reading_Date, Reading_Time, Batt_Voltage) VALUES "
                               "('2024-04-30', '23:00:00', ?1), ('2024-05-01', '01:00:00', ?2)")
                    .arg(table),
                {p.older, p.newest});
    }
    addProfile(206, 7);  // no readings
    // 205 is not ticked. 206 has no readings, "notes" is not a number and 999 has no profile; none
    // of these is listed.
    const QStringList ticked = {"201", "202", "203", "204", "206", "notes", "999"};
    // With the default threshold only 203 at 3.49 is listed. 202 at exactly 3.5 is not, and 204 is
    // not either, as its earlier 2.0 does not count.
    EXPECT_EQ(ListLowBatteryProfiles(db, ticked, false),
              QStringLiteral("\r\n\r\nThe following probes have low battery warnings:\r\n203"));
    // With the third argument true, nothing is listed even though 203 is low.
    EXPECT_EQ(ListLowBatteryProfiles(db, ticked, true), QString());
    EXPECT_EQ(ListLowBatteryProfiles(db, {"202", "204"}, false), QString());
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("MinBattWarning"),
                QStringLiteral("4"));
    // With MinBattWarning at 4, the newest batteries 3.5, 3.49 and 3.9 all fall below it. They are
    // listed in ticked order, one per CRLF line, after the heading.
    EXPECT_EQ(ListLowBatteryProfiles(db, ticked, false),
              QStringLiteral("\r\n\r\nThe following probes have low battery warnings:\r\n202\r\n203"
                             "\r\n204"));
}

TEST(LineReader, LinesAcrossChunksCrsAndOverlongLines) {
    QByteArray content;
    QList<QByteArray> expected;
    // 3000 lines of up to 96 x's, alternately ended by LF and by CRLF. Across so many lines the
    // reader must join lines that span its reads of the buffer.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray l = "line " + QByteArray::number(i) + QByteArray(i % 97, 'x');
        expected << l;
        content += l + (i % 2 ? "\r\n" : "\n");
    }
    // A line of 200000 bytes, far past the limit.
    content += QByteArray(200000, 'y') + "\r\n";  // too long
    // CRs inside do not count: exactly the limit, then one more.
    const QByteArray withCrs = (QByteArray(1000, 'z') + '\r').repeated(65) + QByteArray(536, 'z');
    content += withCrs + "\n" + withCrs + "z\n";
    // A lone CR inside a line is dropped, so "a\rb" reads as "ab". "last" has no line end.
    content += "a\rb\r\nlast";
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    LineReader reader(buffer);
    LineReader::Line l;
    for (const QByteArray& e : expected) {
        ASSERT_TRUE(reader.next(l));
        ASSERT_EQ(l.text.toByteArray(), e);
        ASSERT_TRUE(l.terminated);
        ASSERT_FALSE(l.overlong);
    }
    ASSERT_TRUE(reader.next(l));
    // An overlong line still comes back, flagged, with its text cut to at most kDefaultMaxLine
    // bytes, and the next line is read normally.
    EXPECT_TRUE(l.overlong);
    EXPECT_LE(l.text.size(), LineReader::kDefaultMaxLine);
    for (bool over : {false, true}) {
        ASSERT_TRUE(reader.next(l));
        EXPECT_EQ(l.overlong, over);
        // Both lines return exactly kDefaultMaxLine bytes without CRs; only the second, with one
        // byte more, is flagged overlong.
        EXPECT_EQ(l.text.size(), LineReader::kDefaultMaxLine);
        EXPECT_FALSE(l.text.contains('\r'));
    }
    ASSERT_TRUE(reader.next(l));
    EXPECT_EQ(l.text.toByteArray(), QByteArray("ab"));
    ASSERT_TRUE(reader.next(l));
    EXPECT_EQ(l.text.toByteArray(), QByteArray("last"));
    EXPECT_FALSE(l.terminated);
    // After the unterminated last line, next returns false.
    EXPECT_FALSE(reader.next(l));
}

TEST(ReadingsCsvLine, WrittenLinesReadBack) {
    Reading r;
    r.date = QDate(2024, 5, 1);
    r.time = QTime(7, 5, 9);
    // Six depths and six temperatures with fractions, so that the text written must bring back the
    // same doubles.
    for (int k = 0; k < 6; ++k) r.depth[k] = 10.25 + k, r.temp[k] = -1.5 + k;
    r.battery = 3.61;
    // 0.1 + 0.2 is not the double nearest to 0.3, so reading it back exactly shows that no digits
    // are lost on writing.
    r.tempSensor = 0.1 + 0.2;
    r.rainGauge = 12;
    for (bool extended : {true, false}) {
        const QByteArray text = FormatReadingsCsvLine(r, 101, extended);
        Reading back;
        // The false passed here is the same flag the imperial case sets to true. With it the
        // temperatures are read back as written.
        ASSERT_EQ(ParseReadingsCsvLine(text, false, back), LineStatus::Reading) << text.constData();
        EXPECT_EQ(back.date, r.date);
        EXPECT_EQ(back.time, r.time);
        EXPECT_EQ(back.depth, r.depth);
        EXPECT_EQ(back.temp, r.temp);
        EXPECT_EQ(back.battery, r.battery);
        // The short form ends after the battery, so Temp_Sensor reads back as 0.
        EXPECT_EQ(back.tempSensor, extended ? r.tempSensor : 0);
    }
    // The line starts with a quote, the date with slashes, the time with seconds and the profile
    // id.
    EXPECT_EQ(FormatReadingsCsvLine(r, 101, false).left(25),
              QByteArray("\"2024/05/01 07:05:09,101,"));
}

// A field's number is the double nearest to its digits, as std::from_chars
// gives it, for every form the readings files hold and beyond.
TEST(ReadingsCsvLine, NumbersReadToTheNearestDouble) {
    // Signs, a missing integer or fraction part, 0.1 and 0.3, which have no exact double, and
    // numbers around 2^53, where doubles are 2 apart. Also tiny fractions, exponents, an exponent
    // with no digits, and the largest finite double.
    std::vector<QByteArray> texts = {
        "0",
        "-0",
        "+0",
        "5.",
        ".5",
        "-.5",
        "0.1",
        "0.3",
        "3.61",
        "99.99",
        "100",
        "100.0",
        "9007199254740992",
        "9007199254740993",
        "9007199254740993.5",
        "0.9007199254740993",
        "1234567890123456789",
        "12345678901234567890",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "1e5",
        "2.5E-3",
        "7e",
        "1.7976931348623157e308",
    };
    // Decimal numbers of every length up to 21 digits, the decimal point anywhere.
    std::uint64_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run tests the same 20000 texts.
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // A length of 1 to 21 digits, with the point placed anywhere from before the first digit
        // to after the last. Every third text, when i is a multiple of 3, is negative.
        const int length = 1 + int((seed >> 33) % 21);
        QByteArray digits;
        for (int k = 0; k < length; ++k) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            digits += char('0' + (seed >> 40) % 10);
        }
        const int point = int((seed >> 20) % (length + 1));
        texts.push_back((i % 3 ? "" : "-") + digits.left(point) + '.' + digits.mid(point));
    }
    for (const QByteArray& text : texts) {
        // The sign is taken off, since std::from_chars does not accept a leading '+', and put back
        // by negation. That makes "-0" expect negative zero.
        const QByteArray magnitude =
            text.startsWith('-') || text.startsWith('+') ? text.mid(1) : text;
        double expected = 0;
        std::from_chars(magnitude.constData(), magnitude.constData() + magnitude.size(), expected);
        if (text.startsWith('-')) expected = -expected;
        // An exponent with no digits is ignored, so "7e" must give 7.
        if (text == "7e") expected = 7;
        // The closing quote appended here stands where a readings field ends, and the number must
        // stop before it.
        const double got = LeadingNumber(text + "\"");
        // Comparing bit patterns tells -0 from 0 and catches any result one step away from the
        // nearest double.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
            << text.constData();
    }
}

// The summary after "Finished with import!" counts the batch, so a second
// import of the same files reads differently from the first.
TEST_F(ImportTest, SummaryCountsTheBatch) {
    addProfile(101);
    // Two readings and one line that is not a reading.
    const QByteArray content = line(1, "08:00") + line(1, "09:00") + QByteArray("garbage\r\n");
    struct Case {
        const char* name;
        const char* counts;
    } cases[] = {
        {"first import", "Readings stored: 2\r\nReadings already stored: 0\r\nLines not readable: 1"},
        {"again", "Readings stored: 0\r\nReadings already stored: 2\r\nLines not readable: 1"},
    };
    // Each case uses a new batch on the same content. The second finds both readings stored
    // already, while the garbage line is counted again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("101.csv"), content);
        ReadingsImport batch(db);
        ASSERT_TRUE(batch.beginBatch());
        batch.ImportReadingsFile(path, QStringLiteral("101"));
        // The summary starts with two CRLFs, so it can follow the "Finished with import!" text
        // directly.
        EXPECT_EQ(batch.summaryText(), QStringLiteral("\r\n\r\n") + QLatin1String(c.counts));
        TakeShownMessages();
    }
}

// Every line of the summary is in the user's language; only the names of
// files stay as they are.
TEST_F(ImportTest, SummaryInEachLanguage) {
    addProfile(101);
    addProfile(102);
    db.exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Data_Prof_102 BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END"));
    ReadingsImport batch(db);
    ASSERT_TRUE(batch.beginBatch());
    // 101 has a stored reading, an unreadable line and a 3 May reading kept for later. 102 fails
    // on the trigger, and 999 has no profile. Together these fill every kind of summary line, 13
    // lines counting the blanks.
    batch.ImportReadingsFile(
        writeFile(QStringLiteral("101.csv"), line(1, "08:00") + "garbage\r\n" + line(3, "08:00")),
        QStringLiteral("101"));
    batch.ImportReadingsFile(writeFile(QStringLiteral("102.csv"), line(1, "08:00")),
                             QStringLiteral("102"));
    batch.ImportReadingsFile(writeFile(QStringLiteral("999.csv"), line(1, "08:00")),
                             QStringLiteral("999"));
    TakeShownMessages();
    // The destructor puts English back even when an ASSERT below leaves the test early, so other
    // tests are not left in another language.
    struct English {
        ~English() { SetCurrentLanguage(kLangEnglish); }
    } english;
    SetCurrentLanguage(kLangEnglish);
    const QStringList inEnglish = batch.summaryText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(inEnglish.size(), 13) << qPrintable(batch.summaryText());
    for (int language : {kLangFrench, kLangPortuguese, kLangSpanish}) {
        SCOPED_TRACE(language);
        SetCurrentLanguage(language);
        const QStringList lines = batch.summaryText().split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), inEnglish.size());
        for (int i = 0; i < lines.size(); ++i) {
            // Blank lines and file names must match the English text exactly; every other line
            // must be translated, which here means it differs from the English.
            if (lines[i].isEmpty() || lines[i].endsWith(QStringLiteral(".csv"))) {
                EXPECT_EQ(lines[i], inEnglish[i]);
                continue;
            }
            EXPECT_NE(lines[i], inEnglish[i]);
        }
    }
}

// A link in the data folder is neither listed nor imported, wherever it points.
TEST_F(ImportTest, LinksAreNeitherListedNorImported) {
    addProfile(101);
    // The target lies outside the data folder, and the link in the data folder has a name that
    // listing and import would otherwise accept.
    const QString target = writeFile(QStringLiteral("101.txt"), line(1, "08:00"), env.home());
    const QString link = dataFolder() + QStringLiteral("/101.csv");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(ListDownloadedFiles(dataFolder(), QStringLiteral(".CSV")).isEmpty());

    ReadingsImport batch(db);
    ASSERT_TRUE(batch.beginBatch());
    // Importing through the link fails with a box saying it is not a regular file. Nothing is
    // stored, the link stays a link, and nothing reaches the backup folder.
    const auto r = batch.ImportReadingsFile(link, QStringLiteral("101"));
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::Failed);
    EXPECT_EQ(rows(101), 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFile::exists(batch.batchFolder() + QStringLiteral("/101.csv")));
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("101.csv is not a regular file.")));
}
