#pragma once

// Writing blocks and their three profile profileSlots, and deleting blocks. Each
// save runs in one transaction: the block row, its irrigation column in
// Percep, the profile rows, new readings tables, moved readings, the links
// and the rename of a pending readings file succeed or fail together.

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "blockvalidation.h"
#include "sensortables.h"
#include "sqlitedb.h"

namespace tilm {

// The values one slot writes into its profile row.
struct ProfileSlot {
    qint64 newProfileId = 0;  // 0 = slot not used
    int offset = 0;           // cm; stored as senFact = -offset
    int hardwareId = 0;
    int rawLength = 0;
    std::array<double, 10> roots{};
    int tempType = 0;  // 0 temperature sensor, 1 plant sensor
    double volt = 0;
    double dist = 0;
    QString aveWeight = QStringLiteral("1");
};

struct BlockRecord {
    QString desc;
    qint64 cultivarNo = 0;
    qint64 irrReccomId = 0;
    bool rgActive = false;
    std::array<ProfileSlot, 3> profileSlots;
};

// Readings that a renumbered slot could not move: the target profile holds
// readings at the same date and time, and these stay with their old profile.
struct KeptReadings {
    qint64 fromProfile = 0;
    qint64 toProfile = 0;
    int count = 0;
};
using BlockSaveReport = std::vector<KeptReadings>;
// One line per entry for the user; empty for an empty report.
QString KeptReadingsMessage(const BlockSaveReport& report);

// The record of validated dialog entries.
BlockRecord MakeBlockRecord(const BlockFormInput& input);

// Adds the block with its irrigation column, profiles and links; returns its
// Block_ID. Throws DbError; then nothing is stored.
qint64 SaveNewBlock(SqliteDb& db, const BlockRecord& record);
// Writes the block row and its profiles. Throws DbError (also when the block
// no longer exists); then nothing is changed.
BlockSaveReport SaveEditedBlock(SqliteDb& db, qint64 blockId, const BlockRecord& record);
// Applies the three profileSlots to the block's profiles and rebuilds its links.
BlockSaveReport SaveBlockProfiles(SqliteDb& db, qint64 blockId,
                                  const std::array<ProfileSlot, 3>& profileSlots);
// Deletes the block row, its links and its irrigation column; profiles and
// readings stay as free profiles. Throws DbError; then nothing is changed.
void DeleteBlock(SqliteDb& db, qint64 blockId);

// The per-user RG Active switch of a block.
bool ReadRGActive(qint64 blockId);
void SaveRGActive(qint64 blockId, bool active);

// The pending readings file of a profile in the data folder.
QString PendingReadingsFilePath(qint64 profileId);

// Lookups for the block dialog.
std::vector<qint64> ReadBlockProfileIds(SqliteDb& db, qint64 blockId);  // link order
std::vector<qint64> ReadFreeProfiles(SqliteDb& db);
std::vector<ListEntry> ReadIrrReccomList(SqliteDb& db);
std::vector<ListEntry> ReadActiveHardwareList(SqliteDb& db);

struct BlockRow {
    QString desc;
    std::optional<qint64> cultivarNo;
    std::optional<qint64> irrReccomId;
};
std::optional<BlockRow> ReadBlockRow(SqliteDb& db, qint64 blockId);

struct ProfileRow {
    qint64 profileId = 0;
    int senFact = 0;
    std::optional<qint64> hardwareId;
    std::optional<double> irrReccomScale;
    std::array<double, 10> roots{};
    std::optional<int> tempType;
    double volt = 0;
    double dist = 0;
    QString aveWeight;
};
std::optional<ProfileRow> ReadProfileRow(SqliteDb& db, qint64 profileId);

}  // namespace tilm
