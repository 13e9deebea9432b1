/*
 * Checks how the main window starts up and switches season files in a temporary environment.
 * Start-up must remove the files and work folders left behind by an interrupted import, merge and
 * backup, create the season file and data folders, and stay silent when nothing was upgraded.
 * Switching to another file loads its settings, and a file that cannot be opened leaves the
 * previous file active.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "dbsettings.h"
#include "leftovers.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "moddb.h"
#include "schemaupgrade.h"
#include "testenv.h"

using namespace tilm;
using tilmtest::EnvTest;

namespace {
// Accepts the next message box that appears.
void acceptNextMessageBox() {
    // A zero-delay timer runs only once the event loop turns, which a modal box's own loop does,
    // so this must be called just before the call that shows the box. It accepts every message box
    // open at that moment.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w)) box->accept();
    });
}
}  // namespace

TEST_F(EnvTest, StartUpCreatesTheSeasonFileAndFolders) {
    env.installTemplate();
    InstallSchemaUpgrade();
    // What an interrupted import, merge and backup left behind, stopped
    // before anything of their copies was written.
    QStringList leftovers;
    for (const auto& [kind, file] : {std::pair{WorkFolderKind::Extracted, "2024.mdb"},
                                     {WorkFolderKind::Merge, "imported-copy.mdb"},
                                     {WorkFolderKind::Backup, "snapshot-0123456789abcdef"}}) {
        WorkFolder work(env.home(), kind);
        ASSERT_TRUE(work.isValid());
        // Auto-removal is turned off so that the folders and files survive here and start-up has
        // to clear them.
        work.setAutoRemove(false);
        leftovers << work.path() + QLatin1Char('/') + QLatin1String(file);
    }
    ASSERT_TRUE(QDir().mkpath(env.path(QStringLiteral("Backup"))));
    // A temporary file beside a backup target stands for a backup that was stopped midway.
    leftovers << TemporaryNameBeside(env.path(QStringLiteral("Backup/2024.tvb")));
    for (const QString& path : leftovers) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TakeShownMessages();
    MDITilmarvex w;
    ASSERT_TRUE(w.DatabaseSettings());
    // A new season file is current: nothing was upgraded, so nothing says so.
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    for (const QString& path : leftovers) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        const QString folder = QFileInfo(path).absolutePath();
        // Each leftover file must be gone, along with its work folder, except the Backup folder,
        // which start-up keeps.
        if (folder != env.path(QStringLiteral("Backup"))) {
            EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
        }
    }
    EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("TilmDefDB.mdb"))));
    EXPECT_TRUE(QFile::exists(ActiveDatabasePath()));
    for (const char* dir : {"Backup", "data/Rivasonde", "data/Zyvosonde", "data/FTPDownloads", "data/Diviner", "data/Probec"})
        EXPECT_TRUE(QFileInfo(env.path(QString::fromLatin1(dir))).isDir()) << dir;
    EXPECT_EQ(w.statusPanel(4)->text(), QStringLiteral("  %1  ").arg(ActiveDatabasePath()));
    w.close();
    EXPECT_FALSE(IsDatabaseConnectionOpen());
}

TEST_F(EnvTest, OpenOtherDatabaseFallsBackToThePreviousFile) {
    env.installTemplate();
    MDITilmarvex w;
    ASSERT_TRUE(w.DatabaseSettings());
    const QString first = ActiveDatabasePath();
    const QString other = env.makeSeasonFile(QStringLiteral("2019.mdb"));
    {
        SqliteDb db;
        db.open(other);
        // Opening this file must load its DefDaysBack of 30 into DaysBack.
        db.exec(QStringLiteral("UPDATE Settings SET Value = '30' WHERE Setting = 'DefDaysBack'"));
    }
    ASSERT_TRUE(w.OpenOtherDatabase(other));
    EXPECT_EQ(ActiveDatabasePath(), other);
    EXPECT_EQ(DaysBack, 30);

    const QString broken = env.path(QStringLiteral("broken.mdb"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    // The broken file raises an error box, which is accepted. The call returns false, and the
    // previous file stays active with an open connection.
    acceptNextMessageBox();
    EXPECT_FALSE(w.OpenOtherDatabase(broken));
    EXPECT_EQ(ActiveDatabasePath(), other);
    EXPECT_TRUE(IsDatabaseConnectionOpen());
    EXPECT_NE(first, other);
    w.close();
}
