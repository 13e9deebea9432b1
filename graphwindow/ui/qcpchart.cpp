#include "qcpchart.h"

#include <QApplication>
#include <QClipboard>
#include <QPicture>
#include <algorithm>
#include <cmath>

#include "denseline.h"
#include "modgen.h"
#include "parallel.h"

namespace tilm {

namespace {

const QColor kGridColour(211, 211, 211);
constexpr int kWidePenPoints = 3000;

// Day numbers shown as date over time, four equal divisions of the range.
class DayNumberTicker : public QCPAxisTicker {
  protected:
    double getTickStep(const QCPRange& range) override { return range.size() / 4.0; }
    int getSubTickCount(double) override { return 4; }
    QVector<double> createTickVector(double step, const QCPRange& range) override {
        QVector<double> ticks;
        for (int i = 0; i <= 4; ++i) ticks << range.lower + step * i;
        return ticks;
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        return FromDayNumber(tick).toString(QStringLiteral("yyyy/MM/dd\nhh:mm:ss"));
    }
};

QCPScatterStyle::ScatterShape ShapeOf(int symbol) {
    switch (symbol) {
        case kSymbolDot:
            return QCPScatterStyle::ssDisc;
        case kSymbolCircle:
            return QCPScatterStyle::ssCircle;
        case kSymbolSquare:
            return QCPScatterStyle::ssSquare;
        case kSymbolDiamond:
            return QCPScatterStyle::ssDiamond;
        case kSymbolUpTriangle:
            return QCPScatterStyle::ssTriangle;
        case kSymbolDownTriangle:
            return QCPScatterStyle::ssTriangleInverted;
        case kSymbolRectangleH:
        case kSymbolRectangleV:
            return QCPScatterStyle::ssCustom;
        case kSymbolPlus:
            return QCPScatterStyle::ssPlus;
        case kSymbolCross:
            return QCPScatterStyle::ssCross;
        default:
            return QCPScatterStyle::ssNone;
    }
}

// The marker of a symbol code; the two rectangles lie and stand.
QCPScatterStyle MarkerStyle(int symbol, const QColor& colour) {
    if (symbol == kSymbolRectangleH || symbol == kSymbolRectangleV) {
        QPainterPath path;
        if (symbol == kSymbolRectangleH)
            path.addRect(-4, -2, 8, 4);
        else
            path.addRect(-2, -4, 4, 8);
        return QCPScatterStyle(path, QPen(colour, 1), Qt::NoBrush, 8);
    }
    return QCPScatterStyle(ShapeOf(symbol), colour, 5);
}

// A line graph that draws a cubic spline through its points when asked
// (Catmull-Rom segments as Bezier curves); the markers stay on the points.
// A long one-pixel line whose pixel columns are crowded is filled as bands
// instead of stroked up and down every column (denseline.h).
class SplineGraph : public QCPGraph {
  public:
    using QCPGraph::QCPGraph;
    bool spline = false;

  protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        if (!spline || lines.size() < 3 || lineStyle() != lsLine) {
            if (!drawSegment(painter, lines) && !drawCrowded(painter, lines))
                QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0) return;
        applyDefaultAntialiasingHint(painter);
        painter->setBrush(Qt::NoBrush);
        QPainterPath path(lines.front());
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QPointF p0 = lines[std::max(0, i - 1)], p1 = lines[i], p2 = lines[i + 1],
                          p3 = lines[std::min(int(lines.size()) - 1, i + 2)];
            path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
        }
        painter->drawPath(path);
    }

  private:
    // A line of one segment (a refill or stage line) drawn as a line: the
    // same pixels as a polyline of two points, in a tenth of the time with a
    // dashed or dotted pen.
    bool drawSegment(QCPPainter* painter, const QVector<QPointF>& lines) const {
        if (lines.size() != 2 || lineStyle() != lsLine) return false;
        const QPointF a = lines[0], b = lines[1];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
            !std::isfinite(b.y()))
            return false;
        if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0) return true;
        applyDefaultAntialiasingHint(painter);
        painter->QPainter::drawLine(QLineF(a, b));
        return true;
    }

    // Draws the line as bands and polylines when it is a solid one-pixel
    // line without antialiasing painted on a raster image in device pixels
    // (the window's chart, not a printout) and crowds its columns; false
    // when it is to be stroked as usual.
    bool drawCrowded(QCPPainter* painter, const QVector<QPointF>& lines) const {
        const QPen pen = painter->pen();
        if (lineStyle() != lsLine || pen.style() != Qt::SolidLine || pen.widthF() > 1.0 ||
            pen.color().alpha() == 0)
            return false;
        const QPaintEngine* engine = painter->paintEngine();
        if (!engine || engine->type() != QPaintEngine::Raster) return false;
        const QTransform transform = painter->transform();
        if (transform.type() > QTransform::TxTranslate) return false;
        applyDefaultAntialiasingHint(painter);
        if (painter->antialiasing()) return false;
        DenseLineParts parts;
        if (!SplitDenseLine(transform.isIdentity() ? lines : transform.map(QPolygonF(lines)),
                            parts))
            return false;
        painter->save();
        painter->resetTransform();
        QImage* image = DirectImage(painter);
        const QRect clip = image ? DirectClip(painter, *image) : QRect();
        if (image && !clip.isNull() && pen.color().alpha() == 255) {
            FillBandColumns(*image, parts.columns, clip, pen.color().rgba());
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(pen.color());
            for (const QPolygonF& outline : BandOutlines(parts.columns))
                painter->drawPolygon(outline);
        }
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        for (const QPolygonF& line : parts.polylines) painter->drawPolyline(line);
        painter->restore();
        return true;
    }

    // The image the painter paints on when its pixels can be written
    // straight: 32-bit pixels, painted over, not shared.
    static QImage* DirectImage(QPainter* painter) {
        QPaintDevice* device = painter->device();
        if (!device || device->devType() != QInternal::Image) return nullptr;
        auto* image = static_cast<QImage*>(device);
        const QImage::Format f = image->format();
        if ((f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB32 &&
             f != QImage::Format_ARGB32) ||
            !image->isDetached() || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
            return nullptr;
        return image;
    }
    // The painter's clip when it is one rectangle (the whole image without
    // a clip); a null rectangle otherwise.
    static QRect DirectClip(QPainter* painter, const QImage& image) {
        if (!painter->hasClipping()) return image.rect();
        const QRegion region = painter->clipRegion();
        return region.rectCount() == 1 ? region.boundingRect() : QRect();
    }
};

// A layer buffer of the chart held as an image, whose pixels a crowded line
// can write straight (see denseline.h); otherwise as the chart's own buffer.
class ImagePaintBuffer : public QCPAbstractPaintBuffer {
  public:
    ImagePaintBuffer(const QSize& size, double ratio) : QCPAbstractPaintBuffer(size, ratio) {
        reallocateBuffer();
    }
    QCPPainter* startPainting() override { return new QCPPainter(&m_image); }
    void draw(QCPPainter* painter) const override {
        if (painter && painter->isActive()) painter->drawImage(0, 0, m_image);
    }
    void clear(const QColor& colour) override { m_image.fill(colour); }

  protected:
    void reallocateBuffer() override {
        setInvalidated();
        m_image = QImage(mSize * mDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(mDevicePixelRatio);
    }

  private:
    QImage m_image;
};

void FormatAxis(QCPAxis* axis, const QString& format) {
    // "0.0#" and "0.0##": one decimal on the moisture axis, as many as the
    // numbers need on the others.
    if (format == QLatin1String("0.0#")) {
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(1);
    } else {
        axis->setNumberFormat(QStringLiteral("g"));
        axis->setNumberPrecision(4);
    }
}

// The lowest and highest value of the points (in key order) with keys
// from..to, NaN left out; lowest > highest when there is none. Four runs
// side by side, so each comparison need not wait for the one before.
std::pair<double, double> ValuesBetween(const QVector<QCPGraphData>& points, double from,
                                        double to) {
    const auto begin = std::lower_bound(points.cbegin(), points.cend(), from,
                                        [](const QCPGraphData& p, double k) { return p.key < k; });
    const auto end = std::upper_bound(begin, points.cend(), to,
                                      [](double k, const QCPGraphData& p) { return k < p.key; });
    double lo[4] = {qInf(), qInf(), qInf(), qInf()};
    double hi[4] = {-qInf(), -qInf(), -qInf(), -qInf()};
    const qsizetype count = end - begin;
    for (qsizetype i = 0; i < count; ++i) {
        // A NaN compares false both ways and changes nothing.
        const double v = begin[i].value;
        double& l = lo[i & 3];
        double& h = hi[i & 3];
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    return {std::min({lo[0], lo[1], lo[2], lo[3]}), std::max({hi[0], hi[1], hi[2], hi[3]})};
}

}  // namespace

QcpChart::QcpChart(QWidget* parent) : QCustomPlot(parent) {
    setNoAntialiasingOnDrag(true);
    plotLayout()->insertRow(0);
    m_title = new QCPTextElement(this, QString(), QFont(font().family(), 11, QFont::Bold));
    plotLayout()->addElement(0, 0, m_title);
    axisRect()->insetLayout()->take(legend);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setWrap(6);
    legend->setBorderPen(Qt::NoPen);
    legend->setVisible(false);
    m_timeTicker.reset(new DayNumberTicker);
    xAxis->setTicker(m_timeTicker);
    xAxis->grid()->setPen(QPen(kGridColour, 0, Qt::SolidLine));
    yAxis->grid()->setPen(QPen(kGridColour, 0, Qt::SolidLine));
    clear();
}

void QcpChart::clear() {
    clearPlottables();
    m_series.clear();
    for (size_t i = 1; i < m_axes.size(); ++i) axisRect()->removeAxis(m_axes[i]);
    for (auto& [n, axis] : m_hiddenAxes) axisRect()->removeAxis(axis);
    m_hiddenAxes.clear();
    m_axes.assign(1, yAxis);
    m_fixed.assign(1, false);
    m_title->setText(QString());
    setLegendVisible(false);
    yAxis->setLabel(QString());
    if (m_depth) {
        m_depth = false;
        xAxis->setTicker(m_timeTicker);
        yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        xAxis->setLabel(QString());
    }
}

void QcpChart::setDepthAxis(const QString& depthTitle, const QStringList& labels,
                            const QString& valueTitle) {
    m_depth = true;
    auto ticker = QSharedPointer<QCPAxisTickerText>(new QCPAxisTickerText);
    for (int p = 0; p < labels.size(); ++p) ticker->addTick(p, labels[p]);
    yAxis->setTicker(ticker);
    yAxis->setLabel(depthTitle);
    yAxis->setRange(0, std::max(1, int(labels.size()) - 1));
    m_fixed[0] = true;
    xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    xAxis->setLabel(valueTitle);
    xAxis->setNumberFormat(QStringLiteral("g"));
    xAxis->setNumberPrecision(4);
}

QStringList QcpChart::axisTitles() const {
    QStringList titles;
    for (QCPAxis* a : m_axes) titles << a->label();
    return titles;
}

void QcpChart::setTitle(const QString& title) {
    m_title->setText(title);
}
QString QcpChart::title() const {
    return m_title->text();
}

void QcpChart::setLegendVisible(bool visible) {
    if (visible == m_legendShown) return;
    m_legendShown = visible;
    if (visible) {
        plotLayout()->addElement(2, 0, legend);
        plotLayout()->setRowStretchFactor(2, 0.001);
        legend->setVisible(true);
    } else {
        if (plotLayout()->hasElement(2, 0)) plotLayout()->take(legend);
        plotLayout()->simplify();
        legend->setVisible(false);
    }
}

void QcpChart::setTimeRange(double from, double to) {
    m_from = from;
    m_to = to;
    xAxis->setRange(from, to);
    xAxis->setLabel(QString());
}

void QcpChart::setValueAxis(const QString& title, const QString& format) {
    yAxis->setLabel(title);
    FormatAxis(yAxis, format);
}

int QcpChart::addAxis(const QString& title) {
    QCPAxis* axis = axisRect()->addAxis(QCPAxis::atRight);
    axis->setLabel(title);
    axis->grid()->setVisible(false);
    axis->setVisible(true);
    m_axes.push_back(axis);
    m_fixed.push_back(false);
    return int(m_axes.size());
}

QCPAxis* QcpChart::axisFor(int number) {
    if (number >= 1 && number <= int(m_axes.size())) return m_axes[size_t(number - 1)];
    auto it = m_hiddenAxes.find(number);
    if (it != m_hiddenAxes.end()) return it->second;
    // A series on an axis the chart does not show scales on an axis of its
    // own that stays out of sight.
    QCPAxis* axis = axisRect()->addAxis(QCPAxis::atRight);
    axis->setVisible(false);
    axis->grid()->setVisible(false);
    m_hiddenAxes[number] = axis;
    return axis;
}

void QcpChart::setAxisScale(int number, double min, double max, bool fixed, const QString& format) {
    if (number < 1 || number > int(m_axes.size())) return;
    QCPAxis* axis = m_axes[size_t(number - 1)];
    FormatAxis(axis, format);
    m_fixed[size_t(number - 1)] = fixed;
    if (fixed) axis->setRange(min, max > min ? max : min + 1);
}

int QcpChart::addSeries(const QString& name, SeriesKind kind, int number) {
    QCPAxis* axis = axisFor(number);
    Entry e{kind, nullptr, name, true, SeriesLook{}, 0, 0, 0, std::nullopt};
    if (m_depth && kind == SeriesKind::Line) {
        // Keyed by the depth position, so the line joins the depths in order.
        e.plottable = new SplineGraph(yAxis, xAxis);
    } else if (kind == SeriesKind::Bar) {
        auto* bars = new QCPBars(xAxis, axis);
        bars->setWidthType(QCPBars::wtAbsolute);
        e.plottable = bars;
    } else {
        e.plottable = new SplineGraph(xAxis, axis);
    }
    e.plottable->setName(name);
    m_series.push_back(e);
    applyLook(m_series.back());
    return int(m_series.size()) - 1;
}

QString QcpChart::seriesName(int index) const {
    return m_series.at(size_t(index)).name;
}

void QcpChart::setSeriesLegendText(int index, const QString& text) {
    Entry& e = m_series.at(size_t(index));
    e.inLegend = !text.isEmpty();
    e.plottable->setName(e.inLegend ? text : e.name);
}

void QcpChart::applyLook(Entry& e) {
    const SeriesLook& look = e.look;
    if (e.kind == SeriesKind::Bar) {
        auto* bars = static_cast<QCPBars*>(e.plottable);
        // Upright rectangles: filled without antialiasing, which costs
        // several times as much on tall bars.
        bars->setAntialiased(false);
        bars->setAntialiasedFill(false);
        bars->setWidth(std::max(2.0, look.width * 3.0));
        bars->setPen(QPen(look.colour.darker(120), 0));
        bars->setBrush(look.colour);
        return;
    }
    auto* graph = static_cast<QCPGraph*>(e.plottable);
    // Wide pens are stroked as polygons, which costs far too much on a
    // season of readings: long series are drawn one pixel wide.
    const double width = e.kind == SeriesKind::Constant ? 1.5
                         : e.points > kWidePenPoints    ? 1.0
                                                        : std::max(1.0, look.width * 0.75);
    QPen pen(look.colour, width);
    graph->setAntialiased(e.points <= kWidePenPoints);
    pen.setStyle(look.style == kStyleDotted ? Qt::DotLine : Qt::SolidLine);
    if (e.kind == SeriesKind::Constant) pen.setStyle(Qt::DashLine);
    graph->setPen(pen);
    static_cast<SplineGraph*>(graph)->spline =
        e.kind == SeriesKind::Line && look.style == kStyleSpline;
    graph->setScatterStyle(MarkerStyle(e.symbol, look.colour));
}

void QcpChart::setSeriesLook(int index, const SeriesLook& look) {
    Entry& e = m_series.at(size_t(index));
    e.look = look;
    applyLook(e);
}

void QcpChart::setSeriesConstant(int index, double value) {
    Entry& e = m_series.at(size_t(index));
    e.constant = value;
    e.range.reset();
    static_cast<QCPGraph*>(e.plottable)->setData({m_from, m_to}, {value, value}, true);
}

void QcpChart::setSeriesMarker(int index, int symbol) {
    Entry& e = m_series.at(size_t(index));
    if (e.kind == SeriesKind::Bar) return;
    e.symbol = symbol;
    applyLook(e);
}

void QcpChart::setSeriesHidden(int index, bool hidden) {
    m_series.at(size_t(index)).plottable->setVisible(!hidden);
}

bool QcpChart::seriesHidden(int index) const {
    return !m_series.at(size_t(index)).plottable->visible();
}

void QcpChart::setSeriesPoints(int index, const QVector<double>& x, const QVector<double>& y) {
    Entry& e = m_series.at(size_t(index));
    e.range.reset();
    if (e.kind == SeriesKind::Bar) {
        // A bar of 0 has no height: only the others are drawn.
        QVector<QCPBarsData> bars;
        bars.reserve(x.size());
        for (qsizetype i = 0; i < x.size() && i < y.size(); ++i)
            if (y[i] != 0) bars.append(QCPBarsData(x[i], y[i]));
        auto data = QSharedPointer<QCPBarsDataContainer>::create();
        data->set(bars, true);
        static_cast<QCPBars*>(e.plottable)->setData(data);
    } else if (e.kind == SeriesKind::Line && m_depth) {
        static_cast<QCPGraph*>(e.plottable)->setData(y, x);
        e.points = int(x.size());
        applyLook(e);
    } else if (e.kind == SeriesKind::Line) {
        static_cast<QCPGraph*>(e.plottable)->setData(x, y, true);
        e.points = int(x.size());
        applyLook(e);
    }
}

namespace {
// A line's points as the graph holds them, and their range in from..to.
struct GraphPoints {
    QVector<QCPGraphData> points;
    std::pair<double, double> range;
};
GraphPoints MakeGraphPoints(const std::vector<double>& x, const std::vector<double>& y,
                            double from, double to) {
    const size_t n = std::min(x.size(), y.size());
    qsizetype count = 0;
    for (size_t i = 0; i < n; ++i) count += x[i] != 0;
    GraphPoints g;
    g.points.resize(count);
    QCPGraphData* out = g.points.data();
    for (size_t i = 0; i < n; ++i) {
        if (x[i] == 0) continue;
        out->key = x[i];
        out->value = y[i];
        ++out;
    }
    g.range = ValuesBetween(g.points, from, to);
    return g;
}
}  // namespace

void QcpChart::setSeriesSlots(int index, const std::vector<double>& x,
                              const std::vector<double>& y) {
    setSeriesSlots(std::vector<SlotLine>{SlotLine{index, &x, &y}});
}

void QcpChart::setSeriesSlots(const std::vector<SlotLine>& lines) {
    // The graphs' points are made side by side and handed over whole; the
    // range of the values in the chart's time range is kept for autoScale.
    std::vector<GraphPoints> made(lines.size());
    std::vector<bool> asPoints(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        const Entry& e = m_series.at(size_t(lines[k].index));
        asPoints[k] = e.kind != SeriesKind::Line || m_depth;
    }
    ParallelFor(lines.size(), [&](size_t k) {
        if (!asPoints[k]) made[k] = MakeGraphPoints(*lines[k].x, *lines[k].y, m_from, m_to);
    });
    for (size_t k = 0; k < lines.size(); ++k) {
        if (asPoints[k]) {
            ChartControl::setSeriesSlots(lines[k].index, *lines[k].x, *lines[k].y);
            continue;
        }
        Entry& e = m_series.at(size_t(lines[k].index));
        auto data = QSharedPointer<QCPGraphDataContainer>::create();
        data->set(made[k].points, true);
        static_cast<QCPGraph*>(e.plottable)->setData(data);
        e.points = int(made[k].points.size());
        const auto [lo, hi] = made[k].range;
        e.range = ValueRange{m_from, m_to, lo <= hi, QCPRange(lo, hi)};
        applyLook(e);
    }
}

std::pair<double, double> QcpChart::autoScale(int number) {
    if (number < 1 || number > int(m_axes.size())) return {0, 0};
    QCPAxis* axis = m_axes[size_t(number - 1)];
    bool any = false;
    QCPRange range;
    for (const Entry& e : m_series) {
        if (e.plottable->valueAxis() != axis || !e.plottable->visible()) continue;
        bool found = false;
        QCPRange r;
        if (e.range && e.range->from == m_from && e.range->to == m_to) {
            found = e.range->found;
            r = e.range->values;
        } else {
            r = e.plottable->getValueRange(found, QCP::sdBoth, QCPRange(m_from, m_to));
        }
        if (!found) continue;
        if (!any)
            range = r;
        else
            range.expand(r);
        any = true;
    }
    if (!any) range = QCPRange(0, 1);
    if (range.size() == 0) range = QCPRange(range.lower - 1, range.upper + 1);
    const double pad = range.size() * 0.05;
    axis->setRange(range.lower - pad, range.upper + pad);
    return {axis->range().lower, axis->range().upper};
}

std::pair<double, double> QcpChart::axisRange(int number) const {
    if (number < 1 || number > int(m_axes.size())) return {0, 0};
    const QCPRange r = m_axes[size_t(number - 1)]->range();
    return {r.lower, r.upper};
}

void QcpChart::rebuildLegend() {
    legend->clearItems();
    for (const Entry& e : m_series)
        if (e.plottable->visible() && e.inLegend) e.plottable->addToLegend(legend);
}

void QcpChart::redraw() {
    m_redrawHeld = m_holdRedraw > 0;
    if (m_redrawHeld) return;
    if (m_depth) {
        xAxis->rescale(true);
        const double pad = std::max(xAxis->range().size() * 0.05, 0.5);
        xAxis->setRange(xAxis->range().lower - pad, xAxis->range().upper + pad);
    }
    for (size_t i = 1; i < m_axes.size(); ++i) {
        if (m_fixed[i]) continue;
        m_axes[i]->rescale(true);
        if (m_axes[i]->range().size() == 0)
            m_axes[i]->setRange(m_axes[i]->range().lower - 1, m_axes[i]->range().upper + 1);
    }
    for (auto& [n, axis] : m_hiddenAxes) axis->rescale(true);
    rebuildLegend();
    useImageBuffers();
    replot();
}

void QcpChart::useImageBuffers() {
    // Once replaced they stay (a replot only adds a buffer for a new
    // buffered layer): the buffers are set up, and so cleared, only then.
    const bool ours =
        !mPaintBuffers.isEmpty() &&
        std::all_of(mPaintBuffers.cbegin(), mPaintBuffers.cend(),
                    [](const auto& buffer) { return bool(buffer.template dynamicCast<ImagePaintBuffer>()); });
    if (ours) return;
    setupPaintBuffers();
    for (QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers)
        if (!buffer.dynamicCast<ImagePaintBuffer>())
            buffer.reset(new ImagePaintBuffer(buffer->size(), buffer->devicePixelRatio()));
}

void QcpChart::render(QPainter& painter, const QRectF& rect) {
    const QPaintDevice* device = painter.device();
    QPicture picture;
    const int w = std::max(1, int(std::lround(rect.width())));
    const int h = std::max(1, int(std::lround(rect.height())));
    if (!device || std::abs(device->logicalDpiX() - picture.logicalDpiX()) > 0 ||
        std::abs(device->logicalDpiY() - picture.logicalDpiY()) > 0) {
        // Text sizes follow the device's resolution: a device of another
        // resolution than the screen's gets a picture of the chart.
        painter.drawPixmap(rect.toRect(), toPixmap(w, h));
        return;
    }
    // Recorded as shapes and text, laid out at the rectangle's size.
    {
        QCPPainter recorder(&picture);
        recorder.setMode(QCPPainter::pmVectorized);
        recorder.setMode(QCPPainter::pmNoCaching);
        toPainter(&recorder, w, h);
    }
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / w, rect.height() / h);
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

void QcpChart::copyToClipboard() {
    QApplication::clipboard()->setPixmap(toPixmap());
}

void QcpChart::mousePressEvent(QMouseEvent* event) {
    QCustomPlot::mousePressEvent(event);
    const QPointF p = event->position();
    if (axisRect()->rect().contains(p.toPoint()))
        emit pointClicked(xAxis->pixelToCoord(p.x()), yAxis->pixelToCoord(p.y()));
}

}  // namespace tilm
