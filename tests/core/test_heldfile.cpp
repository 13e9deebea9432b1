// The season file while another program has it open: a reader that keeps
// every commit out, a lock that keeps everything out, a writer killed part
// way through a change.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>

#include "dbsettings.h"
#include "fileplace.h"
#include "filesystemfaults.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "schema.h"
#include "schemaupgrade.h"
#include "season.h"
#include "seasonholder.h"
#include "sqlitedb.h"
#include "testenv.h"

using namespace tilm;
using tilmtest::SeasonHolder;

namespace {

// The change a killed writer was making: every row of the padding table.
const QString kSpillingChange = QStringLiteral("UPDATE pad SET x = replace(x, 'y', 'z')");

class HeldFileTest : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        SetCurrentLanguage(7177);
        // The other program's lock outlasts this at once.
        SqliteDb::SetBusyTimeoutForTesting(20);
        path = env.makeSeasonFile(QStringLiteral("2024.mdb"));
        SqliteDb db;
        db.open(path);
        db.exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    }
    void TearDown() override { SqliteDb::SetBusyTimeoutForTesting(-1); }

    // A program folder of its own holding the template, and the path of its
    // season file for 1 August 2026.
    void makeSeasonsFolder(QString& folder, QString& season) {
        folder = env.path(QStringLiteral("seasons"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            QFile::copy(tilmtest::BuiltTemplatePath(), folder + QStringLiteral("/TilmDefDB.mdb")));
        season = folder + QStringLiteral("/2026.mdb");
    }

    // The file's rows of t, as another connection reads them.
    QString stored(const QString& file) {
        SqliteDb other;
        other.open(file, SqliteDb::Mode::ReadOnly);
        return other
            .scalar(QStringLiteral("SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)"))
            .toString();
    }

    // Leaves beside file the journal of a writer killed in the middle of a
    // change whose pages had reached the file.
    void leaveHotJournal(const QString& file) {
        {
            SqliteDb db;
            db.open(file);
            if (db.hasTable(QStringLiteral("pad"))) db.exec(QStringLiteral("DROP TABLE pad"));
        }
        tilmtest::AddPages(file, false);
        SeasonHolder writer;
        ASSERT_TRUE(writer.hold(SeasonHolder::Mode::Write, file, kSpillingChange));
        writer.kill();
        ASSERT_TRUE(QFileInfo::exists(JournalPath(file)));
    }

    QString path;
};

TEST_F(HeldFileTest, ACommitAnotherProgramKeepsOutFailsAndEndsTheTransaction) {
    SqliteDb db;
    db.open(path);
    SeasonHolder reader;
    ASSERT_TRUE(reader.hold(SeasonHolder::Mode::Read, path));
    struct Case {
        const char* name;
        bool nested;
    };
    for (const Case c : {Case{"alone", false}, Case{"inside an outer guard", true}}) {
        SCOPED_TRACE(c.name);
        try {
            Transaction outer(db);
            db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
            if (c.nested) {
                Transaction inner(db);
                db.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
                inner.commit();
            }
            outer.commit();
            ADD_FAILURE() << "the commit succeeded";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("in use by another program")))
                << e.message().toStdString();
        }
        EXPECT_FALSE(db.inTransaction());
    }
    // Once the other program lets go, a save is a save.
    reader.release();
    {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES (4)"));
        t.commit();
    }
    EXPECT_EQ(stored(path), QStringLiteral("4"));
    db.close();
    EXPECT_EQ(stored(path), QStringLiteral("4"));
}

// An auto-download utility storing a batch holds the file for writing a
// while: a save that meets it waits for its turn, also one that reads before
// it writes. The save's wait ends when the other program has committed.
TEST_F(HeldFileTest, ASaveWaitsForAnotherProgramsWrite) {
    SqliteDb db;
    db.open(path);
    SeasonHolder writer;
    ASSERT_TRUE(writer.hold(SeasonHolder::Mode::Commit, path,
                            QStringLiteral("INSERT INTO t VALUES (101)"), true));
    // In place of the connection's timed wait: the first time the save has
    // to wait, the other program is let commit, and the save tries again.
    struct Wait {
        SeasonHolder* writer;
        int calls = 0;
        bool committed = false;
    } wait{&writer};
    sqlite3_busy_handler(
        db.handle(),
        [](void* data, int) -> int {
            auto* w = static_cast<Wait*>(data);
            if (w->calls++ > 0) return 0;
            w->committed = w->writer->committed();
            return 1;
        },
        &wait);
    EXPECT_NO_THROW({
        Transaction t(db);
        db.scalar(QStringLiteral("SELECT count(*) FROM t"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        t.commit();
    });
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(wait.calls, 1);
    EXPECT_TRUE(wait.committed);
    EXPECT_TRUE(writer.committed());
    db.close();
    EXPECT_EQ(stored(path), QStringLiteral("1,101"));
}

// A transaction that only reads, or one on a read-only connection, asks for
// no write lock: another program takes the file for writing while it is
// open, and commits once it ends.
TEST_F(HeldFileTest, ATransactionThatDoesNotWriteLeavesTheFileToWriters) {
    struct Case {
        const char* name;
        SqliteDb::Mode mode;
        Transaction::Kind kind;
    };
    const Case cases[] = {
        {"read-only connection", SqliteDb::Mode::ReadOnly, Transaction::Kind::Write},
        {"read transaction", SqliteDb::Mode::ReadWrite, Transaction::Kind::Read}};
    int row = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDb db;
        db.open(path, c.mode);
        SeasonHolder writer;
        {
            Transaction t(db, c.kind);
            const qint64 before = db.scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong();
            ASSERT_TRUE(writer.hold(SeasonHolder::Mode::Commit, path,
                                    QStringLiteral("INSERT INTO t VALUES (%1)").arg(++row)));
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), before);
            t.commit();
        }
        EXPECT_TRUE(writer.committed());
    }
    EXPECT_EQ(stored(path), QStringLiteral("101,102"));
}

TEST_F(HeldFileTest, AFileAnotherProgramHoldsLockedIsInUseNotForeign) {
    SeasonHolder locker;
    ASSERT_TRUE(locker.hold(SeasonHolder::Mode::Exclusive, path));
    for (const auto mode : {SqliteDb::Mode::ReadWrite, SqliteDb::Mode::ReadOnly}) {
        SqliteDb db;
        try {
            db.open(path, mode);
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), LoadText(1900).arg(path));
        }
        EXPECT_FALSE(db.isOpen());
    }
    locker.release();
    SqliteDb db;
    db.open(path);
    EXPECT_TRUE(db.isOpen());
}

// Opening a season that is up to date writes nothing: it opens while
// another program reads it, and the file stays as it was.
TEST_F(HeldFileTest, ASeasonOpensWhileAnotherProgramReadsIt) {
    env.installTemplate();
    InstallSchemaUpgrade();
    auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The first opening brings the file up to date.
    MakeDatabaseCurrent(path);
    CloseDatabaseConnection();
    const QByteArray before = bytes(path);
    TakeShownMessages();
    SeasonHolder reader;
    ASSERT_TRUE(reader.hold(SeasonHolder::Mode::Read, path));
    EXPECT_NO_THROW(MakeDatabaseCurrent(path));
    EXPECT_TRUE(IsDatabaseConnectionOpen());
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    CloseDatabaseConnection();
    reader.release();
    SetSchemaUpgradeRoutine(nullptr);
    EXPECT_EQ(bytes(path), before);
}

// Closing a season saves its default settings rows: when they hold their
// values already nothing is written, so the close does not wait for another
// program that reads the file; a changed value still waits, and says so.
TEST_F(HeldFileTest, ClosingWritesTheDefaultSettingsOnlyWhenTheyChanged) {
    SqliteDb db;
    db.open(path);
    LoadSettingsTableValues(db);
    SeasonHolder reader;
    ASSERT_TRUE(reader.hold(SeasonHolder::Mode::Read, path));
    EXPECT_NO_THROW(SaveSettingsTableValues(db));
    const qint16 kept = DaysBack;
    DaysBack = qint16(kept + 3);
    EXPECT_THROW(SaveSettingsTableValues(db), DbError);
    reader.release();
    SaveSettingsTableValues(db);
    EXPECT_EQ(ReadSettingsRow(db, QStringLiteral("DefDaysBack")), QString::number(kept + 3));
    DaysBack = kept;
}

// Before another file takes a season file's name, a journal left beside it
// is resolved into the file it belongs to, or the replacement is refused.
TEST_F(HeldFileTest, ReplacementGuardResolvesOrRefusesALeftJournal) {
    const QString before = stored(path);
    tilmtest::AddPages(path, false);
    SqliteDb original;
    original.open(path, SqliteDb::Mode::ReadOnly);
    const QString padding =
        original.scalar(QStringLiteral("SELECT group_concat(x) FROM pad")).toString();
    original.close();

    // A writer killed part way: its journal is played back into the file.
    {
        SeasonHolder writer;
        ASSERT_TRUE(writer.hold(SeasonHolder::Mode::Write, path, kSpillingChange));
        writer.kill();
    }
    ASSERT_TRUE(QFileInfo::exists(JournalPath(path)));
    {
        const ReplacementGuard guard(path);
        EXPECT_FALSE(QFileInfo::exists(JournalPath(path)));
        // The file is held until the guard goes.
        SqliteDb other;
        EXPECT_THROW(other.open(path), DbError);
    }
    SqliteDb db;
    db.open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(x) FROM pad")).toString(), padding);
    db.close();
    EXPECT_EQ(stored(path), before);

    // A writer that is still at work: the replacement is refused.
    {
        SeasonHolder writer;
        ASSERT_TRUE(writer.hold(SeasonHolder::Mode::Write, path, kSpillingChange));
        try {
            const ReplacementGuard guard(path);
            ADD_FAILURE() << "the guard was taken";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), LoadText(1900).arg(path));
        }
        EXPECT_TRUE(QFileInfo::exists(JournalPath(path)));
        writer.kill();
    }

    // A reader without a journal does not stand in the way.
    { const ReplacementGuard resolve(path); }
    SeasonHolder reader;
    ASSERT_TRUE(reader.hold(SeasonHolder::Mode::Read, path));
    EXPECT_NO_THROW(ReplacementGuard{path});
    reader.release();

    // A journal whose file is gone may be the only repair of that file,
    // moved elsewhere: it is kept aside, never removed.
    const QString gone = env.path(QStringLiteral("2023.mdb"));
    ASSERT_TRUE(QFile::copy(path, gone));
    leaveHotJournal(gone);
    ASSERT_TRUE(QFile::remove(gone));
    {
        const ReplacementGuard guard(gone);
        EXPECT_FALSE(QFileInfo::exists(JournalPath(gone)));
    }
    const std::vector<SetAsideFile> kept = TakeSetAsideFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].original, JournalPath(gone));
    EXPECT_TRUE(QFileInfo::exists(kept[0].keptAs));
}

// Another program put the file in write-ahead-log mode and committed a row
// that is still in the log. Before another file takes the name, the row goes
// into the file it belongs to, the file goes back to rollback mode and no
// log or index stays beside it; while that program still has the file open
// the replacement is refused, as for a held lock. A log and index beside a
// path with no file belong to no file and go.
TEST_F(HeldFileTest, ReplacementGuardMovesALogIntoItsFileOrRefuses) {
    const QString change = QStringLiteral("INSERT INTO t VALUES (7)");
    const QStringList beside{WalPath(path), SharedMemoryPath(path)};
    auto nothingBeside = [](const QString& file) {
        for (const QString& f : {JournalPath(file), WalPath(file), SharedMemoryPath(file)})
            if (QFileInfo::exists(f)) return false;
        return true;
    };
    auto rollbackMode = [](const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray header = f.read(20);
        return header.size() == 20 && header[18] == 1 && header[19] == 1;
    };

    // Still open in the other program: refused, the log stays in use.
    {
        SeasonHolder other;
        ASSERT_TRUE(other.hold(SeasonHolder::Mode::Wal, path, change));
        for (const QString& f : beside) ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        try {
            const ReplacementGuard guard(path);
            ADD_FAILURE() << "the guard was taken";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), LoadText(1900).arg(path));
        }
        for (const QString& f : beside) EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        other.release();
    }
    EXPECT_EQ(stored(path), QStringLiteral("7"));

    // The other program died: its row goes into the file, which is held.
    {
        SeasonHolder other;
        ASSERT_TRUE(
            other.hold(SeasonHolder::Mode::Wal, path, QStringLiteral("INSERT INTO t VALUES (8)")));
        other.kill();
        for (const QString& f : beside) ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        const ReplacementGuard guard(path);
        EXPECT_TRUE(guard.holdsFile());
        EXPECT_TRUE(nothingBeside(path));
        EXPECT_TRUE(rollbackMode(path));
        EXPECT_TRUE(guard.changeCounter().has_value());
    }
    EXPECT_TRUE(nothingBeside(path));
    EXPECT_EQ(stored(path), QStringLiteral("7,8"));
    SqliteDb db;
    db.open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    db.close();
}

// Another program's write-ahead log and its index lie where a new season
// file goes, their own file gone: whether the file comes from the template
// or from a backup, they are kept aside under a name that says whose they
// are, the log still holding that program's committed row, and the new file
// holds nothing of theirs.
TEST_F(HeldFileTest, ANewSeasonFileKeepsAsideTheLogAnotherProgramLeft) {
    QString folder, season;
    ASSERT_NO_FATAL_FAILURE(makeSeasonsFolder(folder, season));
    const QString before = env.path(QStringLiteral("before-the-log.mdb"));

    struct Case {
        const char* name;
        std::function<void()> makeFile;
    };
    const Case cases[] = {
        {"the season's file made from the template",
         [&] {
             const SeasonChoice choice = ChooseSeasonDatabase(folder, QDate(2026, 8, 1));
             ASSERT_EQ(choice.outcome, SeasonChoice::Outcome::Chosen);
             EXPECT_TRUE(choice.created);
         }},
        {"a backup restored in its place",
         [&] {
             const QString restored = env.path(QStringLiteral("restored.mdb"));
             ASSERT_TRUE(QFile::copy(tilmtest::BuiltTemplatePath(), restored));
             RenameIntoPlace(restored, season, FolderSync::Skip);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : {before, WalPath(before), SharedMemoryPath(before)})
            QFile::remove(f);
        for (const QString& f : QDir(folder).entryList({QStringLiteral("2026.mdb*")}))
            QFile::remove(folder + QLatin1Char('/') + f);
        ASSERT_TRUE(QFile::copy(path, season));
        ASSERT_TRUE(QFile::copy(path, before));
        {
            SeasonHolder other;
            ASSERT_TRUE(other.hold(SeasonHolder::Mode::Wal, season,
                                   QStringLiteral("INSERT INTO t VALUES (9)")));
            other.kill();
        }
        const QByteArray log = [&] {
            QFile f(WalPath(season));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_FALSE(log.isEmpty());
        ASSERT_TRUE(QFileInfo::exists(SharedMemoryPath(season)));
        ASSERT_TRUE(QFile::remove(season));

        c.makeFile();

        // The new file stands alone and is the new one.
        EXPECT_FALSE(QFileInfo::exists(WalPath(season)));
        EXPECT_FALSE(QFileInfo::exists(SharedMemoryPath(season)));
        {
            SqliteDb db;
            db.open(season, SqliteDb::Mode::ReadOnly);
            EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                      QStringLiteral("ok"));
            EXPECT_FALSE(db.hasTable(QStringLiteral("t")));
            EXPECT_TRUE(db.hasTable(QStringLiteral("Settings")));
        }

        // Both are kept, named as moved aside, and the user is told of each.
        const std::vector<SetAsideFile> kept = TakeSetAsideFiles();
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].original, WalPath(season));
        EXPECT_EQ(kept[1].original, SharedMemoryPath(season));
        for (const SetAsideFile& f : kept) {
            EXPECT_TRUE(QFileInfo::exists(f.keptAs)) << f.keptAs.toStdString();
            EXPECT_TRUE(
                f.keptAs.startsWith(f.original + QStringLiteral(".left-by-another-program-")))
                << f.keptAs.toStdString();
        }
        // One notice: each kept file by its name, whose they are and what
        // may be done with them.
        const QString notice = SetAsideNotice(kept);
        for (const SetAsideFile& f : kept)
            EXPECT_TRUE(notice.contains(QFileInfo(f.keptAs).fileName())) << notice.toStdString();
        EXPECT_TRUE(notice.contains(LoadText(2412))) << notice.toStdString();
        QFile keptLog(kept[0].keptAs);
        ASSERT_TRUE(keptLog.open(QIODevice::ReadOnly));
        EXPECT_EQ(keptLog.readAll(), log);

        // Put back beside a copy of its file, the log gives that program's row.
        ASSERT_TRUE(QFile::copy(kept[0].keptAs, WalPath(before)));
        EXPECT_EQ(stored(before), QStringLiteral("9"));
    }
}

// A killed writer's journal lies where a new season file goes, its file
// moved elsewhere: the journal is kept aside byte for byte, never played
// into the new file, and put back beside the moved file it still repairs it.
TEST_F(HeldFileTest, ANewSeasonFileKeepsAsideTheJournalOfAMovedOne) {
    QString folder, season;
    ASSERT_NO_FATAL_FAILURE(makeSeasonsFolder(folder, season));
    ASSERT_TRUE(QFile::copy(path, season));
    leaveHotJournal(season);
    const QByteArray journal = [&] {
        QFile f(JournalPath(season));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(journal.isEmpty());
    const QString moved = env.path(QStringLiteral("moved.mdb"));
    ASSERT_TRUE(QFile::rename(season, moved));

    const SeasonChoice choice = ChooseSeasonDatabase(folder, QDate(2026, 8, 1));
    ASSERT_EQ(choice.outcome, SeasonChoice::Outcome::Chosen);
    ASSERT_EQ(choice.path, season);
    EXPECT_TRUE(choice.created);
    EXPECT_FALSE(QFileInfo::exists(JournalPath(season)));
    {
        SqliteDb db;
        db.open(season, SqliteDb::Mode::ReadOnly);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_FALSE(db.hasTable(QStringLiteral("pad")));
        EXPECT_FALSE(db.hasTable(QStringLiteral("t")));
        EXPECT_TRUE(db.hasTable(QStringLiteral("Settings")));
    }

    const std::vector<SetAsideFile> kept = TakeSetAsideFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].original, JournalPath(season));
    QFile keptJournal(kept[0].keptAs);
    ASSERT_TRUE(keptJournal.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptJournal.readAll(), journal);
    keptJournal.close();
    // The notice says what the file is and what may be done with it.
    const QString notice = SetAsideNotice(kept);
    EXPECT_TRUE(notice.contains(QFileInfo(kept[0].keptAs).fileName())) << notice.toStdString();
    EXPECT_TRUE(notice.contains(LoadText(2413))) << notice.toStdString();

    // Beside the moved file again, the journal undoes the killed change.
    ASSERT_TRUE(QFile::copy(kept[0].keptAs, JournalPath(moved)));
    SqliteDb db;
    db.open(moved);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM pad WHERE x NOT GLOB '*z*'")).toInt(),
              300);
}

// Moving aside is a rename, and a rename only. Where the system refuses it
// (a file system or a folder that does not let the file be renamed), the
// new file does not take the name: nothing of the other program's is copied
// or deleted, nothing is left moved aside, and the user is told which file
// stands in the way. A file system that cannot rename without replacing
// moves the file by a second link, still never by a copy.
TEST_F(HeldFileTest, ARefusedRenameRefusesTheReplacementAndCopiesNothing) {
    QString folder, season;
    ASSERT_NO_FATAL_FAILURE(makeSeasonsFolder(folder, season));
    ASSERT_TRUE(QFile::copy(path, season));
    {
        SeasonHolder other;
        ASSERT_TRUE(other.hold(SeasonHolder::Mode::Wal, season,
                               QStringLiteral("INSERT INTO t VALUES (9)")));
        other.kill();
    }
    ASSERT_TRUE(QFile::remove(season));
    // Each file by its inode and the digest of its bytes: a copy put in its
    // place is another.
    const auto identity = [](const QString& file) {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0) return std::string();
        QFile f(file);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return "inode " + std::to_string(st.st_ino) + ", sha1 " +
               QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
    };
    // The folder's files, by name and identity.
    const auto folderNow = [&] {
        std::map<std::string, std::string> files;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            files[name.toStdString()] = identity(folder + QLatin1Char('/') + name);
        return files;
    };
    const auto before = folderNow();
    const QString restored = env.path(QStringLiteral("restored.mdb"));
    ASSERT_TRUE(QFile::copy(tilmtest::BuiltTemplatePath(), restored));

    struct Case {
        const char* name;
        tilmtest::RenameRefusal refusal;
        bool diskFull;  // the way on is space on the disk, not another folder
    };
    const Case refused[] = {
        {"the system refuses the rename", {EPERM, EPERM}, false},
        {"no rename without replacing, and no links", {EINVAL, EPERM}, false},
        {"no room on the disk for the new name", {ENOSPC, ENOSPC}, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        SeasonChoice choice;
        QString restoreRefusal;
        const bool filtered = tilmtest::RunWithRenamesRefused(c.refusal, [&] {
            choice = ChooseSeasonDatabase(folder, QDate(2026, 8, 1));
            try {
                RenameIntoPlace(restored, season, FolderSync::Skip);
            } catch (const DbError& e) {
                restoreRefusal = e.message();
            }
        });
        if (!filtered) GTEST_SKIP() << "renames cannot be refused on this system";
        EXPECT_EQ(choice.outcome, SeasonChoice::Outcome::CreateFailed);
        if (c.diskFull) {
            EXPECT_EQ(choice.problem.toStdString(), DiskFullText(season).toStdString());
            EXPECT_EQ(restoreRefusal.toStdString(), DiskFullText(season).toStdString());
        } else {
            EXPECT_TRUE(restoreRefusal.contains(WalPath(season))) << restoreRefusal.toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(restored));
        EXPECT_EQ(folderNow(), before);
        EXPECT_TRUE(TakeSetAsideFiles().empty());
    }

    // Renamed by a second link: the same files under the new names.
    {
        SeasonChoice choice;
        ASSERT_TRUE(tilmtest::RunWithRenamesRefused(
            {EINVAL, 0}, [&] { choice = ChooseSeasonDatabase(folder, QDate(2026, 8, 1)); }));
        ASSERT_EQ(choice.outcome, SeasonChoice::Outcome::Chosen);
        EXPECT_TRUE(choice.created);
    }
    const std::vector<SetAsideFile> moved = TakeSetAsideFiles();
    ASSERT_EQ(moved.size(), 2u);
    for (const SetAsideFile& f : moved) {
        EXPECT_FALSE(QFileInfo::exists(f.original)) << f.original.toStdString();
        EXPECT_EQ(identity(f.keptAs), before.at(QFileInfo(f.original).fileName().toStdString()))
            << f.keptAs.toStdString();
    }
}

}  // namespace
