#include "sumchart.h"

#include "chartparts.h"
#include "graphstyle.h"
#include "mlstrings.h"
#include "modgen.h"
#include "progress.h"

namespace tilm {

SumChartData LoadSumChartData(SqliteDb& db, qint64 blockId, const std::vector<qint64>& profiles,
                              const QDate& to, int viewDays) {
    SumChartData d;
    d.blockId = blockId;
    d.to = to;
    d.from = to.addDays(-(std::max(viewDays, 1) - 1));
    d.metricFlag = MetricFlagSetting();
    d.caption = BlockCultivarCaption(db, blockId);
    d.rainGaugeActive = BlockRainGaugeActive(blockId);
    d.gauge = BlockGaugeUnit(db, blockId);

    double start = ToDayNumber(d.from, QTime(0, 0, 0));
    double end = ToDayNumber(d.to, QTime(23, 59, 59));
    ProgressSetSteps(int(profiles.size()));
    ProgressShow();
    for (qint64 id : profiles) {
        SumProfile p;
        p.id = id;
        SensorTable sensors;
        LoadSensorTable(sensors, id, db);
        QStringList columns;
        for (size_t n = 0; n < sensors.size(); ++n)
            if (sensors[n].Active) columns << QStringLiteral("Depth_%1").arg(n + 1);
        const int active = int(columns.size());
        columns << QStringLiteral("Rain_Gauge");
        const ProfileWindow w = LoadProfileWindow(db, id, d.from, d.to, columns);
        p.line = w.slotSeries(d.from, d.to, [active](const double* row) {
            double s = 0;
            for (int c = 0; c < active; ++c) s += row[c];
            return s;
        });
        const ProfileDetails details = ReadProfileDetails(db, id);
        if (IsFixedProbe(details)) FilterSeries(p.line.y, p.line.x);
        p.weight = details.aveWeight;
        for (size_t r = 0; r < w.rows(); ++r) {
            const double g = w.value(r, active);
            if (g > 0) {
                p.gaugeX.push_back(w.x[r]);
                p.gaugeRaw.push_back(g);
            }
        }
        if (w.rows() > 0) {
            start = std::max(start, w.x.front());
            end = std::min(end, w.x.back());
        }
        d.profiles.push_back(std::move(p));
        ProgressStep();
    }
    ProgressHide();

    d.ave = MakeAveGrid(d.from, start, end, AveSpanSetting());
    for (const SumProfile& p : d.profiles) AddAveProfile(d.ave, p.line, p.weight);
    d.stages = LoadWindowStages(db, blockId, d.from, d.to);
    d.percep = LoadPercepWindow(db, blockId, d.from, d.to);
    return d;
}

AutoLimits DrawSumChart(ChartControl& chart, const SumChartData& d, const SumView& v) {
    const int n = int(d.profiles.size());
    StartTimeChart(chart, LoadText(522) + d.caption, d.from, d.to, LoadText(517),
                   QStringLiteral("0.0#"));
    chart.setLegendVisible(v.legend);

    QVector<double> x, y;
    for (int t = 0; t < n; ++t) {
        const QString key = QStringLiteral("Profile%1").arg(t + 1);
        const int s = chart.addSeries(QString::number(d.profiles[t].id), SeriesKind::Line, 1);
        const int symbol = CodeSetting(key + QStringLiteral("Sym"));
        chart.setSeriesLook(s, SeriesLook{v.profileColours[t], 2,
                                          CodeSetting(key + QStringLiteral("Sty")), symbol});
        chart.setSeriesMarker(s, v.markers ? symbol : 0);
        SlotPoints(d.profiles[t].line, x, y);
        chart.setSeriesPoints(s, x, y);
    }
    for (int t = 0; t < n; ++t) {
        chart.setSeriesHidden(t, !v.shown[t]);
        const QColor colour = v.profileColours[t];
        const double u = v.refill[2 * t], l = v.refill[2 * t + 1];
        const int ur = chart.addSeries(QStringLiteral("URaw"), SeriesKind::Constant, 1);
        chart.setSeriesLook(ur, SeriesLook{colour, 1});
        chart.setSeriesConstant(ur, u);
        chart.setSeriesHidden(ur, !v.shown[t]);
        const QString id = QString::number(d.profiles[t].id);
        chart.setSeriesLegendText(ur, id + QStringLiteral(" URaw"));
        const int lr = chart.addSeries(QStringLiteral("LRaw"), SeriesKind::Constant, 1);
        chart.setSeriesLook(lr, SeriesLook{n == 1 ? QColor(Qt::red) : colour, 1});
        chart.setSeriesConstant(lr, l);
        chart.setSeriesHidden(lr, !v.shown[t]);
        chart.setSeriesLegendText(lr, id + QStringLiteral(" LRaw"));
        for (bool full : {true, false}) {
            const int c = chart.addSeries(
                full ? QStringLiteral("CultivarFull") : QStringLiteral("CultivarRefill"),
                SeriesKind::Line, 1);
            chart.setSeriesLook(c, SeriesLook{colour, 2, kStyleDotted, kSymbolNone});
            chart.setSeriesHidden(c, !v.shown[t] || !v.cultivar[t]);
            chart.setSeriesLegendText(c, id + (full ? QStringLiteral(" Cultivar Full")
                                                    : QStringLiteral(" Cultivar Refill")));
            const LinePoints p = StageLine(d.stages, d.from, d.to, u, l, full);
            chart.setSeriesPoints(c, QVector<double>(p.x.begin(), p.x.end()),
                                  QVector<double>(p.y.begin(), p.y.end()));
        }
    }

    const int rainAxis = AddRainAxis(chart, d.percep, d.metricFlag);
    const int gaugeAxis = d.rainGaugeActive ? AddGaugeAxis(chart, d.gauge) : rainAxis + 1;
    AddRainIrrigationSeries(chart, rainAxis, d.percep, !v.shown[3], !v.shown[4]);
    for (int t = 0; t < n; ++t) {
        const SumProfile& p = d.profiles[t];
        const int g = chart.addSeries(LoadText(525) + QString::number(p.id) + QLatin1Char(')'),
                                      SeriesKind::Bar, gaugeAxis);
        chart.setSeriesLook(g, SeriesLook{v.profileColours[t], (n - 1 - t) * 0.5 + 1});
        chart.setSeriesMarker(g, 1);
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
    x.clear();
    y.clear();
    if (d.ave.x.size() >= 3) {
        for (size_t i = 0; i < d.ave.x.size(); ++i) {
            if (d.ave.weight[i] <= 0) continue;
            x.push_back(d.ave.x[i]);
            y.push_back(d.ave.value(i));
        }
    }
    chart.setSeriesPoints(ave, x, y);

    const auto [lo, hi] = chart.autoScale(1);
    chart.redraw();
    chart.setBusy(false);
    return AutoLimits{lo, hi};
}

}  // namespace tilm
