/*
 * Reads and writes a block's graph view rows in the database Settings table, updates the refill
 * columns of the Profile table, and keeps the LastGraph product setting. Each Auto row is stored
 * as "flag,max,min" with "." as the decimal point. Reading converts the numbers to the user's
 * decimal symbol and writing converts them back. Every write runs inside a Transaction that is
 * committed at the end. SaveGraphWindowState opens one and then calls WriteGraphViewRows, which
 * opens its own.
 */
#include "graphviewsettings.h"

#include "dbsettings.h"
#include "modgen.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Indexed by TimeTab order: Single, Sum, Temp, Root. ViewRowKey appends the block id, so Temp for
// block 12 is "AutoTemp_12".
const char* const kAutoPrefixes[4] = {"AutoSlg_", "AutoSum_", "AutoTemp_", "AutoRoot_"};

QString BoolRow(bool v) {
    return v ? QStringLiteral("1") : QStringLiteral("0");
}
}  // namespace

QString ViewRowKey(const QString& prefix, qint64 blockId) {
    return prefix + QString::number(blockId);
}

GraphViewRows ReadGraphViewRows(SqliteDb& db, qint64 blockId) {
    GraphViewRows rows;
    // Default passed to ReadSettingsRow so that an absent row can be told apart from a stored
    // empty one.
    const QString missing = QStringLiteral("\x01");
    for (int t = 0; t < 4; ++t) {
        const QString v =
            ReadSettingsRow(db, ViewRowKey(QLatin1String(kAutoPrefixes[t]), blockId), missing);
        if (v == missing) continue;
        const QStringList parts = v.split(QLatin1Char(','));
        AutoScaleView a;
        // Only a first element of exactly "0" clears the box; "1" or an empty element leaves it
        // ticked. QStringList::value returns an empty string for missing elements, so a short row
        // still parses.
        a.autoScale = parts.value(0) != QLatin1String("0");
        a.maxText = ToLocalDecimal(parts.value(1));
        a.minText = ToLocalDecimal(parts.value(2));
        rows.autoRows[size_t(t)] = a;
    }
    const QString m = ReadSettingsRow(db, ViewRowKey(QStringLiteral("Markers_"), blockId), missing);
    // Markers and Legend stay unset when their rows are absent; SetupForm treats unset as ticked.
    if (m != missing) rows.markers = m.split(QLatin1Char(',')).value(0) != QLatin1String("0");
    const QString l = ReadSettingsRow(db, ViewRowKey(QStringLiteral("Legend_"), blockId), missing);
    if (l != missing) rows.legend = l.split(QLatin1Char(',')).value(0) != QLatin1String("0");
    return rows;
}

void WriteGraphViewRows(SqliteDb& db, qint64 blockId, const GraphViewValues& values) {
    Transaction tx(db);
    for (int t = 0; t < 4; ++t) {
        const AutoScaleView& a = values.autoRows[size_t(t)];
        // A ticked box with Max-Y "100" and Min-Y "0" is stored as "1,100,0".
        ReplaceSettingsRow(db, ViewRowKey(QLatin1String(kAutoPrefixes[t]), blockId),
                           BoolRow(a.autoScale) + QLatin1Char(',') + ToInvariantDecimal(a.maxText) +
                               QLatin1Char(',') + ToInvariantDecimal(a.minText));
    }
    ReplaceSettingsRow(db, ViewRowKey(QStringLiteral("Markers_"), blockId),
                       BoolRow(values.markers));
    ReplaceSettingsRow(db, ViewRowKey(QStringLiteral("Legend_"), blockId), BoolRow(values.legend));
    tx.commit();
}

double RefillBoxValue(const QString& text) {
    // Trims the text, swaps the user's decimal symbol for ".", and reads the leading number with
    // Val.
    return Val(ToInvariantDecimal(text.trimmed()));
}

void SaveGraphWindowState(SqliteDb& db, qint64 blockId, const std::vector<ProfileRefill>& refills,
                          const GraphViewValues& values) {
    Transaction tx(db);
    // All profiles and the view rows go into one transaction, committed together at the end.
    for (const ProfileRefill& r : refills)
        db.exec(QStringLiteral("UPDATE Profile SET URAW = ?1, LRAW = ?2, ROOTURAW = ?3, "
                               "ROOTLRAW = ?4 WHERE Profile_ID = ?5"),
                {r.uraw, r.lraw, r.rooturaw, r.rootlraw, r.profileId});
    WriteGraphViewRows(db, blockId, values);
    tx.commit();
}

// root picks which pair of columns is written; the other pair keeps its stored values.
void SaveRefillValues(SqliteDb& db, const std::vector<ProfileRefill>& refills, bool root) {
    Transaction tx(db);
    for (const ProfileRefill& r : refills) {
        if (root)
            db.exec(QStringLiteral(
                        "UPDATE Profile SET ROOTURAW = ?1, ROOTLRAW = ?2 WHERE Profile_ID = ?3"),
                    {r.rooturaw, r.rootlraw, r.profileId});
        else
            db.exec(QStringLiteral("UPDATE Profile SET URAW = ?1, LRAW = ?2 WHERE Profile_ID = ?3"),
                    {r.uraw, r.lraw, r.profileId});
    }
    tx.commit();
}

int LastGraphSetting() {
    const int tab = SettingToInt(GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                                            QStringLiteral("LastGraph"), QStringLiteral("0")));
    // A stored value outside 0..4 falls back to tab 0, the Single tab.
    return tab >= 0 && tab <= 4 ? tab : 0;
}

void SaveLastGraph(int tab) {
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("LastGraph"),
                QString::number(tab));
}

ReadingBounds ProfileReadingBounds(SqliteDb& db, qint64 profileId) {
    ReadingBounds b;
    const QString table = ReadingsTableName(profileId);
    // A profile with no readings table returns any == false with invalid dates.
    if (!db.hasTable(table)) return b;
    Statement st = db.prepare(QStringLiteral("SELECT MIN(Reading_Date), MAX(Reading_Date) FROM %1")
                                  .arg(QuoteIdent(table)));
    // MIN and MAX over an empty table give NULL, which leaves the bounds unset. any becomes true
    // only when both dates parse.
    if (st.step() && !st.isNull(0)) {
        b.first = ParseDbDate(st.toText(0));
        b.last = ParseDbDate(st.toText(1));
        b.any = b.first.isValid() && b.last.isValid();
    }
    return b;
}

}  // namespace tilm
