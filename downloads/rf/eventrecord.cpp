#include "eventrecord.h"

#include <algorithm>

#include "modgen.h"

namespace tilm {

// Decoding an event record, in order:
//
//   1. Split the record at its commas into its five fields
//      (SplitEventRecord).
//   2. Read each value's digit group and compute the value exactly, as a
//      whole number of units of its last decimal, halves rounded to even
//      (DecodeEventValues):
//
//        value             field, digits           computed as          decimals
//        moisture k        2, word k               100 - word / 327.67  3
//        temperature k     3, byte k               byte x 0.2           3
//        battery voltage   4, digits 9 and 10      byte / 10            2
//        extra sensor      4, digits 1 to 4        word / 1024          5
//        rain gauge        4, digits 5 to 8        word x 0.2           2
//
//      A word is four hex digits, signed; a byte two, from 0 to 255. A group
//      cut short reads the digits present as a positive number, an absent
//      group reads 0.
//   3. Write the line (writeEventLine): the date "20YY/MM/DD hh:mm", the
//      profile id as received, the six moistures, the six temperatures, the
//      battery, the extra sensor and the rain gauge, each value in plain
//      decimal notation without trailing zeros.
//
// The scanning and writing that make these steps quick come after them.

namespace {

// Beneath the steps (defined at the end of the file).
qint64 moistureWord(QByteArrayView field, int k);
qint64 temperatureByte(QByteArrayView field, int k);
qint64 sensorWord(QByteArrayView tail);
qint64 rainWord(QByteArrayView tail);
qint64 batteryByte(QByteArrayView tail);
bool allHexDigits(QByteArrayView field);  // not empty, and nothing else
bool allDigits(QByteArrayView field);

template <int Decimals>
char* writeDecimal(qint64 value, char* p);
char* writeDecimal(qint64 value, int decimals, char* p);
char* writeDate(QByteArrayView time, char* p);

}  // namespace

// Step 1.
EventFields SplitEventRecord(QByteArrayView record) {
    EventFields f;
    QByteArrayView* fieldSlots[] = {&f.profileId, &f.time, &f.moisture, &f.temperature, &f.tail};
    qsizetype start = 0;
    for (int i = 0; i < 5 && start <= record.size(); ++i) {
        qsizetype end = record.indexOf(',', start);
        if (end < 0) end = record.size();
        *fieldSlots[i] = record.sliced(start, end - start);
        start = end + 1;
    }
    return f;
}

// Step 2.
DecodedEvent DecodeEventValues(const EventFields& f) {
    DecodedEvent e;
    for (int k = 0; k < 6; ++k) {
        // 100 - word / 327.67 in thousandths: (3276700 - 100 word) * 1000 / 32767.
        e.moisture[k] = DivideHalfEven((3276700 - 100 * moistureWord(f.moisture, k)) * 1000, 32767);
        // byte x 0.2 degrees in thousandths.
        e.temperature[k] = temperatureByte(f.temperature, k) * 200;
    }
    e.battery = batteryByte(f.tail) * 10;                          // byte / 10, in hundredths
    e.sensor = DivideHalfEven(sensorWord(f.tail) * 100000, 1024);  // word / 1024
    e.rain = rainWord(f.tail) * 20;                                // word x 0.2, in hundredths
    return e;
}

bool EventFieldsReadable(const EventFields& f) {
    return f.time.size() == 10 && allDigits(f.time) && allHexDigits(f.moisture) &&
           allHexDigits(f.temperature) && allHexDigits(f.tail);
}

namespace {

// Step 3: the line of a record, with or without the readings line's double
// quotes (after the battery, the sensor and the rain).
void writeEventLine(const EventFields& f, QByteArray& out, bool quoted) {
    const DecodedEvent e = DecodeEventValues(f);
    // The date takes at most 20 characters and every value at most 25; a
    // profile id of up to kIdInLine characters goes in the same buffer, a
    // longer one is copied apart.
    constexpr qsizetype kIdInLine = 64;
    char buf[640];
    char* p = buf;
    if (quoted) *p++ = '"';
    p = writeDate(f.time, p);
    *p++ = ',';
    if (f.profileId.size() <= kIdInLine) {
        p = std::copy_n(f.profileId.data(), f.profileId.size(), p);
    } else {
        out.append(buf, p - buf);
        out.append(f.profileId.data(), f.profileId.size());
        p = buf;
    }
    for (qint64 m : e.moisture) {
        *p++ = ',';
        p = writeDecimal<3>(m, p);
    }
    for (qint64 c : e.temperature) {
        *p++ = ',';
        p = writeDecimal<3>(c, p);
    }
    *p++ = ',';
    p = writeDecimal<2>(e.battery, p);
    if (quoted) *p++ = '"';
    *p++ = ',';
    p = writeDecimal<5>(e.sensor, p);
    if (quoted) *p++ = '"';
    *p++ = ',';
    p = writeDecimal<2>(e.rain, p);
    if (quoted) *p++ = '"';
    out.append(buf, p - buf);
}

}  // namespace

void AppendEventRecordLine(const EventFields& fields, QByteArray& out) {
    writeEventLine(fields, out, true);
}

void AppendEventRecordPlain(const EventFields& fields, QByteArray& out) {
    writeEventLine(fields, out, false);
}

QByteArray DecodeEventRecord(const EventFields& fields) {
    QByteArray line;
    line.reserve(128);
    AppendEventRecordLine(fields, line);
    return line;
}

void AppendScaled(qint64 value, int decimals, QByteArray& out) {
    char buf[48];
    out.append(buf, writeDecimal(value, decimals, buf) - buf);
}

// ------------------------------------------------------------------------
// Reading the digit groups.

namespace {

// The value of each character as a hex digit, -1 for other characters.
constexpr std::array<qint8, 256> kHexDigit = [] {
    std::array<qint8, 256> t{};
    for (auto& v : t) v = -1;
    for (int c = '0'; c <= '9'; ++c) t[c] = qint8(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[c] = qint8(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[c] = qint8(c - 'A' + 10);
    return t;
}();

bool allHexDigits(QByteArrayView field) {
    qint8 any = field.isEmpty() ? -1 : 0;  // negative once a character is no hex digit
    for (char c : field) any |= kHexDigit[uchar(c)];
    return any >= 0;
}

bool allDigits(QByteArrayView field) {
    bool digits = true;
    for (char c : field) digits &= c >= '0' && c <= '9';
    return digits;
}

// The group of Width hex digits at start of field, read up to its first
// character that is no hex digit; a full 4-digit group is a signed word, a
// cut one reads as a positive number.
template <int Width, bool SignedWord>
qint64 hexGroup(QByteArrayView field, qsizetype start) {
    if (start >= field.size()) return 0;
    const char* p = field.data() + start;
    const qsizetype n = std::min<qsizetype>(Width, field.size() - start);
    qint64 v = 0;
    qsizetype read = 0;
    for (; read < n; ++read) {
        const int d = kHexDigit[uchar(p[read])];
        if (d < 0) break;
        v = v * 16 + d;
    }
    if (SignedWord && read == Width && v >= 0x8000) v -= 0x10000;
    return v;
}

qint64 moistureWord(QByteArrayView field, int k) {
    return hexGroup<4, true>(field, 4 * k);
}

qint64 temperatureByte(QByteArrayView field, int k) {
    return hexGroup<2, false>(field, 2 * k);
}

qint64 sensorWord(QByteArrayView tail) {
    return hexGroup<4, true>(tail, 0);
}

qint64 rainWord(QByteArrayView tail) {
    return hexGroup<4, true>(tail, 4);
}

qint64 batteryByte(QByteArrayView tail) {
    return hexGroup<2, false>(tail, 8);
}

// ------------------------------------------------------------------------
// Writing the line.

constexpr qint64 kScale[] = {1, 10, 100, 1000, 10000, 100000};

// The numbers 0 to 999 as three digits with leading zeros, how many of them
// the number needs without its leading zeros, and how many are left without
// the trailing zeros (the digits of a fraction).
struct DigitTriple {
    char text[3];
    char number[4];  // the number's own digits, then zeros
    qint8 width;
    qint8 fractionWidth;
};
constexpr std::array<DigitTriple, 1000> kDigitTriples = [] {
    std::array<DigitTriple, 1000> t{};
    for (int i = 0; i < 1000; ++i) {
        t[i].text[0] = char('0' + i / 100);
        t[i].text[1] = char('0' + i / 10 % 10);
        t[i].text[2] = char('0' + i % 10);
        t[i].width = qint8(i >= 100 ? 3 : i >= 10 ? 2 : 1);
        for (int k = 0; k < 4; ++k)
            t[i].number[k] = k < t[i].width ? t[i].text[3 - t[i].width + k] : '0';
        int f = 3;
        while (f > 0 && t[i].text[f - 1] == '0') --f;
        t[i].fractionWidth = qint8(f);
    }
    return t;
}();

// Writes magnitude / 10^Decimals at p in plain notation; returns the end.
// The scale is a constant, so no division here is a true one. The
// fraction's digits are written in full and the trailing zeros left behind
// the end, so p needs room for all of them (and a whole part below 1000
// takes four characters' room).
template <int Decimals, typename U>
char* writeMagnitude(U magnitude, char* p) {
    static_assert(Decimals <= 5);
    constexpr U scale = U(kScale[Decimals]);
    U whole = magnitude / scale;
    const U frac = magnitude % scale;
    if (whole < 1000) {
        const DigitTriple& d = kDigitTriples[whole];
        std::copy_n(d.number, 4, p);  // one fixed-size copy; the end leaves the zeros behind
        p += d.width;
    } else {
        int n = 1;
        for (U w = whole; w >= 10; w /= 10) ++n;
        for (int i = n - 1; i >= 0; --i) {
            p[i] = char('0' + whole % 10);
            whole /= 10;
        }
        p += n;
    }
    if constexpr (Decimals > 0) {
        if (frac == 0) return p;
        *p++ = '.';
        if constexpr (Decimals <= 3) {
            const DigitTriple& d = kDigitTriples[frac];
            std::copy_n(d.text + 3 - Decimals, Decimals, p);
            return p + d.fractionWidth - (3 - Decimals);
        } else {
            constexpr int high = Decimals - 3;
            const DigitTriple& h = kDigitTriples[frac / 1000];
            const DigitTriple& l = kDigitTriples[frac % 1000];
            std::copy_n(h.text + 3 - high, high, p);
            std::copy_n(l.text, 3, p + high);
            return p + (frac % 1000 != 0 ? high + l.fractionWidth : h.fractionWidth - (3 - high));
        }
    }
    return p;
}

// Writes value / 10^Decimals at p; returns the end. Decoded values fit in
// 32 bits, whose arithmetic is the quicker.
template <int Decimals>
char* writeDecimal(qint64 value, char* p) {
    quint64 magnitude = quint64(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = 0 - magnitude;
    }
    if (magnitude <= 0xffffffffu) return writeMagnitude<Decimals>(quint32(magnitude), p);
    return writeMagnitude<Decimals>(magnitude, p);
}

char* writeDecimal(qint64 value, int decimals, char* p) {
    switch (decimals) {
        case 0:
            return writeDecimal<0>(value, p);
        case 1:
            return writeDecimal<1>(value, p);
        case 2:
            return writeDecimal<2>(value, p);
        case 3:
            return writeDecimal<3>(value, p);
        case 4:
            return writeDecimal<4>(value, p);
        default:
            return writeDecimal<5>(value, p);
    }
}

// Up to two characters of the time field from start (fewer when it is cut
// short).
char* writeTimePart(QByteArrayView t, qsizetype start, char* p) {
    for (qsizetype i = start; i < start + 2 && i < t.size(); ++i) *p++ = t[i];
    return p;
}

// "20YY/MM/DD hh:mm" from YYMMDDhhmm.
char* writeDate(QByteArrayView time, char* p) {
    *p++ = '2';
    *p++ = '0';
    p = writeTimePart(time, 0, p);
    *p++ = '/';
    p = writeTimePart(time, 2, p);
    *p++ = '/';
    p = writeTimePart(time, 4, p);
    *p++ = ' ';
    p = writeTimePart(time, 6, p);
    *p++ = ':';
    return writeTimePart(time, 8, p);
}

}  // namespace

}  // namespace tilm
