#pragma once
// The Single chart: one profile's moisture per active sensor, its extra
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
    int column = 0;     // sensor number: Depth_<column>
};

struct SingleChartData {
    qint64 blockId = 0, profileId = 0;
    QDate from, to;
    int metricFlag = 2;
    QString caption;
    std::vector<SingleSensor> sensors;
    QString extraName, extraAxisTitle;
    int readings = 0;                  // in the window
    std::vector<SlotSeries> moisture;  // per sensor
    SlotSeries extra;
    std::vector<double> gaugeX, gaugeValue;  // readings with a gauge value, in the block's unit
    PercepWindow percep;
    bool rainGaugeActive = false;
    GaugeUnit gauge;
};

// The profile's active sensors in probe order.
std::vector<SingleSensor> ActiveSensors(SqliteDb& db, qint64 profileId);

// One item of the data-line list: its text and line code.
struct DataLine {
    QString text;
    int code = 0;
};

// The profile's sensor lines and extra line as the list shows them (no readings read).
std::vector<DataLine> SingleDataLines(SqliteDb& db, qint64 profileId);

SingleChartData LoadSingleChartData(SqliteDb& db, qint64 blockId, qint64 profileId, const QDate& to,
                                    int viewDays);

struct SingleView {
    bool legend = true;
    bool markers = true;
    // Hidden flag per data line (sensors, extra, Rain, Irrigation, Rain Gauge).
    std::vector<bool> hidden;
};

// The colour of each data line (for the list's swatches).
std::vector<QColor> SingleLineColours(const SingleChartData& data);

// Series: the sensors, the extra line, Rain, Irrigation, RainGauge (n + 4).
AutoLimits BuildSLGraphSeries(ChartControl& chart, const SingleChartData& data,
                              const SingleView& view);
inline AutoLimits DrawSingleChart(ChartControl& chart, const SingleChartData& data,
                                  const SingleView& view) {
    return BuildSLGraphSeries(chart, data, view);
}

}  // namespace tilm
