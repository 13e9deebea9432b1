#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <functional>

#include "../graphs/graphfixture.h"
#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmdownloadrivarf.h"
#include "frmgraphs.h"
#include "graphviewsettings.h"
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
// A graph window open while the language changes takes the new language in
// its charts, its line list and its screen-reader names, and keeps it when
// it is opened again and draws another tab.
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
    tilmtest::AddHardware(db, 6, {10, 20});
    tilmtest::AddProfile(db, 4, 401, 6);
    for (int h = 0; h < 12; h += 3)
        tilmtest::AddReading(db, 401, Today(), QTime(h, 0), {30.0 + h, 25.0});
    SaveLastGraph(0);
    OpenGraph(4);
    QPointer<frmGraphs> graph = qobject_cast<frmGraphs*>(FindChildWindow(QStringLiteral("G4")));
    ASSERT_NE(graph, nullptr);
    // The texts the graph window shows that come from the string table.
    const auto expectGraphInLanguage = [](frmGraphs* g) {
        EXPECT_TRUE(g->VGraph->axisTitles().contains(LoadText(139)))
            << g->VGraph->axisTitles().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(g->SLGraph->title().startsWith(LoadText(516)))
            << g->SLGraph->title().toStdString();
        EXPECT_TRUE(g->SLGraph->axisTitles().contains(LoadText(517)));
        QStringList lines;
        for (int i = 0; i < g->lstDataLines->count(); ++i)
            lines << g->lstDataLines->item(i)->text();
        EXPECT_TRUE(lines.contains(LoadText(164))) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(g->cmdLeftSL->accessibleName(), LoadText(2240));
        EXPECT_EQ(g->cmbTime2->accessibleName(), LoadText(2242).arg(2));
    };

    AnnounceLanguage(kLangFrench, EnglishLanguageName(kLangFrench));
    {
        SCOPED_TRACE("graph window open during the change");
        expectGraphInLanguage(graph);
    }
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

    OpenGraph(4);
    graph = qobject_cast<frmGraphs*>(FindChildWindow(QStringLiteral("G4")));
    ASSERT_NE(graph, nullptr);
    {
        SCOPED_TRACE("graph window opened again");
        expectGraphInLanguage(graph);
    }
    graph->GraphTab->setCurrentIndex(2);
    EXPECT_TRUE(graph->VGraph->title().startsWith(LoadText(526)))
        << graph->VGraph->title().toStdString();
    graph->chkLegendV->click();
    EXPECT_TRUE(graph->VGraph->title().startsWith(LoadText(526)));
    EXPECT_TRUE(graph->VGraph->axisTitles().contains(LoadText(139)));
    UnloadAllChildWindows();
    w.close();
}
