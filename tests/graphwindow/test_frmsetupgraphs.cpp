// The graph appearance dialog: what it shows and the 63 keys it writes.
#include <gtest/gtest.h>

#include "chartcontrol.h"
#include "frmsetupgraphs.h"
#include "graphappearance.h"
#include "graphstyle.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {
// Reads a key in the product's Colours section with "none" as the fallback, so "none" means the
// key was never written.
QString Stored(const QString& key) {
    return GetSetting(SettingsRoot::Product, QStringLiteral("Colours"), key, QStringLiteral("none"));
}
class GraphSetupTest : public tilmtest::EnvTest {};
}  // namespace

// Seeds two stored styles or symbols, one stored colour and one Units label before the dialog
// opens, so loading is checked both for keys that are stored and for keys that are absent.
TEST_F(GraphSetupTest, WritesAndReadsBackEveryKey) {
    SaveSetting(SettingsRoot::Product, "Colours", "30cm-Sty", "3");
    SaveSetting(SettingsRoot::Product, "Colours", "AVESym", "9");
    SaveSetting(SettingsRoot::Product, "Colours", "Rain", QString::number(0xFF0000));
    SaveSetting(SettingsRoot::AppTitle, "Units", "SenDepth40", "40 cm");
    {
        frmSetupGraphs dlg;
        dlg.Form_Load();
        // The stored "3" for 30cm-Sty shows as Cubic Spline in style combo 8, and the stored "9"
        // for AVESym shows as Rectangle V in symbol combo 5.
        EXPECT_EQ(dlg.StyleCombo[8]->currentText(), QStringLiteral("Cubic Spline"));
        EXPECT_EQ(dlg.SymbolCombo[5]->currentText(), QStringLiteral("Rectangle V"));
        EXPECT_EQ(dlg.StyleCombo[0]->currentText(), QStringLiteral("Solid"));  // nothing stored
        EXPECT_EQ(dlg.SymbolCombo[0]->currentText(), QStringLiteral("Circle"));
        // Button 9 takes its text from the SenDepth40 label under Units, while button 10 shows
        // "50".
        EXPECT_EQ(dlg.cmdLineCol[9]->text(), QStringLiteral("40 cm"));
        EXPECT_EQ(dlg.cmdLineCol[10]->text(), QStringLiteral("50"));
        // A cancelled colour question keeps the swatch; a chosen colour is kept until Save.
        dlg.setColourPicker([](const QColor&) { return std::nullopt; });
        // The picker returns nothing, so swatch 20 keeps its colour; that colour's key must still
        // be written on Save.
        dlg.cmdLineCol_Click(20);
        dlg.setColourPicker([](const QColor&) { return QColor(0, 128, 255); });
        dlg.cmdLineCol_Click(2);
        // Combo index 9 is stored as "11" under AirPlant-Sym, so the index and the stored number
        // differ.
        dlg.SymbolCombo[19]->setCurrentIndex(9);  // AirPlant " x"
        EXPECT_EQ(Stored("Profile1Col"), QStringLiteral("none"));
        // The dialog is destroyed when the block closes, so every check below reads only what Save
        // wrote.
        dlg.cmdSave_Click();
    }
    // Each appearance line has a style key and a symbol key (two each), plus one key per colour,
    // for 63 in all.
    int keys = 0;
    for (const QString& line : AppearanceLineKeys()) {
        EXPECT_NE(Stored(StyleKey(line)), QStringLiteral("none")) << line.toStdString();
        EXPECT_NE(Stored(SymbolKey(line)), QStringLiteral("none")) << line.toStdString();
        keys += 2;
    }
    for (const QString& key : AppearanceColourKeys()) {
        EXPECT_NE(Stored(key), QStringLiteral("none")) << key.toStdString();
        ++keys;
    }
    EXPECT_EQ(keys, 63);
    EXPECT_EQ(Stored("30cm-Sty"), QStringLiteral("3"));
    // AVESty was never seeded but reads "1", so Save writes a value for a line left at its
    // default.
    EXPECT_EQ(Stored("AVESty"), QStringLiteral("1"));
    EXPECT_EQ(Stored("AVESym"), QStringLiteral("9"));
    EXPECT_EQ(Stored("AirPlant-Sym"), QStringLiteral("11"));
    // The seeded 0xFF0000 is written back as its decimal form, 16711680.
    EXPECT_EQ(Stored("Rain"), QStringLiteral("16711680"));
    EXPECT_EQ(ColourSetting(QStringLiteral("Profile1Col")), QColor(0, 128, 255));
    // Rain Gauge was never seeded, yet Save writes "0" for it.
    EXPECT_EQ(Stored("Rain Gauge"), QStringLiteral("0"));

    // Read back as the charts read them.
    const GraphAppearance a = ReadGraphAppearance();
    // Style "3" read back becomes kStyleSpline, and symbol "11" becomes kSymbolCross.
    EXPECT_EQ(a.style[8], kStyleSpline);
    EXPECT_EQ(a.symbol[19], kSymbolCross);
    EXPECT_EQ(a.colour[2], QColor(0, 128, 255));
}
