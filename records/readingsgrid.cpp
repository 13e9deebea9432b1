/*
 * Supplies the readings grid's pieces: the block's rain unit with its conversion between raw and
 * shown gauge values, and the column headers from the probe's depths and the settings. It also
 * gives the cell texts of numbers, dates and times, builds tab-separated copy text and deletes
 * rows by ID. Number text comes from std::to_chars wherever that reproduces 15 significant digits.
 * Otherwise it falls back to ToLocalDecimal. Either way the user's decimal symbol replaces the
 * point.
 */
#include "readingsgrid.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string_view>

#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "sensortables.h"
#include "units.h"
#include "usersettings.h"

namespace tilm {

BlockRainUnit ReadBlockRainUnit(SqliteDb& db, qint64 blockId) {
    BlockRainUnit u;
    // A missing block row gives unitId 0 here.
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
    // Only unit 1 under imperial program units switches to inches. Its label comes from the
    // DistUnit setting with the brackets stripped, e.g. "[inch]" becomes "inch".
    if (u.unitFound && u.unitId == 1 && ProgramUnits() == kImperialUnits) {
        u.inches = true;
        QString label = GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                                   QStringLiteral("DistUnit"), QStringLiteral("[inch]"));
        label.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        u.unit = label.trimmed();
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
    // When RainGaugeFactor gives no factor, the shown value is 0 for any raw value.
    return f ? raw * *f : 0.0;
}

double RainGaugeShown(const BlockRainUnit& unit, double raw) {
    const double shown = RainGaugeShown(unit.unitId, raw);
    // The factor's result goes through MmToInch only for blocks flagged inches.
    return unit.inches ? MmToInch(shown) : shown;
}

std::optional<double> RainGaugeRaw(const BlockRainUnit& unit, double shown) {
    // The reverse order: inches back through InchToMm first, then the unit rule below.
    return RainGaugeRaw(unit.unitId, unit.inches ? InchToMm(shown) : shown);
}

std::optional<double> RainGaugeRaw(qint64 unitId, double shown) {
    // E.g. a shown 0.4 becomes 20 raw for unit 1, 0.4 for unit 2, 20000 for unit 3 and 10 for unit
    // 4. Other units have no raw value.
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
    return SensorDepthLabel(SettingsReader(SettingsRoot::AppTitle), depth);
}

QString SensorDepthLabel(const SettingsReader& settings, int depth) {
    // Reads the setting SenDepth<depth> in the Units section with depth itself as the default,
    // e.g. depth 30 reads SenDepth30.
    return settings.get(QStringLiteral("Units"), QStringLiteral("SenDepth%1").arg(depth), depth);
}

ReadingsGridLayout ReadReadingsGridLayout(SqliteDb& db, qint64 profileId, qint64 blockId) {
    ReadingsGridLayout l;
    const ProbeGeometry g = ReadProbeGeometry(db, profileId);
    l.kindFound = g.found;
    l.sensorCount = int(g.depths.size());
    l.senFact = g.senFact;
    l.rain = ReadBlockRainUnit(db, blockId);

    // The labels come from one reading of the settings file.
    const SettingsReader settings(SettingsRoot::AppTitle);
    const QString tempPre = settings.get(QStringLiteral("Units"), QStringLiteral("TempDispPre"));
    QStringList depthLabels;
    for (int d : g.depths) depthLabels << SensorDepthLabel(settings, d);
    // The temperature headers below repeat each depth label behind the TempDispPre text and a
    // space. The rain header ends with the unit in parentheses.
    l.headers << LoadText(37) << LoadText(36) << depthLabels << LoadText(577);
    for (const QString& label : depthLabels) l.headers << tempPre + QLatin1Char(' ') + label;
    l.headers << QStringLiteral("Batt [V]") << LoadText(2203)
              << LoadText(521) + QStringLiteral(" (") + l.rain.unit + QLatin1Char(')');
    return l;
}

namespace {
// The text of value with 15 significant digits (as "%.15g" writes it), built
// from its shortest round-trip digits when those are 15 or fewer: a normal
// double lies within half an ulp of them, less than half a unit in the 15th
// digit, so rounding to 15 digits gives them back. False otherwise.
bool ShortestAs15Digits(double value, char* out, size_t& length) {
    // Zero, subnormals, infinities and NaN go the general way.
    if (!std::isnormal(value)) return false;
    char s[40];
    // The scientific shortest form, e.g. 0.25 gives "2.5e-01"; the characters before 'e' are the
    // shortest round-trip digits.
    const auto r = std::to_chars(s, s + sizeof s, value, std::chars_format::scientific);
    if (r.ec != std::errc()) return false;
    const char* p = s;
    char* o = out;
    if (*p == '-') *o++ = *p++;
    char digits[15];
    int count = 0;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p == '.') continue;
        // More than 15 significant digits cannot be written this way.
        if (count == 15) return false;
        digits[count++] = *p;
    }
    if (p == r.ptr) return false;
    int exponent = 0;
    // The exponent is read past 'e' and an optional '+'; a '-' is left for from_chars to read.
    std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, exponent);
    // Uses the same switch points as %g with precision 15: exponents below -4 or from 15 up use
    // exponent form, e.g. 1.5e-05.
    if (exponent < -4 || exponent >= 15) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            for (int i = 1; i < count; ++i) *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        // The exponent always gets at least two digits, e.g. e-05 or e+15.
        if (magnitude < 10) *o++ = '0';
        o = std::to_chars(o, o + 4, magnitude).ptr;
    } else if (exponent < 0) {
        *o++ = '0';
        *o++ = '.';
        // E.g. 0.00123 (digits 123, exponent -3) gets two zeros after the point.
        for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
        for (int i = 0; i < count; ++i) *o++ = digits[i];
    } else {
        // Digits fill up to the units place and are padded with zeros, e.g. digits 12 with
        // exponent 3 give 1200. Any remaining digits follow the point, e.g. 125 with exponent 0
        // gives 1.25.
        for (int i = 0; i <= exponent; ++i) *o++ = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            *o++ = '.';
            for (int i = exponent + 1; i < count; ++i) *o++ = digits[i];
        }
    }
    length = size_t(o - out);
    return true;
}
}  // namespace

QString ReadingNumberText(double value) {
    // 15 significant digits, as ToLocalDecimal writes them. Most stored values
    // have few digits and take the quick way above; otherwise the digits come
    // from std::to_chars unless the value could round differently there: an
    // exact half at the 16th digit (or -0) goes the general way.
    char out[40];
    size_t length = 0;
    if (!ShortestAs15Digits(value, out, length)) {
        char digits[40];
        const auto r17 =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 16);
        const size_t start = digits[0] == '-' ? 1 : 0;
        // With 16 digits after the point the text holds 17 significant digits, and positions
        // start+16 and start+17 are the 16th and 17th. "50" there, a failed conversion or a short
        // result all go to ToLocalDecimal.
        const bool tie = r17.ec != std::errc() || size_t(r17.ptr - digits) < start + 18 ||
                         std::string_view(digits + start + 16, 2) == "50";
        // 0.0 compares equal to -0.0, so both zeros are handed to ToLocalDecimal.
        if (tie || value == 0.0) return ToLocalDecimal(QVariant(value));
        const auto r = std::to_chars(out, out + sizeof out, value, std::chars_format::general, 15);
        if (r.ec != std::errc()) return ToLocalDecimal(QVariant(value));
        length = size_t(r.ptr - out);
    }
    QString text = QString::fromLatin1(out, qsizetype(length));
    const QChar symbol = DecimalSymbol();
    // Only the point is replaced and no group separators are added, e.g. 1234.5 becomes 1234,5
    // under a comma symbol.
    if (symbol != QLatin1Char('.')) text.replace(QLatin1Char('.'), symbol);
    return text;
}

QString ReadingNumberText(const std::optional<double>& value) {
    if (!value) return QString();
    return ReadingNumberText(*value);
}

QString ReadingDateText(const QString& storedDate) {
    const QDate d = ParseDbDate(storedDate);
    // Unreadable stored text is shown as stored rather than blanked.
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
    // Every line, the last one included, ends in CRLF.
    QString text = header.join(tab) + crlf;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            // The first column is copied as it stands; every later cell passes through
            // ToInvariantDecimal.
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
    // One prepared statement is reset and rebound for each ID, all inside one transaction.
    Statement st = db.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = ?1")
                                  .arg(QuoteIdent(ReadingsTableName(profileId))));
    int deleted = 0;
    for (qint64 id : ids) {
        st.reset();
        st.bind(1, id);
        // The result sums exec()'s return value over all IDs.
        deleted += st.exec();
    }
    t.commit();
    return deleted;
}

}  // namespace tilm
