#include "eventrecord.h"

namespace tilm {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The group of `width` hex digits at `start` of field; a full 4-digit group
// is a signed word, a cut one reads as a positive number.
qint64 group(QByteArrayView field, qsizetype start, qsizetype width, bool signedWord) {
    if (start >= field.size()) return 0;
    const qsizetype n = std::min(width, field.size() - start);
    qint64 v = 0;
    qsizetype read = 0;
    for (; read < n; ++read) {
        const int d = hexDigit(field[start + read]);
        if (d < 0) break;
        v = v * 16 + d;
    }
    if (signedWord && read == width && v >= 0x8000) v -= 0x10000;
    return v;
}

// Writes value / 10^decimals at p in plain notation; returns the end.
char* writeScaled(qint64 value, int decimals, char* p) {
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    static constexpr qint64 kScale[] = {1, 10, 100, 1000, 10000, 100000};
    const qint64 scale = kScale[decimals];
    qint64 whole = value / scale;
    qint64 frac = value % scale;
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0) *p++ = digits[--n];
    if (frac == 0) return p;
    int places = decimals;
    while (frac % 10 == 0) {
        frac /= 10;
        --places;
    }
    *p++ = '.';
    for (int i = places - 1; i >= 0; --i) {
        p[i] = char('0' + frac % 10);
        frac /= 10;
    }
    return p + places;
}

// Up to two characters of the time field from start.
char* writeTimePart(QByteArrayView t, qsizetype start, char* p) {
    for (qsizetype i = start; i < start + 2 && i < t.size(); ++i) *p++ = t[i];
    return p;
}

void appendEvent(const EventFields& f, QByteArray& out, bool quoted) {
    const DecodedEvent e = DecodeEventValues(f);
    // Every value takes at most 24 characters; the profile id is copied apart.
    char buf[512];
    char* p = buf;
    if (quoted) *p++ = '"';
    *p++ = '2';
    *p++ = '0';
    p = writeTimePart(f.time, 0, p);
    *p++ = '/';
    p = writeTimePart(f.time, 2, p);
    *p++ = '/';
    p = writeTimePart(f.time, 4, p);
    *p++ = ' ';
    p = writeTimePart(f.time, 6, p);
    *p++ = ':';
    p = writeTimePart(f.time, 8, p);
    *p++ = ',';
    out.append(buf, p - buf);
    out.append(f.profileId.data(), f.profileId.size());
    p = buf;
    for (qint64 m : e.moisture) {
        *p++ = ',';
        p = writeScaled(m, 3, p);
    }
    for (qint64 c : e.temperature) {
        *p++ = ',';
        p = writeScaled(c, 3, p);
    }
    *p++ = ',';
    p = writeScaled(e.battery, 2, p);
    if (quoted) *p++ = '"';
    *p++ = ',';
    p = writeScaled(e.sensor, 5, p);
    if (quoted) *p++ = '"';
    *p++ = ',';
    p = writeScaled(e.rain, 2, p);
    if (quoted) *p++ = '"';
    out.append(buf, p - buf);
}

}  // namespace

qint64 DivideHalfEven(qint64 n, qint64 d) {
    qint64 q = n / d;
    qint64 r = n % d;
    if (r < 0) {  // floor division
        --q;
        r += d;
    }
    const qint64 twice = 2 * r;
    if (twice > d || (twice == d && (q & 1))) ++q;
    return q;
}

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

DecodedEvent DecodeEventValues(const EventFields& f) {
    DecodedEvent e;
    for (int k = 0; k < 6; ++k) {
        // 100 - word / 327.67, in thousandths: (3276700 - 100 word) * 1000 / 32767.
        const qint64 word = group(f.moisture, 4 * k, 4, true);
        e.moisture[k] = DivideHalfEven((3276700 - 100 * word) * 1000, 32767);
        // byte x 0.2 degrees, in thousandths.
        e.temperature[k] = group(f.temperature, 2 * k, 2, false) * 200;
    }
    e.sensor = DivideHalfEven(group(f.tail, 0, 4, true) * 100000, 1024);  // word / 1024
    e.rain = group(f.tail, 4, 4, true) * 20;                              // word x 0.2
    e.battery = group(f.tail, 8, 2, false) * 10;                          // byte / 10
    return e;
}

void AppendScaled(qint64 value, int decimals, QByteArray& out) {
    char buf[48];
    out.append(buf, writeScaled(value, decimals, buf) - buf);
}

void AppendEventRecordLine(const EventFields& fields, QByteArray& out) {
    appendEvent(fields, out, true);
}

void AppendEventRecordPlain(const EventFields& fields, QByteArray& out) {
    appendEvent(fields, out, false);
}

QByteArray DecodeEventRecord(const EventFields& fields) {
    QByteArray line;
    line.reserve(128);
    AppendEventRecordLine(fields, line);
    return line;
}

}  // namespace tilm
