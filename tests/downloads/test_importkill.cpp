#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "importfixture.h"

using namespace tilm;
using tilmtest::ImportTest;

// An import killed half way leaves the season file as it was before the
// file and the file in the data folder; importing again brings in exactly
// the readings that are missing.
TEST_F(ImportTest, KilledImportLosesNothingAndRepeatsCleanly) {
    addProfile(101);
    // 6000 readings every 10 minutes from 1 January 2024; the first 1000
    // are stored already.
    QByteArray content;
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < 6000; ++i) {
        const QDateTime t = start.addSecs(600LL * i);
        content += "\"" + t.toString(QStringLiteral("yyyy/MM/dd HH:mm")).toLatin1() +
                   ",101,10,20,30,40,50,60,15,16,17,18,19,20,3.9\",0\"," + QByteArray::number(i) +
                   "\"\r\n";
    }
    const QString path = writeFile(QStringLiteral("101.csv"), content);
    {
        ReadingsImport first(db);
        ASSERT_TRUE(first.beginBatch());
        const QString part = writeFile(QStringLiteral("part.csv"),
                                       content.left(content.indexOf("2024/01/07 22:40")));
        EXPECT_EQ(first.ImportReadingsFile(part, QStringLiteral("101")).stored, 1000);
    }
    db.close();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(IMPORT_CHILD),
                {dbPath, path, QStringLiteral("101"), QStringLiteral("5000")});
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(child.waitForReadyRead(60000));
    EXPECT_EQ(child.readAllStandardOutput(), QByteArray("stopped\n"));
    // The transaction has reached the file on disk before the kill.
    EXPECT_TRUE(QFile::exists(dbPath + QStringLiteral("-journal")));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_TRUE(QFile::exists(path));
    db.open(dbPath);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(rows(101), 1000);

    ReadingsImport again(db);
    ASSERT_TRUE(again.beginBatch());
    const auto r = again.ImportReadingsFile(path, QStringLiteral("101"));
    EXPECT_EQ(r.outcome, FileImportResult::Outcome::Imported);
    EXPECT_EQ(r.stored, 5000);
    EXPECT_EQ(r.duplicates, 1000);
    EXPECT_EQ(rows(101), 6000);
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(DISTINCT Rain_Gauge) FROM Data_Prof_101")).toInt(),
        6000);
    EXPECT_FALSE(QFile::exists(path));
}
