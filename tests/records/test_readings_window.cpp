/*
 * Drives the readings window for one block through a test subclass that swaps its delete
 * confirmation, its days prompt and its editor for answers a test can set, so each test opens the
 * window, clicks its controls and reads the grid. The fixture opens the season database before
 * each test. It sets the global DaysBack to 7 before and after each test, because the window takes
 * its starting period from it. Windows are opened under the key "R" plus the block id, the same
 * key the readings command looks up. SetupForm must run before any control is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <functional>

#include "dbsettings.h"
#include "formregistry.h"
#include "frmreadingedit.h"
#include "frmreadings.h"
#include "inputboxanswers.h"
#include "messages.h"
#include "moddb.h"
#include "readingsmodel.h"
#include "test_readings_fixture.h"

using namespace tilm;
using tilmtest::ReadingsTest;

namespace {
// The overridden hooks let a test answer the window's questions without a modal dialog; the public
// fields are set between clicks and read back afterwards.
class TestReadings : public frmReadings {
  public:
    // Returned by confirmDelete; false makes a delete click leave every reading in place.
    bool answerYes = true;
    // Handed back as the typed days while realBox is false; an empty optional is returned
    // unchanged, and the tests expect it to keep the period.
    std::optional<QString> customAnswer;
    bool realBox = false;  // the window's own input box
    // Counts askCustomDays calls, including those passed on to the real box, so a test can tell
    // whether choosing the custom period asked at all.
    int asked = 0;
    // Called with the editor instead of showing it; while empty, showEditor does nothing, so the
    // editor's own buttons must be pressed in here for an edit to take effect.
    std::function<void(frmEditReading&)> onEditor;

  protected:
    bool confirmDelete() override { return answerYes; }
    std::optional<QString> askCustomDays(
        const QString& prompt, const QString& title, const QString& defaultAnswer,
        const std::function<QString(const QString&)>& check) override {
        ++asked;
        // With realBox set the base prompt runs and is still counted, so tests can feed it typed
        // text through tilmtest::AnswerNextInputBox.
        if (realBox) return frmReadings::askCustomDays(prompt, title, defaultAnswer, check);
        return customAnswer;
    }
    void showEditor(frmEditReading& e) override {
        if (onEditor) onEditor(e);
    }
};

class ReadingsWindowTest : public ReadingsTest {
  protected:
    void SetUp() override {
        ReadingsTest::SetUp();
        // The season file made by ReadingsTest must be the active path before the connection
        // opens, since the window reads through that connection.
        SetActiveDatabasePath(path);
        OpenDatabaseConnection();
        // The window starts on DaysBack days; tests assume 7 unless they change it.
        DaysBack = 7;
        // Drops messages left over from setting up, so each test counts only its own.
        TakeShownMessages();
    }
    void TearDown() override {
        // Windows go first, while the connection they read through is still open.
        UnloadAllChildWindows();
        ResetFormRegistry();
        CloseDatabaseConnection();
        // Put back because a test may change this global, as the period test does with 14.
        DaysBack = 7;
        ReadingsTest::TearDown();
    }
    TestReadings* open(qint64 blockId) {
        // For example, block 12 gives "R12"; the readings command looks up the same key, which
        // lets the period test expect it to return this very window.
        const QString key = QStringLiteral("R%1").arg(blockId);
        OpenChildWindow(key, new TestReadings);
        // The cast holds because the window just registered under this key is a TestReadings.
        auto* w = static_cast<TestReadings*>(FindChildWindow(key));
        // Controls are only filled in by SetupForm, so nothing may be read before this call.
        w->SetupForm();
        return w;
    }
    static QString cell(frmReadings* w, int row, int column) {
        // Reads display text through the grid's model, so it sees what the view shows.
        return w->msfDataGrid->model()->index(row, column).data().toString();
    }
};
}  // namespace

TEST_F(ReadingsWindowTest, OpensOnASeasonOfReadingsWithItsFirstRows) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    addProfile(block, 102, 2);
    addSeason(101, QDate(2024, 3, 1), 35000);  // every 15 minutes up to 2025-02-28

    TestReadings* w = open(block);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Readings: North"));
    EXPECT_TRUE(w->optProfile[0]->isChecked());
    EXPECT_EQ(w->optProfile[0]->text(), QStringLiteral("101"));
    EXPECT_TRUE(w->optProfile[1]->isVisibleTo(w));
    EXPECT_FALSE(w->optProfile[2]->isVisibleTo(w));
    EXPECT_TRUE(w->optDaysBack[1]->isChecked());
    EXPECT_EQ(w->dtpTo->date(), QDate(2025, 2, 28));
    // 35000 quarter-hours fill 364 whole days of 96 (34944 rows) plus 56 rows on the last day; the
    // 7-day window ends on that day, so it holds 6 full days and 56 rows: 672 - (96 - 56) = 632.
    EXPECT_EQ(w->msfDataGrid->model()->rowCount(), 7 * 96 - (96 - 35000 % 96));
    EXPECT_FALSE(w->frmBattLevel->isVisibleTo(w));
    EXPECT_TRUE(w->frmOldData->isVisibleTo(w));  // 15 days before today

    // The whole season at once: the first rows show, only what is seen is read.
    w->customAnswer = QStringLiteral("400");
    // The fourth period choice asks for a number of days; 400 covers the whole season.
    w->optDaysBack[3]->click();
    EXPECT_EQ(w->asked, 1);
    EXPECT_EQ(w->WindowDays, 400);
    ASSERT_EQ(w->msfDataGrid->model()->rowCount(), 35000);
    w->resize(900, 500);
    QApplication::processEvents();
    // After layout the view starts at the top row.
    EXPECT_EQ(w->msfDataGrid->rowAt(0), 0);
    EXPECT_EQ(cell(w, 0, 1), QStringLiteral("00:00:00"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("20.1"));
    // IdRole carries the row's stored ID; the first reading written has ID 1.
    EXPECT_EQ(w->msfDataGrid->model()->index(0, 0).data(ReadingsModel::IdRole).toLongLong(), 1);
    // With 35000 rows, only the pages needed for the rows on screen are expected in the model's
    // cache.
    EXPECT_LE(w->model()->cachedPages(), 2);
    EXPECT_TRUE(w->cmdDelete->isEnabled());

    // Another profile keeps the period's length; it has no readings.
    w->optProfile[1]->click();
    EXPECT_EQ(w->WindowDays, 400);
    // With no readings to end on, the end date falls back to Today(); the empty grid turns delete
    // off and hides the old-data note.
    EXPECT_EQ(w->dtpTo->date(), Today());
    EXPECT_EQ(w->msfDataGrid->model()->rowCount(), 0);
    EXPECT_FALSE(w->cmdDelete->isEnabled());
    EXPECT_FALSE(w->frmOldData->isVisibleTo(w));
}

TEST_F(ReadingsWindowTest, PeriodCommandsAndSetUp) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    addReading(101, QDate(2025, 3, 1), QTime(8, 0));
    addReading(101, QDate(2025, 3, 10), QTime(8, 0), 20, 3.4);
    // With DaysBack at 14 the window is expected to open on the fourth option without calling
    // askCustomDays.
    DaysBack = 14;

    TestReadings* w = open(block);
    EXPECT_TRUE(w->optDaysBack[3]->isChecked());
    EXPECT_EQ(w->asked, 0);
    EXPECT_EQ(w->WindowDays, 14);
    // The window ends on the last reading, 2025-03-10, and counts both ends: 25 February to 10
    // March is 4 + 10 = 14 days, so both readings fall inside.
    EXPECT_EQ(w->DateFrom, QDate(2025, 2, 25));
    EXPECT_EQ(w->msfDataGrid->model()->rowCount(), 2);
    EXPECT_TRUE(w->frmBattLevel->isVisibleTo(w));
    EXPECT_FALSE(w->frmOldData->isVisibleTo(w));

    w->cmdRight->click();  // already on the last day
    EXPECT_EQ(w->dtpTo->date(), QDate(2025, 3, 10));
    // One day back moves the whole 14-day window to 24 February through 9 March, which leaves only
    // the 1 March reading.
    w->cmdLeft->click();
    EXPECT_EQ(w->dtpTo->date(), QDate(2025, 3, 9));
    EXPECT_EQ(w->msfDataGrid->model()->rowCount(), 1);
    w->dtpTo->setDate(QDate(2025, 3, 1));
    w->cmdLeft->click();  // on the first day
    EXPECT_EQ(w->dtpTo->date(), QDate(2025, 3, 1));
    // Reload brings an end date beyond the last reading back to that reading's day.
    w->dtpTo->setDate(QDate(2025, 4, 1));
    w->cmdReload->click();
    EXPECT_EQ(w->dtpTo->date(), QDate(2025, 3, 10));

    TakeShownMessages();
    // Non-numbers, zero, a negative, a very large count and a cancelled box (empty optional); none
    // of them may change the 14-day period.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(QStringLiteral("0")),
          std::optional<QString>(QStringLiteral("abc")), std::optional<QString>(QString()),
          std::optional<QString>(QStringLiteral("-3")),
          std::optional<QString>(QStringLiteral("40000")), std::optional<QString>()}) {
        w->customAnswer = answer;
        w->optDaysBack[3]->click();
        EXPECT_EQ(w->WindowDays, 14);
    }
    // The two refused periods say which box is wrong; the others say nothing.
    const QList<UserMessage> refused = TakeShownMessages();
    ASSERT_EQ(refused.size(), 2);
    for (const UserMessage& m : refused)
        EXPECT_TRUE(m.text.contains(QStringLiteral("Number of days before")))
            << m.text.toStdString();

    // The box itself: a refused answer keeps it open with what was typed and
    // a message naming it; Cancel after a refusal keeps the period.
    w->realBox = true;
    // The first two typed answers are refused and the box stays open showing them; "20.5 days" is
    // then taken as 20.
    tilmtest::InputBoxAnswers answers{
        {QStringLiteral("-3"), QStringLiteral("0.4"), QStringLiteral("20.5 days")}};
    tilmtest::AnswerNextInputBox(answers);
    w->optDaysBack[3]->click();
    ASSERT_TRUE(answers.shown);
    const QStringList refusedTyped{QStringLiteral("-3"), QStringLiteral("0.4")};
    EXPECT_EQ(answers.stayedOpen, refusedTyped);
    EXPECT_EQ(answers.keptText, refusedTyped);
    EXPECT_EQ(w->WindowDays, 20);
    // "3.5" is expected to become 4, while "20.5 days" above became 20; the blanks around " 21 "
    // are dropped.
    for (const auto& [typedAnswer, days] : {std::pair{"3.5", 4}, {" 21 ", 21}}) {
        tilmtest::InputBoxAnswers one{{QString::fromLatin1(typedAnswer)}};
        tilmtest::AnswerNextInputBox(one);
        w->optDaysBack[3]->click();
        EXPECT_EQ(w->WindowDays, days) << typedAnswer;
    }
    // Only the real box's two refusals leave messages, each naming the box after the current end
    // date, 2025/03/10.
    const QList<UserMessage> named = TakeShownMessages();
    ASSERT_EQ(named.size(), 2);
    for (const UserMessage& m : named)
        EXPECT_TRUE(m.text.contains(QStringLiteral("Number of days before 2025/03/10")))
            << m.text.toStdString();
    // A refused "-1" followed by Cancel keeps the last accepted length, 21.
    tilmtest::InputBoxAnswers cancelled{{QStringLiteral("-1")}};
    tilmtest::AnswerNextInputBox(cancelled);
    w->optDaysBack[3]->click();
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(w->WindowDays, 21);
    TakeShownMessages();
    w->realBox = false;
    // The first option is a single day, which holds only the 10 March reading.
    w->optDaysBack[0]->click();
    EXPECT_EQ(w->WindowDays, 1);
    EXPECT_EQ(w->msfDataGrid->model()->rowCount(), 1);

    // The readings command again starts over.
    OpenReadingsWindow(block);
    EXPECT_EQ(FindChildWindow(QStringLiteral("R%1").arg(block)), w);
    EXPECT_EQ(w->WindowDays, 14);
    EXPECT_EQ(RegisteredWindowCount(), 1);
}

TEST_F(ReadingsWindowTest, CopyDeleteAndEditFromTheGrid) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 4);
    // Six readings at 00:00 to 05:00 on one day, the fourth argument following the hour.
    for (int h = 0; h < 6; ++h) addReading(101, QDate(2025, 3, 10), QTime(h, 0), h);
    TestReadings* w = open(block);
    ASSERT_EQ(w->msfDataGrid->model()->rowCount(), 6);

    // Rows 4 down to 2, selected upwards.
    auto* grid = w->msfDataGrid;
    // The current row is the bottom one, so the selection runs upward from it.
    grid->setCurrentIndex(grid->model()->index(4, 0));
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(2, 0), grid->model()->index(4, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(grid, &ctrlC);
    // Split on CRLF, the copy gives five pieces, with rows 2 to 4 at pieces 1 to 3 from top to
    // bottom whichever way the selection ran.
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("02:00:00")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("04:00:00")));

    // A refused confirmation deletes nothing; the accepted one removes rows 2 to 4 and leaves
    // 00:00, 01:00 and 05:00.
    w->answerYes = false;
    w->cmdDelete->click();
    EXPECT_EQ(count(101), 6);
    w->answerYes = true;
    w->cmdDelete->click();
    EXPECT_EQ(count(101), 3);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(cell(w, 2, 1), QStringLiteral("05:00:00"));
    // The row the next command works on is the one highlighted.
    const auto next = w->selectedRows();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->first, next->second);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(next->first, QModelIndex()));

    // Edit the first row; a time of another reading is refused and the editor stays.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    bool refused = false;
    // The editor runs inside the cmdEdit click: 01:00 clashes with an existing reading and gives
    // one message, then 00:30 saves with the new depth 33.
    w->onEditor = [&](frmEditReading& e) {
        EXPECT_TRUE(e.DataTab->isTabEnabled(2));  // a fixed probe kind
        e.dtpTime->setTime(QTime(1, 0));
        e.txtDepth[0]->setText(QStringLiteral("33"));
        e.cmdSave_Click();
        const auto shown = TakeShownMessages();
        refused = shown.size() == 1;
        e.dtpTime->setTime(QTime(0, 30));
        e.cmdSave_Click();
    };
    w->cmdEdit->click();
    EXPECT_TRUE(refused);
    EXPECT_EQ(cell(w, 0, 1), QStringLiteral("00:30:00"));
    EXPECT_EQ(cell(w, 0, 2), QStringLiteral("33"));

    // Cancel writes nothing; the row shows the stored values.
    w->onEditor = [](frmEditReading& e) {
        e.txtDepth[0]->setText(QStringLiteral("99"));
        e.cmdCancel_Click();
    };
    w->cmdEdit->click();
    EXPECT_EQ(cell(w, 0, 2), QStringLiteral("33"));

    // selectAll is repeated after the current index moves, so that all rows are selected when
    // delete is clicked.
    grid->selectAll();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    grid->selectAll();
    w->cmdDelete->click();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    // Delete stays enabled on the emptied grid; a second delete and a copy must then cope with no
    // rows, and the copy must leave the clipboard empty.
    EXPECT_TRUE(w->cmdDelete->isEnabled());
    w->cmdDelete->click();
    w->mnuCopy_Click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(ReadingsWindowTest, BlockWithoutProfilesReadsNoTable) {
    const qint64 block = addBlock(QStringLiteral("Empty"), 1);
    TestReadings* w = open(block);
    // A block with no profiles shows no profile options, has no chosen profile and builds a grid
    // without columns; delete and edit then return without any message.
    for (QRadioButton* o : w->optProfile) EXPECT_FALSE(o->isVisibleTo(w));
    EXPECT_FALSE(w->chosenProfile().has_value());
    EXPECT_EQ(w->msfDataGrid->model()->columnCount(), 0);
    w->cmdDelete->click();
    w->cmdEdit->click();
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

TEST_F(ReadingsWindowTest, AProfileThatCannotBeReadShowsNoOtherProfilesRows) {
    const qint64 block = addBlock(QStringLiteral("North"), 1);
    addProfile(block, 101, 6);
    addProfile(block, 102, 6);
    addReading(101, QDate(2025, 3, 10), QTime(8, 0));
    // Profile 102 loses its readings table, so switching to it fails to read.
    DbConnection().exec(QStringLiteral("DROP TABLE Data_Prof_102"));
    TestReadings* w = open(block);
    ASSERT_EQ(w->msfDataGrid->model()->rowCount(), 1);

    // The failure shows one message and must leave an empty grid, not profile 101's row; delete
    // turns off and copy puts nothing on the clipboard.
    w->optProfile[1]->click();
    EXPECT_EQ(TakeShownMessages().size(), 1);
    EXPECT_EQ(w->msfDataGrid->model()->rowCount(), 0);
    EXPECT_FALSE(w->cmdDelete->isEnabled());
    w->mnuCopy_Click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}
