/*
 * Runs File > Print for the active graph or report window. It checks the active window's tag,
 * proposes landscape and colour on the one printer kept for the run, and shows the dialog. It then
 * checks the chosen colour and duplex modes against what the printer offers and replaces any mode
 * that is refused. Failed steps are collected as text and shown in one message after printing. A
 * report prints itself through PrintReport, while a graph's chart is rendered into a rectangle
 * worked out in twips from the paper's size. The dialog and the mode lookup go through two
 * replaceable hooks held in file-level globals.
 */
#include "printcommand.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

#include "childwindow.h"
#include "frmgraphs.h"
#include "frmreport.h"
#include "mditilmarvex.h"
#include "messages.h"
#include "mlstrings.h"
#include "qcpchart.h"
#include "usersettings.h"

namespace tilm {

namespace {

// Null until SetDialogRunner installs one; while it is null, print_Click shows the real
// QPrintDialog. Being file-level, it is shared by every PrintCommand.
PrintCommand::DialogRunner g_dialogRunner;
// Null until SetModesProbe installs one; while it is null, modesOf asks the system through
// QPrinterInfo.
PrintCommand::ModesProbe g_modesProbe;

const QString kCrLf = QStringLiteral("\r\n");

// The dialog offers no selection, page range or current page, so the chart or report is printed
// whole.
bool runPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

// Output to a file (not the native format) and an unknown printer name both keep the defaults:
// colour on and an empty duplex list, which CheckPrinterModes takes as offering every mode. An
// empty colour list is also read as colour.
PrinterModes systemModes(const QPrinter& printer) {
    PrinterModes modes;
    if (printer.outputFormat() != QPrinter::NativeFormat) return modes;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer.printerName());
    if (info.isNull()) return modes;
    const QList<QPrinter::ColorMode> colours = info.supportedColorModes();
    modes.colour = colours.isEmpty() || colours.contains(QPrinter::Color);
    modes.duplex = info.supportedDuplexModes();
    return modes;
}

PrinterModes modesOf(const QPrinter& printer) {
    return g_modesProbe ? g_modesProbe(printer) : systemModes(printer);
}

// Uses 1440 twips to the inch, rounded to the nearest twip: 600 pixels at 96 dpi give 600 × 1440 /
// 96 = 9000 twips.
int toTwips(int pixels, int dpi) {
    return int(std::lround(pixels * 1440.0 / dpi));
}

// The inverse, kept fractional: 567 twips at 96 dpi are 37.8 pixels.
double fromTwips(int twips, int dpi) {
    return twips * dpi / 1440.0;
}

void refuse() {
    ShowUserMessage(MessageIcon::Critical, QStringLiteral("No graph window selected!"),
                    QStringLiteral("You can only print from the Graph and Report windows!"));
}

void printError(const QString& description) {
    ShowUserMessage(MessageIcon::Critical, ProgramTitle(),
                    QStringLiteral("There was en error when trying to print!") + kCrLf +
                        QStringLiteral("Please exit completely, re-run the application, ") + kCrLf +
                        QStringLiteral("and then try printing again!") + kCrLf +
                        QStringLiteral("Error Information:") + kCrLf + QStringLiteral("0 ") +
                        description);
}

}  // namespace

QString PrintStepFindingPrinter() {
    return QStringLiteral("Finding Printer...");
}
QString PrintStepColour() {
    return QStringLiteral("Setting printer to colour...");
}
QString PrintStepDuplex() {
    return QStringLiteral("Setting duplex property of printer...");
}
QString PrintStepPrinting() {
    return QStringLiteral("Trying to print...");
}

void FitLegendToWidth(QcpChart& chart, int width) {
    QCPLegend* legend = chart.legend;
    // The loop ends because each pass lowers the wrap by at least one. With wrap 10 and 4 entries
    // it becomes min(10, 4) − 1 = 3, then 2, then 1. With no entries it drops to 0 and the loop
    // stops.
    while (legend->wrap() > 1 && legend->minimumOuterSizeHint().width() > width) {
        const int entries = legend->itemCount();
        // Fewer entries to a row than the legend's first row holds now.
        legend->setWrap(std::min(legend->wrap(), std::max(entries, 1)) - 1);
        chart.redraw();
    }
}

QRect GraphPrintRectTwips(int pageWidthTwips, int pageHeightTwips) {
    // The width is the paper's width less 1500, and the height is the shorter side less 1500.
    // Landscape 16000 × 11000 twips gives 14500 × 9500 at (567, 567); portrait 11000 × 16000 gives
    // a 9500 square.
    const int width = pageWidthTwips - 1500;
    const int height =
        pageWidthTwips < pageHeightTwips ? pageWidthTwips - 1500 : pageHeightTwips - 1500;
    return QRect(567, 567, width, height);
}

PrintCommand::PrintCommand(MDITilmarvex& window)
    : QObject(&window),
      m_window(window),
      // At the screen's resolution the chart prints as shapes and text with
      // its fonts as on the screen; text and lines stay sharp.
      m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution)) {
    // The name lets MainPrintCommand find this object among the window's direct children.
    setObjectName(QStringLiteral("printCommand"));
    // Registering as the "print" opener enables the command. The lambda holds this, and the object
    // is parented to the window.
    window.setWindowOpener(QStringLiteral("print"), [this] { print_Click(); });
}

PrintCommand::~PrintCommand() = default;

void PrintCommand::SetDialogRunner(DialogRunner runner) {
    g_dialogRunner = std::move(runner);
}

void PrintCommand::SetModesProbe(ModesProbe probe) {
    g_modesProbe = std::move(probe);
}

CheckedModes CheckPrinterModes(QPrinter::ColorMode colour, QPrinter::DuplexMode duplex,
                               const PrinterModes& offered) {
    CheckedModes checked{colour, duplex, QString()};
    // Colour is only downgraded when it was asked for and refused; a grey-scale request passes
    // untouched.
    if (colour == QPrinter::Color && !offered.colour) {
        checked.collected += PrintStepColour() + kCrLf;
        checked.colour = QPrinter::GrayScale;
    }
    // An empty offered list means every mode, so nothing is checked, and one-sided printing is
    // never replaced. Example: long side asked, offered {None, ShortSide}, gives DuplexNone with
    // the duplex step collected.
    if (duplex != QPrinter::DuplexNone && !offered.duplex.isEmpty() &&
        !offered.duplex.contains(duplex)) {
        checked.collected += PrintStepDuplex() + kCrLf;
        checked.duplex = QPrinter::DuplexNone;
    }
    return checked;
}

QString PrintCommand::applyChosenSettings() {
    QPrinter& p = *m_printer;
    QString collected;
    // This only adds the step text. print_Click goes on, and a later failure to print is reported
    // together with it.
    if (!p.isValid()) collected += PrintStepFindingPrinter() + kCrLf;
    const CheckedModes checked = CheckPrinterModes(p.colorMode(), p.duplex(), modesOf(p));
    p.setColorMode(checked.colour);
    p.setDuplex(checked.duplex);
    return collected + checked.collected;
}

void PrintCommand::showCollected(const QString& collected) {
    ShowUserMessage(MessageIcon::Information, ProgramTitle(),
                    QStringLiteral("There was an error when setting up the printer!") + kCrLf +
                        QStringLiteral("Collected Error Info:") + kCrLf + collected + kCrLf);
}

void PrintCommand::print_Click() {
    // The tag decides. "Report" means the report window and any tag starting with G means a graph
    // window; no active window gives an empty tag and the refusal.
    QMdiSubWindow* sub = m_window.mdiArea()->activeSubWindow();
    auto* active = sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr;
    const QString tag = active ? active->tag() : QString();
    const bool report = tag == QLatin1String("Report");
    if (!report && !tag.startsWith(QLatin1Char('G'))) {
        refuse();
        return;
    }

    // Proposed to the user: landscape, in colour where the printer has it.
    QPrinter& p = *m_printer;
    p.setPageOrientation(QPageLayout::Landscape);
    // Set again before each dialog, so this proposal replaces an earlier grey-scale choice. The
    // dialog's other choices stay on the printer from one print to the next.
    p.setColorMode(modesOf(p).colour ? QPrinter::Color : QPrinter::GrayScale);
    const bool accepted =
        g_dialogRunner ? g_dialogRunner(p, &m_window) : runPrintDialog(p, &m_window);
    if (!accepted) return;

    // The modes are checked only after the dialog is accepted, and refused modes are replaced on
    // the printer before anything is painted.
    QString collected = applyChosenSettings();

    if (report) {
        auto* window = qobject_cast<frmReport*>(active);
        // A window that is not a frmReport, or a report that fails to print, shows the collected
        // steps plus the printing step. On success the collected text is shown only when it holds
        // more than white space.
        if (!window || !window->PrintReport(&p)) {
            collected += PrintStepPrinting() + kCrLf;
            showCollected(collected);
            return;
        }
        if (!collected.trimmed().isEmpty()) showCollected(collected);
        return;
    }

    auto* graphs = qobject_cast<frmGraphs*>(active);
    QcpChart* chart = graphs ? graphs->currentChart() : nullptr;
    if (!chart) {
        // A graph window without a current chart gets the general print error instead of the
        // collected steps.
        printError(LoadText(1795));
        return;
    }
    QPainter painter;
    if (!painter.begin(&p)) {
        collected += PrintStepPrinting() + kCrLf;
        showCollected(collected);
        return;
    }
    // The chart's place is measured from the paper's edges; the painter
    // starts at the printable area's corner, inside the printer's margins.
    const int dpiX = p.logicalDpiX(), dpiY = p.logicalDpiY();
    const QPageLayout layout = p.pageLayout();
    const QRect paper = layout.fullRectPixels(dpiX);
    const QRect printable = layout.paintRectPixels(dpiX);
    const QRect twips =
        GraphPrintRectTwips(toTwips(paper.width(), dpiX), toTwips(paper.height(), dpiY));
    // Twips are turned back into device pixels and shifted by the printable area's origin, so the
    // chart lands at the same place on the paper whatever the printer's margins are.
    const QRectF target(fromTwips(twips.x(), dpiX) - printable.x(),
                        fromTwips(twips.y(), dpiY) - printable.y(), fromTwips(twips.width(), dpiX),
                        fromTwips(twips.height(), dpiY));
    // The printed chart carries its legend, also when the screen hides it,
    // with as many entries to a row as the page's width holds.
    const bool legend = chart->legendVisible();
    // The screen's legend visibility and wrap are saved here and restored after rendering, so the
    // window's chart is left as it was.
    const int wrap = chart->legend->wrap();
    chart->setLegendVisible(true);
    chart->redraw();
    FitLegendToWidth(*chart, int(target.width()));
    chart->render(painter, target);
    chart->legend->setWrap(wrap);
    chart->setLegendVisible(legend);
    chart->redraw();
    // The collected steps are shown only when some step failed; painter.end() then finishes the
    // page.
    if (!collected.trimmed().isEmpty()) showCollected(collected);
    painter.end();
}

PrintCommand* MainPrintCommand(MDITilmarvex& window) {
    // Only direct children with the name set in the constructor count, so this returns null before
    // WireMainWindow has made the command.
    return window.findChild<PrintCommand*>(QStringLiteral("printCommand"),
                                           Qt::FindDirectChildrenOnly);
}

}  // namespace tilm
