/*
 * Builds the report rows by walking every Block_Profile link once, joined to its block, irrigation
 * unit, cultivar, profile and probe hardware, and reading that profile's newest reading on or
 * before the given day. For each link, the active sensors' depths are summed and also weighed by
 * the root distribution. Both values become depletion percentages between the profile's upper and
 * lower lines, Full and Refill come from the cultivar stage in force on the reading's date, and
 * both feed the recommendation texts. Cultivar stages are loaded once per cultivar number and
 * reused for the rest of the walk.
 */
#include "reportrows.h"

#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

#include "clock.h"
#include "moddb.h"
#include "modgen.h"
#include "rootweighting.h"
#include "sensortables.h"

namespace tilm {

namespace {

// Every link with its block, unit, cultivar, profile and probe kind, in one walk.
const char* kLinkQuery =
    "SELECT bp.Profile_ID, bp.Block_ID, b.Block_ID, b.Block_Desc, b.Cultivar_No, "
    "b.Irr_Reccom_ID, i.Irr_Reccom_Desc, i.Irr_Reccom_Unit, c.Cultivar_Desc, "
    "p.senFact, p.URAW, p.LRAW, p.ROOTURAW, p.ROOTLRAW, p.Irr_Reccom_Scale, "
    "p.Root_Dist_1, p.Root_Dist_2, p.Root_Dist_3, p.Root_Dist_4, p.Root_Dist_5, "
    "p.Root_Dist_6, p.Root_Dist_7, p.Root_Dist_8, p.Root_Dist_9, p.Root_Dist_10, "
    "h.Hardware_ID, h.SenCount, h.SenDepth1, h.SenDepth2, h.SenDepth3, h.SenDepth4, "
    "h.SenDepth5, h.SenDepth6, h.SenDepth7, h.SenDepth8, h.SenDepth9, h.SenDepth10 "
    "FROM Block_Profile bp "
    "LEFT JOIN Block b ON b.Block_ID = bp.Block_ID "
    "LEFT JOIN Irr_Reccom i ON i.Irr_Reccom_ID = b.Irr_Reccom_ID "
    "LEFT JOIN Cultivar c ON c.Cultivar_No = b.Cultivar_No "
    "LEFT JOIN Profile p ON p.Profile_ID = bp.Profile_ID "
    "LEFT JOIN Hardware_Type h ON h.Hardware_ID = p.Hardware_ID "
    "ORDER BY bp.rowid";

// The indexes follow kLinkQuery's SELECT list exactly, so the two must change together; cBlockRow
// is b.Block_ID, which is null when the LEFT JOIN finds no block. The ten Root_Dist columns sit
// between cRootDist1 and cHardware: cRootDist1 is 15, so cHardware is 25, cSenCount is 26 and
// cSenDepth1 is 27.
enum LinkColumn {
    cProfile = 0,
    cBlock,
    cBlockRow,
    cBlockDesc,
    cCultivarNo,
    cIrrId,
    cIrrDesc,
    cIrrUnit,
    cCultivarDesc,
    cSenFact,
    cUraw,
    cLraw,
    cRootUraw,
    cRootLraw,
    cScale,
    cRootDist1,
    cHardware = cRootDist1 + 10,
    cSenCount,
    cSenDepth1
};

// depth holds Depth_1 to Depth_10 in order and stays all zero when found is false.
struct Reading {
    bool found = false;
    QDate date;
    QTime time;
    std::array<double, 10> depth{};
};

// The newest reading dated on or before day; none when the profile has no
// readings table.
Reading NewestReading(SqliteDb& db, qint64 profileId, const QDate& day) {
    Reading r;
    const QString table = QuoteIdent(ReadingsTableName(profileId));
    Statement st;
    // A failed prepare counts as "no readings" only when the table is really missing; any other
    // database error goes on to the caller.
    try {
        st = db.prepare(
            QStringLiteral("SELECT Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, Depth_4, "
                           "Depth_5, Depth_6, Depth_7, Depth_8, Depth_9, Depth_10 FROM %1 "
                           "WHERE Reading_Date <= ?1 "
                           "ORDER BY Reading_Date DESC, Reading_Time DESC LIMIT 1")
                .arg(table));
    } catch (const DbError&) {
        if (!db.hasTable(ReadingsTableName(profileId))) return r;
        throw;
    }
    // Reading_Date is compared with the day in DbDate's text form.
    st.bindText(1, DbDate(day));
    if (!st.step()) return r;
    r.found = true;
    r.date = ParseDbDate(st.toText(0));
    r.time = ParseDbTime(st.toText(1));
    for (int k = 0; k < 10; ++k) r.depth[k] = StoredNumber(st.value(2 + k));
    return r;
}

// The share of the way from the upper line to the lower one, in percent, rounded half-even to two
// decimals; 0 without a reading or when the lines coincide. Example: upper 40, lower 20, value 30
// gives span 20, (30 − 40) × −1 = 10, and 10 / 20 × 100 = 50.00; a value above upper comes out
// negative, one below lower above 100.
double Depletion(bool found, double value, double upper, double lower) {
    const double span = std::abs(upper - lower);
    if (!found || span == 0) return 0;
    return RoundHalfEven(((value - upper) * -1) / span * 100, 2);
}

// A percentage of zero or less, or NaN (the negated comparison catches it), gives "NA". Otherwise
// (pct − full) × scale / 100, with the unit appended directly: pct 60, full 10, scale 25 gives
// 12.5 and then "12.5" plus the unit.
QString Recommendation(double pct, double full, double scale, const QString& unit) {
    if (!(pct > 0)) return QStringLiteral("NA");
    return RecommendationNumberText(RoundHalfEven((pct - full) * scale / 100, 2)) + unit;
}

}  // namespace

// to_chars in fixed format with two decimals always writes '.' and never a grouping separator,
// whatever the locale; the buffer holds the longest fixed form of a double. Trimming stops at the
// point, so 12.50 becomes "12.5", 3.00 becomes "3" and 100.00 becomes "100", not "1". A tiny
// negative such as −0.001 rounds to "-0.00" and so ends as "0".
QString RecommendationNumberText(double value) {
    const double v = RoundHalfEven(value, 2);
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    text.replace(QLatin1Char('.'), DecimalSymbol());
    return text;
}

QString ReadingMomentText(const QDate& date, const QTime& time) {
    const QLocale locale = QLocale::system();
    return locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time, QLocale::ShortFormat);
}

// stagesByCultivar caches each cultivar's stages for this walk only, so links that share a
// cultivar query its stages once.
ReportRows ComputeReportRows(SqliteDb& db, const QDate& today) {
    ReportRows rows;
    std::map<qint64, std::vector<CultivarStage>> stagesByCultivar;
    Statement links = db.prepare(QString::fromLatin1(kLinkQuery));
    while (links.step()) {
        ReportRow row;
        row.ProfileID = links.toInt(cProfile);
        row.BlockID = links.toInt(cBlock);
        row.BlockDesc = links.toText(cBlockDesc);
        row.CultivarNo = links.toInt(cCultivarNo);
        row.CultivarDesc = links.toText(cCultivarDesc);

        // A block without a unit (or no block row at all) gets no recommendation.
        bool recommend = true;
        if (links.isNull(cBlockRow) || links.isNull(cIrrId)) {
            row.RecDesc = QStringLiteral("NA");
            recommend = false;
        } else {
            row.RecDesc = links.toText(cIrrDesc);
            row.Unit = links.toText(cIrrUnit);
        }
        // Likewise a profile without a RAW length.
        if (links.isNull(cScale)) recommend = false;
        row.Scale = links.toDouble(cScale);

        const double uraw = links.toDouble(cUraw), lraw = links.toDouble(cLraw);
        const double rootUraw = links.toDouble(cRootUraw), rootLraw = links.toDouble(cRootLraw);
        std::array<double, 10> shares{};
        for (int k = 0; k < 10; ++k) shares[k] = StoredNumber(links.value(cRootDist1 + k));

        ProbeGeometry geometry;
        // senFact is stored as a number and rounded to the nearest integer before the sensor
        // checks use it.
        geometry.senFact = int(std::nearbyint(links.toDouble(cSenFact)));
        if (!links.isNull(cHardware)) {
            geometry.found = true;
            // SenCount is clamped to 0..10 so the depth columns read never pass SenDepth10;
            // without a hardware row, depths stay empty and nothing is summed.
            const int count = std::clamp(int(links.toInt(cSenCount)), 0, 10);
            for (int k = 0; k < count; ++k)
                geometry.depths.push_back(int(links.toInt(cSenDepth1 + k)));
        }
        const RootWeighting weighting = MakeRootWeighting(geometry, MakeRootDistribution(shares));

        const Reading reading = NewestReading(db, row.ProfileID, today);
        // Without a reading, sum and root stay 0, LastReading stays empty and Full and Refill keep
        // ReportRow's zeros. With one, they start at 0 and 100 and are replaced when a stage
        // applies.
        double sum = 0, root = 0;
        if (reading.found) {
            // Index k of the sensor depths matches Depth_k+1 of the reading, so only sensors that
            // the probe has and that are active count toward Sum.
            for (size_t k = 0; k < geometry.depths.size(); ++k)
                if (SensorIsActive(geometry.senFact, geometry.depths[k])) sum += reading.depth[k];
            root = weighting.weigh(reading.depth);
            row.LastReading = ReadingMomentText(reading.date, reading.time);
            row.Full = 0;
            row.Refill = 100;
            auto it = stagesByCultivar.find(row.CultivarNo);
            if (it == stagesByCultivar.end())
                it =
                    stagesByCultivar.emplace(row.CultivarNo, LoadCultivarStages(db, row.CultivarNo))
                        .first;
            if (const auto stage = StageInForce(it->second, reading.date)) {
                row.Full = stage->full;
                row.Refill = stage->refill;
            }
        }

        // With no reading, Depletion gives 0, so Recommendation then gives "NA".
        row.SumPct = Depletion(reading.found, sum, uraw, lraw);
        row.RootPct = Depletion(reading.found, root, rootUraw, rootLraw);
        if (recommend) {
            row.SumRec = Recommendation(row.SumPct, row.Full, row.Scale, row.Unit);
            row.RootRec = Recommendation(row.RootPct, row.Full, row.Scale, row.Unit);
        } else {
            row.SumRec = row.RootRec = QStringLiteral("NA");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

ReportRows ComputeReportRows() {
    return ComputeReportRows(DbConnection(), Today());
}

}  // namespace tilm
