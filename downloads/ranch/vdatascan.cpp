#include "vdatascan.h"

#include <QtAlgorithms>
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "linereader.h"

// Scanning made fast for a long table: lines found sixteen bytes at a time,
// rows split through a mask of their blanks, sensors looked up by their
// address text, eight-digit values read as one word.

namespace tilm::vdatascan {

namespace {

Q_ALWAYS_INLINE quint64 WordOf(QByteArrayView s, bool last) {
    quint64 w = 0;
    const qsizetype n = std::min<qsizetype>(8, s.size());
    std::memcpy(&w, s.data() + (last ? s.size() - n : 0), size_t(n));
    return w;
}

// The first CR or LF in [p, end), or end; sixteen bytes at a time.
const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (found) return p + qCountTrailingZeroBits(quint32(found));
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
}

}  // namespace

// The line at p, read in place (into a copy of its own when CRs stand
// inside it), and p moved past its LF. As through LineReader, a line loses
// its CRs and is cut at LineReader's limit.
QByteArrayView NextCaptureLine(const char*& p, const char* end, std::deque<QByteArray>& copies,
                               bool& terminated) {
    const char* const stop = FindLineEnd(p, end);
    const char* q = stop;
    while (q < end && *q == '\r') ++q;
    QByteArrayView line;
    if (q == end || *q == '\n') {
        // The common end: CRs, if any, right before the LF.
        line = QByteArrayView(p, stop - p);
        terminated = q < end;
        p = q < end ? q + 1 : end;
    } else {
        const char* lf = static_cast<const char*>(std::memchr(q, '\n', size_t(end - q)));
        if (!lf) lf = end;
        QByteArray& copy = copies.emplace_back();
        copy.reserve(lf - p);
        for (const char* c = p; c < lf; ++c)
            if (*c != '\r') copy.append(*c);
        line = copy;
        terminated = lf < end;
        p = lf < end ? lf + 1 : end;
    }
    if (line.size() > LineReader::kDefaultMaxLine) line.truncate(LineReader::kDefaultMaxLine);
    return line;
}

namespace {

// A text that reads as a number: optional blanks and sign, digits with at
// most one decimal point.
Q_ALWAYS_INLINE bool IsNumericText(QByteArrayView s) {
    s = TrimBlanksAndCrs(s);
    if (!s.isEmpty() && (s.front() == '+' || s.front() == '-')) s = s.sliced(1);
    bool digit = false, point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// The first blank (space or tab) in [p, end), or end.
const char* NextBlank(const char* p, const char* end) {
    while (p < end && !IsBlank(*p)) ++p;
    return p;
}

// The first six blank-separated fields of a row, as found by a plain scan.
int SplitFieldsByScan(QByteArrayView row, std::array<QByteArrayView, 6>& fields) {
    int count = 0;
    const char* p = row.data();
    const char* const end = p + row.size();
    while (count < 6) {
        while (p < end && IsBlank(*p)) ++p;
        if (p == end) break;
        const char* start = p;
        p = NextBlank(p, end);
        fields[count++] = QByteArrayView(start, p - start);
    }
    return count;
}

// Bit i set when byte i of the 64 bytes at p is a space or a tab.
quint64 BlankMaskOf64Bytes(const char* p) {
#if defined(__SSE2__)
    quint64 mask = 0;
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab));
        mask |= quint64(quint16(_mm_movemask_epi8(blank))) << (16 * k);
    }
    return mask;
#else
    quint64 mask = 0;
    for (int i = 0; i < 64; ++i) mask |= quint64(IsBlank(p[i])) << i;
    return mask;
#endif
}

}  // namespace

// The first six fields through the mask of the blanks in the row's first
// 64 bytes, where a row's six fields normally end; by a plain scan when
// they do not.
int SplitRowFields(QByteArrayView row, std::array<QByteArrayView, 6>& fields) {
    if (row.isEmpty()) return 0;
    // A shorter row is read from a copy padded with blanks.
    alignas(16) char window[64];
    const char* bytes = row.data();
    if (row.size() < qsizetype(sizeof window)) {
        std::memset(window, ' ', sizeof window);
        std::memcpy(window, row.data(), size_t(row.size()));
        bytes = window;
    }
    const bool whole = row.size() <= qsizetype(sizeof window);
    const quint64 blank = BlankMaskOf64Bytes(bytes);
    quint64 nonblank = ~blank;
    int count = 0;
    while (count < 6) {
        if (nonblank == 0) return whole ? count : SplitFieldsByScan(row, fields);
        const int start = qCountTrailingZeroBits(nonblank);
        const quint64 after = blank & (~quint64(0) << start);
        if (after == 0) {
            if (!whole) return SplitFieldsByScan(row, fields);
            fields[count++] = row.sliced(start);
            break;
        }
        const int end = qCountTrailingZeroBits(after);
        fields[count++] = QByteArrayView(row.data() + start, end - start);
        nonblank &= ~quint64(0) << end;
    }
    return count;
}

namespace {

// A row number: digits only.
Q_ALWAYS_INLINE qint64 RowNumberOf(QByteArrayView s) {
    if (s.isEmpty() || s.size() > 9) return -1;
    qint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// A sensor address: the unit number, ":", then text holding a "." and
// something other than digits ("2345:S.07.1301", "2345:S.07:62"); a time
// such as 14:30:00.5 is none.
bool IsSensorAddress(QByteArrayView field) {
    // Most fields are told by their first bytes: a kind, a date, a value.
    if (field.size() < 4 || field[0] < '0' || field[0] > '9') return false;
    qsizetype colon = 0;
    while (colon < field.size() && field[colon] >= '0' && field[colon] <= '9') ++colon;
    if (colon == 0 || colon == field.size() || field[colon] != ':') return false;
    bool dot = false, other = false;
    for (qsizetype i = colon + 1; i < field.size(); ++i) {
        const char c = field[i];
        dot |= c == '.';
        other |= !(c >= '0' && c <= '9') && c != '.' && c != ':';
    }
    return dot && other;
}

// The same for a field whose bytes are readable up to readable: sixteen at
// a time where it can.
bool IsSensorAddress(QByteArrayView field, const char* readable) {
#if defined(__SSE2__)
    if (field.size() >= 4 && field.size() <= 16 && readable - field.data() >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data()));
        const quint32 keep = (quint32(1) << field.size()) - 1;
        const quint32 digit =
            quint32(_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                                    _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))))) &
            keep;
        const quint32 colon = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
        const quint32 dot = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
        const quint32 nonDigit = ~digit & keep;
        if (!(digit & 1) || nonDigit == 0) return false;
        const int at = qCountTrailingZeroBits(nonDigit);
        if (!((colon >> at) & 1)) return false;
        const quint32 after = keep & ~((quint32(2) << at) - 1);
        return (dot & after) && (after & ~(digit | dot | colon));
    }
#endif
    Q_UNUSED(readable);
    return IsSensorAddress(field);
}

// The unit number of a sensor address: the text before its first ":".
QByteArrayView UnitOf(QByteArrayView address) {
    const qsizetype colon = address.indexOf(':');
    return colon < 0 ? address : address.first(colon);
}

// The fields of a line: the first six, how many in all, the row number and
// whether a field after the sixth is a sensor address.
void ScanLineFields(QByteArrayView line, TableLineFields& f) {
    f.count = SplitRowFields(line, f.first);
    if (f.count == 0) return;
    f.number = RowNumberOf(f.first[0]);
    if (f.count < 6) return;
    // The fields after the sixth: counted through the mask of their blanks,
    // and read one by one only when one may be an address.
    const char* const rest = f.first[5].data() + f.first[5].size();
    const char* const end = line.data() + line.size();
    bool inField = false;  // the bytes before p end inside a field
    for (const char* p = rest; p < end;) {
        const qsizetype n = std::min<qsizetype>(64, end - p);
        alignas(16) char window[64];
        const char* bytes = p;
        if (n < 64) {
            std::memset(window, ' ', sizeof window);
            std::memcpy(window, p, size_t(n));
            bytes = window;
        }
        const quint64 nonblank = ~BlankMaskOf64Bytes(bytes);
        // A field starts at each non-blank byte after a blank one.
        f.count += qPopulationCount(nonblank & ~((nonblank << 1) | quint64(inField)));
        inField = nonblank >> 63;
        p += n;
    }
    if (!std::memchr(rest, ':', size_t(end - rest))) return;
    for (const char* p = rest; p < end;) {
        while (p < end && IsBlank(*p)) ++p;
        const char* start = p;
        while (p < end && !IsBlank(*p)) ++p;
        if (p > start) f.addressInRest |= IsSensorAddress(QByteArrayView(start, p - start));
    }
}

// A sensor address in field 0 or in fields 2 to 5.
bool AddressInFirstFields(const TableLineFields& f) {
    bool found = IsSensorAddress(f.first[0]);
    for (int k = 2; k < std::min(f.count, 6); ++k) found |= IsSensorAddress(f.first[k]);
    return found;
}

// What follows the dashes (and blanks) of a dashed line.
QByteArrayView AfterDashes(QByteArrayView line) {
    qsizetype i = 0;
    while (i < line.size() && (line[i] == '-' || IsBlank(line[i]))) ++i;
    return line.sliced(i);
}

namespace {

Q_ALWAYS_INLINE bool ParseWholeNumber(QByteArrayView s, qint64 limit, qint64& out) {
    s = TrimBlanksAndCrs(s);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s = s.sliced(1);
    }
    if (s.isEmpty() || s.size() > 9) return false;
    qint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > limit) return false;
    out = negative ? -v : v;
    return true;
}

// Int(x / 6) for whole x: the next whole number not above.
int FloorDiv6(qint64 x) {
    return int(x >= 0 ? x / 6 : -((-x + 5) / 6));
}

// Comparisons with short literals, done in line: they run for every new
// address.
template <std::size_t N>
bool Equals(QByteArrayView s, const char (&literal)[N]) {
    return s.size() == qsizetype(N - 1) && std::memcmp(s.data(), literal, N - 1) == 0;
}
template <std::size_t N>
bool EndsWith(QByteArrayView s, const char (&literal)[N]) {
    return s.size() >= qsizetype(N - 1) &&
           std::memcmp(s.data() + s.size() - (N - 1), literal, N - 1) == 0;
}

Q_ALWAYS_INLINE qsizetype IndexOf(QByteArrayView s, char c) {
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.data()[i] == c) return i;
    return -1;
}

// The first ':' and the first '.' of an address (-1 when none); the row's
// bytes are readable up to readable.
void FindColonAndDot(QByteArrayView s, const char* readable, qsizetype& colon, qsizetype& dot) {
#if defined(__SSE2__)
    if (s.size() <= 16 && readable - s.data() >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data()));
        const quint32 keep = (quint32(1) << s.size()) - 1;
        const quint32 c = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')))) & keep;
        const quint32 d = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))) & keep;
        colon = c ? qsizetype(qCountTrailingZeroBits(c)) : -1;
        dot = d ? qsizetype(qCountTrailingZeroBits(d)) : -1;
        return;
    }
#endif
    colon = IndexOf(s, ':');
    dot = IndexOf(s, '.');
}

}  // namespace

// What a row's address and kind say: its profile and group, and whether
// it is a moisture or temperature read. nullptr, or why the row stops the
// conversion. The row's bytes are readable up to readable.
const char* DecodeSensor(QByteArrayView address, QByteArrayView kind, const char* readable,
                         Sensor& sensor) {
    qsizetype colon, dot;
    FindColonAndDot(address, readable, colon, dot);
    if (colon < 0) return "A sensor address has no \":\"";
    const QByteArrayView unitText = address.first(colon);
    qint64 unit = 0;
    if (!ParseWholeNumber(unitText, 32767, unit)) return "A unit number is not a number";
    int digits[3];
    for (int k = 0; k < 3; ++k) {
        const qsizetype at = std::max<qsizetype>(0, unitText.size() - 3 + k);
        const char c = at < unitText.size() ? unitText[at] : 0;
        if (c < '0' || c > '9') return "A unit number is not a number";
        digits[k] = c - '0';
    }
    const QByteArrayView channelText =
        dot < 0 ? address.first(std::min<qsizetype>(2, address.size()))
                : address.sliced(dot + 1, std::min<qsizetype>(2, address.size() - dot - 1));
    const bool channelNumeric = IsNumericText(channelText);
    const bool endsAt62 = EndsWith(address, ":62");
    const bool accepted =
        EndsWith(address, "1301") || EndsWith(address, "1302") || (channelNumeric && endsAt62);
    const bool moisture = accepted && (Equals(kind, "SM") || (Equals(kind, "??") && endsAt62));
    const bool temperature = accepted && Equals(kind, "SSTP");
    const bool stars = Equals(channelText, "**");

    qint64 profile = unit;
    int group = 0;
    int slot = -1;
    if (accepted && (temperature || !stars)) {
        qint64 n = 0;
        if (!ParseWholeNumber(channelText, 99, n)) return "A channel number is not a number";
        const qint64 place = temperature ? n - 61 : n - 1;
        group = FloorDiv6(place);
        if (moisture || temperature) slot = int(place - 6 * qint64(group));
        if ((moisture || temperature) && group > 0)
            profile = 5000 + 500 * digits[0] + 50 * digits[1] + 5 * digits[2] + group;
    }

    sensor = {profile, group, accepted, moisture, temperature, slot};
    return nullptr;
}

namespace {

// The value of each byte as a hexadecimal digit, -1 when it is none.
constexpr std::array<signed char, 256> kHexDigit = [] {
    std::array<signed char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    return t;
}();

// Eight hexadecimal digits read as one word: each byte is checked and
// turned into its digit, then the digits are gathered pairwise.
Q_ALWAYS_INLINE bool ParseEightHexDigits(const char* p, qint64& out) {
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kHigh = 0x8080808080808080ull;
    quint64 x;
    std::memcpy(&x, p, 8);
    if (x & kHigh) return false;
    // Per byte, the high bit tells whether the byte is within [lo, hi].
    const auto within = [](quint64 v, unsigned lo, unsigned hi) {
        return (v + (0x80 - lo) * kOnes) & ~(v + (0x7f - hi) * kOnes) & kHigh;
    };
    const quint64 ok = within(x, '0', '9') | within(x | 0x20 * kOnes, 'a', 'f');
    if (ok != kHigh) return false;
    const quint64 nibbles = (x & 0x0f * kOnes) + ((x >> 6) & kOnes) * 9;
    const quint64 bytes = ((nibbles << 4) + (nibbles >> 8)) & 0x00ff00ff00ff00ffull;
    const quint64 halves = ((bytes << 8) + (bytes >> 16)) & 0x0000ffff0000ffffull;
    out = qint64(((halves << 16) + (halves >> 32)) & 0xffffffffull);
    return true;
}

}  // namespace

bool ParseHexValue(QByteArrayView s, qint64& out) {
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && s.size() == 8) return ParseEightHexDigits(s.data(), out);
    if (s.isEmpty() || s.size() > 15) return false;
    qint64 v = 0;
    int bad = 0;
    for (char c : s) {
        const int d = kHexDigit[static_cast<unsigned char>(c)];
        bad |= d;
        v = v * 16 + d;
    }
    if (bad < 0) return false;
    out = v;
    return true;
}

namespace {

// The n bytes (n <= 24) at a and b are the same, compared through
// overlapping words read from both ends.
Q_ALWAYS_INLINE bool SameBytes(const char* a, const char* b, qsizetype n) {
    const auto differ = [&](auto word, qsizetype at) {
        decltype(word) x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x != y;
    };
    if (n >= 8) {
        if (differ(quint64(), 0) || differ(quint64(), n - 8)) return false;
        return n <= 16 || !differ(quint64(), 8);
    }
    if (n >= 4) return !differ(quint32(), 0) && !differ(quint32(), n - 4);
    if (n >= 2) return !differ(quint16(), 0) && !differ(quint16(), n - 2);
    return n == 0 || *a == *b;
}

}  // namespace

std::size_t SensorCache::SlotOf(QByteArrayView address, QByteArrayView kind) {
    quint64 first = 0, last = 0;
    std::memcpy(&first, address.data(), 8);
    std::memcpy(&last, address.data() + address.size() - 8, 8);
    const quint64 w = first * 0x9E3779B97F4A7C15ull ^ last * 0xC2B2AE3D27D4EB4Full ^
                      quint64(kind.size()) << 8 ^ quint64(quint8(kind.front()));
    return std::size_t((w * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

bool SensorCache::Find(QByteArrayView address, QByteArrayView kind, Sensor& sensor) const {
    if (!Fits(address, kind)) return false;
    // The block is never more than half full: a free slot ends the search.
    for (std::size_t i = SlotOf(address, kind);; i = (i + 1) % kSlots) {
        const Slot& slot = m_slots[i];
        if (slot.size < 0) return false;
        if (slot.size == address.size() && slot.kindSize == kind.size() &&
            SameBytes(slot.text, address.data(), address.size()) &&
            SameBytes(slot.kind, kind.data(), kind.size())) {
            sensor = slot.sensor;
            return true;
        }
    }
}

void SensorCache::Keep(QByteArrayView address, QByteArrayView kind, const Sensor& sensor) {
    // Kept only after Find did not find it.
    if (!Fits(address, kind) || 2 * m_kept >= kSlots) return;
    std::size_t i = SlotOf(address, kind);
    while (m_slots[i].size >= 0) i = (i + 1) % kSlots;
    Slot& slot = m_slots[i];
    std::memcpy(slot.text, address.data(), std::size_t(address.size()));
    std::memcpy(slot.kind, kind.data(), std::size_t(kind.size()));
    slot.size = int(address.size());
    slot.kindSize = int(kind.size());
    slot.sensor = sensor;
    ++m_kept;
}

// The cache stays well below the size at which the C library maps pages
// of their own for a block (128 KiB).
static_assert(sizeof(SensorCache) <= 64 * 1024);

quint64 PairIds::hashOf(QByteArrayView a, QByteArrayView b) {
    quint64 h = WordOf(a, false) * 0x9E3779B97F4A7C15ull ^ WordOf(a, true) * 0xC2B2AE3D27D4EB4Full;
    h ^= (WordOf(b, false) + quint64(a.size()) * 131 + quint64(b.size())) * 0x165667B19E3779F9ull;
    h ^= WordOf(b, true) * 0x27D4EB2F165667C5ull;
    return h ^ (h >> 29);
}

int PairIds::idOf(QByteArrayView a, QByteArrayView b) {
    if (m_slots.size() < 2 * m_pairs.size() + 16) grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hashOf(a, b) & mask;; i = (i + 1) & mask) {
        const int slot = m_slots[i];
        if (slot == 0) {
            m_pairs.emplace_back(a, b);
            m_slots[i] = int(m_pairs.size());
            return int(m_pairs.size()) - 1;
        }
        const auto& [x, y] = m_pairs[size_t(slot - 1)];
        if (x == a && y == b) return slot - 1;
    }
}

void PairIds::grow() {
    std::vector<int> table(std::max<size_t>(64, 4 * m_slots.size()), 0);
    const size_t mask = table.size() - 1;
    for (size_t k = 0; k < m_pairs.size(); ++k) {
        size_t i = hashOf(m_pairs[k].first, m_pairs[k].second) & mask;
        while (table[i] != 0) i = (i + 1) & mask;
        table[i] = int(k) + 1;
    }
    m_slots.swap(table);
}

}  // namespace tilm::vdatascan