/*
 * Loads up to three profiles of a block for the Sum or Root SUM chart and draws them. Each profile
 * gives one slot line, either the sum of its active sensors' Depth_ columns or their root-weighted
 * sum, together with its rain-gauge readings and the span of its readings. LoadSumChartData
 * narrows the window to the span every profile covers and averages the lines on a grid there.
 * DrawSumChart adds the series in the fixed order the header's index functions assume, and
 * RedrawSumRefill relies on that order to reset only the refill and stage lines of a chart already
 * drawn.
 */
#include "sumchart.h"

#include "chartparts.h"
#include "graphstyle.h"
#include "mlstrings.h"
#include "modgen.h"
#include "progress.h"
#include "rootweighting.h"

namespace tilm {

namespace {

// At most three profiles are loaded and drawn, matching SumView's three-element profile arrays.
constexpr int kMaxProfiles = 3;

// Loads one profile's line: columns are the readings columns the row
// function reads (Rain_Gauge is added behind them).
template <class F>
SumProfile LoadProfileLine(SqliteDb& db, qint64 profileId, const QDate& from, const QDate& to,
                           QStringList columns, F perRow) {
    SumProfile p;
    p.id = profileId;
    // Rain_Gauge goes behind the caller's columns, so perRow sees its own columns at 0..k-1; with
    // 4 columns the gauge value is at 4.
    const int gauge = int(columns.size());
    columns << QStringLiteral("Rain_Gauge");
    const ProfileWindow w = LoadProfileWindow(db, profileId, from, to, columns);
    p.line = w.slotSeries(from, to, perRow);
    const ProfileDetails details = ReadProfileDetails(db, profileId);
    // Fixed probes get the Filter setting; other probes keep their raw values.
    if (IsFixedProbe(details)) FilterSeries(p.line.y, p.line.x);
    p.weight = details.aveWeight;
    for (size_t r = 0; r < w.rows(); ++r) {
        const double g = w.value(r, gauge);
        // Only values above 0 become bars; both 0 and NaN fail this test.
        if (g > 0) {
            p.gaugeX.push_back(w.x[r]);
            p.gaugeRaw.push_back(g);
        }
    }
    // The readings that give the line a value (a Null left out of the line
    // is left out here as well).
    for (int i = 1; i <= p.line.readings && i < int(p.line.x.size()); ++i) {
        // The size check covers a line laid out with no slots, which happens with a window of two
        // slots or fewer.
        const double x = p.line.x[size_t(i)];
        if (x == 0) continue;
        // firstX > lastX holds (1 > 0 at the start) only until the first occupied slot is found.
        // firstX takes that slot and lastX follows every later one: reading slots with x 45000.2,
        // 0, 45001.5 give 45000.2 and 45001.5.
        if (p.firstX > p.lastX) p.firstX = x;
        p.lastX = x;
    }
    return p;
}

}  // namespace

SumProfile AddSumProfileSeries(SqliteDb& db, qint64 profileId, const QDate& from, const QDate& to) {
    SensorTable sensors;
    LoadSensorTable(sensors, profileId, db);
    QStringList columns;
    for (size_t n = 0; n < sensors.size(); ++n)
        if (sensors[n].Active) columns << QStringLiteral("Depth_%1").arg(n + 1);
    const int active = int(columns.size());
    return LoadProfileLine(db, profileId, from, to, columns, [active](const double* row) {
        double s = 0;
        for (int c = 0; c < active; ++c) s += row[c];
        return s;
    });
}

SumProfile AddRootProfileSeries(SqliteDb& db, qint64 profileId, const QDate& from,
                                const QDate& to) {
    const RootWeighting weighting = LoadRootWeighting(db, profileId);
    QStringList columns;
    for (const RootTerm& t : weighting.terms) columns << QStringLiteral("Depth_%1").arg(t.column);
    // A total of 0 gives 0 for every reading. Otherwise each term is weighted by its share of the
    // total and the sum is scaled by weighting.nz. Capturing weighting by reference holds because
    // LoadProfileLine finishes before this function returns.
    return LoadProfileLine(db, profileId, from, to, columns, [&weighting](const double* row) {
        if (weighting.total == 0) return 0.0;
        double sum = 0;
        for (size_t c = 0; c < weighting.terms.size(); ++c)
            sum += RootWeightedValue(row[c], weighting.terms[c].share, weighting.total);
        return weighting.nz * sum;
    });
}

SumChartData LoadSumChartData(SqliteDb& db, qint64 blockId, const std::vector<qint64>& profiles,
                              const QDate& to, int viewDays, bool root) {
    SumChartData d;
    d.root = root;
    d.blockId = blockId;
    d.to = to;
    // viewDays 7 ending on the 10th gives from on the 4th; a viewDays below 1 counts as 1.
    d.from = to.addDays(-(std::max(viewDays, 1) - 1));
    d.metricFlag = MetricFlagSetting();
    d.caption = BlockCultivarCaption(db, blockId);
    d.rainGaugeActive = BlockRainGaugeActive(blockId);
    d.gauge = BlockGaugeUnit(db, blockId);

    // start and end begin at the whole window, from 00:00:00 of from to 23:59:59 of to. Each
    // profile with readings narrows them to the stretch all profiles cover: spans 45000.3–45006.8
    // and 45001.1–45006.2 leave 45001.1–45006.2.
    double start = ToDayNumber(d.from, QTime(0, 0, 0));
    double end = ToDayNumber(d.to, QTime(23, 59, 59));
    const size_t count = std::min<size_t>(profiles.size(), kMaxProfiles);
    ProgressSetSteps(int(count));
    ProgressShow();
    for (size_t t = 0; t < count; ++t) {
        SumProfile p = root ? AddRootProfileSeries(db, profiles[t], d.from, d.to)
                            : AddSumProfileSeries(db, profiles[t], d.from, d.to);
        // A profile without readings (firstX > lastX) does not narrow the span, but it is still
        // kept and drawn.
        if (p.firstX <= p.lastX) {
            start = std::max(start, p.firstX);
            end = std::min(end, p.lastX);
        }
        d.profiles.push_back(std::move(p));
        ProgressStep();
    }
    ProgressHide();

    // Spans that do not overlap leave start after end, so the grid gets no points; each profile
    // then adds its line at its own weight.
    d.ave = MakeAveGrid(d.from, start, end, AveSpanSetting());
    for (const SumProfile& p : d.profiles) AddAveProfile(d.ave, p.line, p.weight);
    d.stages = LoadWindowStages(db, blockId, d.from, d.to);
    d.percep = LoadPercepWindow(db, blockId, d.from, d.to);
    return d;
}

namespace {

// The refill values and cultivar stage lines of profile t (its four
// companion series after the n profile lines) as the view sets them.
void SetRefillLines(ChartControl& chart, const SumChartData& d, const SumView& v, int n, int t) {
    // For n = 3 and t = 1 the companions are 7 URaw, 8 LRaw, 9 CultivarFull and 10 CultivarRefill,
    // and u and l come from refill[2] and refill[3].
    const int first = SumCompanionIndex(n, t);
    const double u = v.refill[2 * t], l = v.refill[2 * t + 1];
    chart.setSeriesConstant(first, u);
    chart.setSeriesConstant(first + 1, l);
    for (int k = 0; k < 2; ++k) {
        // k 0 gives the full-percentage stage line and k 1 the refill one, the order in which
        // DrawSumChart adds them.
        const LinePoints p = StageLine(d.stages, d.from, d.to, u, l, k == 0);
        chart.setSeriesPoints(first + 2 + k, QVector<double>(p.x.begin(), p.x.end()),
                              QVector<double>(p.y.begin(), p.y.end()));
    }
}

AutoLimits ScaleAndRedraw(ChartControl& chart) {
    // The range returned is axis 1's automatic range, the profiles' axis.
    const auto [lo, hi] = chart.autoScale(1);
    chart.redraw();
    chart.setBusy(false);
    return AutoLimits{lo, hi};
}

}  // namespace

AutoLimits DrawSumChart(ChartControl& chart, const SumChartData& d, const SumView& v) {
    // The view holds three profiles: further rows (a merged file) are left out.
    const int n = std::min(int(d.profiles.size()), kMaxProfiles);
    StartTimeChart(chart, LoadText(d.root ? 533 : 522) + d.caption, d.from, d.to, LoadText(517),
                   QStringLiteral("0.0#"));
    chart.setLegendVisible(v.legend);

    std::vector<ChartControl::SlotLine> points;
    // All profile lines are added first so they take indexes 0..n-1; setSeriesHidden(t, ...) below
    // and SumCompanionIndex rely on that.
    for (int t = 0; t < n; ++t) {
        const QString key = QStringLiteral("Profile%1").arg(t + 1);
        const int s = chart.addSeries(QString::number(d.profiles[t].id), SeriesKind::Line, 1);
        const int symbol = CodeSetting(key + QStringLiteral("Sym"));
        chart.setSeriesLook(s, SeriesLook{v.profileColours[t], 2,
                                          CodeSetting(key + QStringLiteral("Sty")), symbol});
        chart.setSeriesMarker(s, v.markers ? symbol : 0);
        points.push_back(ChartControl::SlotLine{s, &d.profiles[t].line.x, &d.profiles[t].line.y});
    }
    chart.setSeriesSlots(points);
    for (int t = 0; t < n; ++t) {
        chart.setSeriesHidden(t, !v.shown[t]);
        const QColor colour = v.profileColours[t];
        const QString id = QString::number(d.profiles[t].id);
        const int ur = chart.addSeries(QStringLiteral("URaw"), SeriesKind::Constant, 1);
        chart.setSeriesLook(ur, SeriesLook{colour, 1});
        chart.setSeriesHidden(ur, !v.shown[t]);
        chart.setSeriesLegendText(ur, id + QStringLiteral(" URaw"));
        const int lr = chart.addSeries(QStringLiteral("LRaw"), SeriesKind::Constant, 1);
        // With a single profile LRaw is drawn red instead of in the profile colour.
        chart.setSeriesLook(lr, SeriesLook{n == 1 ? QColor(Qt::red) : colour, 1});
        chart.setSeriesHidden(lr, !v.shown[t]);
        chart.setSeriesLegendText(lr, id + QStringLiteral(" LRaw"));
        for (bool full : {true, false}) {
            const int c = chart.addSeries(
                full ? QStringLiteral("CultivarFull") : QStringLiteral("CultivarRefill"),
                SeriesKind::Line, 1);
            chart.setSeriesLook(c, SeriesLook{colour, 2, kStyleDotted, kSymbolNone});
            chart.setSeriesHidden(c, !v.shown[t] || !v.cultivar[t]);
            chart.setSeriesLegendText(c, LoadText(full ? 2244 : 2245).arg(id));
        }
        // The values and stage points are set through the same routine RedrawSumRefill uses.
        SetRefillLines(chart, d, v, n, t);
    }

    const int rainAxis = AddRainAxis(chart, d.percep, d.metricFlag);
    const int gaugeAxis = d.rainGaugeActive ? AddGaugeAxis(chart, d.gauge) : rainAxis + 1;
    // Rain and Irrigation follow the companions: with three profiles, after 3 lines and 12
    // companions, Rain is series 15 and Irrigation 16.
    AddRainIrrigationSeries(chart, rainAxis, d.percep, !v.shown[3], !v.shown[4]);
    for (int t = 0; t < n; ++t) {
        const SumProfile& p = d.profiles[t];
        const int g = chart.addSeries(LoadText(525) + QString::number(p.id) + QLatin1Char(')'),
                                      SeriesKind::Bar, gaugeAxis);
        // Bar widths shrink with t: for three profiles they are 2, 1.5 and 1.
        chart.setSeriesLook(g, SeriesLook{v.profileColours[t], (n - 1 - t) * 0.5 + 1});
        chart.setSeriesMarker(g, 1);
        // Gauge bars are hidden whenever the block has no active gauge, whatever the view says.
        chart.setSeriesHidden(g, !d.rainGaugeActive);
        QVector<double> gy;
        gy.reserve(int(p.gaugeRaw.size()));
        for (double raw : p.gaugeRaw) gy.push_back(RainGaugeValue(raw, d.gauge.id));
        chart.setSeriesPoints(g, QVector<double>(p.gaugeX.begin(), p.gaugeX.end()), gy);
    }

    const int ave = chart.addSeries(QStringLiteral("AVE"), SeriesKind::Line, 1);
    const int aveSymbol = CodeSetting(QStringLiteral("AVESym"));
    chart.setSeriesLook(
        ave, SeriesLook{v.aveColour, 2, CodeSetting(QStringLiteral("AVESty")), aveSymbol});
    chart.setSeriesMarker(ave, v.markers ? aveSymbol : 0);
    // A single profile is its own average.
    chart.setSeriesHidden(ave, !v.shown[5] || n <= 1);
    QVector<double> x, y;
    // A grid of fewer than three points plots nothing. Grid points no profile contributed to
    // (weight 0) are skipped rather than plotted as 0.
    if (d.ave.x.size() >= 3) {
        for (size_t i = 0; i < d.ave.x.size(); ++i) {
            if (d.ave.weight[i] <= 0) continue;
            x.push_back(d.ave.x[i]);
            y.push_back(d.ave.value(i));
        }
    }
    chart.setSeriesPoints(ave, x, y);
    return ScaleAndRedraw(chart);
}

AutoLimits RedrawSumRefill(ChartControl& chart, const SumChartData& d, const SumView& v) {
    const int n = std::min(int(d.profiles.size()), kMaxProfiles);
    // A chart with another series count was not drawn by DrawSumChart for n profiles, so it is
    // drawn whole. n 0 is checked first because SumSeriesCount(0) is 3, and a three-series chart
    // would otherwise pass.
    if (n == 0 || chart.seriesCount() != SumSeriesCount(n)) return DrawSumChart(chart, d, v);
    for (int t = 0; t < n; ++t) SetRefillLines(chart, d, v, n, t);
    return ScaleAndRedraw(chart);
}

}  // namespace tilm
