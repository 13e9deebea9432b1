#include "tempchart.h"

#include "chartparts.h"
#include "graphstyle.h"
#include "mlstrings.h"
#include "progress.h"
#include "usersettings.h"

namespace tilm {

std::vector<DataLine> TempDataLines(SqliteDb& db, qint64 profileId) {
    std::vector<DataLine> lines;
    for (const SingleSensor& s : ActiveSensors(db, profileId))
        lines.push_back(DataLine{s.unitLabel, s.code});
    lines.push_back(DataLine{QStringLiteral("Batt"), kCodeBattery});
    lines.push_back(DataLine{AirPlantLineName(db, profileId), kCodeExtraSensor});
    lines.push_back(DataLine{LoadText(164), kCodeRain});
    lines.push_back(DataLine{LoadText(163), kCodeIrrigation});
    lines.push_back(DataLine{LoadText(21), kCodeRainGauge});
    return lines;
}

TempChartData LoadTempChartData(SqliteDb& db, qint64 blockId, qint64 profileId, const QDate& to,
                                int viewDays) {
    TempChartData d;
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
    for (const SingleSensor& s : d.sensors) columns << QStringLiteral("Temp_%1").arg(s.column);
    const int n = int(d.sensors.size());
    columns << QStringLiteral("Batt_Voltage") << QStringLiteral("Temp_Sensor")
            << QStringLiteral("Rain_Gauge");
    ProgressSetSteps(n + 3);
    ProgressShow();
    const ProfileWindow w = LoadProfileWindow(db, profileId, d.from, d.to, columns);
    d.readings = int(w.rows());
    const bool smooth = IsFixedProbe(details);
    for (int k = 0; k < n; ++k) {
        d.temperature.push_back(
            w.slotSeries(d.from, d.to, [k](const double* row) { return row[k]; }));
        if (smooth) FilterSeries(d.temperature.back().y, d.temperature.back().x);
        ProgressStep();
    }
    const int kind = details.tempType;
    const double factor = details.plantFactor;
    const int metric = d.metricFlag;
    d.extra = w.slotSeries(d.from, d.to, [=](const double* row) {
        return ExtraSensorValue(row[n + 1], kind, factor, metric);
    });
    if (smooth) FilterSeries(d.extra.y, d.extra.x);
    ProgressStep();
    d.battery = w.slotSeries(d.from, d.to, [n](const double* row) { return row[n]; });
    if (smooth) FilterSeries(d.battery.y, d.battery.x);
    ProgressStep();
    for (size_t r = 0; r < w.rows(); ++r) {
        const double raw = w.value(r, n + 2);
        if (raw == 0 || std::isnan(raw)) continue;
        d.gaugeX.push_back(w.x[r]);
        d.gaugeValue.push_back(RainGaugeValue(raw, d.gauge.id));
    }
    d.percep = LoadPercepWindow(db, blockId, d.from, d.to);
    ProgressHide();
    return d;
}

std::vector<QColor> TempLineColours(const TempChartData& d) {
    std::vector<QColor> colours;
    for (const SingleSensor& s : d.sensors) colours.push_back(ColourSetting(s.label));
    for (const char* key : {"Batt", "AirPlant", "Rain", "Irrigation", "Rain Gauge"})
        colours.push_back(ColourSetting(QLatin1String(key)));
    return colours;
}

AutoLimits BuildTempGraphSeries(ChartControl& chart, const TempChartData& d, const SingleView& v) {
    const int n = int(d.sensors.size());
    auto hidden = [&v](int item) { return item < int(v.hidden.size()) && v.hidden[item]; };
    const QString unit = GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                                    QStringLiteral("TempUnit"), QString());
    StartTimeChart(chart, LoadText(530) + QString::number(d.profileId) + d.caption, d.from, d.to,
                   QStringLiteral("Soil Temperature ") + unit, QStringLiteral("0.0##"));
    chart.setLegendVisible(v.legend);
    const int battAxis = chart.addAxis(LoadText(180) + QStringLiteral(" [V]"));
    chart.setAxisScale(battAxis, kBatteryAxisMin, kBatteryAxisMax, true, QStringLiteral("0.0##"));
    const int extraAxis = chart.addAxis(d.extraAxisTitle);
    chart.setAxisScale(extraAxis, 0, 0, false, QStringLiteral("0.0##"));
    const int rainAxis = AddRainAxis(chart, d.percep, d.metricFlag);
    const int gaugeAxis = d.rainGaugeActive ? AddGaugeAxis(chart, d.gauge) : rainAxis + 1;

    QVector<double> x, y;
    auto addLine = [&](const QString& name, const QString& key, int axis, const SlotSeries& s,
                       int item) {
        const int symbol = CodeSetting(key + QStringLiteral("-Sym"));
        const int i = chart.addSeries(name, SeriesKind::Line, axis);
        chart.setSeriesLook(i, SeriesLook{ColourSetting(key), 2,
                                          CodeSetting(key + QStringLiteral("-Sty")), symbol});
        chart.setSeriesMarker(i, v.markers ? symbol : 0);
        chart.setSeriesHidden(i, hidden(item));
        SlotPoints(s, x, y);
        chart.setSeriesPoints(i, x, y);
    };
    for (int k = 0; k < n; ++k)
        addLine(d.sensors[k].unitLabel, d.sensors[k].label, 1, d.temperature[k], k);
    addLine(QStringLiteral("Batt"), QStringLiteral("Batt"), battAxis, d.battery, n);
    addLine(d.extraName, QStringLiteral("AirPlant"), extraAxis, d.extra, n + 1);

    AddRainIrrigationSeries(chart, rainAxis, d.percep, hidden(n + 2), hidden(n + 3));
    const int g = chart.addSeries(LoadText(521), SeriesKind::Bar, gaugeAxis);
    chart.setSeriesLook(g, SeriesLook{ColourSetting(QStringLiteral("Rain Gauge")), 1});
    chart.setSeriesMarker(g, 1);
    chart.setSeriesHidden(g, !d.rainGaugeActive || hidden(n + 4));
    chart.setSeriesPoints(g, QVector<double>(d.gaugeX.begin(), d.gaugeX.end()),
                          QVector<double>(d.gaugeValue.begin(), d.gaugeValue.end()));

    const auto [lo, hi] = chart.autoScale(1);
    chart.redraw();
    chart.setBusy(false);
    return AutoLimits{lo, hi};
}

}  // namespace tilm
