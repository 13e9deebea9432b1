/*
 * Routes each Temp chart entry point to the shared profile chart code. The data-line list and the
 * loader get a trailing true. The colours and the series come from the shared functions unchanged.
 */
#include "tempchart.h"

namespace tilm {

std::vector<DataLine> TempDataLines(SqliteDb& db, qint64 profileId) {
    return ProfileDataLines(db, profileId, true);
}

TempChartData LoadTempChartData(SqliteDb& db, qint64 blockId, qint64 profileId, const QDate& to,
                                int viewDays) {
    return LoadProfileChartData(db, blockId, profileId, to, viewDays, true);
}

std::vector<QColor> TempLineColours(const TempChartData& data) {
    return ProfileLineColours(data);
}

AutoLimits BuildTempGraphSeries(ChartControl& chart, const TempChartData& data,
                                const SingleView& view) {
    return BuildProfileChart(chart, data, view);
}

}  // namespace tilm
