// The report printout of 500 profiles to PDF against drawing the same texts
// at the same places with a bare QPainter on the same printer, in one run.
#include <benchmark/benchmark.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <vector>

#include "benchratio.h"
#include "printsurface.h"
#include "reportgrid.h"
#include "reportprint.h"

namespace {

// Makes 500 synthetic report rows, prints them once through a logging wrapper around the painter
// print surface, and keeps every drawn text with its page, position in millimetres, font size and
// boldness. The timed runs then compare the real printout against replaying that record with a
// bare QPainter on a printer set up the same way. The fixture is built once and shared by both
// benchmarks; setUp must run on each printer before painting, so both sides write an A4 PDF into
// the same temporary folder.
constexpr int kProfiles = 500;

// Values change from row to row: SumPct falls by 0.31 from 130, reaching -24.69 at row 499; every
// three rows share a block (rows 0 to 2 are "Block 1"); SumRec cycles "0 mm" to "39 mm".
tilm::ReportRows rows() {
    tilm::ReportRows out;
    for (int i = 0; i < kProfiles; ++i) {
        tilm::ReportRow r;
        r.ProfileID = 1000 + i;
        r.BlockDesc = QStringLiteral("Block %1").arg(i / 3 + 1);
        r.CultivarDesc = QStringLiteral("Cabernet Sauvignon");
        r.SumPct = 130 - i * 0.31;
        r.RootPct = r.SumPct + 4.5;
        r.Full = 20;
        r.Refill = 55.5;
        r.SumRec = QStringLiteral("%1 mm").arg(i % 40);
        r.RootRec = r.SumRec;
        out.push_back(r);
    }
    return out;
}

// What the printout drew, recorded while it drew it.
struct Drawn {
    int page;
    double x, y;  // mm
    QString text;
    int points;
    bool bold;
};

// Forwards every call to the inner surface unchanged and logs each drawText with the page, size
// and boldness set by the latest calls; text drawn before any setFontSize or setBold is logged as
// page 1, 12 points, not bold.
class LoggingSurface : public tilm::PrintSurface {
  public:
    explicit LoggingSurface(tilm::PrintSurface& inner) : m_inner(inner) {}
    bool begin() override { return m_inner.begin(); }
    double pageWidth() const override { return m_inner.pageWidth(); }
    double pageHeight() const override { return m_inner.pageHeight(); }
    void setFontSize(int points) override {
        m_points = points;
        m_inner.setFontSize(points);
    }
    void setBold(bool bold) override {
        m_bold = bold;
        m_inner.setBold(bold);
    }
    double textWidth(const QString& text) const override { return m_inner.textWidth(text); }
    double lineHeight() const override { return m_inner.lineHeight(); }
    double averageCharWidth() const override { return m_inner.averageCharWidth(); }
    double maxCharWidth() const override { return m_inner.maxCharWidth(); }
    void drawText(double x, double y, const QString& text) override {
        log.push_back({m_page, x, y, text, m_points, m_bold});
        m_inner.drawText(x, y, text);
    }
    void newPage() override {
        // Pages are counted up one per call, so the log's page numbers rise by exactly one at each
        // break.
        ++m_page;
        m_inner.newPage();
    }
    void end() override { m_inner.end(); }
    std::vector<Drawn> log;

  private:
    tilm::PrintSurface& m_inner;
    int m_page = 1, m_points = 12;
    bool m_bold = false;
};

struct Fixture {
    QTemporaryDir dir;
    tilm::ReportRows report = rows();
    std::vector<Drawn> drawn;
    QString path() const { return dir.path() + QStringLiteral("/report.pdf"); }
    void setUp(QPrinter& printer) const {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path());
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
    // The printout runs once, at construction, through the logging wrapper; the log is moved into
    // drawn when it is done.
    Fixture() {
        QPrinter printer(QPrinter::HighResolution);
        setUp(printer);
        auto surface = tilm::MakePainterPrintSurface(&printer);
        LoggingSurface logging(*surface);
        tilm::PrintJob job;
        tilm::PrintReportDocument(job, logging, report, tilm::kReportOnSum);
        drawn = std::move(logging.log);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReportPrintout(benchmark::State& state) {
    Fixture& f = fixture();
    QPrinter printer(QPrinter::HighResolution);
    f.setUp(printer);
    for (auto _ : state) {
        // A fresh surface and job per iteration, on the one printer made before the loop.
        auto surface = tilm::MakePainterPrintSurface(&printer);
        tilm::PrintJob job;
        if (!tilm::PrintReportDocument(job, *surface, f.report, tilm::kReportOnSum))
            state.SkipWithError("printer did not start");
    }
    state.SetItemsProcessed(state.iterations() * kProfiles);
}

void BM_ReportTextsBarePainter(benchmark::State& state) {
    Fixture& f = fixture();
    QPrinter printer(QPrinter::HighResolution);
    f.setUp(printer);
    for (auto _ : state) {
        // Opening the painter starts the document and painter.end() finishes it, so every
        // iteration writes a whole PDF.
        QPainter painter(&printer);
        // Millimetres become device units at the printer's resolution, e.g. at 1200 dpi one
        // millimetre is 1200 / 25.4 ≈ 47.24 units.
        const double mmX = printer.logicalDpiX() / 25.4, mmY = printer.logicalDpiY() / 25.4;
        QFont font = painter.font();
        // A size of -1 matches no logged entry, so the first entry always sets the font.
        int page = 1, points = -1;
        bool bold = false;
        double ascent = 0;
        for (const Drawn& d : f.drawn) {
            if (d.page != page) {
                printer.newPage();
                page = d.page;
            }
            // The font and its ascent are changed only when size or boldness differ from the
            // previous text.
            if (d.points != points || d.bold != bold) {
                points = d.points;
                bold = d.bold;
                font.setPointSize(points);
                font.setBold(bold);
                painter.setFont(font);
                ascent = QFontMetricsF(font, &printer).ascent();
            }
            // QPainter draws a point's text with its baseline at that point; adding the ascent
            // puts the text's top at the logged y.
            painter.drawText(QPointF(d.x * mmX, d.y * mmY + ascent), d.text);
        }
        painter.end();
    }
    state.SetItemsProcessed(state.iterations() * kProfiles);
}

}  // namespace

BENCHMARK(BM_ReportPrintout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportTextsBarePainter)->Unit(benchmark::kMillisecond);
TILM_BENCH_RATIO(report_printout, "BM_ReportPrintout", "BM_ReportTextsBarePainter");
