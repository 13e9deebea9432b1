#pragma once
// The numbers behind the time charts: slots with interpolated window edges,
// the five-point smoothing filter, the averaged series on its time grid,
// cultivar stage lines, bar axis ranges and the sensor conversions. Plain
// functions without database or chart.
#include <QDate>
#include <QTime>
#include <optional>
#include <vector>

#include "sensortables.h"

namespace tilm {

// Edge points are interpolated only from a neighbour at most this many
// calendar days from the window's nearest reading.
constexpr int kEdgeNeighbourDays = 190;

struct Moment {
    QDate date;
    QTime time;
};

// The reading nearest to the window on one side, with its value.
struct Neighbour {
    bool present = false;
    Moment at;
    double value = 0;
};

// The value at the window's start (start true, at from 00:00:00) or end (at
// to 23:59:59) on the line between the neighbour and the window's first
// (last) reading; none when they lie more than kEdgeNeighbourDays apart.
std::optional<double> EdgeValue(const Neighbour& neighbour, const Moment& reading,
                                double readingValue, const QDate& edgeDay, bool start);

// One quantity of a loaded window in slots: slot 0 the start edge, slots 1..R
// the readings, the last slot the end edge. An empty slot has x 0.
struct SlotSeries {
    std::vector<double> x, y;
    int readings = 0;  // R: the window's readings laid out in slots 1..R
    // Slots that hold a point, in slot order.
    int occupied() const;
};

// Lays the window's readings (xs, ys, R each; first/last their moments) and
// their neighbours out in R + B + A + 1 slots. With two slots or fewer
// nothing is laid out. withEdges false leaves the edge slots empty.
SlotSeries LayOutSlots(const std::vector<double>& xs, const std::vector<double>& ys,
                       const Moment& first, const Moment& last, const Neighbour& before,
                       const Neighbour& after, const QDate& from, const QDate& to,
                       bool withEdges = true);
// The same, with the readings' values already in their slots: ySlots[1..R]
// (its other elements are set here).
SlotSeries LayOutSlotValues(const std::vector<double>& xs, std::vector<double> ySlots,
                            const Moment& first, const Moment& last, const Neighbour& before,
                            const Neighbour& after, const QDate& from, const QDate& to,
                            bool withEdges = true);

inline double MaxOfTwo(double a, double b) {
    return a > b ? a : b;
}
inline double MinOfTwo(double a, double b) {
    return a >= b ? b : a;
}

// The five-point filter over every element, each position taking the
// smaller of the largest pairwise minima around it.
void SmoothFivePoint(std::vector<double>& values);

// Smooths only the slots that hold a point (x not 0), as one run in slot
// order; empty slots stay 0 and never pull readings down.
void SmoothOccupiedSlots(std::vector<double>& values, const std::vector<double>& x);

enum class FilterChoice { None, FivePoint, Unknown };
// The Filter setting of the program units' section ("0", "1", other).
FilterChoice FilterSetting();

// Applies the Filter setting to one slot array; an unknown setting tells the
// user and leaves the values as they are.
void FilterSeries(std::vector<double>& values, const std::vector<double>& x);

// The averaged series: a regular grid over the stretch every profile covers.
struct AveGrid {
    std::vector<double> x;       // grid day numbers, ascending
    std::vector<double> sum;     // weighted values of the contributing profiles
    std::vector<double> weight;  // weights of the profiles that contributed
    // The averaged value at grid point i (0 where nothing contributed).
    double value(size_t i) const;
};

// Grid points from midnight of from every spanMinutes, strictly after start
// and not after end (day numbers). A span below 1 minute uses 45.
AveGrid MakeAveGrid(const QDate& from, double start, double end, int spanMinutes);

// Adds a profile's line, interpolated at every grid point, with its weight.
// A profile without readings in the window (only edge slots or none)
// contributes nothing.
void AddAveProfile(AveGrid& grid, const SlotSeries& line, double weight);

// The stages that matter for the window: the newest that started before
// from, then those starting from..to, by start date.
std::vector<CultivarStage> StagesForWindow(const std::vector<CultivarStage>& stages,
                                           const QDate& from, const QDate& to);

// The step line of the stages' full (full true) or refill percentages
// between the upper value u and the lower value l over the window.
struct LinePoints {
    std::vector<double> x, y;
};
LinePoints StageLine(const std::vector<CultivarStage>& windowStages, const QDate& from,
                     const QDate& to, double u, double l, bool full);

// The rain and irrigation axis maximum: 1.1 times the larger stored maximum,
// to three decimals. When one maximum is missing the other sets it; when both
// are missing (or nothing above 0 was stored) 50 in metric units, else 2.
double RainAxisMaximum(std::optional<double> maxRain, std::optional<double> maxIrrigation,
                       bool metric);

// The rain-gauge axis maximum of a block's unit id (1..4), none for others.
std::optional<double> RainGaugeAxisMaximum(qint64 irrReccomId);
// A raw rain-gauge value in the block's unit.
double RainGaugeValue(double raw, qint64 irrReccomId);

// The plotted value of the extra sensor's raw reading: kind 0 air
// temperature (Celsius, Fahrenheit unless metricFlag is 1), 1 plant sensor
// (raw times plantFactor), other kinds unchanged.
double ExtraSensorValue(double raw, int kind, double plantFactor, int metricFlag);

}  // namespace tilm
