#pragma once

// The readings line: the one text form of a reading that every download road
// writes before the import, and its explicit reader and writer.
//
//   "yyyy/mm/dd hh:mm,<profile>,m1,m2,m3,m4,m5,m6,t1,t2,t3,t4,t5,t6,<batt>"
//   "yyyy/mm/dd hh:mm,<profile>,m1,...,t6,<batt>",<sensor>",<rain>"
//
// 15 or 17 comma-separated fields, "." as decimal point, temperatures in
// degrees Celsius. Lines end in CR LF.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QTime>
#include <QVarLengthArray>
#include <array>

namespace tilm {

// One reading as a reader hands it to the import.
struct Reading {
    QDate date;
    QTime time;
    std::array<double, 10> depth{};  // moisture at sensor positions 1..10
    std::array<double, 10> temp{};   // soil temperature at positions 1..10, degrees Celsius
    double battery = 0;              // volts
    double tempSensor = 0;           // extra sensor (air temperature or plant sensor), raw
    double rainGauge = 0;            // rain-gauge count, raw
    // The profile the line names, for formats whose lines carry it (0: a
    // number that names no profile); -1 when the file names the profile.
    qint64 profileId = -1;
};

enum class LineStatus {
    Empty,       // blank line: skipped without a word
    Reading,     // a reading was read
    Unreadable,  // wrong number of fields, no date and time, a cut line
    Broken,      // a record that cannot be read at all: the file fails
};

// Reads one line (without its line end, CRs already removed). terminated is
// false for a last line that had no line end: such a line counts only when
// it ends with its closing quote, since it may have been cut short. The
// opening and closing characters are dropped only when they are the quotes
// the format puts there. Moisture values of exactly 100 come back as 0.
LineStatus ParseReadingsCsvLine(QByteArrayView line, bool terminated, Reading& out);

// The line for a reading (without line end). Writes seconds only when the
// reading has them; extended gives the 17-field form.
QByteArray FormatReadingsCsvLine(const Reading& reading, qint64 profileId, bool extended = true);

// Field helpers, shared by the other line formats.
// The longest leading decimal number (optional sign, "." as decimal point,
// optional exponent); 0 when there is none. ok is false only for a number too large to hold.
double LeadingNumber(QByteArrayView field, bool* ok = nullptr);
// "yyyy/mm/dd hh:mm" or "yyyy/mm/dd hh:mm:ss" with exactly one blank.
bool ParseLineDateTime(QByteArrayView text, QDate& date, QTime& time);
// A time of day "H:mm" or "H:mm:ss" (hours of one or two digits).
bool ParseClockTime(QByteArrayView text, QTime& time);
// The line's comma-separated fields, each trimmed of blanks.
using LineFields = QVarLengthArray<QByteArrayView, 24>;
void SplitLineFields(QByteArrayView line, LineFields& fields);
// The text trimmed of blanks and tabs.
QByteArrayView TrimBlanks(QByteArrayView text);
// The leading number of a field when it is a whole number from 1 to
// maxProfile ("07" is 7), else 0: a number that names no profile.
qint64 LineProfileNumber(QByteArrayView field, qint64 maxProfile);

}  // namespace tilm
