#pragma once
// The Temp chart: one profile's soil temperature per active sensor, the
// logger's battery voltage, the extra sensor, the block's rain and
// irrigation and the profile's rain gauge.
//
// It is built like the Single chart (singlechart.h), by the same loader and
// series builder, and differs from it in these points:
// 1. its own chart, list, boxes and hidden-line keys ("TempDepth_");
// 2. the title "Temperature Graph : Profile " (string 530);
// 3. Y axis 1 is "Soil Temperature" and the unit, and the sensor lines read
//    the Temp_<k> columns instead of Depth_<k>;
// 4. the battery: Y axis 2 fixed at 2.8 .. 3.8 V, the line and list item
//    "Batt" (code 17) between the sensors and the extra line, smoothed like
//    the others; so the extra, rain and rain-gauge axes, lines and items
//    stand one place later than on the Single chart.
// Points 2 to 4 are the branches on ProfileChartData::temp in singlechart.cpp.
#include "singlechart.h"

namespace tilm {

// The data-line list: the active sensors, "Batt", the extra line, Rain,
// Irrigation, Rain Gauge.
std::vector<DataLine> TempDataLines(SqliteDb& db, qint64 profileId);

// Reads the window of viewDays days ending on to: the sensors' Temp_<k>
// columns, Batt_Voltage, the extra sensor and the rain gauge.
TempChartData LoadTempChartData(SqliteDb& db, qint64 blockId, qint64 profileId, const QDate& to,
                                int viewDays);

// The colour of each data line, in list order.
std::vector<QColor> TempLineColours(const TempChartData& data);

// Adds every series in list order and returns the automatic limits of Y
// axis 1.
AutoLimits BuildTempGraphSeries(ChartControl& chart, const TempChartData& data,
                                const SingleView& view);

}  // namespace tilm
