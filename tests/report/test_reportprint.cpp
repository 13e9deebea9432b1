#include <gtest/gtest.h>

#include <cmath>

#include "mlstrings.h"
#include "recordingprintsurface.h"
#include "reportgrid.h"
#include "reportprint.h"
#include "testenv.h"

using namespace tilm;

namespace {

// Millimetres: a page on which the header and row lines print in 12 points.
constexpr double kWidePage = 320;

ReportRow row(qint64 id, double sum, double root = 0) {
    ReportRow r;
    r.ProfileID = id;
    r.BlockDesc = QStringLiteral("Block %1").arg(id);
    r.CultivarDesc = QStringLiteral("Vines");
    r.SumPct = sum;
    r.RootPct = root;
    r.Full = 20;
    r.Refill = 50;
    r.SumRec = QStringLiteral("S%1").arg(id);
    r.RootRec = QStringLiteral("R%1").arg(id);
    return r;
}

// The drawn lines as the reader sees them: the texts that share a line
// joined by "|", one entry per line.
QStringList lines(const RecordingPrintSurface& s) {
    QStringList out;
    int page = 0;
    double y = -1;
    for (const auto& t : s.texts) {
        if (t.page == page && t.y == y) {
            out.last() += QLatin1Char('|') + t.text.trimmed();
        } else {
            out << t.text.trimmed();
            page = t.page;
            y = t.y;
        }
    }
    return out;
}

QStringList printed(const ReportRows& rows, int mode = 0) {
    RecordingPrintSurface s;
    PrintJob job;
    EXPECT_TRUE(PrintReportDocument(job, s, rows, mode));
    EXPECT_EQ(s.ends, 1);
    QStringList out;
    for (const QString& l : lines(s))
        out << (l.startsWith(QStringLiteral("Block Name")) ? QStringLiteral("header")
                : l == EmptySectionText()                  ? QStringLiteral("empty")
                                                           : l.section(QLatin1Char('|'), 0, 0));
    return out;
}

}  // namespace

TEST(NextWord, TakesTheWordAndTheBlanksAfterIt) {
    const struct {
        QString text;
        int start;
        QString word;
    } cases[] = {
        {"ab  cd", 1, "ab  "}, {"ab  cd", 5, "cd"}, {"ab  cd", 7, ""}, {"ab  cd", 3, "  "},
        {"", 1, ""},           {"word", 2, "ord"},  {"a b", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextWord(c.text, c.start), c.word) << c.text.toStdString() << c.start;
}

TEST(ReportPrint, ColumnsCountAverageCharactersFromTheLeftEdge) {
    RecordingPrintSurface s;
    PrintJob job;
    ASSERT_TRUE(job.BeginPrintJob(s));
    EXPECT_DOUBLE_EQ(job.columnX(1), 0);
    EXPECT_DOUBLE_EQ(job.columnX(11), 25);
    job.SetPrintFontSize(15);
    EXPECT_DOUBLE_EQ(job.columnX(11), 31.25);
    // An item whose column the line has passed goes to that column of the next line.
    job.SetPrintFontSize(12);
    job.PrintTabbed({{12, QString(20, QLatin1Char('x'))}, {20, "next"}, {40, "same"}});
    ASSERT_EQ(s.texts.size(), 3u);
    EXPECT_DOUBLE_EQ(s.texts[0].x, 27.5);
    EXPECT_DOUBLE_EQ(s.texts[1].x, 47.5);
    EXPECT_DOUBLE_EQ(s.texts[1].y, s.texts[0].y + 5);
    EXPECT_DOUBLE_EQ(s.texts[2].y, s.texts[1].y);
}

TEST(ReportPrint, ParagraphsWrapBetweenTheMarginsAndBreakAtTheBottom) {
    RecordingPrintSurface s;  // 170 mm between the margins: 68 characters
    PrintJob job;
    ASSERT_TRUE(job.BeginPrintJob(s));
    const QString word = QString(30, QLatin1Char('w')) + QLatin1Char(' ');
    job.PrintParagraph(word + word + word);
    ASSERT_EQ(lines(s), (QStringList{word.repeated(2).trimmed(), word.trimmed()}));
    EXPECT_DOUBLE_EQ(s.texts[0].x, 20);
    EXPECT_DOUBLE_EQ(s.texts[0].y, 20);
    EXPECT_DOUBLE_EQ(s.texts[1].y, 25);
    EXPECT_DOUBLE_EQ(job.state().y, 35);  // the paragraph's blank line

    // A word alone wider than the line is preceded by an empty line.
    s.texts.clear();
    job.PrintParagraph(QString(80, QLatin1Char('l')));
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_DOUBLE_EQ(s.texts[0].y, 40);

    // Lines go to a new page when they would pass the bottom margin; lines
    // stand at 20, 25, 30, ... mm.
    struct Case {
        double pageHeight;
        int linesBefore;
        int page;
        double y;
    } cases[] = {{297, 50, 1, 270}, {297, 51, 2, 20}, {295, 50, 1, 270}, {294.5, 50, 2, 20}};
    for (const Case& c : cases) {
        RecordingPrintSurface t;
        t.height = c.pageHeight;
        PrintJob j;
        ASSERT_TRUE(j.BeginPrintJob(t));
        for (int i = 0; i < c.linesBefore; ++i) j.PrintAligned(QString(), 0);
        j.PrintParagraph("word");
        ASSERT_EQ(t.texts.size(), 1u);
        EXPECT_EQ(t.texts[0].page, c.page) << c.pageHeight << " " << c.linesBefore;
        EXPECT_DOUBLE_EQ(t.texts[0].y, c.y) << c.pageHeight << " " << c.linesBefore;
        EXPECT_DOUBLE_EQ(t.texts[0].x, 20);
    }
}

TEST(ReportPrint, EndingTwiceEndsOnce) {
    RecordingPrintSurface s;
    PrintJob job;
    ASSERT_TRUE(job.BeginPrintJob(s));
    job.EndPrintJob();
    job.EndPrintJob();
    job.PrintParagraph("after the end");
    EXPECT_EQ(s.ends, 1);
    EXPECT_TRUE(s.texts.empty());

    RecordingPrintSurface refused;
    refused.refuseBegin = true;
    EXPECT_FALSE(PrintReportDocument(job, refused, {row(1, 50)}, 0));
    EXPECT_EQ(refused.ends, 0);
}

TEST(ReportPrint, RowsLandInTheirSections) {
    const QString t1 = SectionTitle(1), t2 = SectionTitle(2), t3 = SectionTitle(3);
    const struct {
        const char* name;
        ReportRows rows;
        QStringList lines;
    } cases[] = {
        {"no rows", {}, {t1, "header", "empty", t2, "header", "empty", t3, "header", "empty"}},
        {"each section",
         {row(1, 120), row(2, 100), row(3, 0), row(4, -0.01)},
         {t1, "header", "Block 1", t2, "header", "Block 2", "Block 3", t3, "header", "Block 4"}},
        {"only negative",
         {row(1, -5), row(2, -6)},
         {t1, "header", "empty", t2, "header", "empty", t3, "header", "Block 1", "Block 2"}},
        {"only above 100",
         {row(1, 150)},
         {t1, "header", "Block 1", t2, "header", "empty", t3, "header", "empty"}},
        {"only within",
         {row(1, 50)},
         {t1, "header", "empty", t2, "header", "Block 1", t3, "header", "empty"}},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(c.rows), c.lines) << c.name;

    // No rows: one more blank line after section 2's empty text; none when
    // negative rows follow.
    RecordingPrintSurface s;
    s.width = kWidePage;
    PrintJob job;
    PrintReportDocument(job, s, {}, 0);
    double y2 = 0, y3 = 0;
    for (const auto& t : s.texts) {
        if (t.text == t2) y2 = t.y;
        if (t.text == t3) y3 = t.y;
    }
    // title 15 pt (6.25) + blank (6.25), header 5, empty 5 + blank 5, blank 5, blank 6.25
    EXPECT_DOUBLE_EQ(y3 - y2, 6.25 + 6.25 + 5 + 10 + 5 + 6.25);
}

TEST(ReportPrint, RowLinesInSumAndRootModes) {
    ReportRow r = row(7, 40.5, 110);
    r.Full = -2;
    const QStringList sum = lines([&] {
        RecordingPrintSurface s;
        PrintJob job;
        PrintReportDocument(job, s, {r}, kReportOnSum);
        return s;
    }());
    EXPECT_TRUE(sum.contains("Block 7|7|40.5|110|-2|50|S7|Vines")) << sum.join("\n").toStdString();
    // Root mode: the row is in section 1 and recommends the Root amount.
    RecordingPrintSurface s;
    PrintJob job;
    PrintReportDocument(job, s, {r}, kReportOnRoot);
    const QStringList root = lines(s);
    ASSERT_GE(root.size(), 3);
    EXPECT_EQ(root[2], "Block 7|7|40.5|110|-2|50|R7|Vines");
    // Numbers carry the place of their sign and a trailing blank.
    bool found = false;
    for (const auto& t : s.texts)
        if (t.text == " 40.5 ") found = true;
    EXPECT_TRUE(found);
    for (const auto& t : s.texts) {
        if (t.text.startsWith("-2")) EXPECT_EQ(t.text, "-2 ");
    }
}

TEST(ReportPrint, LongReportsRepeatTheHeaderOnEveryPage) {
    ReportRows rows;
    for (int i = 0; i < 120; ++i) rows.push_back(row(i + 1, 90 - i * 0.5));
    RecordingPrintSurface s;
    s.width = kWidePage;
    PrintJob job;
    PrintReportDocument(job, s, rows, 0);
    ASSERT_GE(s.pages(), 3);
    for (int page = 2; page <= s.pages(); ++page) {
        const QStringList texts = s.textsOf(page);
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), "Block Name") << page;
    }
    // Nothing passes the bottom margin.
    for (const auto& t : s.texts)
        EXPECT_LE(t.y + 5 * t.points / 12.0, 277 + 1e-9) << t.text.toStdString();
    int printedRows = 0;
    for (const auto& t : s.texts)
        if (t.text.startsWith("Block ") && t.text != "Block Name") ++printedRows;
    EXPECT_EQ(printedRows, 120);
}

TEST(ReportPrint, TableLinesFitThePaperWidth) {
    // 2.5 mm a character at 12 points: the header line ends 260 mm from the
    // left edge, a row with a cultivar of n characters 265 + 2.5 n mm (at
    // 12 points; both scale with the size).
    const QString longCultivar =
        QStringLiteral("Chardonnay Clone 95 on Paulsen 1103 rootstock, lower terrace");
    const struct {
        double width;
        QString cultivar;
        int points;
    } cases[] = {
        {kWidePage, "Vines", 12},
        {297, "Vines", 11},      // A4 landscape
        {210, "Vines", 8},       // A4 portrait
        {148, "Vines", 5},       // A5 portrait: the header decides
        {210, longCultivar, 7},  // the cultivar wraps at its column
        {kWidePage, longCultivar, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 mm, %2").arg(c.width).arg(c.cultivar).toStdString());
        ReportRow r = row(7, 40.5);
        r.CultivarDesc = c.cultivar;
        RecordingPrintSurface s;
        s.width = c.width;
        PrintJob job;
        ASSERT_TRUE(job.BeginPrintJob(s));
        EXPECT_EQ(ReportTablePoints(job, {r}, kReportOnSum, 11), c.points);

        RecordingPrintSurface page;
        page.width = c.width;
        ASSERT_TRUE(PrintReportDocument(job, page, {r}, kReportOnSum));
        QString cultivar;
        for (const auto& t : page.texts) {
            EXPECT_LE(t.x + t.text.size() * 2.5 * t.points / 12.0, c.width - 20 + 1e-9)
                << t.text.toStdString();
            if (t.points == c.points && !t.bold && t.x >= 106 * 2.5 * c.points / 12.0 - 1e-9)
                cultivar += t.text;
        }
        EXPECT_EQ(cultivar.toStdString(), c.cultivar.toStdString());
    }
}

// A heading too wide for its column wraps inside it: every heading starts on
// the header's first line at its own column, none reaches into the next
// column, and the rows follow below the header's last line, in every
// language.
TEST(ReportPrint, HeadingsWrapInsideTheirColumns) {
    struct LanguageScope {
        ~LanguageScope() { SetCurrentLanguage(kLangEnglish); }
    } restore;
    for (const int language : SupportedLanguageIds()) {
        SetCurrentLanguage(language);
        for (const double width : {kWidePage, 297.0, 210.0}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 mm").arg(language).arg(width).toStdString());
            RecordingPrintSurface s;
            s.width = width;
            PrintJob job;
            ASSERT_TRUE(PrintReportDocument(job, s, {row(7, 140.5)}, kReportOnSum));
            const std::vector<TabItem> headings = ReportHeaderItems(11);
            std::vector<RecordingPrintSurface::Text> header;
            double rowY = -1;
            // The first section's header and its row.
            for (const auto& t : s.texts) {
                if (t.bold && t.points < 15) header.push_back(t);
                if (!t.bold && !header.empty()) {
                    rowY = t.y;
                    break;
                }
            }
            ASSERT_FALSE(header.empty());
            const double unit = 2.5 * header.front().points / 12.0;
            const double firstY = header.front().y;
            double lastY = firstY;
            for (size_t i = 0; i < headings.size(); ++i) {
                const double x = (headings[i].column - 1) * unit;
                const double end =
                    i + 1 < headings.size() ? (headings[i + 1].column - 1) * unit : width - 20;
                QString printed;
                bool onFirstLine = false;
                for (const auto& t : header) {
                    if (std::abs(t.x - x) > 1e-9) continue;
                    if (t.y == firstY) onFirstLine = true;
                    EXPECT_LE(t.x + t.text.trimmed().size() * unit, end + 1e-9)
                        << t.text.toStdString();
                    printed += t.text;
                    lastY = std::max(lastY, t.y);
                }
                EXPECT_TRUE(onFirstLine) << headings[i].text.toStdString();
                EXPECT_EQ(printed.simplified(), headings[i].text.simplified());
            }
            EXPECT_GT(rowY, lastY);
            if (language == kLangFrench) EXPECT_GT(lastY, firstY);  // "Recharge sup. %" wraps
        }
    }
}
