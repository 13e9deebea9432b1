#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include "mainmenu.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

TEST(MainMenu, DefaultEnquiryPeriodAnswers) {
    using O = DaysBackAnswer::Outcome;
    const struct {
        const char* answer;
        O outcome;
        int days;
    } cases[] = {
        {"14.6", O::Set, 15}, {"12.5", O::Set, 12},        {"13.5", O::Set, 14},
        {"14,6", O::Set, 14}, {"days", O::Set, 0},         {"  30  ", O::Set, 30},
        {"   ", O::Keep, 0},  {"40000", O::OutOfRange, 0}, {"-40000", O::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        const DaysBackAnswer a = ParseDaysBackAnswer(QString::fromLatin1(c.answer));
        EXPECT_EQ(a.outcome, c.outcome) << c.answer;
        if (c.outcome == O::Set) EXPECT_EQ(a.days, c.days) << c.answer;
    }
    EXPECT_EQ(ParseDaysBackAnswer(QString()).outcome, O::Keep);  // Cancel
}

TEST(MainMenu, BatteryWarningAnswers) {
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ParseBatteryAnswer(QString()).outcome, BatteryAnswer::Outcome::Keep);
    EXPECT_EQ(ParseBatteryAnswer(QStringLiteral("  ")).outcome, BatteryAnswer::Outcome::Keep);
    const BatteryAnswer a = ParseBatteryAnswer(QStringLiteral("3.2"));
    EXPECT_EQ(a.outcome, BatteryAnswer::Outcome::Set);
    EXPECT_DOUBLE_EQ(a.volts, 3.2);
    EXPECT_EQ(ParseBatteryAnswer(QStringLiteral("low")).outcome,
              BatteryAnswer::Outcome::NotANumber);
}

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
    EXPECT_FALSE(AreaLargeEnoughForGraphs(2500, 5000));
    EXPECT_FALSE(AreaLargeEnoughForGraphs(5000, 1000));
    EXPECT_TRUE(AreaLargeEnoughForGraphs(2501, 1001));
    EXPECT_EQ(TwipsToPixels(1440, 96), 96);
}
