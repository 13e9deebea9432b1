#pragma once
// The Temp chart: one profile's soil temperature per active sensor, the
// logger's battery voltage on its fixed axis, the extra sensor, the block's
// rain and irrigation and the profile's rain gauge. Built like the Single
// chart (singlechart.h) from the Temp_<k> columns.
#include "singlechart.h"

namespace tilm {

inline std::vector<DataLine> TempDataLines(SqliteDb& db, qint64 profileId) {
    return ProfileDataLines(db, profileId, true);
}

inline TempChartData LoadTempChartData(SqliteDb& db, qint64 blockId, qint64 profileId,
                                       const QDate& to, int viewDays) {
    return LoadProfileChartData(db, blockId, profileId, to, viewDays, true);
}

inline std::vector<QColor> TempLineColours(const TempChartData& data) {
    return ProfileLineColours(data);
}

inline AutoLimits BuildTempGraphSeries(ChartControl& chart, const TempChartData& data,
                                       const SingleView& view) {
    return BuildProfileChart(chart, data, view);
}

}  // namespace tilm
