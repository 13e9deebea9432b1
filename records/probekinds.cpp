/*
 * Reads and writes the probe kinds in Hardware_Type, each holding up to kMaxSensorDepths depths in
 * the fixed columns SenDepth1 to SenDepth10 with SenCount as their number. Also keeps the mobile
 * logger's port number in the product settings. PackSensorDepths normalises a depth list.
 * SaveProbeKinds calls it for each kind, so too many depths throw before t.commit() is reached.
 * OfferedDepths gives the depth choices listed for a kind.
 */
#include "probekinds.h"

#include <algorithm>

#include "usersettings.h"

namespace tilm {

namespace {
}

std::vector<int> PackSensorDepths(std::vector<int> ticked) {
    // Sorting and then std::unique drops repeated depths, e.g. {30, 10, 30} becomes {10, 30}. The
    // limit is checked on the distinct count.
    std::sort(ticked.begin(), ticked.end());
    ticked.erase(std::unique(ticked.begin(), ticked.end()), ticked.end());
    if (int(ticked.size()) > kMaxSensorDepths)
        throw DbError(QStringLiteral("You can only select 10 sensor depths!"));
    return ticked;
}

std::optional<ProbeKind> ReadProbeKind(SqliteDb& db, int hardwareId) {
    Statement st =
        db.prepare(QStringLiteral("SELECT Hardware_Desc, Active, SenCount, SenDepth1, SenDepth2, "
                                  "SenDepth3, SenDepth4, SenDepth5, "
                                  "SenDepth6, SenDepth7, SenDepth8, SenDepth9, SenDepth10 FROM "
                                  "Hardware_Type WHERE Hardware_ID = ?1"));
    st.bind(1, hardwareId);
    if (!st.step()) return std::nullopt;
    ProbeKind k;
    k.hardwareId = hardwareId;
    k.desc = st.toText(0);
    k.active = st.toInt(1) != 0;
    // SenCount is clamped to 0..10, so reads never go past SenDepth10. SenDepth columns beyond the
    // count are ignored.
    const int count = std::clamp(int(st.toInt(2)), 0, kMaxSensorDepths);
    for (int i = 0; i < count; ++i) k.depths.push_back(int(st.toInt(3 + i)));
    return k;
}

void SaveProbeKinds(SqliteDb& db, const std::vector<ProbeKind>& kinds) {
    Transaction t(db);
    for (const ProbeKind& k : kinds) {
        const std::vector<int> depths = PackSensorDepths(k.depths);
        // Inserting a bare row first lets the single UPDATE below serve both new and existing
        // kinds.
        if (!db.scalar(QStringLiteral("SELECT 1 FROM Hardware_Type WHERE Hardware_ID = ?1"),
                       {k.hardwareId})
                 .isValid())
            db.exec(QStringLiteral("INSERT INTO Hardware_Type (Hardware_ID) VALUES (?1)"),
                    {k.hardwareId});
        QString sql = QStringLiteral(
            "UPDATE Hardware_Type SET Hardware_Desc = ?1, Active = ?2, SenCount = ?3");
        Params p{k.desc, k.active ? 1 : 0, int(depths.size())};
        for (int i = 0; i < kMaxSensorDepths; ++i) {
            // SenDepth1..10 take parameters ?4..?13, e.g. i = 0 appends ", SenDepth1 = ?4", and
            // ?14 is the ID. Slots beyond the packed depths are written as 0.
            sql += QStringLiteral(", SenDepth%1 = ?%2").arg(i + 1).arg(i + 4);
            p.push_back(i < int(depths.size()) ? depths[i] : 0);
        }
        sql += QStringLiteral(" WHERE Hardware_ID = ?14");
        p.push_back(k.hardwareId);
        db.exec(sql, p);
    }
    t.commit();
}

std::vector<int> OfferedDepths(int hardwareId) {
    // Kinds 1 to 3 get 10..100 cm (10 values) and higher IDs get 10..120 cm (12 values), in 10 cm
    // steps.
    const int deepest = hardwareId <= 3 ? 100 : 120;
    std::vector<int> d;
    for (int cm = 10; cm <= deepest; cm += 10) d.push_back(cm);
    return d;
}

int SavedZyvoPort() {
    return SettingToInt(
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("zyvocomm")));
}

void SaveZyvoPort(int number) {
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("zyvocomm"),
                QString::number(number));
}

}  // namespace tilm
