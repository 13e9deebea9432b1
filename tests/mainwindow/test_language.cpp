#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <functional>

#include "dbsettings.h"
#include "formregistry.h"
#include "frmdownloadrivarf.h"
#include "mditilmarvex.h"
#include "mlstrings.h"
#include "moddb.h"
#include "schema.h"
#include "sqlitedb.h"
#include "testenv.h"
#include "wiring.h"

using namespace tilm;
using tilmtest::EnvTest;

// Once the user chose French, no action brings back the English form of a
// text that the string table translates: the main window's activation (the
// Download button), the QuickGraph switch and the blocks window opening and
// closing (the QuickGraph panel), the RF window's activation (its heading).
TEST_F(EnvTest, ChosenLanguageStaysAfterEveryAction) {
    env.installTemplate();
    MDITilmarvex w;
    WireMainWindow(w);
    w.resize(1400, 900);
    w.show();
    ASSERT_TRUE(w.DatabaseSettings());
    SqliteDb& db = DbConnection();
    db.exec(
        QStringLiteral("INSERT INTO Block (Block_ID, Block_Desc, Cultivar_No, Irr_Reccom_ID) "
                       "VALUES (4, 'North', 1, 1)"));
    db.exec(QStringLiteral("ALTER TABLE Percep ADD COLUMN Block_4 REAL"));

    AnnounceLanguage(kLangFrench, EnglishLanguageName(kLangFrench));
    const QString download = LoadText(52);
    ASSERT_NE(download, QStringLiteral("Download"));
    ASSERT_NE(LoadText(62), QStringLiteral("QuickGraph OFF"));

    struct Step {
        const char* name;
        std::function<void()> run;
        int panel;  // the string id panel 5 then shows
    };
    const Step steps[] = {
        {"activation", [&] { w.MDIForm_Activate(); }, 49},
        {"activation event",
         [&] {
             QEvent activate(QEvent::WindowActivate);
             QApplication::sendEvent(&w, &activate);
         },
         49},
        {"QuickGraph on", [&] { w.Toolbar1_ButtonMenuClick(QStringLiteral("qgON")); }, 61},
        {"QuickGraph off", [&] { w.Toolbar1_ButtonMenuClick(QStringLiteral("qgOFF")); }, 62},
        {"blocks window opened", [&] { w.Toolbar1_ButtonClick(QStringLiteral("block")); }, 62},
        {"QuickGraph on again", [&] { w.Toolbar1_ButtonMenuClick(QStringLiteral("qgON")); }, 61},
        {"blocks window closed", [&] { UnloadChildWindow(QStringLiteral("Block")); }, 62},
        {"activation after all", [&] { w.MDIForm_Activate(); }, 62},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.run();
        EXPECT_EQ(w.action(QStringLiteral("tbrdownload"))->text(), download);
        EXPECT_EQ(w.statusPanel(5)->text(), LoadText(s.panel));
    }

    for (const char* device : {"zyvosonde", "rivarf"}) {
        SCOPED_TRACE(device);
        LastDownloadDevice = QString::fromLatin1(device);
        frmDownloadRivaRF rf(&w);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&rf, &activate);
        EXPECT_EQ(rf.lblZyvo->text(), LoadText(LastDownloadDevice == "zyvosonde" ? 168 : 295));
    }
    LastDownloadDevice.clear();
    UnloadAllChildWindows();
    w.close();
}
