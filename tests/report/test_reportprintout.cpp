/*
 * Prints the report form to a PDF file through a QPrinter and checks the text and word positions
 * read back from it. The fixture adds one block named North, and each test adds profiles whose Sum
 * percentage is fixed by a single reading. A test then opens the form, prints, and compares the
 * extracted lines or word boxes. Every print writes the same file, so word boxes read right after
 * a print belong to that print. The tests cover the three sections, empty sections, Root mode,
 * page breaks, paper sizes and the alignment of rows under headings in every language.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QRadioButton>

#include "clock.h"
#include "formregistry.h"
#include "frmreport.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "pdftext.h"
#include "reportfixture.h"
#include "reportgrid.h"
#include "reportprint.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using namespace reporttest;
using tilmtest::PdfWord;
using tilmtest::PdfWords;

namespace {

// The papers the printout is tried on.
struct Paper {
    const char* name;
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
};
const Paper kPapers[] = {{"A4 portrait", QPageSize::A4, QPageLayout::Portrait},
                         {"A4 landscape", QPageSize::A4, QPageLayout::Landscape},
                         {"Letter portrait", QPageSize::Letter, QPageLayout::Portrait},
                         {"Letter landscape", QPageSize::Letter, QPageLayout::Landscape},
                         {"A5 portrait", QPageSize::A5, QPageLayout::Portrait}};

// Profiles whose Sum depletion is 100 - their one reading (URAW 100, LRAW 0).
class ReportPrintoutTest : public ReportFileTest {
  protected:
    void SetUp() override {
        ReportFileTest::SetUp();
        addBlock(DbConnection(), 1, QStringLiteral("North"), 5, 1);
    }
    // With URAW 100 and LRAW 0, a reading of 100 - sumPct gives exactly sumPct. For 120 the
    // reading is -20, and (100 + 20) / 100 is 120 %. rootLraw only moves the Root lower line.
    void addPercent(qint64 id, double sumPct, double rootLraw = 0) {
        SqliteDb& db = DbConnection();
        ProfileSetup p;
        p.id = id;
        p.hardware = 30;
        p.uraw = 100;
        p.lraw = 0;
        p.rootLraw = rootLraw;
        addProfile(db, p, 1);
        addReading(db, id, {"2024-10-14", "10:00:00", {100 - sumPct}});
    }
    frmReport* open() { return openReport(); }
    QStringList print(frmReport* w, QPageSize::PageSizeId paper = QPageSize::A4,
                      QPageLayout::Orientation orientation = QPageLayout::Landscape) {
        // Page size and orientation are set before PrintReport, so the layout is made for this
        // paper. The PDF output lets the text and word boxes be extracted afterwards.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(paper));
        printer.setPageOrientation(orientation);  // landscape as the print command proposes
        EXPECT_TRUE(w->PrintReport(&printer));
        return tilmtest::PdfPages(pdf, true);
    }
    // The lines of the pages that hold something, trimmed, blanks squeezed.
    static QStringList lines(const QStringList& pages) {
        // KC normalisation folds compatibility forms such as ligatures, and simplified squeezes
        // the runs of blanks left by the tab stops, so lines compare with plain strings.
        QStringList out;
        for (const QString& page : pages)
            for (const QString& l : page.split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty())
                    out << l.normalized(QString::NormalizationForm_KC).simplified();
        return out;
    }
    static int indexOf(const QStringList& lines, const QString& start) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start)) return i;
        return -1;
    }

    const QString pdf = env.path(QStringLiteral("report.pdf"));
};

}  // namespace

TEST_F(ReportPrintoutTest, RowsPrintInTheirSectionsUnderTheHeaders) {
    // 100 and 0 sit at the edges of the within-RAW section, 120 goes to the irrigate section and
    // -0.01 to above RAW.
    addPercent(101, 100);
    addPercent(102, -0.01);
    addPercent(103, 120);
    addPercent(104, 0);
    frmReport* w = open();
    // Block Name order is chosen first to show that printing switches the form to the Sum % order,
    // as the checks after the print confirm.
    w->optSort[1]->setChecked(true);  // Block Name order before printing
    const QStringList text = lines(print(w));
    const QStringList expected = {
        "[Blocks to irrigate]",
        "Block Name Profile # Sum % Root % U-Refill % L-Refill % Irr. Recom. Cultivar",
        "North 103 120",
        "[Blocks within acceptable RAW]",
        "Block Name",
        "North 101 100",
        "North 104 0",
        "[Blocks above RAW]",
        "Block Name",
        "North 102 -0.01"};
    ASSERT_EQ(text.size(), expected.size()) << text.join('\n').toStdString();
    // Only prefixes are compared, and the header is checked in full only in the first section.
    for (int i = 0; i < text.size(); ++i)
        EXPECT_TRUE(text[i].startsWith(expected[i])) << text[i].toStdString();
    // No section is empty here, so the empty-section text must not appear anywhere.
    EXPECT_FALSE(text.join('\n').contains(EmptySectionText()));
    // The Report tab now shows the Sum % order.
    EXPECT_TRUE(w->optSort[0]->isChecked());
    EXPECT_EQ(w->rows().front().ProfileID, 103);
}

TEST_F(ReportPrintoutTest, EmptySectionsSayNothingFallsWithinThem) {
    frmReport* w = open();
    const QStringList text = lines(print(w));
    // With no profiles, each section prints its title, its header and the empty-section text: nine
    // lines in all.
    ASSERT_EQ(text.size(), 9) << text.join('\n').toStdString();
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(text[3 * s], SectionTitle(s + 1));
        EXPECT_TRUE(text[3 * s + 1].startsWith("Block Name"));
        EXPECT_EQ(text[3 * s + 2], EmptySectionText());
    }
}

TEST_F(ReportPrintoutTest, RootModeSortsAndRecommendsByRoot) {
    // Sum 30 % and 10 %; their Root lines make Root 37.5 % and 50 %: the
    // Root order is the reverse of the Sum order.
    addPercent(201, 30, 20);
    // Profile 202 has the smaller Sum % but the larger Root %, so in Root order it must print just
    // above 201.
    addPercent(202, 10, 80);
    // A stored value of 1 selects Root mode when the form opens, which also selects the Root %
    // sort option.
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("ReportOnWhat"),
                QStringLiteral("1"));
    frmReport* w = open();
    ASSERT_EQ(w->reportMode(), kReportOnRoot);
    const QStringList text = lines(print(w));
    const int first = indexOf(text, "North 202"), second = indexOf(text, "North 201");
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(w->optSort[5]->isChecked());
    // Each row's two recommendations differ, so finding the Root one between blanks shows that the
    // printed column follows the mode.
    for (const ReportRow& r : w->rows()) {
        ASSERT_NE(r.RootRec, r.SumRec);
        const QString line = text[indexOf(text, QStringLiteral("North %1").arg(r.ProfileID))];
        EXPECT_TRUE(line.contains(QStringLiteral(" %1 ").arg(r.RootRec))) << line.toStdString();
    }
}

TEST_F(ReportPrintoutTest, LongReportsRunOverPagesWithTheHeaderOnEach) {
    {
        // One transaction holds the 130 inserts. The percentages fall from 99 in half points down
        // to 34.5, all in the within-RAW section.
        Transaction t(DbConnection());
        for (int i = 0; i < 130; ++i) addPercent(1000 + i, 99 - i * 0.5);
        t.commit();
    }
    frmReport* w = open();
    const QStringList pages = print(w);
    ASSERT_GE(pages.size(), 3);
    int rows = 0;
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains("Block Name")) << page.left(200).toStdString();
        // Every row's block is North, so counting that word over all pages must give 130: each row
        // printed once and none lost at a page break.
        rows += int(page.count(QStringLiteral("North")));
    }
    EXPECT_EQ(rows, 130);
}

TEST_F(ReportPrintoutTest, EveryColumnPrintsWholeOnEveryPaper) {
    // A second block with a longer name and a named cultivar makes a wider row than the fixture's;
    // profile 202 sits in that block.
    addCultivar(DbConnection(), 6, QStringLiteral("Chardonnay Clone 95"), {{"2024-07-01", 20, 50}});
    addBlock(DbConnection(), 2, QStringLiteral("Riverside Top"), 6, 1);
    addPercent(101, 55.5);
    ProfileSetup p;
    p.id = 202;
    p.hardware = 30;
    p.uraw = 100;
    addProfile(DbConnection(), p, 2);
    addReading(DbConnection(), 202, {"2024-10-14", "10:00:00", {12.25}});
    frmReport* w = open();
    const ReportRow* far = nullptr;
    for (const ReportRow& r : w->rows())
        if (r.ProfileID == 202) far = &r;
    ASSERT_NE(far, nullptr);

    for (const Paper& paper : kPapers) {
        SCOPED_TRACE(paper.name);
        const QStringList text = lines(print(w, paper.paper, paper.orientation));
        // The header and the row each on one line, every column whole.
        const int header = indexOf(text, "Block Name");
        ASSERT_GE(header, 0) << text.join('\n').toStdString();
        // The whole header must fit on one line even on A5 portrait, so the type size is chosen to
        // make it fit.
        EXPECT_EQ(text[header].toStdString(),
                  "Block Name Profile # Sum % Root % U-Refill % L-Refill % Irr. Recom. Cultivar");
        const int row = indexOf(text, "Riverside Top 202");
        ASSERT_GE(row, 0) << text.join('\n').toStdString();
        // The row must end with its recommendation and the full cultivar name, so nothing was cut
        // or wrapped.
        EXPECT_TRUE(text[row].endsWith(QStringLiteral(" %1 Chardonnay Clone 95").arg(far->SumRec)))
            << text[row].toStdString();
        // Nothing passes the page's right edge, less its margin.
        QSizeF page;
        const std::vector<PdfWord> words = PdfWords(pdf, &page);
        ASSERT_FALSE(words.empty());
        // PDF units are points, so the 20 mm right margin is 20 / 25.4 x 72, about 56.7 points,
        // with half a point of slack.
        for (const PdfWord& word : words)
            EXPECT_LE(word.box.right(), page.width() - 20 / 25.4 * 72 + 0.5)
                << word.text.toStdString();
    }
}

// In every language and on the usual papers the headings start on one line,
// each at its column, and a row's values stand under their headings.
TEST_F(ReportPrintoutTest, RowsStayUnderTheirHeadingsInEveryLanguage) {
    // Its destructor sets English back even when an ASSERT leaves the test early.
    struct LanguageScope {
        ~LanguageScope() { SetCurrentLanguage(kLangEnglish); }
    } restore;
    addPercent(202, 55.5);
    frmReport* w = open();
    for (const int language : SupportedLanguageIds()) {
        SetCurrentLanguage(language);
        for (const Paper& paper : kPapers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(language).arg(paper.name).toStdString());
            print(w, paper.paper, paper.orientation);
            std::vector<PdfWord> words = PdfWords(pdf);
            for (PdfWord& word : words)
                word.text = word.text.normalized(QString::NormalizationForm_KC);
            // The topmost (or leftmost) word with a text.
            const auto find = [&words](const QString& text, bool leftmost) {
                std::optional<QRectF> best;
                for (const PdfWord& word : words)
                    if (word.text == text && (!best || (leftmost ? word.box.left() < best->left()
                                                                 : word.box.top() < best->top())))
                        best = word.box;
                return best;
            };
            // The first word of each heading, in the first header.
            std::vector<QRectF> headings;
            for (const TabItem& h : ReportHeaderItems(11)) {
                const auto box = find(h.text.section(QLatin1Char(' '), 0, 0), false);
                ASSERT_TRUE(box) << h.text.toStdString();
                headings.push_back(*box);
            }
            // The first words of all headings stand within half a point of one height, so no
            // heading starts on a lower line.
            for (const QRectF& h : headings) EXPECT_NEAR(h.top(), headings.front().top(), 0.5);
            // The row: its block name under the first heading, its profile
            // number under the second, its Sum % under the third (columns
            // are counted in the bold type for the headings, so a value may
            // start up to a character left of its heading).
            const QStringList cells{QStringLiteral("North"), QStringLiteral("202"),
                                    QStringLiteral("55") + DecimalSymbol() + QStringLiteral("5")};
            // Each value must lie below the header, start no more than 8 points left of its
            // heading, and end before the next heading begins. The Sum % cell uses the current
            // language's decimal symbol.
            for (int i = 0; i < cells.size(); ++i) {
                const auto cell = find(cells[i], true);
                ASSERT_TRUE(cell) << cells[i].toStdString();
                EXPECT_GT(cell->top(), headings.front().top() + 1);
                EXPECT_GE(cell->left(), headings[size_t(i)].left() - 8);
                EXPECT_LT(cell->right(), headings[size_t(i) + 1].left());
            }
        }
    }
}
