#include "vdataconvert.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "mlstrings.h"
#include "modgen.h"
#include "readingscsvline.h"
#include "vdatascan.h"

// The conversion, in the order a capture meets it:
//
//   1. Reading the table (convert, ConvertLine): LF ends a line, CRs are
//      dropped. The first dashed line opens the table; every later one ends
//      the piece being collected (DashedLine). In the table (TableLine), a
//      line that holds a sensor address, or whose first field is the number
//      the next row takes, is a row of the table; any other line (a banner,
//      a footer, the rest of a row the unit wrapped, an echo, and any line
//      of 73 characters or less without a sensor address) is not. A row is
//      whole when it came with its line end, numbered, with six fields at
//      least and its sensor address in its place only. A line of the table
//      that is not a whole row, a gap or a repeat in the numbers, and a
//      dashed line with a row run into it are rows lost or broken on the
//      line (BrokenRow): the readings beside them are not written and the
//      table is not whole. Each whole row (ConvertVdataRow) is kept with its
//      sensor and what came before it (a dashed line, a broken line).
//   2. Readings (NumberRounds, MakePieces, GroupReadings): a reading is one
//      profile at one round of its unit, the rows the unit printed when it
//      read its probes once. The rows show the rounds, never their clock:
//      in time order a sensor that comes again begins the unit's next
//      round (a unit with one sensor is read so); sorted by sensor, each
//      sensor's k-th row is of the k-th round. A round may take minutes,
//      and the unit's clock may be set back between two. A piece is consecutive rows of one
//      profile in one round; the rows of another profile end it, and so do
//      a dashed line and the next round. The pieces of a profile in one
//      round are one reading wherever the table gives them (a unit that
//      prints its rows sensor by sensor gives each reading in as many
//      pieces as it has sensors). Its readings line carries the date, hour
//      and minute of its last moisture row.
//   3. Judging (JudgeRows, JudgeReadings): a row whose value is not as wide
//      as the table's others, or starts in another column where the columns
//      line up, whose line ends before the table's rows of its kind do,
//      whose time no other row has, or whose sensor is not found at the
//      table's other reading times, came damaged; so did a reading whose
//      sensors differ from its profile's other readings. A damaged row
//      leaves out its reading and, where it may be one of theirs, the
//      readings beside it; the table is not whole. A damaged row that came
//      byte for byte the same in the dump before is the unit's own, and is
//      converted as printed. A reading missing a sensor its profile gives at
//      another time lacks a row that was never printed, not one printed
//      oddly: no dump vouches for it. A table of one reading time cannot
//      show a row lost before its closing line, nor can one whose last rows
//      are all the rows of their sensor (sorted by sensor): its readings
//      wait for a second dump that gives its rows the same. A reading that
//      holds one sensor, or one sensor's place, twice with two values is
//      never written.
//      A reading short of one of its probe's twelve sensors is written only
//      where a round the table shows whole (no row lost in or around it,
//      its run going on after it) gives the probe with the same sensors, in
//      this dump or an earlier one of the run (JudgeSensorPlaces): else its
//      0 might stand for a sensor whose rows were lost at every round; a row
//      converted as printed that fills no sensor's place may be that
//      sensor's, and so may one whose place no row that came undamaged
//      shows (StandsForItsOwnPlace). The unit's clock says where every
//      table should end: one whose last round is older than the clock at
//      the dump's command by more than its interval between rounds, or
//      later than the clock at the end of its print, may have lost its end
//      (a round between the two was read while the unit printed), and so
//      may every table when the clock could not be read: it is cleared
//      only after a second dump gives it the same (the same capture, where
//      the clock doubts either: inside the table, every line as it came).
//      A later table that holds the rows of one that cannot show its own
//      end, with only the rounds its unit read since added where it adds
//      them, gives it the same (HoldsTheDumpBefore).
//   4. Writing what the table vouches for (WriteReadings): each reading
//      ended by another piece or a dashed line is appended to <profile>.CSV
//      in whole lines, every value in the slot its channel names. Of two
//      readings of one profile in one minute the one read first is written;
//      the others are named with their values, which no dump can store. A
//      dump that may have lost the one read first writes none of that
//      minute (FirstReadingDoubts). A profile still being collected
//      where the capture ends, or stops on an error, may lack rows at any of
//      its readings (its rows may come sorted by sensor): none of its
//      readings is written, unless they came in time order.
//
// The byte scanning beneath lies in vdatascan.cpp.

namespace tilm {

using namespace vdatascan;

namespace {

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

// All twelve slots of a reading filled (VdataConverter::SlotsOf).
constexpr unsigned kAllSlots = 0x3fu | 0x3fu << 8;

// What the unit's clock may run past its table's last round besides its
// interval and the length of a round: a round whose times show no seconds
// may have begun up to a minute after the time it shows.
constexpr qint64 kClockSlack = 60;

bool ReadingsLineCarries(const QDate& date, const QTime& time);
bool IsWholeLastLine(QByteArrayView line, QByteArrayView before);

// The digest of what the unit printed in a capture. From the opening dashed
// line to the closing one, every line exactly as it came, CRs, empty lines
// and all: the line damages what it carries there as anywhere else. Before
// and after the table only what the console's timing puts there is left
// out: whatever comes before the reply's first printed character (the
// console's noise between replies, the blank after the last prompt) and
// after its prompt, lines of line noise only (no printed character), and
// the blanks at the ends of lines (their CRs are kept).
QByteArray CaptureDigest(QByteArrayView capture) {
    const auto printed = [](char c) { return c > ' ' && c < 0x7f; };
    const auto dashed = [](QByteArrayView line) {
        while (!line.isEmpty() && line.front() == '\r') line = line.sliced(1);
        return IsDashedLine(line);
    };
    // The lines from the first printed character, and where the table
    // opens and closes among them (the closing line is its last dashed
    // line; a table that never closed runs to the capture's end).
    const qsizetype start = std::find_if(capture.begin(), capture.end(), printed) - capture.begin();
    qsizetype opening = -1, closing = -1;
    for (qsizetype at = start; at < capture.size();) {
        qsizetype lf = capture.indexOf('\n', at);
        if (lf < 0) lf = capture.size();
        if (dashed(capture.sliced(at, lf - at))) {
            if (opening < 0)
                opening = at;
            else
                closing = lf;
        }
        at = lf + 1;
    }
    qsizetype end = capture.size();
    if (opening >= 0 && closing < 0) closing = end;
    // The reply ends with its prompt: what follows it came after the reply.
    if (closing >= 0 && closing < end) {
        const qsizetype prompt = capture.indexOf(":/>", closing);
        if (prompt >= 0) end = prompt + 3;
    }
    QCryptographicHash digest(QCryptographicHash::Blake2b_256);
    for (qsizetype at = start; at < end;) {
        qsizetype lf = capture.indexOf('\n', at);
        if (lf < 0 || lf > end) lf = end;
        QByteArrayView line = capture.sliced(at, lf - at);
        const bool inTable = opening >= 0 && at >= opening && at <= closing;
        at = lf + 1;
        if (!inTable) {
            if (std::none_of(line.begin(), line.end(), printed)) continue;
            // Its blanks at its end left out, its CRs kept.
            qsizetype text = line.size();
            while (text > 0 && (IsBlank(line[text - 1]) || line[text - 1] == '\r')) --text;
            const qsizetype crs = std::count(line.begin() + text, line.end(), '\r');
            digest.addData(line.first(text));
            digest.addData(QByteArray(crs, '\r'));
        } else {
            digest.addData(line);
        }
        digest.addData(QByteArrayView("\n"));
    }
    return digest.result();
}

}  // namespace

// A whole row of the table, as read.
struct VdataConverter::Row {
    QByteArrayView line;  // without its CRs
    std::array<QByteArrayView, 6> f;
    qint64 number = 0;
    Sensor sensor;
    int before = -1;  // the piece being collected when the row came
    int piece = -1;   // the piece it joined
    // Its date and time, numbered, when a readings line carries them; time
    // only for a moisture or temperature row; the round of its unit it is
    // of (numbered unit after unit).
    int stamp = -1;
    int time = -1;
    int readingTime = -1;
    bool badDate = false;
    // Between the whole row before it and this one: a dashed line; a line
    // lost or broken (a gap in the numbers included) right before it, and
    // one anywhere since that row, dashed lines or not.
    bool afterDashes = false;
    bool afterBrokenRow = false;
    bool brokenBefore = false;
    // A line lost or broken after it while its piece was being collected:
    // the line may have been a row of its piece.
    bool brokenAfter = false;
};

namespace {

// A row as the unit printed it but for its number: all that comes after it.
template <typename Row>
QByteArrayView AfterRowNumber(const Row& r) {
    return r.line.sliced(r.f[0].data() + r.f[0].size() - r.line.data());
}

}  // namespace

// What the passes over the whole table read of a row, kept apart from the
// rows, which are large: its sensor and unit, its date and time, and what
// came right before it.
struct VdataConverter::RowKey {
    int sensor = -1, unit = -1, stamp = -1;
    bool afterDashes = false, brokenBefore = false, badDate = false;
};

// Consecutive rows of one profile at one date and time.
struct VdataConverter::Piece {
    qint64 profile = 0;
    int group = 0;
    int first = 0;         // its first row
    int rows = 0;          // how many rows joined it
    int readingTime = -1;  // the round of its rows
    bool ended = false;    // by another piece or a dashed line
    bool spoiled = false;  // a broken line beside it, or a date not read
    int reading = -1;
};

// One profile at one date and time: one readings line.
struct VdataConverter::Reading {
    qint64 profile = 0;
    int group = 0;
    int time = -1;      // its round
    int lineTime = -1;  // the date and time of its last moisture row: its line's
    int pieces = 0;
    int from = 0, to = 0;            // its rows, in m_members
    bool ended = true;               // every piece of it
    bool moisture = false;           // a moisture row with a date and time read
    bool temperature = false;        // a temperature row
    bool spoiled = false;            // a broken line beside it, or a date not read
    bool damaged = false;            // a row the table does not vouch for in or beside it
    bool flagged = false;            // its sensors differ from its profile's other readings
    bool twoValues = false;          // a sensor twice with two values
    bool strayTemperatures = false;  // temperatures at a time without moistures
    bool unconfirmed = false;        // of a table of one reading time, not given again yet
    bool heldBack = false;           // whole, but not written (heldBackText())
    bool written = false;            // its line is written
    // The slots its rows fill (bits 0-5: moisture, 8-13: temperature), but
    // for its moisture rows without a channel number, and how many of
    // those it has (SlotsOf).
    unsigned filled = 0;
    int unnumbered = 0;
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
    // Looked up in place, without a copy of the row.
    return (!m_rows.isEmpty() &&
            m_rows.contains(QByteArray::fromRawData(row.data(), row.size()))) ||
           (!m_rowHashes.isEmpty() && m_rowHashes.contains(RowHash(row)));
}

// Two hashes of their own: a row's as kept and as printed never meet.
quint64 VdataRepeats::RowHash(QByteArrayView row) {
    return quint64(qHash(row, size_t(0x52616e6368526f77ull)));
}

quint64 VdataRepeats::PrintedHash(QByteArrayView rowAfterNumber) {
    return quint64(qHash(rowAfterNumber, size_t(0x5072696e74656421ull)));
}

VdataRepeats& RanchRunRepeats() {
    static VdataRepeats repeats;
    return repeats;
}

// ---- 1. reading the table --------------------------------------------------------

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
    m_capture = capture;
    // A row takes some 80 bytes of a table, and few take less than 48: room
    // for one in every 48 bytes, so the rows are not moved as they come
    // (pages of the room left unused are never touched); room for more
    // grows.
    m_rows.reserve(size_t(std::min<qsizetype>(capture.size() / 48, 1 << 18)));
    m_rowKeys.reserve(m_rows.capacity());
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
        m_collecting = false;
        m_dashesSinceRow = true;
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
    // count, a password echoed. A short line with one is a row, and one
    // that lost its end when the table's other rows are longer (judged in
    // JudgeRows).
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
    // belongs to the piece being collected or to the one the next row
    // begins: which of the two cannot be told, so neither is written.
    if (m_collecting) m_rows[size_t(m_lastAccepted)].brokenAfter = true;
    m_afterBrokenRow = true;
    m_brokenSinceRow = true;
    ++m_brokenRows;
    // Before the whole row read next: a run of rows out of place takes no
    // row number of its own, so the lines are counted.
    m_brokenLines.push_back(int(m_rows.size()));
}

void VdataConverter::ConvertVdataRow(QByteArrayView line,
                                     const std::array<QByteArrayView, 6>& fields, qint64 number) {
    Row row;
    row.line = line;
    row.f = fields;
    row.number = number;
    row.afterDashes = std::exchange(m_dashesSinceRow, false);
    row.afterBrokenRow = std::exchange(m_afterBrokenRow, false);
    row.brokenBefore = std::exchange(m_brokenSinceRow, false);
    const QByteArrayView address = fields[1];
    const QByteArrayView kind = fields[2];
    if (!m_sensors->Find(address, kind, row.sensor)) {
        if (const char* why = DecodeSensor(address, kind, line.data() + line.size(), row.sensor))
            return fail(QString::fromLatin1(why));
        row.sensor.id = m_sensorIds->idOf(address, kind);
        const QByteArrayView unit = UnitOf(address);
        auto at = m_unitIds.constFind(unit);
        if (at == m_unitIds.constEnd()) at = m_unitIds.insert(unit, int(m_unitIds.size()));
        row.sensor.unit = *at;
        m_sensors->Keep(address, kind, row.sensor);
    }
    const Sensor& sensor = row.sensor;
    row.stamp = TimeOf(fields[3], fields[4]);
    if (sensor.moisture || sensor.temperature) row.time = row.stamp;
    // A moisture row whose date or time no readings line can carry is
    // skipped here, counted, rather than in the import: its value would be
    // missing from its slot, so its reading is not written, nor the one the
    // next row begins, which it may be of.
    row.badDate = sensor.moisture && row.time < 0;
    // The rows of another profile end the piece being collected; which
    // rows are of one round is seen once the table is read (MakePieces).
    if (m_collecting && sensor.profile != m_collectingProfile) m_collecting = false;
    if (sensor.accepted) {
        m_collecting = true;
        m_collectingProfile = sensor.profile;
        m_lastAccepted = int(m_rows.size());
        if (row.badDate) {
            ++m_badDates;
            m_afterBrokenRow = true;
        }
    }
    m_rowKeys.push_back(
        {sensor.id, sensor.unit, row.stamp, row.afterDashes, row.brokenBefore, row.badDate});
    m_rows.push_back(row);
}

int VdataConverter::TimeOf(QByteArrayView date, QByteArrayView time) {
    // The rows of one reading share their date and time: the texts are read
    // again only when they change.
    if (!SameAsKept(date, m_dateText) || !SameAsKept(time, m_timeText)) {
        m_dateText = date.toByteArray();
        m_timeText = time.toByteArray();
        QDate d;
        QTime t;
        m_timeId = -1;
        if (ParseVdataDate(date, d) && ParseVdataTime(time, t) && ReadingsLineCarries(d, t)) {
            m_timeId = m_timeIds->idOf(date, time);
            if (m_timeId == int(m_secondsOfTime.size()))
                m_secondsOfTime.push_back(d.toJulianDay() * 86400 +
                                          t.msecsSinceStartOfDay() / 1000);
        }
    }
    return m_timeId;
}

QByteArray VdataConverter::LineDateTimeText(int time) const {
    const auto [dateText, timeText] = m_timeIds->pairOf(time);
    QDate d;
    QTime t;
    ParseVdataDate(dateText, d);
    ParseVdataTime(timeText, t);
    return d.toString(QStringLiteral("yyyy/MM/dd")).toLatin1() + ' ' +
           t.toString(QStringLiteral("HH:mm")).toLatin1();
}

// ---- 2. readings: one profile at one round of its unit ---------------------------

std::vector<int> VdataConverter::NumberRounds() {
    const size_t units = size_t(m_unitIds.size());
    const size_t sensors = size_t(m_sensorIds->count());
    const std::vector<RowKey>& keys = m_rowKeys;
    // A unit whose rows follow a row of their own sensor more often than
    // another's prints them sorted by sensor; a unit with one sensor always
    // does so, and is read in time order: each of its rows is a round.
    std::vector<int> lastSensor(units, -1), same(units, 0), rowsOfUnit(units, 0);
    std::vector<char> sensorSeen(sensors, 0);
    m_unitSensors.assign(units, 0);
    for (const RowKey& r : keys) {
        const size_t u = size_t(r.unit);
        same[u] += lastSensor[u] == r.sensor;
        ++rowsOfUnit[u];
        lastSensor[u] = r.sensor;
        if (!std::exchange(sensorSeen[size_t(r.sensor)], 1)) ++m_unitSensors[u];
    }
    m_unitSorted.assign(units, false);
    for (size_t u = 0; u < units; ++u)
        m_unitSorted[u] = m_unitSensors[u] > 1 && same[u] > rowsOfUnit[u] - 1 - same[u];
    // Each row's round within its unit: in time order a sensor found in the
    // round being read begins the next; sorted by sensor, a sensor's k-th
    // row is of round k.
    std::vector<int> roundOf(keys.size()), current(units, 0), rounds(units, 0);
    std::vector<int> seen(sensors, -1);  // time order: the round last found in; sorted: rows so far
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t s = size_t(keys[i].sensor), u = size_t(keys[i].unit);
        int k;
        if (m_unitSorted[u]) {
            k = ++seen[s];
        } else {
            if (seen[s] == current[u]) ++current[u];
            k = seen[s] = current[u];
        }
        roundOf[i] = k;
        rounds[u] = std::max(rounds[u], k + 1);
    }
    // The rounds numbered unit after unit, with the rows each spans: its
    // own in time order, all its unit's when sorted by sensor; and each
    // round's first and last date and time.
    std::vector<int> base(units + 1, 0);
    for (size_t u = 0; u < units; ++u) base[u + 1] = base[u] + rounds[u];
    m_readingTimeCount = base[units];
    m_unitOfReadingTime.resize(size_t(m_readingTimeCount));
    for (size_t u = 0; u < units; ++u)
        std::fill(m_unitOfReadingTime.begin() + base[u], m_unitOfReadingTime.begin() + base[u + 1],
                  int(u));
    m_roundRows.assign(size_t(m_readingTimeCount), {-1, -1});
    // The widest gap between two of a round's dates and times that follow
    // each other: read as the rows come, sorted only for a round whose rows
    // do not come in the order of time.
    constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    m_roundSeconds.assign(size_t(m_readingTimeCount), {std::numeric_limits<qint64>::max(), kNone});
    m_roundGap.assign(size_t(m_readingTimeCount), 0);
    std::vector<qint64> previous(size_t(m_readingTimeCount), kNone);
    std::vector<char> unordered(size_t(m_readingTimeCount), 0);
    bool anyUnordered = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const int round = roundOf[i] += base[size_t(keys[i].unit)];
        auto& [first, last] = m_roundRows[size_t(round)];
        if (first < 0) first = int(i);
        last = int(i);
        if (keys[i].stamp >= 0) {
            auto& [firstSeconds, lastSeconds] = m_roundSeconds[size_t(round)];
            const qint64 seconds = m_secondsOfTime[size_t(keys[i].stamp)];
            firstSeconds = std::min(firstSeconds, seconds);
            lastSeconds = std::max(lastSeconds, seconds);
            qint64& before = previous[size_t(round)];
            if (before != kNone && seconds < before) {
                unordered[size_t(round)] = 1;
                anyUnordered = true;
            } else if (before != kNone) {
                m_roundGap[size_t(round)] = std::max(m_roundGap[size_t(round)], seconds - before);
            }
            before = seconds;
        }
    }
    if (anyUnordered) {
        std::vector<std::vector<qint64>> secondsOf(unordered.size());
        for (size_t i = 0; i < keys.size(); ++i)
            if (unordered[size_t(roundOf[i])] && keys[i].stamp >= 0)
                secondsOf[size_t(roundOf[i])].push_back(m_secondsOfTime[size_t(keys[i].stamp)]);
        for (size_t k = 0; k < secondsOf.size(); ++k) {
            if (!unordered[k]) continue;
            std::vector<qint64>& seconds = secondsOf[k];
            std::sort(seconds.begin(), seconds.end());
            m_roundGap[k] = 0;
            for (size_t g = 1; g < seconds.size(); ++g)
                m_roundGap[k] = std::max(m_roundGap[k], seconds[g] - seconds[g - 1]);
        }
    }
    for (size_t u = 0; u < units; ++u) {
        if (!m_unitSorted[u]) continue;
        // Its first row is of its first round.
        std::pair<int, int> unitRows{m_roundRows[size_t(base[u])].first, -1};
        for (int k = base[u]; k < base[u + 1]; ++k)
            unitRows.second = std::max(unitRows.second, m_roundRows[size_t(k)].second);
        std::fill(m_roundRows.begin() + base[u], m_roundRows.begin() + base[u + 1], unitRows);
    }
    return roundOf;
}

void VdataConverter::MakePieces(const std::vector<int>& roundOf) {
    // Consecutive rows of one profile in one round. A broken line ends no
    // piece, but spoils the piece it follows and the one the next row
    // begins, which it may have been a row of. Each row takes its round
    // here (NumberRounds).
    int current = -1;
    const auto endPiece = [&] {
        if (current >= 0) m_pieces[size_t(current)].ended = true;
        current = -1;
    };
    m_pieces.reserve(m_rows.size() / 4 + 1);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Row& r = m_rows[size_t(i)];
        r.readingTime = roundOf[size_t(i)];
        if (r.afterDashes) endPiece();
        r.before = current;
        if (current >= 0) {
            const Piece& piece = m_pieces[size_t(current)];
            if (r.sensor.profile != piece.profile ||
                (r.sensor.accepted && r.readingTime != piece.readingTime))
                endPiece();
        }
        if (r.sensor.accepted) {
            if (current < 0) {
                Piece piece;
                piece.profile = r.sensor.profile;
                piece.group = r.sensor.group;
                piece.first = i;
                piece.readingTime = r.readingTime;
                piece.spoiled = r.afterBrokenRow;
                m_pieces.push_back(piece);
                current = int(m_pieces.size()) - 1;
            }
            r.piece = current;
            ++m_pieces[size_t(current)].rows;
            if (r.badDate) m_pieces[size_t(current)].spoiled = true;
        }
        if (r.brokenAfter && current >= 0) m_pieces[size_t(current)].spoiled = true;
    }
    // The piece the table ends in is ended only by a dashed line after it.
    if (m_dashesSinceRow) endPiece();
    m_open = current;
}

void VdataConverter::GroupReadings() {
    MakePieces(NumberRounds());
    QHash<quint64, int> readingAt;  // profile and round -> reading
    m_readings.reserve(m_pieces.size());
    for (size_t p = 0; p < m_pieces.size(); ++p) {
        Piece& piece = m_pieces[p];
        int k = -1;
        const int time = piece.readingTime;
        const quint64 key = quint64(quint32(piece.profile)) << 32 | quint32(time);
        if (const auto at = readingAt.constFind(key); at != readingAt.constEnd())
            k = *at;
        else
            readingAt.insert(key, int(m_readings.size()));
        if (k < 0) {
            Reading r;
            r.profile = piece.profile;
            r.group = piece.group;
            r.time = time;
            m_readings.push_back(r);
            k = int(m_readings.size()) - 1;
        }
        Reading& reading = m_readings[size_t(k)];
        piece.reading = k;
        ++reading.pieces;
        reading.ended = reading.ended && piece.ended;
        reading.spoiled = reading.spoiled || piece.spoiled;
    }
    // A profile whose reading came in pieces is not in time order: a row
    // lost or damaged beside it may have been of any of its readings. Where
    // its pieces are of more than one time, they interleave: what the unit
    // printed cannot be told from the line's damage by a second dump.
    // (Its pieces are of more than one round.)
    QHash<qint64, int> timesOf;
    for (const Reading& reading : m_readings) {
        ++timesOf[reading.profile];
        if (reading.pieces > 1) m_outOfOrder.insert(reading.profile);
    }
    for (qint64 profile : std::as_const(m_outOfOrder))
        if (timesOf.value(profile) > 1) m_interleaved.insert(profile);
    for (const Piece& piece : m_pieces)
        if (piece.spoiled && m_outOfOrder.contains(piece.profile))
            m_profilesLeftOut.insert(piece.profile);
    // Each reading's rows, in the order of the table.
    std::vector<int> count(m_readings.size() + 1, 0);
    for (const Piece& piece : m_pieces) count[size_t(piece.reading) + 1] += piece.rows;
    for (size_t k = 0; k < m_readings.size(); ++k) {
        count[k + 1] += count[k];
        m_readings[k].from = m_readings[k].to = count[k];
    }
    m_members.resize(size_t(count.back()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row& r = m_rows[size_t(i)];
        if (r.piece < 0) continue;
        Reading& reading = m_readings[size_t(m_pieces[size_t(r.piece)].reading)];
        m_members[size_t(reading.to++)] = i;
        reading.moisture = reading.moisture || (r.sensor.moisture && !r.badDate);
        if (r.sensor.moisture && r.time >= 0) reading.lineTime = r.time;
        reading.temperature = reading.temperature || r.sensor.temperature;
        const Sensor& s = r.sensor;
        if (s.moisture && s.slot < 0)
            ++reading.unnumbered;
        else if (s.moisture)
            reading.filled |= 1u << s.slot;
        else if (s.temperature && s.group == reading.group && s.slot >= 0)
            reading.filled |= 1u << (s.slot + 8);
    }
    // Temperatures read at a time when their profile read no moisture have
    // no reading to go to: their values would be lost, and the profile's
    // readings stored without them. Its readings are never taken as the
    // unit's own, and the table is not whole.
    QSet<qint64> withMoisture;
    for (const Reading& reading : m_readings)
        if (reading.moisture) withMoisture.insert(reading.profile);
    for (Reading& reading : m_readings) {
        if (reading.temperature && !reading.moisture && reading.ended &&
            withMoisture.contains(reading.profile)) {
            reading.strayTemperatures = true;
            m_interleaved.insert(reading.profile);
        }
    }
}

// ---- 3. judging it ----------------------------------------------------------------

// What the judging gathers for the next dump and for the farmer.
struct VdataConverter::Judgement {
    QSet<QByteArray> judged;  // rows the next dump may give again as the unit's own
    QSet<quint64> kept;       // the other rows of a table that needs a second dump (RowHash)
    QByteArray table;         // a table that needs a second dump: the digest of its rows
    QByteArray capture;       // and of its whole capture
    bool doubted = false;     // the unit's clock doubts where it ends
    // Its rows as printed, their number left out (PrintedHash), and their
    // digest: a later dump may hold them with rounds added.
    std::vector<quint64> printed;
    QByteArray printedDigest;
    // It holds the rows of the dump before with rounds added (each such row
    // marked): it is given the same.
    bool holdsTheDumpBefore = false;
    std::vector<char> added;
    QSet<qint64> asPrinted;  // rows judged damaged and given so at the dump before
    // The row came byte for byte the same in the dump before; kept for the
    // next dump either way: as it came when damaged, else by its hash.
    bool given(const VdataRepeats* repeats, QByteArrayView line, bool damaged) {
        if (damaged)
            judged.insert(line.toByteArray());
        else
            kept.insert(VdataRepeats::RowHash(line));
        return repeats && repeats->contains(line);
    }
};

void VdataConverter::JudgeTable() {
    // Every dump replaces the rows kept from the one before, also a dump
    // without rows: a row counts as the unit's own only when the very next
    // dump gives it again.
    Judgement j;
    if (!m_rows.empty()) {
        JudgeRows(j);
        std::sort(m_hidingRows.begin(), m_hidingRows.end());
        JudgeReadings(j);
        JudgeSensorPlaces();
    }
    if (m_repeats) {
        m_repeats->replace(std::move(j.judged), std::move(j.table), std::move(j.capture), j.doubted,
                           std::move(j.kept));
        if (!j.printed.empty())
            m_repeats->keepPrinted(std::move(j.printed), std::move(j.printedDigest));
    }
    m_asPrinted = j.asPrinted.values();
    std::sort(m_asPrinted.begin(), m_asPrinted.end());
}

void VdataConverter::NameRowsAsPrinted() {
    // Those whose reading was written, for the farmer: those that may stand
    // for another sensor are named with the readings they hold back, and
    // one whose reading was left out for other damage stores nothing.
    if (m_asPrinted.isEmpty()) return;
    QList<qint64> own;
    for (const Row& r : m_rows) {
        if (r.piece < 0 ||
            !std::binary_search(m_asPrinted.cbegin(), m_asPrinted.cend(), r.number) ||
            std::binary_search(m_namedHiders.cbegin(), m_namedHiders.cend(), r.number))
            continue;
        if (m_readings[size_t(m_pieces[size_t(r.piece)].reading)].written) own << r.number;
    }
    std::sort(own.begin(), own.end());
    if (!own.isEmpty())
        m_asPrintedText = LoadText(own.size() == 1 ? 2030 : 2012).arg(RowNumbersText(own));
}

// What the table's rows share, which a row is judged by: the width of its
// values and their column, where the rows of each kind end, the rows of
// each round, at how many rounds each sensor is found, and where each
// sensor's rows stand.
struct VdataConverter::TableShape {
    qsizetype width = 0;
    qsizetype column = 0;
    bool columnsLineUp = false;
    std::vector<std::pair<QByteArrayView, ValueCounts>> endsOfKind;
    // For each kind: where most of its rows end, and whether all of them
    // (two at least) end there.
    std::vector<std::pair<qsizetype, bool>> endOfKind;
    std::vector<int> kindOf, timeOf, rowsAtTime, timesOfSensor;
    std::vector<int> firstOfSensor, lastOfSensor, rowsOfSensor;
    std::vector<int> rowsOfUnit;
    std::vector<int> runEnds;  // the last row of each run of rows numbered one on
    // The rounds of the unit that has most, of more than one row each.
    int readingTimes = 0;
};

VdataConverter::TableShape VdataConverter::ShapeOfTable() const {
    const int rows = int(m_rows.size());
    TableShape t;
    ValueCounts widths, columns;
    t.kindOf.resize(size_t(rows));
    t.timeOf.resize(size_t(rows));
    t.rowsAtTime.assign(size_t(m_readingTimeCount), 0);
    // A sensor comes once a reading, so a time other than the one it was
    // last found at is another.
    const size_t sensors = size_t(m_sensorIds->count());
    t.timesOfSensor.assign(sensors, 0);
    t.firstOfSensor.assign(sensors, -1);
    t.lastOfSensor.assign(sensors, -1);
    t.rowsOfSensor.assign(sensors, 0);
    t.rowsOfUnit.assign(size_t(m_unitIds.size()) + 1, 0);
    std::vector<int> lastTimeOfSensor(sensors, -1);
    // A sensor's address and kind are its: its kind is looked for once.
    std::vector<int> kindOfSensor(sensors, -1);
    for (int i = 0; i < rows; ++i) {
        const Row& r = m_rows[size_t(i)];
        widths.add(r.f[5].size());
        columns.add(r.f[5].data() - r.line.data());
        const size_t sensor = size_t(r.sensor.id);
        int& kind = kindOfSensor[sensor];
        if (kind < 0) {
            kind = 0;
            while (size_t(kind) < t.endsOfKind.size() && t.endsOfKind[size_t(kind)].first != r.f[2])
                ++kind;
            if (size_t(kind) == t.endsOfKind.size())
                t.endsOfKind.emplace_back(r.f[2], ValueCounts());
        }
        t.endsOfKind[size_t(kind)].second.add(EndOfText(r.line));
        t.kindOf[size_t(i)] = kind;
        ++t.rowsAtTime[size_t(r.readingTime)];
        t.timeOf[size_t(i)] = r.readingTime;
        if (lastTimeOfSensor[sensor] != r.readingTime) {
            lastTimeOfSensor[sensor] = r.readingTime;
            ++t.timesOfSensor[sensor];
        }
        if (t.firstOfSensor[sensor] < 0) t.firstOfSensor[sensor] = i;
        t.lastOfSensor[sensor] = i;
        ++t.rowsOfSensor[sensor];
        ++t.rowsOfUnit[size_t(r.sensor.unit)];
        if (i > 0 && r.number != m_rows[size_t(i - 1)].number + 1) t.runEnds.push_back(i - 1);
    }
    if (rows > 0) t.runEnds.push_back(rows - 1);
    for (const auto& [text, ends] : t.endsOfKind)
        t.endOfKind.emplace_back(ends.mostCommon().first,
                                 ends.distinct() == 1 && ends.mostCommon().second >= 2);
    t.width = widths.mostCommon().first;
    int columnRows = 0;
    std::tie(t.column, columnRows) = columns.mostCommon();
    t.columnsLineUp = 2 * columnRows > rows;
    // The rounds of the unit that has most (a round of a unit with one
    // sensor is one row).
    std::vector<int> timesOfUnit(size_t(m_unitIds.size()) + 1, 0);
    for (size_t time = 0; time < t.rowsAtTime.size(); ++time)
        if (t.rowsAtTime[time] >= RowsOfARound(m_unitOfReadingTime[time]))
            ++timesOfUnit[size_t(m_unitOfReadingTime[time])];
    t.readingTimes = *std::max_element(timesOfUnit.begin(), timesOfUnit.end());
    return t;
}

inline bool VdataConverter::LoneUnit(const TableShape& t, int unit) {
    return t.rowsOfUnit.size() > 2 && t.rowsOfUnit[size_t(unit)] == 1;
}

// Asked of every row of a table: kept inline where the rows are judged.
[[gnu::always_inline]] inline VdataConverter::Damage VdataConverter::RowCameDamaged(
    const TableShape& t, int i) const {
    const Row& r = m_rows[size_t(i)];
    // A line that ends before the other rows of its kind do lost the columns
    // after its value, and maybe the value's own last digits. A line of 73
    // characters or less is no whole row, unless every row of its kind is so
    // (a sensor whose last columns the unit leaves blank).
    const auto [kindEnd, kindAllAlike] = t.endOfKind[size_t(t.kindOf[size_t(i)])];
    const bool endsShort =
        EndOfText(r.line) < kindEnd || (r.line.size() <= kShortLine && !kindAllAlike);
    // As wide as the others, in their column, in a round with other rows
    // (a row whose date was not read is left out and told of already): else
    // the row came odd, damaged on the line or printed so.
    if (r.f[5].size() != t.width ||
        (t.columnsLineUp && r.f[5].data() - r.line.data() != t.column) || endsShort ||
        (t.readingTimes >= 1 && !r.badDate &&
         t.rowsAtTime[size_t(t.timeOf[size_t(i)])] < RowsOfARound(r.sensor.unit)))
        return Damage::Odd;
    // The unit numbers its channels from 01 (temperatures from 61): a row
    // that names a place before the first came damaged (a first digit
    // doubled into channel 00), or the unit prints it so: it names no
    // sensor surely, even where every row of its sensor names it.
    if ((r.sensor.moisture || r.sensor.temperature) && r.sensor.group < 0) return Damage::Odd;
    // A unit of one row beside other units' rows may be a row of another
    // unit whose unit number came damaged (or a unit read once so far).
    if (LoneUnit(t, r.sensor.unit)) return Damage::Lone;
    // A sensor found in another round too: else its rows of the other
    // rounds were lost, or its address came damaged into another's.
    if (t.readingTimes >= 2 && t.timesOfSensor[size_t(r.sensor.id)] < 2) return Damage::AtOneTime;
    return Damage::None;
}

bool VdataConverter::EndCanGoUnseen(const TableShape& t) {
    // The rows of a run (a unit's rows numbered one on from the other) may
    // lose their last ones with no gap left in the numbers. Where these are
    // every row of their sensor (rows printed sensor by sensor), the sensor
    // may have been lost at every reading time, and no reading shows it.
    // A unit that shows one sensor may be one whose rows come sensor by
    // sensor and that lost every other sensor's rows: its rows alone cannot
    // tell it from a unit with one sensor.
    // Rows that came damaged among them (another unit's number, say) do not
    // break them up: they may be rows of the sensor.
    const auto rowsTogether = [&](size_t sensor, int last) {
        const int first = t.firstOfSensor[sensor];
        if (last - first + 1 == t.rowsOfSensor[sensor]) return true;
        for (int k = first + 1; k < last; ++k)
            if (size_t(m_rows[size_t(k)].sensor.id) != sensor &&
                RowCameDamaged(t, k) == Damage::None)
                return false;
        return true;
    };
    for (const int i : t.runEnds) {
        const size_t sensor = size_t(m_rows[size_t(i)].sensor.id);
        if (t.lastOfSensor[sensor] == i && rowsTogether(sensor, i)) {
            m_endOfOneSensor = m_unitSensors[size_t(m_rows[size_t(i)].sensor.unit)] == 1;
            return true;
        }
    }
    return false;
}

bool VdataConverter::EndBeforeUnitClock(const TableShape& shape) {
    if (m_readingTimeCount == 0) return false;
    const auto secondsOf = [](const QDateTime& at) {
        return at.date().toJulianDay() * 86400 + at.time().msecsSinceStartOfDay() / 1000;
    };
    // A clock that could not be read places no table: every end is doubted
    // as one the clock shows may be lost.
    const bool known = m_unitClock.isValid();
    const qint64 clock = known ? secondsOf(m_unitClock) : 0;
    const qint64 clockAtEnd = known ? secondsOf(m_unitClockAtEnd) : 0;
    const auto& spans = m_roundSeconds;
    // Each unit: its rounds in the order it printed them, which is the
    // order it read them in (its clock may have been set back between
    // two), the usual interval between their starts (the middle one of
    // those that go forward), and the longest round. Its last round is the
    // one printed last. A unit of one round shows no interval: its clock
    // doubts a table that ends longer before it than the round and the
    // slack. A unit of one row among other units' rows is not placed by
    // it: its reading, and those beside it, wait for a dump that shows it
    // read twice (JudgeRows), where its interval places its end.
    bool doubted = false;
    for (int k = 0; k < m_readingTimeCount;) {
        const int unit = m_unitOfReadingTime[size_t(k)];
        std::vector<qint64> starts;
        qint64 longest = 0;
        for (; k < m_readingTimeCount && m_unitOfReadingTime[size_t(k)] == unit; ++k) {
            const auto [first, last] = spans[size_t(k)];
            if (first > last) continue;
            starts.push_back(first);
            longest = std::max(longest, last - first);
        }
        if (starts.empty() || LoneUnit(shape, unit)) continue;
        std::vector<qint64> gaps;
        for (size_t g = 1; g < starts.size(); ++g)
            if (starts[g] > starts[g - 1]) gaps.push_back(starts[g] - starts[g - 1]);
        qint64 interval = 0;
        if (!gaps.empty()) {
            std::nth_element(gaps.begin(), gaps.begin() + qsizetype(gaps.size() / 2), gaps.end());
            interval = gaps[gaps.size() / 2];
        }
        // A table that ends after the clock at the end of its print (set
        // back since) is not placed by it either: the rounds after the step
        // back may be lost unseen. One that ends after the clock at the
        // dump's command but before the end of its print holds rounds the
        // unit read while it printed.
        const bool afterClock = known && clockAtEnd + kClockSlack < starts.back();
        if (known && !afterClock && clock <= starts.back() + interval + longest + kClockSlack)
            continue;
        if (!doubted || starts.back() < m_lastRoundSeconds) {
            m_lastRoundSeconds = starts.back();
            m_roundInterval = interval;
            m_endAfterClock = afterClock;
        }
        doubted = true;
    }
    return doubted;
}

bool VdataConverter::HoldsTheDumpBefore(const std::vector<quint64>& printed,
                                        std::vector<char>& added) const {
    const std::vector<quint64>& before = m_repeats->printedRows();
    const size_t rows = m_rows.size();
    // Rounds were added: a table of as many rows or fewer is the same one,
    // or another.
    if (before.empty() || before.size() >= rows) return false;
    // The rows of the dump before, in their order, each as this table's
    // first one not taken yet that is printed the same...
    added.assign(rows, 1);
    size_t next = 0;
    for (size_t i = 0; i < rows && next < before.size(); ++i) {
        if (printed[i] != before[next]) continue;
        added[i] = 0;
        ++next;
    }
    if (next < before.size()) return false;
    // ...and the same bytes, not only the same hashes.
    QCryptographicHash digest(QCryptographicHash::Blake2b_256);
    for (size_t i = 0; i < rows; ++i) {
        if (added[i]) continue;
        digest.addData(AfterRowNumber(m_rows[i]));
        digest.addData(QByteArrayView("\n"));
    }
    if (digest.result() != m_repeats->printedDigest()) return false;
    // Each row added is of a sensor its unit had at the dump before, read
    // after that dump's last round of the unit, and where the unit adds a
    // round: in time order after all of its unit's rows; sorted by sensor
    // right behind its sensor's rows, every sensor of the unit given as
    // many (a round reads each once), so that rows lost at the table's end
    // show.
    constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    const size_t units = size_t(m_unitIds.size()), sensors = size_t(m_sensorIds->count());
    std::vector<qint64> lastRead(units, kNone);
    std::vector<int> lastOfUnit(units, -1), lastOfSensor(sensors, -1), unitOfSensor(sensors, -1);
    std::vector<int> addedToSensor(sensors, 0);
    for (size_t i = 0; i < rows; ++i) {
        const RowKey& k = m_rowKeys[i];
        unitOfSensor[size_t(k.sensor)] = k.unit;
        if (added[i]) continue;
        lastOfUnit[size_t(k.unit)] = lastOfSensor[size_t(k.sensor)] = int(i);
        if (k.stamp >= 0)
            lastRead[size_t(k.unit)] =
                std::max(lastRead[size_t(k.unit)], m_secondsOfTime[size_t(k.stamp)]);
    }
    for (size_t i = 0; i < rows; ++i) {
        if (!added[i]) continue;
        const RowKey& k = m_rowKeys[i];
        const size_t unit = size_t(k.unit), sensor = size_t(k.sensor);
        if (k.stamp < 0 || lastOfSensor[sensor] < 0 || lastRead[unit] == kNone ||
            m_secondsOfTime[size_t(k.stamp)] <= lastRead[unit])
            return false;
        if (m_unitSorted[unit]) {
            if (int(i) < lastOfSensor[sensor] || m_rowKeys[i - 1].sensor != k.sensor) return false;
            ++addedToSensor[sensor];
        } else if (int(i) < lastOfUnit[unit]) {
            return false;
        }
    }
    std::vector<int> addedToUnit(units, -1);
    for (size_t sensor = 0; sensor < sensors; ++sensor) {
        const int unit = unitOfSensor[sensor];
        if (unit < 0 || !m_unitSorted[size_t(unit)]) continue;
        int& count = addedToUnit[size_t(unit)];
        if (count < 0) count = addedToSensor[sensor];
        if (count != addedToSensor[sensor]) return false;
    }
    return true;
}

void VdataConverter::JudgeRows(Judgement& j) {
    const int rows = int(m_rows.size());
    const TableShape shape = ShapeOfTable();
    m_shape = &shape;
    // A table of one reading time cannot show a row lost right before its
    // closing line, nor one damaged into another sensor of its reading, and
    // one whose last rows are all the rows of their sensor cannot show them
    // lost: it waits for a second dump that gives the same rows, no more and
    // no fewer (a dump before that held more rows does not vouch for one
    // that lost its last).
    m_oneTime = shape.readingTimes < 2;
    m_needsProof = m_oneTime || EndCanGoUnseen(shape);
    const bool needsProof = m_needsProof;
    // A table whose last round is older than the unit's clock by more than
    // its interval may have lost its last rounds whole: its readings are
    // written, but it is cleared only after a second dump that gives it the
    // same. The clock is asked of every table: two dumps that lost the same
    // last rounds give the same rows, so where the clock doubts the end of
    // either, only the same capture, byte for byte, vouches for it (two
    // that differ elsewhere show a line that damages what it carries).
    const bool endDoubted = EndBeforeUnitClock(shape);
    bool sameTable = false;
    if (needsProof) j.kept.reserve(rows);  // every row is kept
    if (needsProof || endDoubted) {
        // Whether the table closed is part of it: the rows of a dump broken
        // off after row n are those of one that lost every row after row n
        // before its closing line, and neither vouches for the other. (The
        // digests are only compared within the run: BLAKE2b takes a long
        // table in a quarter of SHA-256's time.)
        QCryptographicHash digest(QCryptographicHash::Blake2b_256);
        digest.addData(QByteArrayView(closedTable() ? "closed\n" : "open\n"));
        for (const Row& r : m_rows) {
            digest.addData(r.line);
            digest.addData(QByteArrayView("\n"));
        }
        j.table = digest.result();
        j.capture = CaptureDigest(m_capture);
        j.doubted = endDoubted;
        sameTable = m_repeats && m_repeats->sameTable(j.table, j.capture, endDoubted);
    }
    // A unit dumped while it reads seldom prints the same table twice: a
    // table that holds the rows of the dump before as the unit printed them
    // (but for their numbers, which rows inserted before them move on),
    // with only the rounds it read since added where it adds them, vouches
    // for them as the same table would, and for the rounds added: each
    // where the unit adds it, as many for each sensor of a unit sorted by
    // sensor, so that rows lost at the table's end show, and the clock
    // places its end. Only between closed tables whose end the clock does
    // not doubt.
    if (needsProof && closedTable() && !endDoubted) {
        j.printed.reserve(size_t(rows));
        QCryptographicHash digest(QCryptographicHash::Blake2b_256);
        for (const Row& r : m_rows) {
            const QByteArrayView text = AfterRowNumber(r);
            j.printed.push_back(VdataRepeats::PrintedHash(text));
            digest.addData(text);
            digest.addData(QByteArrayView("\n"));
        }
        j.printedDigest = digest.result();
        if (!sameTable && m_repeats && HoldsTheDumpBefore(j.printed, j.added))
            sameTable = j.holdsTheDumpBefore = true;
    }
    m_sameTable = sameTable;
    m_endUnconfirmed = endDoubted && !sameTable;

    m_hidingRound.assign(size_t(m_readingTimeCount), 0);
    // The rows to judge one by one: those that came damaged, and every row
    // of a table that needs a second dump.
    std::vector<std::pair<int, Damage>> toJudge;
    for (int i = 0; i < rows; ++i) {
        const Damage damage = RowCameDamaged(shape, i);
        if (damage != Damage::None || needsProof) toJudge.emplace_back(i, damage);
    }
    for (const auto& [i, damage] : toJudge) {
        const Row& r = m_rows[size_t(i)];
        const Reading* reading =
            r.piece >= 0 ? &m_readings[size_t(m_pieces[size_t(r.piece)].reading)] : nullptr;
        // Where a profile's times interleave, no row of it is vouched for one
        // by one: only a table that needs a second dump, given the same
        // whole.
        const bool interleaved = reading && m_interleaved.contains(reading->profile);
        // Held by a later table, a row of the dump before came again as
        // printed; a round added since is vouched for where it came whole.
        const bool roundAdded = j.holdsTheDumpBefore && j.added[size_t(i)];
        const bool given = j.given(m_repeats, r.line, damage != Damage::None) ||
                           (j.holdsTheDumpBefore && !roundAdded);
        if (damage == Damage::Lone) {
            // Whole in every other way, the one row of its unit among other
            // units' rows may be a row of another unit whose unit number
            // came damaged, or the one reading so far of a unit of its own:
            // no dump that gives it the same can tell which, a dump after
            // its unit's next reading can. It never shows a place (as a row
            // judged damaged), its reading and the readings beside it that
            // may lack it are held back (JudgeSensorPlaces), and it is no
            // damage of the table's: the rest of it is written. Where the
            // table waits for a second dump, it waits with it.
            if (needsProof && !sameTable) {
                ++m_unconfirmed;
                if (r.piece >= 0)
                    m_readings[size_t(m_pieces[size_t(r.piece)].reading)].unconfirmed = true;
                continue;
            }
            HideRoundsBeside(i, kHiddenByLone);
            m_loneRows.append({r.number, QString::fromLatin1(UnitOf(r.f[1]))});
            m_damagedRows.push_back(i);
            continue;
        }
        if ((given || (roundAdded && damage == Damage::None)) &&
            (needsProof ? sameTable : !interleaved)) {
            // A row found at one reading time only was printed as it came;
            // the readings without its sensor are left out (JudgeReadings).
            if (damage == Damage::Odd) j.asPrinted.insert(r.number);
            // One that may not be its own sensor's row may be another
            // sensor's, damaged the same way twice: the rounds beside it
            // show no probe's sensors, and a reading of them short of a
            // sensor is not written (JudgeSensorPlaces).
            if (damage != Damage::None && !StandsForItsOwnPlace(i)) {
                HideRoundsBeside(i, kHiddenAsPrinted);
                m_hidingRows << r.number;
            }
            continue;
        }
        if (damage == Damage::None) {
            ++m_unconfirmed;
            if (r.piece >= 0)
                m_readings[size_t(m_pieces[size_t(r.piece)].reading)].unconfirmed = true;
            continue;
        }
        ++m_unvouched;
        m_damagedRows.push_back(i);
        // Its own reading is not written, nor the readings beside it that
        // it may belong to: the one before it, and the one the next row
        // begins.
        for (int piece : {r.before, r.piece})
            if (piece >= 0) LeaveOut(m_pieces[size_t(piece)].reading);
        if (i + 1 < rows) {
            const Row& next = m_rows[size_t(i + 1)];
            if (next.piece >= 0 && m_pieces[size_t(next.piece)].first == i + 1)
                LeaveOut(m_pieces[size_t(next.piece)].reading);
        }
    }
    m_shape = nullptr;
}

bool VdataConverter::StandsForItsOwnPlace(int i) {
    // A row the table calls damaged, taken as the unit printed it, stands
    // for a sensor of its own only where it is of the probe of a row beside
    // it and gives the one value of a place of that probe's reading, one
    // with moisture rows, that a row which came undamaged fills in this
    // table or filled at an earlier dump of the run. An address damaged into
    // no sensor's, into another unit's (a unit number short a digit or with
    // one doubled), into a channel 00, into another place of its reading or
    // into a place its probe lacks (a channel's first digit doubled names
    // another place of its group) may be any sensor's: such a row never
    // makes a place.
    const Row& r = m_rows[size_t(i)];
    const Sensor& s = r.sensor;
    const auto ofItsProbe = [&](int k) {
        return k >= 0 && k < int(m_rows.size()) && m_rows[size_t(k)].sensor.accepted &&
               m_rows[size_t(k)].sensor.profile == s.profile;
    };
    if (r.piece < 0 || s.group < 0 || !(ofItsProbe(i - 1) || ofItsProbe(i + 1))) return false;
    const Reading& reading = m_readings[size_t(m_pieces[size_t(r.piece)].reading)];
    const auto placeOf = [&](const Sensor& x) {
        if (x.moisture && x.slot >= 0) return x.slot;
        if (x.temperature && x.group == reading.group && x.slot >= 0) return 6 + x.slot;
        return -1;
    };
    const int place = placeOf(s);
    if (place < 0 || !reading.moisture) return false;
    for (int m = reading.from; m < reading.to; ++m) {
        const int other = m_members[size_t(m)];
        if (other != i && placeOf(m_rows[size_t(other)].sensor) == place) return false;
    }
    const unsigned bit = place < 6 ? 1u << place : 1u << (place - 6 + 8);
    return (PlacesShownUndamaged(s.profile) & bit) != 0;
}

unsigned VdataConverter::PlacesShownUndamaged(qint64 profile) {
    // Looked for once, the first time a row taken as printed asks: a clean
    // table never does.
    if (!m_placesKnown) {
        m_placesKnown = true;
        for (int i = 0; i < int(m_rows.size()); ++i) {
            const Sensor& s = m_rows[size_t(i)].sensor;
            if (!(s.moisture || s.temperature) || s.slot < 0) continue;
            if (RowCameDamaged(*m_shape, i) != Damage::None) continue;
            m_undamagedPlaces[s.profile] |= s.moisture ? 1u << s.slot : 1u << (s.slot + 8);
        }
    }
    const auto at = m_undamagedPlaces.find(profile);
    return (at != m_undamagedPlaces.end() ? at->second : 0u) |
           (m_repeats ? m_repeats->sensorsOf(profile) : 0u);
}

void VdataConverter::HideRoundsBeside(int i, char kind) {
    // Where the bytes before its value came otherwise (its value out of the
    // table's column), its address may not be the one the unit printed:
    // the place it fills is none it shows either (JudgeSensorPlaces).
    const Row& hiding = m_rows[size_t(i)];
    if (!m_shape->columnsLineUp || hiding.f[5].data() - hiding.line.data() != m_shape->column)
        m_movedAddress.push_back(i);
    const auto hide = [&](int round) {
        m_hidingRound[size_t(round)] |= kind;
        if (kind == kHiddenAsPrinted) m_hiders.emplace_back(round, i);
    };
    // The rounds of the row and of the rows either side of it: all of its
    // unit's where the unit prints sensor by sensor (or shows one sensor),
    // as a row there may be of any round, and, for the one row of a unit,
    // where a profile beside it gives its readings in pieces.
    for (int k = std::max(0, i - 1); k <= std::min(int(m_rows.size()) - 1, i + 1); ++k) {
        const Row& r = m_rows[size_t(k)];
        const int unit = r.sensor.unit;
        if (m_unitSorted[size_t(unit)] || m_unitSensors[size_t(unit)] == 1 ||
            (kind == kHiddenByLone && r.sensor.accepted &&
             m_outOfOrder.contains(r.sensor.profile))) {
            for (int round = 0; round < m_readingTimeCount; ++round)
                if (m_unitOfReadingTime[size_t(round)] == unit) hide(round);
        } else if (r.readingTime >= 0) {
            hide(r.readingTime);
        }
    }
}

void VdataConverter::LeaveOut(int reading) {
    // Where a profile is not in time order, a row out of place may be of any
    // of its readings.
    Reading& r = m_readings[size_t(reading)];
    if (m_outOfOrder.contains(r.profile))
        m_profilesLeftOut.insert(r.profile);
    else
        r.damaged = true;
}

void VdataConverter::JudgeReadings(Judgement& j) {
    // A unit reads its rounds one after the other, each row of a round
    // soon after the one before it: the gap between two rounds is longer
    // than any between the rows of either. Where it is not, a round holds
    // rows of the next or the one before (a round that lost the row it
    // begins with takes that row of the next round), and its values may be
    // of another time: neither round is vouched for. A round stamped wholly
    // before the one printed before it is the unit's clock set back (a
    // clock that ran fast corrected, the end of summer time): the gap is
    // then the one back to it, and only rounds whose times overlap are one
    // in the other.
    std::vector<bool> blurred(size_t(m_readingTimeCount), false);
    bool anyBlurred = false;
    for (size_t k = 0; k + 1 < m_roundSeconds.size(); ++k) {
        const auto [first, last] = m_roundSeconds[k];
        const auto [nextFirst, nextLast] = m_roundSeconds[k + 1];
        if (m_unitOfReadingTime[k] != m_unitOfReadingTime[k + 1] || first > last ||
            nextFirst > nextLast)
            continue;
        const qint64 apart = nextFirst > last   ? nextFirst - last
                             : nextLast < first ? first - nextLast
                                                : 0;
        if (apart <= std::max(m_roundGap[k], m_roundGap[k + 1]))
            anyBlurred = blurred[k] = blurred[k + 1] = true;
    }
    for (size_t k = 0; anyBlurred && k < m_readings.size(); ++k) {
        if (!blurred[size_t(m_readings[k].time)]) continue;
        ++m_unvouched;
        LeaveOut(int(k));
    }
    QStringList missingAgain;  // readings that lack a sensor as at the dump before
    // Each reading's sensors, and whether one came twice with two values,
    // or one sensor's place did (an address damaged into another sensor's
    // of the reading, whose text differs but names the same place).
    std::vector<int> sensorList;
    sensorList.reserve(m_members.size());
    std::vector<size_t> from(m_readings.size() + 1, 0);
    std::vector<std::pair<int, int>> bySensor;  // sensor, row
    for (size_t k = 0; k < m_readings.size(); ++k) {
        Reading& reading = m_readings[k];
        bySensor.clear();
        std::array<QByteArrayView, 12> valueAt{};
        std::array<bool, 12> placeTaken{};
        for (int m = reading.from; m < reading.to; ++m) {
            const int i = m_members[size_t(m)];
            bySensor.emplace_back(m_rowKeys[size_t(i)].sensor, i);
            const Sensor& s = m_rows[size_t(i)].sensor;
            int place = -1;
            if (s.moisture && s.slot >= 0)
                place = s.slot;
            else if (s.temperature && s.group == reading.group && s.slot >= 0)
                place = 6 + s.slot;
            if (place < 0) continue;
            const QByteArrayView value = m_rows[size_t(i)].f[5];
            if (std::exchange(placeTaken[size_t(place)], true) && valueAt[size_t(place)] != value)
                reading.twoValues = true;
            valueAt[size_t(place)] = value;
        }
        if (!std::is_sorted(bySensor.begin(), bySensor.end()))
            std::sort(bySensor.begin(), bySensor.end());
        for (size_t n = 0; n < bySensor.size(); ++n) {
            if (n > 0 && bySensor[n].first == bySensor[n - 1].first) {
                // Which of the two values is the sensor's cannot be told.
                if (m_rows[size_t(bySensor[n].second)].f[5] !=
                    m_rows[size_t(bySensor[n - 1].second)].f[5])
                    reading.twoValues = true;
                continue;
            }
            sensorList.push_back(bySensor[n].first);
        }
        from[k + 1] = sensorList.size();
    }
    const auto sensorsOf = [&](size_t k) {
        return std::make_pair(sensorList.begin() + qsizetype(from[k]),
                              sensorList.begin() + qsizetype(from[k + 1]));
    };
    // A profile's readings have the same sensors (mostly all the same: the
    // sensors of all of them together are gathered only for a profile whose
    // readings differ).
    QHash<qint64, size_t> firstOfProfile;
    QHash<qint64, std::vector<int>> allOfProfile;
    for (size_t k = 0; k < m_readings.size(); ++k) {
        const Reading& reading = m_readings[k];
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
        if (reading.twoValues || reading.strayTemperatures) {
            // Never converted as printed: no second dump tells which value
            // is the sensor's, nor where the temperatures belong.
            ++m_unvouched;
            continue;
        }
        if (const auto all = allOfProfile.constFind(reading.profile);
            all != allOfProfile.constEnd()) {
            const auto [b, bEnd] = sensorsOf(k);
            reading.flagged = !std::equal(all->begin(), all->end(), b, bEnd);
        }
        if (!reading.flagged) continue;
        // It lacks a sensor its profile gives at another time: that row was
        // lost, or never printed, and its slot's 0 would be a value the unit
        // never gave. No dump vouches for an absent row, so the reading is
        // never written. When the dump before lacked the same, dumping again
        // may not help: the farmer is told which.
        ++m_unvouched;
        if (reading.ended && reading.lineTime >= 0) {
            const auto all = allOfProfile.constFind(reading.profile);
            const auto [b, bEnd] = sensorsOf(k);
            std::vector<int> missing;
            std::set_difference(all->begin(), all->end(), b, bEnd, std::back_inserter(missing));
            const QByteArray when = LineDateTimeText(reading.lineTime);
            for (int sensor : missing) {
                const auto [address, kind] = m_sensorIds->pairOf(sensor);
                // Kept for the next dump among its rows, which never hold it.
                const QByteArray lacked = '\x01' + QByteArray::number(reading.profile) + ' ' +
                                          when + ' ' + address.toByteArray() + ' ' +
                                          kind.toByteArray();
                if (m_repeats && m_repeats->contains(lacked))
                    missingAgain << LoadText(2034)
                                        .arg(reading.profile)
                                        .arg(QString::fromLatin1(when))
                                        .arg(QString::fromLatin1(address))
                                        .arg(QString::fromLatin1(kind));
                j.judged.insert(lacked);
            }
        }
    }
    // A unit reads all its probes at each of its reading times: a profile
    // that gives no row at a time its unit's other profiles were read lost
    // that reading whole (the last profile's rows right before the closing
    // line leave no gap). No dump vouches for it either, and the table is
    // not whole.
    // The rounds of a unit are numbered one after the other, and each is of
    // the unit its rows are of: a profile is of the unit of its last
    // reading, and is looked for at that unit's rounds with moisture rows.
    std::vector<int> firstRoundOf(size_t(m_unitIds.size()) + 1, m_readingTimeCount);
    for (int k = m_readingTimeCount - 1; k >= 0; --k)
        firstRoundOf[size_t(m_unitOfReadingTime[size_t(k)])] = k;
    std::vector<char> moistureAt(size_t(m_readingTimeCount), 0);
    std::vector<int> lineTimeAt(size_t(m_readingTimeCount), 0);  // a date and time of each
    std::vector<std::tuple<qint64, int, int>> roundsOfProfile;   // profile, round, reading
    for (int k = 0; k < int(m_readings.size()); ++k) {
        const Reading& reading = m_readings[size_t(k)];
        if (reading.profile == 0 || reading.time < 0 || reading.from == reading.to) continue;
        roundsOfProfile.emplace_back(reading.profile, reading.time, k);
        if (reading.moisture) {
            moistureAt[size_t(reading.time)] = 1;
            lineTimeAt[size_t(reading.time)] = reading.lineTime;
        }
    }
    std::sort(roundsOfProfile.begin(), roundsOfProfile.end());
    std::vector<std::pair<qint64, int>> absent;  // profile, reading time
    for (size_t a = 0, b = 0; a < roundsOfProfile.size(); a = b) {
        const qint64 profile = std::get<0>(roundsOfProfile[a]);
        size_t last = a;
        for (b = a; b < roundsOfProfile.size() && std::get<0>(roundsOfProfile[b]) == profile; ++b)
            if (std::get<2>(roundsOfProfile[b]) > std::get<2>(roundsOfProfile[last])) last = b;
        const int unit = m_unitOfReadingTime[size_t(std::get<1>(roundsOfProfile[last]))];
        size_t at = a;  // the profile's rounds, in order
        for (int time = firstRoundOf[size_t(unit)];
             time < m_readingTimeCount && m_unitOfReadingTime[size_t(time)] == unit; ++time) {
            if (!moistureAt[size_t(time)]) continue;
            while (at < b && std::get<1>(roundsOfProfile[at]) < time) ++at;
            if (at == b || std::get<1>(roundsOfProfile[at]) != time)
                absent.emplace_back(profile, time);
        }
    }
    for (const auto& [profile, time] : absent) {
        ++m_unvouched;
        const QByteArray when = LineDateTimeText(lineTimeAt[size_t(time)]);
        const QByteArray lacked = '\x01' + QByteArray::number(profile) + ' ' + when;
        if (m_repeats && m_repeats->contains(lacked))
            missingAgain << LoadText(2036).arg(profile).arg(QString::fromLatin1(when));
        j.judged.insert(lacked);
    }
    if (!missingAgain.isEmpty()) {
        constexpr qsizetype kNamed = 10;
        QString list = missingAgain.mid(0, kNamed).join(QLatin1Char('\n'));
        if (missingAgain.size() > kNamed)
            list += QLatin1Char('\n') + LoadText(2035).arg(missingAgain.size() - kNamed);
        m_missingRows = LoadText(2033).arg(list);
    }
}

VdataConverter::NotShown VdataConverter::RoundNotShown(int round) const {
    // No row of the round can have been lost unseen: no line lost or broken
    // among or right around its rows (for a unit sorted by sensor, all its
    // rows), no date unread, and its run going on after it, numbered one
    // on. A round at the end of its run may have lost its last rows, unless
    // a second identical dump vouched for the table of a unit sorted by
    // sensor (the loss of its last sensor's rows in both dumps is not seen).
    // A row converted as printed that fills no sensor's place may be one of
    // the round's sensors.
    const auto [first, last] = m_roundRows[size_t(round)];
    if (first < 0) return NotShown::Damaged;
    if (const char hidden = m_hidingRound[size_t(round)])
        return hidden & kHiddenAsPrinted ? NotShown::Hidden : NotShown::Lone;
    for (int i = first; i <= last; ++i) {
        const RowKey& r = m_rowKeys[size_t(i)];
        if (r.brokenBefore || r.badDate || (i > first && r.afterDashes)) return NotShown::Damaged;
    }
    if (size_t(last) + 1 < m_rows.size()) {
        const RowKey& next = m_rowKeys[size_t(last) + 1];
        if (next.brokenBefore) return NotShown::Damaged;
        if (!next.afterDashes && m_rows[size_t(last) + 1].number == m_rows[size_t(last)].number + 1)
            return NotShown::No;
    }
    const bool endVouched =
        m_needsProof && m_sameTable && m_unitSorted[size_t(m_unitOfReadingTime[size_t(round)])];
    return endVouched ? NotShown::No : NotShown::AtEnd;
}

bool VdataConverter::Vouched(const Reading& reading) const {
    // A profile numbered 0 is none; a reading without a moisture row has no
    // date of its own and gets no line; nor does one the table does not
    // vouch for, nor one still being collected at the end.
    return reading.ended && reading.profile != 0 && reading.moisture && !reading.spoiled &&
           !reading.damaged && !reading.flagged && !reading.twoValues && !reading.unconfirmed &&
           !m_profilesLeftOut.contains(reading.profile);
}

unsigned VdataConverter::SlotsOf(const Reading& reading) const {
    // The slots its rows name (GroupReadings); a moisture row without a
    // channel number takes the first free slot.
    unsigned filled = reading.filled;
    int unnumbered = reading.unnumbered;
    for (int slot = 0; slot < 6 && unnumbered > 0; ++slot)
        if (!(filled & (1u << slot))) {
            filled |= 1u << slot;
            --unnumbered;
        }
    return filled;
}

void VdataConverter::ShortOfMovedAddresses(unsigned* filled) const {
    // A reading not vouched for has no slots here; a row whose address may
    // have come damaged hides the rounds beside it.
    std::vector<char> moved(m_rows.size(), 0);
    for (int i : m_movedAddress) moved[size_t(i)] = 1;
    for (size_t k = 0; k < m_readings.size(); ++k) {
        const Reading& reading = m_readings[k];
        if (filled[k] == 0 || !m_hidingRound[size_t(reading.time)]) continue;
        unsigned onlyMoved = 0, sure = 0;
        for (int m = reading.from; m < reading.to; ++m) {
            const int i = m_members[size_t(m)];
            const Sensor& s = m_rows[size_t(i)].sensor;
            unsigned bit = 0;
            if (s.moisture && s.slot >= 0)
                bit = 1u << s.slot;
            else if (s.temperature && s.group == reading.group && s.slot >= 0)
                bit = 1u << (s.slot + 8);
            (moved[size_t(i)] ? onlyMoved : sure) |= bit;
        }
        filled[k] &= ~(onlyMoved & ~sure);
    }
}

void VdataConverter::JudgeSensorPlaces() {
    // A slot is 0 only where the unit has no sensor. A reading's sensors are
    // shown by a round the table gives whole, where no row can have been
    // lost unseen; a reading short of a sensor elsewhere (at the end of its
    // run, whose last rows can go without a trace, and whose other rounds
    // lost the same sensor's rows in gaps) may have lost it on the line, and
    // so may one beside a row converted as printed that fills no sensor's
    // place, wherever its probe was shown.
    std::vector<unsigned> filled(m_readings.size(), 0);
    // What a round shows depends on the rows it spans only, told by the
    // first of them (the rounds of a unit sorted by sensor all span the
    // unit's rows, which are looked at once), and on a row that hides a
    // sensor in it.
    std::vector<signed char> spanFrom(m_rows.size(), -1);
    const auto notShown = [&](int round) {
        if (const char hidden = m_hidingRound[size_t(round)])
            return hidden & kHiddenAsPrinted ? NotShown::Hidden : NotShown::Lone;
        const int first = m_roundRows[size_t(round)].first;
        if (first < 0) return NotShown::Damaged;
        signed char& span = spanFrom[size_t(first)];
        if (span < 0) span = static_cast<signed char>(RoundNotShown(round));
        return static_cast<NotShown>(span);
    };
    QHash<qint64, unsigned> shown;
    QSet<qint64> twoShown;  // profiles shown with two sets of sensors: none is known
    // Why a profile's rounds did not show it, the one a dump mends least
    // first: a row converted as printed that hides a sensor, the one row of
    // a unit beside them, damage on the line, the end of the run.
    QHash<qint64, NotShown> whyNot;
    const auto rank = [](NotShown why) {
        return why == NotShown::Hidden    ? 4
               : why == NotShown::Lone    ? 3
               : why == NotShown::Damaged ? 2
                                          : 1;
    };
    for (size_t k = 0; k < m_readings.size(); ++k) {
        const Reading& reading = m_readings[k];
        if (!Vouched(reading)) continue;
        filled[k] = SlotsOf(reading);
        if (const NotShown why = notShown(reading.time); why != NotShown::No) {
            NotShown& worst = whyNot[reading.profile];
            if (worst == NotShown::No || rank(why) > rank(worst)) worst = why;
            continue;
        }
        // A reading's slots are never none (it has a moisture row): 0 is a
        // profile not shown yet.
        unsigned& places = shown[reading.profile];
        if (places != 0 && places != filled[k]) twoShown.insert(reading.profile);
        places = filled[k];
    }
    // Nor does such a row whose address may have come damaged show a place
    // of its own reading: a reading whose place only such a row fills is
    // short of it (its value may be another sensor's).
    if (!m_movedAddress.empty()) ShortOfMovedAddresses(filled.data());
    for (size_t k = 0; k < m_readings.size(); ++k) {
        Reading& reading = m_readings[k];
        if (filled[k] == kAllSlots || !Vouched(reading)) continue;
        const char hidden = m_hidingRound[size_t(reading.time)];
        if (!hidden) {
            const auto at = shown.constFind(reading.profile);
            if (!twoShown.contains(reading.profile) && at != shown.constEnd() && *at == filled[k])
                continue;
            if (at == shown.constEnd() && m_repeats &&
                m_repeats->sensorsOf(reading.profile) == filled[k])
                continue;
        }
        reading.heldBack = true;
        QStringList places;
        for (int slot = 0; slot < 6; ++slot)
            if (!(filled[k] & (1u << slot))) places << LoadText(2022).arg(slot + 1);
        for (int slot = 0; slot < 6; ++slot)
            if (!(filled[k] & (1u << (slot + 8)))) places << LoadText(2023).arg(slot + 1);
        const NotShown why = !hidden                     ? whyNot.value(reading.profile)
                             : hidden & kHiddenAsPrinted ? NotShown::Hidden
                                                         : NotShown::Lone;
        const QString when = QString::fromLatin1(LineDateTimeText(reading.lineTime));
        if (why == NotShown::Hidden) {
            // No dump that gives the rows beside it the same stores it: the
            // farmer writes its values down, and those of the rows that may
            // stand for what it lacks, as they came.
            m_heldBack[HiddenAsPrinted]
                << HiddenReadingText(reading, places.join(QStringLiteral(", ")));
        } else if (why == NotShown::Lone) {
            m_heldBack[BesideLoneUnit] << LoadText(2076).arg(
                QString::number(reading.profile), when,
                QString::number(m_rows[size_t(m_members[size_t(reading.from)])].number));
        } else {
            m_heldBack[why == NotShown::Damaged ? DamageBeside : AfterNextReading]
                << LoadText(2063).arg(QString::number(reading.profile), when,
                                      places.join(QStringLiteral(", ")));
        }
    }
    // The rows that hold readings back, as they were named with them.
    std::sort(m_namedHiders.begin(), m_namedHiders.end());
    m_namedHiders.erase(std::unique(m_namedHiders.begin(), m_namedHiders.end()),
                        m_namedHiders.end());
    // What a round shown whole gave is known for the dumps after this one.
    if (m_repeats)
        for (auto at = shown.constBegin(); at != shown.constEnd(); ++at)
            if (!twoShown.contains(at.key())) m_repeats->learnSensors(at.key(), at.value());
}

// ---- 4. writing what it vouches for -------------------------------------------------

// Where a dump may have lost a reading read first in its minute: readings
// it does not write, and rows lost, broken or damaged on the line. Each
// lies before a row of the table (position: the index of that row), and a
// reading of it would carry a minute from first to last, or, where the
// unit's clock was set back across it, any minute from first on or up to
// last.
struct VdataConverter::FirstReadingDoubt {
    qint64 profile = 0;  // a reading's; 0: rows lost, any profile's
    int lostRows = 0;    // rows lost: how many (a reading of more cannot be among them)
    int position = 0;
    qint64 first = 0, last = 0;  // minutes
    bool setBack = false;
    bool holds(qint64 minute) const {
        return setBack ? minute >= first || minute <= last : minute >= first && minute <= last;
    }
};

std::vector<VdataConverter::FirstReadingDoubt> VdataConverter::FirstReadingDoubts(
    const std::vector<Reading*>& written) const {
    constexpr qint64 kEarliest = std::numeric_limits<qint64>::min();
    constexpr qint64 kLatest = std::numeric_limits<qint64>::max();
    const int rows = int(m_rows.size());
    // Rows whose date and time tell when the rows beside them were read: a
    // row judged damaged may carry another time than the one it was read at.
    std::vector<char> doubted(size_t(rows), 0);
    for (int i : m_damagedRows) doubted[size_t(i)] = 1;
    const auto minuteOf = [&](int i) {
        return m_secondsOfTime[size_t(m_rowKeys[size_t(i)].stamp)] / 60;
    };
    const auto trusted = [&](int i) {
        return !doubted[size_t(i)] && m_rowKeys[size_t(i)].stamp >= 0;
    };
    // The minutes of what lies between rows from and to (exclusive), as the
    // trusted rows either side of it bound them.
    const auto between = [&](int from, int to, FirstReadingDoubt& d) {
        while (from >= 0 && !trusted(from)) --from;
        while (to < rows && !trusted(to)) ++to;
        d.first = from >= 0 ? minuteOf(from) : kEarliest;
        d.last = to < rows ? minuteOf(to) : kLatest;
        d.setBack = d.first > d.last;
    };
    std::vector<FirstReadingDoubt> doubts;
    // Readings not written: of their own minute where their rows show it
    // surely (their last moisture row came whole and gives it, no row after
    // it came damaged but as a temperature's, and they have every moisture
    // place their probe has elsewhere in the table), else of any minute the
    // rows around them allow.
    std::vector<char> isWritten(m_readings.size(), 0);
    for (const Reading* reading : written) isWritten[size_t(reading - m_readings.data())] = 1;
    std::unordered_map<qint64, unsigned> moistureOf;  // each probe's moisture places
    for (const Reading& reading : m_readings)
        moistureOf[reading.profile] |= SlotsOf(reading) & 0x3fu;
    for (size_t k = 0; k < m_readings.size(); ++k) {
        const Reading& reading = m_readings[k];
        if (isWritten[k] || reading.profile == 0 || reading.from == reading.to) continue;
        FirstReadingDoubt d;
        d.profile = reading.profile;
        const int firstRow = m_members[size_t(reading.from)];
        const int lastRow = m_members[size_t(reading.to - 1)];
        d.position = firstRow + 1;
        // Its last moisture row, and whether a row that may have been one
        // came damaged after it.
        int lastMoisture = -1;
        bool doubtAfter = false;
        for (int m = reading.from; m < reading.to; ++m) {
            const int i = m_members[size_t(m)];
            const Sensor& s = m_rows[size_t(i)].sensor;
            if (s.moisture) {
                lastMoisture = i;
                doubtAfter = doubted[size_t(i)];
            } else if (!s.temperature && doubted[size_t(i)]) {
                doubtAfter = true;
            }
        }
        const bool sure = reading.lineTime >= 0 && !reading.twoValues && lastMoisture >= 0 &&
                          !doubtAfter && m_rows[size_t(lastMoisture)].time == reading.lineTime &&
                          (SlotsOf(reading) & 0x3fu) == moistureOf[reading.profile];
        if (sure) {
            d.first = d.last = m_secondsOfTime[size_t(reading.lineTime)] / 60;
        } else {
            between(firstRow - 1, lastRow + 1, d);
        }
        doubts.push_back(d);
    }
    // Rows lost or broken on the line (as many as the row numbers skip, or
    // as many lines as came broken; a run begun anew tells none) and rows
    // judged damaged (their address may name another probe than their own),
    // together where they follow each other: such a stretch may have held a
    // whole reading of a probe with no more rows than it, of any minute (the
    // unit's clock may have been set back within it, and the rows either
    // side show no step back).
    constexpr qint64 kAll = std::numeric_limits<int>::max();
    FirstReadingDoubt stretch;
    stretch.first = kEarliest;
    stretch.last = kLatest;
    qint64 lostRows = 0;
    auto broken = m_brokenLines.cbegin();
    for (int i = 0; i < rows; ++i) {
        if (m_rowKeys[size_t(i)].brokenBefore) {
            const qint64 number = m_rows[size_t(i)].number;
            const qint64 before = i > 0 ? m_rows[size_t(i - 1)].number : -1;
            qint64 lines = 0;
            for (; broken != m_brokenLines.cend() && *broken <= i; ++broken) lines += *broken == i;
            lostRows += std::max(before < number ? number - before - 1 : kAll, lines);
        }
        if (doubted[size_t(i)]) {
            ++lostRows;
            continue;
        }
        if (lostRows == 0) continue;
        stretch.position = i;
        stretch.lostRows = int(std::min(lostRows, kAll));
        doubts.push_back(stretch);
        lostRows = 0;
    }
    return doubts;
}

void VdataConverter::HoldBackMinutesFirstLost(const LinesAt& linesAt,
                                              const std::vector<Reading*>& lines) {
    const std::vector<FirstReadingDoubt> doubts = FirstReadingDoubts(lines);
    if (doubts.empty()) return;
    std::unordered_map<qint64, int> fewestRows;  // the fewest rows of a reading of each profile
    for (const Reading* reading : lines) {
        const auto [at, added] =
            fewestRows.try_emplace(reading->profile, reading->to - reading->from);
        if (!added) at->second = std::min(at->second, reading->to - reading->from);
    }
    const auto firstMayBeLost = [&](qint64 profile, qint64 minute, const Reading& first) {
        const int row = m_members[size_t(first.from)];
        for (const FirstReadingDoubt& d : doubts) {
            if (d.position > row || !d.holds(minute)) continue;
            if (d.profile == profile || (d.profile == 0 && d.lostRows >= fewestRows[profile]))
                return true;
        }
        return false;
    };
    for (size_t a = 0, b = 0; a < linesAt.size(); a = b) {
        const auto [profile, minute, first] = linesAt[a];
        b = a + 1;
        while (b < linesAt.size() && std::get<0>(linesAt[b]) == profile &&
               std::get<1>(linesAt[b]) == minute)
            ++b;
        if (!firstMayBeLost(profile, minute, *first)) continue;
        for (size_t k = a; k < b; ++k) {
            Reading* reading = std::get<2>(linesAt[k]);
            // Named once: one held back for a sensor it lacks is named so.
            if (std::exchange(reading->heldBack, true)) continue;
            m_heldBack[FirstMayBeLost]
                << LoadText(2076)
                       .arg(profile)
                       .arg(QString::fromLatin1(LineDateTimeText(reading->lineTime)))
                       .arg(m_rows[size_t(m_members[size_t(reading->from)])].number);
        }
    }
}

void VdataConverter::WriteReadings() {
    // The readings ended before an error that stopped the reading of the
    // table are written; an error in writing stops it.
    std::vector<Reading*> lines;
    LinesAt linesAt;  // profile, minute, line
    for (Reading& reading : m_readings) {
        if (!Vouched(reading)) continue;
        lines.push_back(&reading);
        linesAt.emplace_back(reading.profile, m_secondsOfTime[size_t(reading.lineTime)] / 60,
                             &reading);
    }
    m_writtenLines.reserve(qsizetype(lines.size()));
    // Two readings of one profile in one minute (a clock set back, rounds
    // less than a minute apart) would give two lines of one date and time,
    // and the season holds one: the one read first is written, and the
    // others are named with their values, which no dump can store. Sorted,
    // the lines of one profile and minute stand together, in table order.
    std::sort(linesAt.begin(), linesAt.end());
    // Only where the table shows the one read first: a dump that may have
    // lost it writes no reading of that minute, lest one read later stand
    // in for it. A table with no loss and every reading written has no such
    // doubt.
    if (lines.size() < m_readings.size() || m_brokenRows > 0)
        HoldBackMinutesFirstLost(linesAt, lines);
    for (size_t a = 0, b = 0; a < linesAt.size(); a = b) {
        const auto [profile, minute, first] = linesAt[a];
        b = a + 1;
        while (b < linesAt.size() && std::get<0>(linesAt[b]) == profile &&
               std::get<1>(linesAt[b]) == minute)
            ++b;
        for (size_t k = a + 1; k < b; ++k) {
            Reading* reading = std::get<2>(linesAt[k]);
            // Named once: one held back for a sensor it lacks, or for a
            // first reading of its minute the dump may have lost, is named
            // so.
            if (std::exchange(reading->heldBack, true)) continue;
            m_heldBack[SameMinute] << LoadText(2062).arg(
                QString::number(profile), QString::fromLatin1(LineDateTimeText(reading->lineTime)),
                RowsText(*reading), ValuesText(*reading));
        }
    }
    for (Reading* reading : lines) {
        if (!reading->heldBack) {
            if (!WriteProfileLine(*reading)) return;
            reading->written = true;
            continue;
        }
        // Held back whole, its values are still the unit's: one that is no
        // number stops the conversion as it would in a line written.
        for (int m = reading->from; m < reading->to; ++m) {
            const Row& r = m_rows[size_t(m_members[size_t(m)])];
            qint64 raw = 0;
            if ((r.sensor.moisture || r.sensor.temperature) && !ParseHexValue(r.f[5], raw)) {
                fail(QStringLiteral("A value is not a hexadecimal number"));
                return;
            }
        }
    }
}

QString VdataConverter::heldBackText() const {
    if (!heldBackAny()) return QString();
    // What the dump did not write: each reason's readings, then why and the
    // way on that works for them.
    constexpr qsizetype kNamed = 10;
    QStringList lone;
    for (const auto& [row, unit] : m_loneRows)
        lone << LoadText(2103).arg(QString::number(row), unit);
    const QList<qint64>& hiders = m_namedHiders.isEmpty() ? m_hidingRows : m_namedHiders;
    const QString why[HeldBackWays] = {
        LoadText(2066),
        LoadText(2067),
        LoadText(2070),
        LoadText(hiders.size() == 1 ? 2108 : 2071).arg(RowNumbersText(hiders)),
        LoadText(2077),
        m_loneRows.size() == 1
            ? LoadText(2109).arg(QString::number(m_loneRows[0].first), m_loneRows[0].second)
            : LoadText(2102).arg(lone.join(QStringLiteral(", ")))};
    QStringList parts;
    for (int way = 0; way < HeldBackWays; ++way) {
        const QStringList& lines = m_heldBack[size_t(way)];
        if (lines.isEmpty()) continue;
        QString list = lines.mid(0, kNamed).join(QLatin1Char('\n'));
        if (lines.size() > kNamed)
            list += QLatin1Char('\n') + LoadText(2035).arg(lines.size() - kNamed);
        parts << list + QLatin1Char('\n') + why[way];
    }
    return LoadText(2061).arg(parts.join(QStringLiteral("\n\n"))) + QStringLiteral("\n\n") +
           LoadText(2068);
}

QString VdataConverter::heldBackList(int heading) const {
    if (!heldBackAny()) return QString();
    QStringList parts;
    for (const QStringList& lines : m_heldBack)
        if (!lines.isEmpty()) parts << lines.join(QLatin1Char('\n'));
    return LoadText(heading).arg(parts.join(QStringLiteral("\n\n")));
}

QString VdataConverter::heldBackDetails() const {
    return heldBackList(2061);
}

QString VdataConverter::heldBackClearDetails() const {
    return heldBackList(2105);
}

QString VdataConverter::heldBackClearText() const {
    if (!heldBackAny()) return QString();
    const int ways[HeldBackWays] = {2072, 2073, 2074, 2075, 2078, 2104};
    QString text = LoadText(2064);
    for (int way = 0; way < HeldBackWays; ++way)
        if (!m_heldBack[size_t(way)].isEmpty()) text += QLatin1Char(' ') + LoadText(ways[way]);
    return text;
}

QString VdataConverter::secondDumpText() const {
    if (m_unconfirmed == 0 && m_endUnconfirmed) {
        const auto textOf = [](qint64 seconds) {
            const QDateTime at(QDate::fromJulianDay(seconds / 86400),
                               QTime(0, 0).addSecs(int(seconds % 86400)));
            return at.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        };
        if (!m_unitClock.isValid()) return LoadText(2085).arg(m_lines);
        const auto secondsOf = [](const QDateTime& at) {
            return at.date().toJulianDay() * 86400 + at.time().msecsSinceStartOfDay() / 1000;
        };
        const qint64 clock = secondsOf(m_unitClock);
        // Set back since: the clock as it read when the print ended.
        if (m_endAfterClock)
            return LoadText(2003).arg(m_lines).arg(textOf(secondsOf(m_unitClockAtEnd)),
                                                   textOf(m_lastRoundSeconds));
        return LoadText(2060)
            .arg(m_lines)
            .arg(textOf(clock), textOf(m_lastRoundSeconds))
            .arg((m_roundInterval + 59) / 60);
    }
    // Its rows not given again, and no clock to place its end either.
    if (m_endUnconfirmed && !m_unitClock.isValid()) return LoadText(2087).arg(m_lines);
    return LoadText(m_oneTime ? 2031 : m_endOfOneSensor ? 2005 : 2032).arg(m_lines);
}

bool VdataConverter::ValuesOf(const Reading& reading, tilm::Reading& line, unsigned& moistTaken,
                              unsigned& tempTaken) {
    moistTaken = tempTaken = 0;
    QList<const Row*> unnumbered;  // moisture rows without a channel number
    for (int m = reading.from; m < reading.to; ++m) {
        const Row& r = m_rows[size_t(m_members[size_t(m)])];
        const Sensor& s = r.sensor;
        qint64 raw = 0;
        if (s.moisture) {
            // The value goes to the slot of its own sensor, so a row lost
            // never moves a later value into its place. A sensor that came
            // twice came with the same value.
            if (s.slot < 0) {
                unnumbered.append(&r);
                continue;
            }
            if (moistTaken & (1u << s.slot)) continue;
            if (!ParseHexValue(r.f[5], raw)) return false;
            line.depth[size_t(s.slot)] = MoistureOf(raw);
            moistTaken |= 1u << s.slot;
        } else if (s.temperature && s.group == reading.group && s.slot >= 0 &&
                   !(tempTaken & (1u << s.slot))) {
            if (!ParseHexValue(r.f[5], raw)) return false;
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
        if (!ParseHexValue(r->f[5], raw)) return false;
        line.depth[size_t(slot)] = MoistureOf(raw);
        moistTaken |= 1u << slot;
    }
    return true;
}

QString VdataConverter::ValuesText(const Reading& reading) {
    tilm::Reading line;
    unsigned moist = 0, temp = 0;
    if (!ValuesOf(reading, line, moist, temp)) return QString();
    QStringList values;
    // In the farmer's decimal form, as the readings window shows them.
    const auto number = [](double v) { return ToLocalDecimal(QVariant(v)); };
    for (int slot = 0; slot < 6; ++slot)
        if (moist & (1u << slot))
            values << LoadText(2069).arg(LoadText(2022).arg(slot + 1),
                                         number(line.depth[size_t(slot)]));
    for (int slot = 0; slot < 6; ++slot)
        if (temp & (1u << slot))
            values << LoadText(2069).arg(LoadText(2023).arg(slot + 1),
                                         number(line.temp[size_t(slot)]));
    return values.join(QStringLiteral(", "));
}

QString VdataConverter::RowsText(const Reading& reading) const {
    QList<qint64> rows;
    for (int m = reading.from; m < reading.to; ++m)
        rows << m_rows[size_t(m_members[size_t(m)])].number;
    std::sort(rows.begin(), rows.end());
    return RowNumbersText(rows);
}

QString VdataConverter::RowAsItCame(int i) const {
    const Row& r = m_rows[size_t(i)];
    const QByteArrayView kind = r.f[2];
    qint64 raw = 0;
    // A moisture count or a temperature as the readings window shows it;
    // any other value as printed.
    QString value = QString::fromLatin1(r.f[5]);
    if ((kind == "SM" || kind == "SSTP") && ParseHexValue(r.f[5], raw))
        value = ToLocalDecimal(QVariant(kind == "SM" ? MoistureOf(raw) : CelsiusOf(raw)));
    QStringList fields;
    for (int f = 1; f <= 4; ++f) fields << QString::fromLatin1(r.f[size_t(f)]);
    return LoadText(2107).arg(QString::number(r.number), fields.join(QLatin1Char(' ')), value);
}

QString VdataConverter::HiddenReadingText(const Reading& reading, const QString& places) {
    QString text = LoadText(2106).arg(QString::number(reading.profile),
                                      QString::fromLatin1(LineDateTimeText(reading.lineTime)),
                                      RowsText(reading), places, ValuesText(reading));
    // The rows converted as printed that hide its round; where it was held
    // back for another round of its probe that such rows hid, those of its
    // unit.
    std::vector<int> beside;
    for (const auto& [round, row] : m_hiders)
        if (round == reading.time) beside.push_back(row);
    const int unit = m_unitOfReadingTime[size_t(reading.time)];
    if (beside.empty())
        for (const auto& [round, row] : m_hiders)
            if (m_unitOfReadingTime[size_t(round)] == unit) beside.push_back(row);
    std::sort(beside.begin(), beside.end());
    beside.erase(std::unique(beside.begin(), beside.end()), beside.end());
    for (int row : beside) {
        text += QLatin1Char('\n') + RowAsItCame(row);
        m_namedHiders << m_rows[size_t(row)].number;
    }
    return text;
}

bool VdataConverter::WriteProfileLine(const Reading& reading) {
    tilm::Reading line;
    unsigned moistTaken = 0, tempTaken = 0;  // bit k: slot k holds its sensor's value
    if (!ValuesOf(reading, line, moistTaken, tempTaken)) {
        fail(QStringLiteral("A value is not a hexadecimal number"));
        return false;
    }
    // The date and time of its last moisture row, to the minute.
    const auto [dateText, timeText] = m_timeIds->pairOf(reading.lineTime);
    QTime time;
    ParseVdataDate(dateText, line.date);
    ParseVdataTime(timeText, time);
    line.time = QTime(time.hour(), time.minute());
    ProfileFile* f = fileFor(reading.profile);
    if (!f) {
        fail(LoadText(1797).arg(reading.profile));
        return false;
    }
    QByteArray text = FormatReadingsCsvLine(line, reading.profile, true);
    if (!f->append(text)) {
        fail(LoadText(1794).arg(f->fileName()));
        return false;
    }
    m_writtenLines.append({reading.profile, std::move(text), moistTaken, tempTaken});
    ++m_lines;
    return true;
}

void VdataConverter::finish() {
    // The piece still being collected is not ended: no dashed line closed
    // the table after it, so rows of it may be missing, whether the unit
    // went silent, broke off its table and showed its prompt, or a row
    // stopped the conversion. A line with its missing values as 0 would be
    // stored for good; the next whole dump gives it whole.
    GroupReadings();
    if (const int last = m_open; last >= 0) {
        // So may rows of its profile's other readings, unless they came in
        // time order, each whole before the next began: a reading in pieces,
        // or of one row so far, may be of rows printed sensor by sensor.
        const qint64 profile = m_pieces[size_t(last)].profile;
        bool inTimeOrder = !m_outOfOrder.contains(profile);
        for (const Reading& reading : m_readings)
            if (reading.profile == profile && reading.to - reading.from < 2) inTimeOrder = false;
        if (!inTimeOrder) m_profilesLeftOut.insert(profile);
    }
    JudgeTable();
    WriteReadings();
    NameRowsAsPrinted();
    closeFiles();
    m_rows.clear();
    m_rowKeys.clear();
    m_pieces.clear();
    m_readings.clear();
    m_members.clear();
    m_unitIds.clear();
    m_copies.clear();
    m_capture = {};
}

// ---- the conversion's state and files ------------------------------------------

VdataConverter::VdataConverter(QString dataFolder) : m_folder(std::move(dataFolder)) {
    reset();
}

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
    m_brokenSinceRow = false;
    m_brokenLines.clear();
    m_dashesSinceRow = false;
    m_collecting = false;
    m_collectingProfile = 0;
    m_lastAccepted = -1;
    m_error = false;
    m_errorText.clear();
    m_badDates = 0;
    m_lines = 0;
    m_written.clear();
    m_writtenLines.clear();
    m_asPrinted.clear();
    m_unvouched = 0;
    m_unconfirmed = 0;
    m_oneTime = false;
    m_needsProof = false;
    m_endOfOneSensor = false;
    m_endUnconfirmed = false;
    m_lastRoundSeconds = 0;
    m_roundInterval = 0;
    m_endAfterClock = false;
    m_missingRows.clear();
    for (QStringList& lines : m_heldBack) lines.clear();
    m_hidingRound.clear();
    m_hidingRows.clear();
    m_hiders.clear();
    m_namedHiders.clear();
    m_loneRows.clear();
    m_asPrintedText.clear();
    m_movedAddress.clear();
    m_shape = nullptr;
    m_placesKnown = false;
    m_undamagedPlaces.clear();
    m_damagedRows.clear();
    m_sameTable = false;
    m_capture = {};
    m_rows.clear();
    m_rowKeys.clear();
    m_pieces.clear();
    m_readings.clear();
    m_members.clear();
    m_copies.clear();
    m_open = -1;
    m_outOfOrder.clear();
    m_interleaved.clear();
    m_profilesLeftOut.clear();
    m_dateText.clear();
    m_timeText.clear();
    m_timeId = -1;
    m_secondsOfTime.clear();
    m_unitIds.clear();
    m_readingTimeCount = 0;
    m_unitOfReadingTime.clear();
    m_roundRows.clear();
    m_roundSeconds.clear();
    m_roundGap.clear();
    m_unitSorted.clear();
    // Sensors and times are numbered per table: the tables forget the last
    // one's.
    m_sensors = std::make_unique<SensorCache>();
    m_sensorIds = std::make_unique<PairIds>();
    m_timeIds = std::make_unique<PairIds>();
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

}  // namespace tilm
