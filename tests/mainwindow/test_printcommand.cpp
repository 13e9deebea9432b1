// File > Print to PDF: the graph window's chart on one page, the report
// window's report, the refusal elsewhere, and refused printer modes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTabWidget>
#include <map>

#include "../graphs/graphfixture.h"
#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmgraphs.h"
#include "frmreport.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "moddb.h"
#include "modgen.h"
#include "pdftext.h"
#include "printcommand.h"
#include "qcpchart.h"
#include "testenv.h"
#include "wiring.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// Fixed "today": SetUp puts the clock here before the window exists, and the readings are laid out
// backwards from it.
const QDate kToday(2024, 3, 10);

// Each test gets a shown main window over one block with one profile and a run of readings. The
// print dialog is replaced by a runner that turns the printer into an A4 PDF writer, set up from
// this fixture's fields, so tests choose orientation, margins, duplex or cancelling before calling
// print().
class PrintCommandTest : public EnvTest {
  protected:
    // Order matters: the clock is set before the window is built, and DatabaseSettings must
    // succeed before DbConnection is used for the inserts.
    void SetUp() override {
        SetNowForTesting(QDateTime(kToday, QTime(12, 0)));
        env.installTemplate();
        w = std::make_unique<MDITilmarvex>();
        WireMainWindow(*w);
        w->resize(1400, 900);
        w->show();
        ASSERT_TRUE(w->DatabaseSettings());
        SetDecimalSymbol(QLatin1Char('.'));
        DaysBack = 7;
        SqliteDb& db = DbConnection();
        Transaction tx(db);
        AddHardware(db, 6, {10, 20, 30});
        AddBlock(db, 4, QStringLiteral("Orchard"), 0, 1);
        AddProfile(db, 4, 401, 6, 0, QStringLiteral("1"), 150, 110);
        // Nine days, counted inclusively from eight days back, times eight readings a day (every 3
        // hours) gives 72 rows; the first value climbs from 30 at midnight to 33.5 at 21:00, so
        // the lines are not flat.
        for (QDate d = kToday.addDays(-8); d <= kToday; d = d.addDays(1))
            for (int h = 0; h < 24; h += 3)
                AddReading(db, 401, d, QTime(h, 0), {30.0 + h / 6.0, 31, 32});
        tx.commit();
        // Drops messages raised while setting up, so the first shown() in a test starts empty.
        TakeShownMessages();
        // Counts every dialog; returning false stands for Cancel. Otherwise it writes to pdf with
        // the fixture's current orientation, margins (in millimetres) and duplex, always in
        // colour.
        PrintCommand::SetDialogRunner([this](QPrinter& p, QWidget*) {
            ++dialogs;
            if (!accept) return false;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setPageSize(QPageSize(QPageSize::A4));
            p.setPageOrientation(orientation);
            p.setPageMargins(margins, QPageLayout::Millimeter);
            p.setColorMode(QPrinter::Color);
            p.setDuplex(duplex);
            return true;
        });
    }
    // The dialog runner captures this fixture, so both static hooks are cleared before the fixture
    // goes away; otherwise a later test would call into a destroyed object.
    void TearDown() override {
        PrintCommand::SetDialogRunner(nullptr);
        PrintCommand::SetModesProbe(nullptr);
        UnloadAllChildWindows();
        QApplication::processEvents();
        if (w) w->close();
        TakeShownMessages();
    }
    void print() {
        // Removes the previous output, so checks on existence or size see only this print.
        QFile::remove(pdf);
        w->action(QStringLiteral("print"))->trigger();
    }
    // Returns null when no child named G4 opened; callers assert on that.
    frmGraphs* openGraph() {
        w->OpenGraphOfBlock(4);
        return qobject_cast<frmGraphs*>(FindChildWindow(QStringLiteral("G4")));
    }
    void activate(ChildWindow* child) {
        w->mdiArea()->setActiveSubWindow(SubWindowOf(child));
        ASSERT_EQ(w->mdiArea()->activeSubWindow(), SubWindowOf(child));
    }
    // The texts shown since the last call.
    QStringList shown() {
        // Each message as "title|text"; taking them also clears them.
        QStringList texts;
        for (const UserMessage& m : TakeShownMessages())
            texts << m.title + QLatin1Char('|') + m.text;
        return texts;
    }

    // The boxes of the legend's entries among the printed words, in the
    // order of texts: the legend is the last part of the chart, from the
    // line of its first entry that has two words down.
    static std::vector<QRectF> legendBoxes(std::vector<PdfWord> words, const QStringList& texts) {
        // NFKC folds compatibility forms (such as ligatures) that the PDF text may hold, so words
        // compare equal to the chart's own names.
        for (PdfWord& word : words) word.text = word.text.normalized(QString::NormalizationForm_KC);
        // The line's top comes from the first text with at least two words, matched as two
        // consecutive words; the loop stops after that text even if no match is found. Top then
        // stays -1, and no boxes are returned.
        double top = -1;
        for (const QString& t : texts) {
            const QStringList parts = t.split(QLatin1Char(' '));
            if (parts.size() < 2) continue;
            for (size_t i = 0; top < 0 && i + 1 < words.size(); ++i)
                if (words[i].text == parts[0] && words[i + 1].text == parts[1])
                    top = words[i].box.top();
            break;
        }
        std::vector<PdfWord> legend;
        // Keeps words from 1 pt above that line downward, assuming the legend comes last in
        // reading order.
        for (const PdfWord& word : words)
            if (top >= 0 && word.box.top() >= top - 1) legend.push_back(word);
        // Entries along each line, the longest entry that matches first.
        QStringList byLength = texts;
        // Longest first, so for texts "X 1" and "X 1 avg" the words X, 1, avg go to the longer
        // entry rather than leaving "avg" unmatched. Equal lengths keep no set order.
        std::sort(byLength.begin(), byLength.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        std::map<QString, QRectF> found;
        for (size_t i = 0; i < legend.size();) {
            bool matched = false;
            for (const QString& t : byLength) {
                const QStringList parts = t.split(QLatin1Char(' '));
                // An entry with more words than remain cannot match here.
                if (i + size_t(parts.size()) > legend.size()) continue;
                QRectF box = legend[i].box;
                bool same = true;
                for (int k = 0; same && k < parts.size(); ++k) {
                    const PdfWord& word = legend[i + size_t(k)];
                    // Every word must equal its part and sit within 1 pt of the first word's top,
                    // so an entry never spans two lines.
                    same = word.text == parts[k] && std::abs(word.box.top() - box.top()) < 1;
                    box = box.united(word.box);
                }
                // Each entry is claimed once; a repeated match tries the next text instead.
                if (!same || found.count(t)) continue;
                found[t] = box;
                i += size_t(parts.size());
                matched = true;
                break;
            }
            // A word no entry starts with is skipped on its own.
            if (!matched) ++i;
        }
        // Boxes follow the order of texts; entries never found are left out, so callers compare
        // the count.
        std::vector<QRectF> boxes;
        for (const QString& t : texts)
            if (found.count(t)) boxes.push_back(found[t]);
        return boxes;
    }

    std::unique_ptr<MDITilmarvex> w;
    // Written inside the test environment, replaced by each print().
    QString pdf = env.path(QStringLiteral("printed.pdf"));
    int dialogs = 0;
    // Set to false to make the dialog runner act as Cancel.
    bool accept = true;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;  // millimetres
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
};

}  // namespace

// The expected rectangles start 567 twips in and are the page width less 1500 twips wide. They are
// square on portrait pages, otherwise the page height less 1500. For example, A4 landscape is
// 16838 − 1500 = 15338 by 11906 − 1500 = 10406, and a 12000 square gives 10500 by 10500.
TEST(GraphPrintRect, TakesTheWidthLessMarginsAndASquareOnPortraitPages) {
    const struct {
        int width, height;
        QRect rect;
    } cases[] = {
        {11906, 16838, {567, 567, 10406, 10406}},  // A4 portrait
        {16838, 11906, {567, 567, 15338, 10406}},  // A4 landscape
        {12000, 12000, {567, 567, 10500, 10500}},  // square: landscape rule
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphPrintRectTwips(c.width, c.height), c.rect) << c.width;
}

// When colour is not offered, Color becomes GrayScale and the colour line is collected; a
// GrayScale request collects nothing. A duplex mode outside a non-empty offered list becomes
// DuplexNone and adds the duplex line after any colour line. An empty list leaves duplex
// untouched.
TEST(PrinterModes, RefusedModesAreReplacedAndCollected) {
    using P = QPrinter;
    const QString colour = "Setting printer to colour...\r\n";
    const QString duplex = "Setting duplex property of printer...\r\n";
    const struct {
        P::ColorMode colour;
        P::DuplexMode duplex;
        PrinterModes offered;
        P::ColorMode colourAfter;
        P::DuplexMode duplexAfter;
        QString collected;
    } cases[] = {
        {P::Color, P::DuplexNone, {true, {}}, P::Color, P::DuplexNone, ""},
        {P::Color, P::DuplexNone, {false, {}}, P::GrayScale, P::DuplexNone, colour},
        {P::GrayScale, P::DuplexNone, {false, {}}, P::GrayScale, P::DuplexNone, ""},
        {P::Color, P::DuplexLongSide, {true, {P::DuplexNone}}, P::Color, P::DuplexNone, duplex},
        {P::Color,
         P::DuplexShortSide,
         {false, {P::DuplexNone, P::DuplexLongSide}},
         P::GrayScale,
         P::DuplexNone,
         colour + duplex},
        {P::Color,
         P::DuplexLongSide,
         {true, {P::DuplexNone, P::DuplexLongSide}},
         P::Color,
         P::DuplexLongSide,
         ""},
        {P::Color, P::DuplexAuto, {true, {}}, P::Color, P::DuplexAuto, ""},  // nothing known
    };
    for (const auto& c : cases) {
        const CheckedModes checked = CheckPrinterModes(c.colour, c.duplex, c.offered);
        EXPECT_EQ(checked.colour, c.colourAfter) << c.collected.toStdString();
        EXPECT_EQ(checked.duplex, c.duplexAfter) << c.collected.toStdString();
        EXPECT_EQ(checked.collected, c.collected);
    }
}

// Both with no child window and with the child opened by the "prec" button, print shows the
// refusal without ever reaching the dialog or writing a file.
TEST_F(PrintCommandTest, PrintIsRefusedOutsideGraphAndReportWindows) {
    EXPECT_TRUE(w->action(QStringLiteral("print"))->isEnabled());
    const QString refusal = QStringLiteral(
        "No graph window selected!|You can only print from the Graph and Report windows!");
    print();  // no child window
    EXPECT_EQ(shown(), QStringList{refusal});
    w->Toolbar1_ButtonClick(QStringLiteral("prec"));
    activate(FindChildWindow(QStringLiteral("Percep")));
    print();
    EXPECT_EQ(shown(), QStringList{refusal});
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// The dialog ran once; cancelling shows no message and writes no file.
TEST_F(PrintCommandTest, CancellingTheDialogPrintsNothing) {
    frmGraphs* g = openGraph();
    ASSERT_NE(g, nullptr);
    accept = false;
    print();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(PrintCommandTest, GraphPagesHoldTheChartWithItsLegendAtItsPlace) {
    frmGraphs* g = openGraph();
    ASSERT_NE(g, nullptr);
    // Works on the second tab's chart.
    g->GraphTab->setCurrentIndex(1);
    QApplication::processEvents();
    QcpChart* chart = g->currentChart();
    // The legend is hidden on screen, yet the page must carry it; the last check in the loop
    // requires it to stay hidden afterwards.
    chart->setLegendVisible(false);
    ASSERT_GT(chart->seriesCount(), 0);
    // Every entry of the legend, as the chart names its lines.
    QStringList legendTexts;
    for (int i = 0; i < chart->legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(i)))
            legendTexts << item->plottable()->name();
    // Several entries give the column check below something to compare.
    ASSERT_GE(legendTexts.size(), 4);
    // Printing must not pass through the clipboard: this text must survive every print.
    QApplication::clipboard()->setText(QStringLiteral("the user's own"));

    // The chart stands 567 twips (1 cm) from the paper's top and left edges,
    // whatever margins the printer keeps: 10406 twips square on A4 portrait,
    // 15338 by 10406 on A4 landscape.
    const struct {
        QPageLayout::Orientation orientation;
        QMarginsF margins;
        double widthPt, heightPt;
    } cases[] = {
        {QPageLayout::Portrait, {}, 10406 / 20.0, 10406 / 20.0},
        {QPageLayout::Landscape, {}, 15338 / 20.0, 10406 / 20.0},
        {QPageLayout::Portrait, {3.5, 3.5, 3.5, 3.5}, 10406 / 20.0, 10406 / 20.0},
        {QPageLayout::Landscape, {6.35, 3.5, 6.35, 12.7}, 15338 / 20.0, 10406 / 20.0},
    };
    // Filled by the zero-margin case of each orientation. These come before the margined ones in
    // cases, which compare against them.
    std::map<int, std::vector<PdfWord>> unmargined;  // by orientation
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("orientation %1, left margin %2 mm")
                         .arg(c.orientation)
                         .arg(c.margins.left())
                         .toStdString());
        orientation = c.orientation;
        margins = c.margins;
        print();
        EXPECT_TRUE(shown().isEmpty());
        QSizeF page;
        const std::vector<PdfWord> words = PdfWords(pdf, &page);
        ASSERT_FALSE(words.empty());
        // Every word lies inside the chart's rectangle, and the chart fills it.
        const QRectF chartRect(567 / 20.0, 567 / 20.0, c.widthPt, c.heightPt);
        QRectF used;
        for (const PdfWord& word : words) {
            // A 1 pt tolerance allows for glyph boxes that overhang the rectangle slightly.
            EXPECT_TRUE(chartRect.adjusted(-1, -1, 1, 1).contains(word.box))
                << word.text.toStdString();
            used = used.united(word.box);
        }
        // The words together must spread over more than 85% of the rectangle each way.
        EXPECT_GT(used.width(), c.widthPt * 0.85);
        EXPECT_GT(used.height(), c.heightPt * 0.85);
        // The printer's margins move nothing.
        if (c.margins.isNull()) {
            unmargined[c.orientation] = words;
        } else {
            const std::vector<PdfWord>& same = unmargined[c.orientation];
            ASSERT_EQ(words.size(), same.size());
            for (size_t i = 0; i < words.size(); ++i) {
                EXPECT_EQ(words[i].text, same[i].text);
                EXPECT_NEAR(words[i].box.left(), same[i].box.left(), 0.5);
                EXPECT_NEAR(words[i].box.top(), same[i].box.top(), 0.5);
            }
        }
        // The legend prints whole: every entry once, and each entry's text
        // ends before the next column begins (its spacing, then the icons).
        const std::vector<QRectF> boxes = legendBoxes(words, legendTexts);
        ASSERT_EQ(boxes.size(), size_t(legendTexts.size()));
        // The legend's icon width, icon-text padding, column spacing and item margins are in
        // printer pixels; ×72/dpi turns them into points. For example, 60 px at 1200 dpi is 3.6
        // pt.
        const double dpi = MainPrintCommand(*w)->printer().logicalDpiX();
        const QMargins item = chart->legend->item(0)->margins();
        const double gap = (chart->legend->iconSize().width() + chart->legend->iconTextPadding() +
                            chart->legend->columnSpacing() + item.left() + item.right()) *
                           72.0 / dpi;
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_LE(boxes[i].right(), chartRect.right()) << legendTexts[int(i)].toStdString();
            // Only boxes starting more than 1 pt to the right are compared; each must begin at
            // least gap after this entry's text ends, with 0.5 pt to spare.
            for (const QRectF& next : boxes)
                if (next.left() > boxes[i].left() + 1)
                    EXPECT_LE(boxes[i].right() + gap, next.left() + 0.5)
                        << legendTexts[int(i)].toStdString();
        }
        EXPECT_FALSE(chart->legendVisible());
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's own"));
}

// Every tab of the graph window prints a non-empty PDF with no message. The report window then
// prints text that includes its heading and the block's name.
TEST_F(PrintCommandTest, EveryGraphTabAndTheReportPrint) {
    frmGraphs* g = openGraph();
    ASSERT_NE(g, nullptr);
    for (int tab = 0; tab < g->GraphTab->count(); ++tab) {
        g->GraphTab->setCurrentIndex(tab);
        QApplication::processEvents();
        print();
        EXPECT_TRUE(shown().isEmpty()) << tab;
        EXPECT_GT(QFileInfo(pdf).size(), 0) << tab;
    }
    w->Toolbar1_ButtonClick(QStringLiteral("report"));
    auto* report = qobject_cast<frmReport*>(FindChildWindow(QStringLiteral("Report")));
    ASSERT_NE(report, nullptr);
    activate(report);
    print();
    EXPECT_TRUE(shown().isEmpty());
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("[Blocks to irrigate]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Orchard")));
}

// The probe fakes what the printer offers. Without colour, one box appears (the head, the
// collected line and a closing CRLF), yet the PDF is still written and the printer is left in
// GrayScale. With the chosen duplex offered, nothing is shown.
TEST_F(PrintCommandTest, RefusedModesAreCollectedAndThePagePrintsAllTheSame) {
    frmGraphs* g = openGraph();
    ASSERT_NE(g, nullptr);
    const QString head = QStringLiteral(
        "Tilmarvex|There was an error when setting up the printer!\r\nCollected Error Info:\r\n");
    const struct {
        bool colour;
        QList<QPrinter::DuplexMode> offered;
        QPrinter::DuplexMode chosen;
        QString collected;
    } cases[] = {
        {false, {}, QPrinter::DuplexNone, "Setting printer to colour...\r\n"},
        {true, {QPrinter::DuplexNone}, QPrinter::DuplexNone, ""},
    };
    for (const auto& c : cases) {
        // Captures c by reference, valid only during this iteration; TearDown clears the probe.
        PrintCommand::SetModesProbe([&c](const QPrinter&) {
            PrinterModes m;
            m.colour = c.colour;
            m.duplex = c.offered;
            return m;
        });
        // Becomes the duplex the dialog runner sets, before the modes are checked.
        duplex = c.chosen;
        print();
        const QStringList expected =
            c.collected.isEmpty() ? QStringList() : QStringList{head + c.collected + "\r\n"};
        EXPECT_EQ(shown().join("#").toStdString(), expected.join("#").toStdString());
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        QPrinter& printer = MainPrintCommand(*w)->printer();
        EXPECT_EQ(printer.colorMode(), c.colour ? QPrinter::Color : QPrinter::GrayScale);
    }
}

// A right button release on the main window opens the popup (it returns true). Its copy action
// must then put an image on the clipboard, which was cleared first so no earlier image can pass.
TEST_F(PrintCommandTest, TheCopyPopupCopiesTheGraphAsAPicture) {
    frmGraphs* g = openGraph();
    ASSERT_NE(g, nullptr);
    activate(g);
    QApplication::clipboard()->clear();
    EXPECT_TRUE(w->MDIForm_MouseUp(Qt::RightButton, QPoint(10, 10)));
    w->action(QStringLiteral("mnuRightMouseCopy"))->trigger();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}
