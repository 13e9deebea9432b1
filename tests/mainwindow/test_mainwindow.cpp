/*
 * Drives the main window through its menu, toolbar and close handlers, then checks the settings,
 * captions, child windows, messages and backups that follow. MainWindowTest installs the template
 * season file, opens it and activates a fresh window before each test, and drains the messages
 * shown so far so each test sees only its own. Real child forms are replaced by FakeWindow and
 * FakeBlocks through window factories and openers, so tests can count set-ups and unloads. Many
 * checks read program-wide globals such as DaysBack, LastDownloadDevice and QuickGraphOn, which
 * tests set before acting and put back afterwards where later tests depend on them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include "childwindow.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmabout.h"
#include "frmdownloadgprs.h"
#include "frmprogress.h"
#include "frmsplash.h"
#include "languageselect.h"
#include "localsettings.h"
#include "mainmenu.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "progress.h"
#include "sqlitedb.h"
#include "testenv.h"
#include "userdetailsdialog.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// A child window that counts its set-ups and its closing work.
class FakeWindow : public ChildWindow {
  public:
    // The counter is optional: with the default null pointer, unloads go uncounted. The int is
    // owned by the test and must outlive the window.
    explicit FakeWindow(int* unloads = nullptr) : m_unloads(unloads) {}
    // Counting set-ups shows whether a second toolbar click runs set-up again on the window
    // already open instead of opening another one.
    void SetupForm() override { ++setups; }
    void Form_Unload() override {
        if (m_unloads) ++*m_unloads;
    }
    int setups = 0;

  private:
    int* m_unloads;
};

// The blocks window as far as the toolbar reads it: its list lstBlock.
class FakeBlocks : public ChildWindow {
  public:
    // The toolbar finds the list by the object name lstBlock, so the name must match. Each row
    // keeps its block id under Qt::UserRole: row 0 holds 3 and row 1 holds 7. Selecting row 1 is
    // what makes the readings window R7 and the graph window G7 in BlocksReadingsAndGraphs.
    FakeBlocks() {
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("lstBlock"));
        for (int id : {3, 7}) {
            auto* item = new QListWidgetItem(QStringLiteral("Block %1").arg(id), list);
            item->setData(Qt::UserRole, id);
        }
    }
    // The list is looked up by name and created in the constructor, so it always exists here; row
    // 1 selects block 7.
    void select(int row) {
        auto* list = findChild<QListWidget*>(QStringLiteral("lstBlock"));
        list->setCurrentRow(row);
    }
};

class MainWindowTest : public tilmtest::EnvTest {
  protected:
    // The order matters. The template must be installed before the window opens the database, and
    // DatabaseSettings must succeed before activation. Start-up messages are drained, and
    // LastDownloadDevice is cleared because it is global and would otherwise carry over from an
    // earlier test.
    void SetUp() override {
        env.installTemplate();
        w = std::make_unique<MDITilmarvex>();
        ASSERT_TRUE(w->DatabaseSettings());
        w->MDIForm_Activate();
        TakeShownMessages();
        LastDownloadDevice.clear();
    }
    void TearDown() override {
        // w can be null when a test reset it and stopped before making a new one.
        if (w) w->close();
    }
    // Drains the message queue, so each call returns only the texts shown since the previous call.
    QStringList messages() {
        QStringList texts;
        for (const UserMessage& m : TakeShownMessages()) texts << m.text;
        return texts;
    }
    // The "<missing>" default tells an absent key apart from one stored as an empty string.
    QString appSetting(const char* key) {
        return GetSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"),
                          QString::fromLatin1(key), QStringLiteral("<missing>"));
    }
    std::unique_ptr<MDITilmarvex> w;
};

}  // namespace

TEST_F(MainWindowTest, FirstRunMarksAndCaption) {
    EXPECT_EQ(appSetting("PCMetric"), QStringLiteral("1"));
    EXPECT_TRUE(w->action(QStringLiteral("mnuDBUnit1"))->isChecked());
    EXPECT_FALSE(w->action(QStringLiteral("mnuDBUnit0"))->isChecked());
    EXPECT_TRUE(w->action(QStringLiteral("mnuFilterSel1"))->isChecked());
    EXPECT_FALSE(w->action(QStringLiteral("mnuAutoBackup"))->isChecked());
    // The caption is the program name with VersionText() in parentheses.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tilmarvex (") + VersionText() + QLatin1Char(')'));
    EXPECT_EQ(w->action(QStringLiteral("tbrdownload"))->text(), QStringLiteral("Download"));
    EXPECT_EQ(w->action(QStringLiteral("mnuDatabase"))->text(), QStringLiteral("&Database"));
    // Windows built elsewhere stay disabled until they are wired.
    for (const char* name : {"mnuExportDatabase", "mnuImportDatabase", "mnuSetup", "mnuGraphSetup",
                             "tbrblock", "tbrreadings", "tbrgraph", "tbrreport", "dlriva"})
        EXPECT_FALSE(w->action(QString::fromLatin1(name))->isEnabled()) << name;
    // Registering any opener for "setup" enables both the menu entry and the toolbar button. An
    // empty lambda is enough because only enabling is checked.
    w->setWindowOpener(QStringLiteral("setup"), [] {});
    EXPECT_TRUE(w->action(QStringLiteral("mnuSetup"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("tbrsetup"))->isEnabled());
    EXPECT_FALSE(w->action(QStringLiteral("mnuImportMail"))->isVisible());
}

TEST_F(MainWindowTest, RecentDatabasesLeaveOutTheTemplate) {
    env.makeSeasonFile(QStringLiteral("2015.mdb"));
    env.makeSeasonFile(QStringLiteral("2016.mdb"));
    // A copy of the template under a different letter case must also be left out, so the
    // comparison ignores case.
    QFile::copy(env.path(QStringLiteral("TilmDefDB.mdb")),
                env.path(QStringLiteral("tilmdefdb.MDB")));
    const QStringList names = w->RecentDatabaseList();
    EXPECT_TRUE(names.contains(QStringLiteral("2015.mdb")));
    EXPECT_TRUE(names.contains(QStringLiteral("2016.mdb")));
    for (const QString& n : names) EXPECT_NE(n.toLower(), QStringLiteral("tilmdefdb.mdb"));
}

TEST_F(MainWindowTest, SettingsCommands) {
    QStringList answers, proposed;
    // The stub records each proposed default and hands out the queued answers in order. An empty
    // queue returns an empty string, which the handler treats as Cancel.
    w->setInputBox([&answers, &proposed](const QString&, const QString&, const QString& p) {
        proposed << p;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    DaysBack = 7;
    answers = {QStringLiteral("15")};
    w->mnuDefDaysBack_Click();
    EXPECT_EQ(DaysBack, 15);
    // The queue is empty now, so this call acts as Cancel and the period stays 15.
    w->mnuDefDaysBack_Click();  // Cancel
    EXPECT_EQ(DaysBack, 15);
    // Refused answers keep the period and say which box is wrong.
    for (const char* refused : {"99999", "-3", "14.6"}) {
        answers = {QString::fromLatin1(refused)};
        w->mnuDefDaysBack_Click();
        EXPECT_EQ(DaysBack, 15) << refused;
    }
    const QStringList refusals = messages();
    ASSERT_EQ(refusals.size(), 3);
    for (const QString& m : refusals)
        EXPECT_TRUE(m.contains(QStringLiteral("\"Number of days passed\""))) << m.toStdString();

    answers = {QStringLiteral("low")};
    w->mnuBattWarning_Click();
    EXPECT_EQ(messages().size(), 1);
    // The refused "low" leaves the setting absent rather than written.
    EXPECT_FALSE(HasSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                            QStringLiteral("MinBattWarning")));
    // A refused answer keeps the box open with what was typed, to be
    // corrected there.
    proposed.clear();
    // The first answer is refused and the second is accepted. The first proposal is 3.5, used
    // while the setting is absent, and the reopened box proposes the refused text "3.2 V".
    answers = {QStringLiteral("3.2 V"), RealSettingText(3.4)};
    w->mnuBattWarning_Click();
    EXPECT_EQ(proposed, (QStringList{RealSettingText(3.5), QStringLiteral("3.2 V")}));
    const QStringList refused = messages();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("\"Min battery level [V]")))
        << refused[0].toStdString();
    EXPECT_DOUBLE_EQ(SettingToReal(GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                                              QStringLiteral("MinBattWarning"))),
                     3.4);
    // With a value already stored, 3.2 is accepted on the first answer.
    answers = {RealSettingText(3.2)};
    w->mnuBattWarning_Click();
    EXPECT_DOUBLE_EQ(SettingToReal(GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                                              QStringLiteral("MinBattWarning"))),
                     3.2);

    // The filter choices act like radio items: choosing 0 stores "0" and unchecks item 1.
    w->mnuFilterSel_Click(0);
    EXPECT_EQ(appSetting("Filter"), QStringLiteral("0"));
    EXPECT_TRUE(w->action(QStringLiteral("mnuFilterSel0"))->isChecked());
    EXPECT_FALSE(w->action(QStringLiteral("mnuFilterSel1"))->isChecked());

    // Each trigger flips the mark and stores it as the text "True" or "False".
    w->action(QStringLiteral("mnuAutoBackup"))->trigger();
    EXPECT_EQ(appSetting("AutoBackup"), QStringLiteral("True"));
    w->action(QStringLiteral("mnuAutoBackup"))->trigger();
    EXPECT_EQ(appSetting("AutoBackup"), QStringLiteral("False"));

    w->mnuInfoActiveDB_Click();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Active Database is:"));
    EXPECT_EQ(shown[0].text, ActiveDatabasePath());
}

TEST_F(MainWindowTest, ProgramUnitsCloseChildWindowsAndPassBothFlags) {
    QList<QPair<int, int>> conversions;
    int labels = 0;
    // The first routine counts label refreshes. The second does the conversion, and it checks that
    // the connection is closed while the file is converted.
    w->setUnitRoutines([&labels] { ++labels; },
                       [&conversions](int program, int database, const QString& path) {
                           EXPECT_FALSE(IsDatabaseConnectionOpen());
                           EXPECT_EQ(path, ActiveDatabasePath());
                           conversions << qMakePair(program, database);
                       });
    int unloads = 0;
    // The open child window must be unloaded before the units change, which leaves no registered
    // windows.
    OpenChildWindow(QStringLiteral("Percep"), new FakeWindow(&unloads));
    w->mnuDBUnit_Click(0);
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(RegisteredWindowCount(), 0);
    EXPECT_EQ(appSetting("PCMetric"), QStringLiteral("0"));
    EXPECT_TRUE(w->action(QStringLiteral("mnuDBUnit0"))->isChecked());
    EXPECT_FALSE(w->action(QStringLiteral("mnuDBUnit1"))->isChecked());
    ASSERT_EQ(conversions.size(), 1);
    EXPECT_EQ(conversions[0], qMakePair(0, 1));  // imperial program, metric file
    EXPECT_EQ(labels, 1);
    // The connection is reopened once the conversion returns.
    EXPECT_TRUE(IsDatabaseConnectionOpen());
}

TEST_F(MainWindowTest, AFailedUnitConversionKeepsTheProgramUnitsAndTheConnection) {
    w->setUnitRoutines(
        [] {}, [](int, int, const QString&) { throw DbError(QStringLiteral(" disk I/O error")); });
    w->mnuDBUnit_Click(0);
    const QList<UserMessage> shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Convert did not work! disk I/O error"));
    // On failure the metric setting and menu marks stay, and the connection stays usable.
    EXPECT_EQ(appSetting("PCMetric"), QStringLiteral("1"));
    EXPECT_TRUE(w->action(QStringLiteral("mnuDBUnit1"))->isChecked());
    EXPECT_FALSE(w->action(QStringLiteral("mnuDBUnit0"))->isChecked());
    EXPECT_TRUE(IsDatabaseConnectionOpen());
}

namespace {
// Stands in for the desktop's viewer.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    // Registered below as the handler for file URLs, so QDesktopServices::openUrl on a local file
    // lands here instead of in a desktop viewer.
    void open(const QUrl& url) { opened << url; }
};
}  // namespace

TEST_F(MainWindowTest, HelpOpensOnlyAnExistingDocument) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    w->action(QStringLiteral("mnuManual"))->trigger();
    // With no manual on disk, nothing is opened.
    EXPECT_TRUE(catcher.opened.isEmpty());
    const QString manual = env.path(QStringLiteral("Other/Part 2 Tilmarvex Manual.pdf"));
    // Creating an empty file at the expected path is enough; only its existence matters.
    QDir().mkpath(QFileInfo(manual).path());
    QFile f(manual);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    w->action(QStringLiteral("mnuManual"))->trigger();
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
    // The handler is removed so that later tests use the normal file handling.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(MainWindowTest, LanguageChangeRenewsCaptions) {
    const QString panel = w->statusPanel(4)->text();
    EXPECT_TRUE(panel.contains(ActiveDatabasePath()));
    // Panel 4 keeps the database path, while panel 5, the Database menu and the Download button
    // take the string table's texts.
    AnnounceLanguage(kLangSpanish, EnglishLanguageName(kLangSpanish));
    // The open season stays named.
    EXPECT_EQ(w->statusPanel(4)->text(), panel);
    EXPECT_EQ(w->statusPanel(5)->text(), LoadText(49));
    EXPECT_EQ(w->action(QStringLiteral("mnuDatabase"))->text(), LoadText(70));
    EXPECT_EQ(w->action(QStringLiteral("tbrdownload"))->text(), LoadText(52));
    // The language is global, so it is set back to English for the tests that expect English
    // captions.
    AnnounceLanguage(kLangEnglish, EnglishLanguageName(kLangEnglish));
}

// Without a GPRS login or a server address the GPRS window sends the user
// to User Details where the main window has it: the Info menu and its entry
// as the menus show them, in every language.
TEST_F(MainWindowTest, TheGprsWindowsDirectionsNameTheMenusAsShown) {
    // Clearing the variable makes sure no server address comes from the environment.
    qunsetenv("TILMARVEX_FTP_SERVER");
    // namesTheBox marks the case whose message must also contain string 2055.
    struct Case {
        const char* what;
        QString password;
        bool namesTheBox;
    } cases[] = {{"no login", QStringLiteral("0"), false},
                 {"no server", QStringLiteral("pass-9"), true}};
    for (int language : SupportedLanguageIds()) {
        SCOPED_TRACE(language);
        AnnounceLanguage(language, EnglishLanguageName(language));
        // iconText gives the caption without its '&' shortcut mark, which the ASSERT confirms. The
        // directions must match the menus as they are shown.
        const QString place = w->action(QStringLiteral("mnuinfo"))->iconText() +
                              QStringLiteral(" > ") +
                              w->action(QStringLiteral("mnuUserDetails"))->iconText();
        ASSERT_FALSE(place.contains(QLatin1Char('&')));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            UserDetails.GprsUser = QStringLiteral("farmer");
            UserDetails.GprsPassword = c.password;
            frmDownloadGPRS gprs(w.get());
            gprs.show();
            // The window shows one message and closes itself. Five seconds is the longest wait.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !gprs.isVisible(); }, 5000));
            const auto shown = TakeShownMessages();
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].text.contains(place)) << shown[0].text.toStdString();
            if (c.namesTheBox) EXPECT_TRUE(shown[0].text.contains(LoadText(2055)));
        }
    }
    AnnounceLanguage(kLangEnglish, EnglishLanguageName(kLangEnglish));
    // Resets the global login record so later tests start without a GPRS login.
    UserDetails = UserDetailsRecord();
}

TEST_F(MainWindowTest, DownloadRoutingAndAutoDownloadRefusal) {
    QStringList opened;
    // zyvosonde gets no opener of its own, yet its entry is enabled.
    // TickingBaseStationInTheRfWindowOpensItsStatusWindow shows that it opens through the rivarf
    // opener.
    for (const QString& key : DownloadDeviceKeys())
        if (key != QLatin1String("zyvosonde"))
            w->setWindowOpener(key, [&opened, key] { opened << key; });
    // The rivarfauto factory builds the status window that is registered as RivaRFAuto.
    w->setChildWindowFactory(QStringLiteral("rivarfauto"), [] { return new FakeWindow; });
    EXPECT_TRUE(w->action(QStringLiteral("dlzyvosonde"))->isEnabled());

    // No device yet: the Download button asks for one.
    w->Toolbar1_ButtonClick(QStringLiteral("download"));
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral(
                  "Please Select and Action from the dropdown menu next to the picture!")});
    // The menu choice opens riva and remembers it. The Download button then opens the last device
    // again, so riva is recorded twice.
    w->Toolbar1_ButtonMenuClick(QStringLiteral("riva"));
    w->Toolbar1_ButtonClick(QStringLiteral("download"));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("riva"), QStringLiteral("riva")}));
    EXPECT_EQ(LastDownloadDevice, QStringLiteral("riva"));

    // The RF base station stays connected: its status window opens directly
    // and a second choice is refused.
    opened.clear();
    // With BaseRepeat set to "1", choosing rivarf opens the RivaRFAuto status window directly and
    // skips the rivarf opener.
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("BaseRepeat"),
                QStringLiteral("1"));
    w->Toolbar1_ButtonMenuClick(QStringLiteral("rivarf"));
    EXPECT_NE(ChildWindowIndex(QStringLiteral("RivaRFAuto")), -1);
    EXPECT_TRUE(opened.isEmpty());
    w->Toolbar1_ButtonMenuClick(QStringLiteral("zyvo"));
    EXPECT_EQ(
        messages(),
        QStringList{QStringLiteral("Cannot open Zyvo Download if Riva-Auto-Download is open!")});
    EXPECT_EQ(LastDownloadDevice, QStringLiteral("rivarf"));
    // GPRS is never refused.
    w->Toolbar1_ButtonMenuClick(QStringLiteral("ftp"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("ftp")});
    // Both status windows open: two refusals.
    OpenChildWindow(QStringLiteral("RanchSystemAuto"), new FakeWindow);
    w->Toolbar1_ButtonMenuClick(QStringLiteral("probec"));
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(LastDownloadDevice, QStringLiteral("ftp"));
}

TEST_F(MainWindowTest, TickingBaseStationInTheRfWindowOpensItsStatusWindow) {
    int rfWindows = 0;
    // The opener sets BaseRepeatFlag as the Base Station box would. After it returns, the main
    // window sees the flag and opens RivaRFAuto.
    w->setWindowOpener(QStringLiteral("rivarf"), [&rfWindows] {
        ++rfWindows;
        BaseRepeatFlag = 1;  // the "Base Station" box closes the window
    });
    w->setChildWindowFactory(QStringLiteral("rivarfauto"), [] { return new FakeWindow; });
    w->Toolbar1_ButtonMenuClick(QStringLiteral("zyvosonde"));
    EXPECT_EQ(rfWindows, 1);
    EXPECT_EQ(LastDownloadDevice, QStringLiteral("zyvosonde"));
    EXPECT_NE(ChildWindowIndex(QStringLiteral("RivaRFAuto")), -1);
}

TEST_F(MainWindowTest, BlocksReadingsAndGraphs) {
    FakeBlocks* blocks = nullptr;
    // The factory keeps the pointer so the test can select a row in the list.
    w->setChildWindowFactory(QStringLiteral("block"),
                             [&blocks] { return blocks = new FakeBlocks; });
    w->setChildWindowFactory(QStringLiteral("readings"), [] { return new FakeWindow; });
    w->setChildWindowFactory(QStringLiteral("graph"), [] { return new FakeWindow; });
    EXPECT_FALSE(w->action(QStringLiteral("tbrreadings"))->isEnabled());
    // Both the stored setting and QuickGraphText say True while QuickGraphOn is false. Opening the
    // blocks window switches QuickGraph on and enables Readings and Graphs.
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("QuickGraph"),
                QStringLiteral("True"));
    QuickGraphText = QStringLiteral("True");
    QuickGraphOn = false;
    w->Toolbar1_ButtonClick(QStringLiteral("block"));
    ASSERT_NE(blocks, nullptr);
    EXPECT_TRUE(QuickGraphOn);
    EXPECT_EQ(w->statusPanel(5)->text(), QStringLiteral("QuickGraph ON"));
    EXPECT_TRUE(w->action(QStringLiteral("tbrreadings"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("tbrgraph"))->isEnabled());

    w->Toolbar1_ButtonClick(QStringLiteral("readings"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Please select a block first!")});
    blocks->select(1);
    // Two clicks with block 7 selected reuse the one window R7 and run its set-up twice.
    w->Toolbar1_ButtonClick(QStringLiteral("readings"));
    w->Toolbar1_ButtonClick(QStringLiteral("readings"));
    auto* readings = static_cast<FakeWindow*>(FindChildWindow(QStringLiteral("R7")));
    ASSERT_NE(readings, nullptr);
    EXPECT_EQ(readings->setups, 2);

    // The copy popup belongs to readings and graph windows.
    w->mdiArea()->setActiveSubWindow(SubWindowOf(readings));
    // Activating a sub-window may not take effect while the main window is hidden, hence the
    // guard. The popup opens only on a right click over readings or graph windows.
    if (w->mdiArea()->activeSubWindow() == SubWindowOf(readings)) {
        EXPECT_TRUE(w->MDIForm_MouseUp(Qt::RightButton, QPoint(10, 10)));
        EXPECT_FALSE(w->MDIForm_MouseUp(Qt::LeftButton, QPoint(10, 10)));
    }
    w->mdiArea()->setActiveSubWindow(SubWindowOf(blocks));
    EXPECT_FALSE(w->MDIForm_MouseUp(Qt::RightButton, QPoint(10, 10)));

    // Graphs need room.
    w->resize(300, 200);
    w->show();
    QApplication::processEvents();
    // The area must be wider than 2500 and higher than 1000 twips.
    w->mdiArea()->setFixedHeight(w->mdiArea()->viewport()->logicalDpiY() * 1000 / 1440);
    QApplication::processEvents();
    w->OpenGraph();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Area to small for displaying graphs")});
    EXPECT_EQ(ChildWindowIndex(QStringLiteral("G7")), -1);
    // setFixedHeight set both limits, so both are lifted again before resizing.
    w->mdiArea()->setMinimumHeight(0);
    w->mdiArea()->setMaximumHeight(QWIDGETSIZE_MAX);
    w->resize(1200, 900);
    QApplication::processEvents();
    w->Toolbar1_ButtonClick(QStringLiteral("graph"));
    w->OpenGraph();
    auto* graph = static_cast<FakeWindow*>(FindChildWindow(QStringLiteral("G7")));
    ASSERT_NE(graph, nullptr);
    // The toolbar click and OpenGraph reuse G7, so it is set up twice. The three registered
    // windows are Block, R7 and G7.
    EXPECT_EQ(graph->setups, 2);
    EXPECT_EQ(RegisteredWindowCount(), 3);

    w->Toolbar1_ButtonClick(QStringLiteral("nonsense"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Button Error")});

    // Closing the blocks window disables Readings and Graphs again.
    UnloadChildWindow(QStringLiteral("Block"));
    QApplication::processEvents();
    // After a direct unload, the buttons are brought up to date by this explicit call.
    w->updateBlockButtons();
    EXPECT_FALSE(w->action(QStringLiteral("tbrreadings"))->isEnabled());
}

TEST_F(MainWindowTest, ClosingTheBlocksWindowDisablesReadingsAndGraphs) {
    w->setChildWindowFactory(QStringLiteral("block"), [] { return new FakeBlocks; });
    w->setChildWindowFactory(QStringLiteral("readings"), [] { return new FakeWindow; });
    w->setChildWindowFactory(QStringLiteral("graph"), [] { return new FakeWindow; });
    w->Toolbar1_ButtonClick(QStringLiteral("block"));
    ASSERT_TRUE(w->action(QStringLiteral("tbrreadings"))->isEnabled());
    // The user closes it with its close box.
    SubWindowOf(FindChildWindow(QStringLiteral("Block")))->close();
    // The closed sub-window is deleted later, so deferred deletes are flushed. That deletion alone
    // must disable the buttons, with no explicit update call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(w->action(QStringLiteral("tbrreadings"))->isEnabled());
    EXPECT_FALSE(w->action(QStringLiteral("tbrgraph"))->isEnabled());
}

TEST_F(MainWindowTest, QuickGraphMenu) {
    w->Toolbar1_ButtonMenuClick(QStringLiteral("qgON"));
    EXPECT_TRUE(QuickGraphOn);
    EXPECT_EQ(
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("QuickGraph")),
        QStringLiteral("True"));
    EXPECT_EQ(w->statusPanel(5)->text(), QStringLiteral("QuickGraph ON"));
    // Panel 5 is enabled only while QuickGraph is on.
    EXPECT_TRUE(w->statusPanel(5)->isEnabled());
    w->Toolbar1_ButtonMenuClick(QStringLiteral("qgOFF"));
    EXPECT_EQ(w->statusPanel(5)->text(), QStringLiteral("QuickGraph OFF"));
    EXPECT_FALSE(w->statusPanel(5)->isEnabled());
}

TEST_F(MainWindowTest, ExitClosesWindowsNormallyButMakesNoBackup) {
    int backups = 0;
    w->setWindowOpener(QStringLiteral("autobackup"), [&backups] { ++backups; });
    w->action(QStringLiteral("mnuAutoBackup"))->trigger();
    int unloads = 0;
    OpenChildWindow(QStringLiteral("Report"), new FakeWindow(&unloads));
    DaysBack = 21;
    const QString path = ActiveDatabasePath();
    // Exit unloads the child window and closes the connection without a backup, even though the
    // mark is set. It still writes DaysBack to the season file's Settings table as DefDaysBack,
    // read back here through a fresh connection.
    w->mnuExit_Click();
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(backups, 0);
    EXPECT_FALSE(IsDatabaseConnectionOpen());
    SqliteDb db;
    db.open(path);
    EXPECT_EQ(ReadSettingsRow(db, QStringLiteral("DefDaysBack")), QStringLiteral("21"));
}

TEST_F(MainWindowTest, ClosingMakesTheBackupWhenMarked) {
    int backups = 0;
    w->setWindowOpener(QStringLiteral("autobackup"), [&backups] { ++backups; });
    // Without the mark, closing makes no backup.
    w->close();
    EXPECT_EQ(backups, 0);
    // A new window is needed because the first one is closed and its connection gone.
    w = std::make_unique<MDITilmarvex>();
    ASSERT_TRUE(w->DatabaseSettings());
    w->setWindowOpener(QStringLiteral("autobackup"), [&backups] { ++backups; });
    w->action(QStringLiteral("mnuAutoBackup"))->trigger();
    w->close();
    EXPECT_EQ(backups, 1);
}

// Closing compacts the season file before the automatic backup; the window
// keeps painting meanwhile and a compaction long enough to notice shows the
// progress window.
TEST_F(MainWindowTest, ClosingCompactsShowingProgress) {
    const QString path = ActiveDatabasePath();
    // Free pages are added to the season file so that compaction has work to do.
    tilmtest::AddPages(path);
    tilmtest::CountingProgress progress;
    SetProgressSink(&progress);
    // A delay of 0 shows the progress window as soon as compaction starts. It is set back with -1
    // afterwards.
    SetCompactionProgressDelayForTesting(0);
    qint64 freeAtBackup = -1;
    // The opener reads the free-page count through a separate read-only connection. A count of 0
    // shows that compaction, which empties the free list, finished before the backup was started.
    w->setWindowOpener(QStringLiteral("autobackup"), [&] {
        SqliteDb db;
        db.open(path, SqliteDb::Mode::ReadOnly);
        freeAtBackup = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    });
    w->action(QStringLiteral("mnuAutoBackup"))->trigger();
    w->close();
    SetCompactionProgressDelayForTesting(-1);
    SetProgressSink(nullptr);
    EXPECT_EQ(freeAtBackup, 0);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.hidden, 1);
}

// Every road that compacts (a season change, the window's close button,
// File > Exit) shows the progress window, inside the program's window: the
// corner of the screen is where a desktop keeps its panel, which hides it.
TEST_F(MainWindowTest, EveryCompactionShowsTheProgressWindowInTheProgramWindow) {
    class Watch : public ProgressSink {
      public:
        // Watch passes every call on to a real frmProgress and records the window's frame each
        // time show leaves it visible.
        explicit Watch(frmProgress* window) : m_window(window) {}
        void setSteps(int count) override { m_window->setSteps(count); }
        void show() override {
            m_window->show();
            if (m_window->isVisible()) shownAt.push_back(m_window->frameGeometry());
        }
        void step() override { m_window->step(); }
        void hide() override { m_window->hide(); }
        std::vector<QRect> shownAt;

      private:
        frmProgress* m_window;
    };
    frmProgress window;
    Watch watch(&window);
    SetCompactionProgressDelayForTesting(0);
    enum class Road { SeasonChange, CloseButton, Exit };
    for (const auto& [road, name] : {std::pair{Road::SeasonChange, "season change"},
                                     {Road::CloseButton, "close button"},
                                     {Road::Exit, "Exit"}}) {
        SCOPED_TRACE(name);
        // Each road starts from a new window at a known geometry, so the MDI area's rectangle in
        // global coordinates can be compared with where the progress window appears.
        w->close();
        w.reset();
        w = std::make_unique<MDITilmarvex>();
        ASSERT_TRUE(w->DatabaseSettings());
        w->setGeometry(300, 200, 900, 600);
        w->show();
        w->MDIForm_Activate();
        QMdiArea* area = FormRegistryArea();
        ASSERT_NE(area, nullptr);
        const QRect program(area->mapToGlobal(QPoint(0, 0)), area->size());
        const QString other = env.path(QStringLiteral("2019.mdb"));
        // The earlier iteration's 2019.mdb is removed so each road starts from a fresh file.
        QFile::remove(other);
        env.makeSeasonFile(QStringLiteral("2019.mdb"));
        // On a season change the pages go to the file being opened; on the other roads they go to
        // the active file.
        tilmtest::AddPages(road == Road::SeasonChange ? other : ActiveDatabasePath());
        watch.shownAt.clear();
        SetProgressSink(&watch);
        switch (road) {
            case Road::SeasonChange:
                ASSERT_TRUE(w->OpenOtherDatabase(other));
                break;
            case Road::CloseButton:
                w->close();
                break;
            case Road::Exit:
                w->mnuExit_Click();
                break;
        }
        SetProgressSink(nullptr);
        // Each road shows the progress window exactly once, inside the program's area, and hides
        // it again.
        ASSERT_EQ(watch.shownAt.size(), 1u);
        EXPECT_TRUE(program.contains(watch.shownAt[0])) << watch.shownAt[0].x() << ","
                                                        << watch.shownAt[0].y();
        EXPECT_FALSE(window.isVisible());
    }
    SetCompactionProgressDelayForTesting(-1);
}

TEST_F(MainWindowTest, Screenshot) {
    w->setChildWindowFactory(QStringLiteral("block"), [] { return new FakeBlocks; });
    w->resize(1100, 700);
    w->show();
    w->MDIForm_Activate();
    w->Toolbar1_ButtonClick(QStringLiteral("block"));
    QApplication::processEvents();
    // Images go to a screenshots folder under the working directory, created if needed.
    const QString dir = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    const QImage image = w->grab().toImage();
    EXPECT_TRUE(image.save(dir + QStringLiteral("/mainwindow.png")));
    EXPECT_GT(image.width(), 600);

    // The dialogs, to look at.
    LanguageSelect language;
    language.prepare(false);
    EXPECT_TRUE(language.grab().save(dir + QStringLiteral("/languageselect.png")));
    frmAbout about;
    EXPECT_TRUE(about.grab().save(dir + QStringLiteral("/about.png")));
    InstallDefaultLocalSettings();
    UserDetailsDialog details;
    details.Form_Activate();
    details.adjustSize();
    EXPECT_TRUE(details.grab().save(dir + QStringLiteral("/userdetails.png")));
    // The splash needs a main window of its own, which is closed at the end.
    MDITilmarvex second;
    frmSplash splash(&second);
    ASSERT_TRUE(splash.Form_Load());
    EXPECT_TRUE(splash.grab().save(dir + QStringLiteral("/splash.png")));
    second.close();
}

#include "test_mainwindow.moc"
