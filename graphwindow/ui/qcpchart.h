#pragma once
#include <optional>
// A chart of the graph window: ChartControl on QCustomPlot. The time axis
// shows day numbers as dates; extra Y axes stand on the right; the legend
// sits in a row under the plot.
#include <qcustomplot.h>

#include <map>
#include <vector>

#include "chartcontrol.h"

namespace tilm {

class QcpChart : public QCustomPlot, public ChartControl {
    Q_OBJECT
  public:
    explicit QcpChart(QWidget* parent = nullptr);

    void clear() override;
    void setBusy(bool busy) override { m_busy = busy; }
    bool busy() const { return m_busy; }
    void setTitle(const QString& title) override;
    QString title() const;
    void setLegendVisible(bool visible) override;
    bool legendVisible() const { return m_legendShown; }
    void setTimeRange(double from, double to) override;
    void setValueAxis(const QString& title, const QString& format) override;
    int addAxis(const QString& title) override;
    int axisCount() const override { return int(m_axes.size()); }
    void setAxisScale(int axis, double min, double max, bool fixed, const QString& format) override;
    int addSeries(const QString& name, SeriesKind kind, int axis) override;
    int seriesCount() const override { return int(m_series.size()); }
    QString seriesName(int index) const override;
    void setSeriesLook(int index, const SeriesLook& look) override;
    void setSeriesConstant(int index, double value) override;
    void setSeriesMarker(int index, int symbol) override;
    void setSeriesHidden(int index, bool hidden) override;
    bool seriesHidden(int index) const override;
    void setSeriesLegendText(int index, const QString& text) override;
    void setSeriesPoints(int index, const QVector<double>& x, const QVector<double>& y) override;
    void setSeriesSlots(int index, const std::vector<double>& x,
                        const std::vector<double>& y) override;
    void setSeriesSlots(const std::vector<SlotLine>& lines) override;
    void setDepthAxis(const QString& depthTitle, const QStringList& labels,
                      const QString& valueTitle) override;
    QStringList axisTitles() const override;
    std::pair<double, double> autoScale(int axis) override;
    void redraw() override;
    // Within its scope the chart's redraws are held back and made once at
    // its end (a build followed by a change of scale paints once).
    class RedrawOnce {
      public:
        explicit RedrawOnce(QcpChart* chart) : m_chart(chart) { ++m_chart->m_holdRedraw; }
        ~RedrawOnce() {
            if (--m_chart->m_holdRedraw == 0 && m_chart->m_redrawHeld) m_chart->redraw();
        }
        RedrawOnce(const RedrawOnce&) = delete;
        RedrawOnce& operator=(const RedrawOnce&) = delete;

      private:
        QcpChart* m_chart;
    };
    // Draws the chart as shapes and text on a device of the screen's
    // resolution (a printer set to it prints it sharp at any size); on other
    // devices as a picture.
    void render(QPainter& painter, const QRectF& rect) override;

    // The chart as a picture on the clipboard.
    void copyToClipboard();
    // The visible range of a Y axis.
    std::pair<double, double> axisRange(int axis) const override;
    bool depthMode() const { return m_depth; }

  signals:
    // A click on the plot: X as a day number, Y on axis 1.
    void pointClicked(double x, double y);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    struct ValueRange {
        double from = 0, to = 0;
        bool found = false;
        QCPRange values;
    };
    struct Entry {
        SeriesKind kind;
        QCPAbstractPlottable* plottable;
        QString name;
        bool inLegend = true;
        SeriesLook look;
        int symbol = 0;
        double constant = 0;
        int points = 0;
        // The values' range in the time range from..to, when known.
        std::optional<ValueRange> range;
    };
    QCPAxis* axisFor(int number);
    void applyLook(Entry& e);
    void rebuildLegend();
    // The layers are painted into images (replaces the chart's own buffers).
    void useImageBuffers();

    bool m_busy = false;
    int m_holdRedraw = 0;
    bool m_redrawHeld = false;
    QCPTextElement* m_title = nullptr;
    std::vector<QCPAxis*> m_axes;  // axis n at n-1; axis 1 is yAxis
    std::vector<bool> m_fixed;
    std::map<int, QCPAxis*> m_hiddenAxes;  // series on axes the chart does not show
    std::vector<Entry> m_series;
    double m_from = 0, m_to = 1;
    bool m_legendShown = false;
    bool m_depth = false;  // turned round: values along the bottom, depth on the left
    QSharedPointer<QCPAxisTicker> m_timeTicker;
};

}  // namespace tilm
