#include "vdataconvert.h"

#include <QDir>
#include <QFile>
#include <QtAlgorithms>
#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "linereader.h"
#include "mlstrings.h"
#include "modgen.h"
#include "readingscsvline.h"

// The conversion, in the order a capture meets it:
//
//   1. Reading the table (convert, ConvertLine): LF ends a line, CRs are
//      dropped. The first dashed line opens the table; every later one ends
//      the reading being collected (DashedLine). In the table (TableLine),
//      a line that holds a sensor address, or whose first field is the
//      number the next row takes, is a row of the table; any other line (a
//      banner, a footer, the rest of a row the unit wrapped, an echo, and
//      any line of 73 characters or less without a sensor address) is not.
//      A row is whole when it came with its line end, numbered, with six
//      fields at least and its sensor address in its place only. A line of
//      the table that is not a whole row, a gap or a repeat in the numbers,
//      and a dashed line with a row run into it are rows lost or broken on
//      the line (BrokenRow): the readings beside them are not written and
//      the table is not whole. Each whole row (ConvertVdataRow) names its
//      sensor; the rows of another profile end the reading being collected.
//   2. Judging it (JudgeTable): a row whose value is not as wide as the
//      table's others, or starts in another column where the columns line
//      up, or whose sensor is not found at the table's other reading times,
//      came damaged; so did a reading whose moisture rows differ in date or
//      time, or whose sensors differ from the profile's other readings. A
//      damaged row leaves out its reading and, where it may be one of
//      theirs, the readings beside it; the table is not whole. A damaged
//      row that came byte for byte the same in the dump before is the
//      unit's own, and is converted as printed.
//   3. Writing what the table vouches for (WriteReadings): each reading
//      ended by another reading or a dashed line (the one still being
//      collected at the end of the capture may lack rows) is appended to
//      <profile>.CSV in whole lines, every value in the slot its channel
//      names.
//
// The scanning that makes this fast for a long table lies beneath: rows
// split through a mask of their blanks, sensors looked up by their address
// text, eight-digit values read as one word.

namespace tilm {

namespace {

// What a row's address and kind say.
struct Sensor {
    qint64 profile = 0;
    int group = 0;
    bool accepted = false;  // a moisture or temperature address of the unit
    bool moisture = false;
    bool temperature = false;
    int slot = -1;  // of a moisture or temperature: its channel's place in the group
    int id = -1;    // its address and kind, numbered as they first come in the table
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

// Scanning aids, defined beneath the steps.
QByteArrayView NextCaptureLine(const char*& p, const char* end, std::deque<QByteArray>& copies,
                               bool& terminated);
bool IsDashedLine(QByteArrayView line);
QByteArrayView TrimBlanksAndCrs(QByteArrayView s);
int SplitRowFields(QByteArrayView row, std::array<QByteArrayView, 6>& fields);
void ScanLineFields(QByteArrayView line, TableLineFields& f);
bool AddressInFirstFields(const TableLineFields& f);
bool IsSensorAddress(QByteArrayView field);
bool IsSensorAddress(QByteArrayView field, const char* readable);
QByteArrayView UnitOf(QByteArrayView address);
QByteArrayView AfterDashes(QByteArrayView line);
const char* DecodeSensor(QByteArrayView address, QByteArrayView kind, const char* readable,
                         Sensor& sensor);
bool ParseHexValue(QByteArrayView s, qint64& out);
bool SameAsKept(QByteArrayView field, const QByteArray& kept);
bool ReadingsLineCarries(const QDate& date, const QTime& time);
bool IsWholeLastLine(QByteArrayView line, QByteArrayView before);

// The longest line that is no row unless it holds a sensor address.
constexpr qsizetype kShortLine = 73;

// A moisture count / 10000, and degrees Fahrenheit x 10000 as degrees
// Celsius, both to three decimals, an exact half to the even neighbour.
Q_ALWAYS_INLINE double MoistureOf(qint64 raw) {
    return double(DivideHalfEven(raw, 10)) / 1000.0;
}
Q_ALWAYS_INLINE double CelsiusOf(qint64 raw) {
    // ((raw / 10000) - 32) * 5 / 9 in thousandths: (raw - 320000) * 5 / 90.
    return double(DivideHalfEven((raw - 320000) * 5, 90)) / 1000.0;
}

constexpr qsizetype kFileChunk = 32 * 1024;

Q_ALWAYS_INLINE quint64 WordOf(QByteArrayView s, bool last) {
    quint64 w = 0;
    const qsizetype n = std::min<qsizetype>(8, s.size());
    std::memcpy(&w, s.data() + (last ? s.size() - n : 0), size_t(n));
    return w;
}

// How often each value comes, for the few values a table's columns take.
class ValueCounts {
  public:
    void add(qsizetype value) {
        for (auto& [v, n] : m_counts)
            if (v == value) {
                ++n;
                return;
            }
        m_counts.emplace_back(value, 1);
    }
    // The value seen most often, and how often.
    std::pair<qsizetype, int> mostCommon() const {
        std::pair<qsizetype, int> best{0, 0};
        for (const auto& [v, n] : m_counts)
            if (n > best.second) best = {v, n};
        return best;
    }

  private:
    std::vector<std::pair<qsizetype, int>> m_counts;
};

}  // namespace

// Numbers for the texts of rows taken in pairs (a date and a time, an
// address and a kind), given in the order they first come. A table repeats
// the same few pairs: an open-addressing table keyed by a hash of the
// pair's first and last bytes.
class VdataConverter::PairIds {
  public:
    int idOf(QByteArrayView a, QByteArrayView b);
    int count() const { return int(m_pairs.size()); }

  private:
    static quint64 hashOf(QByteArrayView a, QByteArrayView b);
    void grow();
    std::vector<std::pair<QByteArrayView, QByteArrayView>> m_pairs;
    std::vector<int> m_slots;  // index + 1 into m_pairs, 0: free
};

quint64 VdataConverter::PairIds::hashOf(QByteArrayView a, QByteArrayView b) {
    quint64 h = WordOf(a, false) * 0x9E3779B97F4A7C15ull ^ WordOf(a, true) * 0xC2B2AE3D27D4EB4Full;
    h ^= (WordOf(b, false) + quint64(a.size()) * 131 + quint64(b.size())) * 0x165667B19E3779F9ull;
    h ^= WordOf(b, true) * 0x27D4EB2F165667C5ull;
    return h ^ (h >> 29);
}

int VdataConverter::PairIds::idOf(QByteArrayView a, QByteArrayView b) {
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

void VdataConverter::PairIds::grow() {
    std::vector<int> table(std::max<size_t>(64, 4 * m_slots.size()), 0);
    const size_t mask = table.size() - 1;
    for (size_t k = 0; k < m_pairs.size(); ++k) {
        size_t i = hashOf(m_pairs[k].first, m_pairs[k].second) & mask;
        while (table[i] != 0) i = (i + 1) & mask;
        table[i] = int(k) + 1;
    }
    m_slots.swap(table);
}

// A whole row of the table, as read.
struct VdataConverter::Row {
    QByteArrayView line;  // without its CRs
    std::array<QByteArrayView, 6> f;
    qint64 number = 0;
    Sensor sensor;
    int before = -1;   // the reading being collected when the row came
    int reading = -1;  // the reading it joined
    bool badDate = false;
};

// The rows of one profile collected together: one readings line.
struct VdataConverter::Reading {
    qint64 profile = 0;
    int group = 0;
    int first = 0;  // its first and last row
    int last = 0;
    bool ended = false;     // by another profile's rows or a dashed line
    bool moisture = false;  // a moisture row with a date and time read
    bool spoiled = false;   // a broken line beside it, or a date not read
    bool damaged = false;   // a row the table does not vouch for in or beside it
    bool flagged = false;   // its rows do not agree with the rest of the table
};

// The sensors of the rows read last, by their address and kind texts: a
// unit's table repeats the same few addresses at every reading.
class VdataConverter::SensorCache {
  public:
    bool Find(QByteArrayView address, QByteArrayView kind, Sensor& sensor) const;
    void Keep(QByteArrayView address, QByteArrayView kind, const Sensor& sensor);

  private:
    static constexpr int kTextSize = 24;
    static constexpr int kKindSize = 8;
    static constexpr int kSlotBits = 11;
    static std::size_t SlotOf(QByteArrayView address, QByteArrayView kind);
    struct Slot {
        char text[kTextSize];
        char kind[kKindSize];
        int size = -1;
        int kindSize = 0;
        Sensor sensor;
    };
    std::array<Slot, 1 << kSlotBits> m_slots{};
};

// A readings file appended to in whole lines only: lines gather in memory
// and go to the file together, so a conversion that is killed leaves no
// line cut short. A last line without its line end, left by some earlier
// writer, is ended when it is a whole readings line and dropped when it was
// cut short, when the file is opened.
class VdataConverter::ProfileFile {
  public:
    bool open(const QString& path);
    bool append(const QByteArray& line);  // the line without its CR LF
    bool flush();
    QString fileName() const { return m_file.fileName(); }

  private:
    bool endLastLine();
    QFile m_file;
    QByteArray m_pending;
};

bool VdataRepeats::contains(QByteArrayView row) const {
    return !m_rows.isEmpty() && m_rows.contains(row.toByteArray());
}

VdataRepeats& RanchRunRepeats() {
    static VdataRepeats repeats;
    return repeats;
}

// ---- reading the table ----------------------------------------------------------

bool VdataConverter::ConvertVdataFile(const QString& capturePath) {
    reset();
    QFile in(capturePath);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(LoadText(1793).arg(capturePath));
        return false;
    }
    // A mapped file is read in place; one that cannot be mapped (empty, or
    // not a plain file) is read whole first: the table is judged whole
    // before anything is written.
    if (in.size() > 0) {
        if (const uchar* mapped = in.map(0, in.size()))
            return convert(QByteArrayView(reinterpret_cast<const char*>(mapped), in.size()));
    }
    const QByteArray all = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        fail(LoadText(1793).arg(capturePath));
        return false;
    }
    return convert(all);
}

bool VdataConverter::ConvertVdataText(QByteArrayView capture, CaptureEnd end) {
    reset();
    m_cutOff = end == CaptureEnd::CutOff;
    return convert(capture);
}

bool VdataConverter::convert(QByteArrayView capture) {
    // About one row in every 90 bytes of a table; room for more grows.
    m_rows.reserve(size_t(std::min<qsizetype>(capture.size() / 90, 1 << 18)));
    const char* p = capture.data();
    const char* const end = p + capture.size();
    bool terminated = true;
    while (!m_error && p < end) {
        const QByteArrayView line = NextCaptureLine(p, end, m_copies, terminated);
        ConvertLine(line, terminated);
    }
    finish();
    return !m_error;
}

void VdataConverter::ConvertLine(QByteArrayView line, bool terminated) {
    if (IsDashedLine(line))
        DashedLine(line);
    else if (m_inTable)
        TableLine(line, terminated);
}

void VdataConverter::DashedLine(QByteArrayView line) {
    if (m_inTable) {
        EndReading();
        m_afterBrokenRow = false;
        // Closed right after its header: a unit that holds no readings.
        if (!m_rowsCame && !m_textSinceDashes && m_brokenRows == 0) m_emptyClosed = true;
    }
    m_inTable = true;
    ++m_dashedLines;
    m_rowsSinceDashes = false;
    m_textSinceDashes = false;
    // A dashed line that lost its line end has the row after it run into
    // it: that row came broken. A count or a page number after the dashes
    // is no row.
    TableLineFields f;
    const QByteArrayView after = AfterDashes(line);
    ScanLineFields(after, f);
    if (f.count == 0) return;
    const bool address =
        f.addressInRest || AddressInFirstFields(f) || (f.count >= 2 && IsSensorAddress(f.first[1]));
    const bool numbered =
        f.number >= 0 && (m_lastRow < 0 ? f.number <= 1 : f.number == m_lastRow + 1);
    if (address || (numbered && f.count >= 6 && after.size() > kShortLine)) BrokenRow();
}

void VdataConverter::TableLine(QByteArrayView line, bool terminated) {
    TableLineFields f;
    ScanLineFields(line, f);
    if (f.count == 0) return;  // blanks only
    // A password echoed late is no text of the table's.
    if (line.size() <= kShortLine && IsEcho(line)) return;
    m_textSinceDashes = true;
    const bool addressInPlace =
        f.count >= 2 && IsSensorAddress(f.first[1], line.data() + line.size());
    // A line shaped as the last row (as many fields, a value as wide, its
    // address in its place) holds one row: a second address would add its
    // fields, or change the value's width or column, which the table's
    // judging sees. Any other line is looked at whole.
    const bool asTheLastRow = addressInPlace && f.count == m_lastRowFields &&
                              f.first[5].size() == m_lastRowWidth && !f.addressInRest;
    const bool addressElsewhere = f.addressInRest || (!asTheLastRow && AddressInFirstFields(f));
    // A short line without a sensor address is other text: a banner, a
    // count, a password echoed.
    if (!addressInPlace && !addressElsewhere && line.size() <= kShortLine) return;
    const bool runStarted = m_lastRow >= 0;
    // The number the next row takes: one on from the last row. A unit's run
    // starts at 1 (or 0): also when another unit's run comes before it.
    const bool newRun = f.number >= 0 && f.number <= 1 &&
                        (!runStarted || (addressInPlace && UnitOf(f.first[1]) != m_runUnit));
    const bool next = newRun || (runStarted && f.number == m_lastRow + 1);
    // A line is one of the table's rows when it holds a sensor address, or
    // takes the next number with a row's fields. Any other line is other
    // text: a banner or footer of the table, the rest of a long row the unit
    // wrapped.
    if (!addressInPlace && !addressElsewhere && !(next && f.count >= 6)) return;
    // Whole: ended by its line end (the capture's last line, which the
    // prompt follows, is not), numbered, with a row's fields and one sensor
    // address, in its place.
    if (!terminated || f.number < 0 || f.count < 6 || addressElsewhere) {
        if (!IsEcho(line)) BrokenRow();
        return;
    }
    if (!next) {
        // A repeat, or a number out of place: the row is not the one that
        // comes next.
        if (runStarted && f.number <= m_lastRow) return BrokenRow();
        // A gap: the rows before it were lost.
        BrokenRow();
    }
    if (newRun || !runStarted) m_runUnit = UnitOf(f.first[1]);
    m_lastRow = f.number;
    m_lastRowFields = f.count;
    m_lastRowWidth = f.first[5].size();
    m_rowsCame = true;
    m_rowsSinceDashes = true;
    ConvertVdataRow(line, f.first, f.number);
}

void VdataConverter::IgnoreEcho(const QByteArray& typed) {
    if (!typed.isEmpty() && !m_echoes.contains(typed)) m_echoes.append(typed);
}

bool VdataConverter::IsEcho(QByteArrayView line) const {
    const QByteArrayView text = TrimBlanksAndCrs(line);
    for (const QByteArray& echo : m_echoes)
        if (text == echo) return true;
    return false;
}

void VdataConverter::BrokenRow() {
    // The row sits between the row before it and the row after it, so it
    // belongs to the reading being collected or to the one the next row
    // begins: which of the two cannot be told, so neither is written.
    if (m_current >= 0) m_readings[size_t(m_current)].spoiled = true;
    m_afterBrokenRow = true;
    ++m_brokenRows;
}

void VdataConverter::ConvertVdataRow(QByteArrayView line,
                                     const std::array<QByteArrayView, 6>& fields, qint64 number) {
    const bool afterBrokenRow = std::exchange(m_afterBrokenRow, false);
    Row row;
    row.line = line;
    row.f = fields;
    row.number = number;
    const QByteArrayView address = fields[1];
    const QByteArrayView kind = fields[2];
    if (!m_sensors->Find(address, kind, row.sensor)) {
        if (const char* why = DecodeSensor(address, kind, line.data() + line.size(), row.sensor))
            return fail(QString::fromLatin1(why));
        row.sensor.id = m_sensorIds->idOf(address, kind);
        m_sensors->Keep(address, kind, row.sensor);
    }
    const Sensor& sensor = row.sensor;
    const int index = int(m_rows.size());
    row.before = m_current;
    // The rows of another profile end the reading being collected.
    if (m_current >= 0 && sensor.profile != m_readings[size_t(m_current)].profile) EndReading();
    if (sensor.accepted) {
        if (m_current < 0) {
            Reading r;
            r.profile = sensor.profile;
            r.group = sensor.group;
            r.first = index;
            r.spoiled = afterBrokenRow;
            m_readings.push_back(r);
            m_current = int(m_readings.size()) - 1;
        }
        Reading& r = m_readings[size_t(m_current)];
        row.reading = m_current;
        r.last = index;
        if (sensor.moisture) {
            // A date or time that no readings line can carry skips the row
            // here, counted, rather than in the import; its reading is not
            // written, as its value would be missing from its slot.
            // The rows of one reading share their date and time: the texts
            // are read again only when they change.
            if (!SameAsKept(fields[3], m_dateText) || !SameAsKept(fields[4], m_timeText)) {
                QDate d;
                QTime t;
                m_dateText.clear();
                m_timeText.clear();
                if (ParseVdataDate(fields[3], d) && ParseVdataTime(fields[4], t) &&
                    ReadingsLineCarries(d, t)) {
                    m_dateText = fields[3].toByteArray();
                    m_timeText = fields[4].toByteArray();
                }
            }
            if (!m_dateText.isEmpty()) {
                r.moisture = true;
            } else {
                ++m_badDates;
                row.badDate = true;
                r.spoiled = true;
            }
        }
    }
    m_rows.push_back(row);
}

void VdataConverter::EndReading() {
    if (m_current >= 0) m_readings[size_t(m_current)].ended = true;
    m_current = -1;
}

// ---- judging it ------------------------------------------------------------------

void VdataConverter::JudgeTable() {
    if (m_rows.empty()) return;
    const int rows = int(m_rows.size());
    // The width of the values, and their column: the table's own.
    ValueCounts widths, columns;
    // The reading times, numbered as they come (the rows of one reading
    // time mostly follow each other), and the sensors (numbered as read).
    PairIds timeIds;
    std::vector<int> timeOf(static_cast<size_t>(rows)), sensorOf(static_cast<size_t>(rows));
    std::vector<int> rowsAtTime;
    for (int i = 0; i < rows; ++i) {
        const Row& r = m_rows[size_t(i)];
        widths.add(r.f[5].size());
        columns.add(r.f[5].data() - r.line.data());
        const Row* before = i > 0 ? &m_rows[size_t(i - 1)] : nullptr;
        const int time = before && before->f[4] == r.f[4] && before->f[3] == r.f[3]
                             ? timeOf[size_t(i - 1)]
                             : timeIds.idOf(r.f[3], r.f[4]);
        if (time == int(rowsAtTime.size())) rowsAtTime.push_back(0);
        ++rowsAtTime[size_t(time)];
        timeOf[size_t(i)] = time;
        sensorOf[size_t(i)] = r.sensor.id;
    }
    const auto [width, widthRows] = widths.mostCommon();
    const auto [column, columnRows] = columns.mostCommon();
    const bool columnsLineUp = 2 * columnRows > rows;
    // A reading time is one when more than one row has it: a time damaged
    // on the line names one row only.
    int readingTimes = 0;
    for (int n : rowsAtTime) readingTimes += n > 1;
    // At how many times each sensor is found: a sensor comes once a
    // reading, so a time other than the one it was last found at is another.
    std::vector<int> timesOfSensor(size_t(m_sensorIds->count()), 0);
    std::vector<int> lastTimeOfSensor(size_t(m_sensorIds->count()), -1);
    for (int i = 0; i < rows; ++i) {
        const size_t sensor = size_t(sensorOf[size_t(i)]);
        if (lastTimeOfSensor[sensor] != timeOf[size_t(i)]) {
            lastTimeOfSensor[sensor] = timeOf[size_t(i)];
            ++timesOfSensor[sensor];
        }
    }

    QSet<QByteArray> judged;  // for the next dump
    QSet<qint64> asPrinted;
    auto unitsOwn = [&](const Row& r) {
        judged.insert(r.line.toByteArray());
        const bool own = m_repeats && m_repeats->contains(r.line);
        if (own) asPrinted.insert(r.number);
        return own;
    };

    // Rows: as wide as the others, in their column, at a time other rows
    // have too, and a sensor found at another time too. (A row whose date
    // was not read is left out and told of already.)
    for (int i = 0; i < rows; ++i) {
        const Row& r = m_rows[size_t(i)];
        const bool damaged =
            r.f[5].size() != width || (columnsLineUp && r.f[5].data() - r.line.data() != column) ||
            (readingTimes >= 1 && !r.badDate && rowsAtTime[size_t(timeOf[size_t(i)])] < 2) ||
            (readingTimes >= 2 && timesOfSensor[size_t(sensorOf[size_t(i)])] < 2);
        if (!damaged || unitsOwn(r)) continue;
        ++m_unvouched;
        // Its own reading is not written, nor the readings beside it that
        // it may belong to: the one before it, and the one the next row
        // begins.
        for (int k : {r.before, r.reading})
            if (k >= 0) m_readings[size_t(k)].damaged = true;
        if (i + 1 < rows) {
            const Row& next = m_rows[size_t(i + 1)];
            if (next.reading >= 0 && m_readings[size_t(next.reading)].first == i + 1)
                m_readings[size_t(next.reading)].damaged = true;
        }
    }

    // Readings: one date and time for their moisture rows, and the sensors
    // of their profile's other readings (mostly all the same: the sensors
    // of all of them together are gathered only for a profile whose
    // readings differ).
    std::vector<int> sensorList;
    sensorList.reserve(size_t(rows));
    std::vector<size_t> from(m_readings.size() + 1, 0);
    const auto sensorsOf = [&](size_t k) {
        return std::make_pair(sensorList.begin() + qsizetype(from[k]),
                              sensorList.begin() + qsizetype(from[k + 1]));
    };
    QHash<qint64, size_t> firstOfProfile;
    QHash<qint64, std::vector<int>> allOfProfile;
    for (size_t k = 0; k < m_readings.size(); ++k) {
        Reading& reading = m_readings[k];
        const Row* firstMoisture = nullptr;
        for (int i = reading.first; i <= reading.last; ++i) {
            const Row& r = m_rows[size_t(i)];
            if (r.reading != int(k)) continue;
            sensorList.push_back(sensorOf[size_t(i)]);
            // A row whose date was not read is left out and told of already.
            if (!r.sensor.moisture || r.badDate) continue;
            if (!firstMoisture)
                firstMoisture = &r;
            else if (r.f[3] != firstMoisture->f[3] || r.f[4] != firstMoisture->f[4])
                reading.flagged = true;
        }
        const auto begin = sensorList.begin() + qsizetype(from[k]);
        std::sort(begin, sensorList.end());
        sensorList.erase(std::unique(begin, sensorList.end()), sensorList.end());
        from[k + 1] = sensorList.size();
        const auto first = firstOfProfile.constFind(reading.profile);
        if (first == firstOfProfile.constEnd()) {
            firstOfProfile.insert(reading.profile, k);
            continue;
        }
        const auto [a, aEnd] = sensorsOf(*first);
        const auto [b, bEnd] = sensorsOf(k);
        if (std::equal(a, aEnd, b, bEnd)) continue;
        auto all = allOfProfile.find(reading.profile);
        if (all == allOfProfile.end()) all = allOfProfile.insert(reading.profile, {a, aEnd});
        std::vector<int> merged;
        std::set_union(all->begin(), all->end(), b, bEnd, std::back_inserter(merged));
        all->swap(merged);
    }
    for (size_t k = 0; k < m_readings.size(); ++k) {
        Reading& reading = m_readings[k];
        if (const auto all = allOfProfile.constFind(reading.profile);
            all != allOfProfile.constEnd()) {
            const auto [b, bEnd] = sensorsOf(k);
            if (!std::equal(all->begin(), all->end(), b, bEnd)) reading.flagged = true;
        }
        if (!reading.flagged) continue;
        bool own = true;
        for (int i = reading.first; i <= reading.last; ++i)
            if (m_rows[size_t(i)].reading == int(k)) own = unitsOwn(m_rows[size_t(i)]) && own;
        if (own) {
            reading.flagged = false;
        } else {
            ++m_unvouched;
        }
    }

    if (m_repeats) m_repeats->replace(std::move(judged));
    m_asPrinted = asPrinted.values();
    std::sort(m_asPrinted.begin(), m_asPrinted.end());
}

// ---- writing what it vouches for ----------------------------------------------------

void VdataConverter::WriteReadings() {
    // The readings ended before an error that stopped the reading of the
    // table are written; an error in writing stops it.
    for (size_t k = 0; k < m_readings.size(); ++k) {
        const Reading& reading = m_readings[k];
        // A profile numbered 0 is none; a reading without a moisture row has
        // no date of its own and gets no line; nor does one the table does
        // not vouch for, nor the one still being collected at the end.
        if (!reading.ended || reading.profile == 0 || !reading.moisture || reading.spoiled ||
            reading.damaged || reading.flagged)
            continue;
        if (!WriteProfileLine(reading)) return;
    }
}

bool VdataConverter::WriteProfileLine(const Reading& reading) {
    tilm::Reading line;
    unsigned moistTaken = 0, tempTaken = 0;  // bit k: slot k holds its sensor's value
    QList<const Row*> unnumbered;            // moisture rows without a channel number
    const Row* dated = nullptr;
    for (int i = reading.first; i <= reading.last; ++i) {
        const Row& r = m_rows[size_t(i)];
        if (r.reading != int(&reading - m_readings.data())) continue;
        const Sensor& s = r.sensor;
        qint64 raw = 0;
        if (s.moisture) {
            // The line takes the date and time of the last moisture row.
            dated = &r;
            // The value goes to the slot of its own sensor, so a row lost
            // never moves a later value into its place. A row whose slot
            // already has its value (the sensor again) moves the time only.
            if (s.slot < 0) {
                unnumbered.append(&r);
                continue;
            }
            if (moistTaken & (1u << s.slot)) continue;
            if (!ParseHexValue(r.f[5], raw)) {
                fail(QStringLiteral("A value is not a hexadecimal number"));
                return false;
            }
            line.depth[size_t(s.slot)] = MoistureOf(raw);
            moistTaken |= 1u << s.slot;
        } else if (s.temperature && s.group == reading.group && s.slot >= 0 &&
                   !(tempTaken & (1u << s.slot))) {
            if (!ParseHexValue(r.f[5], raw)) {
                fail(QStringLiteral("A value is not a hexadecimal number"));
                return false;
            }
            line.temp[size_t(s.slot)] = CelsiusOf(raw);
            tempTaken |= 1u << s.slot;
        }
    }
    // A moisture row without a channel number takes the first slot that no
    // other row of its reading fills.
    for (const Row* r : std::as_const(unnumbered)) {
        int slot = 0;
        while (slot < 6 && (moistTaken & (1u << slot))) ++slot;
        if (slot == 6) break;
        qint64 raw = 0;
        if (!ParseHexValue(r->f[5], raw)) {
            fail(QStringLiteral("A value is not a hexadecimal number"));
            return false;
        }
        line.depth[size_t(slot)] = MoistureOf(raw);
        moistTaken |= 1u << slot;
    }
    QTime time;
    ParseVdataDate(dated->f[3], line.date);
    ParseVdataTime(dated->f[4], time);
    line.time = QTime(time.hour(), time.minute());
    ProfileFile* f = fileFor(reading.profile);
    if (!f) {
        fail(LoadText(1797).arg(reading.profile));
        return false;
    }
    if (!f->append(FormatReadingsCsvLine(line, reading.profile, true))) {
        fail(LoadText(1794).arg(f->fileName()));
        return false;
    }
    ++m_lines;
    return true;
}

void VdataConverter::finish() {
    // The reading still being collected is not written: no dashed line
    // closed the table after it, so rows of it may be missing, whether the
    // unit went silent or broke off its table and showed its prompt. A line
    // with its missing values as 0 would be stored for good; the next whole
    // dump gives it whole.
    m_current = -1;
    JudgeTable();
    WriteReadings();
    closeFiles();
    m_rows.clear();
    m_readings.clear();
    m_copies.clear();
}

// ---- the conversion's state and files ------------------------------------------

VdataConverter::VdataConverter(QString dataFolder)
    : m_folder(std::move(dataFolder)),
      m_sensors(std::make_unique<SensorCache>()),
      m_sensorIds(std::make_unique<PairIds>()) {}

VdataConverter::~VdataConverter() {
    closeFiles();
}

void VdataConverter::reset() {
    closeFiles();
    m_present.clear();
    m_listed = false;
    m_cutOff = false;
    m_inTable = false;
    m_dashedLines = 0;
    m_rowsSinceDashes = false;
    m_textSinceDashes = false;
    m_rowsCame = false;
    m_emptyClosed = false;
    m_lastRow = -1;
    m_lastRowFields = 0;
    m_lastRowWidth = 0;
    m_runUnit = {};
    m_brokenRows = 0;
    m_afterBrokenRow = false;
    m_error = false;
    m_errorText.clear();
    m_badDates = 0;
    m_lines = 0;
    m_written.clear();
    m_asPrinted.clear();
    m_unvouched = 0;
    m_rows.clear();
    m_readings.clear();
    m_copies.clear();
    m_current = -1;
    m_dateText.clear();
    m_timeText.clear();
    // Sensors are numbered per table: the cache forgets the last one's.
    m_sensors = std::make_unique<SensorCache>();
    m_sensorIds = std::make_unique<PairIds>();
}

void VdataConverter::fail(const QString& why) {
    if (!m_error) m_errorText = why;
    m_error = true;
}

void VdataConverter::closeFiles() {
    for (auto& f : m_files)
        if (!f->flush()) fail(LoadText(1794).arg(f->fileName()));
    m_files.clear();
}

VdataConverter::ProfileFile* VdataConverter::fileFor(qint64 profile) {
    if (auto it = m_files.find(profile); it != m_files.end()) return it->get();
    if (!m_listed) {
        // The folder's files by their names in lower case: a file of the
        // profile in another letter case (an earlier <P>.csv) is the one
        // appended to, so one profile never has two files.
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            m_present.insert(name.toLower(), name);
        m_listed = true;
    }
    const QString wanted = QString::number(profile) + QStringLiteral(".CSV");
    const QString name = m_present.value(wanted.toLower(), wanted);
    auto file = std::make_shared<ProfileFile>();
    if (!file->open(m_folder + QLatin1Char('/') + name)) return nullptr;
    m_files.insert(profile, file);
    m_written.insert(profile);  // a file is opened for a line to write
    return file.get();
}

bool VdataConverter::ProfileFile::open(const QString& path) {
    m_file.setFileName(path);
    // Unbuffered: each write is one of whole lines.
    return m_file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered) &&
           endLastLine();
}

bool VdataConverter::ProfileFile::endLastLine() {
    const qint64 size = m_file.size();
    char last = '\n';
    if (size == 0 || !m_file.seek(size - 1) || m_file.read(&last, 1) != 1) return size == 0;
    if (last == '\n') return true;
    // Back to the end of the last whole line (the start of the file when
    // there is none).
    qint64 keep = 0;
    for (qint64 end = size; end > 0;) {
        const qint64 from = std::max<qint64>(0, end - 4096);
        if (!m_file.seek(from)) return false;
        const QByteArray block = m_file.read(end - from);
        if (block.size() != end - from) return false;
        if (const qsizetype lf = block.lastIndexOf('\n'); lf >= 0) {
            keep = from + lf + 1;
            break;
        }
        end = from;
    }
    // A line longer than any readings line is none.
    constexpr qint64 kLongestLine = 1024;
    QByteArray line, before;
    if (size - keep <= kLongestLine) {
        if (!m_file.seek(keep)) return false;
        line = m_file.read(size - keep);
        if (line.size() != size - keep) return false;
        line.replace('\r', QByteArrayView());
        // The line before it, when there is one of a readings line's length.
        if (keep > 0) {
            const qint64 from = std::max<qint64>(0, keep - 1 - kLongestLine);
            if (!m_file.seek(from)) return false;
            QByteArray block = m_file.read(keep - 1 - from);
            if (block.size() != keep - 1 - from) return false;
            const qsizetype lf = block.lastIndexOf('\n');
            if (lf >= 0 || from == 0) before = block.mid(lf + 1).replace('\r', QByteArrayView());
        }
    }
    if (!IsWholeLastLine(line, before)) return m_file.resize(keep);
    // The whole line stays as it is and gets its line end.
    const QByteArrayView ending = last == '\r' ? "\n" : "\r\n";
    return m_file.write(ending.data(), ending.size()) == ending.size();
}

bool VdataConverter::ProfileFile::append(const QByteArray& line) {
    m_pending += line;
    m_pending += "\r\n";
    return m_pending.size() < kFileChunk || flush();
}

bool VdataConverter::ProfileFile::flush() {
    if (!m_file.isOpen()) return false;
    if (m_pending.isEmpty()) return true;
    const bool written = m_file.write(m_pending) == m_pending.size();
    m_pending.clear();
    return written;
}

QString RowNumbersText(const QList<qint64>& sorted) {
    QStringList parts;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        parts << (j == i ? QString::number(sorted[i])
                         : QStringLiteral("%1-%2").arg(sorted[i]).arg(sorted[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// ---- values ---------------------------------------------------------------------

double VdataMoisture(qint64 raw) {
    return MoistureOf(raw);
}

double VdataTemperature(qint64 raw) {
    return CelsiusOf(raw);
}

namespace {

bool SmallNumber(QByteArrayView s, int digits, int& out) {
    if (s.isEmpty() || s.size() > digits) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// A last line without its line end (CRs taken out) is whole when the
// readings line's reader takes it as a reading, closing quote and all, and
// it has as many fields as a readings line before it: a line of 17 fields
// cut right behind its battery value reads as one of 15.
bool IsWholeLastLine(QByteArrayView line, QByteArrayView before) {
    Reading reading;
    if (ParseReadingsCsvLine(line, false, reading) != LineStatus::Reading) return false;
    return ParseReadingsCsvLine(before, true, reading) != LineStatus::Reading ||
           line.count(',') >= before.count(',');
}

// The readings line's reader takes this date and time back (it refuses,
// for one, years before 1900).
bool ReadingsLineCarries(const QDate& date, const QTime& time) {
    const int y = date.year();
    if (y < 0 || y > 9999) return false;
    const int parts[] = {y / 100, y % 100, date.month(), date.day(), time.hour(), time.minute()};
    const int places[] = {0, 2, 5, 8, 11, 14};
    char text[] = "yyyy/mm/dd hh:mm";
    for (int k = 0; k < 6; ++k) {
        text[places[k]] = char('0' + parts[k] / 10);
        text[places[k] + 1] = char('0' + parts[k] % 10);
    }
    QDate d;
    QTime t;
    return ParseLineDateTime(QByteArrayView(text, 16), d, t);
}

}  // namespace

bool ParseVdataDate(QByteArrayView text, QDate& date) {
    if (text.size() < 8) return false;
    const char sep = text.size() > 4 ? text[4] : 0;
    if (sep != '/' && sep != '-') return false;
    const qsizetype second = text.indexOf(sep, 5);
    if (second < 0) return false;
    int y, m, d;
    if (!SmallNumber(text.first(4), 4, y) || !SmallNumber(text.sliced(5, second - 5), 2, m) ||
        !SmallNumber(text.sliced(second + 1), 2, d))
        return false;
    date = QDate(y, m, d);
    return date.isValid();
}

bool ParseVdataTime(QByteArrayView text, QTime& time) {
    const qsizetype first = text.indexOf(':');
    if (first < 1) return false;
    const qsizetype second = text.indexOf(':', first + 1);
    const QByteArrayView minutes =
        second < 0 ? text.sliced(first + 1) : text.sliced(first + 1, second - first - 1);
    int h, m, s = 0;
    if (!SmallNumber(text.first(first), 2, h) || minutes.size() != 2 || !SmallNumber(minutes, 2, m))
        return false;
    if (second >= 0 &&
        (text.size() - second - 1 != 2 || !SmallNumber(text.sliced(second + 1), 2, s)))
        return false;
    time = QTime(h, m, s);
    return time.isValid();
}

// ---- fast scanning ------------------------------------------------------------------

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

Q_ALWAYS_INLINE QByteArrayView TrimBlanksAndCrs(QByteArrayView s) {
    while (!s.isEmpty() && (IsBlank(s.front()) || s.front() == '\r')) s = s.sliced(1);
    while (!s.isEmpty() && (IsBlank(s.back()) || s.back() == '\r')) s.chop(1);
    return s;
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

Q_ALWAYS_INLINE bool IsDashedLine(QByteArrayView line) {
    return line.size() >= 5 && std::memcmp(line.data(), "-----", 5) == 0;
}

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

// A sensor address: the unit number, ":", then text holding a "." and
// something other than digits ("2345:S.07.1301", "2345:S.07:62"); a time
// such as 14:30:00.5 is none.
Q_ALWAYS_INLINE bool IsSensorAddress(QByteArrayView field) {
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
Q_ALWAYS_INLINE bool IsSensorAddress(QByteArrayView field, const char* readable) {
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

Q_ALWAYS_INLINE bool ParseHexValue(QByteArrayView s, qint64& out) {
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

// The field is the text kept from the last row read; compared as two
// overlapping words when it is 8 to 16 bytes long.
Q_ALWAYS_INLINE bool SameAsKept(QByteArrayView field, const QByteArray& kept) {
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

Q_ALWAYS_INLINE std::size_t VdataConverter::SensorCache::SlotOf(QByteArrayView address,
                                                                QByteArrayView kind) {
    quint64 first = 0, last = 0;
    std::memcpy(&first, address.data(), 8);
    std::memcpy(&last, address.data() + address.size() - 8, 8);
    const quint64 w = first * 0x9E3779B97F4A7C15ull ^ last * 0xC2B2AE3D27D4EB4Full ^
                      quint64(kind.size()) << 8 ^ quint64(quint8(kind.front()));
    return std::size_t((w * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

Q_ALWAYS_INLINE bool VdataConverter::SensorCache::Find(QByteArrayView address, QByteArrayView kind,
                                                       Sensor& sensor) const {
    if (address.size() < 8 || address.size() > kTextSize || kind.isEmpty() ||
        kind.size() > kKindSize)
        return false;
    const Slot& slot = m_slots[SlotOf(address, kind)];
    if (slot.size != address.size() || slot.kindSize != kind.size() ||
        !SameBytes(slot.text, address.data(), address.size()) ||
        !SameBytes(slot.kind, kind.data(), kind.size()))
        return false;
    sensor = slot.sensor;
    return true;
}

void VdataConverter::SensorCache::Keep(QByteArrayView address, QByteArrayView kind,
                                       const Sensor& sensor) {
    if (address.size() < 8 || address.size() > kTextSize || kind.isEmpty() ||
        kind.size() > kKindSize)
        return;
    Slot& slot = m_slots[SlotOf(address, kind)];
    std::memcpy(slot.text, address.data(), std::size_t(address.size()));
    std::memcpy(slot.kind, kind.data(), std::size_t(kind.size()));
    slot.size = int(address.size());
    slot.kindSize = int(kind.size());
    slot.sensor = sensor;
}

}  // namespace tilm
