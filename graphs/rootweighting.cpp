/*
 * Turns a profile's stored root shares and probe geometry into a weighting of moisture readings.
 * LoadRootWeighting reads both, MakeRootWeighting keeps one term per active sensor carrying the
 * share of its band, and weigh applies those terms to one reading's ten depth values.
 */
#include "rootweighting.h"

#include <algorithm>
#include <cmath>

#include "modgen.h"

namespace tilm {

double RootWeightedValue(double value, double share, double total) {
    if (total == 0) return 0;
    return share / total * value;
}

RootDistribution MakeRootDistribution(const std::array<double, 10>& shares) {
    RootDistribution d;
    d.share = shares;
    for (double s : shares) {
        // Any share other than 0 counts towards nz, whatever its sign.
        if (s != 0) ++d.nz;
        d.total += s;
    }
    return d;
}

double StoredNumber(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return 0;
    // Numeric column values are taken as they are; any other kind, such as text, goes through
    // ToInvariantDecimal and Val.
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toDouble();
        default:
            return Val(ToInvariantDecimal(value));
    }
}

RootDistribution ReadRootDistribution(SqliteDb& db, qint64 profileId) {
    std::array<double, 10> shares{};
    Statement st = db.prepare(QStringLiteral(
        "SELECT Root_Dist_1, Root_Dist_2, Root_Dist_3, Root_Dist_4, Root_Dist_5, Root_Dist_6, "
        "Root_Dist_7, Root_Dist_8, Root_Dist_9, Root_Dist_10 FROM Profile WHERE Profile_ID = ?1"));
    st.bind(1, profileId);
    // Without a row all shares stay 0, so total is 0 and every weighed value is 0.
    if (st.step())
        for (int k = 0; k < 10; ++k) shares[k] = StoredNumber(st.value(k));
    return MakeRootDistribution(shares);
}

int RootBand(int soilDepthCm) {
    // Half way between two bands goes to the deeper one: a depth offset of
    // 5 or 15 cm puts every sensor half way, and sensors 10 cm apart must
    // still take the shares of different bands.
    const int band = int(std::floor((soilDepthCm + 5) / 10.0));
    return std::clamp(band, 1, 10);
}

double RootWeighting::weigh(const std::array<double, 10>& depth) const {
    if (total == 0) return 0;
    double sum = 0;
    for (const RootTerm& t : terms) sum += RootWeightedValue(depth[t.column - 1], t.share, total);
    // Shares 2 and 6 on two sensors reading 10 and 20 give nz 2 and total 8, so 2 × (2/8 × 10 +
    // 6/8 × 20) = 35.
    return nz * sum;
}

RootWeighting MakeRootWeighting(const ProbeGeometry& geometry, const RootDistribution& dist) {
    RootWeighting w;
    w.nz = dist.nz;
    w.total = dist.total;
    const int count = std::min<int>(int(geometry.depths.size()), 10);
    for (int k = 0; k < count; ++k) {
        const int d = geometry.depths[k];
        // A skipped sensor leaves a gap: the sensors after it keep their own column numbers.
        if (!SensorIsActive(geometry.senFact, d)) continue;
        const int band = RootBand(geometry.senFact + d);
        w.terms.push_back(RootTerm{k + 1, dist.share[band - 1]});
    }
    return w;
}

RootWeighting LoadRootWeighting(SqliteDb& db, qint64 profileId) {
    return MakeRootWeighting(ReadProbeGeometry(db, profileId), ReadRootDistribution(db, profileId));
}

}  // namespace tilm
