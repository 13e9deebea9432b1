/*
 * Converts a real logger export, row by row, into the readings CSV form the importer reads, and
 * imports it into profile 101. It then checks that every converted row is stored exactly once and
 * that one known reading carries the expected values. Finally it imports the batch folder's copy
 * of the file again and expects nothing new to be stored.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "importfixture.h"

using namespace tilm;
using tilmtest::ImportTest;

namespace {

// One row of the logger export "MM/dd/yy hh:mm AM<TAB>air<TAB>vwc<TAB>temp...",
// as the converter would write it.
bool convertRow(const QByteArray& row, Reading& r) {
    // A row with fewer than nine tab-separated fields, or a timestamp that is not exactly 17
    // characters long, returns false, so the caller skips blank or short lines.
    const QList<QByteArray> f = row.trimmed().split('\t');
    if (f.size() < 9 || f[0].size() != 17) return false;
    const QByteArray& t = f[0];
    // The timestamp is read by fixed positions in "MM/dd/yy hh:mm AM": for "06/04/15 12:00 AM" the
    // hour is 12 % 12 = 0 and the date is 2015-06-04, while "12:30 PM" gives 0 + 12 = 12.
    int hour = t.mid(9, 2).toInt() % 12;
    if (t.mid(15, 2) == "PM") hour += 12;
    r = Reading();
    r.date = QDate(2000 + t.mid(6, 2).toInt(), t.mid(0, 2).toInt(), t.mid(3, 2).toInt());
    r.time = QTime(hour, t.mid(12, 2).toInt());
    auto value = [&](int column) { return f[column].trimmed().toDouble(); };  // "* * *" gives 0
    r.tempSensor = value(1);
    // Moisture columns are scaled by 100, so a field of 0.167 is stored as 16.7.
    r.depth[0] = value(2) * 100;
    r.temp[0] = value(3);
    r.depth[1] = value(4) * 100;
    r.depth[2] = value(5) * 100;
    r.temp[1] = value(6);
    r.depth[3] = value(7) * 100;
    r.temp[2] = value(8);
    r.battery = 3.9;
    // An impossible date or time, such as month 13, also makes the row fail and be skipped.
    return r.date.isValid() && r.time.isValid();
}

}  // namespace

// A real logger export (tests/data/usses, with its source), converted into a
// readings file of about a megabyte.
TEST_F(ImportTest, RealLoggerExportImportsWholeAndOnlyOnce) {
    QFile source(QStringLiteral(TILMARVEX_TEST_DATA "/usses/EM6843 20Oct16-1122.txt"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    source.readLine();  // header
    QByteArray content;
    qint64 readings = 0;
    Reading r;
    while (!source.atEnd()) {
        if (!convertRow(source.readLine(), r)) continue;
        // Each converted row becomes one CRLF-terminated line for profile 101; rows that fail
        // conversion are neither written nor counted.
        content += FormatReadingsCsvLine(r, 101) + "\r\n";
        ++readings;
    }
    ASSERT_EQ(readings, 10635);
    addProfile(101);
    const QString path = writeFile(QStringLiteral("101.csv"), content);

    ReadingsImport batch(db);
    ASSERT_TRUE(batch.beginBatch());
    auto result = batch.ImportReadingsFile(path, QStringLiteral("101"));
    EXPECT_EQ(result.stored, readings);
    EXPECT_EQ(result.unreadable, 0);
    EXPECT_FALSE(batch.batchError());
    EXPECT_EQ(rows(101), readings);
    // Midnight on 2015-06-04 is one known row of the export, checked column by column after
    // conversion and import.
    Statement st = db.prepare(QStringLiteral(
        "SELECT Depth_1, Temp_1, Temp_Sensor FROM Data_Prof_101 WHERE Reading_Date = "
        "'2015-06-04' AND Reading_Time = '00:00:00'"));
    ASSERT_TRUE(st.step());
    EXPECT_DOUBLE_EQ(st.toDouble(0), 16.7);
    EXPECT_DOUBLE_EQ(st.toDouble(1), 17.7);
    EXPECT_DOUBLE_EQ(st.toDouble(2), 8.6);
    // Replaces the statement with an empty one, so the finished query is released before the
    // database is used by the next import.
    st = Statement();

    // The copy in the batch folder, imported again, adds nothing.
    const QString again = batch.batchFolder() + QStringLiteral("/101.csv");
    // These are the same rows under the same profile, so every one should count as a duplicate,
    // and the file must be left in place afterwards.
    result = batch.ImportReadingsFile(again, QStringLiteral("101"));
    EXPECT_EQ(result.duplicates, readings);
    EXPECT_EQ(result.stored, 0);
    EXPECT_EQ(rows(101), readings);
    EXPECT_TRUE(QFile::exists(again));  // still the file's only copy
}
