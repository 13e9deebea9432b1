#pragma once
// The Temp chart: one profile's soil temperature per active sensor, the
// logger's battery voltage on its fixed axis, the extra sensor, the block's
// rain and irrigation and the profile's rain gauge.
#include <vector>

#include "chartcontrol.h"
#include "graphdata.h"
#include "singlechart.h"

namespace tilm {

struct TempChartData {
    qint64 blockId = 0, profileId = 0;
    QDate from, to;
    int metricFlag = 2;
    QString caption;
    std::vector<SingleSensor> sensors;  // column: Temp_<column>
    QString extraName, extraAxisTitle;
    int readings = 0;
    std::vector<SlotSeries> temperature;  // per sensor
    SlotSeries battery, extra;
    std::vector<double> gaugeX, gaugeValue;
    PercepWindow percep;
    bool rainGaugeActive = false;
    GaugeUnit gauge;
};

// The battery axis: fixed, whatever the readings.
constexpr double kBatteryAxisMin = 2.8;
constexpr double kBatteryAxisMax = 3.8;

// The list of the Temp tab: the active sensors, "Batt", the extra line,
// Rain, Irrigation, Rain Gauge (no readings read).
std::vector<DataLine> TempDataLines(SqliteDb& db, qint64 profileId);

TempChartData LoadTempChartData(SqliteDb& db, qint64 blockId, qint64 profileId, const QDate& to,
                                int viewDays);

// The colour of each data line, in list order.
std::vector<QColor> TempLineColours(const TempChartData& data);

// Series (n + 5): the sensors (axis 1), Batt (2), the extra line (3), Rain
// and Irrigation (4), RainGauge (5, or kept off the shown axes when the
// block has no active gauge). view.hidden is indexed like the list.
AutoLimits BuildTempGraphSeries(ChartControl& chart, const TempChartData& data,
                                const SingleView& view);

}  // namespace tilm
