// Backup archives: writing, the checks of an import and the pruning of
// automatic backups.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "backupimport.h"
#include "exchangefixture.h"
#include "filesystemfaults.h"
#include "leftovers.h"
#include "mlstrings.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// Each test starts from the template plus a season file 2023.mdb holding profile 3 with two
// readings, kept open in db. Messages shown during setup are taken off so each test sees only its
// own.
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
    // Folder for the snapshot that WriteBackupArchive makes; tests create it first and expect it
    // to be empty afterwards.
    QString work() { return env.path(QStringLiteral("work")); }
    QString dbPath;
    SqliteDb db;
};

TEST_F(ArchiveTest, ExportThenImportGivesTheSameRows) {
    ASSERT_TRUE(QDir().mkpath(work()));
    const QString archive = env.path(QStringLiteral("Backup/2023.tvb"));
    // The archive should hold only the season file under its own name, be readable by its owner
    // alone, and leave no snapshot behind in work().
    WriteBackupArchive(db, QStringLiteral("2023.mdb"), archive, work());
    EXPECT_EQ(ZipNames(archive), QStringList{QStringLiteral("2023.mdb")});
    EXPECT_EQ(FileMode(archive), 0600);
    EXPECT_TRUE(QDir(work()).isEmpty());  // the snapshot is gone

    // A copy under another name imports as a new database.
    const QString renamed = env.path(QStringLiteral("a.b.tvb"));
    ASSERT_TRUE(QFile::copy(archive, renamed));
    // The target follows the archive's name with only the last suffix replaced, so a.b.tvb gives
    // a.b.mdb.
    PreparedImport p = PrepareBackupImport(renamed, env.home());
    EXPECT_EQ(p.target, env.path(QStringLiteral("a.b.mdb")));
    SqliteDb restored;
    restored.open(p.extracted, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(Readings(restored, 3), Readings(db, 3));
    EXPECT_EQ(Readings(restored, 3).size(), 2);
    const QString folder = p.folder->path();
    // The connection is closed before the extraction folder goes, and resetting p.folder must then
    // remove that folder.
    restored.close();
    p.folder.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ArchiveTest, ExportReplacesAnExistingArchiveAndFailsCleanly) {
    ASSERT_TRUE(QDir().mkpath(work()));
    const QString archive = env.path(QStringLiteral("Backup/2023.tvb"));
    // An existing archive with an unrelated entry must be replaced by the export, not added to.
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
    // Removed first, so the later check for the absolute-path entry cannot find a file left from
    // an earlier run.
    const QString outside = QDir::tempPath() + QStringLiteral("/x.mdb");
    QFile::remove(outside);
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        qint64 limit;
    };
    // Every case must throw ExchangeError. The cases cover a missing database and names that climb
    // out, are absolute or nest in a folder. Others carry a drive letter or a control character,
    // or are a link entry. The rest are two databases (one with an upper-case suffix), an entry
    // one byte over the limit, and bytes that are not a database.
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
    // Each case is checked against this listing, so nothing may be left under home afterwards, not
    // even a temporary folder.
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
        // The parent of home, where an entry name with a leading ../ could land.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(env.home()).dir().filePath("evil.mdb")));
    }
    // The database stays open and usable.
    EXPECT_EQ(Readings(db, 3).size(), 2);
}

TEST_F(ArchiveTest, EncryptedEntryIsRefused) {
    const QString archive = env.path(QStringLiteral("incoming.tvb"));
    // Without crypto support in libzip the encrypted archive cannot be built, so the test is
    // skipped rather than failed.
    if (!MakeZip(archive, {{"2023.mdb", FileBytes(dbPath), false, true}}))
        GTEST_SKIP() << "libzip has no encryption support here";
    EXPECT_THROW(PrepareBackupImport(archive, env.home()), ExchangeError);
}

TEST_F(ArchiveTest, ImportTargetNames) {
    struct Case {
        const char* archive;
        const char* present;  // a file already in the program folder
        const char* target;   // null: refused
    };
    // Template names are refused in any letter case. new2026, newton beside ton.mdb and ton beside
    // newton.mdb collide with names that compaction uses. An existing 2024.mdb does not stop
    // 2024.tvb. An empty base name, a backslash or a tab is refused.
    const Case cases[] = {
        {"/x/2023.tvb", nullptr, "2023.mdb"},
        {"/x/a.b.tvb", nullptr, "a.b.mdb"},
        {"/x/2023 - 20240115 173005.tvb", nullptr, "2023 - 20240115 173005.mdb"},
        {"/x/newton.tvb", nullptr, "newton.mdb"},
        {"/x/new.tvb", nullptr, "new.mdb"},
        {"/x/TilmDefDB.tvb", nullptr, nullptr},
        {"/x/tilmdefdb.TVB", nullptr, nullptr},
        // Names the compaction of another file uses for its copy.
        {"/x/new2026.tvb", nullptr, nullptr},
        {"/x/newton.tvb", "ton.mdb", nullptr},
        {"/x/ton.tvb", "newton.mdb", nullptr},
        {"/x/2024.tvb", "2024.mdb", "2024.mdb"},
        {"/x/.tvb", nullptr, nullptr},
        {"/x/a\\b.tvb", nullptr, nullptr},
        {"/x/a\tb.tvb", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const QString folder = env.path(QStringLiteral("targets"));
        // The folder is rebuilt for each case, so a file present in one case cannot affect the
        // next.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.present) {
            QFile f(folder + QLatin1Char('/') + QString::fromUtf8(c.present));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        if (c.target) {
            EXPECT_EQ(ImportTargetPath(QString::fromUtf8(c.archive), folder),
                      folder + QLatin1Char('/') + QString::fromUtf8(c.target));
        } else {
            EXPECT_THROW(ImportTargetPath(QString::fromUtf8(c.archive), folder), ExchangeError);
        }
    }
}

// An entry that is no season database of ours is refused with a message
// that names the archive and the entry, never the temporary file it was
// unpacked into.
TEST_F(ArchiveTest, RefusedEntriesAreNamedByArchiveAndEntry) {
    const QByteArray season = FileBytes(dbPath);
    const QString foreign = env.path(QStringLiteral("foreign.db"));
    {
        // Each block ends its connection before the file is read into an entry.
        SqliteDb plain;
        plain.create(foreign);
        // Application id 0 with a Settings table gives a plain SQLite file that must still be
        // refused as foreign.
        plain.exec(QStringLiteral("PRAGMA application_id = 0"));
        plain.exec(QStringLiteral("CREATE TABLE Settings (Setting TEXT, Value TEXT)"));
    }
    const QString unsettled = env.path(QStringLiteral("unsettled.mdb"));
    ASSERT_TRUE(QFile::copy(dbPath, unsettled));
    {
        SqliteDb ours;
        ours.open(unsettled);
        ours.exec(QStringLiteral("DROP TABLE Settings"));
    }
    struct Case {
        const char* what;
        QByteArray entry;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"text", QByteArray(4096, 'x'), "is not a Tilmarvex season database"},
        {"another program's database", FileBytes(foreign), "is not a Tilmarvex season database"},
        {"no Settings table", FileBytes(unsettled), "has no Settings table"},
        {"cut off", season.left(season.size() / 2), "is damaged"},
        {"empty", QByteArray(), "is empty"},
    };
    const QString archive = env.path(QStringLiteral("Other/2023.tvb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeZip(archive, {{"2023.mdb", c.entry}}));
        try {
            PrepareBackupImport(archive, env.home());
            ADD_FAILURE() << "accepted";
        } catch (const ExchangeError& e) {
            const QString text = e.message();
            // The message must contain the archive-and-entry text filled with both names and the
            // case's specific reason, and must never show the Extracted- temporary path.
            EXPECT_TRUE(text.contains(LoadText(1904).arg(QStringLiteral("2023.mdb"), archive)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("Extracted-"))) << text.toStdString();
        }
    }
}

// A decompression bomb, its sizes honest, is refused at its first bytes:
// next to nothing of it reaches the disk.
TEST_F(ArchiveTest, DecompressionBombIsRefusedBeforeItIsWritten) {
    // /proc/self/io is Linux per-process I/O accounting; wchar counts the bytes this process
    // passed to write calls, which bounds what the import could have put on disk.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no I/O accounting here";
    io.close();
    auto written = [] {
        QFile f(QStringLiteral("/proc/self/io"));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
        return qint64(-1);
    };
    constexpr quint64 kGiB = quint64(1) << 30;
    // Large enough to notice, quick to compress.
    constexpr quint64 k64MiB = quint64(64) << 20;
    // A season's first page whose header promises exactly 64 MiB, carrying
    // applicationId, with pageType where its b-tree page begins.
    auto firstPage = [&](quint32 applicationId, char pageType) {
        // Takes page 1 of the fixture season and rewrites header fields: with 4096-byte pages the
        // page count becomes 67108864 / 4096 = 16384, so the header describes a 64 MiB file. The
        // page type byte is written where page 1's b-tree header begins.
        const QByteArray season = FileBytes(dbPath);
        const DatabaseHeader header(season, season.size());
        QByteArray page = season.left(header.pageSize());
        auto set = [&](int offset, quint32 value) {
            // Writes value most significant byte first, the order used by SQLite header fields.
            for (int i = 0; i < 4; ++i) page[offset + i] = char(value >> (24 - 8 * i));
        };
        set(28, quint32(k64MiB / quint64(header.pageSize())));  // page count
        set(92, header.u32(24));  // the page count is as valid as the change counter
        set(68, applicationId);
        page[kDatabaseHeaderSize] = pageType;
        return page;
    };
    const char leafPage = char(0x0D);
    const char indexPage = char(0x0A);
    struct Case {
        const char* what;
        QByteArray head;  // the first bytes; zeros follow
        quint64 size;
        QString says;
    };
    // Zeros fail the identity check at once. A real header followed by zeros gives a page count
    // that does not fit a 1 GiB entry. A 64 MiB entry with application id 0 is foreign. The right
    // id with an index page at the start of page 1 is not a database's first page.
    const std::vector<Case> cases = {
        {"zeros", QByteArray(), kGiB, QStringLiteral("is not a Tilmarvex season database")},
        {"a season's header, then zeros", FileBytes(dbPath).left(kDatabaseHeaderSize), kGiB,
         QStringLiteral("its header gives")},
        {"another program's database of that size", firstPage(0, leafPage), k64MiB,
         QStringLiteral("is not a Tilmarvex season database")},
        {"a first page that begins no database", firstPage(SqliteDb::kApplicationId, indexPage),
         k64MiB, QStringLiteral("its first page is not the first page of a database")},
    };
    const QString archive = env.path(QStringLiteral("Other/2023.tvb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeZeroPaddedZip(archive, "2023.mdb", c.head, c.size));
        // Bytes written during the import must stay under 1 MiB against an entry of 64 MiB or 1
        // GiB, and no Extracted- folder may remain.
        const qint64 before = written();
        try {
            PrepareBackupImport(archive, env.home());
            ADD_FAILURE() << "accepted";
        } catch (const ExchangeError& e) {
            EXPECT_TRUE(
                e.message().contains(LoadText(1904).arg(QStringLiteral("2023.mdb"), archive)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
        }
        EXPECT_LT(written() - before, 1 << 20);
        EXPECT_TRUE(QDir(env.home()).entryList({"Extracted-*"}, QDir::Dirs).isEmpty());
    }
}

// Sound season files of every shape pass the check of the first page: small
// and large pages, a schema that fills several pages (the first one is then
// an interior page), free space inside the first page.
TEST_F(ArchiveTest, SoundSeasonsOfEveryShapeAreUnpacked) {
    struct Case {
        const char* what;
        int pageSize;
        int tables;   // added to the season
        int dropped;  // of those, dropped again
        char firstPageType;
    };
    // 512-byte pages with 40 extra tables push the schema past page 1, making it an interior table
    // page (0x05). 65536-byte pages keep it a leaf (0x0D), and dropping the even-numbered half of
    // the 40 tables leaves free space inside it.
    const Case cases[] = {
        {"small pages, schema over several pages", 512, 40, 0, char(0x05)},
        {"large pages, free space in the first one", 65536, 40, 20, char(0x0D)},
    };
    ASSERT_TRUE(QDir().mkpath(work()));
    // Closed so the fixture's connection is not open on the season while copies are taken from it.
    db.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString season = env.path(QStringLiteral("shape.mdb"));
        QFile::remove(season);
        ASSERT_TRUE(QFile::copy(dbPath, season));
        {
            SqliteDb shaped;
            shaped.open(season);
            for (int i = 0; i < c.tables; ++i)
                shaped.exec(QStringLiteral("CREATE TABLE \"Extra_%1\" (a INTEGER)").arg(i));
            // A new page size takes effect only through the VACUUM that follows.
            shaped.exec(QStringLiteral("PRAGMA page_size = %1").arg(c.pageSize));
            shaped.exec(QStringLiteral("VACUUM"));
            for (int i = 0; i < c.dropped; ++i)
                shaped.exec(QStringLiteral("DROP TABLE \"Extra_%1\"").arg(2 * i));
        }
        const QByteArray bytes = FileBytes(season);
        // Confirms that each case has the intended page size and first page type before it is
        // archived.
        ASSERT_EQ(DatabaseHeader(bytes, bytes.size()).pageSize(), c.pageSize);
        ASSERT_EQ(bytes[kDatabaseHeaderSize], c.firstPageType);
        const QString archive = env.path(QStringLiteral("shape.tvb"));
        QFile::remove(archive);
        // This overload archives a season file given by path instead of through an open
        // connection.
        WriteBackupArchive(season, archive, work());
        PreparedImport p = PrepareBackupImport(archive, env.home());
        const QByteArray extracted = FileBytes(p.extracted);
        EXPECT_EQ(extracted.size(), bytes.size());
        // Only bytes past the file header are compared, so the header fields themselves are not
        // checked.
        EXPECT_EQ(extracted.mid(kDatabaseHeaderSize), bytes.mid(kDatabaseHeaderSize));
    }
}

// The archive reaches the disk before it takes its name, and the name
// reaches it after.
TEST_F(ArchiveTest, ArchiveIsFlushedBeforeAndItsFolderAfterTheRename) {
    ASSERT_TRUE(QDir().mkpath(work()));
    const QString archive = env.path(QStringLiteral("Backup/2023.tvb"));
    struct Flush {
        QString path;
        bool named;  // the archive had its name at that moment
    };
    std::vector<Flush> flushes;
    // Records each flushed path together with whether the archive existed under its final name at
    // that moment.
    SetFileSyncObserverForTesting([&](const QString& path) {
        flushes.push_back({path, QFileInfo::exists(archive)});
    });
    WriteBackupArchive(db, QStringLiteral("2023.mdb"), archive, work());
    SetFileSyncObserverForTesting(nullptr);
    // Exactly two flushes are expected: the hidden temporary .2023.tvb.* file beside the target
    // before the rename, then the Backup folder once the name is in place.
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(QFileInfo(flushes[0].path).absolutePath(), QFileInfo(archive).absolutePath());
    EXPECT_TRUE(QFileInfo(flushes[0].path).fileName().startsWith(QLatin1String(".2023.tvb.")));
    EXPECT_FALSE(flushes[0].named);
    EXPECT_EQ(flushes[1].path, QFileInfo(archive).absolutePath());
    EXPECT_TRUE(flushes[1].named);
}

// A backup to a USB stick whose write switch is flipped once its archive is
// written, before the archive takes its name: the backup fails, and the
// archive under its temporary name, which the stick would not let go, stays
// in the record; the first start with the stick writable again removes it
// and takes it out of the record.
TEST_F(ArchiveTest, AnArchiveAFailedBackupCouldNotRemoveStaysRecordedUntilItGoes) {
    ASSERT_TRUE(QDir().mkpath(work()));
    QTemporaryDir media;
    const QString stick = media.path();
    // A 4 MiB disk mounted on a temporary folder plays the stick; when it cannot be mounted, the
    // test is skipped and the reason reported.
    SmallDisk disk(stick, 4 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "a disk cannot be mounted here: " << disk.why().toStdString();
    const QString record = env.config() + QStringLiteral("/Tilmarvex/temporary-files.txt");
    // The first flush on the stick is the temporary archive. Making the disk read-only at that
    // point lets the archive be written but stops both its rename and its removal.
    SetFileSyncObserverForTesting([&](const QString& path) {
        if (QFileInfo(path).absolutePath() == stick) ASSERT_TRUE(disk.setReadOnly(true));
    });
    EXPECT_THROW(WriteBackupArchive(db, QStringLiteral("2023.mdb"),
                                    stick + QStringLiteral("/2023.tvb"), work()),
                 ExchangeError);
    SetFileSyncObserverForTesting(nullptr);
    // Exactly one hidden file stays on the stick under the temporary name, and its percent-encoded
    // path is in the record file.
    const QStringList left = QDir(stick).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    const QString temporary = stick + QLatin1Char('/') + left[0];
    EXPECT_TRUE(left[0].startsWith(QLatin1String(".2023.tvb.tilmarvex-"))) << left[0].toStdString();
    EXPECT_TRUE(FileBytes(record).contains(QUrl::toPercentEncoding(temporary)));

    ASSERT_TRUE(disk.setReadOnly(false));
    // With the disk writable again, clearing leftovers must delete the file and drop its line from
    // the record.
    RemoveInterruptedLeftovers(env.home());
    EXPECT_TRUE(QDir(stick).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(FileBytes(record).contains(QUrl::toPercentEncoding(temporary)));
}

TEST(AutoBackupNames, ExactFormOnly) {
    const QDateTime when(QDate(2024, 1, 15), QTime(17, 30, 5));
    // Names take the form "title - yyyyMMdd hhmmss.tvb", so 17:30:05 on 2024-01-15 gives 20240115
    // 173005. Another title, a missing timestamp, an extra suffix or an impossible month 13 does
    // not match, while a title with a blank does.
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
    // With today the 10th, only this title's automatic backups dated before today count. Two such
    // backups (days 7 and 8) prune nothing; three (7, 8, 9) prune the oldest; four listed in any
    // order prune day 6. Backups made today, a "2023 copy" backup and a plain 2023.tvb are not
    // counted.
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
    // Days 6 to 9 all fall before today, so the first and oldest backup is the one expected.
    for (int d = 6; d <= 9; ++d)
        blank.push_back({AutoBackupFileName(QStringLiteral("my farm"), at(d)), at(d)});
    EXPECT_EQ(AutoBackupToPrune(blank, QStringLiteral("my farm"), today), blank[0].name);
}

}  // namespace
