#pragma once

// The hexadecimal reading record of the RF base station and of the GPRS
// units' files: five comma-separated fields
//
//   profile id, YYMMDDhhmm, 24 hex digits (six moisture words),
//   12 hex digits (six temperature bytes), 10 hex digits (extra-sensor word,
//   rain-gauge word, battery byte)
//
// decoded into the 17 values of a readings line. Words are signed 16-bit;
// a digit group cut short reads the digits present as a positive number, an
// absent group reads as 0. Values are rounded exactly (halves to even) and
// written in plain decimal notation with ".", without trailing zeros,
// whatever the locale.

#include <QByteArray>
#include <QByteArrayView>
#include <array>

namespace tilm {

struct EventFields {
    QByteArrayView profileId;
    QByteArrayView time;
    QByteArrayView moisture;
    QByteArrayView temperature;
    QByteArrayView tail;
};

// Splits a record at its commas; missing fields are empty.
EventFields SplitEventRecord(QByteArrayView record);

// The decoded values, each as the number of units of its last decimal.
struct DecodedEvent {
    std::array<qint64, 6> moisture{};     // thousandths
    std::array<qint64, 6> temperature{};  // thousandths of degrees Celsius
    qint64 battery = 0;                   // hundredths of volts
    qint64 sensor = 0;                    // hundred-thousandths
    qint64 rain = 0;                      // hundredths
};
DecodedEvent DecodeEventValues(const EventFields& fields);

// The record can be read as a reading: its time is ten digits and each of
// its three value fields holds hexadecimal digits and nothing else (a field
// cut short still decodes as told above; a record without them does not).
bool EventFieldsReadable(const EventFields& fields);

// Appends the RF readings line (17 fields, with the readings line's double
// quotes), without line end.
void AppendEventRecordLine(const EventFields& fields, QByteArray& out);
// Appends the same 17 fields without any double quote (the GPRS form).
void AppendEventRecordPlain(const EventFields& fields, QByteArray& out);

// The RF readings line of one record.
QByteArray DecodeEventRecord(const EventFields& fields);

// Appends value / 10^decimals in plain decimal notation without trailing
// zeros ("-0.2", "100.003", "3.5", "0").
void AppendScaled(qint64 value, int decimals, QByteArray& out);

}  // namespace tilm
