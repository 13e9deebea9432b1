/*
 * Keeps every ChartControl call as plain Axis and Series records. Axis numbers are 1-based, so
 * axis 1 is m_axes[0] and addAxis hands back the new count, while series indices are 0-based.
 * autoScale is the one call that derives data: it scans the visible series on an axis and writes
 * their range back unless the axis is fixed.
 */
#include "recordingchart.h"

#include <algorithm>
#include <limits>

namespace tilm {

void RecordingChart::clear() {
    m_title.clear();
    m_legend = false;
    // Exactly one axis is restored because setValueAxis and setDepthAxis write m_axes[0]
    // unchecked; busy state, time range, redraw count and busy log are kept.
    m_axes.assign(1, Axis{});
    m_series.clear();
    m_depthLabels.clear();
    m_valueTitle.clear();
}

void RecordingChart::setDepthAxis(const QString& depthTitle, const QStringList& labels,
                                  const QString& valueTitle) {
    m_axes[0].title = depthTitle;
    m_axes[0].min = 0;
    // Labels index the axis from 0: four labels give 0..3, an empty list 0..0.
    m_axes[0].max = std::max(0, int(labels.size()) - 1);
    m_axes[0].fixed = true;
    m_depthLabels = labels;
    m_valueTitle = valueTitle;
}

std::pair<double, double> RecordingChart::axisRange(int axis) const {
    // An axis number out of range reads as 0..0 instead of failing.
    if (axis < 1 || axis > int(m_axes.size())) return {0, 0};
    return {m_axes[axis - 1].min, m_axes[axis - 1].max};
}

QStringList RecordingChart::axisTitles() const {
    QStringList titles;
    for (const Axis& a : m_axes) titles << a.title;
    return titles;
}

void RecordingChart::setBusy(bool busy) {
    m_busy = busy;
    m_busyLog.push_back(busy);
}

void RecordingChart::setTimeRange(double from, double to) {
    m_timeFrom = from;
    m_timeTo = to;
}

void RecordingChart::setValueAxis(const QString& title, const QString& format) {
    m_axes[0].title = title;
    m_axes[0].format = format;
}

int RecordingChart::addAxis(const QString& title) {
    Axis a;
    a.title = title;
    m_axes.push_back(a);
    // The new size is the added axis's number, 2 for the first one added.
    return int(m_axes.size());
}

void RecordingChart::setAxisScale(int axis, double min, double max, bool fixed,
                                  const QString& format) {
    if (axis < 1 || axis > int(m_axes.size())) return;
    Axis& a = m_axes[axis - 1];
    a.min = min;
    a.max = max;
    a.fixed = fixed;
    a.format = format;
}

int RecordingChart::addSeries(const QString& name, SeriesKind kind, int axis) {
    Series s;
    s.name = name;
    s.kind = kind;
    s.axis = axis;
    m_series.push_back(s);
    return int(m_series.size()) - 1;
}

void RecordingChart::setSeriesLook(int index, const SeriesLook& look) {
    // at() throws std::out_of_range for an index no addSeries handed out.
    m_series.at(index).look = look;
}

void RecordingChart::setSeriesConstant(int index, double value) {
    m_series.at(index).constant = value;
}

void RecordingChart::setSeriesMarker(int index, int symbol) {
    m_series.at(index).marker = symbol;
}

void RecordingChart::setSeriesHidden(int index, bool hidden) {
    m_series.at(index).hidden = hidden;
}

void RecordingChart::setSeriesPoints(int index, const QVector<double>& x,
                                     const QVector<double>& y) {
    m_series.at(index).x = x;
    m_series.at(index).y = y;
}

std::pair<double, double> RecordingChart::autoScale(int axis) {
    // Starting at the extremes lets any value replace them; with nothing seen lo stays above hi.
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (const Series& s : m_series) {
        if (s.axis != axis || s.hidden) continue;
        // A constant line counts with its one value; its points are not read.
        if (s.kind == SeriesKind::Constant) {
            lo = std::min(lo, s.constant);
            hi = std::max(hi, s.constant);
            continue;
        }
        for (double v : s.y) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi) return {0, 0};
    // A fixed axis keeps its scale, yet the range is still returned: visible values 2 and 7 and a
    // constant 10 give 2..10.
    if (axis >= 1 && axis <= int(m_axes.size()) && !m_axes[axis - 1].fixed) {
        m_axes[axis - 1].min = lo;
        m_axes[axis - 1].max = hi;
    }
    return {lo, hi};
}

QStringList RecordingChart::seriesNames() const {
    QStringList names;
    for (const Series& s : m_series) names << s.name;
    return names;
}

}  // namespace tilm
