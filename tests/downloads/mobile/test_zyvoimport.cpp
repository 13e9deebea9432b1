/*
 * Covers the Zyvo pieces: count-to-moisture conversion, capture file naming, line-break filtering,
 * and the import of capture files through ReadingsImport with ZyvoImportMember into profile 7. A
 * record here is a record number, a dd/mm/yy hh:mm stamp, the profile, one more field, up to ten
 * counts and a last field. Only the counts become depths, converted by ZyvoCountToMoisture. Each
 * CaptureCase gives the content, the expected rows as date-time text with ten depths, the expected
 * error flags, future and no-profile counts, and the day taken as today.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "importfixture.h"
#include "linebreakfilter.h"
#include "zyvocapture.h"
#include "zyvoline.h"

using namespace tilm;
using tilmtest::ImportTest;

namespace {

// Flags and counts default to a clean import on 1 May 2024, so each case states only what differs.
struct CaptureCase {
    const char* name;
    QByteArray content;                         // the capture file
    QList<QPair<QString, QList<double>>> rows;  // "yyyy-MM-dd HH:mm:ss" and depths 1..10
    bool batchError = false;
    bool fileError = false;
    qint64 future = 0;
    qint64 noProfile = 0;
    QDate today = QDate(2024, 5, 1);
};

// Pads the given depths with zeros to ten, so depths({49, 10.91}) is {49, 10.91, 0, 0, 0, 0, 0, 0,
// 0, 0}.
QList<double> depths(std::initializer_list<double> first) {
    QList<double> d(first);
    while (d.size() < 10) d << 0;
    return d;
}

class ZyvoImportTest : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        addProfile(7, 1);
    }
    QString capture(const QByteArray& content) {
        // Every call writes the same 24031501.DAT, replacing the previous case's capture.
        return writeFile(QStringLiteral("24031501.DAT"), content, ZyvosondeDataFolder());
    }
    QList<QPair<QString, QList<double>>> stored(qint64 profile) {
        QList<QPair<QString, QList<double>>> out;
        Statement st = db.prepare(
            QStringLiteral("SELECT Reading_Date || ' ' || Reading_Time, Depth_1, Depth_2, "
                           "Depth_3, Depth_4, Depth_5, Depth_6, Depth_7, Depth_8, Depth_9, "
                           "Depth_10, Temp_1, Temp_10, Batt_Voltage, Temp_Sensor, Rain_Gauge "
                           "FROM %1 ORDER BY Reading_Date, Reading_Time")
                .arg(ReadingsTableName(profile)));
        while (st.step()) {
            QList<double> d;
            for (int k = 1; k <= 10; ++k) d << st.toDouble(k);
            // Zyvo records carry no temperature, battery, sensor or rain values, so columns 11 to
            // 15 must stay zero in every row.
            for (int k = 11; k <= 15; ++k) EXPECT_EQ(st.toDouble(k), 0.0);
            out.append({st.toText(0), d});
        }
        return out;
    }
};

}  // namespace

// Each pair is a count and its expected moisture; 120 shows that a count above 100 still converts,
// and -1 clears ok.
TEST(ZyvoLine, CountConversion) {
    const std::pair<double, double> cases[] = {{100, 49},  {75, 26.27}, {50, 10.91},
                                               {25, 2.43}, {0, 0},      {120, 72.74}};
    for (const auto& [count, moisture] : cases) {
        bool ok = false;
        EXPECT_DOUBLE_EQ(ZyvoCountToMoisture(count, &ok), moisture) << count;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    ZyvoCountToMoisture(-1, &ok);
    EXPECT_FALSE(ok);
}

// A name is yyMMdd of the day plus a sequence of at least two digits, one past the highest of that
// day. The .dat extension matches in any case, 99 is followed by 100, and 100 outranks 07 so the
// next is 101. Names of other days, or without a numeric sequence, are ignored.
TEST(ZyvoCapture, CaptureNames) {
    const QDate day(2026, 3, 15);
    const struct {
        QStringList names;
        QString next;
    } cases[] = {
        {{}, "26031501.DAT"},
        {{"26031501.DAT", "26031502.dat"}, "26031503.DAT"},
        {{"26031599.DAT"}, "260315100.DAT"},
        {{"260315100.DAT", "26031507.DAT"}, "260315101.DAT"},
        {{"26031409.DAT", "26031601.DAT"}, "26031501.DAT"},  // other days
        {{"260315.DAT", "260315ab.DAT", "tmpzyvo.dat"}, "26031501.DAT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextCaptureName(c.names, day), c.next) << c.next.toStdString();
}

// "a,b\r\nc" gains a closing CR LF, an empty file becomes one CR LF, and "\n\rx" shows an LF CR
// pair read as one break; a missing input file returns false.
TEST(ZyvoCapture, FilterLineBreaks) {
    QTemporaryDir dir;
    const struct {
        QByteArray in, out;
    } cases[] = {
        {"a,b\r\nc", "a,b\r\nc\r\n"},
        {"a*b**c\r\n\r\n*", "a\r\nb\r\nc\r\n\r\n"},  // and one more at the end
        {"\n\rx", "\r\nx\r\n"},
        {"", "\r\n"},
    };
    for (const auto& c : cases) {
        const QString in = dir.filePath(QStringLiteral("in")),
                      out = dir.filePath(QStringLiteral("out"));
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.in);
        f.close();
        ASSERT_TRUE(FilterLineBreaks(in, out));
        QFile r(out);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.readAll(), c.out) << c.in.toStdString();
    }
    EXPECT_FALSE(FilterLineBreaks(dir.filePath(QStringLiteral("missing")),
                                  dir.filePath(QStringLiteral("x"))));
}

// What one capture file brings into profile 7 (now is 1 May 2024 12:00).
TEST_F(ZyvoImportTest, CaptureLines) {
    const auto r0800 = QStringLiteral("2024-03-15 08:00:00");
    // Records split over lines are joined before reading, a heading line is skipped without error,
    // and "07" matches profile 7. A record with no usable counts, with more than ten counts, or
    // with a wrong date or stamp is dropped with a batch error while the rest imports. A time that
    // is no time, or a negative count, fails the whole file. Two-digit years take today's century,
    // so 99 read on 1 May 2024 is 2099 and counted as future.
    const std::vector<CaptureCase> cases = {
        {"one record", "12,15/03/24 08:00,7,0,100,50,3\r\n", {{r0800, depths({49, 10.91})}}},
        {"split at a comma",
         "12,15/03/24 08:00,7,\r\n0,100,50,3\r\n",
         {{r0800, depths({49, 10.91})}}},
        {"split over three lines",
         "12,15/03/24 08:00\r\n,7,0\r\n,100,50,3\r\n",
         {{r0800, depths({49, 10.91})}}},
        {"star separators, no line end at the end",
         "12,15/03/24 08:00,7,0,100,50,3*13,15/03/24 09:00,7,0,75,25,3**\r\n*14,15/03/24 "
         "10:00,7,0,100,9",
         {{r0800, depths({49, 10.91})},
          {"2024-03-15 09:00:00", depths({26.27, 2.43})},
          {"2024-03-15 10:00:00", depths({49})}}},
        {"ten counts",
         "1,15/03/24 08:00,7,0,100,100,100,100,100,100,100,100,100,50,3\r\n",
         {{r0800, {49, 49, 49, 49, 49, 49, 49, 49, 49, 10.91}}}},
        {"eleven counts", "1,15/03/24 08:00,7,0,1,1,1,1,1,1,1,1,1,1,1,3\r\n", {}, true},
        {"all counts zero", "1,15/03/24 08:00,7,0,0,0,0,3\r\n", {}, true},
        {"no counts then a good record",
         "1,15/03/24 07:00,7,0,3\r\n2,15/03/24 08:00,7,0,100,50,3\r\n",
         {{r0800, depths({49, 10.91})}},
         true},
        {"date and time not two words", "1,15/03/24,7,0,100,3\r\n", {}, true},
        {"no such day", "1,30/02/24 08:00,7,0,100,3\r\n", {}, true},
        {"heading ignored",
         "Rec,Date,Probe,x,s1,y\r\n1,15/03/24 08:00,7,0,100,50,3\r\n",
         {{r0800, depths({49, 10.91})}}},
        {"profile written 07",
         "1,15/03/24 08:00,07,0,100,50,3\r\n",
         {{r0800, depths({49, 10.91})}}},
        {"profile that does not exist",
         "1,15/03/24 08:00,8,0,100,3\r\n2,15/03/24 08:00,1000,0,100,3\r\n",
         {},
         false,
         false,
         0,
         2},
        {"a time that is no time fails the file",
         "1,15/03/24 08:00,7,0,100,3\r\n2,15/03/24 8h00,7,0,100,3\r\n",
         {},
         false,
         true},
        {"a negative count fails the file", "1,15/03/24 08:00,7,0,-5,3\r\n", {}, false, true},
        {"the century of today: 31/12/99 is in 2099, later than now",
         "1,31/12/99 10:00,7,0,100,3\r\n",
         {},
         false,
         false,
         1},
        {"the century of today in 2126",
         "12,15/03/26 08:00,7,0,100,50,3\r\n",
         {{"2126-03-15 08:00:00", depths({49, 10.91})}},
         false,
         false,
         0,
         0,
         QDate(2126, 5, 1)},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table and sets its own today.
        db.exec(QStringLiteral("DELETE FROM Data_Prof_7"));
        SetNowForTesting(QDateTime(c.today, QTime(12, 0)));
        const QString path = capture(c.content);
        // A new batch for each case starts its error flags and its list of files with unknown
        // profiles empty; the profile argument is empty because each record names its own.
        ReadingsImport batch(db, ZyvoImportMember());
        ASSERT_TRUE(batch.beginBatch());
        const FileImportResult r = batch.ImportReadingsFile(path, QString());
        EXPECT_EQ(stored(7), c.rows);
        EXPECT_EQ(batch.batchError(), c.batchError);
        EXPECT_EQ(batch.fileError(), c.fileError);
        EXPECT_EQ(r.future, c.future);
        EXPECT_EQ(r.noProfile, c.noProfile);
        EXPECT_EQ(batch.noProfileFiles().size(), c.noProfile > 0 ? 1 : 0);
        // Only a failed file shows a message.
        EXPECT_EQ(TakeShownMessages().size(), c.fileError ? 1 : 0);
        // The capture stays as it was; no backup folder is made.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.content);
        // Zyvo imports give the batch no folder to move files into.
        EXPECT_TRUE(batch.batchFolder().isEmpty());
    }
    EXPECT_TRUE(backupFolders().isEmpty());
}

TEST_F(ZyvoImportTest, ImportingTwiceStoresNothingTheSecondTime) {
    const QString path = capture(
        "1,15/03/24 08:00,7,0,100,3\r\n2,15/03/24 09:00,7,0,100,3\r\n3,02/05/24 "
        "09:00,7,0,100,3\r\n");
    ReadingsImport batch(db, ZyvoImportMember());
    ASSERT_TRUE(batch.beginBatch());
    auto r = batch.ImportReadingsFile(path, QString());
    EXPECT_EQ(r.stored, 2);
    // The third record, 2 May 2024 09:00, is later than the pinned now of 1 May 12:00, so it is
    // counted as future and not stored.
    EXPECT_EQ(r.future, 1);
    EXPECT_TRUE(batch.summaryText().contains(QStringLiteral("1 reading(s) dated later")));
    r = batch.ImportReadingsFile(path, QString());
    EXPECT_EQ(r.stored, 0);
    // Only the two stored records count as duplicates; the held one is again left out.
    EXPECT_EQ(r.duplicates, 2);
    EXPECT_FALSE(batch.batchError());
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    // Once its day has come the kept reading arrives.
    SetNowForTesting(QDateTime(QDate(2024, 5, 3), QTime(0, 0)));
    // Once now has passed its stamp, the held record is stored.
    EXPECT_EQ(batch.ImportReadingsFile(path, QString()).stored, 1);
}

TEST_F(ZyvoImportTest, ProfileWithoutReadingsTableFailsTheFile) {
    addProfile(9, 1, false);
    const QString path = capture("1,15/03/24 08:00,7,0,100,3\r\n1,15/03/24 08:00,9,0,100,3\r\n");
    ReadingsImport batch(db, ZyvoImportMember());
    ASSERT_TRUE(batch.beginBatch());
    const auto r = batch.ImportReadingsFile(path, QString());
    // Profile 9 exists but has no readings table, so the whole file fails and profile 7's valid
    // record is not stored either.
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::Failed);
    EXPECT_EQ(rows(7), 0);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Profile 9 has no readings table")));
}
