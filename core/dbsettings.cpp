/*
 * Loads and saves the season database's settings rows to and from program-wide variables, and
 * stores the quick graph flag in the user settings. Load must run before Save: Load inserts each
 * missing row with its default, and Save only updates rows that exist. When a key has several
 * rows, the first by rowid is read and updated, while ReplaceSettingsRow leaves just one.
 */
#include "dbsettings.h"

#include <algorithm>
#include <cmath>

#include "mlstrings.h"
#include "modgen.h"
#include "usersettings.h"

namespace tilm {

qint16 DaysBack = 7;
QString LastDownloadDevice;
bool QuickGraphOn = false;
QString QuickGraphText;

namespace {
// Returns the first row's value, or a null QVariant with found = false.
QVariant firstRow(SqliteDb& db, const QString& key, bool& found) {
    Statement st = db.prepare(
        QStringLiteral("SELECT Value FROM Settings WHERE Setting = ?1 ORDER BY rowid LIMIT 1"));
    st.bind(1, key);
    found = st.step();
    return found ? st.value(0) : QVariant();
}

void updateFirstRow(SqliteDb& db, const QString& key, const QString& value) {
    db.exec(QStringLiteral("UPDATE Settings SET Value = ?2 WHERE rowid = (SELECT rowid FROM "
                           "Settings WHERE Setting = ?1 ORDER BY rowid LIMIT 1)"),
            {key, value});
}
}  // namespace

void LoadSettingsTableValues(SqliteDb& db) {
    bool found = false;
    QVariant v = firstRow(db, QStringLiteral("DefDaysBack"), found);
    if (!found) {
        db.exec(
            QStringLiteral("INSERT INTO Settings (Setting, Value) VALUES ('DefDaysBack', '7')"));
        DaysBack = 7;
    } else {
        // The stored text is rounded to a whole number and held within qint16, e.g. "7.6" gives 8
        // and "40000" gives 32767.
        const double days = std::nearbyint(Val(ToInvariantDecimal(v.toString())));
        DaysBack = qint16(std::clamp(days, -32768.0, 32767.0));
    }
    v = firstRow(db, QStringLiteral("DefDownloadDevice"), found);
    if (!found) {
        db.exec(QStringLiteral(
            "INSERT INTO Settings (Setting, Value) VALUES ('DefDownloadDevice', '')"));
        LastDownloadDevice.clear();
    } else {
        LastDownloadDevice = v.toString();
    }
}

void SaveSettingsTableValues(SqliteDb& db) {
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("DefDaysBack"), QString::number(DaysBack)},
        {QStringLiteral("DefDownloadDevice"), LastDownloadDevice}};
    // A row that holds its value already is not written: closing a season
    // that another program reads does not wait for it when nothing changed.
    const auto changed = [&db](const std::pair<QString, QString>& row) {
        bool found = false;
        const QVariant v = firstRow(db, row.first, found);
        // A missing row counts as unchanged, so Save never writes a row that Load has not
        // inserted.
        return found && v.toString() != row.second;
    };
    // No transaction is opened when every row already holds its value.
    if (std::none_of(std::begin(rows), std::end(rows), changed)) return;
    Transaction t(db);
    for (const auto& [key, value] : rows) updateFirstRow(db, key, value);
    t.commit();
}

QString ReadSettingsRow(SqliteDb& db, const QString& key, const QString& defaultValue) {
    bool found = false;
    const QVariant v = firstRow(db, key, found);
    return found ? v.toString() : defaultValue;
}

void ReplaceSettingsRow(SqliteDb& db, const QString& key, const QString& value) {
    Transaction t(db);
    // Deleting every row of the key before the insert, in one transaction, leaves exactly one row
    // for it.
    db.exec(QStringLiteral("DELETE FROM Settings WHERE Setting = ?1"), {key});
    db.exec(QStringLiteral("INSERT INTO Settings (Setting, Value) VALUES (?1, ?2)"), {key, value});
    t.commit();
}

void SaveQuickGraphSetting() {
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("QuickGraph"),
                BoolSettingText(QuickGraphOn));
}

QString QuickGraphStateText() {
    return LoadText(QuickGraphOn ? 61 : 62);
}

}  // namespace tilm
