#pragma once

// The byte scanning beneath the Ranch data table's conversion
// (vdataconvert.cpp): lines of the capture, the fields of a line, sensor
// addresses, hexadecimal values, and the small tables that number the few
// texts a table repeats. Nothing here decides what a row is worth: that is
// the conversion's.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QTime>
#include <QtGlobal>
#include <array>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace tilm::vdatascan {

// The longest line that is no row unless it holds a sensor address.
constexpr qsizetype kShortLine = 73;

// What a row's address and kind say.
struct Sensor {
    qint64 profile = 0;
    int group = 0;
    bool accepted = false;  // a moisture or temperature address of the unit
    bool moisture = false;
    bool temperature = false;
    int slot = -1;  // of a moisture or temperature: its channel's place in the group
    int id = -1;    // its address and kind, numbered as they first come in the table
    int unit = -1;  // its unit, numbered as they first come in the table
};

// The fields of a line in the table, as far as telling rows from other
// text needs.
struct TableLineFields {
    std::array<QByteArrayView, 6> first;  // the first six
    int count = 0;                        // all of them
    qint64 number = -1;                   // field 0 as a row number, -1 when none
    // A sensor address in the fields after the sixth (two rows on one line).
    bool addressInRest = false;
};

// ---- lines ----------------------------------------------------------------------

// The line at p, read in place (into a copy of its own when CRs stand
// inside it), and p moved past its LF. A line loses its CRs and is cut at
// the readings reader's line limit. terminated: it ended with its LF.
QByteArrayView NextCaptureLine(const char*& p, const char* end, std::deque<QByteArray>& copies,
                               bool& terminated);

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

inline bool IsDashedLine(QByteArrayView line) {
    return line.size() >= 5 && std::memcmp(line.data(), "-----", 5) == 0;
}

inline QByteArrayView TrimBlanksAndCrs(QByteArrayView s) {
    while (!s.isEmpty() && (IsBlank(s.front()) || s.front() == '\r')) s = s.sliced(1);
    while (!s.isEmpty() && (IsBlank(s.back()) || s.back() == '\r')) s.chop(1);
    return s;
}

// Where the line's text ends: the length without its trailing blanks.
inline qsizetype EndOfText(QByteArrayView line) {
    qsizetype n = line.size();
    while (n > 0 && IsBlank(line[n - 1])) --n;
    return n;
}

// What follows the dashes (and blanks) of a dashed line.
QByteArrayView AfterDashes(QByteArrayView line);

// ---- fields -----------------------------------------------------------------------

// The first six blank-separated fields of a row; how many there are of
// those six.
int SplitRowFields(QByteArrayView row, std::array<QByteArrayView, 6>& fields);
// The fields of a line: the first six, how many in all, the row number and
// whether a field after the sixth is a sensor address.
void ScanLineFields(QByteArrayView line, TableLineFields& f);
// A sensor address in field 0 or in fields 2 to 5.
bool AddressInFirstFields(const TableLineFields& f);

// A sensor address: the unit number, ":", then text holding a "." and
// something other than digits ("2345:S.07.1301", "2345:S.07:62"); a time
// such as 14:30:00.5 is none.
bool IsSensorAddress(QByteArrayView field);
// The same for a field whose bytes are readable up to readable.
bool IsSensorAddress(QByteArrayView field, const char* readable);
// The unit number of a sensor address: the text before its first ":".
QByteArrayView UnitOf(QByteArrayView address);

// What a row's address and kind say: its profile and group, and whether
// it is a moisture or temperature read. nullptr, or why the row stops the
// conversion. The row's bytes are readable up to readable.
const char* DecodeSensor(QByteArrayView address, QByteArrayView kind, const char* readable,
                         Sensor& sensor);

// ---- values ---------------------------------------------------------------------

// A value of hexadecimal digits, eight of them read as one word.
bool ParseHexValue(QByteArrayView s, qint64& out);

// The field is the text kept from a row read before; compared as two
// overlapping words when it is 8 to 16 bytes long.
inline bool SameAsKept(QByteArrayView field, const QByteArray& kept) {
    const qsizetype n = field.size();
    if (n != kept.size()) return false;
    if (n < 8 || n > 16) return std::memcmp(field.data(), kept.constData(), size_t(n)) == 0;
    quint64 x[2], y[2];
    std::memcpy(&x[0], field.data(), 8);
    std::memcpy(&x[1], field.data() + n - 8, 8);
    std::memcpy(&y[0], kept.constData(), 8);
    std::memcpy(&y[1], kept.constData() + n - 8, 8);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

// ---- small tables -------------------------------------------------------------------

// Numbers for the texts of rows taken in pairs (a date and a time, an
// address and a kind), given in the order they first come. A table repeats
// the same few pairs: an open-addressing table keyed by a hash of the
// pair's first and last bytes. The texts must outlive it.
class PairIds {
  public:
    int idOf(QByteArrayView a, QByteArrayView b);
    int count() const { return int(m_pairs.size()); }
    const std::pair<QByteArrayView, QByteArrayView>& pairOf(int id) const {
        return m_pairs[size_t(id)];
    }

  private:
    static quint64 hashOf(QByteArrayView a, QByteArrayView b);
    void grow();
    std::vector<std::pair<QByteArrayView, QByteArrayView>> m_pairs;
    std::vector<int> m_slots;  // index + 1 into m_pairs, 0: free
};

// The sensors of the table's rows, by their address and kind texts: a
// unit's table repeats the same few addresses at every reading. Open
// addressing in a fixed block of 512 slots (36 KiB: small enough to come
// from the heap, where a larger block gets pages mapped for it at every
// conversion); a sensor kept is never pushed out by another. A sensor that
// finds the block half full is not kept, and is decoded again at each of
// its rows.
class SensorCache {
  public:
    bool Find(QByteArrayView address, QByteArrayView kind, Sensor& sensor) const;
    void Keep(QByteArrayView address, QByteArrayView kind, const Sensor& sensor);

  private:
    static constexpr int kTextSize = 24;
    static constexpr int kKindSize = 8;
    static constexpr int kSlotBits = 9;
    static constexpr int kSlots = 1 << kSlotBits;
    static bool Fits(QByteArrayView address, QByteArrayView kind) {
        return address.size() >= 8 && address.size() <= kTextSize && !kind.isEmpty() &&
               kind.size() <= kKindSize;
    }
    static std::size_t SlotOf(QByteArrayView address, QByteArrayView kind);
    struct Slot {
        char text[kTextSize];
        char kind[kKindSize];
        int size = -1;  // -1: free
        int kindSize = 0;
        Sensor sensor;
    };
    std::array<Slot, kSlots> m_slots{};
    int m_kept = 0;
};

// How often each value comes, for the few values a table's columns take.
class ValueCounts {
  public:
    // Counted in line, as it is for every row; a new value is added aside.
    Q_ALWAYS_INLINE void add(qsizetype value) {
        for (auto& [v, n] : m_counts)
            if (v == value) {
                ++n;
                return;
            }
        addNew(value);
    }
    // The value seen most often, and how often.
    std::pair<qsizetype, int> mostCommon() const {
        std::pair<qsizetype, int> best{0, 0};
        for (const auto& [v, n] : m_counts)
            if (n > best.second) best = {v, n};
        return best;
    }
    // How many different values came.
    int distinct() const { return int(m_counts.size()); }

  private:
    Q_NEVER_INLINE void addNew(qsizetype value) { m_counts.emplace_back(value, 1); }
    std::vector<std::pair<qsizetype, int>> m_counts;
};

}  // namespace tilm::vdatascan
