#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "importfixture.h"
#include "seasonholder.h"

using namespace tilm;
using tilmtest::ImportTest;
using tilmtest::SeasonHolder;

// A batch of three files while another program reads the season file for
// the first and the last: what the batch reports stored is in the file, and
// every file that was not stored stays in the data folder.
TEST_F(ImportTest, BatchWhileAnotherProgramReadsTheSeasonFile) {
    for (const qint64 id : {101, 102, 103}) addProfile(id);
    db.close();
    SqliteDb::SetBusyTimeoutForTesting(20);
    db.open(dbPath);
    const QString first = writeFile(QStringLiteral("101.csv"), line(1, "06:00") + line(1, "07:00"));
    const QString second = writeFile(QStringLiteral("102.csv"), line(1, "08:00"));
    const QString third = writeFile(QStringLiteral("103.csv"), line(1, "09:00"));

    ReadingsImport batch(db);
    ASSERT_TRUE(batch.beginBatch());
    SeasonHolder reader;
    ASSERT_TRUE(reader.hold(SeasonHolder::Mode::Read, dbPath));
    EXPECT_EQ(batch.ImportReadingsFile(first, QStringLiteral("101")).outcome,
              FileImportResult::Outcome::Failed);
    reader.release();
    EXPECT_EQ(batch.ImportReadingsFile(second, QStringLiteral("102")).outcome,
              FileImportResult::Outcome::Imported);
    ASSERT_TRUE(reader.hold(SeasonHolder::Mode::Read, dbPath));
    EXPECT_EQ(batch.ImportReadingsFile(third, QStringLiteral("103")).outcome,
              FileImportResult::Outcome::Failed);
    reader.release();
    SqliteDb::SetBusyTimeoutForTesting(-1);

    EXPECT_EQ(batch.storedCount(), 1);
    EXPECT_EQ(batch.failedFiles(), (QStringList{first, third}));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(third));
    // The batch's backup folder holds the stored file only.
    EXPECT_EQ(QDir(batch.batchFolder()).entryList(QDir::Files),
              QStringList{QStringLiteral("102.csv")});
    // Each failed file's box says it is in use and that nothing was stored.
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 2);
    for (const auto& m : shown)
        EXPECT_TRUE(m.text.contains(QLatin1String("in use by another program")))
            << m.text.toStdString();

    // The file holds exactly what was reported, also once closed.
    db.close();
    SqliteDb file;
    file.open(dbPath, SqliteDb::Mode::ReadOnly);
    for (const auto& [profile, count] : {std::pair{101, 0}, {102, 1}, {103, 0}})
        EXPECT_EQ(file.scalar(QStringLiteral("SELECT count(*) FROM ") + ReadingsTableName(profile))
                      .toLongLong(),
                  count)
            << profile;
}
