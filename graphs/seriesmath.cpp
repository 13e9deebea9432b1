/*
 * Builds chart series from readings and does the arithmetic on them. A slot series keeps slot 0
 * for an edge point before the window, slots 1..R for the readings and its last slot for an edge
 * point after it; x 0 marks an empty slot. LayOutSlotValues builds it, EdgeValue fills the edges,
 * and the filter and AddAveProfile read it. Stage lines and axis scales sit alongside.
 */
#include "seriesmath.h"

#include <algorithm>
#include <cmath>

#include "messages.h"
#include "modgen.h"
#include "usersettings.h"

namespace tilm {

namespace {
const QTime kDayStart(0, 0, 0);
const QTime kDayEnd(23, 59, 59);
}  // namespace

std::optional<double> EdgeValue(const Neighbour& neighbour, const Moment& reading,
                                double readingValue, const QDate& edgeDay, bool start) {
    // No edge point without a neighbour or when it lies more than kEdgeNeighbourDays from the
    // window's outer reading; otherwise the line between them is read at 00:00 of the first day or
    // 23:59:59 of the last.
    if (!neighbour.present) return std::nullopt;
    if (start) {
        if (DaysBetween(neighbour.at.date, neighbour.at.time, reading.date, reading.time) >
            kEdgeNeighbourDays)
            return std::nullopt;
        return InterpolateAtTime(neighbour.value, readingValue, neighbour.at.date,
                                 neighbour.at.time, reading.date, reading.time, edgeDay, kDayStart);
    }
    if (DaysBetween(reading.date, reading.time, neighbour.at.date, neighbour.at.time) >
        kEdgeNeighbourDays)
        return std::nullopt;
    return InterpolateAtTime(readingValue, neighbour.value, reading.date, reading.time,
                             neighbour.at.date, neighbour.at.time, edgeDay, kDayEnd);
}

int SlotSeries::occupied() const {
    return int(std::count_if(x.begin(), x.end(), [](double v) { return v != 0; }));
}

SlotSeries LayOutSlots(const std::vector<double>& xs, const std::vector<double>& ys,
                       const Moment& first, const Moment& last, const Neighbour& before,
                       const Neighbour& after, const QDate& from, const QDate& to, bool withEdges) {
    std::vector<double> y;
    y.reserve(ys.size() + 3);
    // A leading 0 lines the values up with slots 1..R as LayOutSlotValues expects.
    y.push_back(0.0);
    y.insert(y.end(), ys.begin(), ys.end());
    return LayOutSlotValues(xs, std::move(y), first, last, before, after, from, to, withEdges);
}

SlotSeries LayOutSlotValues(const std::vector<double>& xs, std::vector<double> ySlots,
                            const Moment& first, const Moment& last, const Neighbour& before,
                            const Neighbour& after, const QDate& from, const QDate& to,
                            bool withEdges) {
    const size_t r = xs.size();
    // Slot 0 plus R readings plus one per present neighbour: 5 readings with both neighbours give
    // 8 slots, the before edge in slot 0 and the after edge in slot 7, leaving slot 6 empty.
    const size_t s = r + (before.present ? 1 : 0) + (after.present ? 1 : 0) + 1;
    SlotSeries out;
    // Two slots or fewer means no readings and at most one neighbour: all zeros and readings 0.
    if (s <= 2) {
        out.x.assign(s, 0.0);
        out.y.assign(s, 0.0);
        return out;
    }
    // Slot 0, the readings, then the empty slots after them.
    out.x.reserve(s);
    out.x.push_back(0.0);
    out.x.insert(out.x.end(), xs.begin(), xs.end());
    out.x.resize(s, 0.0);
    // Values past slot R are dropped before padding, and slot 0 is cleared for the edge point.
    ySlots.resize(r + 1);
    ySlots[0] = 0.0;
    ySlots.resize(s, 0.0);
    out.y = std::move(ySlots);
    out.readings = int(r);
    if (r == 0 || !withEdges) return out;
    if (auto v = EdgeValue(before, first, out.y[1], from, true)) {
        out.x[0] = ToDayNumber(from, kDayStart);
        out.y[0] = *v;
    }
    if (auto v = EdgeValue(after, last, out.y[r], to, false)) {
        out.x[s - 1] = ToDayNumber(to, kDayEnd);
        out.y[s - 1] = *v;
    }
    return out;
}

namespace {
// Replaces each point by the smaller of two maxima of pair minima over a five-point window padded
// at the ends with repeated values; 5, 5, 9, 5, 5 gives 5, so a lone spike goes. Work is in place,
// so each window already reads the smoothed points before it.
void SmoothRun(double* x, size_t n) {
    // x(i) of the 1-based description.
    auto at = [x](size_t i) { return x[i - 1]; };
    for (size_t i = 1; i <= n; ++i) {
        double w[5];
        if (i == 1) {
            if (n >= 3) {
                w[0] = w[1] = w[2] = at(1);
                w[3] = at(2);
                w[4] = at(3);
            } else {
                std::fill(w, w + 5, at(1));
            }
        } else if (i == 2) {
            if (n >= 4) {
                w[0] = at(2), w[1] = at(1), w[2] = at(2), w[3] = at(3), w[4] = at(4);
            } else {
                w[0] = at(2), w[1] = at(1), w[2] = w[3] = w[4] = at(2);
            }
        } else if (i + 2 <= n) {
            w[0] = at(i - 2), w[1] = at(i - 1), w[2] = at(i), w[3] = at(i + 1), w[4] = at(i + 2);
        } else if (i == n - 1) {
            w[0] = at(n - 3), w[1] = at(n - 2), w[2] = at(n - 1), w[3] = at(n), w[4] = at(n - 1);
        } else {
            w[0] = at(n - 2), w[1] = at(n - 1), w[2] = w[3] = w[4] = at(n);
        }
        const double m01 = MinOfTwo(w[0], w[1]);
        const double m12 = MinOfTwo(w[1], w[2]);
        const double m23 = MinOfTwo(w[2], w[3]);
        const double m34 = MinOfTwo(w[3], w[4]);
        x[i - 1] = MinOfTwo(MaxOfTwo(MaxOfTwo(m01, m12), MaxOfTwo(m12, m23)),
                            MaxOfTwo(MaxOfTwo(m12, m23), MaxOfTwo(m23, m34)));
    }
}
}  // namespace

void SmoothFivePoint(std::vector<double>& x) {
    SmoothRun(x.data(), x.size());
}

void SmoothOccupiedSlots(std::vector<double>& values, const std::vector<double>& x) {
    // The usual layout: the occupied slots follow one another.
    const size_t n = std::min(values.size(), x.size());
    size_t a = 0;
    while (a < n && x[a] == 0) ++a;
    size_t b = a;
    while (b < n && x[b] != 0) ++b;
    size_t rest = b;
    while (rest < n && x[rest] == 0) ++rest;
    // One run of occupied slots is smoothed where it lies; otherwise, as when both edge points
    // leave an empty slot before the last, the occupied values are gathered, smoothed together and
    // put back.
    if (rest == n) {
        SmoothRun(values.data() + a, b - a);
        return;
    }
    std::vector<double> run;
    run.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        if (i < x.size() && x[i] != 0) run.push_back(values[i]);
    SmoothFivePoint(run);
    size_t k = 0;
    for (size_t i = 0; i < values.size(); ++i)
        if (i < x.size() && x[i] != 0) values[i] = run[k++];
}

FilterChoice FilterSetting() {
    const QString f = GetSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"),
                                 QStringLiteral("Filter"), QStringLiteral("1"));
    // A missing key reads as "1", the five-point filter; any text but "0" and "1" is Unknown.
    if (f == QLatin1String("0")) return FilterChoice::None;
    if (f == QLatin1String("1")) return FilterChoice::FivePoint;
    return FilterChoice::Unknown;
}

void FilterSeries(std::vector<double>& values, const std::vector<double>& x) {
    switch (FilterSetting()) {
        case FilterChoice::None:
            return;
        case FilterChoice::Unknown:
            // Shows the message on each call and leaves the values as they are.
            ShowUserMessage(
                MessageIcon::Information, QStringLiteral("Unknown Filter"),
                QStringLiteral("Unknown filter specified. No filter will be applied to data!"));
            return;
        case FilterChoice::FivePoint:
            SmoothOccupiedSlots(values, x);
            return;
    }
}

double AveGrid::value(size_t i) const {
    // A grid point no profile reached reads 0.
    return weight[i] > 0 ? sum[i] / weight[i] : 0.0;
}

AveGrid MakeAveGrid(const QDate& from, double start, double end, int spanMinutes) {
    // A span under one minute falls back to 45.
    if (spanMinutes < 1) spanMinutes = 45;
    AveGrid grid;
    const QDateTime base(from, kDayStart, Qt::UTC);
    // Points step by the span from midnight UTC of from; only those after start and not after end
    // are kept: a 45-minute span gives 00:45, 01:30 and so on.
    for (qint64 k = 1;; ++k) {
        const QDateTime t = base.addSecs(k * spanMinutes * 60);
        const double x = ToDayNumber(t.date(), t.time());
        if (x > end) break;
        if (x > start) grid.x.push_back(x);
    }
    grid.sum.assign(grid.x.size(), 0.0);
    grid.weight.assign(grid.x.size(), 0.0);
    return grid;
}

void AddAveProfile(AveGrid& grid, const SlotSeries& line, double weight) {
    if (line.readings < 1 || weight <= 0) return;
    // Only the reading slots 1..R: every grid point lies within them.
    const size_t lo = 1, hi = size_t(line.readings);
    const std::vector<double>& x = line.x;
    const std::vector<double>& y = line.y;
    size_t j = lo;
    for (size_t i = 0; i < grid.x.size(); ++i) {
        const double t = grid.x[i];
        while (j + 1 <= hi && x[j + 1] < t) ++j;
        double v = y[j];
        if (j + 1 <= hi) {
            const double span = x[j + 1] - x[j];
            // Two readings with the same day number keep y[j] instead of dividing by zero.
            if (span != 0) v = y[j] + (y[j + 1] - y[j]) / span * (t - x[j]);
        }
        grid.sum[i] += v * weight;
        grid.weight[i] += weight;
    }
}

std::vector<CultivarStage> StagesForWindow(const std::vector<CultivarStage>& stages,
                                           const QDate& from, const QDate& to) {
    std::vector<CultivarStage> sorted;
    for (const CultivarStage& s : stages)
        if (s.start.isValid()) sorted.push_back(s);
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const CultivarStage& a, const CultivarStage& b) { return a.start < b.start; });
    std::vector<CultivarStage> out;
    // The stage in force on the day before the window: one that starts on
    // the window's first day belongs to the window.
    if (auto inForce = StageInForce(sorted, from.addDays(-1))) out.push_back(*inForce);
    for (const CultivarStage& s : sorted)
        if (s.start >= from && s.start <= to) out.push_back(s);
    return out;
}

LinePoints StageLine(const std::vector<CultivarStage>& st, const QDate& from, const QDate& to,
                     double u, double l, bool full) {
    LinePoints p;
    auto level = [&](size_t k) {
        const double pct = full ? st[k].full : st[k].refill;
        // pct is the share of the way from u down to l: u 40, l 20 and 25 give 35.
        return u - (u - l) * pct / 100.0;
    };
    for (size_t k = 0; k < st.size(); ++k) {
        // A stage that began before the window is drawn from its first day.
        const double x = ToDayNumber(st[k].start >= from ? st[k].start : from, kDayStart);
        if (k > 0) {
            // A second point at the same x with the previous level makes each change a vertical
            // step; the last stage is carried on to 23:59:59 of the window's last day.
            p.x.push_back(x);
            p.y.push_back(level(k - 1));
        }
        p.x.push_back(x);
        p.y.push_back(level(k));
        if (k + 1 == st.size()) {
            p.x.push_back(ToDayNumber(to, kDayEnd));
            p.y.push_back(level(k));
        }
    }
    return p;
}

double RainAxisMaximum(std::optional<double> maxRain, std::optional<double> maxIrrigation,
                       bool metric) {
    std::optional<double> m;
    if (maxRain && maxIrrigation)
        m = *maxRain > *maxIrrigation ? *maxRain : *maxIrrigation;
    else if (maxRain)
        m = maxRain;
    else if (maxIrrigation)
        m = maxIrrigation;
    // No stored amount above 0 gives 50 for metric, 2 otherwise.
    if (!m || *m <= 0) return metric ? 50.0 : 2.0;
    // Ten percent headroom rounded to three decimals: 12.3 gives 13.53.
    return std::nearbyint(1.1 * *m * 1000.0) / 1000.0;
}

std::optional<double> RainGaugeAxisMaximum(qint64 id) {
    switch (id) {
        case 1:
            return 5.0;
        case 2:
            return 50.0;
        case 3:
            return 0.005;
        case 4:
            return 2.0;
        default:
            return std::nullopt;
    }
}

double RainGaugeValue(double raw, qint64 id) {
    if (const auto f = RainGaugeFactor(id)) return raw * *f;
    return raw;
}

double ExtraSensorValue(double raw, int kind, double plantFactor, int metricFlag) {
    if (kind == 0) {
        // Kind 0 is raw × 100 − 40 in °C, shown in °F unless the metric flag is 1: raw 0.65 gives
        // 25 °C. Kind 1 is scaled by plantFactor; other kinds stay raw.
        const double c = raw * 100.0 - 40.0;
        return metricFlag == 1 ? c : CelsiusToFahrenheit(c);
    }
    if (kind == 1) return raw * plantFactor;
    return raw;
}

}  // namespace tilm
