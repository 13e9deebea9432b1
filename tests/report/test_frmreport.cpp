/*
 * Tests drive the report window through its public widgets and the settings rows it reads and
 * writes. The fixture puts three profiles on two blocks with known Sum and Root percentages, so
 * the grid's order and row colours can be checked against fixed values. Each test opens the
 * window, acts on its radios, colour labels, tabs or header, and usually closes it. The settings
 * rows and the child-window registry then show what was kept. Hooks set by the tests decide what a
 * colour choice returns and record which block's graph is opened, and TakeShownMessages collects
 * the messages the window shows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmreport.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "reportfixture.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using namespace reporttest;

namespace {

// The message the window shows on arriving at the withdrawal tab, checked again when it reopens on
// that tab.
const QString kWithdrawalText = QStringLiteral(
    "Adjusting these checkmarks will reset the position of the dots on the map to zero");

class ReportWindowTest : public ReportFileTest {
  protected:
    void SetUp() override {
        ReportFileTest::SetUp();
        SqliteDb& db = DbConnection();
        Transaction setup(db);
        addBlock(db, 1, QStringLiteral("North"), 5, 1);
        addBlock(db, 2, QStringLiteral("Alpha"), 5, 1);
        // Profile 3: Sum 40 % (Correct), Root 60 % (Refill); profile 12:
        // Sum 10 % (Full), Root 10 %; profile 4 has no reading (Correct).
        add(3, 1, 60, 0, 100, 40);
        add(12, 1, 90, 0, 100, 90);
        add(4, 2, 0, 0, 0, -1);
        setup.commit();
    }
    // rootValue is read only for its sign: a negative value adds no reading, which gives profile 4
    // its empty row. Profile 3's root raw lines are rewritten after the insert, whatever was
    // passed.
    void add(qint64 id, qint64 block, double sumValue, double rootLraw, double rootUraw,
             double rootValue) {
        ProfileSetup p;
        p.id = id;
        p.hardware = 30;
        p.uraw = 100;
        p.lraw = 0;
        p.rootUraw = rootUraw;
        p.rootLraw = rootLraw;
        addProfile(DbConnection(), p, block);
        // With one sensor and ten equal shares Root equals Sum; profile 3
        // gets its Root lines set so Root reads 60 %.
        if (rootValue >= 0) addReading(DbConnection(), id, {"2024-10-14", "10:00:00", {sumValue}});
        if (id == 3)
            DbConnection().exec(QStringLiteral(
                "UPDATE Profile SET ROOTURAW = 100, ROOTLRAW = 50 WHERE Profile_ID = 3"));
    }
    frmReport* open() { return openReport(); }
    void close() { closeReport(); }
    // Column 1 holds the profile number, so the list gives the grid's row order from top to
    // bottom.
    static std::vector<qint64> gridProfiles(frmReport* w) {
        std::vector<qint64> ids;
        for (int r = 0; r < w->msfReport->rowCount(); ++r)
            ids.push_back(w->msfReport->item(r, 1)->text().toLongLong());
        return ids;
    }
    // A row's colour is read from the background of its first cell.
    static QColor rowColour(frmReport* w, int r) {
        return w->msfReport->item(r, 0)->background().color();
    }
};

// RepColours stores each colour as red + green * 256 + blue * 65536. For Full that is 135 + 206 *
// 256 + 235 * 65536 = 15453831.
const QColor kFull(135, 206, 235), kRefill(255, 0, 0), kCorrect(124, 252, 0);

}  // namespace

// With no stored settings the window opens on the map tab, with Sum values, the first sort option
// and the default colours.
TEST_F(ReportWindowTest, FirstUseOpensOnTheMapWithSumValuesSortedBySum) {
    frmReport* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Report"));
    EXPECT_EQ(w->SSTab1->currentIndex(), frmReport::kTabMap);
    EXPECT_EQ(w->reportMode(), 0);
    EXPECT_TRUE(w->optReport[0]->isChecked());
    EXPECT_TRUE(w->optSort[0]->isChecked());
    EXPECT_FALSE(w->chkMarkAllDots->isChecked());
    EXPECT_EQ(w->categoryColours(), DefaultCategoryColours());

    // Sum %: 40 (3), 10 (12), 0 (4).
    EXPECT_EQ(gridProfiles(w), (std::vector<qint64>{3, 12, 4}));
    EXPECT_EQ(w->msfReport->columnCount(), 10);
    EXPECT_EQ(w->msfReport->horizontalHeaderItem(2)->text(), QStringLiteral("Sum %"));
    EXPECT_EQ(w->msfReport->item(0, 2)->text(), QStringLiteral("40"));
    EXPECT_EQ(w->msfReport->item(0, 8)->text(), QStringLiteral("Vines"));
    EXPECT_EQ(rowColour(w, 0), kCorrect);
    EXPECT_EQ(rowColour(w, 1), kFull);
    EXPECT_EQ(rowColour(w, 2), kCorrect);  // no reading: p = Full = Refill = 0

    // The withdrawal list: every link, sorted by its text, unchecked.
    ASSERT_EQ(w->lstProfile->count(), 3);
    EXPECT_EQ(w->lstProfile->item(0)->text(), QStringLiteral("Alpha - 4"));
    EXPECT_EQ(w->lstProfile->item(0)->data(Qt::UserRole).toLongLong(), 4);
    EXPECT_EQ(w->lstProfile->item(1)->text(),
              QStringLiteral("North - 12"));  // as text: "1" before "3"
    EXPECT_EQ(w->lstProfile->item(2)->text(), QStringLiteral("North - 3"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w->lstProfile->item(i)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

// Switching between Sum and Root only recolours the rows and keeps their order, while the sort
// options rebuild it. optSort[2] reports sortMode 3.
TEST_F(ReportWindowTest, ModeSwitchRepaintsWithoutReorderingAndSortOptionsReorder) {
    frmReport* w = open();
    w->optReport[1]->click();
    EXPECT_EQ(w->reportMode(), 1);
    EXPECT_EQ(gridProfiles(w), (std::vector<qint64>{3, 12, 4}));
    EXPECT_EQ(rowColour(w, 0), kRefill);  // Root 60 % > 50
    w->optReport[0]->click();
    EXPECT_EQ(rowColour(w, 0), kCorrect);

    w->optSort[2]->click();  // Profile #
    EXPECT_EQ(w->sortMode(), 3);
    EXPECT_EQ(gridProfiles(w), (std::vector<qint64>{12, 4, 3}));
    w->optSort[1]->click();                                       // Block Name
    EXPECT_EQ(gridProfiles(w), (std::vector<qint64>{3, 12, 4}));  // North3, North12, Alpha4
}

// A chooser returning an invalid QColor counts as cancelled: nothing is stored or repainted. The
// colour offered is the category's current one.
TEST_F(ReportWindowTest, ColourChoiceRepaintsAndCancelChangesNothing) {
    frmReport* w = open();
    QColor offered;
    SetReportColourChooser([&](const QColor& initial, QWidget*) {
        offered = initial;
        return QColor();
    });
    w->lblColour_Click(0);
    EXPECT_EQ(offered, kFull);
    EXPECT_EQ(w->categoryColours(), DefaultCategoryColours());
    EXPECT_EQ(rowColour(w, 1), kFull);

    SetReportColourChooser([](const QColor&, QWidget*) { return QColor(1, 2, 3); });
    // The mouse click on the label reaches the same handler as lblColour_Click. Only row 1,
    // profile 12 in Full, takes the new colour.
    QTest::mouseClick(w->lblColour[0], Qt::LeftButton);
    EXPECT_EQ(w->categoryColours().at(0), QStringLiteral("197121"));  // 1 + 2*256 + 3*65536
    EXPECT_EQ(rowColour(w, 1), QColor(1, 2, 3));
    EXPECT_EQ(rowColour(w, 2), kCorrect);
    EXPECT_EQ(rowColour(w, 0), kCorrect);
}

TEST_F(ReportWindowTest, ModeTabColoursAndWidthsSurviveAReopening) {
    frmReport* w = open();
    QPointer<frmReport> first = w;
    w->optReport[1]->click();
    SetReportColourChooser([](const QColor&, QWidget*) { return QColor(10, 20, 30); });
    w->lblColour_Click(1);
    w->setColumnWidthTwips(0, 900);
    w->SSTab1->setCurrentIndex(frmReport::kTabSettings);
    close();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(FindChildWindow(QStringLiteral("Report")), nullptr);
    // The row keeps Full at 15453831, the chosen Refill at 10 + 20 * 256 + 30 * 65536 = 1971210
    // and Correct at 64636. The trailing comma leaves a fourth, empty entry, and four colours come
    // back on reopening.
    EXPECT_EQ(ReadSettingsRow(DbConnection(), QStringLiteral("RepColours")),
              QStringLiteral("15453831,1971210,64636,"));
    EXPECT_EQ(ReadSettingsRow(DbConnection(), QStringLiteral("ReportColWidths")),
              QStringLiteral("900,750,800,800,800,800,1700,1700,1700,1700"));

    w = open();
    EXPECT_EQ(w->reportMode(), 1);
    EXPECT_TRUE(w->optReport[1]->isChecked());
    EXPECT_EQ(w->SSTab1->currentIndex(), frmReport::kTabSettings);
    EXPECT_EQ(w->categoryColours().size(), 4);
    EXPECT_EQ(w->lblColour[1]->property("swatchColour").value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(w->lblColour[0]->property("swatchColour").value<QColor>(), kFull);
    EXPECT_EQ(w->columnWidthsTwips()[0], 900);
    EXPECT_EQ(w->columnWidthsTwips()[1], 750);

    // A column the user drags keeps its width in twips through the next close.
    w->msfReport->horizontalHeader()->resizeSection(3, 96);  // 96 px at 96 dpi: one inch
    // The dragged width is read back in twips, 1440 at 96 dpi, and must come back unchanged after
    // the reopening.
    const int twips = w->columnWidthsTwips()[3];
    EXPECT_GT(twips, 0);
    // Arriving at the withdrawal tab shows its message once. Reopening on that tab shows it again,
    // and the tab is kept as "2" under LastReportTab.
    w->SSTab1->setCurrentIndex(frmReport::kTabWithdrawal);
    EXPECT_EQ(TakeShownMessages().size(), 1);
    close();
    w = open();
    EXPECT_EQ(w->columnWidthsTwips()[3], twips);
    EXPECT_EQ(w->SSTab1->currentIndex(), frmReport::kTabWithdrawal);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, kWithdrawalText);
    EXPECT_EQ(shown[0].title, ApplicationTitle());
    EXPECT_EQ(GetSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"),
                         QStringLiteral("LastReportTab")),
              QStringLiteral("2"));
}

// The stored row gives widths for only two columns, both 900. Sections 0 and 8 are then dragged,
// and sorting, switching mode and recolouring must leave their pixel sizes alone. The close writes
// them as JoinColumnWidths joins them.
TEST_F(ReportWindowTest, DraggedColumnWidthsSurviveSortingAndAreStoredAtTheClose) {
    ReplaceSettingsRow(DbConnection(), QStringLiteral("ReportColWidths"),
                       QStringLiteral("900,900"));
    frmReport* w = open();
    QHeaderView* header = w->msfReport->horizontalHeader();
    const int stored = header->sectionSize(0);
    EXPECT_EQ(w->columnWidthsTwips()[0], 900);
    header->resizeSection(0, stored + 40);
    header->resizeSection(8, 30);
    const auto dragged = w->columnWidthsTwips();
    w->optSort[2]->click();    // Profile #
    w->optReport[1]->click();  // Root values
    SetReportColourChooser([](const QColor&, QWidget*) { return QColor(1, 2, 3); });
    w->lblColour_Click(2);
    EXPECT_EQ(header->sectionSize(0), stored + 40);
    EXPECT_EQ(header->sectionSize(8), 30);
    EXPECT_EQ(w->columnWidthsTwips(), dragged);
    close();
    EXPECT_EQ(ReadSettingsRow(DbConnection(), QStringLiteral("ReportColWidths")),
              JoinColumnWidths(dragged));
    w = open();
    EXPECT_EQ(w->columnWidthsTwips(), dragged);
}

// A stored icon row ticks its profile's list item on opening. MarkAllDots set to "1" only checks
// the box and ticks no other profile.
TEST_F(ReportWindowTest, OpeningAgainKeepsTheRowsAndStoredIconsCheckTheirProfiles) {
    ReplaceSettingsRow(DbConnection(), QStringLiteral("RepImage_12"), QStringLiteral("255,3015"));
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("MarkAllDots"),
                QStringLiteral("1"));
    frmReport* w = open();
    EXPECT_TRUE(w->chkMarkAllDots->isChecked());
    for (int i = 0; i < w->lstProfile->count(); ++i) {
        QListWidgetItem* item = w->lstProfile->item(i);
        EXPECT_EQ(item->checkState(),
                  item->data(Qt::UserRole).toLongLong() == 12 ? Qt::Checked : Qt::Unchecked);
    }
    addReading(DbConnection(), 4, {"2024-10-15", "08:00:00", {50}});
    // A second OpenReportWindow brings back the same window without rereading the data. So profile
    // 4's new reading does not reach its row, which the Sum order keeps last.
    OpenReportWindow();
    EXPECT_EQ(FindChildWindow(QStringLiteral("Report")), w);
    EXPECT_EQ(w->rows().back().ProfileID, 4);
    EXPECT_EQ(w->rows().back().LastReading, QString());  // not recomputed
    close();
    EXPECT_EQ(ReadSettingsRow(DbConnection(), QStringLiteral("RepImage_12")),
              QStringLiteral("255,3015"));
}

// Announcing a language relabels the open window at once. Column 6 keeps the same heading in
// French, and 7177 brings the English texts back.
TEST_F(ReportWindowTest, LanguageChangeRenewsTheCaptionsAndHeaders) {
    frmReport* w = open();
    AnnounceLanguage(1036, QStringLiteral("French"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Rapport"));
    EXPECT_EQ(w->SSTab1->tabText(frmReport::kTabMap), QStringLiteral("Carte"));
    EXPECT_EQ(w->optSort[1]->text(), QStringLiteral("Nom de la parcelle"));
    EXPECT_EQ(w->msfReport->horizontalHeaderItem(0)->text(), QStringLiteral("Nom de la parcelle"));
    EXPECT_EQ(w->msfReport->horizontalHeaderItem(6)->text(), QStringLiteral("Sum Irr. Recom."));
    AnnounceLanguage(7177, QStringLiteral("English"));
    EXPECT_EQ(w->SSTab1->tabText(frmReport::kTabMap), QStringLiteral("Map"));
    EXPECT_EQ(w->msfReport->horizontalHeaderItem(0)->text(), QStringLiteral("Block Name"));
}

// With Block_Profile empty the grid has no rows but keeps all its headings, and the withdrawal
// list is empty.
TEST_F(ReportWindowTest, NoLinksGiveAHeaderAloneAndAnEmptyList) {
    DbConnection().exec(QStringLiteral("DELETE FROM Block_Profile"));
    frmReport* w = open();
    EXPECT_EQ(w->msfReport->rowCount(), 0);
    EXPECT_EQ(w->msfReport->horizontalHeaderItem(9)->text(), QStringLiteral("Date"));
    EXPECT_EQ(w->lstProfile->count(), 0);
}

TEST_F(ReportWindowTest, GridFollowsTheWindowSizeOnTheReportTab) {
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("LastReportTab"),
                QStringLiteral("1"));
    frmReport* w = open();
    ASSERT_EQ(w->SSTab1->currentIndex(), frmReport::kTabReport);
    const int dpi = w->logicalDpiX();
    // px converts twips to pixels at the window's dpi; at 96 dpi px(9000) = 600 and px(6000) =
    // 400.
    auto px = [dpi](int twips) { return qRound(twips * dpi / 1440.0); };
    w->setMinimumSize(0, 0);
    w->resize(px(9000), px(6000));
    EXPECT_EQ(w->SSTab1->size(), w->size());
    const QSize big = w->msfReport->size();
    // The grid ends where the design ends it, also when taller option frames
    // pushed its top down.
    EXPECT_NEAR(w->msfReport->y() + big.height(), px(1620 - 300) + px(6000 - 1740), 2);
    w->setMinimumSize(0, 0);  // below the window's usable size, as a frame could be
    // At 1700 twips the height less 1740 is negative, so the grid keeps the size it had.
    w->resize(px(9000), px(1700));
    EXPECT_EQ(w->msfReport->size(), big);  // too low: the grid keeps its size
}

// No MDI area is registered here, so the report window's own width decides. 100 px is 1500 twips
// at 96 dpi, under 2500, so the third call only shows the message. Profile 99 has no block link
// and opens nothing.
TEST_F(ReportWindowTest, GraphOfAProfileOpensThroughTheHook) {
    frmReport* w = open();
    std::vector<qint64> opened;
    SetReportGraphOpener([&](qint64 block) { opened.push_back(block); });
    w->resize(800, 600);
    w->OpenGraphOfProfile(4);
    w->OpenGraphOfProfile(99);  // not linked: nothing
    EXPECT_EQ(opened, (std::vector<qint64>{2}));
    w->setMinimumSize(0, 0);
    w->resize(100, 600);  // narrower than 2500 twips
    w->OpenGraphOfProfile(4);
    EXPECT_EQ(opened.size(), 1u);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Area to small for displaying graphs"));
}

// The backdrop is read from Images/ReportBackdrop.jpg when the window opens. So a picture saved
// while the window is closed shows only after the reopening.
TEST_F(ReportWindowTest, MapTabShowsTheBackdropPictureWhenPresent) {
    frmReport* w = open();
    EXPECT_TRUE(w->imgFarm->pixmap().isNull());
    close();
    ASSERT_TRUE(QDir().mkpath(env.path(QStringLiteral("Images"))));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(env.path(QStringLiteral("Images/ReportBackdrop.jpg")), "JPG"));
    w = open();
    EXPECT_EQ(w->imgFarm->pixmap().size(), QSize(40, 30));
}

// Inside the main window the subwindow starts 2415 twips from the left, 161 px at 96 dpi, and
// reaches the viewport's right edge. Closing removes it from the area and stores the chosen mode
// under ReportOnWhat.
TEST_F(ReportWindowTest, InTheMainWindowItStandsRightOfTheBlockList) {
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    SetFormRegistryArea(&area);
    frmReport* w = open();
    QMdiSubWindow* sub = SubWindowOf(w);
    ASSERT_NE(sub, nullptr);
    const int left = qRound(2415 * area.logicalDpiX() / 1440.0);
    EXPECT_EQ(sub->geometry().left(), left);
    EXPECT_EQ(sub->geometry().top(), 0);
    EXPECT_EQ(sub->geometry().width(), area.viewport()->width() - left);
    w->optReport[1]->click();
    close();
    EXPECT_EQ(FindChildWindow(QStringLiteral("Report")), nullptr);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(GetSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"),
                         QStringLiteral("ReportOnWhat")),
              QStringLiteral("1"));
    SetFormRegistryArea(nullptr);
}

// Every heading and cell of the grid shows whole in every language, at the
// default widths and at narrow stored ones. With TILMARVEX_WINDOW_SHOTS set
// to a folder, the window is saved there as ReportGrid_<language>.png.
TEST_F(ReportWindowTest, GridShowsEveryTextWhole) {
    // Sum and Root 33.33 % and -133.33 %.
    for (const auto& [id, value] : {std::pair{21, 200.0 / 3}, std::pair{22, 700.0 / 3}}) {
        ProfileSetup p;
        p.id = id;
        p.hardware = 30;
        p.uraw = 100;
        addProfile(DbConnection(), p, 2);
        addReading(DbConnection(), id, {"2024-10-14", "23:45:00", {value}});
    }
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("LastReportTab"),
                QStringLiteral("1"));
    QMdiArea area;
    area.resize(1440, 900);
    area.show();
    SetFormRegistryArea(&area);
    const QString shots = qEnvironmentVariable("TILMARVEX_WINDOW_SHOTS");
    // The first pass writes no widths row, and the second stores 600 twips for eight of the ten
    // columns.
    for (const QString& stored : {QString(), QStringLiteral("600,600,600,600,600,600,600,600")}) {
        if (!stored.isEmpty())
            ReplaceSettingsRow(DbConnection(), QStringLiteral("ReportColWidths"), stored);
        for (int language : SupportedLanguageIds()) {
            SCOPED_TRACE(
                QStringLiteral("%1, stored widths %2").arg(language).arg(stored).toStdString());
            AnnounceLanguage(language, QString());
            frmReport* w = open();
            ASSERT_EQ(w->SSTab1->currentIndex(), frmReport::kTabReport);
            QTableWidget* grid = w->msfReport;
            // Five rows: the fixture's three profiles and the two added above.
            ASSERT_EQ(grid->rowCount(), 5);
            // A text fits when its advance, plus the focus frame margin and one pixel on each
            // side, stays within the column width.
            const int margin =
                grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
            const QFontMetrics cells(grid->font());
            const QFontMetrics headings(grid->horizontalHeader()->font());
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QString heading = grid->horizontalHeaderItem(c)->text();
                EXPECT_LE(headings.horizontalAdvance(heading) + 2 * margin, grid->columnWidth(c))
                    << heading.toStdString();
                for (int r = 0; r < grid->rowCount(); ++r) {
                    const QString text = grid->item(r, c)->text();
                    EXPECT_LE(cells.horizontalAdvance(text) + 2 * margin, grid->columnWidth(c))
                        << heading.toStdString() << ": " << text.toStdString();
                }
            }
            // Window shots are taken only in the pass without stored widths, one file per
            // language.
            if (!shots.isEmpty() && stored.isEmpty())
                SubWindowOf(w)->grab().save(
                    QStringLiteral("%1/ReportGrid_%2.png").arg(shots).arg(language));
            close();
        }
    }
    // Language and area are put back, so later tests start in English with no MDI area registered.
    AnnounceLanguage(7177, QString());
    SetFormRegistryArea(nullptr);
}
