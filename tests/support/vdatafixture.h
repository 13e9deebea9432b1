#pragma once

// Rows and tables of the Ranch Systems unit's data table (its reply to
// "vdata"), for the conversion and console tests and the benchmarks.

#include <QByteArray>
#include <QList>
#include <cstdio>

namespace tilmtest {

// One table row: row number, sensor address, kind, date, time, value, and
// the unit's further columns so the row is as long as the unit prints it.
inline QByteArray VdataRow(int number, const char* address, const char* kind, const char* date,
                           const char* time, const char* hex) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%5d  %-18s %-5s %-10s %-8s %-8s  OK     0     0     0\r\n",
                  number, address, kind, date, time, hex);
    return QByteArray(buf);
}

inline const QByteArray kVdataHeader =
    "vdata\r\n"
    "  ROW  ADDRESS            TYPE  DATE       TIME     VALUE     STATUS\r\n";
inline const QByteArray kVdataDashes =
    "----------------------------------------------------------------------------\r\n";

// A unit's readings at one time, groups of six channels: moisture channels
// 6g+1 to 6g+6 and temperature channels 6g+61 to 6g+66 (group 0: profile
// <unit>; group g: profile 5000+500a+50b+5c+g); a moisture value is its
// channel's number / 10, a temperature 72.0 degrees Fahrenheit.
inline QByteArray VdataReadingRows(int unit, int groups, const char* date, const char* time,
                                   int& row) {
    QByteArray out;
    char address[32];
    char hex[16];
    for (int group = 0; group < groups; ++group) {
        for (int ch = 1 + 6 * group; ch <= 6 + 6 * group; ++ch) {
            std::snprintf(address, sizeof address, "%d:S.%02d.1301", unit, ch);
            std::snprintf(hex, sizeof hex, "%08X", ch * 1000);
            out += VdataRow(++row, address, "SM", date, time, hex);
        }
        for (int ch = 61 + 6 * group; ch <= 66 + 6 * group; ++ch) {
            std::snprintf(address, sizeof address, "%d:T.%02d.1302", unit, ch);
            out += VdataRow(++row, address, "SSTP", date, time, "000AFC80");
        }
    }
    return out;
}

// Moisture channels 1-6 and temperature channels 61-66 (profile <unit>),
// then 7-12 and 67-72 (profile 5000+500a+50b+5c+1).
inline QByteArray VdataUnitRows(int unit, const char* date, const char* time, int& row) {
    return VdataReadingRows(unit, 2, date, time, row);
}

// The reading times of the fixture's tables, on 2016/04/03: 14:30:00, then
// every 15 minutes.
inline QByteArray VdataTimeAt(int k) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:00", 14 + (30 + 15 * k) / 60, (30 + 15 * k) % 60);
    return QByteArray(text);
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
};

// The table of units firstUnit, firstUnit + 1, ... read at 2016/04/03 at
// layout.times reading times (VdataReadingRows, a unit's rows after the
// other's at each time, or each unit's rows at every time after the other's
// when each has a run of its own), as the unit prints it after "vdata"; without its
// closing dashed line (and footer) when open.
inline QByteArray VdataTable(int firstUnit, int units, const VdataLayout& layout = {},
                             bool open = false) {
    QByteArray table = kVdataHeader;
    if (layout.framedHeader) table.insert(qsizetype(sizeof "vdata\r\n" - 1), kVdataDashes);
    table += kVdataDashes;
    const int perReading = 12 * layout.groups + (layout.unknownRow ? 1 : 0);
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
    const int outer = layout.runPerUnit ? units : layout.times;
    const int inner = layout.runPerUnit ? layout.times : units;
    for (int o = 0; o < outer && !layout.empty; ++o) {
        for (int i = 0; i < inner; ++i) {
            const int t = layout.runPerUnit ? i : o;
            const int u = layout.runPerUnit ? o : i;
            const QByteArray time = VdataTimeAt(t);
            int& row = layout.runPerUnit ? numbers[u] : numbers[0];
            QByteArray reading =
                VdataReadingRows(firstUnit + u, layout.groups, "2016/04/03", time.constData(), row);
            if (layout.extraStatus) reading.replace(reading.indexOf("  OK   "), 7, "  OK  LOW");
            if (layout.unknownRow) {
                char line[160];
                std::snprintf(line, sizeof line, "%5d  %-18s %-5s %-10s %-8s %-8s\r\n", ++row,
                              (QByteArray::number(firstUnit + u) + ":B.01.0001").constData(), "??",
                              "2016/04/03", time.constData(), "0001E078");
                reading += line;
            }
            if (layout.stars)
                reading.replace(QByteArray::number(firstUnit + u) + ":S.03.1301 ",
                                QByteArray::number(firstUnit + u) + ":S.**.1301 ");
            rows += reading;
        }
    }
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

// Where row number starts in a table, or -1.
inline qsizetype VdataRowAt(const QByteArray& table, int number) {
    char text[16];
    std::snprintf(text, sizeof text, "\n%5d  ", number);
    const qsizetype at = table.indexOf(text);
    return at < 0 ? -1 : at + 1;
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
            // The value stands after the row number, address, kind, date and
            // time columns (VdataRow).
            table.remove(at + 52 + 3, 2);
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

}  // namespace tilmtest
