#pragma once
// What the charts read from the season database: a profile's readings of the
// plotted window with its two neighbours (one pass per profile), the block's
// rain and irrigation, its caption and rain-gauge unit, profile details.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>
#include <vector>

#include "modgen.h"
#include "seriesmath.h"
#include "sqlitedb.h"

namespace tilm {

// Readings columns a chart may ask for: Depth_1..10, Temp_1..10,
// Batt_Voltage, Temp_Sensor, Rain_Gauge.
bool IsReadingsValueColumn(const QString& name);

struct ProfileWindow {
    int columns = 0;
    std::vector<double> x;       // day number of each reading in the window
    std::vector<double> values;  // rows x columns, row by row (Null reads NaN)
    Moment first, last;          // the window's first and last reading
    bool hasBefore = false, hasAfter = false;
    Moment beforeAt, afterAt;  // the neighbours outside the window
    std::vector<double> beforeValues, afterValues;

    size_t rows() const { return x.size(); }
    double value(size_t row, int column) const { return values[row * columns + column]; }
    // The slots of one derived quantity: perRow gives each reading's value,
    // and is also applied to the neighbours for the edge points. A reading
    // whose value is NaN (a Null column) is left out, as is such a neighbour.
    template <class F>
    SlotSeries slotSeries(const QDate& from, const QDate& to, F perRow,
                          bool withEdges = true) const;
};

// Reads the profile's readings dated from..to in time order and the newest
// reading before from and the oldest after to.
ProfileWindow LoadProfileWindow(SqliteDb& db, qint64 profileId, const QDate& from, const QDate& to,
                                const QStringList& columns);
// How many pieces a window of that many days is read in side by side: one
// per week, at most 4 (fewer when the connections cannot be opened).
int ReadingPieces(int days);

// The block's daily rain and irrigation rows of from..to.
struct PercepWindow {
    std::vector<double> x, rain, irrigation;       // day start, Null drawn as 0
    std::optional<double> maxRain, maxIrrigation;  // none when nothing was stored
};
PercepWindow LoadPercepWindow(SqliteDb& db, qint64 blockId, const QDate& from, const QDate& to);

// " (<block> - <cultivar>)", or " (" and string 535 without a cultivar row.
QString BlockCultivarCaption(SqliteDb& db, qint64 blockId);

// The block's Irr_Reccom_ID (0 when none) and its unit text.
struct GaugeUnit {
    qint64 id = 0;
    QString unit;
    bool found = false;
};
GaugeUnit BlockGaugeUnit(SqliteDb& db, qint64 blockId);

// Profile details the charts use.
struct ProfileDetails {
    bool found = false;
    int hardwareId = 0;  // 0 when Null
    double aveWeight = 1;
    int tempType = 0;
    double plantFactor = 0;  // Plant_Range_Dist / Plant_Range_Volt when the voltage is > 0
    double uraw = 0, lraw = 0, rooturaw = 0, rootlraw = 0;
};
ProfileDetails ReadProfileDetails(SqliteDb& db, qint64 profileId);
// Fixed probe kinds (Hardware_ID 4 and up) are smoothed.
inline bool IsFixedProbe(const ProfileDetails& d) {
    return d.hardwareId >= 4;
}

// The block's cultivar stages that matter for the window (none without a cultivar).
std::vector<CultivarStage> LoadWindowStages(SqliteDb& db, qint64 blockId, const QDate& from,
                                            const QDate& to);

// The block's profiles in Block_Profile order (at most three).
std::vector<qint64> BlockProfiles(SqliteDb& db, qint64 blockId);

// Extra sensor: axis title and line name by the profile's kind.
QString ExtraSensorAxisTitle(int tempType);
QString ExtraSensorLineName(int tempType);
// The extra axis title of a profile kind (as ExtraSensorAxisTitle).
QString ReadAirPlantAxis(int tempType);
// The extra line's name of a profile; empty without a Profile row.
QString AirPlantLineName(SqliteDb& db, qint64 profileId);


template <class F>
SlotSeries ProfileWindow::slotSeries(const QDate& from, const QDate& to, F perRow,
                                     bool withEdges) const {
    // Each reading's value straight into its slot (1..R), room left for
    // the slots after them.
    const size_t r = rows();
    std::vector<double> ys;
    ys.reserve(r + 3);
    ys.resize(r + 1);
    bool gaps = false;
    for (size_t i = 0; i < r; ++i) {
        ys[i + 1] = perRow(&values[i * columns]);
        if (std::isnan(ys[i + 1])) gaps = true;
    }
    Neighbour before, after;
    before.at = beforeAt;
    after.at = afterAt;
    if (hasBefore) before.value = perRow(beforeValues.data());
    if (hasAfter) after.value = perRow(afterValues.data());
    before.present = hasBefore && !std::isnan(before.value);
    after.present = hasAfter && !std::isnan(after.value);
    if (!gaps)
        return LayOutSlotValues(x, std::move(ys), first, last, before, after, from, to, withEdges);
    std::vector<double> xs, vs;
    for (size_t i = 0; i < r; ++i) {
        if (std::isnan(ys[i + 1])) continue;
        xs.push_back(x[i]);
        vs.push_back(ys[i + 1]);
    }
    Moment a, b;
    if (!xs.empty()) {
        const QDateTime f = FromDayNumber(xs.front()), l = FromDayNumber(xs.back());
        a = Moment{f.date(), f.time()};
        b = Moment{l.date(), l.time()};
    }
    return LayOutSlots(xs, vs, a, b, before, after, from, to, withEdges);
}

}  // namespace tilm
