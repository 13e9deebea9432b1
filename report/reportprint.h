#pragma once

// The report printout: text routines with millimetre margins, word-wrapped
// paragraphs and character columns, and the report's three sections laid
// out on them.

#include <QString>
#include <functional>
#include <vector>

#include "printsurface.h"
#include "reportrows.h"

namespace tilm {

// From the 1-based position start, the characters up to the next blank and
// the run of blanks after them; empty when start is past the end.
QString NextWord(const QString& text, int start);

// One item of a line placed at a character column (1-based).
struct TabItem {
    int column;
    QString text;
};

class PrintJob {
  public:
    // The state of the print routines; the margins are millimetres.
    struct State {
        PrintSurface* surface = nullptr;
        double left = 20, right = 20, top = 20, bottom = 20;
        double width = 0, height = 0;  // printable width and height between the margins
        double x = 0, y = 0;
        bool open = false;
        int pages = 0;  // pages started
    };

    // Binds the surface, resets the margins and puts the position at the top
    // left margin. False when the surface could not begin its document.
    bool BeginPrintJob(PrintSurface& surface);
    // Prints text word-wrapped between the margins, then one blank line.
    void PrintParagraph(const QString& text);
    // One line: 0 at the left margin, 1 ending at the right margin, 2
    // centred, any other value at the current x.
    void PrintAligned(const QString& text, int alignment);
    // One line of items at character columns; an item whose column the line
    // has passed goes to that column of the next line, and an item that
    // would pass the right margin wraps onto further lines at its column.
    void PrintTabbed(const std::vector<TabItem>& items);
    // One line of items at character columns, each wrapped inside its own
    // column: from its column to the next item's, the last one to the right
    // margin. Every item starts on the same line, and the line ends below
    // the item that took most lines; the lines start on a new page together.
    void PrintColumns(const std::vector<TabItem>& items);
    // The number of lines PrintColumns takes for the items in the current
    // font.
    int ColumnsLineCount(const std::vector<TabItem>& items) const;
    // Whether every word of every item fits its column in the current font,
    // so that PrintColumns never has to cut one.
    bool ColumnsFitWords(const std::vector<TabItem>& items) const;
    // Where a line of items ends in the current font: the right end of the
    // item that reaches furthest.
    double TabbedLineEnd(const std::vector<TabItem>& items) const;
    // The x of the right margin.
    double rightEdge() const;
    void SetPrintFontSize(int points);
    void SetPrintBold(bool bold);
    // Ends the page; the new page starts at the top left margin and gets the
    // page header, when one is set.
    void PrintNewPage();
    // Ends the document; a second call does nothing.
    void EndPrintJob();
    // Printed at the top of every further page until cleared (null).
    void setPageHeader(std::function<void()> header) { m_pageHeader = std::move(header); }

    const State& state() const { return m_state; }
    // The x of a character column.
    double columnX(int column) const;

  private:
    // Starts a new page first when lines would pass the bottom margin.
    void keepAboveBottom(int lines = 1);
    // The room of each item of a PrintColumns line: from its column to the
    // next item's, the last one to the right margin.
    std::vector<double> columnRoom(const std::vector<TabItem>& items) const;
    void lineDone();

    State m_state;
    std::function<void()> m_pageHeader;
    bool m_inHeader = false;
};

// The section texts.
QString EmptySectionText();
QString SectionTitle(int section);  // 1 to 3
// The header line at the tab base, and a row's line.
std::vector<TabItem> ReportHeaderItems(int tabBase);
std::vector<TabItem> ReportRowItems(const ReportRow& row, int reportMode, int tabBase);
// The section of a percentage: 1 above 100, 2 from 0 to 100, 3 below 0.
int ReportSection(double percent);

// The type size of the header and row lines: 12 points when every column
// of the header and of each row ends inside the right margin, else the
// largest size down to 7 points at which they do; on paper too narrow for
// that, the largest size at which the header fits (the row cells that still
// pass the margin wrap at their columns). The job's font is left as it was
// set before.
int ReportTablePoints(PrintJob& job, const ReportRows& rows, int reportMode, int tabBase);

// Prints the rows, already in descending order of the mode's percentage, in
// their three sections, and ends the job. False when the document could not
// be started.
bool PrintReportDocument(PrintJob& job, PrintSurface& surface, const ReportRows& rows,
                         int reportMode);

}  // namespace tilm
