#pragma once

// The probe kinds of the season database (Hardware_Type) and the serial
// ports offered for the mobile logger.

#include <QString>
#include <optional>
#include <vector>

#include "sqlitedb.h"

namespace tilm {

// Hardware_ID 1..3: mobile probe kinds; 4..8: fixed probe kinds.
struct ProbeKind {
    int hardwareId = 0;
    QString desc;
    bool active = false;
    std::vector<int> depths;  // SenDepth1..SenDepth<SenCount> in cm
};

constexpr int kMaxSensorDepths = 10;

// The ticked depths as stored: ascending, each once. Throws DbError for more
// than ten depths.
std::vector<int> PackSensorDepths(std::vector<int> ticked);
// The row of one probe kind, or none when it is missing.
std::optional<ProbeKind> ReadProbeKind(SqliteDb& db, int hardwareId);
// Writes the kinds in one transaction; a missing row is added.
void SaveProbeKinds(SqliteDb& db, const std::vector<ProbeKind>& kinds);

// The depths the dialog offers: 10..100 cm for mobile kinds, 10..120 cm for fixed ones.
std::vector<int> OfferedDepths(int hardwareId);

// The mobile logger's saved port number (setting zyvocomm, default 1).
int SavedZyvoPort();
void SaveZyvoPort(int number);

}  // namespace tilm
