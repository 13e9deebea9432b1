/*
 * Reads probe geometry, block and cultivar lists and cultivar stages from a season database.
 * ReadProbeGeometry feeds both loaders: LoadSensorTable gives one entry per sensor, and
 * LoadDepthSlotTable gives one per 10 cm slot down to the last listed sensor. Labels come from the
 * user's Units settings. The one-argument loaders use the shared connection, so it must be open.
 */
#include "sensortables.h"

#include <cmath>

#include "moddb.h"
#include "modgen.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Rounds in the current rounding mode; under the default, ties go to even, so 45 gives 4 and 55
// gives 6.
qint16 nearestTenth(int depth) { return qint16(std::nearbyint(depth / 10.0)); }

// Reads the Units setting named SenDepth followed by depth, with depth itself as the default.
QString unitLabel(int depth) {
    return GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                      QStringLiteral("SenDepth%1").arg(depth), depth);
}
}  // namespace

// A positive offset keeps every sensor, while a negative one drops those it lifts to the surface
// or above. For example, senFact -30 drops depth 20 and keeps depth 40, shown at 10 cm.
bool SensorIsActive(int senFact, int depth) { return senFact > 0 || std::abs(senFact) < depth; }

ProbeGeometry ReadProbeGeometry(SqliteDb& db, qint64 profileId) {
    ProbeGeometry g;
    {
        Statement st = db.prepare(QStringLiteral("SELECT senFact FROM Profile WHERE Profile_ID = ?1"));
        st.bind(1, profileId);
        if (st.step()) g.senFact = int(std::nearbyint(st.toDouble(0)));
    }
    Statement st = db.prepare(QStringLiteral(
        "SELECT SenCount, SenDepth1, SenDepth2, SenDepth3, SenDepth4, SenDepth5, SenDepth6, "
        "SenDepth7, SenDepth8, SenDepth9, SenDepth10 FROM Hardware_Type WHERE Hardware_ID = "
        "(SELECT Hardware_ID FROM Profile WHERE Profile_ID = ?1)"));
    st.bind(1, profileId);
    if (!st.step()) return g;
    g.found = true;
    // Clamped to the ten SenDepth columns, so no column past SenDepth10 is read.
    const int count = std::clamp(int(st.toInt(0)), 0, 10);
    for (int k = 1; k <= count; ++k) g.depths.push_back(int(st.toInt(k)));
    return g;
}

void LoadSensorTable(SensorTable& table, qint64 profileId, SqliteDb& db) {
    // The table always keeps at least one entry, even when the profile's hardware is unknown.
    table.assign(1, SensorEntry{});
    const ProbeGeometry g = ReadProbeGeometry(db, profileId);
    if (!g.found) return;
    // Holds one entry per sensor plus a trailing default one; inactive sensors keep only
    // DepthDiv10.
    table.assign(g.depths.size() + 1, SensorEntry{});
    for (size_t k = 0; k < g.depths.size(); ++k) {
        const int d = g.depths[k];
        SensorEntry& e = table[k];
        e.DepthDiv10 = nearestTenth(d);
        if (SensorIsActive(g.senFact, d)) {
            e.Active = true;
            e.Label = QStringLiteral("%1cm").arg(g.senFact + d);
            e.UnitLabel = unitLabel(g.senFact + d);
        }
    }
}

void LoadDepthSlotTable(DepthSlotTable& table, qint64 profileId, SqliteDb& db) {
    table.assign(1, SensorEntry{});
    const ProbeGeometry g = ReadProbeGeometry(db, profileId);
    if (!g.found || g.depths.empty()) return;
    // Uses the last sensor's raw depth, not shifted by senFact. For example, depths 10, 20 and 30
    // with senFact 0 give m = 3: three active slots plus a default fourth entry.
    const int m = std::max(0, int(nearestTenth(g.depths.back())));
    table.assign(m + 1, SensorEntry{});
    for (int d : g.depths) {
        if (!SensorIsActive(g.senFact, d)) continue;
        const int at = g.senFact + d;
        // A slot is lit only when the shifted depth lands exactly on a 10 cm mark within 1..m, so
        // 25 cm lights none.
        if (at % 10 != 0) continue;
        const int j = at / 10;
        if (j >= 1 && j <= m) table[j - 1].Active = true;
    }
    // Every slot is labelled, whether active or not.
    for (int j = 1; j <= m; ++j) {
        table[j - 1].UnitLabel = unitLabel(j * 10);
        table[j - 1].Label = QStringLiteral("%1cm").arg(j * 10);
    }
}

void LoadSensorTable(SensorTable& table, qint64 profileId) {
    LoadSensorTable(table, profileId, DbConnection());
}

void LoadDepthSlotTable(DepthSlotTable& table, qint64 profileId) {
    LoadDepthSlotTable(table, profileId, DbConnection());
}

std::vector<ListEntry> ReadBlockList(SqliteDb& db) {
    std::vector<ListEntry> list;
    // There is no ORDER BY, so the rows come in whatever order SQLite returns them.
    Statement st = db.prepare(QStringLiteral("SELECT Block_Desc, Block_ID FROM Block"));
    while (st.step()) list.push_back({st.toText(0), st.toInt(1)});
    return list;
}

std::vector<ListEntry> ReadCultivarList(SqliteDb& db) {
    std::vector<ListEntry> list;
    Statement st = db.prepare(QStringLiteral("SELECT Cultivar_Desc, Cultivar_No FROM Cultivar"));
    while (st.step()) list.push_back({st.toText(0), st.toInt(1)});
    return list;
}

QString BlockDescription(SqliteDb& db, qint64 blockId) {
    return db.scalar(QStringLiteral("SELECT Block_Desc FROM Block WHERE Block_ID = ?1"), {blockId})
        .toString();
}

QString CultivarDescription(SqliteDb& db, qint64 cultivarNo) {
    return db
        .scalar(QStringLiteral("SELECT Cultivar_Desc FROM Cultivar WHERE Cultivar_No = ?1"),
                {cultivarNo})
        .toString();
}

std::vector<CultivarStage> LoadCultivarStages(SqliteDb& db, qint64 cultivarNo) {
    std::vector<CultivarStage> stages;
    Statement st = db.prepare(QStringLiteral(
        "SELECT CultiData_Desc, CultiData_Start, CultiData_Full, CultiData_reFill FROM CultiData "
        "WHERE Cultivar_No = ?1 ORDER BY rowid"));
    st.bind(1, cultivarNo);
    while (st.step()) {
        CultivarStage s;
        s.desc = st.toText(0);
        s.start = ParseDbDate(st.toText(1));
        s.full = st.toDouble(2);
        s.refill = st.toDouble(3);
        stages.push_back(s);
    }
    return stages;
}

std::optional<CultivarStage> StageInForce(const std::vector<CultivarStage>& stages,
                                          const QDate& date) {
    std::optional<CultivarStage> best;
    for (const CultivarStage& s : stages) {
        if (!s.start.isValid() || s.start > date) continue;
        // With >=, the highest rowid wins among stages with equal starts. Stages with an invalid
        // or future start are skipped, and if none remains the result is nullopt.
        if (!best || s.start >= best->start) best = s;
    }
    return best;
}

std::optional<double> RainGaugeFactor(qint64 irrReccomId) {
    switch (irrReccomId) {
        case 1: return 0.02;
        case 2: return 1.0;
        case 3: return 0.02 / 1000.0;
        case 4: return 1.0 / 25.0;
        default: return std::nullopt;
    }
}

}  // namespace tilm
