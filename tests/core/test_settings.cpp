/*
 * Checks the user settings layer: the program's fixed names, the defaults returned for keys that
 * were never saved, round trips through SaveSetting and GetSetting under separate roots, the
 * parsing of stored text into booleans and integers, and the QuickGraph switch. Tests built on
 * EnvTest rely on that fixture for the settings store they read and write.
 */
#include <gtest/gtest.h>

#include "dbsettings.h"
#include "modgen.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::EnvTest;

TEST(Settings, Names) {
    EXPECT_EQ(ProgramTitle(), QStringLiteral("Tilmarvex"));
    EXPECT_TRUE(ApplicationTitle().startsWith(QStringLiteral("Tilmarvex ")));
    // The title must contain exactly two underscores, whatever stands between them.
    EXPECT_EQ(ApplicationTitle().count(QLatin1Char('_')), 2);
    EXPECT_EQ(ExecutableName(), QStringLiteral("tilmarvex"));
    EXPECT_EQ(VersionText().count(QLatin1Char('.')), 2);
}

TEST_F(EnvTest, DefaultsOfAFreshUser) {
    struct Case {
        SettingsRoot root;
        const char* section;
        const char* key;
        const char* expected;
    };
    // Each case names a root, a section and a key that a fresh user has never saved, so GetSetting
    // returns the built-in default as text: booleans come back as True or False and numbers as
    // their digits.
    const Case cases[] = {
        {SettingsRoot::AppTitle, "Settings", "PCMetric", "1"},
        {SettingsRoot::AppTitle, "Settings", "Filter", "1"},
        {SettingsRoot::AppTitle, "Settings", "AutoBackup", "False"},
        {SettingsRoot::Product, "Settings", "QuickGraph", "False"},
        {SettingsRoot::Product, "Settings", "zyvocomm", "1"},
        {SettingsRoot::Product, "Colours", "Date1Sty", "-1"},
        {SettingsRoot::Executable, "MultiLang", "LangId", "7177"},
        {SettingsRoot::Executable, "MultiLang", "ShowDialog", "True"},
        {SettingsRoot::AppTitle, "Units", "TempUnit", "[C]"},
    };
    // The key is streamed into the failure message so a failing row can be told apart from the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(GetSetting(c.root, c.section, c.key), QString::fromUtf8(c.expected)) << c.key;
    // The decimal symbol decides how real values are rendered, so MinBattWarning's default comes
    // out as 3,5 under a comma.
    SetDecimalSymbol(QLatin1Char(','));
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "MinBattWarning"), QStringLiteral("3,5"));
    // The fourth argument is the fallback for a key with no stored value, and its type decides the
    // text: 3.5 gives 3,5 here, false gives False and 12 gives 12.
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "Unknown", 3.5), QStringLiteral("3,5"));
    // Resetting to a dot keeps the later cases from seeing the comma.
    SetDecimalSymbol(QLatin1Char('.'));
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "Unknown", false), QStringLiteral("False"));
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "Unknown", 12), QStringLiteral("12"));
}

// The same section and key saved under Product and AppTitle keep separate values, 0 and 1. A key
// saved under neither root is not found under Executable.
TEST_F(EnvTest, RoundTripsKeepRootsApart) {
    SaveSetting(SettingsRoot::Product, "Settings", "Filter", "0");
    SaveSetting(SettingsRoot::AppTitle, "Settings", "Filter", "1");
    SaveSetting(SettingsRoot::Product, "Colours", "Rain Gauge", "0");
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "Filter", 5), QStringLiteral("0"));
    EXPECT_EQ(GetSetting(SettingsRoot::AppTitle, "Settings", "Filter", 5), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Colours", "Rain Gauge", 9), QStringLiteral("0"));
    EXPECT_TRUE(HasSetting(SettingsRoot::Product, "Colours", "Rain Gauge"));
    EXPECT_FALSE(HasSetting(SettingsRoot::Executable, "Settings", "Filter"));
    // A value holding an at sign, a semicolon and an equals sign must come back unchanged, so the
    // store must not treat those characters as separators.
    SaveSetting(SettingsRoot::Product, "Settings", "Agr", "agro@example.org; a=b");
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "Agr", ""), QStringLiteral("agro@example.org; a=b"));
}

// SettingToBool takes true in any letter case, 1 and -1 as true, and 0, False and any other text
// as false. SettingToInt reads leading digits with an optional minus sign, so 12abc gives 12 and x
// gives 0.
TEST(Settings, TextForms) {
    EXPECT_TRUE(SettingToBool(QStringLiteral("TRUE")));
    EXPECT_TRUE(SettingToBool(QStringLiteral("true")));
    EXPECT_TRUE(SettingToBool(QStringLiteral("-1")));
    EXPECT_TRUE(SettingToBool(QStringLiteral("1")));
    EXPECT_FALSE(SettingToBool(QStringLiteral("0")));
    EXPECT_FALSE(SettingToBool(QStringLiteral("False")));
    EXPECT_FALSE(SettingToBool(QStringLiteral("maybe")));
    EXPECT_EQ(BoolSettingText(true), QStringLiteral("True"));
    EXPECT_EQ(SettingToInt(QStringLiteral("12abc")), 12);
    EXPECT_EQ(SettingToInt(QStringLiteral("-4")), -4);
    EXPECT_EQ(SettingToInt(QStringLiteral("x")), 0);
}

// SaveQuickGraphSetting writes the global QuickGraphOn under the Product root. QuickGraphStateText
// reads the global directly, as the OFF result after clearing it without saving shows.
TEST_F(EnvTest, QuickGraphSwitch) {
    QuickGraphOn = true;
    SaveQuickGraphSetting();
    EXPECT_EQ(GetSetting(SettingsRoot::Product, "Settings", "QuickGraph"), QStringLiteral("True"));
    EXPECT_EQ(QuickGraphStateText(), QStringLiteral("QuickGraph ON"));
    QuickGraphOn = false;
    EXPECT_EQ(QuickGraphStateText(), QStringLiteral("QuickGraph OFF"));
}
