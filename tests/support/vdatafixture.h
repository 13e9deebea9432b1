#pragma once

// Rows and tables of the Ranch Systems unit's data table (its reply to
// "vdata"), for the conversion and console tests and the benchmarks.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace tilmtest {

// One table row: row number, sensor address, kind, date, time, value, and
// the unit's further columns so the row is as long as the unit prints it.
// With unitsColumn, as other units print it: the row number with its
// leading zeros, wider columns, and the value's units before its status
// ("00042  2345:S.06.1301       SM     2016/04/04  14:30:00  00048131  %VWC   OK").
inline QByteArray VdataRow(int number, const char* address, const char* kind, const char* date,
                           const char* time, const char* hex, bool unitsColumn = false) {
    char buf[256];
    if (unitsColumn)
        std::snprintf(buf, sizeof buf, "%05d  %-14s       %-7s%-10s  %-8s  %-8s  %-4s   OK\r\n",
                      number, address, kind, date, time, hex,
                      std::strcmp(kind, "SSTP") == 0 ? "DEGF" : "%VWC");
    else
        std::snprintf(buf, sizeof buf, "%5d  %-18s %-5s %-10s %-8s %-8s  OK     0     0     0\r\n",
                      number, address, kind, date, time, hex);
    return QByteArray(buf);
}

inline const QByteArray kVdataHeader =
    "vdata\r\n"
    "  ROW  ADDRESS            TYPE  DATE       TIME     VALUE     STATUS\r\n";
inline const QByteArray kVdataDashes =
    "----------------------------------------------------------------------------\r\n";

// One sensor of a unit: its address, kind and value, and its channel.
struct VdataSensor {
    QByteArray address;
    const char* kind;
    QByteArray hex;
    int channel = 0;
    bool temperature = false;
};

// A unit's sensors in the order it prints them, groups of six channels:
// moisture channels 6g+1 to 6g+6 and temperature channels 6g+61 to 6g+66
// (group 0: profile <unit>; group g: profile 5000+500a+50b+5c+g), the
// temperatures first when told; a moisture value is its channel's number /
// 10, a temperature 72.0 degrees Fahrenheit.
inline std::vector<VdataSensor> VdataSensors(int unit, int groups, bool temperaturesFirst = false) {
    std::vector<VdataSensor> out;
    char address[32];
    char hex[16];
    for (int group = 0; group < groups; ++group) {
        std::vector<VdataSensor> sm, st;
        for (int ch = 1 + 6 * group; ch <= 6 + 6 * group; ++ch) {
            std::snprintf(address, sizeof address, "%d:S.%02d.1301", unit, ch);
            std::snprintf(hex, sizeof hex, "%08X", ch * 1000);
            sm.push_back({address, "SM", hex, ch, false});
        }
        for (int ch = 61 + 6 * group; ch <= 66 + 6 * group; ++ch) {
            std::snprintf(address, sizeof address, "%d:T.%02d.1302", unit, ch);
            st.push_back({address, "SSTP", "000AFC80", ch, true});
        }
        for (const auto& part : temperaturesFirst ? std::vector{st, sm} : std::vector{sm, st})
            out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// A unit's readings at one time (VdataSensors).
inline QByteArray VdataReadingRows(int unit, int groups, const char* date, const char* time,
                                   int& row, bool unitsColumn = false,
                                   bool temperaturesFirst = false) {
    QByteArray out;
    for (const VdataSensor& s : VdataSensors(unit, groups, temperaturesFirst))
        out += VdataRow(++row, s.address.constData(), s.kind, date, time, s.hex.constData(),
                        unitsColumn);
    return out;
}

// Moisture channels 1-6 and temperature channels 61-66 (profile <unit>),
// then 7-12 and 67-72 (profile 5000+500a+50b+5c+1).
inline QByteArray VdataUnitRows(int unit, const char* date, const char* time, int& row) {
    return VdataReadingRows(unit, 2, date, time, row);
}

// The reading times of the fixture's tables, on 2016/04/03: 14:30:00, then
// every 15 minutes; seconds on (or back, when negative) from it. A time past
// midnight is one of a later day (VdataDateAt).
inline QByteArray VdataTimeAt(int k, int seconds = 0) {
    const int t = ((14 * 3600 + 30 * 60 + 900 * k + seconds) % 86400 + 86400) % 86400;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return QByteArray(text);
}

// The date of the time seconds on from 2016/04/03 14:30:00.
inline QByteArray VdataDateAt(qint64 seconds) {
    const qint64 t = 14 * 3600 + 30 * 60 + seconds;
    const qint64 days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    return QDate(2016, 4, 3).addDays(days).toString(QStringLiteral("yyyy/MM/dd")).toLatin1();
}

// The value a sensor prints at reading time k (VdataSensors), or with
// distinct, one of its own for each channel and time (still eight digits):
// a value moved to another channel or time is another value.
inline QByteArray VdataSensorValue(const VdataSensor& s, int k, bool distinct) {
    if (!distinct) return s.hex;
    char hex[16];
    std::snprintf(
        hex, sizeof hex, "%08X",
        s.temperature ? 720000 + (s.channel - 60) * 1100 + 13 * k : s.channel * 1000 + 7 * k + 3);
    return QByteArray(hex);
}

// How a unit lays out its table around the rows, and what it holds.
struct VdataLayout {
    bool framedHeader = false;  // the column titles between two dashed lines
    bool banner = false;        // a numbered line right after the dashed line before the rows
    bool footer = false;        // a numbered line between dashed lines after the rows
    bool wrapped = false;       // each row's last columns on a line of their own
    int groups = 2;             // groups of six channels per unit
    int times = 1;              // reading times (VdataTimeAt)
    // Sound layouts of other units:
    bool shortBanner = false;    // "  1  Unit 2345 logged data: ..." after the opening dashed line
    bool extraStatus = false;    // each reading's first row has a second status word
    bool unknownRow = false;     // each reading ends with a "??" row of a sensor that is
                                 // no probe's, its trailing columns blank
    bool countInDashes = false;  // the closing dashed line holds the count of rows
    bool fromZero = false;       // rows numbered from 0, a footer " <count> records" after
    bool runPerUnit = false;     // each unit's rows numbered from 1 (or 0)
    bool stars = false;          // moisture channel 3's address has channel text "**"
    bool empty = false;          // the unit holds no readings: no row at all
    bool unitsColumn = false;    // rows as VdataRow prints them with unitsColumn
    bool temperaturesFirst = false;  // each group's temperature rows before its moistures
    bool bySensor = false;           // each sensor's rows at every time, then the next sensor's
    // A reading whose rows carry two seconds: moisture 1-4 of each group at
    // its time, moisture 5-6 and the temperatures a second later.
    bool secondsSplit = false;
    // A reading that crosses a minute: moisture 1-3 of each group a second
    // before its time (14:29:59), the rest at it.
    bool crossMinute = false;
    bool distinctValues = false;  // VdataSensorValue with distinct
    // A slow round: each row stamped rowSeconds after the unit's row before
    // it in the round (2: three probes' 36 rows take 70 seconds), and each
    // probe read probeSeconds after the one before it.
    int rowSeconds = 0;
    int probeSeconds = 0;
    // The reading times as seconds after 14:30:00 (14:30:30, 14:31:29 and
    // 14:32:30: {30, 89, 150}); none: every 15 minutes (VdataTimeAt), or
    // every intervalSeconds, across as many days as they take.
    std::vector<int> offsets;
    // Channels the unit has no sensor on (a probe short of a sensor, such as
    // 6726 without moisture 5: {11}): none of their rows at any time.
    std::vector<int> absentChannels;
    int intervalSeconds = 0;
    // A unit with fewer sensors than its groups give: its first sensors
    // only (1: a unit with one sensor, moisture channel 1); 0: all of them.
    int sensors = 0;
    // A unit of its own with one sensor (moisture channel 1 of unit
    // loneUnit), read at each of loneOffsets (seconds after 14:30:00): its
    // rows come in time order among the other units' rounds, each before the
    // first round that begins after it, numbered on with them (at the end of
    // a table sorted by sensor or of runs per unit).
    int loneUnit = 0;
    std::vector<int> loneOffsets;
    // With distinctValues, each unit's values its own too: unit
    // firstUnit + u prints u * 0x10000 more.
    bool distinctUnits = false;
};

// The unit has a sensor on s's channel in layout.
inline bool VdataHasSensor(const VdataLayout& layout, const VdataSensor& s) {
    for (int channel : layout.absentChannels)
        if (channel == s.channel) return false;
    return true;
}

// Reading time k of a layout as seconds after 2016/04/03 14:30:00, seconds
// on from it.
inline qint64 VdataLayoutSeconds(const VdataLayout& layout, int k, int seconds = 0) {
    const qint64 interval = layout.intervalSeconds > 0 ? layout.intervalSeconds : 900;
    return (layout.offsets.empty() ? interval * k : layout.offsets[size_t(k)]) + seconds;
}

// Reading time k of a layout, seconds on from it: its time, and its date.
inline QByteArray VdataLayoutTime(const VdataLayout& layout, int k, int seconds = 0) {
    return VdataTimeAt(0, int(VdataLayoutSeconds(layout, k, seconds) % 86400));
}
inline QByteArray VdataLayoutDate(const VdataLayout& layout, int k, int seconds = 0) {
    return VdataDateAt(VdataLayoutSeconds(layout, k, seconds));
}

// The sensors of a unit in a layout, in the order it prints them.
inline std::vector<VdataSensor> VdataLayoutSensors(int unit, const VdataLayout& layout) {
    std::vector<VdataSensor> sensors;
    for (const VdataSensor& s : VdataSensors(unit, layout.groups, layout.temperaturesFirst))
        if (VdataHasSensor(layout, s)) sensors.push_back(s);
    if (layout.sensors > 0 && size_t(layout.sensors) < sensors.size())
        sensors.resize(size_t(layout.sensors));
    return sensors;
}

// The unit's clock as it reads when the unit has just read its last
// reading time: the date and time of the last row the table prints (a row
// with a date and a time in its fourth and fifth fields); none when it has
// no row.
inline QDateTime VdataClockOf(const QByteArray& table) {
    const QList<QByteArray> lines = table.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QList<QByteArray> fields = line->simplified().split(' ');
        if (fields.size() < 6) continue;
        const QString date = QString::fromLatin1(fields[3]).replace(QLatin1Char('-'), '/');
        const QString time = QString::fromLatin1(fields[4]);
        QDate d = QDate::fromString(date, QStringLiteral("yyyy/M/d"));
        QTime t = QTime::fromString(time, QStringLiteral("H:mm:ss"));
        if (!t.isValid()) t = QTime::fromString(time, QStringLiteral("H:mm"));
        if (d.isValid() && t.isValid()) return QDateTime(d, t);
    }
    return QDateTime();
}

// The seconds the unit stamps a sensor's row on from its reading time; the
// sensor's place among its unit's (VdataSensors) for a slow round.
inline int VdataSecondsOf(const VdataLayout& layout, const VdataSensor& s, int index = 0) {
    const int channel = s.temperature ? s.channel - 61 : s.channel - 1;
    const int place = channel % 6;
    const int slow = layout.rowSeconds * index + layout.probeSeconds * (channel / 6);
    if (layout.secondsSplit) return slow + (s.temperature || place >= 4 ? 1 : 0);
    if (layout.crossMinute) return slow + (!s.temperature && place < 3 ? -1 : 0);
    return slow;
}

// The table of units firstUnit, firstUnit + 1, ... read from 2016/04/03 at
// layout.times reading times (VdataReadingRows, a unit's rows after the
// other's at each time, or each unit's rows at every time after the other's
// when each has a run of its own), as the unit prints it after "vdata"; without its
// closing dashed line (and footer) when open.
inline QByteArray VdataTable(int firstUnit, int units, const VdataLayout& layout = {},
                             bool open = false) {
    QByteArray table = kVdataHeader;
    if (layout.framedHeader) table.insert(qsizetype(sizeof "vdata\r\n" - 1), kVdataDashes);
    table += kVdataDashes;
    std::vector<std::vector<VdataSensor>> sensorsOf;
    for (int u = 0; u < units; ++u) sensorsOf.push_back(VdataLayoutSensors(firstUnit + u, layout));
    const int perReading =
        int(sensorsOf.empty() ? 0 : sensorsOf[0].size()) + (layout.unknownRow ? 1 : 0);
    const int count = layout.empty ? 0 : perReading * units * layout.times;
    if (layout.banner)
        table += "  " + QByteArray::number(count) + " records of unit " +
                 QByteArray::number(firstUnit) + " since 2016/04/01 00:00:00\r\n";
    if (layout.shortBanner)
        table += "  1  Unit " + QByteArray::number(firstUnit) + " logged data: see below\r\n";
    QByteArray rows;
    // Each unit's rows, numbered on from the last one of the table, or from
    // 1 (0) for each unit.
    // A unit with a run of its own prints its readings at every time before
    // the next unit's.
    QList<int> numbers(units, layout.fromZero ? -1 : 0);
    // The lone unit's rows read before seconds, not printed yet.
    size_t lonePrinted = 0;
    const auto loneRowsBefore = [&](qint64 seconds) {
        QByteArray out;
        for (; layout.loneUnit > 0 && lonePrinted < layout.loneOffsets.size() &&
               layout.loneOffsets[lonePrinted] < seconds;
             ++lonePrinted) {
            const VdataSensor s = VdataSensors(layout.loneUnit, 1)[0];
            const qint64 at = layout.loneOffsets[lonePrinted];
            out += VdataRow(
                ++numbers[layout.runPerUnit ? units - 1 : 0], s.address.constData(), s.kind,
                VdataDateAt(at).constData(), VdataTimeAt(0, int(at % 86400)).constData(),
                VdataSensorValue(s, int(lonePrinted), layout.distinctValues).constData(),
                layout.unitsColumn);
        }
        return out;
    };
    const int outer = layout.runPerUnit ? units : layout.times;
    const int inner = layout.runPerUnit ? layout.times : units;
    for (int o = 0; o < outer && !layout.empty; ++o) {
        if (!layout.runPerUnit && !layout.bySensor)
            rows += loneRowsBefore(VdataLayoutSeconds(layout, o));
        for (int i = 0; i < inner; ++i) {
            const int t = layout.runPerUnit ? i : o;
            const int u = layout.runPerUnit ? o : i;
            const QByteArray time = VdataLayoutTime(layout, t);
            int& row = layout.runPerUnit ? numbers[u] : numbers[0];
            const std::vector<VdataSensor>& sensors = sensorsOf[size_t(u)];
            const auto rowOf = [&](const VdataSensor& s, int k) {
                const int index = int(&s - sensors.data());
                const int seconds = VdataSecondsOf(layout, s, index);
                QByteArray value = VdataSensorValue(s, k, layout.distinctValues);
                if (layout.distinctUnits && layout.distinctValues && u > 0)
                    value = QByteArray::number(value.toLongLong(nullptr, 16) + u * 0x10000LL, 16)
                                .toUpper()
                                .rightJustified(8, '0');
                return VdataRow(++row, s.address.constData(), s.kind,
                                VdataLayoutDate(layout, k, seconds).constData(),
                                VdataLayoutTime(layout, k, seconds).constData(), value.constData(),
                                layout.unitsColumn);
            };
            QByteArray reading;
            if (layout.bySensor) {
                // The unit's rows sensor by sensor, each at every time: all of
                // them at the first reading time's turn.
                if (t > 0) continue;
                for (const VdataSensor& s : sensors)
                    for (int k = 0; k < layout.times && VdataHasSensor(layout, s); ++k)
                        reading += rowOf(s, k);
            } else {
                for (const VdataSensor& s : sensors)
                    if (VdataHasSensor(layout, s)) reading += rowOf(s, t);
            }
            if (layout.extraStatus && reading.contains("  OK   "))
                reading.replace(reading.indexOf("  OK   "), 7, "  OK  LOW");
            if (layout.unknownRow) {
                char line[160];
                std::snprintf(line, sizeof line, "%5d  %-18s %-5s %-10s %-8s %-8s\r\n", ++row,
                              (QByteArray::number(firstUnit + u) + ":B.01.0001").constData(), "??",
                              VdataLayoutDate(layout, t).constData(), time.constData(), "0001E078");
                reading += line;
            }
            if (layout.stars)
                reading.replace(QByteArray::number(firstUnit + u) + ":S.03.1301 ",
                                QByteArray::number(firstUnit + u) + ":S.**.1301 ");
            rows += reading;
        }
    }
    if (!layout.empty) rows += loneRowsBefore(std::numeric_limits<qint64>::max());
    table += rows;
    if (layout.wrapped) table.replace("  OK     0     0     0\r\n", "  OK\r\n 0     0     0\r\n");
    if (!open) {
        if (layout.countInDashes)
            table += "----------------------------- " + QByteArray::number(count) +
                     " records -----------------------------\r\n";
        else
            table += kVdataDashes;
        if (layout.footer)
            table += "   " + QByteArray::number(count) + " records\r\n" + kVdataDashes;
        if (layout.fromZero) table += " " + QByteArray::number(count) + " records\r\n";
    }
    return table;
}

// The hour and minute ("14:30") a readings line of probe group at reading
// time k carries: those of its last moisture row in the table.
inline QByteArray VdataLineMinute(const VdataLayout& layout, int k, int group) {
    const std::vector<VdataSensor> sensors = VdataSensors(
        2345, layout.groups > group ? layout.groups : group + 1, layout.temperaturesFirst);
    QByteArray last;
    for (size_t i = 0; i < sensors.size(); ++i) {
        const VdataSensor& s = sensors[i];
        if (!s.temperature && (s.channel - 1) / 6 == group && VdataHasSensor(layout, s))
            last = VdataLayoutTime(layout, k, VdataSecondsOf(layout, s, int(i)));
    }
    return last.left(5);
}

// Where row number starts in a table, or -1: numbered with blanks before
// it, or with leading zeros.
inline qsizetype VdataRowAt(const QByteArray& table, int number) {
    char text[16];
    for (const char* form : {"\n%5d  ", "\n%05d  "}) {
        std::snprintf(text, sizeof text, form, number);
        const qsizetype at = table.indexOf(text);
        if (at >= 0) return at + 1;
    }
    return -1;
}

// Where the row's value (its sixth field) starts, counted from the row's
// start, or -1.
inline qsizetype VdataValueAt(const QByteArray& table, int number) {
    const qsizetype at = VdataRowAt(table, number);
    if (at < 0) return -1;
    qsizetype i = at;
    for (int field = 0; field < 6; ++field) {
        while (table[i] == ' ') ++i;
        if (field == 5) return i - at;
        while (table[i] != ' ' && table[i] != '\r') ++i;
    }
    return -1;
}

// Where the dashed line that closes the table's header begins.
inline qsizetype VdataHeaderEnd(const QByteArray& table) {
    return table.lastIndexOf('\n', table.lastIndexOf("-\r\n", VdataRowAt(table, 1))) + 1;
}

// Bytes lost or added on the line while the unit prints its table; each
// changes the row given (counted from 1) as the line did.
enum class VdataFault {
    HeaderLineEndLost,  // the LF after the header's closing dashed line
    RowLineEndLost,     // the row's CR LF: it shares a line with the next row
    NoiseBeforeRow,     // one noise byte before the row
    RowLost,            // the row, line end and all
    RowEndLost,         // the row's last bytes and its CR LF: it runs into the next row
    ValueShort,         // two hexadecimal digits from the middle of the row's value
    ByteLost,           // the byte at offset bytes of the row
    ByteDoubled,        // the byte at offset bytes of the row, twice
};

inline void ApplyVdataFault(QByteArray& table, VdataFault fault, int row, qsizetype bytes = 30) {
    if (fault == VdataFault::HeaderLineEndLost) {
        table.remove(table.indexOf('\n', VdataHeaderEnd(table)), 1);
        return;
    }
    const qsizetype at = VdataRowAt(table, row);
    if (at < 0) return;
    const qsizetype cr = table.indexOf("\r\n", at);
    switch (fault) {
        case VdataFault::RowLineEndLost:
            table.remove(cr, 2);
            break;
        case VdataFault::NoiseBeforeRow:
            table.insert(at, '\xff');
            break;
        case VdataFault::RowLost:
            table.remove(at, cr + 2 - at);
            break;
        case VdataFault::RowEndLost:
            table.remove(cr - bytes, bytes + 2);
            break;
        case VdataFault::ValueShort:
            table.remove(at + VdataValueAt(table, row) + 3, 2);
            break;
        case VdataFault::ByteLost:
            table.remove(at + bytes, 1);
            break;
        case VdataFault::ByteDoubled:
            table.insert(at + bytes, table[at + bytes]);
            break;
        case VdataFault::HeaderLineEndLost:
            break;
    }
}

// A burst on the line: the row loses count bytes from offset (counted from
// the row's start).
inline void LoseVdataBytes(QByteArray& table, int row, qsizetype offset, qsizetype count) {
    const qsizetype at = VdataRowAt(table, row);
    if (at >= 0) table.remove(at + offset, count);
}

// The last count rows before the table's closing dashed line are lost,
// line ends and all: the rows left end right before it, and no gap shows.
inline void LoseLastVdataRows(QByteArray& table, int count) {
    const qsizetype closing = table.lastIndexOf("\n-----") + 1;
    if (closing <= 0) return;
    qsizetype from = closing;
    for (int k = 0; k < count && from > 1; ++k) from = table.lastIndexOf('\n', from - 2) + 1;
    table.remove(from, closing - from);
}

// A line end comes into the row at offset: the rest of it is a line of its
// own.
inline void BreakVdataRow(QByteArray& table, int row, qsizetype offset) {
    const qsizetype at = VdataRowAt(table, row);
    if (at >= 0) table.insert(at + offset, "\r\n");
}

}  // namespace tilmtest
