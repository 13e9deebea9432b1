#pragma once

// A page that printed text goes on, in millimetres from the top-left corner
// of the printable area. The printer implements it with QPainter; tests and
// benchmarks record or count what is drawn.

#include <QString>
#include <memory>

class QPagedPaintDevice;

namespace tilm {

class PrintSurface {
  public:
    virtual ~PrintSurface() = default;

    // False when the document could not be started (device not ready).
    virtual bool begin() = 0;
    // The printable area's width and height.
    virtual double pageWidth() const = 0;
    virtual double pageHeight() const = 0;
    virtual void setFontSize(int points) = 0;
    virtual void setBold(bool bold) = 0;
    // Measures in the current font.
    virtual double textWidth(const QString& text) const = 0;
    virtual double lineHeight() const = 0;
    virtual double averageCharWidth() const = 0;
    // No character of the current font is wider.
    virtual double maxCharWidth() const = 0;
    // Draws text with its line's top-left corner at (x, y).
    virtual void drawText(double x, double y, const QString& text) = 0;
    virtual void newPage() = 0;
    // Ends the document and hands it to the device.
    virtual void end() = 0;
};

// The surface on a printer or PDF writer, in the device's own font face.
std::unique_ptr<PrintSurface> MakePainterPrintSurface(QPagedPaintDevice* device);

}  // namespace tilm
