/*
 * Reads and writes the lines of a readings file. Each line is quoted and comma-separated: a date
 * and time, a profile number, six depth values, six temperatures and a battery value, and in the
 * longer form two more values. ParseReadingsCsvLine strips the outer quotes, splits at commas and
 * hands each field to ParseLineDateTime or LeadingNumber. FormatReadingsCsvLine writes a Reading
 * back in a form those functions read again. The helpers above them read fixed runs of digits and
 * append numbers and two-digit parts.
 */
#include "readingscsvline.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tilm {

namespace {

constexpr char kQuote = '"';
// A line holds 15 fields, or 17 when it also carries a temperature sensor value and a rain gauge
// value.
constexpr int kShortFields = 15;
constexpr int kLongFields = 17;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

QByteArrayView trimmed(QByteArrayView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b])) ++b;
    while (e > b && isBlank(v[e - 1])) --e;
    return v.sliced(b, e - b);
}

// Reads 'min'..'max' digits at pos; advances pos.
bool digits(QByteArrayView t, qsizetype& pos, int min, int max, int& value) {
    int n = 0;
    value = 0;
    while (pos < t.size() && n < max && isDigit(t[pos])) {
        value = value * 10 + (t[pos] - '0');
        ++pos;
        ++n;
    }
    // This also fails when a digit follows the run, so a number is never cut short: with max 4,
    // "20245" reads 2024 and then fails on the 5.
    return n >= min && (pos >= t.size() || !isDigit(t[pos]));
}

bool expect(QByteArrayView t, qsizetype& pos, char c) {
    if (pos >= t.size() || t[pos] != c) return false;
    ++pos;
    return true;
}

// Appends a number in the shortest form that reads back to the same value.
void appendNumber(QByteArray& out, double v) {
    if (!std::isfinite(v)) v = 0;
    // -0 compares equal to 0, so this assignment turns it into +0.
    if (v == 0) v = 0;  // no "-0"
    char buf[400];
    // Without a precision, to_chars gives the shortest fixed-notation text that reads back to v;
    // 400 bytes hold even the largest double written out in full.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out.append(buf, r.ptr - buf);
}

// Only for values 0 to 99, such as a month, day, hour, minute or second.
void appendTwo(QByteArray& out, int v) {
    out.append(char('0' + v / 10));
    out.append(char('0' + v % 10));
}

}  // namespace

// Reads an optional sign, digits, an optional fraction and an optional exponent, and ignores
// whatever follows. A field with no digits gives 0 with ok still true; ok turns false only when
// from_chars fails or the result is not finite.
double LeadingNumber(QByteArrayView field, bool* ok) {
    if (ok) *ok = true;
    qsizetype pos = 0;
    bool negative = false;
    if (pos < field.size() && (field[pos] == '+' || field[pos] == '-')) {
        negative = field[pos] == '-';
        ++pos;
    }
    const qsizetype start = pos;
    qsizetype nDigits = 0;
    qsizetype nDecimals = 0;
    std::uint64_t digitsValue = 0;  // the digits as a whole number, while there are at most 19
    while (pos < field.size() && isDigit(field[pos])) {
        digitsValue = digitsValue * 10 + std::uint64_t(field[pos] - '0');
        ++pos, ++nDigits;
    }
    if (pos < field.size() && field[pos] == '.') {
        ++pos;
        while (pos < field.size() && isDigit(field[pos])) {
            digitsValue = digitsValue * 10 + std::uint64_t(field[pos] - '0');
            ++pos, ++nDigits, ++nDecimals;
        }
    }
    if (nDigits == 0) return 0;
    // An exponent counts only when digits follow it.
    bool exponent = false;
    if (pos < field.size() && (field[pos] == 'e' || field[pos] == 'E')) {
        qsizetype e = pos + 1;
        if (e < field.size() && (field[e] == '+' || field[e] == '-')) ++e;
        if (e < field.size() && isDigit(field[e])) {
            while (e < field.size() && isDigit(field[e])) ++e;
            pos = e;
            exponent = true;
        }
    }
    // The numbers of the readings files: a whole number of at most 2^53 and
    // a power of ten that a double holds exactly. One division of the two
    // rounds as from_chars does.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // For example, "-12.5" gives digitsValue 125 and nDecimals 1, so 125 / 1e1 = 12.5, which is
    // then negated. Nineteen digits always fit in 64 bits, so digitsValue has not wrapped when
    // nDigits <= 19.
    if (!exponent && nDigits <= 19 && digitsValue <= (std::uint64_t(1) << 53) && nDecimals <= 22) {
        const double value = double(digitsValue) / kPowersOfTen[nDecimals];
        return negative ? -value : value;
    }
    double value = 0;
    const char* first = field.data() + start;
    const char* last = field.data() + pos;
    // The sign has already been read, so from_chars sees only the text from the first digit up to
    // pos.
    const auto r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(value)) {
        if (ok) *ok = false;
        return 0;
    }
    return negative ? -value : value;
}

// Accepts "yyyy/m/d h:mm" or "yyyy/m/d h:mm:ss", such as "2023/7/4 9:05:30". The year must be four
// digits and at least 1900, and nothing may follow. date and time are written only on success.
bool ParseLineDateTime(QByteArrayView t, QDate& date, QTime& time) {
    qsizetype pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(t, pos, 4, 4, y) || !expect(t, pos, '/')) return false;
    if (!digits(t, pos, 1, 2, mo) || !expect(t, pos, '/')) return false;
    if (!digits(t, pos, 1, 2, d) || !expect(t, pos, ' ')) return false;
    if (!digits(t, pos, 1, 2, h) || !expect(t, pos, ':')) return false;
    if (!digits(t, pos, 2, 2, mi)) return false;
    if (pos < t.size()) {
        if (!expect(t, pos, ':') || !digits(t, pos, 2, 2, s)) return false;
    }
    if (pos != t.size() || y < 1900) return false;
    if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, s)) return false;
    date = QDate(y, mo, d);
    time = QTime(h, mi, s);
    return true;
}

// Uses the same clock form as the time part of ParseLineDateTime, with no date before it.
bool ParseClockTime(QByteArrayView t, QTime& time) {
    qsizetype pos = 0;
    int h = 0, mi = 0, s = 0;
    if (!digits(t, pos, 1, 2, h) || !expect(t, pos, ':')) return false;
    if (!digits(t, pos, 2, 2, mi)) return false;
    if (pos < t.size() && (!expect(t, pos, ':') || !digits(t, pos, 2, 2, s))) return false;
    if (pos != t.size() || !QTime::isValid(h, mi, s)) return false;
    time = QTime(h, mi, s);
    return true;
}

QByteArrayView TrimBlanks(QByteArrayView text) {
    return trimmed(text);
}

// Every comma splits the line, so n commas give n + 1 fields and an empty line gives one empty
// field. Quotes get no special treatment.
void SplitLineFields(QByteArrayView line, LineFields& fields) {
    fields.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',') {
            fields.append(trimmed(line.sliced(start, i - start)));
            start = i + 1;
        }
    }
}

// Returns 0 unless the leading number is whole and within 1..maxProfile: "12" and "12.0" give 12,
// while "12.5" and "0" give 0.
qint64 LineProfileNumber(QByteArrayView field, qint64 maxProfile) {
    const double v = LeadingNumber(field);
    if (!(v >= 1 && v <= double(maxProfile)) || v != double(qint64(v))) return 0;
    return qint64(v);
}

LineStatus ParseReadingsCsvLine(QByteArrayView line, bool terminated, Reading& out) {
    // A line shorter than two bytes, or one holding only quotes and blanks, is Empty.
    if (line.size() < 2) return LineStatus::Empty;
    const bool closed = line.back() == kQuote;
    if (line.front() == kQuote) line = line.sliced(1);
    if (closed) line.chop(1);
    if (trimmed(line).isEmpty()) return LineStatus::Empty;
    // A last line without its line end may be cut short; it counts only when
    // its closing quote is there.
    if (!terminated && !closed) return LineStatus::Unreadable;

    QByteArrayView fields[kLongFields];
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',') {
            // An eighteenth field makes the line Unreadable before it is stored, which keeps count
            // within the array.
            if (count == kLongFields) return LineStatus::Unreadable;
            fields[count++] = trimmed(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (count != kShortFields && count != kLongFields) return LineStatus::Unreadable;

    Reading r;
    // Field 1 is not read here.
    if (!ParseLineDateTime(fields[0], r.date, r.time)) return LineStatus::Unreadable;
    bool ok = true;
    auto number = [&](int i) {
        bool fieldOk = true;
        const double v = LeadingNumber(fields[i], &fieldOk);
        ok = ok && fieldOk;
        return v;
    };
    for (int k = 0; k < 6; ++k) {
        r.depth[k] = number(2 + k);
        // The loggers write 100 for a sensor that gave no reading.
        if (r.depth[k] == 100.0) r.depth[k] = 0;
    }
    for (int k = 0; k < 6; ++k) r.temp[k] = number(8 + k);
    r.battery = number(14);
    if (count == kLongFields) {
        r.tempSensor = number(15);
        r.rainGauge = number(16);
    }
    // When any number field fails, out is left untouched.
    if (!ok) return LineStatus::Unreadable;
    out = r;
    return LineStatus::Reading;
}

QByteArray FormatReadingsCsvLine(const Reading& r, qint64 profileId, bool extended) {
    QByteArray out;
    out.reserve(160);
    out.append(kQuote);
    out.append(QByteArray::number(r.date.year()).rightJustified(4, '0'));
    out.append('/');
    appendTwo(out, r.date.month());
    out.append('/');
    appendTwo(out, r.date.day());
    out.append(' ');
    appendTwo(out, r.time.hour());
    out.append(':');
    appendTwo(out, r.time.minute());
    // Seconds are written only when nonzero, matching the optional seconds that ParseLineDateTime
    // accepts.
    if (r.time.second() != 0) {
        out.append(':');
        appendTwo(out, r.time.second());
    }
    out.append(',');
    out.append(QByteArray::number(profileId));
    for (int k = 0; k < 6; ++k) {
        out.append(',');
        appendNumber(out, r.depth[k]);
    }
    for (int k = 0; k < 6; ++k) {
        out.append(',');
        appendNumber(out, r.temp[k]);
    }
    out.append(',');
    appendNumber(out, r.battery);
    out.append(kQuote);
    // When the line is read back, the quote after battery and after tempSensor stays inside those
    // fields. LeadingNumber stops at that quote, so ParseReadingsCsvLine still reads the values.
    if (extended) {
        out.append(',');
        appendNumber(out, r.tempSensor);
        out.append(kQuote);
        out.append(',');
        appendNumber(out, r.rainGauge);
        out.append(kQuote);
    }
    return out;
}

}  // namespace tilm
