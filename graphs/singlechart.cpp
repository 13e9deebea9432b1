/*
 * Loads one profile's window for the Single (moisture) or Temp chart and draws it.
 * LoadProfileChartData reads the active sensors' columns, the battery column on the Temp chart,
 * the extra sensor and the rain gauge in one window. It turns each column into a slot series,
 * smooths fixed probes as the Filter setting says, and keeps the gauge readings as bars.
 * BuildProfileChart then adds series in the same order as ProfileDataLines lists them and
 * ProfileLineColours colours them, so one hidden-flag index per list item addresses the matching
 * series.
 */
#include "singlechart.h"

#include "chartparts.h"
#include "graphstyle.h"
#include "mlstrings.h"
#include "parallel.h"
#include "progress.h"
#include "usersettings.h"

namespace tilm {

std::vector<SingleSensor> ActiveSensors(SqliteDb& db, qint64 profileId) {
    SensorTable table;
    LoadSensorTable(table, profileId, db);
    std::vector<SingleSensor> out;
    for (size_t n = 0; n < table.size(); ++n) {
        // Inactive sensors are skipped but still counted: column is the sensor's 1-based position
        // in the whole table (the third sensor gives 3, read as Depth_3), so inactive sensors
        // leave gaps in the column numbers.
        if (!table[n].Active) continue;
        out.push_back(
            SingleSensor{table[n].Label, table[n].UnitLabel, table[n].DepthDiv10, int(n + 1)});
    }
    return out;
}

std::vector<DataLine> ProfileDataLines(SqliteDb& db, qint64 profileId, bool temp) {
    std::vector<DataLine> lines;
    for (const SingleSensor& s : ActiveSensors(db, profileId))
        lines.push_back(DataLine{s.unitLabel, s.code});
    // This order must match ProfileLineColours and the item counter in BuildProfileChart: sensors,
    // Batt, extra, Rain, Irrigation, Rain Gauge.
    if (temp) lines.push_back(DataLine{QStringLiteral("Batt"), kCodeBattery});
    lines.push_back(DataLine{AirPlantLineName(db, profileId), kCodeExtraSensor});
    lines.push_back(DataLine{LoadText(164), kCodeRain});
    lines.push_back(DataLine{LoadText(163), kCodeIrrigation});
    lines.push_back(DataLine{LoadText(21), kCodeRainGauge});
    return lines;
}

ProfileChartData LoadProfileChartData(SqliteDb& db, qint64 blockId, qint64 profileId,
                                      const QDate& to, int viewDays, bool temp) {
    ProfileChartData d;
    d.temp = temp;
    d.blockId = blockId;
    d.profileId = profileId;
    d.to = to;
    // The window is inclusive and viewDays days long: to on the 10th with viewDays 7 gives from on
    // the 4th. A viewDays of 0 or below counts as 1, a window of the day to alone.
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

    // The sensors' columns, then Batt_Voltage (Temp chart), Temp_Sensor, Rain_Gauge.
    const QString sensorColumn = temp ? QStringLiteral("Temp_%1") : QStringLiteral("Depth_%1");
    QStringList columns;
    for (const SingleSensor& s : d.sensors) columns << sensorColumn.arg(s.column);
    const int n = int(d.sensors.size());
    if (temp) columns << QStringLiteral("Batt_Voltage");
    // Temp_Sensor's position in the row. With 3 sensors on the Temp chart the row is
    // Temp_1..Temp_3 at 0..2, Batt_Voltage at 3, Temp_Sensor at 4 and Rain_Gauge at 5; without
    // temp, Temp_Sensor sits at 3.
    const int extraColumn = int(columns.size());
    const int gaugeColumn = extraColumn + 1;
    columns << QStringLiteral("Temp_Sensor") << QStringLiteral("Rain_Gauge");
    ProgressSetSteps(n + (temp ? 3 : 2));
    ProgressShow();
    const ProfileWindow w = LoadProfileWindow(db, profileId, d.from, d.to, columns);
    d.readings = int(w.rows());
    // The lines: the sensors' columns, Batt (Temp chart), then the extra
    // sensor's values. Fixed probes are smoothed.
    const int kind = details.tempType;
    const double factor = details.plantFactor;
    const int metric = d.metricFlag;
    // These lines are read straight from a column: the n sensors and, on the Temp chart, Batt at
    // index n. lines has one entry more, for the extra sensor, whose values are converted rather
    // than taken as they are.
    const size_t columnLines = size_t(n + (temp ? 1 : 0));
    std::vector<SlotSeries> lines(columnLines + 1);
    // Line i < columnLines takes column i of each row unchanged. The last line converts
    // Temp_Sensor by the profile's sensor kind, plant factor and metric flag, which the lambda
    // holds by copy.
    auto makeLine = [&](size_t i) {
        if (i < columnLines)
            return w.slotSeries(d.from, d.to, [i](const double* row) { return row[i]; });
        return w.slotSeries(d.from, d.to, [=](const double* row) {
            return ExtraSensorValue(row[extraColumn], kind, factor, metric);
        });
    };
    // Only fixed probes are filtered; any other probe keeps its raw values whatever the Filter
    // setting says.
    const FilterChoice filter = IsFixedProbe(details) ? FilterSetting() : FilterChoice::None;
    if (filter == FilterChoice::Unknown) {
        // The filter tells the user it is unknown, line by line.
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i] = makeLine(i);
            FilterSeries(lines[i].y, lines[i].x);
            ProgressStep();
        }
    } else {
        // The lines do not depend on one another: made side by side.
        ParallelFor(lines.size(), [&](size_t i) {
            lines[i] = makeLine(i);
            // Each task writes only its own lines[i], so no two tasks touch the same element.
            if (filter == FilterChoice::FivePoint) SmoothOccupiedSlots(lines[i].y, lines[i].x);
        });
        // Progress advances only after ParallelFor returns, on the calling thread, with one step
        // per line.
        for (size_t i = 0; i < lines.size(); ++i) ProgressStep();
    }
    // The extra and battery lines are moved out before the resize, which would otherwise drop
    // them; what remains are the n sensor lines in sensor order.
    d.extra = std::move(lines.back());
    if (temp) d.battery = std::move(lines[size_t(n)]);
    lines.resize(size_t(n));
    d.sensorLines = std::move(lines);
    // Every reading of the window with a gauge value gets its bar (a bar of
    // 0 has no height, so it is left out).
    for (size_t r = 0; r < w.rows(); ++r) {
        const double raw = w.value(r, gaugeColumn);
        // Both a NaN (no gauge value) and a 0 are skipped, because neither would give a bar.
        if (raw == 0 || std::isnan(raw)) continue;
        d.gaugeX.push_back(w.x[r]);
        d.gaugeValue.push_back(RainGaugeValue(raw, d.gauge.id));
    }
    d.percep = LoadPercepWindow(db, blockId, d.from, d.to);
    ProgressHide();
    return d;
}

std::vector<QColor> ProfileLineColours(const ProfileChartData& d) {
    std::vector<QColor> colours;
    for (const SingleSensor& s : d.sensors) colours.push_back(ColourSetting(s.label));
    if (d.temp) colours.push_back(ColourSetting(QStringLiteral("Batt")));
    for (const char* key : {"AirPlant", "Rain", "Irrigation", "Rain Gauge"})
        colours.push_back(ColourSetting(QLatin1String(key)));
    return colours;
}

AutoLimits BuildProfileChart(ChartControl& chart, const ProfileChartData& d, const SingleView& v) {
    const int n = int(d.sensors.size());
    // Items past the end of v.hidden count as shown, so a short or empty list shows every line.
    auto hidden = [&v](int item) { return item < int(v.hidden.size()) && v.hidden[item]; };
    if (d.temp)
        StartTimeChart(chart, LoadText(530) + QString::number(d.profileId) + d.caption, d.from,
                       d.to,
                       QStringLiteral("Soil Temperature ") +
                           GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                                      QStringLiteral("TempUnit"), QString()),
                       QStringLiteral("0.0##"));
    else
        StartTimeChart(chart, LoadText(516) + QString::number(d.profileId) + d.caption, d.from,
                       d.to, LoadText(517), QStringLiteral("0.0##"));
    chart.setLegendVisible(v.legend);
    int battAxis = 0;
    // The battery axis exists only on the Temp chart; otherwise battAxis stays 0 and is not used.
    if (d.temp) {
        battAxis = chart.addAxis(LoadText(180) + QStringLiteral(" [V]"));
        chart.setAxisScale(battAxis, kBatteryAxisMin, kBatteryAxisMax, true,
                           QStringLiteral("0.0##"));
    }
    const int extraAxis = chart.addAxis(d.extraAxisTitle);
    chart.setAxisScale(extraAxis, 0, 0, false, QStringLiteral("0.0##"));
    const int rainAxis = AddRainAxis(chart, d.percep, d.metricFlag);
    // Without an active gauge the bars are given rainAxis + 1, an axis not added here, and the bar
    // series is hidden below.
    const int gaugeAxis = d.rainGaugeActive ? AddGaugeAxis(chart, d.gauge) : rainAxis + 1;

    // One line of the list: its Colours key names its colour, style and symbol.
    int item = 0;
    std::vector<ChartControl::SlotLine> points;
    // item++ ties each line to its list entry, so the k-th call reads hidden flag k. The SlotLine
    // holds the addresses of s.x and s.y, which point into d.
    auto addLine = [&](const QString& name, const QString& key, int axis, const SlotSeries& s) {
        const int symbol = CodeSetting(key + QStringLiteral("-Sym"));
        const int i = chart.addSeries(name, SeriesKind::Line, axis);
        chart.setSeriesLook(i, SeriesLook{ColourSetting(key), 2,
                                          CodeSetting(key + QStringLiteral("-Sty")), symbol});
        chart.setSeriesMarker(i, v.markers ? symbol : 0);
        chart.setSeriesHidden(i, hidden(item++));
        points.push_back(ChartControl::SlotLine{i, &s.x, &s.y});
    };
    for (int k = 0; k < n; ++k)
        addLine(d.sensors[k].unitLabel, d.sensors[k].label, 1, d.sensorLines[k]);
    if (d.temp) addLine(QStringLiteral("Batt"), QStringLiteral("Batt"), battAxis, d.battery);
    addLine(d.extraName, QStringLiteral("AirPlant"), extraAxis, d.extra);
    chart.setSeriesSlots(points);

    // After the lines, item is the Rain entry; Irrigation and Rain Gauge follow at item + 1 and
    // item + 2, as ProfileDataLines lists them.
    AddRainIrrigationSeries(chart, rainAxis, d.percep, hidden(item), hidden(item + 1));
    const int g = chart.addSeries(LoadText(521), SeriesKind::Bar, gaugeAxis);
    chart.setSeriesLook(g, SeriesLook{ColourSetting(QStringLiteral("Rain Gauge")), 1});
    chart.setSeriesMarker(g, 1);
    chart.setSeriesHidden(g, !d.rainGaugeActive || hidden(item + 2));
    chart.setSeriesPoints(g, QVector<double>(d.gaugeX.begin(), d.gaugeX.end()),
                          QVector<double>(d.gaugeValue.begin(), d.gaugeValue.end()));

    // The returned range is axis 1's automatic one, the sensors' axis, taken before the redraw.
    const auto [lo, hi] = chart.autoScale(1);
    chart.redraw();
    chart.setBusy(false);
    return AutoLimits{lo, hi};
}

}  // namespace tilm
