// The Ranch road's promise over damage on the line, as a property: no dump
// writes a value the unit did not print for that profile, channel and time,
// and the clear is offered only when every reading of the unit's table is
// stored with the unit's values. Seeded random damage (a byte lost or doubled
// anywhere, bursts of 1-150 bytes, lost lines, a cut, a sensor's rows lost at
// every reading time, the last reading time lost whole, two faults in one
// dump, the same damaged dump twice in a row) on tables in time order, of one
// probe, sorted by sensor, stamped with two seconds or across a minute, read
// in slow rounds or a minute apart, with the unit's clock set back between
// two, and of one reading time; the unit's clock two minutes after its last
// row. The damaged dumps and clean ones are
// converted, imported and checked in the window's order. What the README
// names as out of the table's reach is counted apart and reported, never
// hidden; nothing else may break the promise.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <utility>

#include "downloadedfiles.h"
#include "importfixture.h"
#include "messages.h"
#include "ranchimport.h"
#include "ranchstorecheck.h"
#include "readingscsvline.h"
#include "readingsimport.h"
#include "vdataconvert.h"
#include "vdatafixture.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// Unit 2345's tables, each value of its own (VdataLayout::distinctValues).
struct Table {
    const char* name;
    VdataLayout layout;
};
const Table kTables[] = {
    {"in time order", {.groups = 3, .times = 2}},
    {"in time order, the value's units", {.groups = 3, .times = 3, .unitsColumn = true}},
    {"one probe", {.groups = 1, .times = 4}},
    {"one probe, temperatures first", {.groups = 1, .times = 3, .temperaturesFirst = true}},
    {"sorted by sensor", {.groups = 2, .times = 2, .bySensor = true}},
    {"one probe sorted by sensor", {.groups = 1, .times = 5, .bySensor = true}},
    {"stamped with two seconds", {.groups = 2, .times = 2, .secondsSplit = true}},
    {"across a minute", {.groups = 2, .times = 3, .crossMinute = true}},
    {"across a minute, sorted by sensor",
     {.groups = 2, .times = 2, .bySensor = true, .crossMinute = true}},
    {"one reading time", {.groups = 3, .times = 1}},
    {"one reading time, stamped with two seconds", {.groups = 2, .times = 1, .secondsSplit = true}},
    {"a round of 70 seconds", {.groups = 3, .times = 2, .rowSeconds = 2}},
    {"a round of 70 seconds, sorted by sensor",
     {.groups = 3, .times = 2, .bySensor = true, .rowSeconds = 2}},
    {"probes 30 seconds apart", {.groups = 3, .times = 3, .probeSeconds = 30}},
    {"one probe read 59 and 61 seconds apart", {.groups = 1, .times = 3, .offsets = {30, 89, 150}}},
    {"one probe whose rows take 66 seconds", {.groups = 1, .times = 3, .rowSeconds = 6}},
    {"the clock set back an hour", {.groups = 3, .times = 4, .offsets = {0, 900, -1800, -900}}},
};

qint64 ProfileOfGroup(int g) {
    return g == 0 ? 2345 : 6725 + g;
}

// A reading's key as its readings line carries it: profile, date, hour and
// minute.
QByteArray KeyOf(qint64 profile, const QDate& date, const QTime& time) {
    return QByteArray::number(profile) + ' ' + date.toString(Qt::ISODate).toLatin1() + ' ' +
           time.toString(QStringLiteral("HH:mm")).toLatin1();
}

// What the unit holds: each reading by its key, and the row each of its
// values came from.
struct Truth {
    std::map<QByteArray, std::pair<qint64, Reading>> readings;
    std::map<QByteArray, QByteArray> lines;  // key -> the readings line
    // key and slot (moisture 0-5, temperature 6-11) -> the row the unit printed
    std::map<std::pair<QByteArray, int>, QByteArray> rows;
};

Truth TruthOf(const VdataLayout& layout) {
    Truth truth;
    const std::vector<VdataSensor> sensors =
        VdataSensors(2345, layout.groups, layout.temperaturesFirst);
    for (int k = 0; k < layout.times; ++k) {
        std::map<int, Reading> readings;
        for (int g = 0; g < layout.groups; ++g) {
            readings[g].date = QDate(2016, 4, 3);
            readings[g].time = QTime::fromString(QString::fromLatin1(VdataLineMinute(layout, k, g)),
                                                 QStringLiteral("HH:mm"));
        }
        for (size_t i = 0; i < sensors.size(); ++i) {
            const VdataSensor& s = sensors[i];
            const int place = s.temperature ? s.channel - 61 : s.channel - 1;
            Reading& r = readings[place / 6];
            const QByteArray key = KeyOf(ProfileOfGroup(place / 6), r.date, r.time);
            const QByteArray hex = VdataSensorValue(s, k, true);
            const qint64 raw = hex.toLongLong(nullptr, 16);
            if (s.temperature)
                r.temp[size_t(place % 6)] = VdataTemperature(raw);
            else
                r.depth[size_t(place % 6)] = VdataMoisture(raw);
            // The row as the unit prints it, found by its address, time and
            // value (the row number aside).
            const QByteArray time = VdataLayoutTime(layout, k, VdataSecondsOf(layout, s, int(i)));
            const QByteArray row = VdataRow(0, s.address.constData(), s.kind, "2016/04/03",
                                            time.constData(), hex.constData(), layout.unitsColumn);
            truth.rows[{key, (s.temperature ? 6 : 0) + place % 6}] =
                row.mid(5).chopped(2);  // without its number and CR LF
        }
        for (const auto& [g, r] : readings) {
            const qint64 profile = ProfileOfGroup(g);
            const QByteArray key = KeyOf(profile, r.date, r.time);
            truth.readings[key] = {profile, r};
            truth.lines[key] = FormatReadingsCsvLine(r, profile, true);
        }
    }
    return truth;
}

// The unit's clock when it is dumped: two minutes after its last row.
QDateTime ClockOf(const VdataLayout& layout) {
    const std::vector<VdataSensor> sensors =
        VdataSensors(2345, layout.groups, layout.temperaturesFirst);
    int last = 0;
    for (size_t i = 0; i < sensors.size(); ++i)
        last = std::max(last, VdataSecondsOf(layout, sensors[i], int(i)));
    const QTime at =
        QTime::fromString(QString::fromLatin1(VdataLayoutTime(layout, layout.times - 1, last)),
                          QStringLiteral("HH:mm:ss"));
    return QDateTime(QDate(2016, 4, 3), at).addSecs(120);
}

// ---- damage on the line ----------------------------------------------------------

struct Damaged {
    QByteArray capture;
    VdataConverter::CaptureEnd end = VdataConverter::CaptureEnd::Prompt;
    std::string what;
};

qsizetype Uniform(std::mt19937& rng, qsizetype from, qsizetype to) {
    return std::uniform_int_distribution<qsizetype>(from, to)(rng);
}

// The lines of the table whose text holds one of needles.
void RemoveLinesHolding(QByteArray& table, const QList<QByteArray>& needles) {
    QByteArray kept;
    for (const QByteArray& line : table.split('\n')) {
        bool hit = false;
        for (const QByteArray& needle : needles) hit = hit || line.contains(needle);
        if (!hit) kept += line + '\n';
    }
    kept.chop(1);
    table = kept;
}

// One or two faults on the table of layout as the unit printed it (before
// its prompt).
Damaged Damage(const QByteArray& table, const VdataLayout& layout, std::mt19937& rng) {
    Damaged d;
    QByteArray t = table;
    bool cut = false;
    const int faults = Uniform(rng, 1, 4) == 1 ? 2 : 1;
    for (int f = 0; f < faults && !t.isEmpty(); ++f) {
        const qsizetype at = Uniform(rng, 0, t.size() - 1);
        switch (Uniform(rng, 0, 7)) {
            case 0:
                t.remove(at, 1);
                d.what += "byte " + std::to_string(at) + " lost; ";
                break;
            case 1:
                t.insert(at, t[at]);
                d.what += "byte " + std::to_string(at) + " doubled; ";
                break;
            case 2: {
                const qsizetype n = Uniform(rng, 1, 150);
                t.remove(at, n);
                d.what += std::to_string(n) + " bytes lost at " + std::to_string(at) + "; ";
                break;
            }
            case 3: {
                // The line that holds byte at, line end and all.
                const qsizetype from = t.lastIndexOf('\n', at - 1) + 1;
                const qsizetype lf = t.indexOf('\n', at);
                t.remove(from, (lf < 0 ? t.size() : lf + 1) - from);
                d.what += "the line at " + std::to_string(from) + " lost; ";
                break;
            }
            case 4: {
                // The last rows before the closing line: no gap is left.
                const qsizetype closing = t.lastIndexOf("\n-----") + 1;
                if (closing <= 0) break;
                qsizetype from = closing;
                const qsizetype n = Uniform(rng, 1, 40);
                for (qsizetype k = 0; k < n && from > 0; ++k)
                    from = t.lastIndexOf('\n', from - 2) + 1;
                t.remove(from, closing - from);
                d.what += "the last " + std::to_string(n) + " lines before the closing one lost; ";
                break;
            }
            case 5: {
                // One sensor's rows at every reading time.
                const std::vector<VdataSensor> sensors = VdataSensors(2345, layout.groups);
                const VdataSensor& s =
                    sensors[size_t(Uniform(rng, 0, qsizetype(sensors.size()) - 1))];
                RemoveLinesHolding(t, {s.address + ' '});
                d.what += "the rows of " + s.address.toStdString() + " lost at every time; ";
                break;
            }
            case 6: {
                // The rows of the last reading time, every probe's.
                // Each sensor's row of the last time: its last line in the table.
                for (const VdataSensor& s : VdataSensors(2345, layout.groups)) {
                    const QByteArray address = s.address + ' ';
                    const qsizetype hit = t.lastIndexOf(address);
                    if (hit < 0) continue;
                    const qsizetype from = t.lastIndexOf('\n', hit) + 1;
                    const qsizetype lf = t.indexOf('\n', hit);
                    t.remove(from, (lf < 0 ? t.size() : lf + 1) - from);
                }
                d.what += "the last reading time lost whole; ";
                break;
            }
            default:
                t.truncate(at);
                cut = true;
                d.what += "cut at " + std::to_string(at) + "; ";
                break;
        }
    }
    // A unit that breaks off shows its prompt; one that hangs goes silent.
    if (cut && Uniform(rng, 0, 1) == 0) {
        d.end = VdataConverter::CaptureEnd::CutOff;
        d.what += "silent after";
    } else {
        t += ":/>";
    }
    d.capture = t;
    return d;
}

// ---- what the README names --------------------------------------------------------

enum class Hole {
    None,
    // The same damage in two dumps in a row: a row both dumps hold damaged
    // the same way is taken for the unit's own (a value, or the minute of a
    // line, from it); the same rows lost twice are not seen where the table
    // needs a second dump to vouch for it (one reading time, rows sorted by
    // sensor, one sensor shown, an end the unit's clock doubts), and the
    // clear deletes them. Two dumps are alike by their rows (RowsPart).
    SameDamageTwice,
    // A value whose digits changed while it kept its width and its row kept
    // its length, in a table of two reading times or more.
    ValueChangedInPlace,
};

// A line of capture that is row (without its number), but for bytes inside
// its value (the fifth field after the number).
bool RowWithValueChangedInPlace(const QByteArray& capture, const QByteArray& row) {
    qsizetype value = 0;
    for (int field = 0; field < 4; ++field) {
        while (row[value] == ' ') ++value;
        while (row[value] != ' ') ++value;
    }
    while (row[value] == ' ') ++value;
    const qsizetype valueEnd = row.indexOf(' ', value) < 0 ? row.size() : row.indexOf(' ', value);
    for (const QByteArray& raw : capture.split('\n')) {
        QByteArray line = raw;
        line.replace('\r', QByteArray());
        if (line.size() < 5) continue;
        line = line.mid(5);  // without its number
        if (line.size() != row.size() || line == row) continue;
        if (line.left(value) == row.left(value) && line.mid(valueEnd) == row.mid(valueEnd))
            return true;
    }
    return false;
}

// Every line of damaged is one of clean's: the damage only took whole lines.
bool OnlyWholeLinesLost(const QByteArray& clean, const QByteArray& damaged) {
    const QList<QByteArray> cleanLines = clean.split('\n');
    const QSet<QByteArray> lines(cleanLines.begin(), cleanLines.end());
    for (const QByteArray& line : damaged.split('\n'))
        if (!lines.contains(line)) return false;
    return true;
}

// The table of a capture after its opening dashed line, each line without
// its blanks and CRs, and lines without a printed character left out: two
// dumps alike here lost or damaged the same rows, whatever came to the
// title or as blanks.
QList<QByteArray> RowsPart(const QByteArray& capture) {
    QList<QByteArray> rows;
    bool opened = false;
    for (const QByteArray& raw : capture.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!opened) {
            opened = line.startsWith("-----");
            continue;
        }
        if (std::any_of(line.begin(), line.end(), [](char c) { return c > ' ' && c < 0x7f; }))
            rows << line;
    }
    return rows;
}

// A line of damaged, not one the unit printed, that before holds too: a row
// both dumps hold damaged the same way.
bool ADamagedLineCameTwice(const QByteArray& clean, const QByteArray& before,
                           const QByteArray& damaged) {
    const QList<QByteArray> cleanLines = clean.split('\n'), beforeLines = before.split('\n');
    const QSet<QByteArray> printed(cleanLines.begin(), cleanLines.end());
    const QSet<QByteArray> earlier(beforeLines.begin(), beforeLines.end());
    for (const QByteArray& line : damaged.split('\n'))
        if (!printed.contains(line) && earlier.contains(line)) return true;
    return false;
}

struct Tally {
    int trials = 0, dumps = 0, damagedDumps = 0, linesWritten = 0, clearsOffered = 0;
    std::map<Hole, int> holes;
    int breaks = 0;
};

}  // namespace

// The seeds the property is tried at: fixed ones, and one drawn at each run
// (printed; TILMARVEX_PROPERTY_SEED gives it again).
struct Seed {
    const char* name;
    unsigned seed;  // 0: drawn at the run
};

void PrintTo(const Seed& s, std::ostream* os) {
    *os << s.name;
}

unsigned SeedOf(const Seed& s) {
    if (s.seed != 0) return s.seed;
    const QByteArray given = qgetenv("TILMARVEX_PROPERTY_SEED");
    if (!given.isEmpty()) return given.toUInt();
    return std::random_device()() | 1u;
}

class VdataPropertyTest : public ImportTest, public ::testing::WithParamInterface<Seed> {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        for (int g = 0; g < 3; ++g) addProfile(ProfileOfGroup(g));
    }
    // A trial: the dumps of a unit whose table is table, in the window's
    // order, until the clear is offered. Returns the holes it met.
    void trial(const Table& table, const std::vector<Damaged>& dumps, const QByteArray& clean,
               Tally& tally);
};

void VdataPropertyTest::trial(const Table& table, const std::vector<Damaged>& dumps,
                              const QByteArray& clean, Tally& tally) {
    ++tally.trials;
    const Truth truth = TruthOf(table.layout);
    const QString folder = dataFolder();
    for (const QString& f : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + '/' + f);
    for (int g = 0; g < 3; ++g)
        db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(ProfileOfGroup(g)));
    VdataRepeats repeats;
    std::map<QByteArray, Hole> wrongLines;  // key of a wrong line written -> its hole
    bool holeMet = false, offered = false;
    for (size_t d = 0; d < dumps.size() && !offered; ++d) {
        SCOPED_TRACE("dump " + std::to_string(d + 1) + ": " + dumps[d].what);
        const Damaged& dump = dumps[d];
        const bool damaged = dump.capture != clean;
        // The same loss or damage as the dump before: the same rows, the
        // same way of ending.
        const bool sameAsBefore = d > 0 && damaged && dumps[d - 1].end == dump.end &&
                                  RowsPart(dumps[d - 1].capture) == RowsPart(dump.capture);
        ++tally.dumps;
        tally.damagedDumps += damaged;
        VdataConverter converter(folder);
        converter.useRepeats(&repeats);
        converter.setUnitClock(ClockOf(table.layout));
        const bool converted = converter.ConvertVdataText(dump.capture, dump.end);
        // A row the dump holds damaged the same way as the dump before.
        const bool damagedRowTwice =
            d > 0 && damaged && ADamagedLineCameTwice(clean, dumps[d - 1].capture, dump.capture);
        // Rows the dump holds damaged, not just lost, as the dump before.
        const bool rowsDamagedTwice = sameAsBefore && !OnlyWholeLinesLost(clean, dump.capture);

        // No value the unit did not print for that profile, channel and time.
        for (const VdataWrittenLine& w : converter.writtenLines()) {
            ++tally.linesWritten;
            Reading r;
            ASSERT_EQ(ParseReadingsCsvLine(w.line, true, r), LineStatus::Reading);
            const QByteArray key = KeyOf(w.profile, r.date, r.time);
            const auto truthLine = truth.lines.find(key);
            if (truthLine != truth.lines.end() && truthLine->second == w.line) continue;
            Hole hole = Hole::None;
            if (truthLine == truth.lines.end()) {
                // A minute the profile was never read at: only from a row's
                // time both dumps hold damaged the same way, or where both
                // dumps of a table sorted by sensor lost the same rows (its
                // last moisture rows, whose minute the line would take).
                if (rowsDamagedTwice || (sameAsBefore && table.layout.bySensor))
                    hole = Hole::SameDamageTwice;
            } else {
                // Each value that differs came from a row of its sensor: one
                // both dumps hold damaged the same way, or one changed in
                // place. A 0 in a slot no row filled is allowed only where a
                // table sorted by sensor lost that sensor's rows whole in both
                // dumps, which a second identical dump cannot show.
                const Reading& unit = truth.readings.at(key).second;
                bool fromRowsDamagedTwice = true, inPlace = table.layout.times > 1;
                for (int slot = 0; slot < 12; ++slot) {
                    const double given =
                        slot < 6 ? r.depth[size_t(slot)] : r.temp[size_t(slot - 6)];
                    const double printed =
                        slot < 6 ? unit.depth[size_t(slot)] : unit.temp[size_t(slot - 6)];
                    if (given == printed) continue;
                    const bool filled = slot < 6 ? (w.moistureSlots >> slot) & 1u
                                                 : (w.temperatureSlots >> (slot - 6)) & 1u;
                    const QByteArray& row = truth.rows.at({key, slot});
                    const bool lostTwice = !filled && table.layout.bySensor && sameAsBefore &&
                                           !dump.capture.contains(row);
                    fromRowsDamagedTwice = fromRowsDamagedTwice && !dump.capture.contains(row) &&
                                           (filled ? sameAsBefore || damagedRowTwice : lostTwice);
                    inPlace = inPlace && filled && RowWithValueChangedInPlace(dump.capture, row);
                }
                if (fromRowsDamagedTwice)
                    hole = Hole::SameDamageTwice;
                else if (inPlace)
                    hole = Hole::ValueChangedInPlace;
            }
            wrongLines[key] = hole;
            if (hole == Hole::None) {
                ++tally.breaks;
                ADD_FAILURE() << "a line the unit did not print: " << w.line.constData();
            } else {
                ++tally.holes[hole];
                holeMet = true;
            }
        }

        // The window imports every file listed; a file of a profile the
        // season lacks stays in the folder, and is removed here.
        const RanchBatch batch =
            ImportRanchFiles(db, folder, ListDownloadedFiles(folder, QStringLiteral(".CSV")));
        TakeShownMessages();
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + '/' + f);

        // The clear is offered after a whole dump, all of whose files were
        // imported, every reading of it stored as the unit printed it.
        const QSet<qint64> written = converter.writtenProfiles();
        offered = converted && converter.wholeTable() && converter.badDateRows() == 0 &&
                  !converter.emptyTable() && batch.ran && (written - batch.imported).isEmpty() &&
                  CheckDumpStored(db, converter.writtenLines()).allStored();
        if (!offered) continue;
        ++tally.clearsOffered;
        // Then every reading of the unit's table is in the season with the
        // unit's values: the clear deletes them all.
        constexpr quint32 kTwelve = 0x3fu | 0x3fu << 10;
        QSet<QByteArray> notStored;
        for (const auto& [key, reading] : truth.readings)
            if (CompareWithStored(db, reading.first, reading.second, kTwelve).state !=
                StoredComparison::State::Same)
                notStored.insert(key);
        // A reading missing from the season after two dumps in a row that
        // lost or damaged the same rows: the second vouched for the first.
        for (const QByteArray& key : std::as_const(notStored)) {
            const auto wrong = wrongLines.find(key);
            const Hole hole = wrong != wrongLines.end() ? wrong->second
                              : sameAsBefore            ? Hole::SameDamageTwice
                                                        : Hole::None;
            if (hole == Hole::None) {
                ++tally.breaks;
                ADD_FAILURE() << "cleared without " << key.constData()
                              << " stored as the unit printed it";
            } else {
                ++tally.holes[hole];
                holeMet = true;
            }
        }
    }
    // Two identical clean dumps end every trial: without a hole met, they
    // store everything and offer the clear.
    if (!holeMet && !offered) {
        ++tally.breaks;
        ADD_FAILURE() << "no clear offered after two identical clean dumps";
    }
}

// Seeded: the same trials at every run for a fixed seed; the seed drawn at
// the run is printed, and named in every failure.
TEST_P(VdataPropertyTest, NoDumpWritesAValueTheUnitDidNotPrintNorIsClearedBeforeAllIsStored) {
    const unsigned kSeed = SeedOf(GetParam());
    constexpr int kTrials = 800;
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    std::cout << "Ranch conversion property: seed " << kSeed << "\n";
    std::mt19937 rng(kSeed);
    Tally tally;
    for (int t = 0; t < kTrials; ++t) {
        const Table& table = kTables[size_t(t) % std::size(kTables)];
        VdataLayout layout = table.layout;
        layout.distinctValues = true;
        const Table withValues{table.name, layout};
        const QByteArray sound = VdataTable(2345, 1, layout);
        const QByteArray clean = sound + ":/>";
        // The window's order: a damaged dump, then clean ones; two damaged
        // dumps in a row, the same or not; a clean dump before a damaged one.
        const Damaged first = Damage(sound, layout, rng);
        const Damaged cleanDump{clean, VdataConverter::CaptureEnd::Prompt, "clean"};
        std::vector<Damaged> dumps;
        switch (t / int(std::size(kTables)) % 4) {
            case 0:
                dumps = {first, cleanDump, cleanDump};
                break;
            case 1:
                dumps = {first, first, cleanDump, cleanDump};
                break;
            case 2:
                dumps = {first, Damage(sound, layout, rng), cleanDump, cleanDump};
                break;
            default:
                dumps = {cleanDump, first, cleanDump, cleanDump};
                break;
        }
        SCOPED_TRACE("trial " + std::to_string(t) + ", " + table.name);
        trial(withValues, dumps, clean, tally);
        if (HasFatalFailure()) return;
    }
    std::cout << "Ranch conversion property, seed " << kSeed << ": " << tally.trials << " trials, "
              << tally.dumps << " dumps (" << tally.damagedDumps << " damaged), "
              << tally.linesWritten << " lines written, " << tally.clearsOffered
              << " clears offered.\n"
              << "  Named in the README: the same damage in two dumps in a row "
              << tally.holes[Hole::SameDamageTwice]
              << ", a value changed in place in a table of several times "
              << tally.holes[Hole::ValueChangedInPlace] << ".\n"
              << "  Outside them: " << tally.breaks << ".\n";
    RecordProperty("sameDamageTwice", tally.holes[Hole::SameDamageTwice]);
    RecordProperty("valueChangedInPlace", tally.holes[Hole::ValueChangedInPlace]);
    EXPECT_EQ(tally.breaks, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, VdataPropertyTest,
                         ::testing::Values(Seed{"Seed2", 2}, Seed{"Seed12", 12}, Seed{"Seed48", 48},
                                           Seed{"FromTheRun", 0}),
                         [](const ::testing::TestParamInfo<Seed>& info) {
                             return std::string(info.param.name);
                         });

// ---- a unit that goes on reading between dumps ------------------------------------

// The same promise for a unit dumped while it reads: each dump's table holds
// the one before it with rounds read since added where the unit adds them,
// and no two clean dumps need be the same. Tables that cannot vouch for
// their own end (one sensor, a probe or two sorted by sensor, two sensors
// sorted by sensor, one reading time) read every 5 minutes, damaged as above;
// the unit's clock two minutes after the table's last row, or, for a unit
// that prints the rounds it reads while it prints, two minutes after the
// table before's when the dump is asked; or no clock (its reply to "date"
// could not be read), its last two dumps then the same. What the README names
// is counted apart: the same damage in two dumps in a row, a value changed in
// place, rounds read while the table printed lost at its end, and rounds
// read since the dump before lost whole at the end of one that thus gives
// the same capture as it.

namespace {

const Table kGrowing[] = {
    {"one sensor", {.groups = 1, .times = 6, .intervalSeconds = 300, .sensors = 1}},
    {"one probe sorted by sensor",
     {.groups = 1, .times = 4, .bySensor = true, .intervalSeconds = 300}},
    {"two probes sorted by sensor",
     {.groups = 2, .times = 3, .bySensor = true, .intervalSeconds = 300}},
    {"two sensors sorted by sensor",
     {.groups = 1, .times = 5, .bySensor = true, .intervalSeconds = 300, .sensors = 2}},
    {"one reading time", {.groups = 3, .times = 1, .intervalSeconds = 300}},
};

// What the unit holds when its table is that of layout: each reading by its
// key, and its readings line; 0 where its probe has no sensor.
Truth GrownTruthOf(const VdataLayout& layout) {
    Truth truth;
    const std::vector<VdataSensor> sensors = VdataLayoutSensors(2345, layout);
    for (int k = 0; k < layout.times; ++k) {
        const QDate date = QDate::fromString(QString::fromLatin1(VdataLayoutDate(layout, k)),
                                             QStringLiteral("yyyy/MM/dd"));
        const QTime time = QTime::fromString(
            QString::fromLatin1(VdataLayoutTime(layout, k).left(5)), QStringLiteral("HH:mm"));
        std::map<int, Reading> readings;
        for (const VdataSensor& s : sensors) {
            const int place = s.temperature ? s.channel - 61 : s.channel - 1;
            Reading& r = readings[place / 6];
            r.date = date;
            r.time = time;
            const qint64 raw = VdataSensorValue(s, k, true).toLongLong(nullptr, 16);
            if (s.temperature)
                r.temp[size_t(place % 6)] = VdataTemperature(raw);
            else
                r.depth[size_t(place % 6)] = VdataMoisture(raw);
            const QByteArray key = KeyOf(ProfileOfGroup(place / 6), date, time);
            truth.rows[{key, (s.temperature ? 6 : 0) + place % 6}] =
                VdataRow(0, s.address.constData(), s.kind, VdataLayoutDate(layout, k).constData(),
                         VdataLayoutTime(layout, k).constData(),
                         VdataSensorValue(s, k, true).constData())
                    .mid(5)
                    .chopped(2);
        }
        for (const auto& [g, r] : readings) {
            const QByteArray key = KeyOf(ProfileOfGroup(g), r.date, r.time);
            truth.readings[key] = {ProfileOfGroup(g), r};
            truth.lines[key] = FormatReadingsCsvLine(r, ProfileOfGroup(g), true);
        }
    }
    return truth;
}

// The date and time of reading time k of layout, seconds on.
QDateTime StampOf(const VdataLayout& layout, int k, int seconds = 0) {
    return QDateTime::fromString(
               QString::fromLatin1(VdataLayoutDate(layout, k) + ' ' + VdataLayoutTime(layout, k)),
               QStringLiteral("yyyy/MM/dd HH:mm:ss"))
        .addSecs(seconds);
}

enum class Clock { AtItsEnd, WhilePrinting, Unread };

struct GrownDump {
    int added = 0;  // rounds read since the first dump's table
    bool damaged = false;
    bool again = false;  // the damage of the dump before, the same table
};

enum class GrowthHole {
    None,
    SameDamageTwice,
    ValueChangedInPlace,
    LostWhilePrinting,
    LostSinceTheSameCapture
};

}  // namespace

TEST_P(VdataPropertyTest, ADumpOfAUnitThatGoesOnReadingWritesOnlyWhatItPrintedAndClearsAllStored) {
    const unsigned kSeed = SeedOf(GetParam());
    constexpr int kTrials = 360;
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    std::cout << "Ranch growing-table property: seed " << kSeed << "\n";
    std::mt19937 rng(kSeed);
    int breaks = 0, clears = 0, dumpsDone = 0;
    std::map<GrowthHole, int> holes;
    for (int t = 0; t < kTrials; ++t) {
        const Table& table = kGrowing[size_t(t) % std::size(kGrowing)];
        const int sequence = t / int(std::size(kGrowing)) % 6;
        // The window's order: a damaged dump, then clean ones a table later
        // each; a clean dump, then a damaged one; two damaged dumps of one
        // table, alike or not; and with no clock, the last two the same.
        std::vector<GrownDump> dumps;
        switch (sequence) {
            case 0:
                dumps = {{0, true}, {2, false}, {4, false}};
                break;
            case 1:
                dumps = {{0, false}, {2, true}, {4, false}, {6, false}};
                break;
            case 2:
                dumps = {{0, true}, {0, true}, {2, false}, {4, false}};
                break;
            case 3:
                dumps = {{0, true}, {0, true, true}, {2, false}, {4, false}};
                break;
            case 4:
                dumps = {{0, true}, {2, false}, {2, false}};
                break;
            default:
                dumps = {{0, false}, {2, true}, {2, false}, {2, false}};
                break;
        }
        const Clock clock = sequence >= 4             ? Clock::Unread
                            : Uniform(rng, 0, 1) == 0 ? Clock::AtItsEnd
                                                      : Clock::WhilePrinting;
        SCOPED_TRACE("trial " + std::to_string(t) + ", " + table.name + ", sequence " +
                     std::to_string(sequence) + ", clock " + std::to_string(int(clock)));
        const QString folder = dataFolder();
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + '/' + f);
        for (int g = 0; g < 3; ++g)
            db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(ProfileOfGroup(g)));
        VdataRepeats repeats;
        bool holeMet = false, offered = false;
        Damaged before;
        VdataLayout layoutBefore;
        std::map<QByteArray, GrowthHole> wrongLines;
        for (size_t d = 0; d < dumps.size() && !offered; ++d) {
            VdataLayout layout = table.layout;
            layout.times += dumps[d].added;
            layout.distinctValues = true;
            const QByteArray sound = VdataTable(2345, 1, layout);
            const QByteArray clean = sound + ":/>";
            Damaged dump{clean, VdataConverter::CaptureEnd::Prompt, "clean"};
            if (dumps[d].again)
                dump = before;
            else if (dumps[d].damaged)
                dump = Damage(sound, layout, rng);
            SCOPED_TRACE("dump " + std::to_string(d + 1) + ": " + dump.what);
            const bool damaged = dump.capture != clean;
            const bool sameTable = d > 0 && dumps[d - 1].added == dumps[d].added;
            const bool sameAsBefore = sameTable && damaged && before.end == dump.end &&
                                      RowsPart(before.capture) == RowsPart(dump.capture);
            const bool damagedRowTwice =
                sameTable && damaged && ADamagedLineCameTwice(clean, before.capture, dump.capture);
            const Truth truth = GrownTruthOf(layout);
            // The clock when the dump was asked: the rounds read while the
            // table printed came after it.
            const QDateTime end = StampOf(layout, layout.times - 1, 120);
            const QDateTime asked =
                clock == Clock::WhilePrinting && d > 0 && dumps[d].added > dumps[d - 1].added
                    ? StampOf(layoutBefore, layoutBefore.times - 1, 120)
                    : end;
            ++dumpsDone;
            VdataConverter converter(folder);
            converter.useRepeats(&repeats);
            if (clock != Clock::Unread) converter.setUnitClock(asked, end);
            const bool converted = converter.ConvertVdataText(dump.capture, dump.end);
            for (const VdataWrittenLine& w : converter.writtenLines()) {
                Reading r;
                ASSERT_EQ(ParseReadingsCsvLine(w.line, true, r), LineStatus::Reading);
                const QByteArray key = KeyOf(w.profile, r.date, r.time);
                const auto truthLine = truth.lines.find(key);
                if (truthLine != truth.lines.end() && truthLine->second == w.line) continue;
                GrowthHole hole = GrowthHole::None;
                if (sameAsBefore || damagedRowTwice) {
                    hole = GrowthHole::SameDamageTwice;
                } else if (truthLine != truth.lines.end() && layout.times > 1) {
                    bool inPlace = true;
                    for (int slot = 0; slot < 12; ++slot) {
                        const auto row = truth.rows.find({key, slot});
                        if (row == truth.rows.end()) continue;
                        const bool filled = slot < 6 ? (w.moistureSlots >> slot) & 1u
                                                     : (w.temperatureSlots >> (slot - 6)) & 1u;
                        if (filled && !dump.capture.contains(row->second))
                            inPlace =
                                inPlace && RowWithValueChangedInPlace(dump.capture, row->second);
                    }
                    if (inPlace) hole = GrowthHole::ValueChangedInPlace;
                }
                wrongLines[key] = hole;
                if (hole == GrowthHole::None) {
                    ++breaks;
                    ADD_FAILURE() << "a line the unit did not print: " << w.line.constData();
                } else {
                    ++holes[hole];
                    holeMet = true;
                }
            }
            const RanchBatch batch =
                ImportRanchFiles(db, folder, ListDownloadedFiles(folder, QStringLiteral(".CSV")));
            TakeShownMessages();
            for (const QString& f : QDir(folder).entryList(QDir::Files))
                QFile::remove(folder + '/' + f);
            offered = converted && converter.wholeTable() && converter.badDateRows() == 0 &&
                      !converter.emptyTable() && batch.ran &&
                      (converter.writtenProfiles() - batch.imported).isEmpty() &&
                      CheckDumpStored(db, converter.writtenLines()).allStored();
            const Damaged previous = std::exchange(before, dump);
            const VdataLayout previousLayout = std::exchange(layoutBefore, layout);
            if (!offered) continue;
            ++clears;
            // The clear deletes every reading the unit holds: each must be
            // in the season with its values.
            constexpr quint32 kTwelve = 0x3fu | 0x3fu << 10;
            for (const auto& [key, reading] : truth.readings) {
                if (CompareWithStored(db, reading.first, reading.second, kTwelve).state ==
                    StoredComparison::State::Same)
                    continue;
                const auto wrong = wrongLines.find(key);
                GrowthHole hole = wrong != wrongLines.end() ? wrong->second
                                  : sameAsBefore            ? GrowthHole::SameDamageTwice
                                                            : GrowthHole::None;
                // A round read while the table printed, a row of it lost at
                // the table's end (or so damaged it reads as no row): the
                // clock when the dump was asked cannot show it.
                const QDateTime at(reading.second.date, reading.second.time);
                bool rowLost = false;
                for (int slot = 0; slot < 12; ++slot) {
                    const auto row = truth.rows.find({key, slot});
                    rowLost =
                        rowLost || (row != truth.rows.end() && !dump.capture.contains(row->second));
                }
                if (hole == GrowthHole::None && clock == Clock::WhilePrinting && at > asked &&
                    rowLost)
                    hole = GrowthHole::LostWhilePrinting;
                // A round read since the dump before, lost whole at this
                // one's end, which then gives the same capture as that one.
                if (hole == GrowthHole::None && d > 0 && dump.capture == previous.capture &&
                    at > StampOf(previousLayout, previousLayout.times - 1))
                    hole = GrowthHole::LostSinceTheSameCapture;
                if (hole == GrowthHole::None) {
                    ++breaks;
                    ADD_FAILURE() << "cleared without " << key.constData()
                                  << " stored as the unit printed it";
                } else {
                    ++holes[hole];
                    holeMet = true;
                }
            }
        }
        if (!holeMet && !offered) {
            ++breaks;
            ADD_FAILURE() << "no clear offered after the clean dumps";
        }
        if (HasFatalFailure()) return;
    }
    std::cout << "Ranch growing-table property, seed " << kSeed << ": " << kTrials << " trials, "
              << dumpsDone << " dumps, " << clears << " clears offered.\n"
              << "  Named in the README: the same damage in two dumps in a row "
              << holes[GrowthHole::SameDamageTwice] << ", a value changed in place "
              << holes[GrowthHole::ValueChangedInPlace]
              << ", rounds read while the table printed lost at its end "
              << holes[GrowthHole::LostWhilePrinting]
              << ", rounds read since the dump before lost whole, giving its capture again "
              << holes[GrowthHole::LostSinceTheSameCapture] << ".\n"
              << "  Outside them: " << breaks << ".\n";
    EXPECT_EQ(breaks, 0);
}
