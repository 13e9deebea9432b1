#include "singlechart.h"

#include "chartparts.h"
#include "graphstyle.h"
#include "mlstrings.h"
#include "progress.h"

namespace tilm {

std::vector<SingleSensor> ActiveSensors(SqliteDb& db, qint64 profileId) {
    SensorTable table;
    LoadSensorTable(table, profileId, db);
    std::vector<SingleSensor> out;
    for (size_t n = 0; n < table.size(); ++n) {
        if (!table[n].Active) continue;
        out.push_back(
            SingleSensor{table[n].Label, table[n].UnitLabel, table[n].DepthDiv10, int(n + 1)});
    }
    return out;
}

std::vector<DataLine> SingleDataLines(SqliteDb& db, qint64 profileId) {
    std::vector<DataLine> lines;
    for (const SingleSensor& s : ActiveSensors(db, profileId))
        lines.push_back(DataLine{s.unitLabel, s.code});
    lines.push_back(DataLine{AirPlantLineName(db, profileId), kCodeExtraSensor});
    lines.push_back(DataLine{LoadText(164), kCodeRain});
    lines.push_back(DataLine{LoadText(163), kCodeIrrigation});
    lines.push_back(DataLine{LoadText(21), kCodeRainGauge});
    return lines;
}

SingleChartData LoadSingleChartData(SqliteDb& db, qint64 blockId, qint64 profileId, const QDate& to,
                                    int viewDays) {
    SingleChartData d;
    d.blockId = blockId;
    d.profileId = profileId;
    d.to = to;
    d.from = to.addDays(-(std::max(viewDays, 1) - 1));
    d.metricFlag = MetricFlagSetting();
    d.caption = BlockCultivarCaption(db, blockId);
    d.rainGaugeActive = BlockRainGaugeActive(blockId);
    d.gauge = BlockGaugeUnit(db, blockId);
    d.sensors = ActiveSensors(db, profileId);
    const ProfileDetails details = ReadProfileDetails(db, profileId);
    if (details.found) {
        d.extraName = ExtraSensorLineName(details.tempType);
        d.extraAxisTitle = ReadAirPlantAxis(details.tempType);
    }

    QStringList columns;
    for (const SingleSensor& s : d.sensors) columns << QStringLiteral("Depth_%1").arg(s.column);
    const int n = int(d.sensors.size());
    columns << QStringLiteral("Temp_Sensor") << QStringLiteral("Rain_Gauge");
    ProgressSetSteps(n + 2);
    ProgressShow();
    const ProfileWindow w = LoadProfileWindow(db, profileId, d.from, d.to, columns);
    d.readings = int(w.rows());
    const bool smooth = IsFixedProbe(details);
    for (int k = 0; k < n; ++k) {
        d.moisture.push_back(w.slotSeries(d.from, d.to, [k](const double* row) { return row[k]; }));
        if (smooth) FilterSeries(d.moisture.back().y, d.moisture.back().x);
        ProgressStep();
    }
    const int kind = details.tempType;
    const double factor = details.plantFactor;
    const int metric = d.metricFlag;
    d.extra = w.slotSeries(d.from, d.to, [=](const double* row) {
        return ExtraSensorValue(row[n], kind, factor, metric);
    });
    if (smooth) FilterSeries(d.extra.y, d.extra.x);
    ProgressStep();
    // Every reading of the window with a gauge value gets its bar (a bar of
    // 0 has no height, so it is left out).
    for (size_t r = 0; r < w.rows(); ++r) {
        const double raw = w.value(r, n + 1);
        if (raw == 0 || std::isnan(raw)) continue;
        d.gaugeX.push_back(w.x[r]);
        d.gaugeValue.push_back(RainGaugeValue(raw, d.gauge.id));
    }
    d.percep = LoadPercepWindow(db, blockId, d.from, d.to);
    ProgressHide();
    return d;
}

std::vector<QColor> SingleLineColours(const SingleChartData& d) {
    std::vector<QColor> colours;
    for (const SingleSensor& s : d.sensors) colours.push_back(ColourSetting(s.label));
    colours.push_back(ColourSetting(QStringLiteral("AirPlant")));
    colours.push_back(ColourSetting(QStringLiteral("Rain")));
    colours.push_back(ColourSetting(QStringLiteral("Irrigation")));
    colours.push_back(ColourSetting(QStringLiteral("Rain Gauge")));
    return colours;
}

AutoLimits BuildSLGraphSeries(ChartControl& chart, const SingleChartData& d, const SingleView& v) {
    const int n = int(d.sensors.size());
    auto hidden = [&v](int item) { return item < int(v.hidden.size()) && v.hidden[item]; };
    StartTimeChart(chart, LoadText(516) + QString::number(d.profileId) + d.caption, d.from, d.to,
                   LoadText(517), QStringLiteral("0.0##"));
    chart.setLegendVisible(v.legend);
    const int extraAxis = chart.addAxis(d.extraAxisTitle);
    chart.setAxisScale(extraAxis, 0, 0, false, QStringLiteral("0.0##"));
    const int rainAxis = AddRainAxis(chart, d.percep, d.metricFlag);
    const int gaugeAxis = d.rainGaugeActive ? AddGaugeAxis(chart, d.gauge) : rainAxis + 1;

    QVector<double> x, y;
    for (int k = 0; k < n; ++k) {
        const SingleSensor& s = d.sensors[k];
        const int symbol = CodeSetting(s.label + QStringLiteral("-Sym"));
        const int i = chart.addSeries(s.unitLabel, SeriesKind::Line, 1);
        chart.setSeriesLook(i, SeriesLook{ColourSetting(s.label), 2,
                                          CodeSetting(s.label + QStringLiteral("-Sty")), symbol});
        chart.setSeriesMarker(i, v.markers ? symbol : 0);
        chart.setSeriesHidden(i, hidden(k));
        SlotPoints(d.moisture[k], x, y);
        chart.setSeriesPoints(i, x, y);
    }
    const int extraSymbol = CodeSetting(QStringLiteral("AirPlant-Sym"));
    const int e = chart.addSeries(d.extraName, SeriesKind::Line, extraAxis);
    chart.setSeriesLook(e, SeriesLook{ColourSetting(QStringLiteral("AirPlant")), 2,
                                      CodeSetting(QStringLiteral("AirPlant-Sty")), extraSymbol});
    chart.setSeriesMarker(e, v.markers ? extraSymbol : 0);
    chart.setSeriesHidden(e, hidden(n));
    SlotPoints(d.extra, x, y);
    chart.setSeriesPoints(e, x, y);

    AddRainIrrigationSeries(chart, rainAxis, d.percep, hidden(n + 1), hidden(n + 2));
    const int g = chart.addSeries(LoadText(521), SeriesKind::Bar, gaugeAxis);
    chart.setSeriesLook(g, SeriesLook{ColourSetting(QStringLiteral("Rain Gauge")), 1});
    chart.setSeriesMarker(g, 1);
    chart.setSeriesHidden(g, !d.rainGaugeActive || hidden(n + 3));
    chart.setSeriesPoints(g, QVector<double>(d.gaugeX.begin(), d.gaugeX.end()),
                          QVector<double>(d.gaugeValue.begin(), d.gaugeValue.end()));

    const auto [lo, hi] = chart.autoScale(1);
    chart.redraw();
    chart.setBusy(false);
    return AutoLimits{lo, hi};
}

}  // namespace tilm
