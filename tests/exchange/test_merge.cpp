// Bringing an imported season database into an existing one: Sync, Update,
// Overwrite and the conflict dialog.

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include "backuparchive.h"
#include "dbmerge.h"
#include "exchangefixture.h"
#include "frmdatabaseconflict.h"
#include "mlstrings.h"
#include "seasonholder.h"
#include "units.h"

using namespace tilm;
using namespace tilmtest;

namespace {

class MergeTest : public EnvTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureProgramFolders());
        env.installTemplate();
        existingPath = env.makeSeasonFile(QStringLiteral("2023.mdb"));
        ASSERT_TRUE(QDir().mkpath(env.path("Extracted")));
        importedPath = env.path(QStringLiteral("Extracted/2023.mdb"));
        ASSERT_TRUE(QFile::copy(BuiltTemplatePath(), importedPath));
        QFile::setPermissions(importedPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        SqliteDb existing;
        existing.open(existingPath);
        AddProfile(existing, 1, 100, 60);
        AddProfile(existing, 2, 90, 50);
        SetSetting(existing, "DefDaysBack", "14");
        SetSetting(existing, "OnlyOurs", "keep");
        // IDs 1..4; IDs 3 and 4 lie outside the imported range.
        AddReading(existing, 1, "2024-03-09", "23:00:00", 1, 20, 1);
        AddReading(existing, 1, "2024-03-10", "00:00:00", 2, 20, 2);
        AddReading(existing, 1, "2024-04-20", "23:59:00", 3, 20, 5);
        AddReading(existing, 1, "2024-04-21", "00:00:00", 4, 20, 6);
        AddReading(existing, 2, "2024-03-15", "06:00:00", 50);

        SqliteDb imported;
        imported.open(importedPath);
        AddProfile(imported, 1, 130, 70);
        AddProfile(imported, 9, 1, 1);  // only in the imported file
        SetSetting(imported, "DefDaysBack", "21");
        SetSetting(imported, "OnlyTheirs", "new");
        // Imported IDs clash with the existing rows kept outside the range.
        AddReading(imported, 1, "2024-03-10", "06:00:00", 10, 20, 5);
        AddReading(imported, 1, "2024-04-20", "06:00:00", 11, 20, 6);
        AddReading(imported, 9, "2024-03-10", "06:00:00", 99);
        TakeShownMessages();
    }

    // Overwrite chosen in the conflict dialog: its choice and the one
    // message it shows.
    std::pair<frmDatabaseConflict::Choice, UserMessage> overwrite() {
        frmDatabaseConflict dialog;
        dialog.NewDBName = importedPath;
        dialog.OldDBName = existingPath;
        dialog.show();
        dialog.cmdOverwrite_Click();
        const auto shown = TakeShownMessages();
        EXPECT_EQ(shown.size(), 1);
        return {dialog.choice(), shown.value(0)};
    }

    void merge(MergeKind kind) {
        QTemporaryDir work(env.path("Merge-XXXXXX"));
        MergeDatabases(importedPath, existingPath, kind, work.path());
    }

    QString existingPath, importedPath;
};

TEST_F(MergeTest, SyncCopiesSharedKeysAndCalibrationOnly) {
    merge(MergeKind::Sync);
    SqliteDb db;
    db.open(existingPath);
    EXPECT_EQ(GetSettingRow(db, "DefDaysBack"), "21");
    EXPECT_EQ(GetSettingRow(db, "OnlyOurs"), "keep");
    EXPECT_FALSE(db.scalar("SELECT 1 FROM Settings WHERE Setting = 'OnlyTheirs'").isValid());
    EXPECT_EQ(db.scalar("SELECT URAW FROM Profile WHERE Profile_ID = 1").toDouble(), 130);
    EXPECT_EQ(db.scalar("SELECT LRAW FROM Profile WHERE Profile_ID = 1").toDouble(), 70);
    EXPECT_EQ(db.scalar("SELECT URAW FROM Profile WHERE Profile_ID = 2").toDouble(), 90);
    EXPECT_FALSE(db.scalar("SELECT 1 FROM Profile WHERE Profile_ID = 9").isValid());
    EXPECT_EQ(Readings(db, 1).size(), 4);  // readings untouched
    EXPECT_FALSE(db.hasTable(ReadingsTableName(9)));
}

TEST_F(MergeTest, UpdateReplacesTheImportedDateRangeAndLosesNothing) {
    merge(MergeKind::Update);
    SqliteDb db;
    db.open(existingPath);
    EXPECT_EQ(Readings(db, 1), (QStringList{"2024-03-09 23:00:00 1", "2024-03-10 06:00:00 10",
                                            "2024-04-20 06:00:00 11", "2024-04-21 00:00:00 4"}));
    // Profile 2's imported table is empty: its readings stay.
    EXPECT_EQ(Readings(db, 2), QStringList{"2024-03-15 06:00:00 50"});
    EXPECT_FALSE(db.hasTable(ReadingsTableName(9)));
    EXPECT_EQ(GetSettingRow(db, "DefDaysBack"), "21");
}

TEST_F(MergeTest, MetricRowIsNeverCopiedAndImperialValuesKeepTheirMeaning) {
    {
        SqliteDb imported;
        imported.open(importedPath);
        SetSetting(imported, "Metric", "0");
        imported.exec("UPDATE Data_Prof_1 SET Temp_1 = 68");  // 68 F = 20 C
    }
    merge(MergeKind::Update);
    SqliteDb db;
    db.open(existingPath);
    EXPECT_EQ(GetSettingRow(db, "Metric"), "1");
    EXPECT_NEAR(db.scalar("SELECT Temp_1 FROM Data_Prof_1 WHERE Depth_1 = 10").toDouble(), 20,
                1e-9);
    // The imported file itself is left alone.
    SqliteDb imported;
    imported.open(importedPath, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(GetSettingRow(imported, "Metric"), "0");
}

TEST_F(MergeTest, OldSchemaBackupIsUpgradedOnACopy) {
    const QByteArray before = [&] {
        SqliteDb imported;
        imported.open(importedPath);
        imported.dropColumn(ReadingsTableName(1), "Rain_Gauge");
        imported.exec("DELETE FROM Settings WHERE Setting = 'Metric'");
        imported.close();
        return FileBytes(importedPath);
    }();
    merge(MergeKind::Update);
    // The copy is the merge's own business: no word of its upgrade.
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    EXPECT_EQ(FileBytes(importedPath), before);
    SqliteDb db;
    db.open(existingPath);
    EXPECT_EQ(Readings(db, 1).size(), 4);
    EXPECT_TRUE(db.scalar("SELECT 1 FROM Data_Prof_1 WHERE Depth_1 = 11").isValid());
}

TEST_F(MergeTest, FailureMidwayLeavesTheFileUnchanged) {
    const QByteArray before = FileBytes(existingPath);
    SetMergeStepHookForTesting([](const QString& step) {
        if (step == ReadingsTableName(1)) throw DbError("injected");
    });
    frmDatabaseConflict dialog;
    dialog.NewDBName = importedPath;
    dialog.OldDBName = existingPath;
    dialog.show();
    dialog.cmdUpdate_Click();
    SetMergeStepHookForTesting(nullptr);
    EXPECT_EQ(FileBytes(existingPath), before);
    EXPECT_TRUE(dialog.isVisible());  // the user can choose again
    EXPECT_EQ(dialog.choice(), frmDatabaseConflict::Choice::None);
    const auto shown = TakeShownMessages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().title, "Update Error");
    EXPECT_TRUE(
        shown.last().text.startsWith("There was an error when trying to update databases! "));
    EXPECT_TRUE(QDir(env.home()).entryList({"Merge-*"}, QDir::Dirs).isEmpty());
}

TEST_F(MergeTest, DatabaseWithoutSettingsIsRefused) {
    {
        SqliteDb imported;
        imported.open(importedPath);
        imported.exec("DROP TABLE Settings");
    }
    const QByteArray before = FileBytes(existingPath);
    for (const bool update : {false, true}) {
        frmDatabaseConflict dialog;
        dialog.NewDBName = importedPath;
        dialog.OldDBName = existingPath;
        dialog.show();
        update ? dialog.cmdUpdate_Click() : dialog.cmdSync_Click();
        EXPECT_FALSE(dialog.isVisible());
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.startsWith("Import FAILED!\nYou are trying to import"));
    }
    EXPECT_EQ(FileBytes(existingPath), before);
}

TEST_F(MergeTest, OverwriteReplacesTheFileAndEscapeIsCancel) {
    const QByteArray before = FileBytes(existingPath);
    {
        frmDatabaseConflict dialog;
        dialog.NewDBName = importedPath;
        dialog.OldDBName = existingPath;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.choice(), frmDatabaseConflict::Choice::Cancel);
        EXPECT_EQ(FileBytes(existingPath), before);
    }
    const auto [choice, shown] = overwrite();
    EXPECT_EQ(choice, frmDatabaseConflict::Choice::Overwrite);
    EXPECT_EQ(FileBytes(existingPath), FileBytes(importedPath));
    EXPECT_EQ(FileMode(existingPath), 0600);
    EXPECT_EQ(shown.text, "Overwrite of Database Complete");
}

// A writer killed part way through a change of the season file leaves its
// journal beside it. The restored file that takes the season's name never
// has that journal played into it: over the old file (Overwrite), and where
// the old file was deleted and only its journal stayed (a new restore).
// While another program is still writing the old file, Overwrite is refused.
TEST_F(MergeTest, RestoreNeverLandsOnALeftJournal) {
    SqliteDb::SetBusyTimeoutForTesting(20);
    const QStringList restored = [&] {
        SqliteDb imported;
        imported.open(importedPath, SqliteDb::Mode::ReadOnly);
        return Readings(imported, 1);
    }();
    const QString change = QStringLiteral("UPDATE pad SET x = replace(x, 'y', 'z')");
    enum class Old { KilledWriter, DeletedAfterKill, LiveWriter };
    struct Case {
        const char* name;
        Old old;
    };
    for (const Case c : {Case{"killed writer", Old::KilledWriter},
                         Case{"file deleted after a kill", Old::DeletedAfterKill},
                         Case{"writer still at work", Old::LiveWriter}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(existingPath);
        ASSERT_TRUE(QFile::copy(env.makeSeasonFile(QStringLiteral("fresh.mdb")), existingPath));
        QFile::remove(env.path(QStringLiteral("fresh.mdb")));
        AddPages(existingPath, false);
        SeasonHolder writer;
        ASSERT_TRUE(writer.hold(SeasonHolder::Mode::Write, existingPath, change));
        if (c.old != Old::LiveWriter) writer.kill();
        ASSERT_TRUE(QFileInfo::exists(JournalPath(existingPath)));

        if (c.old == Old::DeletedAfterKill) {
            ASSERT_TRUE(QFile::remove(existingPath));
            const QString copy = env.path(QStringLiteral("Extracted/copy.mdb"));
            ASSERT_TRUE(QFile::copy(importedPath, copy));
            MoveFileIntoPlace(copy, existingPath);
            // The journal is kept aside (the restore names it in its box).
            const std::vector<SetAsideFile> kept = TakeSetAsideFiles();
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_TRUE(QFileInfo::exists(kept[0].keptAs));
        } else {
            const auto [choice, shown] = overwrite();
            if (c.old == Old::LiveWriter) {
                EXPECT_EQ(choice, frmDatabaseConflict::Choice::None);
                EXPECT_EQ(shown.icon, MessageIcon::Critical);
                EXPECT_TRUE(shown.text.contains(LoadText(1900).arg(existingPath)))
                    << shown.text.toStdString();
                writer.kill();
                // The old file and its journal, as the writer left them.
                EXPECT_TRUE(QFileInfo::exists(JournalPath(existingPath)));
                SqliteDb old;
                old.open(existingPath);
                EXPECT_EQ(old.scalar("PRAGMA integrity_check").toString(), "ok");
                EXPECT_TRUE(old.hasTable("pad"));
                continue;
            }
            EXPECT_EQ(shown.text, "Overwrite of Database Complete");
        }
        EXPECT_FALSE(QFileInfo::exists(JournalPath(existingPath)));
        SqliteDb db;
        db.open(existingPath);
        EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_FALSE(db.hasTable("pad"));
        EXPECT_EQ(Readings(db, 1), restored);
        EXPECT_EQ(GetSettingRow(db, "OnlyTheirs"), "new");
    }
    SqliteDb::SetBusyTimeoutForTesting(-1);
}

// Another program put the season file in write-ahead-log mode and committed
// a reading that is still in its log. The restored file that takes the
// season's name never has that log played into it: over the old file
// (Overwrite), and where the old file was deleted and only its log stayed
// (a new restore), the season afterwards is the backup, byte for byte, and
// no log or index of the old file lies beside it. While that program still
// has the old file open, Overwrite is refused as for a held lock and the
// old file keeps the reading; once the program lets go, Overwrite goes
// through.
TEST_F(MergeTest, RestoreNeverTakesTheLogOfAnotherProgram) {
    SqliteDb::SetBusyTimeoutForTesting(20);
    const QString original = env.path(QStringLiteral("original.mdb"));
    ASSERT_TRUE(QFile::copy(existingPath, original));
    const QByteArray backup = FileBytes(importedPath);
    const QStringList restored = [&] {
        SqliteDb imported;
        imported.open(importedPath, SqliteDb::Mode::ReadOnly);
        return Readings(imported, 1);
    }();
    const QString reading = QStringLiteral(
        "INSERT INTO Data_Prof_1 (Reading_Date, Reading_Time, Depth_1) "
        "VALUES ('2024-05-01', '12:00:00', 77)");
    const QString logged = QStringLiteral("2024-05-01 12:00:00 77");
    auto expectTheBackup = [&] {
        EXPECT_EQ(FileBytes(existingPath), backup);
        for (const QString& f :
             {JournalPath(existingPath), WalPath(existingPath), SharedMemoryPath(existingPath)})
            EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
        SqliteDb db;
        db.open(existingPath, SqliteDb::Mode::ReadOnly);
        EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(Readings(db, 1), restored);
        EXPECT_EQ(GetSettingRow(db, "OnlyTheirs"), "new");
    };
    enum class Other { Died, DiedAndFileDeleted, StillOpen };
    struct Case {
        const char* name;
        Other other;
    };
    for (const Case c : {Case{"program died", Other::Died},
                         Case{"file deleted after the program died", Other::DiedAndFileDeleted},
                         Case{"program still has the file open", Other::StillOpen}}) {
        SCOPED_TRACE(c.name);
        for (const QString& f : {existingPath, JournalPath(existingPath), WalPath(existingPath),
                                 SharedMemoryPath(existingPath)})
            QFile::remove(f);
        ASSERT_TRUE(QFile::copy(original, existingPath));
        SeasonHolder other;
        ASSERT_TRUE(other.hold(SeasonHolder::Mode::Wal, existingPath, reading));
        if (c.other != Other::StillOpen) other.kill();
        ASSERT_TRUE(QFileInfo::exists(WalPath(existingPath)));
        ASSERT_TRUE(QFileInfo::exists(SharedMemoryPath(existingPath)));

        if (c.other == Other::DiedAndFileDeleted) {
            ASSERT_TRUE(QFile::remove(existingPath));
            const QString copy = env.path(QStringLiteral("Extracted/copy.mdb"));
            ASSERT_TRUE(QFile::copy(importedPath, copy));
            MoveFileIntoPlace(copy, existingPath);
            expectTheBackup();
            // The dead program's log is kept aside, not removed.
            const std::vector<SetAsideFile> kept = TakeSetAsideFiles();
            ASSERT_EQ(kept.size(), 2u);
            for (const SetAsideFile& f : kept) EXPECT_TRUE(QFileInfo::exists(f.keptAs));
            continue;
        }
        if (c.other == Other::StillOpen) {
            const auto [choice, shown] = overwrite();
            EXPECT_EQ(choice, frmDatabaseConflict::Choice::None) << shown.text.toStdString();
            EXPECT_EQ(shown.icon, MessageIcon::Critical);
            EXPECT_TRUE(shown.text.contains(LoadText(1900).arg(existingPath)))
                << shown.text.toStdString();
            other.release();
            // The old file as the other program left it, with its reading.
            SqliteDb old;
            old.open(existingPath, SqliteDb::Mode::ReadOnly);
            EXPECT_EQ(old.scalar("PRAGMA integrity_check").toString(), "ok");
            EXPECT_TRUE(Readings(old, 1).contains(logged));
        }
        const auto [choice, shown] = overwrite();
        EXPECT_EQ(choice, frmDatabaseConflict::Choice::Overwrite);
        EXPECT_EQ(shown.text, "Overwrite of Database Complete");
        expectTheBackup();
    }
    SqliteDb::SetBusyTimeoutForTesting(-1);
}

}  // namespace
