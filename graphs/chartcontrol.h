#pragma once
// The operations the series builders drive a chart with. The window's charts
// implement it on QCustomPlot; tests use RecordingChart. X values are day
// numbers (ToDayNumber); Y axes are numbered from 1 in the order they exist,
// axis 1 being the chart's own value axis.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>
#include <vector>

class QPainter;

namespace tilm {

enum class SeriesKind {
    Line,      // points joined in order
    Constant,  // a horizontal line across the whole X range
    Bar,       // one bar per point, standing on 0
};

// Marker symbols as the Colours settings store them.
enum MarkerSymbol {
    kSymbolNone = 0,
    kSymbolDot = 2,
    kSymbolCircle = 3,
    kSymbolSquare = 4,
    kSymbolDiamond = 5,
    kSymbolUpTriangle = 6,
    kSymbolDownTriangle = 7,
    kSymbolRectangleH = 8,
    kSymbolRectangleV = 9,
    kSymbolPlus = 10,
    kSymbolCross = 11,
};

// Line styles as the Colours settings store them (0 counts as solid).
enum LineStyleCode { kStyleSolid = 1, kStyleDotted = 2, kStyleSpline = 3 };

struct SeriesLook {
    QColor colour = Qt::black;
    double width = 1;  // line width; for bars, the bar width in look units
    int style = kStyleSolid;
    int symbol = kSymbolNone;  // the line's symbol (shown when its marker is set)
};

class ChartControl {
  public:
    virtual ~ChartControl() = default;

    // Removes every series and every Y axis but axis 1; title, legend and
    // margins return to the chart's own.
    virtual void clear() = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setLegendVisible(bool visible) = 0;

    // The time axis: fixed from..to (day numbers), four divisions, labels as
    // date over time.
    virtual void setTimeRange(double from, double to) = 0;
    // Axis 1: title and label format ("0.0#"); scaled automatically.
    virtual void setValueAxis(const QString& title, const QString& format) = 0;
    // Appends a Y axis on the right; returns its number (2, 3, ...).
    virtual int addAxis(const QString& title) = 0;
    virtual int axisCount() const = 0;
    // Fixed range, or automatic (fixed false: min and max are ignored).
    virtual void setAxisScale(int axis, double min, double max, bool fixed,
                              const QString& format) = 0;

    // Appends a series on axis (an axis number that does not exist keeps the
    // series off every shown axis); returns its index (from 0).
    virtual int addSeries(const QString& name, SeriesKind kind, int axis) = 0;
    virtual int seriesCount() const = 0;
    virtual QString seriesName(int index) const = 0;
    virtual void setSeriesLook(int index, const SeriesLook& look) = 0;
    virtual void setSeriesConstant(int index, double value) = 0;
    // The marker drawn at each point: 0 none, else a MarkerSymbol.
    virtual void setSeriesMarker(int index, int symbol) = 0;
    virtual void setSeriesHidden(int index, bool hidden) = 0;
    // The series' entry in the legend: text instead of its name; an empty
    // text leaves it out of the legend.
    virtual void setSeriesLegendText(int index, const QString& text) = 0;
    virtual bool seriesHidden(int index) const = 0;
    // Replaces the series' points (x ascending).
    virtual void setSeriesPoints(int index, const QVector<double>& x, const QVector<double>& y) = 0;
    // Replaces a line's points with the slots that hold one (x not 0), in
    // slot order.
    virtual void setSeriesSlots(int index, const std::vector<double>& x,
                                const std::vector<double>& y) {
        QVector<double> px, py;
        px.reserve(qsizetype(x.size()));
        py.reserve(qsizetype(x.size()));
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
            if (x[i] == 0) continue;
            px.push_back(x[i]);
            py.push_back(y[i]);
        }
        setSeriesPoints(index, px, py);
    }
    // setSeriesSlots for several lines at once (the chart may make their
    // points side by side); the vectors are read before it returns.
    struct SlotLine {
        int index = 0;
        const std::vector<double>* x = nullptr;
        const std::vector<double>* y = nullptr;
    };
    virtual void setSeriesSlots(const std::vector<SlotLine>& lines) {
        for (const SlotLine& l : lines) setSeriesSlots(l.index, *l.x, *l.y);
    }

    // Turns the chart round for a profile against depth: axis 1 becomes the
    // depth axis on the left, titled depthTitle, with labels[p] at position
    // p (0 at the bottom); the values run along the bottom axis, titled
    // valueTitle and scaled to the series. Points are (value, position) and
    // are joined in position order. clear() makes it a time chart again.
    virtual void setDepthAxis(const QString& depthTitle, const QStringList& labels,
                              const QString& valueTitle) = 0;
    // The current range of a Y axis (axis 1 as last scaled or fixed).
    virtual std::pair<double, double> axisRange(int axis) const = 0;
    // The titles of the Y axes, axis 1 first.
    virtual QStringList axisTitles() const = 0;

    // Scales the axis to its shown series and returns (min, max).
    virtual std::pair<double, double> autoScale(int axis) = 0;
    virtual void redraw() = 0;
    // Paints the chart into rect (printing, pictures).
    virtual void render(QPainter& painter, const QRectF& rect) = 0;
};

}  // namespace tilm
