#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileInfo>

#include "backupcommands.h"
#include "childwindow.h"
#include "clock.h"
#include "commportlist.h"
#include "commports.h"
#include "frmprobesetup.h"
#include "localsettings.h"
#include "messages.h"
#include "programfolder.h"
#include "formregistry.h"
#include "mditilmarvex.h"
#include "moddb.h"
#include "schema.h"
#include "testenv.h"
#include "wiring.h"

using namespace tilm;
using tilmtest::EnvTest;

// The toolbar opens the windows of every subsystem under their keys, for the
// block selected in the blocks list.
TEST_F(EnvTest, ToolbarOpensEachSubsystemsWindow) {
    env.installTemplate();
    MDITilmarvex w;
    WireMainWindow(w);
    w.resize(1400, 900);
    w.show();
    ASSERT_TRUE(w.DatabaseSettings());
    SqliteDb& db = DbConnection();
    db.exec(QStringLiteral("INSERT INTO Block (Block_ID, Block_Desc, Cultivar_No, Irr_Reccom_ID) VALUES (4, 'North', 1, 1)"));
    db.exec(QStringLiteral("ALTER TABLE Percep ADD COLUMN Block_4 REAL"));
    db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, Hardware_ID, Irr_Reccom_Scale) VALUES (101, 7, 10)"));
    db.exec(QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (4, 101)"));
    CreateReadingsTable(db, 101);

    w.Toolbar1_ButtonClick(QStringLiteral("block"));
    ChildWindow* blocks = FindChildWindow(QStringLiteral("Block"));
    ASSERT_NE(blocks, nullptr);
    auto* list = blocks->findChild<QAbstractItemView*>(QStringLiteral("lstBlock"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 1);
    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_TRUE(w.action(QStringLiteral("tbrreadings"))->isEnabled());
    EXPECT_TRUE(w.action(QStringLiteral("tbrgraph"))->isEnabled());

    w.Toolbar1_ButtonClick(QStringLiteral("readings"));
    w.Toolbar1_ButtonClick(QStringLiteral("graph"));
    w.Toolbar1_ButtonClick(QStringLiteral("prec"));
    w.Toolbar1_ButtonClick(QStringLiteral("report"));
    for (const char* key : {"Block", "R4", "G4", "Percep", "Report"})
        EXPECT_GE(ChildWindowIndex(QString::fromLatin1(key)), 0) << key;

    UnloadAllChildWindows();
    EXPECT_EQ(RegisteredWindowCount(), 0);
    w.close();
}

// File > Database's backup commands reach the backup routines: an export,
// an import that makes the restored database active, and the backup made
// on closing while Auto Backup is marked.
TEST_F(EnvTest, BackupCommandsAreWired) {
    env.installTemplate();
    SetNowForTesting(QDateTime(QDate(2024, 1, 15), QTime(17, 30, 5)));
    InteractiveBackupFlag = true;
    QString archive = env.path(QStringLiteral("Other/2031.tvb"));
    {
        MDITilmarvex w;
        WireMainWindow(w);
        w.show();
        ASSERT_TRUE(w.DatabaseSettings());
        const QString season = ActiveDatabasePath();
        for (const char* name : {"mnuExportDatabase", "mnuImportDatabase", "mnuExportMailBackup",
                                 "tbresupport"})
            EXPECT_TRUE(w.action(QString::fromLatin1(name))->isEnabled()) << name;
        EXPECT_FALSE(w.action(QStringLiteral("mnuImportMail"))->isVisible());

        ExchangeHost& host = CurrentExchangeHost();
        host.saveFileName = [&archive](const QString&) { return archive; };
        host.openFileName = [&archive] { return archive; };
        w.action(QStringLiteral("mnuExportDatabase"))->trigger();
        ASSERT_TRUE(QFileInfo::exists(archive));
        w.action(QStringLiteral("mnuImportDatabase"))->trigger();
        EXPECT_EQ(ActiveDatabasePath(), env.path(QStringLiteral("2031.mdb")));
        EXPECT_TRUE(IsDatabaseConnectionOpen());
        EXPECT_NE(season, ActiveDatabasePath());

        if (!w.action(QStringLiteral("mnuAutoBackup"))->isChecked())
            w.action(QStringLiteral("mnuAutoBackup"))->trigger();
        w.close();
    }
    EXPECT_TRUE(QFileInfo::exists(BackupFolder() + QStringLiteral("/2031 - 20240115 173005.tvb")));
    SetExchangeHost({});
    SetNowForTesting(QDateTime());
    TakeShownMessages();
}

// Reading the settings file puts an open mobile-logger port list back on the
// saved port; once the main window is gone a reading touches nothing.
TEST_F(EnvTest, SettingsReadingSelectsSavedMobilePort) {
    env.installTemplate();
    ASSERT_TRUE(InstallDefaultLocalSettings());
    auto* w = new MDITilmarvex;
    WireMainWindow(*w);
    // A machine with the serial ports ttyS0 to ttyS9: Comm 1 to Comm 10.
    SetMachineSerialPortsForTesting([] {
        QList<MachineSerialPort> ports;
        for (int n = 0; n < 10; ++n)
            ports.append({QStringLiteral("/dev/ttyS%1").arg(n), {}, {}, {}});
        return ports;
    });
    auto* setup = new frmProbeSetup(w);
    SetMachineSerialPortsForTesting({});
    ASSERT_EQ(setup->ZyvoPort->count(), 10);
    setup->ZyvoPort->setCurrentIndex(0);
    SaveCommPort(QStringLiteral("zyvocomm"), 7);
    LoadLocalSettings();
    EXPECT_EQ(setup->ZyvoPort->currentData().toInt(), 7);

    // A saved port outside the list leaves the selection alone.
    SaveCommPort(QStringLiteral("zyvocomm"), 12);
    LoadLocalSettings();
    EXPECT_EQ(setup->ZyvoPort->currentData().toInt(), 7);
    delete w;
    LoadLocalSettings();
    SetSavedPortSelector(nullptr);
}
