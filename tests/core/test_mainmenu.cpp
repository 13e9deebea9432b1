/*
 * Checks the main menu's plain helpers: the caption and version label format, the download-device
 * table and its titles, the refusal text while auto-download is open, help document paths under
 * the program folder's Other subfolder, the least area for graphs and twip conversion.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include "mainmenu.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

TEST(MainMenu, CaptionDevicesHelpAndArea) {
    tilmtest::TestEnv env;
    EXPECT_EQ(MainCaption(), QStringLiteral("Tilmarvex (") + VersionText() + QLatin1Char(')'));
    EXPECT_TRUE(VersionLabelText().contains(
        QRegularExpression(QStringLiteral("^Version: \\d+\\.\\d+\\.\\d+$"))));
    EXPECT_EQ(DownloadDeviceKeys().size(), 7);
    EXPECT_EQ(DownloadDeviceTitle(QStringLiteral("rivarf")), QStringLiteral("RivaRf Download"));
    EXPECT_TRUE(DownloadDeviceTitle(QStringLiteral("ftp")).isEmpty());
    EXPECT_FALSE(IsDownloadDeviceKey(QStringLiteral("block")));
    EXPECT_EQ(AutoDownloadRefusalText(QStringLiteral("Zyvo Download"), false),
              QStringLiteral("Cannot open Zyvo Download if Riva-Auto-Download is open!"));
    EXPECT_EQ(HelpDocumentPath(QStringLiteral("Licence")),
              env.path(QStringLiteral("Other/Licence Agreement.pdf")));
    EXPECT_EQ(HelpDocumentPath(QStringLiteral("Manual")),
              env.path(QStringLiteral("Other/Part 2 Tilmarvex Manual.pdf")));
    // Graphs need the first value above 2500 and the second above 1000; 2501 by 1001 is the
    // smallest pair that passes.
    EXPECT_FALSE(AreaLargeEnoughForGraphs(2500, 5000));
    EXPECT_FALSE(AreaLargeEnoughForGraphs(5000, 1000));
    EXPECT_TRUE(AreaLargeEnoughForGraphs(2501, 1001));
    // An inch has 1440 twips, so 1440 twips at 96 pixels per inch give 96 pixels.
    EXPECT_EQ(TwipsToPixels(1440, 96), 96);
}
