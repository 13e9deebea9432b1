/*
 * Lays out the irrigation report on a PrintSurface through PrintJob. PrintJob keeps a cursor in
 * millimetres, breaks pages at the bottom margin and replays a page-header callback on each new
 * page. Text goes out as wrapped paragraphs, as tabbed lines whose columns are counted in average
 * character widths, or as column blocks where each cell wraps within the room before the next
 * column. PrintReportDocument starts the job and picks one table size that fits the width. It then
 * prints the rows in three sections by percentage, gives each empty section a notice, and ends the
 * job.
 */
#include "reportprint.h"

#include <QRegularExpression>
#include <algorithm>

#include "mlstrings.h"
#include "modgen.h"
#include "reportgrid.h"

namespace tilm {

// start counts from 1. The result is the word at that position plus the blanks after it, so
// callers advance by its length; for example, "ab  cd" from 1 gives "ab  ", and from 5 gives "cd".
QString NextWord(const QString& text, int start) {
    const qsizetype from = qsizetype(start) - 1;
    if (from < 0 || from >= text.size()) return QString();
    qsizetype end = from;
    while (end < text.size() && text[end] != QLatin1Char(' ')) ++end;
    while (end < text.size() && text[end] == QLatin1Char(' ')) ++end;
    return text.mid(from, end - from);
}

bool PrintJob::BeginPrintJob(PrintSurface& surface) {
    // Resets all state to the State defaults, margins included, and drops any page header left by
    // the previous job.
    m_state = State{};
    m_pageHeader = nullptr;
    m_state.surface = &surface;
    if (!surface.begin()) {
        // After a failed begin there is no surface, so the font-size and bold setters do nothing.
        m_state.surface = nullptr;
        return false;
    }
    m_state.open = true;
    m_state.pages = 1;
    m_state.x = m_state.left;
    m_state.y = m_state.top;
    m_state.width = surface.pageWidth() - m_state.left - m_state.right;
    m_state.height = surface.pageHeight() - m_state.top - m_state.bottom;
    return true;
}

void PrintJob::SetPrintFontSize(int points) {
    if (m_state.surface) m_state.surface->setFontSize(points);
}

void PrintJob::SetPrintBold(bool bold) {
    if (m_state.surface) m_state.surface->setBold(bold);
}

double PrintJob::columnX(int column) const {
    // Columns count from 1 in average character widths of the current font; at 2.5 mm per
    // character, column 11 starts at 25 mm.
    return (column - 1) * m_state.surface->averageCharWidth();
}

void PrintJob::keepAboveBottom(int lines) {
    PrintSurface& s = *m_state.surface;
    // Lines that would pass the bottom margin start a new page, unless the
    // page is still empty (lines taller than the page go where they are).
    if (m_state.y + lines * s.lineHeight() > s.pageHeight() - m_state.bottom &&
        m_state.y > m_state.top + 1e-9)
        PrintNewPage();
}

void PrintJob::lineDone() {
    m_state.y += m_state.surface->lineHeight();
    m_state.x = 0;
}

void PrintJob::PrintNewPage() {
    if (!m_state.open) return;
    m_state.surface->newPage();
    ++m_state.pages;
    m_state.x = m_state.left;
    m_state.y = m_state.top;
    // m_inHeader stops the header from recursing when printing it fills a page and calls
    // PrintNewPage again.
    if (m_pageHeader && !m_inHeader) {
        m_inHeader = true;
        m_pageHeader();
        m_inHeader = false;
    }
}

void PrintJob::PrintAligned(const QString& text, int alignment) {
    if (!m_state.open) return;
    PrintSurface& s = *m_state.surface;
    keepAboveBottom();
    const double w = s.pageWidth() - m_state.left - m_state.right;
    if (alignment == 0)
        m_state.x = m_state.left;
    else if (alignment == 1)
        m_state.x = m_state.left + w - s.textWidth(text);
    else if (alignment == 2)
        m_state.x = m_state.left + (w - s.textWidth(text)) / 2;
    // An empty text still moves down one line, which is how blank lines are printed.
    if (!text.isEmpty()) s.drawText(m_state.x, m_state.y, text);
    lineDone();
}

void PrintJob::PrintParagraph(const QString& text) {
    if (!m_state.open) return;
    PrintSurface& s = *m_state.surface;
    m_state.width = s.pageWidth() - m_state.left - m_state.right;
    m_state.height = s.pageHeight() - m_state.top - m_state.bottom;
    const QString trimmed = text.trimmed();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n"));
    // Lines are split only at CR LF; a lone LF stays inside its line.
    const QStringList lines = trimmed.isEmpty() ? QStringList() : trimmed.split(lineBreak);
    for (const QString& line : lines) {
        m_state.x = m_state.left;
        int c = 1;
        QString built;
        for (;;) {
            const QString word = NextWord(line, c);
            c += int(word.size());
            // Words are added while the line stays strictly narrower than the width; the first
            // word that does not fit prints the line so far and starts the next one.
            if (s.textWidth(built + word) < m_state.width) {
                built += word;
            } else {
                PrintAligned(built, 0);
                built = word;
                m_state.x = m_state.left;
            }
            // c passes the line's end once its last word is taken. An empty line gives an empty
            // word and prints as one blank line.
            if (c > line.size()) {
                PrintAligned(built, 0);
                break;
            }
        }
    }
    // Every paragraph ends with one blank line, and a text that is empty or all blanks prints only
    // this line.
    PrintAligned(QString(), 0);
}

double PrintJob::rightEdge() const {
    return m_state.surface->pageWidth() - m_state.right;
}

double PrintJob::TabbedLineEnd(const std::vector<TabItem>& items) const {
    double end = 0;
    for (const TabItem& item : items)
        end = std::max(end, columnX(item.column) + m_state.surface->textWidth(item.text));
    return end;
}

namespace {

// The pieces of text, each at most width wide when it can be: whole words
// (with their blanks) while they fit, a word wider than width alone cut
// between its characters.
QStringList wrapToWidth(const PrintSurface& s, const QString& text, double width) {
    QStringList pieces;
    QString line;
    // Leading and trailing blanks are ignored when fitting, so a word's trailing spaces never push
    // it onto the next piece.
    const auto fits = [&](const QString& t) { return s.textWidth(t.trimmed()) <= width; };
    for (int c = 1; c <= text.size();) {
        QString word = NextWord(text, c);
        c += int(word.size());
        if (fits(line + word)) {
            line += word;
            continue;
        }
        if (!line.isEmpty()) pieces << line;
        line.clear();
        while (!fits(word)) {
            // Takes the longest prefix that fits, but always at least one character, so the loop
            // moves forward even when a single character is wider than the width.
            qsizetype n = 1;
            while (n < word.size() && fits(word.left(n + 1))) ++n;
            pieces << word.left(n);
            word = word.mid(n);
        }
        line = word;
    }
    // An empty text gives one empty piece, so callers always get at least one line.
    if (!line.isEmpty() || pieces.isEmpty()) pieces << line;
    return pieces;
}

}  // namespace

void PrintJob::PrintTabbed(const std::vector<TabItem>& items) {
    if (!m_state.open) return;
    PrintSurface& s = *m_state.surface;
    keepAboveBottom();
    // The end of the item before is measured only when its widest possible
    // end could pass the next column.
    QString last;
    bool hasLast = false;
    double lastX = 0;
    const double widest = s.maxCharWidth();
    const double edge = rightEdge();
    for (const TabItem& item : items) {
        const double cx = columnX(item.column);
        if (hasLast && lastX + last.size() * widest > cx + 1e-9)
            m_state.x = lastX + s.textWidth(last);
        // When the previous text runs past this column, the item moves to a new line at its own
        // column instead of overlapping.
        if (m_state.x > cx + 1e-9) {
            lineDone();
            keepAboveBottom();
        }
        QStringList pieces{item.text};
        // The cheap bound (characters times the widest character) is checked first. Only if it
        // passes the margin is the text measured and, when it really does pass, wrapped into the
        // room up to the margin.
        if (cx + item.text.size() * widest > edge && cx + s.textWidth(item.text) > edge + 1e-9)
            pieces = wrapToWidth(s, item.text, edge - cx);
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                lineDone();
                keepAboveBottom();
            }
            if (!pieces[i].isEmpty()) s.drawText(cx, m_state.y, pieces[i]);
        }
        // Only the last piece counts for the next item's overlap test, because the earlier pieces
        // sit on lines above.
        last = pieces.last();
        hasLast = true;
        lastX = m_state.x = cx;
    }
    lineDone();
}

std::vector<double> PrintJob::columnRoom(const std::vector<TabItem>& items) const {
    std::vector<double> room;
    for (size_t i = 0; i < items.size(); ++i) {
        // Each item's room runs to the next item's column, and the last item's room runs to the
        // right margin.
        const double end = i + 1 < items.size() ? columnX(items[i + 1].column) : rightEdge();
        // A text may end right at the next column.
        room.push_back(end - columnX(items[i].column) + 1e-9);
    }
    return room;
}

int PrintJob::ColumnsLineCount(const std::vector<TabItem>& items) const {
    if (!m_state.surface) return 1;
    const std::vector<double> room = columnRoom(items);
    qsizetype lines = 1;
    for (size_t i = 0; i < items.size(); ++i)
        lines = std::max(lines, wrapToWidth(*m_state.surface, items[i].text, room[i]).size());
    return int(lines);
}

bool PrintJob::ColumnsFitWords(const std::vector<TabItem>& items) const {
    if (!m_state.surface) return true;
    const std::vector<double> room = columnRoom(items);
    for (size_t i = 0; i < items.size(); ++i) {
        // Only whole words are tested, so a heading fails if any one of its words is wider than
        // its column, even if the rest could wrap.
        const QStringList words = items[i].text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& word : words)
            if (m_state.surface->textWidth(word) > room[i]) return false;
    }
    return true;
}

void PrintJob::PrintColumns(const std::vector<TabItem>& items) {
    if (!m_state.open) return;
    PrintSurface& s = *m_state.surface;
    const std::vector<double> room = columnRoom(items);
    std::vector<QStringList> pieces;
    qsizetype lines = 1;
    for (size_t i = 0; i < items.size(); ++i) {
        pieces.push_back(wrapToWidth(s, items[i].text, room[i]));
        lines = std::max(lines, pieces.back().size());
    }
    // The whole block is checked against the bottom margin before its first line, so its lines
    // stay on one page.
    keepAboveBottom(int(lines));
    // Line by line, so that the text reads in order.
    for (qsizetype k = 0; k < lines; ++k) {
        if (k > 0) lineDone();
        for (size_t i = 0; i < items.size(); ++i)
            if (k < pieces[i].size() && !pieces[i][k].trimmed().isEmpty())
                s.drawText(columnX(items[i].column), m_state.y, pieces[i][k]);
    }
    lineDone();
}

void PrintJob::EndPrintJob() {
    if (!m_state.open) return;
    // Closing first turns every later print call into a no-op; the page header is dropped along
    // with the job.
    m_state.open = false;
    m_pageHeader = nullptr;
    m_state.surface->end();
}

QString EmptySectionText() {
    return QStringLiteral("NO BLOCKS OR PROFILES FALL WITHIN IN THIS CATEGORY!");
}

QString SectionTitle(int section) {
    switch (section) {
        case 1:
            return QStringLiteral("[Blocks to irrigate]");
        case 2:
            return QStringLiteral("[Blocks within acceptable RAW]");
        default:
            return QStringLiteral("[Blocks above RAW]");
    }
}

int ReportSection(double percent) {
    // Over 100 goes under "Blocks to irrigate", 0 to 100 inclusive under "acceptable RAW", and
    // below 0 under "above RAW"; so 100 gives section 2 and -0.5 gives section 3.
    if (percent > 100) return 1;
    if (percent >= 0) return 2;
    return 3;
}

std::vector<TabItem> ReportHeaderItems(int tabBase) {
    // Headings sit at tabBase plus fixed offsets in character widths; ReportRowItems places each
    // cell 1 to 10 characters to the right of its heading.
    return {{tabBase, LoadText(205)},
            {tabBase + 20, LoadText(204)},
            {tabBase + 30, LoadText(206)},
            {tabBase + 40, LoadText(201)},
            {tabBase + 52, LoadText(203)},
            {tabBase + 62, LoadText(202)},
            {tabBase + 72, QStringLiteral("Irr. Recom.")},
            {tabBase + 86, LoadText(65)}};
}

namespace {

// A number as the printout shows it: the place of its sign, its shortest
// decimal text and one blank.
QString numberText(double value) {
    // For example, 12.5 gives " 12.5 " and -3 gives "-3 " (in the local decimal format), so signed
    // and unsigned values line up.
    return (value < 0 ? QString() : QStringLiteral(" ")) + ToLocalDecimal(value) +
           QStringLiteral(" ");
}

}  // namespace

std::vector<TabItem> ReportRowItems(const ReportRow& row, int reportMode, int tabBase) {
    const QString rec = reportMode == kReportOnRoot ? row.RootRec : row.SumRec;
    return {{tabBase + 1, row.BlockDesc},
            {tabBase + 22, (row.ProfileID < 0 ? QString() : QStringLiteral(" ")) +
                               QString::number(row.ProfileID) + QStringLiteral(" ")},
            {tabBase + 34, numberText(row.SumPct)},
            {tabBase + 46, numberText(row.RootPct)},
            {tabBase + 58, numberText(row.Full)},
            {tabBase + 69, numberText(row.Refill)},
            {tabBase + 81, rec},
            {tabBase + 96, row.CultivarDesc}};
}

namespace {

constexpr int kTablePoints = 12;
constexpr int kSmallestReadablePoints = 7;

// Whether the lines, measured in the job's current size, all end inside the
// right margin. Each column is measured by its widest text.
bool linesFit(PrintJob& job, const std::vector<TabItem>& header,
              const std::vector<TabItem>& widestCells) {
    const double edge = job.rightEdge() + 1e-9;
    // A heading may wrap inside its column, but none of its words is cut.
    job.SetPrintBold(true);
    const bool headerFits = job.ColumnsFitWords(header);
    job.SetPrintBold(false);
    return headerFits && job.TabbedLineEnd(widestCells) <= edge;
}

}  // namespace

int ReportTablePoints(PrintJob& job, const ReportRows& rows, int reportMode, int tabBase) {
    const PrintJob::State& st = job.state();
    // With no open job nothing is measured, and 12 points is returned.
    if (!st.open) return kTablePoints;
    // The widest text of each column in the regular type; widths keep their
    // order from one size to the next.
    job.SetPrintFontSize(kTablePoints);
    job.SetPrintBold(false);
    std::vector<TabItem> widest;
    std::vector<double> widths;
    for (const ReportRow& row : rows) {
        const std::vector<TabItem> items = ReportRowItems(row, reportMode, tabBase);
        // The first row sets each column's widest item. Later rows replace it only when strictly
        // wider, so on a tie the earliest row is kept.
        if (widest.empty()) {
            widest = items;
            for (const TabItem& item : items) widths.push_back(st.surface->textWidth(item.text));
            continue;
        }
        for (size_t i = 0; i < items.size(); ++i) {
            const double w = st.surface->textWidth(items[i].text);
            if (w > widths[i]) {
                widths[i] = w;
                widest[i] = items[i];
            }
        }
    }
    const std::vector<TabItem> header = ReportHeaderItems(tabBase);
    int points = kTablePoints;
    // Tries 12 down to 8 points and stops at the first size where the bold header words and the
    // widest cells fit; reaching 7 means none of them did.
    for (; points > kSmallestReadablePoints; --points) {
        job.SetPrintFontSize(points);
        if (linesFit(job, header, widest)) break;
    }
    if (points == kSmallestReadablePoints) {
        job.SetPrintFontSize(points);
        // If 7 points still does not fit, sizes down to 1 point are tried against the header
        // alone; 1 point is returned even if it does not fit.
        if (!linesFit(job, header, widest)) {
            // Narrow paper: the header alone decides; wide cells wrap.
            for (; points > 1; --points) {
                job.SetPrintFontSize(points);
                if (linesFit(job, header, {})) break;
            }
        }
    }
    // The job is left at 12 points, regular weight; only the returned size is used for the table.
    job.SetPrintFontSize(kTablePoints);
    return points;
}

bool PrintReportDocument(PrintJob& job, PrintSurface& surface, const ReportRows& rows,
                         int reportMode) {
    constexpr int kTabBase = 11;
    if (!job.BeginPrintJob(surface)) return false;
    // Header and row lines fit the paper's width.
    const int tablePoints = ReportTablePoints(job, rows, reportMode, kTabBase);
    // Prints the bold header at the table size. It is also set as the page header, so it repeats
    // on every page that a section's rows run onto.
    const auto header = [&job, tablePoints] {
        job.SetPrintFontSize(tablePoints);
        job.SetPrintBold(true);
        job.PrintColumns(ReportHeaderItems(kTabBase));
        job.SetPrintBold(false);
    };
    const auto openSection = [&](int section) {
        // The previous section's header is dropped first, so a page break in the title does not
        // repeat it.
        job.setPageHeader(nullptr);
        job.SetPrintFontSize(15);
        job.SetPrintBold(true);
        if (section != 1) job.PrintParagraph(QString());
        job.PrintParagraph(SectionTitle(section));
        // The header stays with the first line under it.
        const PrintJob::State& s = job.state();
        job.SetPrintFontSize(tablePoints);
        job.SetPrintBold(true);
        const int headerLines = job.ColumnsLineCount(ReportHeaderItems(kTabBase));
        job.SetPrintBold(false);
        // For example, a 2-line header at 5 mm per line needs 15 mm left above the bottom margin,
        // or the page breaks.
        if (s.y + (headerLines + 1) * surface.lineHeight() > surface.pageHeight() - s.bottom)
            job.PrintNewPage();
        header();
        job.setPageHeader(header);
    };
    const auto emptySection = [&job] {
        job.SetPrintFontSize(kTablePoints);
        job.PrintParagraph(EmptySectionText());
    };

    openSection(1);
    // A section's title is printed the first time a row of that section or a later one appears; a
    // section that is skipped gets its empty notice before the next one opens.
    bool settled1 = false, opened2 = false, opened3 = false;
    for (const ReportRow& row : rows) {
        const int section = ReportSection(reportMode == kReportOnRoot ? row.RootPct : row.SumPct);
        if (section == 1) settled1 = true;
        if (section >= 2 && !settled1) {
            emptySection();
            settled1 = true;
        }
        if (section >= 2 && !opened2) {
            openSection(2);
            // When the first row after section 1 is already in section 3, section 2 is empty, so
            // its notice follows its title at once.
            if (section == 3) emptySection();
            opened2 = true;
        }
        if (section == 3 && !opened3) {
            openSection(3);
            opened3 = true;
        }
        job.PrintTabbed(ReportRowItems(row, reportMode, kTabBase));
    }
    // When no row reached section 3, the remaining sections are still printed, each with its empty
    // notice.
    if (!opened3) {
        if (!settled1) emptySection();
        if (!opened2) {
            openSection(2);
            emptySection();
            job.setPageHeader(nullptr);
            job.PrintParagraph(QString());
        }
        openSection(3);
        emptySection();
    }
    job.EndPrintJob();
    return true;
}

}  // namespace tilm
