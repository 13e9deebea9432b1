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

void appendText(QByteArrayView text, QByteArray& out) {
    out.append(text.data(), text.size());
}

void appendEvent(const EventFields& f, QByteArray& out, bool quoted) {
    const DecodedEvent e = DecodeEventValues(f);
    if (quoted) out.append('"');
    out.append("20", 2);
    const QByteArrayView t = f.time;
    appendText(t.sliced(0, std::min<qsizetype>(2, t.size())), out);
    out.append('/');
    if (t.size() > 2) appendText(t.sliced(2, std::min<qsizetype>(2, t.size() - 2)), out);
    out.append('/');
    if (t.size() > 4) appendText(t.sliced(4, std::min<qsizetype>(2, t.size() - 4)), out);
    out.append(' ');
    if (t.size() > 6) appendText(t.sliced(6, std::min<qsizetype>(2, t.size() - 6)), out);
    out.append(':');
    if (t.size() > 8) appendText(t.sliced(8, std::min<qsizetype>(2, t.size() - 8)), out);
    out.append(',');
    appendText(f.profileId, out);
    for (qint64 m : e.moisture) {
        out.append(',');
        AppendScaled(m, 3, out);
    }
    for (qint64 c : e.temperature) {
        out.append(',');
        AppendScaled(c, 3, out);
    }
    out.append(',');
    AppendScaled(e.battery, 2, out);
    if (quoted) out.append('"');
    out.append(',');
    AppendScaled(e.sensor, 5, out);
    if (quoted) out.append('"');
    out.append(',');
    AppendScaled(e.rain, 2, out);
    if (quoted) out.append('"');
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
    if (value < 0) {
        out.append('-');
        value = -value;
    }
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    qint64 whole = value / scale;
    qint64 frac = value % scale;
    char buf[24];
    int n = 0;
    do {
        buf[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0) out.append(buf[--n]);
    if (frac == 0) return;
    int digits = decimals;
    while (frac % 10 == 0) {
        frac /= 10;
        --digits;
    }
    char f[24];
    for (int i = digits - 1; i >= 0; --i) {
        f[i] = char('0' + frac % 10);
        frac /= 10;
    }
    out.append('.');
    out.append(f, digits);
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
