#pragma once

// File > Print: prints the active graph window's chart on one page or the
// active report window's report, on the printer the user chooses. The main
// window owns one printer for the whole run; the printer dialog's choices
// stay on it from one print to the next.

#include <QList>
#include <QObject>
#include <QPrinter>
#include <QRect>
#include <functional>
#include <memory>

namespace tilm {

class MDITilmarvex;
class QcpChart;

// Step texts of the print command; a failed step is collected.
QString PrintStepFindingPrinter();
QString PrintStepColour();
QString PrintStepDuplex();
QString PrintStepPrinting();

// The chart's place on the page, in twips from the paper's top-left corner,
// from the paper's width and height in twips.
QRect GraphPrintRectTwips(int pageWidthTwips, int pageHeightTwips);

// Puts fewer of the legend's entries to a row until the legend is at most
// width pixels wide (or holds one entry to a row); the chart is redrawn.
void FitLegendToWidth(QcpChart& chart, int width);

// The modes a printer offers.
struct PrinterModes {
    bool colour = true;
    QList<QPrinter::DuplexMode> duplex;  // empty: every mode
};

// The chosen colour and duplex modes checked against what the printer
// offers: a refused mode is replaced (grey scale, one-sided) and its step
// collected.
struct CheckedModes {
    QPrinter::ColorMode colour;
    QPrinter::DuplexMode duplex;
    QString collected;  // the failed steps, each followed by CR LF
};
CheckedModes CheckPrinterModes(QPrinter::ColorMode colour, QPrinter::DuplexMode duplex,
                               const PrinterModes& offered);

class PrintCommand : public QObject {
    Q_OBJECT
  public:
    // Owned by the window; wires itself to File > Print.
    explicit PrintCommand(MDITilmarvex& window);
    ~PrintCommand() override;

    void print_Click();
    QPrinter& printer() { return *m_printer; }

    // Shows the printer dialog on the printer; false when the user cancels.
    using DialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
    // Replaces the dialog (tests); null restores QPrintDialog.
    static void SetDialogRunner(DialogRunner runner);
    // The modes the chosen printer offers (tests replace it); null restores
    // what the system reports for the printer.
    using ModesProbe = std::function<PrinterModes(const QPrinter& printer)>;
    static void SetModesProbe(ModesProbe probe);

  private:
    // Each returns the collected error text.
    QString applyChosenSettings();
    void showCollected(const QString& collected);

    MDITilmarvex& m_window;
    std::unique_ptr<QPrinter> m_printer;
};

// The window's print command, once WireMainWindow has made it.
PrintCommand* MainPrintCommand(MDITilmarvex& window);

}  // namespace tilm
