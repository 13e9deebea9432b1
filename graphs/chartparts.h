#pragma once
// Pieces every time chart shares: the frame, the rain and irrigation axis
// and bars, the rain-gauge axis, and slot points.
#include <QString>
#include <QVector>

#include "chartcontrol.h"
#include "graphdata.h"

namespace tilm {

// Clears the chart, marks it busy, sets the title, the time axis over
// from 00:00:00 .. to 23:59:59 and value axis 1.
void StartTimeChart(ChartControl& chart, const QString& title, const QDate& from, const QDate& to,
                    const QString& valueTitle, const QString& format);

// Adds the rain and irrigation axis (title "Rain and Irrigation <DistUnit>")
// with its fixed range; returns its number.
int AddRainAxis(ChartControl& chart, const PercepWindow& percep, int metricFlag);
// Adds the rain-gauge axis of the block's unit; returns its number.
int AddGaugeAxis(ChartControl& chart, const GaugeUnit& unit);

// Adds the Rain and Irrigation bar series on axis with their points;
// returns the index of Rain (Irrigation follows it).
int AddRainIrrigationSeries(ChartControl& chart, int axis, const PercepWindow& percep,
                            bool rainHidden, bool irrigationHidden);

QString DistUnitLabel();

}  // namespace tilm
