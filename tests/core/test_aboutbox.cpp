/*
 * Checks the about box: its window title and three labels are built from the application title,
 * version text and active database path, and the system-information button is hidden until a
 * program for it is saved in the settings. With a saved program that does not exist, starting it
 * shows exactly one message with the application's title.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "frmabout.h"
#include "messages.h"
#include "moddb.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::EnvTest;

TEST_F(EnvTest, AboutBoxShowsTitleVersionAndDatabase) {
    SetActiveDatabasePath(env.path(QStringLiteral("2026.mdb")));
    {
        frmAbout about;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About ") + ApplicationTitle());
        EXPECT_EQ(about.lblTitle->text(),
                  QStringLiteral("Application Title: ") + ApplicationTitle());
        EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version: ") + VersionText());
        EXPECT_EQ(about.lblDescription->text(),
                  QStringLiteral("Active Database: ") + env.path(QStringLiteral("2026.mdb")));
        EXPECT_EQ(about.cmdOK->text(), QStringLiteral("OK"));
        // No system-information program configured: no button.
        EXPECT_TRUE(about.cmdSysInfo->isHidden());
    }
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("SysInfoProgram"),
                env.path(QStringLiteral("no-such-program")));
    frmAbout about;
    EXPECT_FALSE(about.cmdSysInfo->isHidden());
    // Earlier messages are cleared so the count below covers only StartSysInfo.
    TakeShownMessages();
    about.StartSysInfo();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Tilmarvex"));
}
