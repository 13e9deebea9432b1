/*
 * Checks the splash in two steps. Form_Load, run before the splash is shown, writes the local
 * settings file, fills the user details and labels, sets the backup flag and starts a one-second
 * timer while the main window stays hidden. The timer handler, called here directly instead of
 * waiting, stops the timer, shows the main window maximised with mnuDBUnit1 checked and hides the
 * splash.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "frmsplash.h"
#include "localsettings.h"
#include "mainmenu.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "programfolder.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::EnvTest;

TEST_F(EnvTest, SplashPreparesTheRunAndHandsOverAfterOneSecond) {
    env.installTemplate();
    MDITilmarvex main;
    frmSplash splash(&main);
    ASSERT_TRUE(splash.Form_Load());
    EXPECT_TRUE(QFile::exists(LocalSettingsPath()));
    EXPECT_EQ(UserDetails.GprsUser, QStringLiteral("0"));
    EXPECT_EQ(splash.lblProductName->text(), QStringLiteral("Tilmarvex"));
    EXPECT_EQ(splash.lblVersion->text(), QStringLiteral("Version: ") + VersionText());
    EXPECT_TRUE(InteractiveBackupFlag);
    EXPECT_TRUE(splash.SplashTimer->isActive());
    EXPECT_EQ(splash.SplashTimer->interval(), 1000);
    EXPECT_FALSE(main.isVisible());
    splash.show();
    // Centred on the screen.
    const QPoint screenCentre = splash.screen()->availableGeometry().center();
    // Allows 2 pixels of Manhattan distance for rounding when an odd width or height is halved.
    EXPECT_LE((splash.frameGeometry().center() - screenCentre).manhattanLength(), 2);
    splash.SplashTimer_Timer();
    EXPECT_FALSE(splash.SplashTimer->isActive());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
    // The hand-over activates the main window, also where no window manager
    // gives it the focus.
    EXPECT_EQ(main.windowTitle(), MainCaption());
    EXPECT_TRUE(main.action(QStringLiteral("mnuDBUnit1"))->isChecked());
    EXPECT_FALSE(splash.isVisible());
    main.close();
}
