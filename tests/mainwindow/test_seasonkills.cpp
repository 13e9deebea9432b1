// A run killed at any of its file calls (a kill -9, a power cut) leaves
// nothing of its work for good: after the next start no work folder or
// temporary file of ours is left, and every file it had set aside beside a
// season file that was gone has been named to the farmer, by the run itself
// or by that start.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <set>

#include "backuparchive.h"
#include "clock.h"
#include "filecalls.h"
#include "filesystemfaults.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "moddb.h"
#include "programfolder.h"
#include "sqlitedb.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::EnvTest;

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// A season file made from the template that says which one it is.
void makeSeason(const QString& path, const QString& which) {
    ASSERT_TRUE(QFile::copy(tilmtest::BuiltTemplatePath(), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SqliteDb db;
    db.open(path);
    db.exec(QStringLiteral("INSERT INTO Settings (Setting, Value) VALUES ('Which', ?1)"), {which});
}

// Which season file is at path: "" when none, "damaged" when it is not
// whole. Read from a copy of the file alone: what lies beside it in a case
// is no journal of it.
QString whichSeason(const QString& path) {
    if (!QFileInfo::exists(path)) return QString();
    QTemporaryDir alone;
    const QString copy = alone.filePath(QStringLiteral("season.mdb"));
    if (!QFile::copy(path, copy)) return QStringLiteral("unreadable");
    try {
        SqliteDb db;
        db.open(copy, SqliteDb::Mode::ReadOnly);
        if (db.scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok"))
            return QStringLiteral("damaged");
        return db.scalar(QStringLiteral("SELECT Value FROM Settings WHERE Setting = 'Which'"))
            .toString();
    } catch (const DbError& e) {
        return QStringLiteral("damaged: ") + e.message();
    }
}

void removeBelow(const QString& folder) {
    QDir dir(folder);
    for (const QFileInfo& fi :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(fi.absoluteFilePath());
    }
}

// Each kept file's name, in the boxes of the killed run and of the start
// after it.
QStringList namedIn(const QStringList& boxes, const QStringList& kept) {
    QStringList named;
    for (const QString& name : kept)
        for (const QString& box : boxes)
            if (box.contains(QStringLiteral("    ") + name)) {
                named << name;
                break;
            }
    return named;
}

class KilledRunTest : public EnvTest {
  protected:
    void SetUp() override {
        SetNowForTesting(QDateTime(QDate(2026, 8, 1), QTime(9, 0)));
        TakeShownMessages();
    }
    void TearDown() override {
        CloseDatabaseConnection();
        SetNowForTesting(QDateTime());
    }

    // The files of the program folder kept aside beside a gone season file.
    QStringList keptAside() const {
        static const QRegularExpression kept(
            QStringLiteral("\\.(left-by-another-program|of-a-moved-season-file)-\\d{8}-\\d{6}"));
        return QDir(env.home()).entryList(QDir::Files | QDir::Hidden).filter(kept);
    }
    // Work folders and temporary files of ours anywhere in the program folder.
    QStringList oursLeft() const {
        QStringList left;
        static const QRegularExpression work(QStringLiteral("^(Extracted|Merge|Backup)-.{6}$"));
        for (const QString& folder : {env.home(), env.path(QStringLiteral("Backup"))})
            for (const QString& name :
                 QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                if (work.match(name).hasMatch() || name.contains(QLatin1String(".tilmarvex-")))
                    left << name;
        return left;
    }

    struct Scenario {
        const char* name;
        QStringList arguments;          // of the child
        std::function<void()> prepare;  // the program folder before the run
        bool startGoesThrough;          // the start after it opens a season
        QString target;                 // a season file the run may replace
        QStringList targetMayBe;        // what that file may be after it
        QString chosen;                 // a folder outside the program folder it writes to
        QString archive;                // a backup it writes there: none, or whole
    };

    // Runs the scenario killed at each of its file calls in turn, until a
    // run ends by itself; after each, the next start leaves nothing of ours
    // and names every file kept aside, and the target is one whole season
    // file or the other.
    void killAtEveryFileCall(const Scenario& s) {
        const QString record = env.config() + QStringLiteral("/Tilmarvex/set-aside-files.txt");
        for (int killAt = 1;; ++killAt) {
            ASSERT_LT(killAt, 1000);
            SCOPED_TRACE(
                QStringLiteral("%1, killed at file call %2").arg(s.name).arg(killAt).toStdString());
            removeBelow(env.home());
            QFile::remove(record);
            ASSERT_NO_FATAL_FAILURE(s.prepare());
            const tilmtest::TracedRun run =
                tilmtest::RunKillingAtFileCall(QStringLiteral(SEASON_CHILD), s.arguments, killAt);
            if (!run.traced) {
                GTEST_SKIP() << "no program can be traced here: " << run.why.toStdString();
            }
            if (!run.killed) {
                EXPECT_EQ(run.exitCode, s.startGoesThrough ? 0 : 1);
            }
            QStringList boxes;
            for (const QByteArray& line : run.output.split('\n'))
                if (line.startsWith("box\t"))
                    boxes << QString::fromUtf8(line.mid(4))
                                 .replace(QStringLiteral("\\n"), QStringLiteral("\n"));

            // The next start.
            bool started = false;
            {
                MDITilmarvex w;
                started = w.DatabaseSettings();
                CloseDatabaseConnection();
            }
            const QList<UserMessage> shown = TakeShownMessages();
            EXPECT_EQ(started, s.startGoesThrough);
            QStringList startBoxes;
            for (const UserMessage& m : shown) startBoxes << m.text;

            EXPECT_EQ(oursLeft().join(QLatin1Char(' ')).toStdString(), "");
            // Nor a copy of the records it was writing anew.
            EXPECT_EQ(QDir(env.config() + QStringLiteral("/Tilmarvex"))
                          .entryList(QDir::Files | QDir::Hidden)
                          .filter(QStringLiteral(".tilmarvex-"))
                          .join(QLatin1Char(' '))
                          .toStdString(),
                      "");
            if (!s.chosen.isEmpty()) {
                EXPECT_EQ(QDir(s.chosen)
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                              .filter(QStringLiteral(".tilmarvex-"))
                              .join(QLatin1Char(' '))
                              .toStdString(),
                          "");
            }
            if (!s.archive.isEmpty() && QFileInfo::exists(s.archive)) {
                QTemporaryDir unpacked;
                EXPECT_NO_THROW(ExtractBackupArchive(s.archive, unpacked.path()));
            }
            const QStringList kept = keptAside();
            EXPECT_EQ(namedIn(boxes + startBoxes, kept), kept)
                << (boxes + startBoxes).join(QStringLiteral("\n---\n")).toStdString();
            // Named once: the start after names nothing again.
            {
                MDITilmarvex w;
                w.DatabaseSettings();
                CloseDatabaseConnection();
            }
            for (const UserMessage& m : TakeShownMessages())
                EXPECT_NE(m.icon, MessageIcon::Warning) << m.text.toStdString();
            if (!s.target.isEmpty()) {
                EXPECT_TRUE(s.targetMayBe.contains(whichSeason(s.target)))
                    << whichSeason(s.target).toStdString();
            }
            if (!run.killed) {
                // It ran to its end: every call before was a kill point.
                EXPECT_GT(killAt, 5);
                break;
            }
        }
    }
};

// Import Backup killed at each of its file calls: of a backup under a new
// name, over the season of its name (Overwrite), and over it after that
// file was moved out of the folder while the conflict dialog was up, with
// another program's log and index and the moved file's journal left beside
// its name (they are set aside).
TEST_F(KilledRunTest, ARestoreKilledAnywhereLeavesNoWorkFolderAndNamesWhatItSetAside) {
    const QString archives = env.config() + QStringLiteral("/archives");
    ASSERT_TRUE(QDir().mkpath(archives));
    const QString moved = env.config() + QStringLiteral("/moved-2023.mdb");
    // The backup, as Export Backup writes it: 2023.mdb that says "restored".
    const QString archive = archives + QStringLiteral("/2023.tvb");
    {
        const QString source = archives + QStringLiteral("/2023.mdb");
        ASSERT_NO_FATAL_FAILURE(makeSeason(source, QStringLiteral("restored")));
        WriteBackupArchive(source, archive, archives);
        ASSERT_TRUE(QFile::remove(source));
    }
    const QString season = env.path(QStringLiteral("2026.mdb"));
    const QString target = env.path(QStringLiteral("2023.mdb"));
    const auto folderWith = [&](bool old, bool besideAGoneFile) {
        return [=, this] {
            ASSERT_TRUE(EnsureProgramFolders());
            env.installTemplate();
            ASSERT_NO_FATAL_FAILURE(makeSeason(season, QStringLiteral("current")));
            if (old) {
                ASSERT_NO_FATAL_FAILURE(makeSeason(target, QStringLiteral("old")));
            }
            if (besideAGoneFile) {
                for (const char* suffix : {"-journal", "-wal", "-shm"})
                    ASSERT_NO_FATAL_FAILURE(
                        writeFile(target + QLatin1String(suffix), QByteArray(suffix)));
            }
            QFile::remove(moved);
        };
    };
    const QStringList arguments = {QStringLiteral("restore"), QStringLiteral("2026-08-01"), season,
                                   archive};
    const Scenario scenarios[] = {
        {"a new season file",
         arguments + QStringList{QStringLiteral("overwrite"), moved},
         folderWith(false, false),
         true,
         target,
         {QString(), QStringLiteral("restored")},
         {},
         {}},
        {"Overwrite",
         arguments + QStringList{QStringLiteral("overwrite"), moved},
         folderWith(true, false),
         true,
         target,
         {QStringLiteral("old"), QStringLiteral("restored")},
         {},
         {}},
        {"Overwrite with the season file gone",
         arguments + QStringList{QStringLiteral("gone"), moved},
         folderWith(true, true),
         true,
         target,
         {QString(), QStringLiteral("old"), QStringLiteral("restored")},
         {},
         {}},
    };
    for (const Scenario& s : scenarios) ASSERT_NO_FATAL_FAILURE(killAtEveryFileCall(s));
}

// The start that makes this season's file, killed at each of its file
// calls, among them those that put back what it had set aside when the
// system refused to move another program's index (an immutable -shm here,
// a file of another user in a shared folder alike): every start after it
// names the files left aside.
TEST_F(KilledRunTest, AStartKilledInItsPutBackLeavesTheKeptFilesToBeNamed) {
    const QString season = env.path(QStringLiteral("2026.mdb"));
    {
        const QString trial = env.path(QStringLiteral("trial"));
        ASSERT_NO_FATAL_FAILURE(writeFile(trial, "trial"));
        if (!tilmtest::ImmutableFile(trial).isSet())
            GTEST_SKIP() << "the immutable attribute needs root";
    }
    std::unique_ptr<tilmtest::ImmutableFile> stuck;
    const Scenario putBack = {
        "the start that puts back what it set aside",
        {QStringLiteral("start"), QStringLiteral("2026-08-01")},
        [&] {
            stuck.reset();
            removeBelow(env.home());
            ASSERT_TRUE(EnsureProgramFolders());
            env.installTemplate();
            for (const char* suffix : {"-journal", "-wal", "-shm"})
                ASSERT_NO_FATAL_FAILURE(writeFile(season + QLatin1String(suffix), suffix));
            stuck = std::make_unique<tilmtest::ImmutableFile>(SharedMemoryPath(season));
            ASSERT_TRUE(stuck->isSet());
        },
        false,
        season,
        {QString()},
        {},
        {},
    };
    ASSERT_NO_FATAL_FAILURE(killAtEveryFileCall(putBack));
    stuck.reset();
}

// Export Backup to a folder the farmer chose, outside the program folder,
// killed at each of its file calls: the next start leaves nothing of ours
// there (neither the archive under its temporary name nor the ZIP library's
// file it is written through), and the backup he chose is not there or is
// whole.
TEST_F(KilledRunTest, ABackupKilledAnywhereLeavesNothingOfOursInTheFolderTheFarmerChose) {
    const QString chosen = env.config() + QStringLiteral("/chosen");
    const QString season = env.path(QStringLiteral("2026.mdb"));
    const QString destination = chosen + QStringLiteral("/2026.tvb");
    const Scenario backup = {
        "a backup to a folder the farmer chose",
        {QStringLiteral("backup"), QStringLiteral("2026-08-01"), season, destination},
        [&] {
            ASSERT_TRUE(EnsureProgramFolders());
            env.installTemplate();
            ASSERT_NO_FATAL_FAILURE(makeSeason(season, QStringLiteral("current")));
            ASSERT_TRUE(QDir(chosen).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(chosen));
        },
        true,
        season,
        {QStringLiteral("current")},
        chosen,
        destination,
    };
    ASSERT_NO_FATAL_FAILURE(killAtEveryFileCall(backup));
}

}  // namespace
