/*
 * Drives the cultivar dialog against a fresh season database, with a comma decimal symbol, to
 * check adding, saving, showing, refusing and deleting a cultivar. The fixture routes every dialog
 * message into a list and answers every yes/no question with yes, so no modal box stops the test.
 * The season start and decimal symbol are set before the connection opens, and TearDown puts the
 * hooks and symbol back before closing it.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "frmcultivar.h"
#include "moddb.h"
#include "modgen.h"
#include "recordshooks.h"
#include "season.h"
#include "sensortables.h"
#include "testenv.h"

using namespace tilm;

namespace {

// Each test gets its own season file named for 2024, and `texts` collects the message texts that
// the dialog shows, in order.
class CultivarDialog : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        SetDecimalSymbol(QLatin1Char(','));
        // Pins the season start so that the dates a new cultivar gets are fixed; after Add, the
        // last start-date box reads 1 June 2025.
        SetSeasonStart(QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
        SetActiveDatabasePath(env.makeSeasonFile(QStringLiteral("2024.mdb")));
        OpenDatabaseConnection();
        // Only the message text is kept; the icon and title are dropped, so the checks compare the
        // wording alone.
        RecordsWindowHooks().message = [this](QWidget*, QMessageBox::Icon, const QString&,
                                              const QString& text) { texts << text; };
        RecordsWindowHooks().askYesNo = [](QWidget*, const QString&, const QString&) {
            return true;
        };
    }
    void TearDown() override {
        // The hooks are reset because the message lambda captures this fixture, which no longer
        // exists once the test ends.
        RecordsWindowHooks() = RecordsHooks{};
        SetDecimalSymbol(QLatin1Char('.'));
        CloseDatabaseConnection();
    }
    QStringList texts;
};

TEST_F(CultivarDialog, AddSaveShowAndDelete) {
    frmCultivar d;
    d.Form_Load();
    d.show();
    // The first cultivar is shown; the protected one cannot be renamed or deleted.
    EXPECT_EQ(d.txtCultivarDesc->text(), QStringLiteral("DEFAULT"));
    EXPECT_FALSE(d.txtCultivarDesc->isEnabled());
    QTest::mouseClick(d.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(texts.takeFirst(), QStringLiteral("You cannot delete the (Default) cultivar!"));

    QTest::mouseClick(d.cmdAdd, Qt::LeftButton);
    // A number of -1 marks a record that is not yet saved.
    EXPECT_EQ(d.currentNumber(), -1);
    EXPECT_EQ(d.dtpStartDate[12]->date(), QDate(2025, 6, 1));
    QTest::keyClicks(d.txtCultivarDesc, QStringLiteral("Pears"));
    d.txtFull[2]->setText(QStringLiteral("12,5"));
    // A cleared refill box is filled in on save, and shows 100 afterwards.
    d.txtRefill[3]->clear();
    QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Cultivar Saved!")});
    EXPECT_EQ(d.txtRefill[3]->text(), QStringLiteral("100"));
    const qint64 no = d.currentNumber();
    // The new number must lie above that of the protected first cultivar.
    ASSERT_GT(no, 1);
    EXPECT_EQ(d.lstCultivar->count(), 2);
    const auto stages = LoadCultivarStages(DbConnection(), no);
    ASSERT_EQ(stages.size(), 12u);
    // The boxes count from one above the stage index, so txtFull[2] lands in stages[1] as 12.5,
    // parsed with the comma symbol.
    EXPECT_EQ(stages[1].full, 12.5);

    // Shown again with the locale's decimal symbol.
    d.lstCultivar->setCurrentRow(1);
    EXPECT_EQ(d.txtFull[2]->text(), QStringLiteral("12,5"));
    EXPECT_TRUE(d.txtCultivarDesc->isEnabled());

    // A failing check writes nothing.
    texts.clear();
    // With the box pair at index 7 set to 50 and 50, the check fails and the message is shown.
    // Stage 6 keeps the 100 that the earlier save stored.
    d.txtFull[7]->setText(QStringLiteral("50"));
    d.txtRefill[7]->setText(QStringLiteral("50"));
    QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    EXPECT_EQ(texts, QStringList{QStringLiteral("U-Refill% cannot be greater than the L-Refill%")});
    EXPECT_EQ(LoadCultivarStages(DbConnection(), no)[6].refill, 100);

    QTest::mouseClick(d.cmdDelete, Qt::LeftButton);
    // Once deleted, the cultivar has no description left in the database, and the dialog goes back
    // to the unsaved state.
    EXPECT_EQ(CultivarDescription(DbConnection(), no), QString());
    EXPECT_EQ(d.lstCultivar->count(), 1);
    EXPECT_EQ(d.currentNumber(), -1);
}

TEST_F(CultivarDialog, HasAFixedSize) {
    frmCultivar d;
    d.Form_Load();
    d.show();
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
}

}  // namespace
