/*
 * Implements the print surface with a QPainter on a paged device, turning every millimetre
 * position and measure into device pixels with one factor per axis taken from the device's logical
 * DPI. begin must succeed before any other call, because it starts the painter, sets those factors
 * and builds the font metrics. Each font change rebuilds the metrics, so measures always follow
 * the current size and weight.
 */
#include "printsurface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <optional>

namespace tilm {

namespace {

class PainterPrintSurface : public PrintSurface {
  public:
    explicit PainterPrintSurface(QPagedPaintDevice* device) : m_device(device) {}

    bool begin() override {
        if (!m_device || !m_painter.begin(m_device)) return false;
        // There are 25.4 mm to the inch, so at 300 DPI one millimetre is about 11.81 pixels.
        m_pxPerMmX = m_device->logicalDpiX() / 25.4;
        m_pxPerMmY = m_device->logicalDpiY() / 25.4;
        m_font = m_painter.font();
        fontChanged();
        return true;
    }
    double pageWidth() const override { return m_device->width() / m_pxPerMmX; }
    double pageHeight() const override { return m_device->height() / m_pxPerMmY; }
    void setFontSize(int points) override {
        if (m_font.pointSize() == points) return;
        m_font.setPointSize(points);
        fontChanged();
    }
    void setBold(bool bold) override {
        if (m_font.bold() == bold) return;
        m_font.setBold(bold);
        fontChanged();
    }
    double textWidth(const QString& text) const override {
        return m_metrics->horizontalAdvance(text) / m_pxPerMmX;
    }
    double lineHeight() const override { return m_metrics->height() / m_pxPerMmY; }
    double averageCharWidth() const override { return m_metrics->averageCharWidth() / m_pxPerMmX; }
    double maxCharWidth() const override { return m_metrics->maxWidth() / m_pxPerMmX; }
    void drawText(double x, double y, const QString& text) override {
        // The surface's y is the top of the line, but QPainter draws text at its baseline, so the
        // ascent is added.
        m_painter.drawText(QPointF(x * m_pxPerMmX, y * m_pxPerMmY + m_metrics->ascent()), text);
    }
    void newPage() override { m_device->newPage(); }
    void end() override {
        if (m_painter.isActive()) m_painter.end();
    }

  private:
    void fontChanged() {
        m_painter.setFont(m_font);
        // The metrics are built against the device, so they measure at its resolution rather than
        // the screen's.
        m_metrics.emplace(m_font, m_device);
    }

    QPagedPaintDevice* m_device;
    QPainter m_painter;
    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    double m_pxPerMmX = 1, m_pxPerMmY = 1;
};

}  // namespace

std::unique_ptr<PrintSurface> MakePainterPrintSurface(QPagedPaintDevice* device) {
    return std::make_unique<PainterPrintSurface>(device);
}

}  // namespace tilm
