#pragma once

// A profile's sensors and 10 cm depth slots, the block and cultivar lists,
// cultivar stages and the rain-gauge factors.

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "sqlitedb.h"

namespace tilm {

struct SensorEntry {
    QString Label;        // "<depth>cm", empty when inactive
    bool Active = false;
    qint16 DepthDiv10 = 0;  // sensor tables only: the depth on the probe / 10
    QString UnitLabel;    // legend text in the program units, empty when inactive
};

// Element k-1 is sensor k (k = 1..SenCount); the last element is always empty.
using SensorTable = std::vector<SensorEntry>;
// Element j-1 is the slot at j*10 cm; the last element is always empty.
using DepthSlotTable = std::vector<SensorEntry>;

void LoadSensorTable(SensorTable& table, qint64 profileId, SqliteDb& db);
void LoadDepthSlotTable(DepthSlotTable& table, qint64 profileId, SqliteDb& db);
// On the shared connection.
void LoadSensorTable(SensorTable& table, qint64 profileId);
void LoadDepthSlotTable(DepthSlotTable& table, qint64 profileId);

// A probe kind's sensor depths and a profile's offset, as read for the tables.
struct ProbeGeometry {
    int senFact = 0;             // minus the probe's offset in cm
    std::vector<int> depths;     // SenDepth1..SenDepth<SenCount> in cm
    bool found = false;          // the probe kind row exists
};
ProbeGeometry ReadProbeGeometry(SqliteDb& db, qint64 profileId);
// Whether a sensor at depth d on the probe measures below the surface.
bool SensorIsActive(int senFact, int depth);

struct ListEntry {
    QString text;
    qint64 id = 0;
};
// Every Block row (Block_Desc, Block_ID) in the database's order.
std::vector<ListEntry> ReadBlockList(SqliteDb& db);
// Every Cultivar row (Cultivar_Desc, Cultivar_No).
std::vector<ListEntry> ReadCultivarList(SqliteDb& db);
QString BlockDescription(SqliteDb& db, qint64 blockId);
QString CultivarDescription(SqliteDb& db, qint64 cultivarNo);

// One development stage of a cultivar.
struct CultivarStage {
    QString desc;
    QDate start;
    double full = 0;    // U-Refill %
    double refill = 0;  // L-Refill %
};
// The cultivar's stages in the order they were stored.
std::vector<CultivarStage> LoadCultivarStages(SqliteDb& db, qint64 cultivarNo);
// The stage with the latest start on or before date; none before the first start.
std::optional<CultivarStage> StageInForce(const std::vector<CultivarStage>& stages,
                                          const QDate& date);

// A raw rain-gauge value is shown multiplied by this factor for the block's
// unit ids 1 to 4 (0.02, 1, 0.02/1000, 1/25); other ids have no factor.
std::optional<double> RainGaugeFactor(qint64 irrReccomId);

}  // namespace tilm
