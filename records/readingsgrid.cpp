#include "readingsgrid.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string_view>

#include "mlstrings.h"
#include "modgen.h"
#include "sensortables.h"
#include "usersettings.h"

namespace tilm {

BlockRainUnit ReadBlockRainUnit(SqliteDb& db, qint64 blockId) {
    BlockRainUnit u;
    u.unitId =
        db.scalar(QStringLiteral("SELECT Irr_Reccom_ID FROM Block WHERE Block_ID = ?1"), {blockId})
            .toLongLong();
    Statement st = db.prepare(
        QStringLiteral("SELECT Irr_Reccom_Unit FROM Irr_Reccom WHERE Irr_Reccom_ID = ?1"));
    st.bind(1, u.unitId);
    if (st.step()) {
        u.unitFound = true;
        u.unit = st.toText(0);
    }
    return u;
}

BlockRainUnit ReadProfileRainUnit(SqliteDb& db, qint64 profileId) {
    const QVariant block = db.scalar(
        QStringLiteral("SELECT Block_ID FROM Block_Profile WHERE Profile_ID = ?1"), {profileId});
    if (block.isNull()) return BlockRainUnit{};
    return ReadBlockRainUnit(db, block.toLongLong());
}

double RainGaugeShown(qint64 unitId, double raw) {
    const std::optional<double> f = RainGaugeFactor(unitId);
    return f ? raw * *f : 0.0;
}

std::optional<double> RainGaugeRaw(qint64 unitId, double shown) {
    switch (unitId) {
        case 1:
            return shown / 0.02;
        case 2:
            return shown;
        case 3:
            return shown / 0.02 * 1000.0;
        case 4:
            return shown * 25.0;
        default:
            return std::nullopt;
    }
}

QString SensorDepthLabel(int depth) {
    return GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                      QStringLiteral("SenDepth%1").arg(depth), depth);
}

ReadingsGridLayout ReadReadingsGridLayout(SqliteDb& db, qint64 profileId, qint64 blockId) {
    ReadingsGridLayout l;
    const ProbeGeometry g = ReadProbeGeometry(db, profileId);
    l.kindFound = g.found;
    l.sensorCount = int(g.depths.size());
    l.senFact = g.senFact;
    l.rain = ReadBlockRainUnit(db, blockId);

    const QString tempPre =
        GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"), QStringLiteral("TempDispPre"));
    l.headers << LoadText(37) << LoadText(36);
    for (int d : g.depths) l.headers << SensorDepthLabel(d);
    l.headers << LoadText(577);
    for (int d : g.depths) l.headers << tempPre + QLatin1Char(' ') + SensorDepthLabel(d);
    l.headers << QStringLiteral("Batt [V]") << QStringLiteral("Sensor Raw Value")
              << LoadText(521) + QStringLiteral(" (") + l.rain.unit + QLatin1Char(')');
    return l;
}

QString ReadingNumberText(double value) {
    // 15 significant digits, as ToLocalDecimal writes them. The digits come
    // from std::to_chars unless the value could round differently there: an
    // exact half at the 16th digit (or -0) goes the general way.
    char digits[40];
    const auto r17 =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 16);
    const size_t start = digits[0] == '-' ? 1 : 0;
    const bool tie = r17.ec != std::errc() || size_t(r17.ptr - digits) < start + 18 ||
                     std::string_view(digits + start + 16, 2) == "50";
    if (tie || value == 0.0) return ToLocalDecimal(QVariant(value));
    char out[40];
    const auto r = std::to_chars(out, out + sizeof out, value, std::chars_format::general, 15);
    if (r.ec != std::errc()) return ToLocalDecimal(QVariant(value));
    QString text = QString::fromLatin1(out, int(r.ptr - out));
    const QChar symbol = DecimalSymbol();
    if (symbol != QLatin1Char('.')) text.replace(QLatin1Char('.'), symbol);
    return text;
}

QString ReadingNumberText(const std::optional<double>& value) {
    if (!value) return QString();
    return ReadingNumberText(*value);
}

QString ReadingDateText(const QString& storedDate) {
    const QDate d = ParseDbDate(storedDate);
    if (!d.isValid()) return storedDate;
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

QString ReadingTimeText(const QString& storedTime) {
    // Stored times are already HH:MM:SS.
    if (storedTime.size() == 8 && storedTime[2] == QLatin1Char(':') &&
        storedTime[5] == QLatin1Char(':'))
        return storedTime;
    const QTime t = ParseDbTime(storedTime);
    if (!t.isValid()) return storedTime;
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString ReadingsCopyText(const QStringList& header, const std::vector<QStringList>& rows) {
    static const QString tab = QStringLiteral("\t");
    static const QString crlf = QStringLiteral("\r\n");
    QString text = header.join(tab) + crlf;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c == 0) {
                text += row[c];
            } else {
                text += tab;
                text += ToInvariantDecimal(QVariant(row[c]));
            }
        }
        text += crlf;
    }
    return text;
}

int DeleteReadings(SqliteDb& db, qint64 profileId, const std::vector<qint64>& ids) {
    if (ids.empty()) return 0;
    Transaction t(db);
    Statement st = db.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = ?1")
                                  .arg(QuoteIdent(ReadingsTableName(profileId))));
    int deleted = 0;
    for (qint64 id : ids) {
        st.reset();
        st.bind(1, id);
        deleted += st.exec();
    }
    t.commit();
    return deleted;
}

}  // namespace tilm
