#pragma once
// The graph window's stored view: per-block rows of the Settings table (the
// Auto Scale rows of the four time tabs, Markers and Legend), the refill
// columns of the block's profiles, and the last shown tab.
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "sqlitedb.h"

namespace tilm {

// One tab's Auto Scale box and its Max-Y and Min-Y texts.
struct AutoScaleView {
    bool autoScale = true;
    QString maxText, minText;  // as typed (the user's decimal symbol)
};

enum class TimeTab { Single = 0, Sum = 1, Temp = 2, Root = 3 };

struct GraphViewRows {
    // A stored row per time tab (Single, Sum, Temp, Root), missing when none.
    std::array<std::optional<AutoScaleView>, 4> autoRows;
    std::optional<bool> markers, legend;
};

// The Settings key of a view row: prefix followed by the block id.
QString ViewRowKey(const QString& prefix, qint64 blockId);

// Reads the block's rows. An Auto row's first element "0" unticks the box;
// any other leaves it ticked; its texts come back with the user's decimal symbol.
GraphViewRows ReadGraphViewRows(SqliteDb& db, qint64 blockId);

// Writes the six rows of the block from the boxes' state.
struct GraphViewValues {
    std::array<AutoScaleView, 4> autoRows;  // Single, Sum, Temp, Root
    bool markers = true;
    bool legend = true;
};
void WriteGraphViewRows(SqliteDb& db, qint64 blockId, const GraphViewValues& values);

// A refill box's number: its leading number after the decimal symbol is
// replaced by "."; 0 without one.
double RefillBoxValue(const QString& text);

struct ProfileRefill {
    qint64 profileId = 0;
    double uraw = 0, lraw = 0, rooturaw = 0, rootlraw = 0;
};
// Stores the refill values and the view rows in one transaction.
void SaveGraphWindowState(SqliteDb& db, qint64 blockId, const std::vector<ProfileRefill>& refills,
                          const GraphViewValues& values);

// Stores the Sum boxes' values (URAW, LRAW) or the Root SUM boxes' values
// (ROOTURAW, ROOTLRAW) of every profile in one transaction.
void SaveRefillValues(SqliteDb& db, const std::vector<ProfileRefill>& refills, bool root);

// LastGraph: the tab last shown in any graph window (0..4).
int LastGraphSetting();
void SaveLastGraph(int tab);

// Oldest and newest Reading_Date of a profile; none without readings.
struct ReadingBounds {
    bool any = false;
    QDate first, last;
};
ReadingBounds ProfileReadingBounds(SqliteDb& db, qint64 profileId);

}  // namespace tilm
