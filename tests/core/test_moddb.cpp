#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "clock.h"
#include "filecreation.h"
#include "moddb.h"
#include "progress.h"
#include "schema.h"
#include "seasonholder.h"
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

namespace {
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

TEST_F(EnvTest, CompactionShrinksAndKeepsData) {
    const QString p = bloatedSeasonFile(env);
    const qint64 before = QFileInfo(p).size();
    EXPECT_TRUE(CompactDatabase(p));
    EXPECT_LT(QFileInfo(p).size(), before);
    EXPECT_EQ(readingCount(p), 10);
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("new2024.mdb"))));
    // A file compacted at the last close is left alone at the next start.
    const ino_t compacted = inodeOf(p);
    EXPECT_FALSE(CompactDatabase(p));
    EXPECT_EQ(inodeOf(p), compacted);
}

namespace {
// Another program at the season file while its compacted copy waits to take
// its place: an auto-download utility that stores a reading, or a reader
// that is still at it.
std::unique_ptr<tilmtest::SeasonHolder> g_otherProgram;
bool g_otherProgramDone = false;

void commitAReading(const QString& path) {
    g_otherProgram = std::make_unique<tilmtest::SeasonHolder>();
    g_otherProgramDone =
        g_otherProgram->hold(tilmtest::SeasonHolder::Mode::Commit, path,
                             QStringLiteral("INSERT INTO Data_Prof_1 (Reading_Date, Reading_Time, "
                                            "Depth_1) VALUES ('2024-09-01', '06:00:00', 42)")) &&
        g_otherProgram->committed();
}

// A utility that keeps the file in write-ahead-log mode stores a reading
// in the log, and dies before the log goes into the file.
void commitAReadingToALogAndDie(const QString& path) {
    g_otherProgram = std::make_unique<tilmtest::SeasonHolder>();
    g_otherProgramDone =
        g_otherProgram->hold(tilmtest::SeasonHolder::Mode::Wal, path,
                             QStringLiteral("INSERT INTO Data_Prof_1 (Reading_Date, Reading_Time, "
                                            "Depth_1) VALUES ('2024-09-01', '06:00:00', 42)"));
    g_otherProgram->kill();
}

void startReading(const QString& path) {
    g_otherProgram = std::make_unique<tilmtest::SeasonHolder>();
    g_otherProgramDone = g_otherProgram->hold(tilmtest::SeasonHolder::Mode::Read, path);
}
}  // namespace

// The copy takes the file's place only when nothing was committed to the
// file since the copy began, checked while the file is held; otherwise the
// file stays as it is, with what the other program stored.
TEST_F(EnvTest, CompactionNeverReplacesAFileAnotherProgramChangedOrHolds) {
    struct Case {
        const char* name;
        void (*meanwhile)(const QString& path);
        int readings;
    };
    const Case cases[] = {
        {"a reading committed", &commitAReading, 11},
        {"a reading left in the log of a program that died", &commitAReadingToALogAndDie, 11},
        {"a read still open", &startReading, 10}};
    SqliteDb::SetBusyTimeoutForTesting(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tilmtest::TestEnv own;
        const QString p = bloatedSeasonFile(own);
        const ino_t original = inodeOf(p);
        SetCompactionCopiedForTesting(c.meanwhile);
        const bool compacted = CompactDatabase(p);
        SetCompactionCopiedForTesting(nullptr);
        ASSERT_TRUE(g_otherProgramDone);
        g_otherProgram.reset();
        EXPECT_FALSE(compacted);
        EXPECT_EQ(inodeOf(p), original);
        EXPECT_EQ(readingCount(p), c.readings);
        EXPECT_FALSE(QFileInfo::exists(own.path(QStringLiteral("new2024.mdb"))));
        EXPECT_FALSE(QFileInfo::exists(WalPath(p)));
        EXPECT_FALSE(QFileInfo::exists(SharedMemoryPath(p)));
        // Compacted the next time, with everything in it.
        EXPECT_TRUE(CompactDatabase(p));
        EXPECT_EQ(readingCount(p), c.readings);
    }
    SqliteDb::SetBusyTimeoutForTesting(-1);
}

// What a compaction tells of its progress covers all its work: it grows while
// the copy is written and while the copy is read back and checked, and it is
// full only once the copy has taken the file's place.
TEST_F(EnvTest, CompactionProgressCoversTheCheckAndEndsWithTheReplacement) {
    const QString p = env.makeSeasonFile(QStringLiteral("2024.mdb"));
    {
        // Some megabytes kept, more than SQLite caches, and as many freed.
        SqliteDb db;
        db.open(p);
        Transaction t(db);
        db.exec(QStringLiteral("CREATE TABLE kept (x TEXT)"));
        db.exec(QStringLiteral("CREATE TABLE freed (x TEXT)"));
        for (const char* table : {"kept", "freed"})
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 8000) INSERT INTO %1 SELECT printf('%.400c', 'y') "
                                   "FROM n")
                        .arg(QLatin1String(table)));
        db.exec(QStringLiteral("DROP TABLE freed"));
        t.commit();
    }
    const ino_t original = inodeOf(p);
    struct Told {
        double done;
        bool replaced;
    };
    std::vector<Told> told;
    ASSERT_TRUE(CompactDatabase(p, [&](double done) {
        told.push_back({done, inodeOf(p) != original});
    }));
    ASSERT_FALSE(told.empty());
    bool copying = false, checking = false;
    for (size_t i = 0; i < told.size(); ++i) {
        if (i > 0) EXPECT_GE(told[i].done, told[i - 1].done);
        if (told[i].done > 0 && told[i].done < kCompactionCopyShare) copying = true;
        if (told[i].done > kCompactionCopyShare && told[i].done < 1) checking = true;
        if (told[i].done < 1) EXPECT_FALSE(told[i].replaced) << told[i].done;
    }
    EXPECT_TRUE(copying);
    EXPECT_TRUE(checking);
    EXPECT_EQ(told.back().done, 1.0);
    EXPECT_TRUE(told.back().replaced);
}

TEST_F(EnvTest, CompactionKeepsTheCreationMoment) {
    const QString p = bloatedSeasonFile(env);
    const QDateTime created(QDate(2023, 8, 14), QTime(9, 30));
    {
        SqliteDb db;
        db.open(p);
        StoreCreationMoment(db, created);
    }
    ASSERT_EQ(StoredCreationMoment(p), std::optional<QDateTime>(created));
    ASSERT_TRUE(CompactDatabase(p));
    EXPECT_EQ(FileCreationMoment(p), created);
    // A copy is a new file: it counts from its own file time.
    const QString copy = env.path(QStringLiteral("2019.mdb"));
    ASSERT_TRUE(QFile::copy(p, copy));
    EXPECT_FALSE(StoredCreationMoment(copy).has_value());
    EXPECT_EQ(FileCreationMoment(copy), FileSystemCreationTime(QFileInfo(copy)));
    // A file without a stored moment keeps its file time through compaction:
    // the copy gets the moment the original had.
    const QDateTime before = FileCreationMoment(copy);
    tilmtest::AddPages(copy);
    ASSERT_TRUE(CompactDatabase(copy));
    EXPECT_EQ(FileCreationMoment(copy), before);
}

// What stands under the "new" name when a compaction starts.
TEST_F(EnvTest, LeftoverOfAnInterruptedCompactionIsReplaced) {
    struct Case {
        const char* name;
        std::function<void(const QString& original, const QString& leftover)> make;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"copy of ours whose rename failed",
         [](const QString& original, const QString&) {
             SetCompactionRenameForTesting([](const QString&, const QString&) { return false; });
             CompactDatabase(original);
             SetCompactionRenameForTesting(nullptr);
         },
         true},
        {"copy cut off before its first page",
         [](const QString&, const QString& leftover) {
             QFile f(leftover);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, '\0'));
         },
         true},
        {"copy cut off after its first page",
         [](const QString& original, const QString& leftover) {
             QFile src(original);
             ASSERT_TRUE(src.open(QIODevice::ReadOnly));
             QFile f(leftover);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(src.read(4096 * 3));
         },
         true},
        {"empty file",
         [](const QString&, const QString& leftover) {
             QFile f(leftover);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         true},
        {"someone else's file",
         [](const QString&, const QString& leftover) {
             QFile f(leftover);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("notes of the farm, not a database");
         },
         false},
        {"link to another file",
         [](const QString& original, const QString& leftover) {
             ASSERT_TRUE(QFile::link(original, leftover));
         },
         false},
    };
    for (const Case& c : cases) {
        tilmtest::TestEnv own;
        const QString p = bloatedSeasonFile(own);
        const QString leftover = own.path(QStringLiteral("new2024.mdb"));
        c.make(p, leftover);
        ASSERT_TRUE(QFileInfo(leftover).exists() || QFileInfo(leftover).isSymLink()) << c.name;
        const QByteArray before = [&] {
            QFile f(leftover);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const bool compacted = CompactDatabase(p);
        EXPECT_EQ(compacted, c.removed) << c.name;
        EXPECT_EQ(readingCount(p), 10) << c.name;
        if (c.removed) {
            EXPECT_FALSE(QFileInfo::exists(leftover)) << c.name;
        } else {
            QFile f(leftover);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(f.readAll(), before) << c.name;
        }
    }
}

// A compaction killed while it wrote to its copy leaves the copy's journal
// beside it: the journal goes with the copy, also when the file has too
// little free space to be compacted again.
TEST_F(EnvTest, LeftoverGoesWithItsJournal) {
    const QString p = env.makeSeasonFile(QStringLiteral("2024.mdb"));
    const QString leftover = env.path(QStringLiteral("new2024.mdb"));
    ASSERT_TRUE(QFile::copy(p, leftover));
    tilmtest::AddPages(leftover, false);
    {
        tilmtest::SeasonHolder writer;
        ASSERT_TRUE(writer.hold(tilmtest::SeasonHolder::Mode::Write, leftover,
                                QStringLiteral("UPDATE pad SET x = replace(x, 'y', 'z')")));
        writer.kill();
    }
    ASSERT_TRUE(QFileInfo::exists(JournalPath(leftover)));
    EXPECT_FALSE(CompactDatabase(p));
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(JournalPath(leftover)));
}

TEST_F(EnvTest, LeftoverStaysWhenTheOriginalDoesNotOpen) {
    const QString p = bloatedSeasonFile(env);
    SetCompactionRenameForTesting([](const QString&, const QString&) { return false; });
    CompactDatabase(p);
    SetCompactionRenameForTesting(nullptr);
    const QString leftover = env.path(QStringLiteral("new2024.mdb"));
    ASSERT_TRUE(QFileInfo::exists(leftover));
    ASSERT_TRUE(QFile::resize(p, 2048));
    EXPECT_FALSE(CompactDatabase(p));
    EXPECT_EQ(readingCount(leftover), 10);
}

TEST_F(EnvTest, LongCompactionShowsTheProgressWindow) {
    tilmtest::CountingProgress progress;
    SetProgressSink(&progress);
    // Long enough to notice: shown at once, hidden at the end.
    SetCompactionProgressDelayForTesting(0);
    const QString p = bloatedSeasonFile(env);
    EXPECT_TRUE(CompactDatabaseShowingProgress(p));
    EXPECT_EQ(readingCount(p), 10);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.hidden, 1);
    EXPECT_EQ(progress.steps, 100);
    // One that ends before the delay shows nothing.
    SetCompactionProgressDelayForTesting(60 * 60 * 1000);
    progress = tilmtest::CountingProgress();
    tilmtest::TestEnv other;
    EXPECT_TRUE(CompactDatabaseShowingProgress(bloatedSeasonFile(other)));
    EXPECT_EQ(progress.shown, 0);
    SetCompactionProgressDelayForTesting(-1);
    SetProgressSink(nullptr);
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
