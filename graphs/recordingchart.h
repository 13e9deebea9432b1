/*
 * Implements every ChartControl call by storing its arguments, and adds read-only accessors that
 * hand the stored state back under the same 1-based axis numbers and 0-based series indices the
 * calls use. render paints nothing and redraw only counts, so a build can run and be checked
 * without a display.
 */
#pragma once
// A ChartControl that only records what the builders asked for, so tests can
// read the series order, looks, points and axes without any widget.
#include <QStringList>
#include <optional>
#include <vector>

#include "chartcontrol.h"

namespace tilm {

class RecordingChart : public ChartControl {
  public:
    // One value axis; fixed marks a scale set by the caller that autoScale must not replace.
    struct Axis {
        QString title;
        QString format;
        double min = 0, max = 0;
        bool fixed = false;
    };
    // One added line in call order; constant is read only for the Constant kind, and legendText
    // stays unset until setSeriesLegendText, so a test can tell no text from an empty one.
    struct Series {
        QString name;
        SeriesKind kind = SeriesKind::Line;
        // Axis number, 1 being the first axis.
        int axis = 1;
        SeriesLook look;
        double constant = 0;
        int marker = 0;
        bool hidden = false;
        std::optional<QString> legendText;
        QVector<double> x, y;
    };

    void clear() override;
    void setBusy(bool busy) override;
    void setTitle(const QString& title) override { m_title = title; }
    void setLegendVisible(bool visible) override { m_legend = visible; }
    void setTimeRange(double from, double to) override;
    void setValueAxis(const QString& title, const QString& format) override;
    int addAxis(const QString& title) override;
    // Includes the default axis, so a fresh chart reports 1.
    int axisCount() const override { return int(m_axes.size()); }
    void setAxisScale(int axis, double min, double max, bool fixed, const QString& format) override;
    int addSeries(const QString& name, SeriesKind kind, int axis) override;
    int seriesCount() const override { return int(m_series.size()); }
    QString seriesName(int index) const override { return m_series.at(index).name; }
    void setSeriesLook(int index, const SeriesLook& look) override;
    void setSeriesConstant(int index, double value) override;
    void setSeriesMarker(int index, int symbol) override;
    void setSeriesHidden(int index, bool hidden) override;
    bool seriesHidden(int index) const override { return m_series.at(index).hidden; }
    void setSeriesLegendText(int index, const QString& text) override {
        m_series.at(index).legendText = text;
    }
    void setSeriesPoints(int index, const QVector<double>& x, const QVector<double>& y) override;
    void setDepthAxis(const QString& depthTitle, const QStringList& labels,
                      const QString& valueTitle) override;
    std::pair<double, double> axisRange(int axis) const override;
    QStringList axisTitles() const override;
    std::pair<double, double> autoScale(int axis) override;
    // Counted so a test can check how many repaints a build asked for.
    void redraw() override { ++m_redraws; }
    void render(QPainter&, const QRectF&) override {}

    // What was recorded.
    const QString& title() const { return m_title; }
    bool legend() const { return m_legend; }
    // Only the latest value; busyLog keeps the whole sequence.
    bool busy() const { return m_busy; }
    double timeFrom() const { return m_timeFrom; }
    double timeTo() const { return m_timeTo; }
    // number is 1-based as in axisRange; at() throws when it is out of range.
    const Axis& axis(int number) const { return m_axes.at(number - 1); }
    const Series& series(int index) const { return m_series.at(index); }
    QStringList seriesNames() const;
    int redraws() const { return m_redraws; }
    // Every busy change in order (a build reads true ... false).
    const std::vector<bool>& busyLog() const { return m_busyLog; }
    // The depth axis, when the chart was turned round.
    const QStringList& depthLabels() const { return m_depthLabels; }
    const QString& valueTitle() const { return m_valueTitle; }

  private:
    QString m_title;
    bool m_legend = false;
    bool m_busy = false;
    double m_timeFrom = 0, m_timeTo = 0;
    // Starts with the one default axis that clear also restores, so axis 1 exists before any
    // addAxis.
    std::vector<Axis> m_axes{Axis{}};
    std::vector<Series> m_series;
    int m_redraws = 0;
    std::vector<bool> m_busyLog;
    QStringList m_depthLabels;
    QString m_valueTitle;
};

}  // namespace tilm
