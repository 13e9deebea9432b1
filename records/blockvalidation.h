#pragma once

// The checks a block and its three profile profileSlots pass before they are saved.

#include <QString>
#include <array>
#include <map>
#include <optional>

#include "sqlitedb.h"

namespace tilm {

// What the user entered for one profile slot.
struct BlockSlotInput {
    QString number;                 // typed or chosen profile number, empty = slot not used
    int offset = 0;                 // cm below the surface
    int hardwareId = 0;             // chosen probe kind, 0 = none
    std::array<QString, 10> roots;  // root share of the bands 10 cm .. 100 cm
    QString aveWeight;
    QString rawLength;
    bool fytomark = false;  // extra sensor: plant sensor instead of temperature
    QString volt;
    QString dist;
};

// Everything the block dialog holds when Save is pressed.
struct BlockFormInput {
    int formMode = 0;              // 0 add, 1 edit
    QString name;                  // as typed
    qint64 editedBlockId = 0;      // edit mode: the chosen block, 0 = none
    qint64 cultivarNo = 0;         // 0 = none
    std::optional<qint64> unitId;  // chosen unit of the recommendation and rain gauge
    bool rgActive = false;
    std::array<BlockSlotInput, 3> profileSlots;
};

enum class BlockField {
    None,
    Name,
    Number,
    Hardware,
    Root,
    AveWeight,
    RawLength,
    Unit,
    Volt,
    Dist
};

struct BlockValidation {
    bool ok = true;
    QString message;
    QString title;
    BlockField field = BlockField::None;  // where the focus goes
    int slot = -1;
    int band = -1;  // root band 0..9 for BlockField::Root
    QString box;    // the caption of the offending box, empty when none
};

// The caption of a box of the block dialog: "Profile 2, RAW Length".
QString BlockFieldCaption(BlockField field, int slot, int band);
// The message the user sees: the check's message and, when it does not name
// the box already, a line that does.
QString BlockValidationText(const BlockValidation& v);

// The block each linked profile belongs to.
struct ProfileLink {
    qint64 blockId = 0;
    QString blockName;  // empty when the block no longer exists
};
using ProfileLinks = std::map<qint64, ProfileLink>;
ProfileLinks ReadProfileLinks(SqliteDb& db);

// Checks the entries in a fixed order; the first failure wins. Empty root
// boxes become "0", empty AVE weights "1", RAW lengths are trimmed and empty
// ones become "0"; these changes stay in input even when a check fails.
BlockValidation ValidateBlockForm(BlockFormInput& input, const ProfileLinks& links);

// Largest RAW length the profile row can hold.
constexpr int kMaxRawLength = 32767;

}  // namespace tilm
