#pragma once

// Converts the Ranch Systems unit's data table (the console's reply to
// "vdata", captured in a file) into readings files <profile>.CSV.
//
// The table has one row per sensor value. A unit's channels are grouped by
// six: moisture channels 1-6 with temperature channels 61-66 belong to the
// unit number itself, channels 7-12 with 67-72 to profile
// 5000 + 500a + 50b + 5c + 1 (a, b, c the unit number's last three digits),
// and so on. The six moistures and six temperatures of a profile are
// collected from consecutive rows, each value in the slot its channel names,
// and written as one readings line when the rows of another profile begin
// or at a dashed line; a profile still being collected when the capture
// ends is not written.
//
// A reading is one profile at one round of its unit: the rows the unit
// printed when it read its probes once. The table shows its rounds by its
// rows, never by their clock: in time order, a sensor that comes again
// begins the unit's next round (a unit with one sensor gives a round a
// row); sorted by sensor, each sensor's k-th row is of the unit's k-th
// round. A round may take minutes (a probe read after another, each row
// stamped with its own second), so a unit with one probe gives one line per
// round, and a unit that prints its rows sensor by sensor gives each
// reading whole; a round stamped before the one printed before it is the
// unit's clock set back, not an overlap. A reading's line carries the date
// and minute of its last moisture row; of two readings of one profile in
// one minute the season holds one: the one read first is written, the
// other named with its values. A dump that may have lost the one read
// first (a reading of that profile before it not written, rows lost or
// damaged before it) writes no reading of that minute: one read later never
// stands in for it.
//
// A reading is stored only from rows the table vouches for. The table is
// read whole before anything is written, and its own redundancy tells a
// row that came damaged on the line:
// - the rows are numbered one on from the other (a unit's run from 1, or
//   0), so a row lost or run into another shows as a gap or a line that is
//   no whole row;
// - the sensors (address and kind) repeat at each reading time, and a
//   profile has the same sensors at each of its reading times;
// - the values are as wide as the table's others and, where the columns
//   line up, start in the same column; a row ends where the table's rows of
//   its kind end.
// A reading with a row that breaks these (or beside such a row, when the
// row may be one of its own) is not written, and the table is not whole:
// the next whole dump stores it. A row judged damaged that comes again byte
// for byte the same in the next dump is the unit's own, not the line's: it
// is converted as the unit printed it (VdataRepeats). A row that is absent
// was not printed oddly: a reading missing a sensor its profile gives at
// another time is never written, whatever the dump before gave (its 0
// would be a value the unit never printed), and a probe with no row at a
// time its unit read its other probes lost that reading. A table of one
// reading time cannot show a row lost right before its closing line, nor
// can a table whose last rows are all the rows of their sensor (printed
// sensor by sensor): its readings are written when a second dump gives its
// rows the same, and closes as it did. A slot is left 0 only where the unit
// has no sensor: a reading short of one of its probe's twelve is written
// only when a round the table shows whole (no row lost in or around it, the
// run going on after it, or a table sorted by sensor given the same by a
// second dump) gives the probe with the same sensors, here or at an earlier
// dump of this run, and no row converted as printed that fills no sensor's
// place may stand for the sensor it lacks. A row converted as printed
// never makes a place: it stands for its own sensor only where a row that
// came undamaged shows that place of its probe, in this dump or an earlier
// one. The unit's clock says where its table should end, for every table:
// one whose last round is older than the clock when the dump was asked by
// more than its own interval between rounds, or later than the clock when
// its print ended (set back since), may have lost its end, and so may any
// table when the clock could not be read: it gets no clear before a second
// dump gives it the same capture (inside the table every line as it came).
// A unit dumped while it reads seldom prints the same table twice: a later
// dump that holds a table's rows as the unit printed them, with only the
// rounds it read since added where it adds them, gives its rows the same.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTime>
#include <array>
#include <deque>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

class QFile;

namespace tilm {

struct Reading;

namespace vdatascan {
class PairIds;
class SensorCache;
}  // namespace vdatascan

// The rows a dump judged damaged, as they came (number and all): a row
// judged damaged in the next dump that is one of them is the unit's own.
// A table that cannot vouch for its own end (one reading time, one sensor
// shown, rows sorted by sensor) is the unit's own only as a whole: the
// dump before gave the same rows, no more and no fewer (its digest), or
// this one holds the dump before's rows as printed with only the rounds
// the unit read since added, where it adds them (VdataRepeats::printedRows).
// One readings line a conversion wrote: the profile's file it went to, the
// line as written (without its CR LF), and the slots that hold a value the
// unit printed (bit k: moisture or temperature k + 1); the others are 0
// because the unit printed nothing for them.
struct VdataWrittenLine {
    qint64 profile = 0;
    QByteArray line;
    unsigned moistureSlots = 0;
    unsigned temperatureSlots = 0;
};

class VdataRepeats {
  public:
    bool contains(QByteArrayView row) const;
    // The dump before gave the same rows (table: their digest), and ended
    // where this one does: where the unit's clock doubted the end of either
    // (doubted), only the same capture vouches for it. Where it doubts this
    // one's end but did not doubt the same table at the dump before, the
    // clock ran on past rounds the unit was reading then: the rounds it read
    // since may be lost whole at this table's end, and nothing vouches.
    bool sameTable(const QByteArray& table, const QByteArray& capture = {},
                   bool doubted = false) const {
        if (table.isEmpty() || table != m_table) return false;
        if (!doubted && !m_doubted) return true;
        return (!doubted || m_doubted) && !capture.isEmpty() && capture == m_capture;
    }
    // rows: judged damaged, kept as they came; rowHashes: the other rows of
    // a table that needed a second dump, kept by their hashes (RowHash).
    void replace(QSet<QByteArray> rows, QByteArray table = {}, QByteArray capture = {},
                 bool doubted = false, QSet<quint64> rowHashes = {}) {
        m_rows = std::move(rows);
        m_rowHashes = std::move(rowHashes);
        m_table = std::move(table);
        m_capture = std::move(capture);
        m_doubted = doubted;
        m_printed.clear();
        m_printedDigest.clear();
    }
    // The rows of a closed table that needed a second dump and whose end
    // the unit's clock did not doubt, each as the unit printed it but for
    // its row number (PrintedHash), in the order of the table, and the
    // digest of them all: a later dump that holds them, with the rounds
    // the unit read since added where it adds them, vouches for them. None
    // otherwise.
    void keepPrinted(std::vector<quint64> rows, QByteArray digest) {
        m_printed = std::move(rows);
        m_printedDigest = std::move(digest);
    }
    const std::vector<quint64>& printedRows() const { return m_printed; }
    const QByteArray& printedDigest() const { return m_printedDigest; }
    // The sensors of a probe as a round the table showed whole gave them
    // (bits 0-5: moisture slots, 8-13: temperature slots), learned at any
    // dump of this run; 0 when none did.
    unsigned sensorsOf(qint64 profile) const { return m_sensors.value(profile); }
    void learnSensors(qint64 profile, unsigned places) { m_sensors.insert(profile, places); }
    void clear() {
        m_rows.clear();
        m_rowHashes.clear();
        m_table.clear();
        m_capture.clear();
        m_doubted = false;
        m_printed.clear();
        m_printedDigest.clear();
        m_sensors.clear();
    }
    // A row's hash as kept, number and all; and as printed, its number
    // left out.
    static quint64 RowHash(QByteArrayView row);
    static quint64 PrintedHash(QByteArrayView rowAfterNumber);

  private:
    QSet<QByteArray> m_rows;
    QSet<quint64> m_rowHashes;
    QByteArray m_table;
    QByteArray m_capture;
    bool m_doubted = false;
    std::vector<quint64> m_printed;
    QByteArray m_printedDigest;
    QHash<qint64, unsigned> m_sensors;
};

// The rows the last dump of this run judged damaged, for every window: the
// farmer may close the window and dump again.
VdataRepeats& RanchRunRepeats();

class VdataConverter {
  public:
    // Readings files are appended to in dataFolder.
    explicit VdataConverter(QString dataFolder);
    ~VdataConverter();

    // The rows judged damaged by the dump before (read), replaced by this
    // conversion's (written). None: no row is taken as the unit's own.
    void useRepeats(VdataRepeats* repeats) { m_repeats = repeats; }

    // Converts the whole capture. Returns false when it stopped on an error
    // (errorFlag()); lines written before stay in their files.
    bool ConvertVdataFile(const QString& capturePath);
    // How a capture ends: with the console's prompt (the reply is complete,
    // whether or not its table is), or cut off part way (the unit went
    // silent, so the table is never whole).
    enum class CaptureEnd { Prompt, CutOff };
    // The same for a capture already in memory.
    bool ConvertVdataText(QByteArrayView capture, CaptureEnd end = CaptureEnd::Prompt);
    // A line in the table that is only typed (the unit's late echo of a line
    // typed, such as its password) is not a row of it.
    void IgnoreEcho(const QByteArray& typed);

    bool errorFlag() const { return m_error; }
    // Why the conversion stopped, for the log; empty when it did not.
    QString errorText() const { return m_errorText; }
    // Rows whose date or time was not one of the unit's forms, or not one a
    // readings line carries: skipped, and counted here.
    int badDateRows() const { return m_badDates; }
    // Readings lines written by the last conversion, and their profiles.
    int linesWritten() const { return m_lines; }
    QSet<qint64> writtenProfiles() const { return m_written; }
    // Every line the last conversion wrote, in the order written.
    const QList<VdataWrittenLine>& writtenLines() const { return m_writtenLines; }
    // The unit's clock at the dump (its date and time as the unit gave it,
    // moved on by the time since it was read): when the dump was asked
    // (atAsk), and when its print ended (atEnd; none: as at atAsk). A table
    // whose last round is older than atAsk by more than the table's
    // interval between rounds and its longest round, or later than atEnd,
    // may have lost its end; one that ends between them (a unit that prints
    // the rounds it reads while it prints) is not doubted. None: the clock
    // could not be read, and every table's end is doubted.
    void setUnitClock(const QDateTime& atAsk, const QDateTime& atEnd = QDateTime()) {
        m_unitClock = atAsk;
        m_unitClockAtEnd = atEnd.isValid() ? atEnd : atAsk;
    }

    // Every row of the table arrived and the table vouches for each: closed
    // by a dashed line, no row lost, broken or odd, no error, not cut off.
    // Rows came, or the table was closed right after its header.
    bool arrivedWhole() const { return closedTable() && m_unvouched == 0; }
    // The capture held the whole table and every reading of it was written:
    // nothing waits for a second dump, nothing was held back.
    bool wholeTable() const {
        return arrivedWhole() && m_unconfirmed == 0 && !m_endUnconfirmed && !heldBackAny();
    }
    // The table came whole as far as one dump can tell, but holds one
    // reading time, or ends with all the rows of a sensor (its readings wait
    // for a second dump that gives its rows byte for byte the same, or holds
    // them with rounds added), or ends where the unit's clock doubts its end,
    // or the clock could not be read (its readings are written; the clear
    // waits for that second dump).
    bool awaitsSecondDump() const {
        return arrivedWhole() && (m_unconfirmed > 0 || m_endUnconfirmed);
    }
    // What the farmer is told of a table that awaits its second dump: why,
    // how many lines were written, and that the next identical dump
    // vouches for it.
    QString secondDumpText() const;
    // The table cannot show by itself that no row was lost before its
    // closing line (it holds one reading time, or its last rows are all the
    // rows of their sensor): only a second dump that gives its rows the same
    // vouches for it, whatever this one's verdict.
    bool needsSecondDump() const { return m_needsProof; }
    // The clock doubts the table's end because the table ends after it (the
    // clock was set back since its last readings).
    bool endAfterUnitClock() const { return m_endAfterClock; }
    // The table's end is doubted because no clock was given: the unit's
    // clock could not be read.
    bool unitClockUnread() const { return m_endUnconfirmed && !m_unitClock.isValid(); }
    // Readings the table holds whole that were not written, and why, for
    // the farmer, each reason with the way on that works for it: a reading
    // of a profile in a minute that has one already (the season holds one
    // per minute: the one read first is written; no dump stores the others,
    // named with their values), and readings short of a sensor that no
    // round shown whole gives the probe without (a dump after the unit's
    // next reading stores them, or one without the damage beside them, or,
    // beside a row converted as printed that names no sensor, a dump that
    // brings that row whole). Empty when none.
    QString heldBackText() const;
    // Every one of them, values and all, where heldBackText() names the
    // first few of each reason: for the farmer to write down.
    QString heldBackDetails() const;
    // What the import says of them when it offers no clear: the way on of
    // each reason. Empty when none.
    QString heldBackClearText() const;
    // The capture holds a dashed line: the unit began to print a table.
    bool tableBegan() const { return m_dashedLines > 0; }
    // A whole table without a row: the unit holds no readings.
    bool emptyTable() const { return wholeTable() && !m_rowsCame; }
    // Rows judged damaged that came byte for byte the same in the dump
    // before: converted as the unit printed them. Their row numbers.
    QList<qint64> rowsAsPrinted() const { return m_asPrinted; }
    // Rows and readings the table did not vouch for: left out.
    int unvouched() const { return m_unvouched; }
    // Readings left out for lack of a row the unit gives elsewhere (a
    // sensor its profile gives at other times, or the whole probe at a time
    // its unit read its other probes) that this dump and the one before both
    // lack: dumping again does not help when the unit did not record it. The
    // farmer's text naming them, empty when none.
    QString missingRowsText() const { return m_missingRows; }

  private:
    class ProfileFile;
    struct Row;
    struct RowKey;
    struct Piece;
    struct Reading;
    struct Judgement;
    struct TableShape;
    enum class Damage { None, Odd, AtOneTime };

    // Closed by a dashed line after rows (or right after its header), with
    // every row whole, no error, and not cut off.
    bool closedTable() const {
        return !m_error && !m_cutOff && m_dashedLines >= 2 && !m_rowsSinceDashes &&
               (m_rowsCame || m_emptyClosed) && m_brokenRows == 0;
    }

    // Reading the table: every line of the capture in turn.
    bool convert(QByteArrayView capture);
    // terminated: the line ended with its LF (the capture's last line may
    // not).
    void ConvertLine(QByteArrayView line, bool terminated);
    void DashedLine(QByteArrayView line);
    void TableLine(QByteArrayView line, bool terminated);
    bool IsEcho(QByteArrayView line) const;
    void BrokenRow();
    // A whole row: its sensor, its date and time, and what came before it.
    void ConvertVdataRow(QByteArrayView line, const std::array<QByteArrayView, 6>& fields,
                         qint64 number);
    int TimeOf(QByteArrayView date, QByteArrayView time);
    // A numbered date and time as a readings line carries it.
    QByteArray LineDateTimeText(int time) const;
    // The rounds of each unit, the pieces of the rows and the readings the
    // pieces make.
    std::vector<int> NumberRounds();
    void MakePieces(const std::vector<int>& roundOf);
    void GroupReadings();
    // Judging it: which rows and readings the table vouches for.
    void JudgeTable();
    TableShape ShapeOfTable() const;
    Damage RowCameDamaged(const TableShape& shape, int row) const;
    bool EndCanGoUnseen(const TableShape& shape);
    bool StandsForItsOwnPlace(int row);
    // The places of a probe (bits 0-5: moisture slots, 8-13: temperature
    // slots) that a row which came undamaged fills, in this table or at an
    // earlier dump of the run.
    unsigned PlacesShownUndamaged(qint64 profile);
    void HideRoundsBeside(int row);
    bool EndBeforeUnitClock();
    // The table holds the rows of the dump before as the unit printed them
    // (printed: this table's, as PrintedHash gives them), in their order,
    // with only rounds read since added, each where the unit adds them
    // (added: such a row).
    bool HoldsTheDumpBefore(const std::vector<quint64>& printed, std::vector<char>& added) const;
    void JudgeRows(Judgement& j);
    void JudgeReadings(Judgement& j);
    void JudgeSensorPlaces();
    // Takes out of each reading's slots (filled, reading by reading; bits
    // 0-5: moisture, 8-13: temperature) those only a row whose address may
    // have come damaged fills (m_movedAddress).
    void ShortOfMovedAddresses(unsigned* filled) const;
    // Why a round does not show its probes' sensors: none (it does), a row
    // converted as printed that fills no sensor's place, a line lost or
    // broken in or beside it, or the end of its run, where rows can go
    // without a trace (a table a second identical dump vouched for shows
    // the end of a unit sorted by sensor).
    enum class NotShown { No, Hidden, Damaged, AtEnd };
    NotShown RoundNotShown(int round) const;
    // The fewest rows a round of the unit has: two, or one for a unit with
    // one sensor.
    int RowsOfARound(int unit) const { return m_unitSensors[size_t(unit)] == 1 ? 1 : 2; }
    void LeaveOut(int reading);
    // The table vouches for the reading: whole, ended, every row of it as
    // the unit printed it.
    bool Vouched(const Reading& reading) const;
    // The slots a reading's rows fill (bits 0-5: moisture, 8-13:
    // temperature).
    unsigned SlotsOf(const Reading& reading) const;
    // Writing what it vouches for.
    struct FirstReadingDoubt;
    std::vector<FirstReadingDoubt> FirstReadingDoubts(const std::vector<Reading*>& written) const;
    // The readings to write, by profile and minute, in table order within
    // each: the minutes whose reading read first the dump may have lost are
    // held back whole.
    using LinesAt = std::vector<std::tuple<qint64, qint64, Reading*>>;
    void HoldBackMinutesFirstLost(const LinesAt& linesAt, const std::vector<Reading*>& lines);
    void WriteReadings();
    bool WriteProfileLine(const Reading& reading);
    // The values of a reading's rows, each in its sensor's place (bit k of
    // moistTaken, tempTaken: slot k holds one); false when one is no number.
    bool ValuesOf(const Reading& reading, tilm::Reading& line, unsigned& moistTaken,
                  unsigned& tempTaken);
    // Its values as the farmer writes them down.
    QString ValuesText(const Reading& reading);
    void finish();

    void reset();
    void fail(const QString& why);
    ProfileFile* fileFor(qint64 profile);
    void closeFiles();

    QString m_folder;
    VdataRepeats* m_repeats = nullptr;
    bool m_error = false;
    QString m_errorText;
    int m_badDates = 0;
    int m_lines = 0;
    QSet<qint64> m_written;
    QList<VdataWrittenLine> m_writtenLines;
    QList<qint64> m_asPrinted;
    int m_unvouched = 0;
    int m_unconfirmed = 0;          // rows of a table that needs a second dump, not given again
    bool m_oneTime = false;         // the table holds one reading time
    bool m_needsProof = false;      // needsSecondDump()
    bool m_endOfOneSensor = false;  // and its unit shows one sensor only
    // The table ends longer before the unit's clock than its interval, and
    // the dump before did not give it the same.
    bool m_endUnconfirmed = false;
    QDateTime m_unitClock, m_unitClockAtEnd;
    QByteArrayView m_capture;  // the capture being converted
    // Why the clear waits for a second dump of a table whose end the
    // clock doubts: its last round's date and time, and its interval.
    qint64 m_lastRoundSeconds = 0, m_roundInterval = 0;
    bool m_endAfterClock = false;  // it ends after the clock: set back since
    QString m_missingRows;
    // The farmer's lines naming readings held back (heldBackText()), by
    // why they were (HeldBack).
    enum HeldBack {
        SameMinute,
        AfterNextReading,
        DamageBeside,
        HiddenAsPrinted,
        FirstMayBeLost,
        HeldBackWays
    };
    std::array<QStringList, HeldBackWays> m_heldBack;
    bool heldBackAny() const {
        for (const QStringList& lines : m_heldBack)
            if (!lines.isEmpty()) return true;
        return false;
    }
    // Rows converted as printed that fill no sensor's place, by round: each
    // may stand for a sensor the round's readings lack.
    std::vector<char> m_hidingRound;
    QList<qint64> m_hidingRows;
    // Those of them whose value is out of the table's column (by their place
    // in the table): the bytes before it, their address among them, may not
    // be the ones the unit printed.
    std::vector<int> m_movedAddress;
    // The shape of the table being judged (JudgeRows), and the places of
    // each probe that undamaged rows of it fill (PlacesShownUndamaged), once
    // looked for.
    const TableShape* m_shape = nullptr;
    bool m_placesKnown = false;
    std::unordered_map<qint64, unsigned> m_undamagedPlaces;
    // Rows judged damaged and not taken as printed: the time they carry
    // may not be the one they were read at.
    std::vector<int> m_damagedRows;
    // The dump before gave the table the same and vouched for its end.
    bool m_sameTable = false;

    // Where the scan is in the capture.
    bool m_cutOff = false;   // the capture ends part way
    bool m_inTable = false;  // after the table's first dashed line
    int m_dashedLines = 0;
    bool m_rowsSinceDashes = false;  // a table row after the last dashed line
    bool m_textSinceDashes = false;  // any text after the last dashed line
    bool m_rowsCame = false;         // a whole row in the table
    bool m_emptyClosed = false;      // two dashed lines with nothing between, before any row
    // The number of the last whole row, -1 before the first: the next row
    // is numbered one on. A run is one unit's.
    qint64 m_lastRow = -1;
    // The last row's field count and value width.
    int m_lastRowFields = 0;
    qsizetype m_lastRowWidth = 0;
    QByteArrayView m_runUnit;
    // Lines of the table that are not whole rows, and gaps in the row
    // numbers: rows lost or broken on the line.
    int m_brokenRows = 0;
    // For each line lost or broken, the whole row read after it (its place
    // in the table).
    std::vector<int> m_brokenLines;
    // A broken row right before the row read next: it may have been a row
    // of the reading that row begins.
    bool m_afterBrokenRow = false;
    // A broken row, and a dashed line, since the last whole row.
    bool m_brokenSinceRow = false;
    bool m_dashesSinceRow = false;
    // A piece is being collected: its profile and its last accepted row.
    bool m_collecting = false;
    qint64 m_collectingProfile = 0;
    int m_lastAccepted = -1;
    QList<QByteArray> m_echoes;

    // The table as read: its whole rows, the pieces they make, in order, and
    // the piece the table ends in without a dashed line (-1: none); the
    // readings of the pieces, and the rows of each reading, in table order.
    std::vector<Row> m_rows;
    std::vector<RowKey> m_rowKeys;  // what the passes over all rows read, row by row
    std::vector<Piece> m_pieces;
    int m_open = -1;
    std::vector<Reading> m_readings;
    std::vector<int> m_members;
    // Profiles not in time order (a reading of theirs came in pieces), those
    // of them whose pieces are of more than one time, and those none of
    // whose readings are written (a row beside them lost or damaged).
    QSet<qint64> m_outOfOrder, m_interleaved, m_profilesLeftOut;
    // The date and time texts of the last row read with them, and their
    // number (-1: not a date and time a readings line carries).
    QByteArray m_dateText, m_timeText;
    int m_timeId = -1;
    // For each date and time numbered: its seconds from an origin. The
    // units of the table, numbered as they come, and their rounds, numbered
    // unit after unit: the unit of each, its first and last row, and
    // whether the unit's rows come sorted by sensor.
    std::vector<qint64> m_secondsOfTime;
    QHash<QByteArrayView, int> m_unitIds;
    int m_readingTimeCount = 0;
    std::vector<int> m_unitOfReadingTime;
    std::vector<std::pair<int, int>> m_roundRows;
    std::vector<std::pair<qint64, qint64>> m_roundSeconds;
    std::vector<qint64> m_roundGap;  // the widest gap between its rows' dates and times
    std::vector<char> m_unitSorted;
    std::vector<int> m_unitSensors;  // how many sensors each unit has in the table
    // Lines with CRs inside, read into copies that live as long as the rows.
    std::deque<QByteArray> m_copies;

    // The readings files, open for the conversion.
    QHash<qint64, std::shared_ptr<ProfileFile>> m_files;
    QHash<QString, QString> m_present;  // the folder's files, lower case -> name
    bool m_listed = false;

    std::unique_ptr<vdatascan::SensorCache> m_sensors;
    std::unique_ptr<vdatascan::PairIds> m_sensorIds;
    std::unique_ptr<vdatascan::PairIds> m_timeIds;
};

// Row numbers as a farmer reads them: "5, 17-20".
QString RowNumbersText(const QList<qint64>& sorted);

// Value helpers, exposed for the tests. Both round to three decimals, an
// exact half to the even neighbour, computed on whole numbers.
// Hexadecimal moisture count / 10000.
double VdataMoisture(qint64 raw);
// Hexadecimal degrees Fahrenheit x 10000, as degrees Celsius.
double VdataTemperature(qint64 raw);

// The date and time of a table row: yyyy/MM/dd or yyyy-MM-dd, and H:mm or
// H:mm:ss. Never the locale's forms.
bool ParseVdataDate(QByteArrayView text, QDate& date);
bool ParseVdataTime(QByteArrayView text, QTime& time);

}  // namespace tilm
