#pragma once

// Rows and tables of the Ranch Systems unit's data table (its reply to
// "vdata"), for the conversion and console tests and the benchmarks.

#include <QByteArray>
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

// A unit's readings at one time: moisture channels 1-6 and temperature
// channels 61-66 (profile <unit>), then 7-12 and 67-72 (profile
// 5000+500a+50b+5c+1); a moisture value is its channel's number / 10, a
// temperature 72.0 degrees Fahrenheit.
inline QByteArray VdataUnitRows(int unit, const char* date, const char* time, int& row) {
    QByteArray out;
    char address[32];
    char hex[16];
    for (int group = 0; group < 2; ++group) {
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

// How a unit lays out its table around the rows.
struct VdataLayout {
    bool framedHeader = false;  // the column titles between two dashed lines
    bool banner = false;        // a numbered line right after the dashed line before the rows
    bool footer = false;        // a numbered line between dashed lines after the rows
    bool wrapped = false;       // each row's last columns on a line of their own
};

// The table of units firstUnit, firstUnit + 1, ... read at 2016/04/03
// 14:30:00 (VdataUnitRows), as the unit prints it after "vdata"; without its
// closing dashed line (and footer) when open.
inline QByteArray VdataTable(int firstUnit, int units, const VdataLayout& layout = {},
                             bool open = false) {
    QByteArray table = kVdataHeader;
    if (layout.framedHeader) table.insert(qsizetype(sizeof "vdata\r\n" - 1), kVdataDashes);
    table += kVdataDashes;
    const QByteArray count = QByteArray::number(24 * units);
    if (layout.banner)
        table += "  " + count + " records of unit " + QByteArray::number(firstUnit) +
                 " since 2016/04/01 00:00:00\r\n";
    int row = 0;
    for (int u = 0; u < units; ++u)
        table += VdataUnitRows(firstUnit + u, "2016/04/03", "14:30:00", row);
    if (layout.wrapped) table.replace("  OK     0     0     0\r\n", "  OK\r\n 0     0     0\r\n");
    if (!open) {
        table += kVdataDashes;
        if (layout.footer) table += "   " + count + " records\r\n" + kVdataDashes;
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
        case VdataFault::HeaderLineEndLost:
            break;
    }
}

}  // namespace tilmtest
