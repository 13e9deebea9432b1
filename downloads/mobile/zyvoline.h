#pragma once

// The mobile logger's capture lines and their member of the readings import.
//
//   <record>,<dd/mm/yy hh:mm>,<profile>,<unused>,<count 1>,...,<count K>,<unused>
//
// The record number's first character, the line's first, must be a digit.
// The logger sends raw sensor counts (top sensor first, 1 to 10 of them),
// converted here to moisture values.

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include "readingscsvline.h"
#include "readingsimport.h"

namespace tilm {

// The highest profile number a mobile logger or Probec line can name.
constexpr qint64 kMaxLineProfile = 999;

// 49 x (count / 100)^2.167, rounded to two decimals. A negative count has
// no moisture value: ok is then false.
double ZyvoCountToMoisture(double count, bool* ok = nullptr);

// Reads one line of a capture. The two-digit year takes its century from
// the program's today.
LineStatus ParseZyvoLine(QByteArrayView line, bool terminated, Reading& out);

// The mobile logger's member: lines name their profile, a record broken
// across lines is joined below five fields, any run of CR, LF and "*" ends a
// record, and the captures stay in the data folder.
ImportMember ZyvoImportMember();

// <data>/Zyvosonde.
QString ZyvosondeDataFolder();

}  // namespace tilm
