#pragma once

// Cultivars and their twelve development stages.

#include <QDate>
#include <QString>
#include <array>

#include "sqlitedb.h"

namespace tilm {

constexpr int kCultivarStages = 12;

// One stage as the user entered it (percentages as typed).
struct CultivarStageInput {
    QString name;
    QDate start;
    QString full;    // U-Refill %
    QString refill;  // L-Refill %
};

struct CultivarInput {
    QString desc;
    std::array<CultivarStageInput, kCultivarStages> stages;
};

enum class CultivarField { None, Desc, Full, Refill, Start };

struct CultivarCheck {
    bool ok = true;
    QString message;
    QString title;
    CultivarField field = CultivarField::None;
    int stage = 0;  // 1..12
};

// The description "DEFAULT" in any case marks the protected cultivar.
bool IsProtectedCultivar(const QString& desc);
// Stage k of a new cultivar starts k - 1 months after the season's start.
std::array<QDate, kCultivarStages> DefaultStageStarts(const QDate& seasonStart);

// Checks in order; blank U-Refill boxes become "0" and blank L-Refill boxes
// "100" on the way (they stay so even when a later check fails).
CultivarCheck ValidateCultivar(CultivarInput& input);
// Writes the cultivar and replaces its twelve stages in one transaction;
// cultivarNo -1 (or a number without a row) adds a cultivar. The protected
// cultivar keeps its description. Returns the cultivar's number.
qint64 SaveCultivar(SqliteDb& db, qint64 cultivarNo, const CultivarInput& input);
// Deletes the cultivar and its stages in one transaction. The protected
// cultivar is refused (DbError).
void DeleteCultivar(SqliteDb& db, qint64 cultivarNo);

}  // namespace tilm
