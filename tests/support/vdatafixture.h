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

}  // namespace tilmtest
