/*
 * Tests the two auto-update status windows against a fake utility program. The fixture redirects
 * XDG_RUNTIME_DIR to a private folder, tells the fake through FAKE_UTILITY_* variables where to
 * record what it receives and how long to wait before serving, and hosts child windows in an MDI
 * area of a shown main window. configure() points a utility's program setting at the fake and
 * saves its repeat setting; the tests then open a window through OpenChildWindow and follow the
 * texts routed into lstMessage and lstError, the set-up texts the fake records, and what happens
 * on close, a missing program, other kinds, and every language.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "formregistry.h"
#include "frmdownloadautostatus.h"
#include "mainmenu.h"
#include "mlstrings.h"
#include "moddb.h"
#include "programfolder.h"
#include "readingsimport.h"
#include "testenv.h"
#include "usersettings.h"
#include "utilitylink.h"

using namespace tilm;

namespace {

// A main window with its MDI area, a private runtime folder, and the fake
// utility configured as the Ranch Systems (or RF) utility.
class StatusWindowTest : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        // The old value is kept so TearDown can put it back for later tests.
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        record = env.path(QStringLiteral("utility-record.txt"));
        qputenv("FAKE_UTILITY_RECORD", record.toLocal8Bit());
        qputenv("FAKE_UTILITY_DELAY", "0");
        // Short retry timings; openWithMissingProgram shortens them further so a failure shows
        // quickly.
        UtilityLink::SetRetryTimings(20, 10000);
        // This title is sent to the utility as the ReplyTitle set-up text, as the record check
        // shows.
        main.setWindowTitle(QStringLiteral("Tilmarvex - 2024"));
        main.setCentralWidget(area);
        main.resize(1000, 700);
        main.show();
        SetFormRegistryArea(area);
        ResetFormRegistry();
        // This database path becomes the DBName set-up text.
        SetActiveDatabasePath(env.path(QStringLiteral("2024.mdb")));
    }
    void TearDown() override {
        // Child windows are unloaded while the area is still registered, and only then is it
        // detached.
        UnloadAllChildWindows();
        SetFormRegistryArea(nullptr);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    void configure(const AutoUtility& utility, bool repeat) {
        qputenv("FAKE_UTILITY_TITLE", utility.windowTitle.toLocal8Bit());
        // FAKE_AUTOUTILITY becomes the utility's program; the repeat setting is saved under the
        // AppTitle root, and "0" makes the window close at once without starting anything.
        SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), utility.programSetting,
                    QStringLiteral(FAKE_AUTOUTILITY));
        SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), utility.repeatSetting,
                    repeat ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Opens the utility's status window with its program pointing at a path that does not exist.
    AutoStatusWindow* openWithMissingProgram(const AutoUtility& utility, const QString& key,
                                             const QString& missing, AutoStatusWindow* window) {
        // Repeat is switched on first so the window stays open; the program setting is then
        // replaced by a path under the test folder that does not exist.
        configure(utility, true);
        SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), utility.programSetting,
                    env.path(missing));
        UtilityLink::SetRetryTimings(10, 50);
        return static_cast<AutoStatusWindow*>(OpenChildWindow(key, window));
    }

    QStringList recorded() const {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly)) return {};
        // The fake writes one line per item received; empty lines are dropped and a missing record
        // file gives an empty list.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QStringList items(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    QTemporaryDir runtime;
    QString record;
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    QByteArray m_oldRuntime;
};

}  // namespace

TEST_F(StatusWindowTest, SetupTextsInOrderStatusTextsAndStopOnClose) {
    // The delayed run checks that set-up texts sent before the utility is ready still arrive, in
    // order.
    for (const char* delay : {"0", "400"}) {  // a utility that starts slowly
        SCOPED_TRACE(delay);
        QFile::remove(record);
        qputenv("FAKE_UTILITY_DELAY", delay);
        configure(RanchSystemAutoUtility(), true);
        auto* w = static_cast<AutoStatusWindow*>(
            OpenChildWindow(QStringLiteral("RanchSystemAuto"), new frmDownloadRanchSystemAuto));
        ASSERT_TRUE(w);
        // The starting line is in the list as soon as the window opens, before any reply.
        EXPECT_EQ(items(w->lstMessage).value(0),
                  QStringLiteral("Starting Ranch Systems-Auto-Update Program..."));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->lstMessage->count() >= 3; }, 10000));
        // The unknown kind and the over-long frame are dropped; the link goes on.
        EXPECT_EQ(items(w->lstMessage),
                  (QStringList{QStringLiteral("Starting Ranch Systems-Auto-Update Program..."),
                               QStringLiteral("Downloading"),
                               QStringLiteral("**2016/04/03 14:30**")}));
        EXPECT_EQ(items(w->lstError), (QStringList{QStringLiteral("No reply"),
                                                   QStringLiteral("**2016/04/03 14:30**")}));
        // The current row of the error list is its last item.
        EXPECT_EQ(w->lstError->currentRow(), 1);
        const QSize size = w->size();
        // Lets pending events run so the sub-window's geometry is settled before it is read.
        QTest::qWait(0);
        QMdiSubWindow* sub = SubWindowOf(w);
        ASSERT_TRUE(sub);
        // The window is placed at the bottom-left corner of the MDI viewport.
        EXPECT_EQ(sub->geometry().left(), 0);
        EXPECT_EQ(sub->geometry().bottom(), area->viewport()->height() - 1);
        EXPECT_GE(size.width(), w->minimumSizeHint().width());

        sub->close();
        // Closing removes the window from the registry at once, but the "Stop:1" text reaches the
        // fake later, hence the wait.
        EXPECT_EQ(ChildWindowIndex(QStringLiteral("RanchSystemAuto")), -1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return recorded().contains(QStringLiteral("4\tStop:1")); }, 10000));
        QString argument = RivasondeDataFolder();
        argument.replace(QLatin1Char(' '), QLatin1Char('_'));
        // The record starts with the start argument, the data folder with blanks turned into
        // underscores, and then every kind-4 text in the order sent.
        EXPECT_EQ(recorded(),
                  (QStringList{QStringLiteral("arg\t") + argument,
                               QStringLiteral("4\tReplyTitle:Tilmarvex - 2024"),
                               QStringLiteral("4\tDBName:") + env.path(QStringLiteral("2024.mdb")),
                               QStringLiteral("4\tApp.Path:") + ProgramFolder(),
                               QStringLiteral("4\tStop:1")}));
    }
}

TEST_F(StatusWindowTest, SettingOffClosesAtOnceAndStartsNothing) {
    configure(RivaRFAutoUtility(), false);
    OpenChildWindow(QStringLiteral("RivaRFAuto"), new frmDownloadRivaRFAuto);
    // With repeat off the window closes by itself and the fake is never run, so no record file
    // exists.
    EXPECT_TRUE(QTest::qWaitFor([] { return ChildWindowIndex(QStringLiteral("RivaRFAuto")) == -1; }));
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(StatusWindowTest, MissingUtilityAndUntickingTheBox) {
    auto* w = openWithMissingProgram(RivaRFAutoUtility(), QStringLiteral("RivaRFAuto"),
                                     QStringLiteral("none/RivaRFAuto"), new frmDownloadRivaRFAuto);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("RivasondeRF - Auto Update"));
    // The start failure, then the undelivered set-up texts, in the other list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->lstError->count() == 2; }));
    EXPECT_TRUE(w->lstError->item(0)->text().contains(QStringLiteral("none/RivaRFAuto")));
    // Unticking the box clears BaseRepeatFlag, saves "0", and the window then closes itself.
    w->chkBaseRepeat->click();
    EXPECT_EQ(BaseRepeatFlag, 0);
    EXPECT_EQ(GetSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"),
                         QStringLiteral("BaseRepeat")),
              QStringLiteral("0"));
    EXPECT_TRUE(QTest::qWaitFor([] { return ChildWindowIndex(QStringLiteral("RivaRFAuto")) == -1; }));
}

TEST_F(StatusWindowTest, UnknownKindsAndUnopenedWindowsAreIgnored) {
    // Texts are delivered by kind: with no window open, and for kinds 5 and 3 while only the Ranch
    // window is open, nothing is added; the count of two is the starting line plus "mine".
    ReceiveUtilityMessage(4, QStringLiteral("Message:nobody"));  // no window: nothing happens
    auto* w = openWithMissingProgram(RanchSystemAutoUtility(), QStringLiteral("RanchSystemAuto"),
                                     QStringLiteral("none"), new frmDownloadRanchSystemAuto);
    ReceiveUtilityMessage(5, QStringLiteral("Message:kind five"));
    ReceiveUtilityMessage(3, QStringLiteral("Message:for the RF window"));
    ReceiveUtilityMessage(4, QStringLiteral("Message:mine"));
    EXPECT_EQ(items(w->lstMessage).last(), QStringLiteral("mine"));
    EXPECT_EQ(w->lstMessage->count(), 2);
}

TEST_F(StatusWindowTest, TextsFitInEveryLanguage) {
    auto* w = openWithMissingProgram(RanchSystemAutoUtility(), QStringLiteral("RanchSystemAuto"),
                                     QStringLiteral("none"), new frmDownloadRanchSystemAuto);
    // For each language the sub-window is shrunk to its smallest size and each label and the
    // checkbox must be as wide as its size hint.
    for (int language : SupportedLanguageIds()) {
        SCOPED_TRACE(language);
        AnnounceLanguage(language, QString());
        QApplication::processEvents();
        SubWindowOf(w)->resize(SubWindowOf(w)->minimumSizeHint());
        QApplication::processEvents();
        for (QWidget* text : std::initializer_list<QWidget*>{w->chkBaseRepeat, w->Label1, w->Label2})
            EXPECT_LE(text->sizeHint().width(), text->width()) << text->objectName().toStdString();
        // Screenshots are saved only when TILM_SCREENSHOT_DIR is set.
        const QByteArray dir = qgetenv("TILM_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            SubWindowOf(w)->grab().save(QString::fromLocal8Bit(dir) +
                                        QStringLiteral("/ranchauto-%1.png").arg(language));
    }
    AnnounceLanguage(kLangEnglish, QString());
}

// A message longer than the list is wide (the start failure in French or
// Portuguese, with the program's path) wraps: each line of both lists is
// shown whole within the list's width, at the window's smallest size too.
TEST_F(StatusWindowTest, LongMessagesWrapWithinTheLists) {
    for (int language : SupportedLanguageIds()) {
        SCOPED_TRACE(language);
        SetCurrentLanguage(language);
        auto* w = openWithMissingProgram(RivaRFAutoUtility(), QStringLiteral("RivaRFAuto"),
                                         QStringLiteral("none"), new frmDownloadRivaRFAuto);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->lstError->count() == 2; }));
        // Text 1604, filled with the program name, is added as a long message beside the start
        // failure already in the error list.
        w->UpdateStatus(QStringLiteral("Message:") +
                        LoadText(1604).arg(QStringLiteral("RivaRFAuto")));
        for (const bool smallest : {false, true}) {
            if (smallest) SubWindowOf(w)->resize(SubWindowOf(w)->minimumSizeHint());
            QApplication::processEvents();
            for (QListWidget* list : {w->lstMessage, w->lstError}) {
                const int width = list->viewport()->width();
                for (int i = 0; i < list->count(); ++i) {
                    const QListWidgetItem* item = list->item(i);
                    const QRect shown = list->visualItemRect(item);
                    // The height word-wrapped text needs at the viewport width; each item must be
                    // at least that tall and end within the width.
                    const QRect needed = list->fontMetrics().boundingRect(
                        QRect(0, 0, width, 0), Qt::TextWordWrap, item->text());
                    EXPECT_LE(shown.right(), width) << item->text().toStdString();
                    EXPECT_GE(shown.height(), needed.height()) << item->text().toStdString();
                }
            }
        }
        // The window is closed and the test waits for it to leave the registry before the same key
        // is reopened in the next language.
        SubWindowOf(w)->close();
        ASSERT_TRUE(
            QTest::qWaitFor([] { return ChildWindowIndex(QStringLiteral("RivaRFAuto")) == -1; }));
    }
    SetCurrentLanguage(kLangEnglish);
}
