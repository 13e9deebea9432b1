/*
 * Loads one row of a profile's readings table together with the kind's depths and the block's rain
 * unit, and builds the texts the editor shows from it. It also checks edited texts and writes them
 * back. The caller keeps the texts from ReadingShownTexts and passes them with the typed ones to
 * SaveEditedReading. That function compares the two box by box: an unchanged box writes the loaded
 * value back, and a changed one is parsed by ReadingBoxValue. CheckEditedReading runs first inside
 * the save, and the existence and date-time clash checks run in the same transaction as the
 * UPDATE.
 */
#include "readingedit.h"

#include "mlstrings.h"
#include "modgen.h"
#include "sensortables.h"

namespace tilm {

namespace {
std::optional<double> optionalDouble(const Statement& st, int column) {
    // A NULL column gives no value, which shows as an empty box.
    if (st.isNull(column)) return std::nullopt;
    return st.toDouble(column);
}

QString numberText(const std::optional<double>& v) {
    return v ? ToLocalDecimal(QVariant(*v)) : QString();
}

// No value binds as a null QVariant, so an empty stored value stays NULL when saved back.
QVariant bound(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant();
}

// The value a box stores: the stored one while the box shows what it was
// shown with, else the box rule.
QVariant boxValue(const QString& shown, const QString& typed, const std::optional<double>& stored) {
    // The comparison ignores surrounding spaces, so " 12" against a shown "12" still keeps the
    // stored value.
    if (typed.trimmed() == shown.trimmed()) return bound(stored);
    return ReadingBoxValue(typed);
}
}  // namespace

ReadingForEdit LoadReadingForEdit(SqliteDb& db, qint64 profileId, qint64 rowId) {
    ReadingForEdit r;
    r.rowId = rowId;
    r.profileId = profileId;
    // A profile with no Profile row yields a null scalar and so hardwareId 0.
    r.hardwareId =
        db.scalar(QStringLiteral("SELECT Hardware_ID FROM Profile WHERE Profile_ID = ?1"),
                  {profileId})
            .toLongLong();
    const ProbeGeometry g = ReadProbeGeometry(db, profileId);
    r.depths = g.depths;
    r.sensorCount = int(g.depths.size());
    r.rain = ReadProfileRainUnit(db, profileId);

    QStringList cols{QStringLiteral("Reading_Date"), QStringLiteral("Reading_Time")};
    // All ten Depth and Temp columns are read whatever sensorCount is. Column 2+k is Depth_(k+1),
    // 12+k is Temp_(k+1), 22 is Temp_Sensor and 23 is Rain_Gauge.
    for (int k = 1; k <= 10; ++k) cols << QStringLiteral("Depth_%1").arg(k);
    for (int k = 1; k <= 10; ++k) cols << QStringLiteral("Temp_%1").arg(k);
    cols << QStringLiteral("Temp_Sensor") << QStringLiteral("Rain_Gauge");
    Statement st = db.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?1")
            .arg(cols.join(QStringLiteral(", ")), QuoteIdent(ReadingsTableName(profileId))));
    st.bind(1, rowId);
    // With no row of that ID the result comes back with found false and every value empty.
    if (!st.step()) return r;
    r.found = true;
    r.storedDate = st.toText(0);
    r.storedTime = st.toText(1);
    for (int k = 0; k < 10; ++k) {
        r.depth[size_t(k)] = optionalDouble(st, 2 + k);
        r.temp[size_t(k)] = optionalDouble(st, 12 + k);
    }
    r.tempSensor = optionalDouble(st, 22);
    r.rainGauge = optionalDouble(st, 23);
    return r;
}

ReadingEditTexts ReadingShownTexts(const ReadingForEdit& r) {
    ReadingEditTexts t;
    t.date = ParseDbDate(r.storedDate);
    t.time = ParseDbTime(r.storedTime);
    for (size_t k = 0; k < 10; ++k) {
        t.depth[k] = numberText(r.depth[k]);
        t.temp[k] = numberText(r.temp[k]);
    }
    t.tempSensor = numberText(r.tempSensor);
    // The gauge is shown converted only when the unit has a factor, otherwise as its raw value. An
    // empty gauge stays an empty text.
    if (r.rainGauge) {
        t.rainGauge = numberText(
            RainGaugeFactor(r.rain.unitId) ? RainGaugeShown(r.rain, *r.rainGauge) : *r.rainGauge);
    }
    return t;
}

double ReadingBoxValue(const QString& text) {
    const QString trimmed = text.trimmed();
    // A blank box counts as 0, not as an empty value.
    if (trimmed.isEmpty()) return 0.0;
    return NumericValue(trimmed);
}

ReadingBoxRefusal CheckEditedReading(const ReadingForEdit& r, const ReadingEditTexts& shown,
                                     const ReadingEditTexts& typed) {
    auto refused = [](const QString& was, const QString& now) {
        // Unchanged or blank boxes are never refused; only changed text goes through
        // ReadTypedNumber.
        if (now.trimmed() == was.trimmed() || now.trimmed().isEmpty()) return NumberRefusal::None;
        return ReadTypedNumber(now).refusal;
    };
    // Only the probe's sensors are checked, depth before temperature for each, so the reported
    // refusal is the lowest sensor's first bad box.
    for (int k = 0; k < r.sensorCount && k < 10; ++k) {
        const size_t i = size_t(k);
        if (const NumberRefusal n = refused(shown.depth[i], typed.depth[i]);
            n != NumberRefusal::None)
            return {ReadingBox::Depth, k, n};
        if (const NumberRefusal n = refused(shown.temp[i], typed.temp[i]); n != NumberRefusal::None)
            return {ReadingBox::Temp, k, n};
    }
    if (const NumberRefusal n = refused(shown.tempSensor, typed.tempSensor);
        n != NumberRefusal::None)
        return {ReadingBox::TempSensor, -1, n};
    if (const NumberRefusal n = refused(shown.rainGauge, typed.rainGauge); n != NumberRefusal::None)
        return {ReadingBox::RainGauge, -1, n};
    return {};
}

QString DuplicateReadingMessage(const QDate& date, const QTime& time) {
    return LoadText(1766).arg(SlashDate(date), DbTime(time));
}

QString MissingReadingMessage() {
    return LoadText(1767);
}

SaveReadingResult SaveEditedReading(SqliteDb& db, const ReadingForEdit& r,
                                    const ReadingEditTexts& shown, const ReadingEditTexts& typed) {
    // Checked before the transaction opens, so a refused edit touches nothing.
    if (!CheckEditedReading(r, shown, typed).ok()) return SaveReadingResult::Refused;
    const QString table = QuoteIdent(ReadingsTableName(r.profileId));
    Transaction t(db);
    // The existence check, the duplicate check and the update all run inside this one transaction.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE ID = ?1").arg(table), {r.rowId})
             .isValid())
        return SaveReadingResult::Missing;

    // A picker left as it was over a stored date or time that could not be read
    // keeps the stored text.
    const bool keepDate =
        !typed.date.isValid() || (typed.date == shown.date && !ParseDbDate(r.storedDate).isValid());
    const bool keepTime =
        !typed.time.isValid() || (typed.time == shown.time && !ParseDbTime(r.storedTime).isValid());
    // Otherwise the picked value is written through DbDate or DbTime, so even an unchanged
    // readable stored date is rewritten in that form.
    const QString date = keepDate ? r.storedDate : DbDate(typed.date);
    const QString time = keepTime ? r.storedTime : DbTime(typed.time);
    // Another row of the same table with the same date and time text refuses the save; the edited
    // row itself is excluded by its ID.
    if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Reading_Date = ?1 AND Reading_Time = ?2 "
                                 "AND ID <> ?3")
                      .arg(table),
                  {date, time, r.rowId})
            .isValid())
        return SaveReadingResult::Duplicate;

    QStringList sets{QStringLiteral("Reading_Date = ?"), QStringLiteral("Reading_Time = ?")};
    Params values{date, time};
    // Only the probe's sensorCount sensors are written; Depth and Temp columns beyond it keep
    // their stored values.
    for (int k = 1; k <= r.sensorCount; ++k) {
        const size_t i = size_t(k - 1);
        sets << QStringLiteral("Depth_%1 = ?").arg(k) << QStringLiteral("Temp_%1 = ?").arg(k);
        values.push_back(boxValue(shown.depth[i], typed.depth[i], r.depth[i]));
        values.push_back(boxValue(shown.temp[i], typed.temp[i], r.temp[i]));
    }
    sets << QStringLiteral("Temp_Sensor = ?");
    values.push_back(boxValue(shown.tempSensor, typed.tempSensor, r.tempSensor));

    QVariant rain;
    // Compared like the other boxes, but a changed value is converted from the shown unit back to
    // the raw stored value, e.g. unit 2 stores the number as typed.
    if (typed.rainGauge.trimmed() == shown.rainGauge.trimmed()) {
        rain = bound(r.rainGauge);
    } else {
        const double v = ReadingBoxValue(typed.rainGauge);
        // Without a known factor the box shows and takes the raw value.
        rain = RainGaugeRaw(r.rain, v).value_or(v);
    }
    sets << QStringLiteral("Rain_Gauge = ?");
    values.push_back(rain);

    // The row ID is the last positional parameter, matching the WHERE ID = ? that follows the SET
    // list.
    values.push_back(r.rowId);
    db.exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(table, sets.join(QStringLiteral(", "))),
        values);
    t.commit();
    return SaveReadingResult::Saved;
}

}  // namespace tilm
