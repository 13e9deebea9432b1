// Backup archives: writing, the checks of an import and the pruning of
// automatic backups.

#include <QDir>
#include <QFile>

#include "backupimport.h"
#include "exchangefixture.h"

using namespace tilm;
using namespace tilmtest;

namespace {

class ArchiveTest : public EnvTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureProgramFolders());
        env.installTemplate();
        dbPath = env.makeSeasonFile(QStringLiteral("2023.mdb"));
        db.open(dbPath);
        AddProfile(db, 3, 120, 80);
        AddReading(db, 3, "2023-08-01", "06:00:00", 30.5);
        AddReading(db, 3, "2023-08-02", "06:00:00", 31.5);
        TakeShownMessages();
    }
    QString work() { return env.path(QStringLiteral("work")); }
    QString dbPath;
    SqliteDb db;
};

TEST_F(ArchiveTest, ExportThenImportGivesTheSameRows) {
    ASSERT_TRUE(QDir().mkpath(work()));
    const QString archive = env.path(QStringLiteral("Backup/2023.tvb"));
    WriteBackupArchive(db, QStringLiteral("2023.mdb"), archive, work());
    EXPECT_EQ(ZipNames(archive), QStringList{QStringLiteral("2023.mdb")});
    EXPECT_EQ(FileMode(archive), 0600);
    EXPECT_TRUE(QDir(work()).isEmpty());  // the snapshot is gone

    // A copy under another name imports as a new database.
    const QString renamed = env.path(QStringLiteral("a.b.tvb"));
    ASSERT_TRUE(QFile::copy(archive, renamed));
    PreparedImport p = PrepareBackupImport(renamed, env.home());
    EXPECT_EQ(p.target, env.path(QStringLiteral("a.b.mdb")));
    SqliteDb restored;
    restored.open(p.extracted, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(Readings(restored, 3), Readings(db, 3));
    EXPECT_EQ(Readings(restored, 3).size(), 2);
    const QString folder = p.folder->path();
    restored.close();
    p.folder.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ArchiveTest, ExportReplacesAnExistingArchiveAndFailsCleanly) {
    ASSERT_TRUE(QDir().mkpath(work()));
    const QString archive = env.path(QStringLiteral("Backup/2023.tvb"));
    ASSERT_TRUE(MakeZip(archive, {{"old.txt", "old"}}));
    WriteBackupArchive(db, QStringLiteral("2023.mdb"), archive, work());
    EXPECT_EQ(ZipNames(archive), QStringList{QStringLiteral("2023.mdb")});

    // A destination folder that does not exist: an error, nothing left behind.
    EXPECT_THROW(WriteBackupArchive(db, QStringLiteral("2023.mdb"),
                                    env.path(QStringLiteral("missing/2023.tvb")), work()),
                 ExchangeError);
    EXPECT_TRUE(QDir(work()).isEmpty());
}

TEST_F(ArchiveTest, UnsafeArchivesWriteNothingOutsideTheTemporaryFolder) {
    const QByteArray season = FileBytes(dbPath);
    const QString outside = QDir::tempPath() + QStringLiteral("/x.mdb");
    QFile::remove(outside);
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        qint64 limit;
    };
    const std::vector<Case> cases = {
        {"no database", {{"readme.txt", "hello"}}, kDefaultImportSizeLimit},
        {"parent folder", {{"../evil.mdb", season}}, kDefaultImportSizeLimit},
        {"absolute path", {{QFile::encodeName(outside), season}}, kDefaultImportSizeLimit},
        {"sub-folder", {{"sub/2023.mdb", season}}, kDefaultImportSizeLimit},
        {"drive letter", {{"C:2023.mdb", season}}, kDefaultImportSizeLimit},
        {"control character", {{"20\n23.mdb", season}}, kDefaultImportSizeLimit},
        {"symbolic link", {{"2023.mdb", "/etc/passwd", true}}, kDefaultImportSizeLimit},
        {"two databases", {{"a.mdb", season}, {"b.MDB", season}}, kDefaultImportSizeLimit},
        {"oversized", {{"2023.mdb", season}}, season.size() - 1},
        {"not a database", {{"2023.mdb", QByteArray(4096, 'x')}}, kDefaultImportSizeLimit},
    };
    const QStringList before = FilesBelow(env.home());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = env.path(QStringLiteral("incoming.tvb"));
        ASSERT_TRUE(MakeZip(archive, c.entries));
        try {
            PrepareBackupImport(archive, env.home(), c.limit);
            ADD_FAILURE() << "accepted";
        } catch (const ExchangeError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        QFile::remove(archive);
        EXPECT_EQ(FilesBelow(env.home()), before);
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(env.home()).dir().filePath("evil.mdb")));
    }
    // The database stays open and usable.
    EXPECT_EQ(Readings(db, 3).size(), 2);
}

TEST_F(ArchiveTest, EncryptedEntryIsRefused) {
    const QString archive = env.path(QStringLiteral("incoming.tvb"));
    if (!MakeZip(archive, {{"2023.mdb", FileBytes(dbPath), false, true}}))
        GTEST_SKIP() << "libzip has no encryption support here";
    EXPECT_THROW(PrepareBackupImport(archive, env.home()), ExchangeError);
}

TEST_F(ArchiveTest, ImportTargetNames) {
    struct Case {
        const char* archive;
        const char* target;  // null: refused
    };
    const Case cases[] = {
        {"/x/2023.tvb", "2023.mdb"},
        {"/x/a.b.tvb", "a.b.mdb"},
        {"/x/2023 - 20240115 173005.tvb", "2023 - 20240115 173005.mdb"},
        {"/x/TilmDefDB.tvb", nullptr},
        {"/x/tilmdefdb.TVB", nullptr},
        {"/x/new2026.tvb", nullptr},
        {"/x/.tvb", nullptr},
        {"/x/a\\b.tvb", nullptr},
        {"/x/a\tb.tvb", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        if (c.target) {
            EXPECT_EQ(ImportTargetPath(QString::fromUtf8(c.archive), QStringLiteral("/home")),
                      QStringLiteral("/home/") + QString::fromUtf8(c.target));
        } else {
            EXPECT_THROW(ImportTargetPath(QString::fromUtf8(c.archive), QStringLiteral("/home")),
                         ExchangeError);
        }
    }
}

TEST(AutoBackupNames, ExactFormOnly) {
    const QDateTime when(QDate(2024, 1, 15), QTime(17, 30, 5));
    EXPECT_EQ(AutoBackupFileName(QStringLiteral("2023"), when),
              QStringLiteral("2023 - 20240115 173005.tvb"));
    EXPECT_TRUE(IsAutoBackupOf(QStringLiteral("2023 - 20240115 173005.tvb"), "2023"));
    EXPECT_FALSE(IsAutoBackupOf(QStringLiteral("2023 copy - 20240115 173005.tvb"), "2023"));
    EXPECT_FALSE(IsAutoBackupOf(QStringLiteral("2023.tvb"), "2023"));
    EXPECT_FALSE(IsAutoBackupOf(QStringLiteral("2023 - 20240115 173005.TVB.bak"), "2023"));
    EXPECT_FALSE(IsAutoBackupOf(QStringLiteral("2023 - 20241315 173005.tvb"), "2023"));
    EXPECT_TRUE(IsAutoBackupOf(QStringLiteral("my farm - 20240115 173005.tvb"), "my farm"));
}

TEST(AutoBackupPruning, CountsOnlyThisDatabasesBackupsOlderThanToday) {
    const QDate today(2024, 3, 10);
    auto at = [](int day, int hour = 12) { return QDateTime(QDate(2024, 3, day), QTime(hour, 0)); };
    auto backup = [&](int day) {
        return SeasonFileEntry{AutoBackupFileName(QStringLiteral("2023"), at(day)), at(day)};
    };
    struct Case {
        const char* what;
        std::vector<SeasonFileEntry> listing;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"three", {backup(7), backup(8), backup(10)}, std::nullopt},
        {"four", {backup(7), backup(8), backup(9), backup(10)}, backup(7).name},
        {"five", {backup(9), backup(6), backup(7), backup(8), backup(10)}, backup(6).name},
        {"four made today",
         {{AutoBackupFileName("2023", at(10, 1)), at(10, 1)},
          {AutoBackupFileName("2023", at(10, 2)), at(10, 2)},
          {AutoBackupFileName("2023", at(10, 3)), at(10, 3)},
          {AutoBackupFileName("2023", at(10, 4)), at(10, 4)}},
         std::nullopt},
        {"2023 copy is not 2023",
         {{AutoBackupFileName("2023 copy", at(1)), at(1)}, backup(7), backup(8), backup(10)},
         std::nullopt},
        {"mail backup not counted",
         {{QStringLiteral("2023.tvb"), at(1)}, backup(7), backup(8), backup(10)},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AutoBackupToPrune(c.listing, QStringLiteral("2023"), today), c.expected);
    }
    // A title with a blank is pruned like any other.
    std::vector<SeasonFileEntry> blank;
    for (int d = 6; d <= 9; ++d)
        blank.push_back({AutoBackupFileName(QStringLiteral("my farm"), at(d)), at(d)});
    EXPECT_EQ(AutoBackupToPrune(blank, QStringLiteral("my farm"), today), blank[0].name);
}

}  // namespace
