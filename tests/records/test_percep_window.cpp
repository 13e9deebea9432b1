/*
 * Runs the season rain window, frmPrec, through the child-window registry, on a file with two
 * blocks and two stored days. TestPrec swaps the modal day editor for a callback, so a test can
 * fill in and save the editor in place. SetUp writes the rows through the fixture's connection,
 * then opens the program's own connection to the same file. TearDown unloads the windows and
 * resets the registry before closing that connection.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <functional>

#include "formregistry.h"
#include "frmdayedit.h"
#include "frmprec.h"
#include "messages.h"
#include "moddb.h"
#include "percepmodel.h"
#include "test_readings_fixture.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::ReadingsTest;

namespace {
// When onEditor is empty, asking for the editor does nothing.
class TestPrec : public frmPrec {
  public:
    std::function<void(frmEditPrec&)> onEditor;

  protected:
    void showEditor(frmEditPrec& e) override {
        if (onEditor) onEditor(e);
    }
};

class PercepWindowTest : public ReadingsTest {
  protected:
    void SetUp() override {
        ReadingsTest::SetUp();
        SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("DistUnit"),
                    QStringLiteral("[mm]"));
        addBlock(QStringLiteral("North"), 1);
        addBlock(QStringLiteral("A long block name for a wide column"), 1);
        // On 3 July 2024, rain is 5 and North is 10. On 14 March 2025, rain is Null and North is
        // 2.5.
        db.exec(QStringLiteral(
            "INSERT INTO Percep (Percep_Date, Rain, Block_1) VALUES ('2024-07-03', 5, 10), "
            "('2025-03-14', NULL, 2.5)"));
        SetActiveDatabasePath(path);
        OpenDatabaseConnection();
        // Clears any messages left over from setup, so each test starts with none.
        TakeShownMessages();
    }
    void TearDown() override {
        // Windows are unloaded before the connection closes, since they were built on it.
        UnloadAllChildWindows();
        ResetFormRegistry();
        CloseDatabaseConnection();
        ReadingsTest::TearDown();
    }
    static QString cell(frmPrec* w, int row, int column) {
        return w->msfDataGrid->model()->index(row, column).data().toString();
    }
};
}  // namespace

TEST_F(PercepWindowTest, SeasonTableShowsTheSeasonAndEditsADay) {
    OpenChildWindow(QStringLiteral("Percep"), new TestPrec);
    auto* w = static_cast<TestPrec*>(FindChildWindow(QStringLiteral("Percep")));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(TakeShownMessages().isEmpty());  // the name gives the year

    // 1 July 2024 up to today, 15 March 2025; the latest day is current.
    const int days = int(QDate(2024, 7, 1).daysTo(QDate(2025, 3, 15))) + 1;
    ASSERT_EQ(w->msfDataGrid->model()->rowCount(), days);
    EXPECT_EQ(w->msfDataGrid->currentIndex().row(), days - 1);
    EXPECT_EQ(w->model()->headers(),
              (QStringList{"Date", "Rain [mm]", "North", "A long block name for a wide column"}));
    // Row 2 is 3 July, with its stored rain of 5. The second-to-last row is 14 March, whose Null
    // rain shows "0".
    EXPECT_EQ(cell(w, 2, 1), QStringLiteral("5"));
    EXPECT_EQ(cell(w, days - 2, 1), QStringLiteral("0"));  // Null after a full load
    // Column widths follow the header text. The sum grid has no date column, so its column 2 lines
    // up with data column 3.
    EXPECT_GT(w->msfDataGrid->columnWidth(3), w->msfDataGrid->columnWidth(2));
    EXPECT_EQ(w->msfSumGrid->columnWidth(2), w->msfDataGrid->columnWidth(3));

    // The sum grid has one column each for rain, North and the long-named block. Over the whole
    // season these give 5, 10+2.5=12.5 and 0.
    ASSERT_EQ(w->msfSumGrid->columnCount(), 3);
    EXPECT_EQ(w->msfSumGrid->item(0, 0)->text(), QStringLiteral("5"));
    EXPECT_EQ(w->msfSumGrid->item(0, 1)->text(), QStringLiteral("12.5"));
    EXPECT_EQ(w->msfSumGrid->item(0, 2)->text(), QStringLiteral("0"));
    // Moving the start date alone leaves the totals as they were; the reload button recomputes
    // them. From 4 July on, only 14 March is left, giving rain 0 and North 2.5.
    w->dtpPrecFrom->setDate(QDate(2024, 7, 4));
    EXPECT_EQ(w->msfSumGrid->item(0, 0)->text(), QStringLiteral("5"));  // only Refresh recomputes
    w->cmdReload->click();
    EXPECT_EQ(w->msfSumGrid->item(0, 0)->text(), QStringLiteral("0"));
    EXPECT_EQ(w->msfSumGrid->item(0, 1)->text(), QStringLiteral("2.5"));

    // A new day: rain left blank, irrigation for the long-named block.
    w->msfDataGrid->setCurrentIndex(w->msfDataGrid->model()->index(9, 0));
    // A new day shows rain as "0". Blocks are listed by name, so the long name comes before
    // "North", and the irrigation label follows the selected block.
    w->onEditor = [](frmEditPrec& e) {
        EXPECT_EQ(e.day(), QDate(2024, 7, 10));
        EXPECT_EQ(e.txtRain->text(), QStringLiteral("0"));
        ASSERT_EQ(e.lstBlocks->count(), 2);
        EXPECT_EQ(e.lstBlocks->item(0)->text(),
                  QStringLiteral("A long block name for a wide column"));
        EXPECT_EQ(e.lblIrr->text(), e.lstBlocks->item(0)->text());
        e.txtIrr->setText(QStringLiteral("7"));
        e.txtRain->setText(QString());
        e.cmdSave_Click();
    };
    w->cmdAddEdit->click();
    // Saving with blank rain stores Null, and the refreshed row shows it empty. The untouched
    // North is stored as 0.
    EXPECT_EQ(cell(w, 9, 1), QString());  // Null shows empty right after editing
    EXPECT_EQ(cell(w, 9, 2), QStringLiteral("0"));
    EXPECT_EQ(cell(w, 9, 3), QStringLiteral("7"));
    EXPECT_TRUE(
        db.scalar(QStringLiteral("SELECT Rain FROM Percep WHERE Percep_Date = '2024-07-10'"))
            .isNull());

    // A non-number is refused with a message and the editor stays open.
    w->onEditor = [](frmEditPrec& e) {
        // Selecting North on 3 July loads its stored 10. Typing "-" shows the refusal at once and
        // leaves the entry at 10. Save shows the message again without closing, and Cancel ends
        // the editor, so the grid still shows 10.
        e.lstBlocks->setCurrentRow(1);
        EXPECT_EQ(e.txtIrr->text(), QStringLiteral("10"));
        e.txtIrr->setText(QStringLiteral("-"));
        const auto typed = TakeShownMessages();
        ASSERT_EQ(typed.size(), 1);
        EXPECT_EQ(typed[0].text,
                  QStringLiteral("Invalid value for Irrigation, only numeric values allowed!"));
        EXPECT_DOUBLE_EQ(e.entries()[1].irrigation, 10);
        e.cmdSave_Click();
        EXPECT_EQ(TakeShownMessages().size(), 1);
        e.cmdCancel_Click();
    };
    w->msfDataGrid->setCurrentIndex(w->msfDataGrid->model()->index(2, 0));
    w->cmdAddEdit->click();
    EXPECT_EQ(cell(w, 2, 2), QStringLiteral("10"));
}

TEST_F(PercepWindowTest, FileNameWithoutAYearUsesTheCreationDate) {
    // Reopening on a file whose name has no year makes the season table fall back to the creation
    // date and show one message about it.
    CloseDatabaseConnection();
    const QString other = env.makeSeasonFile(QStringLiteral("farm.mdb"));
    SetActiveDatabasePath(other);
    OpenDatabaseConnection();
    OpenSeasonTable();
    auto* w = static_cast<frmPrec*>(FindChildWindow(QStringLiteral("Percep")));
    ASSERT_NE(w, nullptr);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Could not Determine Database Year!"));
    EXPECT_EQ(w->model()->headers().size(), 2);  // a fresh file without blocks
    // The last season day never goes past today.
    EXPECT_LE(w->SeasonLast, Today());
}
