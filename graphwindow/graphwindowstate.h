#pragma once
// The state of one graph window that its handlers and the chart builds share.
#include <QDateTime>
#include <array>

namespace tilm {

struct GraphWindowState {
    qint64 BlockID = 0;
    int profcnt = 0;  // upper index of the block's profiles (0..2)
    std::array<qint64, 4> ProfileIDs{};
    QDate DateFrom, DateTo;
    int ViewDays = 0;
    bool SumLoaded = false, SingleLoaded = false, DepthLoaded = false, RootLoaded = false,
         TempLoaded = false;
    bool DepthVisited = false;
    // Automatic limits of axis 1 per time tab: Single, Sum, Temp, Root.
    std::array<double, 4> AutoMax{}, AutoMin{};
    bool Rebuilding = false;
    bool SuppressEvents = false;
    // Oldest and newest reading day (at midnight) of the profile chosen last
    // on the Single or Temp tab; both the moment of the choice when it has
    // no readings.
    QDateTime ProfileFirstReading, ProfileLastReading;
    // Oldest and newest reading day of the block; today without readings.
    QDate BlockFirstReading, BlockLastReading;
    int MetricFlag = 0;
    qint64 LastSingleProfile = 0, LastTempProfile = 0;
};

}  // namespace tilm
