#pragma once
// The Sum chart: each profile's moisture summed over its active sensors,
// its refill and cultivar stage lines, rain, irrigation and rain-gauge bars,
// and the weighted average "AVE". Loading (database) and drawing (chart) are
// apart, so a changed refill value redraws from what was loaded.
#include <QColor>
#include <array>
#include <vector>

#include "chartcontrol.h"
#include "graphdata.h"

namespace tilm {

struct SumProfile {
    qint64 id = 0;
    SlotSeries line;                       // the sums, smoothed on fixed probes
    std::vector<double> gaugeX, gaugeRaw;  // readings with a rain-gauge value above 0
    double weight = 0;                     // AVEWeight
    // The first and last reading that gives the line a value (none: first > last).
    double firstX = 1, lastX = 0;
};

// One profile's line of the Sum chart: its active sensors' Depth_ columns
// summed per reading.
SumProfile AddSumProfileSeries(SqliteDb& db, qint64 profileId, const QDate& from, const QDate& to);
// One profile's line of the Root SUM chart: its root-weighted sums.
SumProfile AddRootProfileSeries(SqliteDb& db, qint64 profileId, const QDate& from, const QDate& to);

struct SumChartData {
    bool root = false;  // the Root SUM chart
    qint64 blockId = 0;
    QDate from, to;
    int metricFlag = 2;
    QString caption;  // BlockCultivarCaption
    std::vector<SumProfile> profiles;
    std::vector<CultivarStage> stages;  // the stages that matter for the window
    PercepWindow percep;
    bool rainGaugeActive = false;
    GaugeUnit gauge;
    AveGrid ave;
};

// Reads everything the chart shows for the window of viewDays days ending on
// to: each profile's readings once.
// At most the first three profiles are read. root: the root-weighted sums.
SumChartData LoadSumChartData(SqliteDb& db, qint64 blockId, const std::vector<qint64>& profiles,
                              const QDate& to, int viewDays, bool root = false);
inline SumChartData LoadRootChartData(SqliteDb& db, qint64 blockId,
                                      const std::vector<qint64>& profiles, const QDate& to,
                                      int viewDays) {
    return LoadSumChartData(db, blockId, profiles, to, viewDays, true);
}

// What the Sum tab's controls say.
struct SumView {
    // Profile lines 0..2, Rain (3), Irrigation (4), AVE (5).
    std::array<bool, 6> shown{true, true, true, true, true, true};
    std::array<bool, 3> cultivar{true, true, true};
    std::array<QColor, 3> profileColours{QColor(Qt::black), QColor(Qt::black), QColor(Qt::black)};
    QColor aveColour = QColor(255, 0, 255);
    // URAW, LRAW of profile 0, then of 1 and 2.
    std::array<double, 6> refill{};
    bool legend = true;
    bool markers = true;
};

struct AutoLimits {
    double min = 0, max = 0;
};

// Series order: profile lines, then URaw, LRaw, CultivarFull,
// CultivarRefill per profile, Rain, Irrigation, one RainGauge per profile,
// AVE. Returns the automatic range of axis 1. The Root SUM chart is drawn
// by the same routine from root-weighted data.
AutoLimits DrawSumChart(ChartControl& chart, const SumChartData& data, const SumView& view);
// A changed refill value on a chart DrawSumChart drew from data: only the
// refill and cultivar stage lines are set again before the chart is scaled
// and drawn (a chart of other series is drawn whole).
AutoLimits RedrawSumRefill(ChartControl& chart, const SumChartData& data, const SumView& view);

// Indexes in the Sum chart for P + 1 profiles.
inline int SumRainIndex(int profiles) {
    return 5 * (profiles - 1) + 5;
}
inline int SumAveIndex(int profiles) {
    return 6 * (profiles - 1) + 8;
}
// The number of series of a Sum or Root SUM chart of P + 1 profiles.
inline int SumSeriesCount(int profiles) {
    return 6 * (profiles - 1) + 9;
}
inline int RootSeriesCount(int profiles) {
    return SumSeriesCount(profiles);
}
// The first companion line (URaw) of profile t.
inline int SumCompanionIndex(int profiles, int t) {
    return profiles + 4 * t;
}

}  // namespace tilm
