#pragma once
// The Single and Temp charts: one profile's lines per active sensor
// (moisture, or soil temperature with the logger's battery line), its extra
// sensor, the block's rain and irrigation and the profile's rain gauge.
#include <vector>

#include "chartcontrol.h"
#include "graphdata.h"
#include "sumchart.h"

namespace tilm {

struct SingleSensor {
    QString label;      // "<depth>cm" after the offset: names the Colours keys
    QString unitLabel;  // the depth in program units: series and list text
    int code = 0;       // probe depth / 10: the line code
    int column = 0;     // sensor number: Depth_<column> (Temp_<column>)
};

// What the Single chart (moisture) or the Temp chart (temp) shows of one
// profile's window.
struct ProfileChartData {
    bool temp = false;
    qint64 blockId = 0, profileId = 0;
    QDate from, to;
    int metricFlag = 2;
    QString caption;
    std::vector<SingleSensor> sensors;
    QString extraName, extraAxisTitle;
    int readings = 0;                     // in the window
    std::vector<SlotSeries> sensorLines;  // per sensor: moisture, or temperature
    SlotSeries battery;                   // the Temp chart's battery line
    SlotSeries extra;
    std::vector<double> gaugeX, gaugeValue;  // readings with a gauge value, in the block's unit
    PercepWindow percep;
    bool rainGaugeActive = false;
    GaugeUnit gauge;
};
using SingleChartData = ProfileChartData;
using TempChartData = ProfileChartData;

// The battery axis of the Temp chart: fixed, whatever the readings.
constexpr double kBatteryAxisMin = 2.8;
constexpr double kBatteryAxisMax = 3.8;

// The profile's active sensors in probe order.
std::vector<SingleSensor> ActiveSensors(SqliteDb& db, qint64 profileId);

// One item of the data-line list: its text and line code.
struct DataLine {
    QString text;
    int code = 0;
};

// The list of the Single tab (or of the Temp tab with temp): the active
// sensors, "Batt" (Temp), the extra line, Rain, Irrigation, Rain Gauge. No
// readings are read.
std::vector<DataLine> ProfileDataLines(SqliteDb& db, qint64 profileId, bool temp);
inline std::vector<DataLine> SingleDataLines(SqliteDb& db, qint64 profileId) {
    return ProfileDataLines(db, profileId, false);
}

// Reads the window of viewDays days ending on to; temp: the Temp chart.
ProfileChartData LoadProfileChartData(SqliteDb& db, qint64 blockId, qint64 profileId,
                                      const QDate& to, int viewDays, bool temp);
inline SingleChartData LoadSingleChartData(SqliteDb& db, qint64 blockId, qint64 profileId,
                                           const QDate& to, int viewDays) {
    return LoadProfileChartData(db, blockId, profileId, to, viewDays, false);
}

struct SingleView {
    bool legend = true;
    bool markers = true;
    // Hidden flag per data line, indexed like the list.
    std::vector<bool> hidden;
};

// The colour of each data line, in list order (for the list's swatches).
std::vector<QColor> ProfileLineColours(const ProfileChartData& data);
inline std::vector<QColor> SingleLineColours(const SingleChartData& data) {
    return ProfileLineColours(data);
}

// Series in list order: the sensors (axis 1), Batt (Temp chart, axis 2), the
// extra line (next axis), Rain and Irrigation (next axis), RainGauge (next
// axis, or kept off the shown axes when the block has no active gauge).
AutoLimits BuildProfileChart(ChartControl& chart, const ProfileChartData& data,
                             const SingleView& view);
inline AutoLimits BuildSLGraphSeries(ChartControl& chart, const SingleChartData& data,
                                     const SingleView& view) {
    return BuildProfileChart(chart, data, view);
}
inline AutoLimits DrawSingleChart(ChartControl& chart, const SingleChartData& data,
                                  const SingleView& view) {
    return BuildProfileChart(chart, data, view);
}

}  // namespace tilm
