#pragma once

// Root-distribution weighting of a profile's moisture values, shared by the
// Root SUM chart and the irrigation report.
//
// A profile keeps the share of its roots per 10 cm band (Root_Dist_1 at
// 10 cm .. Root_Dist_10 at 100 cm). Every active sensor contributes its own
// readings column (Depth_<k> for sensor k, the column the Sum and Single
// charts read) weighted by the share of the band its measuring depth lies in.
// The sum is scaled by the number of non-zero shares, so equal shares give
// the plain sum of the sensors' columns. Sensors that a depth offset lifts to
// or above the surface take no part.

#include <QVariant>
#include <array>
#include <vector>

#include "sensortables.h"
#include "sqlitedb.h"

namespace tilm {

// share / total × value, the division first. Callers never pass a total of 0;
// a total of 0 gives 0 all the same.
double RootWeightedValue(double value, double share, double total);

// The shares of one profile.
struct RootDistribution {
    std::array<double, 10> share{};  // share[k-1] = Root_Dist_<k>
    int nz = 0;                      // shares that are not 0
    double total = 0;                // sum of the ten shares
};

// Builds nz and total from ten shares.
RootDistribution MakeRootDistribution(const std::array<double, 10>& shares);
// Root_Dist_1..Root_Dist_10 of the profile; a missing row gives ten zeros.
RootDistribution ReadRootDistribution(SqliteDb& db, qint64 profileId);

// A stored number as the calculations read it: Null is 0, a text is read as
// its leading number after the decimal symbol is replaced by ".".
double StoredNumber(const QVariant& value);

// The band (1..10) whose share applies at a measuring depth below the
// surface in cm: the nearest 10 cm band, a depth half way between two bands
// taking the deeper one (15 cm: band 2, 25 cm: band 3); the deepest band for
// depths below 100 cm, the first for depths above 10 cm.
int RootBand(int soilDepthCm);

// One active sensor's part in a root sum.
struct RootTerm {
    int column = 0;    // the readings column Depth_<column>, 1..10
    double share = 0;  // the share of the sensor's band
};

// How one profile weights a reading.
struct RootWeighting {
    std::vector<RootTerm> terms;  // one per active sensor, top first
    int nz = 0;
    double total = 0;

    // The root-weighted sum of one reading; depth[k-1] is Depth_<k>.
    // nz × Σ RootWeightedValue(Depth_<column>, share, total); 0 when total is 0.
    double weigh(const std::array<double, 10>& depth) const;
};

RootWeighting MakeRootWeighting(const ProbeGeometry& geometry, const RootDistribution& dist);
// Reads the profile's probe geometry and shares.
RootWeighting LoadRootWeighting(SqliteDb& db, qint64 profileId);

}  // namespace tilm
