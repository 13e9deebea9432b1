#pragma once
// The Depth chart: a profile's moisture against depth at two chosen
// readings, with the lowest and highest value of each depth over the
// readings between them.
#include <QDate>
#include <QStringList>
#include <QTime>
#include <vector>

#include "chartcontrol.h"
#include "sqlitedb.h"

namespace tilm {

// One 10 cm slot from the top: its depth label and the readings column of
// the sensor that measures there (Depth_<column>), 0 when none does.
struct DepthSlot {
    QString label;
    int column = 0;
};

// The levels from 10 cm down to the deepest slot a sensor measures at (none
// when no sensor measures below the surface).
std::vector<DepthSlot> DepthSlots(SqliteDb& db, qint64 profileId);

// The reading times of one day, earliest first (empty for a profile
// without a readings table).
QStringList ReadingTimesOfDay(SqliteDb& db, qint64 profileId, const QDate& date);

// The condition of the Depth chart's statements: one moment (?1 date, ?2
// time) or the moments ?1 ?2 .. ?3 ?4, both included.
QString ReadingTimeFilter(bool range);

struct DepthMoment {
    QDate date;
    QTime time;
    bool operator<(const DepthMoment& o) const {
        return date < o.date || (date == o.date && time < o.time);
    }
};

struct DepthChartData {
    qint64 profileId = 0;
    QString caption;
    std::vector<DepthSlot> levels;
    DepthMoment moments[2];
    // Per slot: the value at each moment, the lowest and highest between
    // the two moments (whichever comes first); NaN where there is none.
    std::vector<double> at[2];
    std::vector<double> low, high;
};

DepthChartData LoadDepthChartData(SqliteDb& db, qint64 blockId, qint64 profileId,
                                  const DepthMoment& first, const DepthMoment& second);

// The name of a moment's series: date and time in the user's forms.
QString DepthMomentName(const DepthMoment& m);

// Series: the two moments, "Min", "Max". Point (value, position) with the
// deepest slot that has a sensor at position 0 and 10 cm at the top.
void AddDepthGraphSeries(ChartControl& chart, const DepthChartData& data, bool markers);
void DrawDepthGraph(ChartControl& chart, const DepthChartData& data, bool legend, bool markers);

}  // namespace tilm
