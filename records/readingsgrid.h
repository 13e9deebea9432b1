#pragma once

// The readings grid's columns, cell texts, rain-gauge scaling, copy text and
// the deletion of readings by their IDs.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <optional>
#include <vector>

#include "sqlitedb.h"
#include "usersettings.h"

namespace tilm {

// The rain-gauge unit of a block: its Irr_Reccom_ID and that row's unit text.
struct BlockRainUnit {
    qint64 unitId = 0;       // 0 when the block has none (or Null)
    bool unitFound = false;  // the Irr_Reccom row exists
    QString unit;            // Irr_Reccom_Unit, empty without a row
    // A millimetre gauge (unit id 1) shown in inches because the program
    // units are imperial; unit then holds the program's length label.
    bool inches = false;
};
BlockRainUnit ReadBlockRainUnit(SqliteDb& db, qint64 blockId);
// The unit of the block a profile belongs to (through Block_Profile).
BlockRainUnit ReadProfileRainUnit(SqliteDb& db, qint64 profileId);

// The value a raw Rain_Gauge shows for a unit id: raw x factor; 0 for ids
// without a factor.
double RainGaugeShown(qint64 unitId, double raw);
// The raw value stored for a shown value v (the inverse of RainGaugeShown);
// none for ids without a factor.
std::optional<double> RainGaugeRaw(qint64 unitId, double shown);
// The same for a block's unit, in inches where the unit says so.
double RainGaugeShown(const BlockRainUnit& unit, double raw);
std::optional<double> RainGaugeRaw(const BlockRainUnit& unit, double shown);

// The depth label of a sensor at a nominal depth: the Units setting
// "SenDepth<depth>", by default the depth number.
QString SensorDepthLabel(int depth);
QString SensorDepthLabel(const SettingsReader& settings, int depth);

// Columns of a profile's grid: Date, Time, one per sensor for moisture,
// "Depth Fact", one per sensor for temperature, "Batt [V]", "Sensor Raw
// Value" and the rain gauge: 2 x n + 6 in all.
struct ReadingsGridLayout {
    bool kindFound = false;  // the profile's probe kind row exists
    int sensorCount = 0;     // n; 0 when the kind is missing
    int senFact = 0;         // the profile's depth offset as stored
    BlockRainUnit rain;
    QStringList headers;
    int columnCount() const { return int(headers.size()); }
    int depthFactColumn() const { return sensorCount + 2; }
    int rainColumn() const { return 2 * sensorCount + 5; }
};
ReadingsGridLayout ReadReadingsGridLayout(SqliteDb& db, qint64 profileId, qint64 blockId);

// Cell texts: numbers with the user's decimal symbol, an empty (Null) value
// as an empty cell; dates in the locale's short date form, times as HH:MM:SS.
QString ReadingNumberText(const std::optional<double>& value);
QString ReadingNumberText(double value);
QString ReadingDateText(const QString& storedDate);
QString ReadingTimeText(const QString& storedTime);

// The copied text: the header cells, then each row; cells separated by TAB,
// lines ended by CR LF; the date cell as shown, every further cell with the
// user's decimal symbol replaced by ".".
QString ReadingsCopyText(const QStringList& header, const std::vector<QStringList>& rows);

// Deletes the readings with these IDs from the profile's table in one
// transaction; returns the number of rows deleted.
int DeleteReadings(SqliteDb& db, qint64 profileId, const std::vector<qint64>& ids);

}  // namespace tilm
