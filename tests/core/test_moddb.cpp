#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "moddb.h"
#include "schema.h"
#include "testenv.h"

using namespace tilm;
using tilmtest::EnvTest;

namespace {
// A season file with many deleted rows, so compaction has work to do.
QString bloatedSeasonFile(const tilmtest::TestEnv& env) {
    const QString p = env.makeSeasonFile(QStringLiteral("2024.mdb"));
    SqliteDb db;
    db.open(p);
    CreateReadingsTable(db, 1);
    Transaction t(db);
    Statement st = db.prepare(QStringLiteral(
        "INSERT INTO Data_Prof_1 (Reading_Date, Reading_Time, Depth_1) VALUES (?1, ?2, ?3)"));
    for (int i = 0; i < 5000; ++i) {
        st.reset();
        st.bindAll({QStringLiteral("2024-08-%1").arg(1 + i / 1440, 2, 10, QLatin1Char('0')),
                    QStringLiteral("%1:%2:00").arg((i / 60) % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                    double(i)});
        st.exec();
    }
    t.commit();
    db.exec(QStringLiteral("DELETE FROM Data_Prof_1 WHERE ID > 10"));
    return p;
}

int readingCount(const QString& path) {
    SqliteDb db;
    db.open(path, SqliteDb::Mode::ReadOnly);
    return db.scalar(QStringLiteral("SELECT count(*) FROM Data_Prof_1")).toInt();
}
}  // namespace

TEST(ModDb, PathHelpers) {
    SetActiveDatabasePath(QStringLiteral("/farm/2024.mdb"));
    EXPECT_EQ(DatabaseTitle(), QStringLiteral("2024"));
    EXPECT_EQ(DatabaseFolder(), QStringLiteral("/farm/"));
    EXPECT_EQ(DatabaseFileName(), QStringLiteral("2024.mdb"));
    EXPECT_EQ(DatabasePath(), QStringLiteral("/farm/2024.mdb"));
    SetActiveDatabasePath(QStringLiteral("C:\\farm\\2024.bak.mdb"));
    EXPECT_EQ(DatabaseTitle(), QStringLiteral("2024.bak"));
    EXPECT_EQ(DatabaseFolder(), QStringLiteral("C:\\farm\\"));
    SetActiveDatabasePath(QString());
}

TEST(ModDb, MillimetresAndInchesUseTwentyFive) {
    EXPECT_DOUBLE_EQ(MmToInch(25), 1.0);
    EXPECT_DOUBLE_EQ(InchToMm(1), 25.0);
    EXPECT_DOUBLE_EQ(MmToInch(InchToMm(3.2)), 3.2);
}

TEST_F(EnvTest, CompactionShrinksAndKeepsData) {
    const QString p = bloatedSeasonFile(env);
    const qint64 before = QFileInfo(p).size();
    EXPECT_TRUE(CompactDatabase(p));
    EXPECT_LT(QFileInfo(p).size(), before);
    EXPECT_EQ(readingCount(p), 10);
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("new2024.mdb"))));
}

TEST_F(EnvTest, CompactionWithExistingNewFileLeavesOriginal) {
    const QString p = bloatedSeasonFile(env);
    QFile blocker(env.path(QStringLiteral("new2024.mdb")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("x");
    blocker.close();
    const qint64 before = QFileInfo(p).size();
    EXPECT_FALSE(CompactDatabase(p));
    EXPECT_EQ(QFileInfo(p).size(), before);
    EXPECT_EQ(readingCount(p), 10);
}

TEST_F(EnvTest, CompactionWhoseRenameFailsKeepsTheFile) {
    const QString p = bloatedSeasonFile(env);
    SetCompactionRenameForTesting([](const QString&, const QString&) { return false; });
    const bool compacted = CompactDatabase(p);
    SetCompactionRenameForTesting(nullptr);
    EXPECT_FALSE(compacted);
    // The original is intact and the compacted copy waits under its "new" name.
    EXPECT_EQ(readingCount(p), 10);
    EXPECT_EQ(readingCount(env.path(QStringLiteral("new2024.mdb"))), 10);
}

TEST_F(EnvTest, CompactionOfMissingFileDoesNothing) {
    const QString p = env.path(QStringLiteral("2030.mdb"));
    EXPECT_FALSE(CompactDatabase(p));
    EXPECT_FALSE(QFileInfo::exists(p));
}

TEST_F(EnvTest, SharedConnectionOpensOnlyExistingFiles) {
    SetActiveDatabasePath(env.path(QStringLiteral("missing.mdb")));
    EXPECT_THROW(OpenDatabaseConnection(), DbError);
    EXPECT_FALSE(IsDatabaseConnectionOpen());
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("missing.mdb"))));
    SetActiveDatabasePath(env.makeSeasonFile(QStringLiteral("2024.mdb")));
    OpenDatabaseConnection();
    EXPECT_TRUE(DbConnection().hasTable(QStringLiteral("Block")));
    CloseDatabaseConnection();
    EXPECT_THROW(DbConnection(), DbError);
}
