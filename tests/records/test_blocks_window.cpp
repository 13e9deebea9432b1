/*
 * GUI tests drive the block detail dialog and the blocks list window against a season database on
 * the shared connection, then read the stored rows back through the Read* helpers. SetUp installs
 * hooks that record message boxes in shown, record questions in asked and answer them with answer,
 * and record graph requests in graphs. TearDown unloads the child windows, resets the hooks and
 * QuickGraphOn, and closes the connection. Tests build blocks through the dialog or through
 * SaveNewBlock, and check the blocks window's list, buttons and settings against what was stored.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>

#include "blocksave.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmblockdetail.h"
#include "frmblocks.h"
#include "moddb.h"
#include "modgen.h"
#include "recordshooks.h"
#include "recordswindows.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;

namespace {

// A block in millimetres whose slots hold the profiles, each with probe kind 4.
BlockRecord blockOf(const char* name, std::initializer_list<qint64> profiles) {
    BlockRecord r;
    r.desc = QString::fromLatin1(name);
    r.irrReccomId = 1;
    int slot = 0;
    for (qint64 p : profiles) {
        r.profileSlots[size_t(slot)].newProfileId = p;
        // The post-increment comes after both fields are set, so each profile's id and hardware
        // land in the same slot; {11, 12} fills slots 0 and 1 and leaves slot 2 as
        // default-constructed.
        r.profileSlots[size_t(slot++)].hardwareId = 4;
    }
    return r;
}

// One recorded message box, kept in the order the code raised them so tests can check both count
// and sequence.
struct Shown {
    QString title;
    QString text;
};

// The season database on the shared connection; message boxes are recorded
// and questions answered without showing anything.
class BlocksWindow : public tilmtest::EnvTest {
  protected:
    // The decimal symbol is set to '.' so texts such as "2.5" and "6000" are read as numbers
    // during save.
    void SetUp() override {
        SetDecimalSymbol(QLatin1Char('.'));
        SetActiveDatabasePath(env.makeSeasonFile(QStringLiteral("2024.mdb")));
        OpenDatabaseConnection();
        RecordsHooks& h = RecordsWindowHooks();
        // The hooks capture this, which is why TearDown replaces them with a default RecordsHooks
        // before the fixture is destroyed.
        h.message = [this](QWidget*, QMessageBox::Icon, const QString& title, const QString& text) {
            shown.push_back({title, text});
        };
        // Every yes/no question is logged and answered with answer, which is true by default, so
        // deletes go ahead unless a test sets it to false first.
        h.askYesNo = [this](QWidget*, const QString&, const QString& text) {
            asked << text;
            return answer;
        };
        // A graph request only stores the block id, so tests can count graphs without any window
        // opening.
        h.openGraph = [this](qint64 id) { graphs.push_back(id); };
    }
    void TearDown() override {
        // Child windows are unloaded first, while the hooks and the connection still stand, since
        // closing the blocks window writes a setting (see OpenReportBox).
        UnloadAllChildWindows();
        RecordsWindowHooks() = RecordsHooks{};
        // QuickGraphOn is global state that a test switches on; resetting it keeps the next test
        // from starting with it set.
        QuickGraphOn = false;
        CloseDatabaseConnection();
    }
    // Closing and reopening makes the checks that follow read through a fresh connection, not
    // through state left by the dialog.
    void reopen() {
        CloseDatabaseConnection();
        OpenDatabaseConnection();
    }

    // Fills one profile slot with recognisable values: slot i gets offset row i+1, scale 30+i and
    // weight i+1. So slot 2 gets scale 32 and weight 3, which are read back below as
    // irrReccomScale 32 for profile 503 and as the weight text "3".
    void fillSlot(frmBlockDetail& d, int i, const QString& number, int hardwareRow) {
        QTest::keyClicks(d.cmbProf[i]->lineEdit(), number);
        d.cmbHardware[i]->setCurrentIndex(hardwareRow);
        d.cmbOffset[i]->setCurrentIndex(i + 1);
        d.txtIrrReccomScale[i]->setText(QStringLiteral("%1").arg(30 + i));
        // txtRoot holds ten boxes per slot, so 10*i is the first root box of slot i; slot 0 writes
        // txtRoot[0], stored as roots[0] == 40.
        d.txtRoot[10 * i]->setText(QStringLiteral("40"));
        d.txtAVEWeight[i]->setText(QStringLiteral("%1").arg(i + 1));
    }

    std::vector<Shown> shown;
    QStringList asked;
    bool answer = true;
    std::vector<qint64> graphs;
};

TEST_F(BlocksWindow, CreateABlockWithThreeProfilesAndFindItAgain) {
    {
        frmBlockDetail d;
        d.formMode = 0;
        d.Form_Load();
        d.show();
        // In new mode (formMode 0) the block combo stays hidden, and a name is typed instead.
        EXPECT_FALSE(d.cmbBlock->isVisible());
        EXPECT_EQ(d.cmbIrrReccom->currentIndex(), 0);
        QTest::keyClicks(d.txtBlockName, QStringLiteral("Orchard (A)"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Profiles for Block: Orchard (A)"));
        // Hardware rows 3 and 4 are picked below, so the combo needs at least five rows.
        ASSERT_GT(d.cmbHardware[0]->count(), 4);
        fillSlot(d, 0, QStringLiteral("501"), 0);
        fillSlot(d, 1, QStringLiteral("502"), 3);
        fillSlot(d, 2, QStringLiteral("503"), 4);
        // optSensor[3] is the second option of slot 1; clicking it enables that slot's voltage
        // box. The choice is read back below as tempType 1 and senFact -20 on profile 502.
        QTest::mouseClick(d.optSensor[3], Qt::LeftButton);
        EXPECT_TRUE(d.txtVolt[1]->isEnabled());
        d.txtVolt[1]->setText(QStringLiteral("2.5"));
        d.txtDist[1]->setText(QStringLiteral("6000"));
        // Row 2 of this combo is stored as irrReccomId 3, as checked after the reopen.
        d.cmbIrrReccom->setCurrentIndex(2);
        QTest::mouseClick(d.chkRGActive, Qt::LeftButton);
        QTest::mouseClick(d.cmdSave, Qt::LeftButton);
        // Any message box during the save fails the test with its title and text, so a validation
        // stop shows up with its reason.
        for (const Shown& s : shown)
            ADD_FAILURE() << s.title.toStdString() << ": " << s.text.toStdString();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }

    reopen();
    SqliteDb& db = DbConnection();
    const std::vector<ListEntry> blocks = ReadBlockList(db);
    ASSERT_EQ(blocks.size(), 1u);
    const qint64 id = blocks[0].id;
    EXPECT_EQ(blocks[0].text, QStringLiteral("Orchard (A)"));
    EXPECT_EQ(ReadBlockProfileIds(db, id), (std::vector<qint64>{501, 502, 503}));
    // Saving a block also adds a column named for it to Percep and a readings table for each of
    // its profiles.
    EXPECT_TRUE(db.hasColumn(QStringLiteral("Percep"), PercepColumnName(id)));
    for (qint64 p : {501, 502, 503}) EXPECT_TRUE(db.hasTable(ReadingsTableName(p)));
    EXPECT_EQ(ReadProfileRow(db, 502)->senFact, -20);
    EXPECT_EQ(ReadProfileRow(db, 502)->tempType, 1);
    EXPECT_EQ(ReadProfileRow(db, 502)->volt, 2.5);
    EXPECT_EQ(ReadProfileRow(db, 503)->irrReccomScale, 32);
    EXPECT_EQ(ReadProfileRow(db, 501)->roots[0], 40);
    EXPECT_EQ(ReadBlockRow(db, id)->irrReccomId, 3);
    EXPECT_TRUE(ReadRGActive(id));

    // The blocks list shows it, and the dialog in edit mode shows it as saved.
    OpenBlocksWindow();
    auto* blocksWindow = qobject_cast<frmBlocks*>(FindChildWindow(QStringLiteral("Block")));
    ASSERT_TRUE(blocksWindow);
    ASSERT_EQ(blocksWindow->lstBlock->count(), 1);
    // The list makes its only block current, and the edit-mode dialog below, given no id, shows
    // that block.
    EXPECT_EQ(CurrentBlockId(), id);
    EXPECT_TRUE(blocksWindow->cmdEditBlock->isEnabled());
    frmBlockDetail e;
    e.formMode = 1;
    e.Form_Load();
    EXPECT_EQ(e.txtBlockName->text(), QStringLiteral("Orchard (A)"));
    EXPECT_EQ(e.cmbProf[0]->currentText(), QStringLiteral("501"));
    EXPECT_EQ(e.cmbProf[2]->currentText(), QStringLiteral("503"));
    // Slot 1 was given offset row 2, which carries the value 20.
    EXPECT_EQ(e.cmbOffset[1]->currentData().toInt(), 20);
    EXPECT_TRUE(e.optSensor[3]->isChecked());
    EXPECT_TRUE(e.txtVolt[1]->isEnabled());
    EXPECT_EQ(e.txtVolt[1]->text(), QStringLiteral("2.5"));
    EXPECT_EQ(e.txtAVEWeight[2]->text(), QStringLiteral("3"));
    EXPECT_EQ(e.cmbIrrReccom->currentData().toLongLong(), 3);
    EXPECT_TRUE(e.chkRGActive->isChecked());
    // Hardware row 3 carries id 4, the same id blockOf writes.
    EXPECT_EQ(e.cmbHardware[1]->currentData().toInt(), 4);

    // Clearing the third slot through the dialog frees 503.
    e.cmbProf[2]->setEditText(QString());
    QTest::mouseClick(e.cmdSave, Qt::LeftButton);
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(ReadBlockProfileIds(db, id), (std::vector<qint64>{501, 502}));
    EXPECT_EQ(ReadFreeProfiles(db), std::vector<qint64>{503});
    EXPECT_EQ(blocksWindow->lstBlock->count(), 1);
}

TEST_F(BlocksWindow, BandHeadingsFitTheirColumns) {
    // Metric depth labels ("10 cm" .. "100 cm") are wider than a root column.
    for (int cm = 10; cm <= 100; cm += 10)
        SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                    QStringLiteral("SenDepth%1").arg(cm), QStringLiteral("%1 cm").arg(cm));
    frmBlockDetail d;
    d.formMode = 0;
    d.Form_Load();
    d.show();
    // Band k is lblBlockDetail[7 + k], so k = 1 checks label 8 ("10 cm") and k = 10 checks label
    // 17 ("100 cm"); each text, word-wrapped, must fit inside its label.
    for (int k = 1; k <= 10; ++k) {
        const QLabel* band = d.lblBlockDetail[7 + k];
        EXPECT_EQ(band->text(), QStringLiteral("%1 cm").arg(10 * k));
        const QRect room = band->contentsRect();
        EXPECT_TRUE(room.contains(band->fontMetrics().boundingRect(
            room, Qt::TextWordWrap | band->alignment(), band->text())))
            << k;
    }
}

TEST_F(BlocksWindow, ColumnHeadingsDoNotOverlap) {
    frmBlockDetail d;
    d.Form_Load();
    d.show();
    // Gives the rectangle the style draws the label's text into, moved by pos() into parent
    // coordinates so two labels can be compared.
    const auto drawn = [](const QLabel* l) {
        return l->style()
            ->itemTextRect(l->fontMetrics(), l->contentsRect(), int(l->alignment()), true,
                           l->text())
            .translated(l->pos());
    };
    const QLabel* raw = d.lblBlockDetail[7];
    const QLabel* roots = d.lblBlockDetail[18];
    // Label 7 is the raw heading and label 18 the roots heading, just after the ten depth bands.
    EXPECT_FALSE(drawn(raw).intersects(drawn(roots)));
}

TEST_F(BlocksWindow, ExtraSensorOptionsDoNotOverlap) {
    frmBlockDetail d;
    d.Form_Load();
    d.show();
    // For slot i, optSensor[2*i] and [2*i+1] form the pair, as in the first test. The frame check
    // compares the frame's own rect with the option's geometry, so it holds when the option is
    // placed inside the frame.
    for (int i = 0; i < 3; ++i) {
        const QRadioButton* temp = d.optSensor[2 * i];
        const QRadioButton* plant = d.optSensor[2 * i + 1];
        EXPECT_FALSE(temp->geometry().intersects(plant->geometry())) << i;
        EXPECT_GE(temp->width(), temp->sizeHint().width()) << i;
        EXPECT_GE(plant->width(), plant->sizeHint().width()) << i;
        EXPECT_TRUE(d.fraSensor[i]->rect().contains(plant->geometry())) << i;
        EXPECT_LE(d.fraSensor[i]->geometry().right(), d.txtVolt[i]->geometry().left()) << i;
    }
}

TEST_F(BlocksWindow, ATypedNumberStaysAsTyped) {
    // 501 is a free profile; typing 50 must not become 501.
    DbConnection().exec(QStringLiteral("INSERT INTO Profile (Profile_ID) VALUES (501)"));
    frmBlockDetail d;
    d.Form_Load();
    d.show();
    // The one free profile, 501, is the only list entry, so completion could offer it for "50".
    ASSERT_EQ(d.cmbProf[0]->count(), 1);
    d.activateWindow();
    // The window must be active and the combo focused for typing to behave as it does in use.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.cmbProf[0]->setFocus();
    QTest::keyClicks(d.cmbProf[0]->lineEdit(), QStringLiteral("50"));
    // Moving focus away commits the edit, the point where a completed 501 would replace the typed
    // text.
    d.txtBlockName->setFocus();
    EXPECT_EQ(d.cmbProf[0]->currentText(), QStringLiteral("50"));
    EXPECT_EQ(d.CollectInput().profileSlots[0].number, QStringLiteral("50"));
}

// An existing block is saved unchanged: its unused slot opens empty.
TEST_F(BlocksWindow, UnusedSlotsOpenEmpty) {
    // Slots 0 and 1 hold 11 and 12, and slot 2 is left unset.
    const qint64 id = SaveNewBlock(DbConnection(), blockOf("Two", {11, 12}));
    OpenBlocksWindow();
    frmBlockDetail e;
    e.formMode = 1;
    e.Form_Load();
    EXPECT_EQ(e.cmbProf[1]->currentText(), QStringLiteral("12"));
    EXPECT_EQ(e.cmbProf[2]->currentText(), QString());
    QTest::mouseClick(e.cmdSave, Qt::LeftButton);
    for (const Shown& s : shown) ADD_FAILURE() << s.title.toStdString();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(ReadBlockProfileIds(DbConnection(), id), (std::vector<qint64>{11, 12}));
}

// Typing the number of a stored free profile never loads its values over
// what the user typed, whether the number is left with Enter or Tab; a
// choice from the list does load them.
TEST_F(BlocksWindow, TypingAFreeProfileNumberLoadsNothing) {
    BlockRecord r = blockOf("Old", {300});
    r.profileSlots[0].roots.fill(55);
    r.profileSlots[0].aveWeight = QStringLiteral("3");
    // Saving and deleting the block leaves profile 300 free with roots 55 and weight 3 stored,
    // unlike the dialog defaults of 10 and 1.
    DeleteBlock(DbConnection(), SaveNewBlock(DbConnection(), r));  // 300 is now free
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) {
        SCOPED_TRACE(int(key));
        frmBlockDetail d;
        d.Form_Load();
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        ASSERT_EQ(d.cmbProf[0]->count(), 1);
        d.cmbProf[0]->setFocus();
        QTest::keyClicks(d.cmbProf[0], QStringLiteral("300"));
        QTest::keyClick(d.cmbProf[0], key);
        // Lets queued handlers triggered by the key run before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(d.cmbProf[0]->currentText(), QStringLiteral("300"));
        EXPECT_EQ(d.txtAVEWeight[0]->text(), QStringLiteral("1"));
        EXPECT_EQ(d.txtRoot[0]->text(), QStringLiteral("10"));
        // Each pass closes its dialog, so the next key starts from a fresh dialog.
        d.reject();
    }
    // A choice from the list loads: by the arrow key, or in the open list
    // even after the same number was typed.
    for (const bool typedFirst : {false, true}) {
        SCOPED_TRACE(typedFirst);
        frmBlockDetail d;
        d.Form_Load();
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.cmbProf[0]->setFocus();
        if (typedFirst) {
            QTest::keyClicks(d.cmbProf[0], QStringLiteral("300"));
            // With the number already typed, the popup is opened and row 0 clicked, so loading
            // must follow the list choice even though the text is unchanged.
            d.cmbProf[0]->showPopup();
            QAbstractItemView* list = d.cmbProf[0]->view();
            ASSERT_TRUE(list->isVisible());
            const QRect item = list->visualRect(list->model()->index(0, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        } else {
            // Down moves to the first list entry, a choice from the list and not typing.
            QTest::keyClick(d.cmbProf[0], Qt::Key_Down);
        }
        EXPECT_EQ(d.cmbProf[0]->currentText(), QStringLiteral("300"));
        EXPECT_EQ(d.txtAVEWeight[0]->text(), QStringLiteral("3"));
        EXPECT_EQ(d.txtRoot[0]->text(), QStringLiteral("55"));
        d.reject();
    }
}

TEST_F(BlocksWindow, ValidationStopsTheSave) {
    frmBlockDetail d;
    d.formMode = 0;
    d.Form_Load();
    d.show();
    QTest::keyClicks(d.cmbProf[0]->lineEdit(), QStringLiteral("7"));
    // Checks run in a fixed order, and the first failure stops the save: the name is checked
    // first.
    QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("No Block Name"));
    EXPECT_NE(d.result(), QDialog::Accepted);

    d.txtBlockName->setText(QStringLiteral("East"));
    // An empty root box raises no message; the save attempt tidies it to "0" before stopping on a
    // later check.
    d.txtRoot[4]->clear();
    QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2u);
    // Only slot 0 has a number, and its hardware combo starts with no device chosen, so the
    // message names profile 7.
    EXPECT_EQ(shown[1].text, QStringLiteral("Please select a Hardware Device for profile 7"));
    d.cmbHardware[0]->setCurrentIndex(0);
    // Scale text in slot index 2 is reported as "Profile 3" in the message below, with slots
    // counted from one.
    d.txtIrrReccomScale[2]->setText(QStringLiteral("abc"));
    QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].text, QStringLiteral("Please enter a valid numerical value\nBox: "
                                            "\"Profile 3, RAW Length\""));
    EXPECT_EQ(d.txtRoot[4]->text(), QStringLiteral("0"));  // tidied on the way
    // None of the three attempts stored a block.
    EXPECT_TRUE(ReadBlockList(DbConnection()).empty());
}

TEST_F(BlocksWindow, DeleteAskDependsOnTheAnswer) {
    const qint64 a = SaveNewBlock(DbConnection(), [] {
        BlockRecord r;
        r.desc = QStringLiteral("Beta");
        r.profileSlots[0].newProfileId = 11;
        r.profileSlots[0].hardwareId = 4;
        return r;
    }());
    OpenBlocksWindow();
    auto* w = qobject_cast<frmBlocks*>(FindChildWindow(QStringLiteral("Block")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SelectedBlockId(), a);

    // With a "no" answer the question is asked once and the row stays.
    answer = false;
    w->cmdDelBlock_Click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Are you sure you want to delete Beta?")});
    EXPECT_TRUE(ReadBlockRow(DbConnection(), a));

    answer = true;
    // With "yes" the block row, its Percep column and its list entry go, and its profile 11
    // becomes free.
    w->cmdDelBlock_Click();
    EXPECT_FALSE(ReadBlockRow(DbConnection(), a));
    EXPECT_FALSE(DbConnection().hasColumn(QStringLiteral("Percep"), PercepColumnName(a)));
    EXPECT_EQ(w->lstBlock->count(), 0);
    EXPECT_EQ(ReadFreeProfiles(DbConnection()), std::vector<qint64>{11});

    // Nothing selected: Edit and Delete say so.
    w->cmdDelBlock_Click();
    w->cmdEditBlock_Click();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, QStringLiteral("No Block Selected"));
    EXPECT_EQ(shown[1].title, QStringLiteral("No block selected"));
}

TEST_F(BlocksWindow, QuickGraphKeepsOneGraphAndClosingSwitchesItOff) {
    for (const char* name : {"A", "B"}) {
        BlockRecord r;
        r.desc = QString::fromLatin1(name);
        SaveNewBlock(DbConnection(), r);
    }
    OpenBlocksWindow();
    auto* w = qobject_cast<frmBlocks*>(FindChildWindow(QStringLiteral("Block")));
    ASSERT_TRUE(w);
    // Opening the window selects the first block without asking for a graph, because QuickGraphOn
    // is still off.
    EXPECT_TRUE(graphs.empty());  // the first selection opens no graph
    QuickGraphOn = true;
    auto click = [w](int row) {
        QTest::mouseClick(w->lstBlock->viewport(), Qt::LeftButton, {},
                          w->lstBlock->visualItemRect(w->lstBlock->item(row)).center());
    };
    // Each list item keeps its block id under Qt::UserRole.
    const qint64 b = w->lstBlock->item(1)->data(Qt::UserRole).toLongLong();
    click(1);
    EXPECT_EQ(graphs, std::vector<qint64>{b});
    // With QuickGraphOn, each mouse click asks for a graph, even on the row already selected.
    click(1);  // clicking B again opens B's graph again
    EXPECT_EQ(graphs, (std::vector<qint64>{b, b}));
    // A selection change made without the mouse asks for a graph too, here for A.
    w->lstBlock->setCurrentRow(0);  // the keyboard selects A
    EXPECT_EQ(graphs.size(), 3u);
    // Closing the window switches QuickGraphOn off and removes "Block" from the child window list.
    w->close();
    EXPECT_FALSE(QuickGraphOn);
    EXPECT_EQ(ChildWindowIndex(QStringLiteral("Block")), -1);
}

TEST_F(BlocksWindow, OpenReportBox) {
    int reports = 0;
    RecordsWindowHooks().openReport = [&reports] { ++reports; };
    const QString settings = QStringLiteral("Settings");
    const QString key = QStringLiteral("ReportOnBlock");

    // Without blocks the box is not read and no report opens; closing stores 0.
    SaveSetting(SettingsRoot::Product, settings, key, QStringLiteral("1"));
    OpenBlocksWindow();
    auto* w = qobject_cast<frmBlocks*>(FindChildWindow(QStringLiteral("Block")));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->chkOpenReport->isChecked());
    EXPECT_FALSE(w->cmdEditBlock->isEnabled());
    EXPECT_EQ(reports, 0);
    w->close();
    EXPECT_EQ(GetSetting(SettingsRoot::Product, settings, key), QStringLiteral("0"));

    BlockRecord r;
    r.desc = QStringLiteral("A");
    SaveNewBlock(DbConnection(), r);
    // With a block present, the stored "1" checks the box and opens one report as the window
    // opens.
    SaveSetting(SettingsRoot::Product, settings, key, QStringLiteral("1"));
    OpenBlocksWindow();
    w = qobject_cast<frmBlocks*>(FindChildWindow(QStringLiteral("Block")));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->chkOpenReport->isChecked());
    EXPECT_EQ(reports, 1);
}

}  // namespace
