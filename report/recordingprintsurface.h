#pragma once

// A print surface that records what is drawn on an A4 page of fixed metrics:
// every character is charWidth wide and every line lineHeight tall, in
// millimetres; the metrics grow with the font size (12 points as the base).

#include <QStringList>
#include <vector>

#include "printsurface.h"

namespace tilm {

class RecordingPrintSurface : public PrintSurface {
  public:
    struct Text {
        int page;  // from 1
        double x, y;
        QString text;
        int points;
        bool bold;
    };

    double width = 210, height = 297;
    double charWidth = 2.5, baseLineHeight = 5;
    bool refuseBegin = false;

    bool begin() override;
    double pageWidth() const override { return width; }
    double pageHeight() const override { return height; }
    void setFontSize(int points) override { m_points = points; }
    void setBold(bool bold) override { m_bold = bold; }
    double textWidth(const QString& text) const override;
    double lineHeight() const override;
    double averageCharWidth() const override;
    double maxCharWidth() const override { return averageCharWidth(); }
    void drawText(double x, double y, const QString& text) override;
    void newPage() override { ++m_page; }
    void end() override { ++ends; }

    std::vector<Text> texts;
    int ends = 0;
    int pages() const { return m_page; }
    // The drawn texts of one page, or of every page (0), in order.
    QStringList textsOf(int page = 0) const;

  private:
    double scale() const { return m_points / 12.0; }
    int m_page = 0;
    int m_points = 12;
    bool m_bold = false;
};

}  // namespace tilm
