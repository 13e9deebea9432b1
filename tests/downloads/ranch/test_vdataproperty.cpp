// The Ranch road's promise over damage on the line, as a property: no dump
// writes a value the unit did not print for that profile, channel and time,
// nor a 0 for a sensor the unit has, and the clear is offered only when
// every reading of the unit's table is stored with the unit's values; two
// identical clean dumps of a sound unit store every reading the season can
// hold.
//
// Seeded random damage (a byte lost or doubled anywhere, bursts of bytes,
// lost lines, a cut, the last lines lost, a sensor's rows lost at every
// reading time, the last reading time lost whole, an address damaged into
// another place of its probe, another unit or no place at one row or at
// every row of its sensor, noise and blanks inside and outside the table,
// two faults in one dump, the same damaged dump twice in a row) on tables in
// time order, of one probe, sorted by sensor, stamped with two seconds or
// across a minute, read in slow rounds or a minute apart, of two units (in
// one run, or each with its own), with the unit's clock set back between
// rounds or fallen back over minutes it had read, rounds 45 seconds apart,
// and of one reading time. The unit's clock is right (two minutes after its
// last row), missing, behind its table or days ahead.
//
// The damaged dumps and clean ones are converted, imported and checked in
// the window's order. What the README names as out of the table's reach is
// counted apart, each tied to the line that gave the value, in the README's
// words; anything else is a break.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <tuple>

#include "downloadedfiles.h"
#include "importfixture.h"
#include "messages.h"
#include "programfolder.h"
#include "ranchimport.h"
#include "ranchstorecheck.h"
#include "readingscsvline.h"
#include "readingsimport.h"
#include "vdataconvert.h"
#include "vdatafixture.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// ---- the unit's tables ------------------------------------------------------------

// The unit's clock as the window gives it at the dump.
enum class Clock {
    Right,      // two minutes after the table's last row
    Missing,    // its "date" reply could not be read: none given
    Behind,     // an hour before the table's last row (set back since)
    DaysAhead,  // three days after the table's last row
    // A unit that reads while it prints: when the dump was asked, two
    // minutes after the last row of the table before; at the end of the
    // print, two minutes after this table's.
    WhilePrinting,
};
const char* const kClockNames[] = {"the clock right", "no clock", "the clock an hour behind",
                                   "the clock three days ahead",
                                   "the clock moved on by a long print"};

// A unit's table: its layout (each value of its own, VdataLayout::
// distinctValues), how many units print into it (2345, 2346), and whether
// two identical clean dumps store all of it and offer the clear (the season
// holds one reading of a profile per minute: a unit that read one profile
// twice in a minute is never cleared).
struct Shape {
    const char* name;
    VdataLayout layout;
    int units = 1;
    bool clearable = true;
    // Two identical clean dumps store every reading the season can hold (a
    // probe short of a sensor in a table of one reading time waits for the
    // unit's next reading).
    bool storesAll = true;
};

// The channels of groups groups but those kept.
std::vector<int> AllBut(std::initializer_list<int> kept, int groups) {
    std::vector<int> absent;
    for (int g = 0; g < groups; ++g)
        for (int first : {1, 61})
            for (int ch = first + 6 * g; ch < first + 6 * g + 6; ++ch)
                if (std::find(kept.begin(), kept.end(), ch) == kept.end()) absent.push_back(ch);
    return absent;
}

const Shape kShapes[] = {
    {"in time order", {.groups = 3, .times = 2}},
    {"in time order, the value's units", {.groups = 3, .times = 3, .unitsColumn = true}},
    {"one probe", {.groups = 1, .times = 4}},
    {"one probe, temperatures first", {.groups = 1, .times = 3, .temperaturesFirst = true}},
    {"sorted by sensor", {.groups = 2, .times = 2, .bySensor = true}},
    {"one probe sorted by sensor", {.groups = 1, .times = 5, .bySensor = true}},
    {"one probe sorted by sensor, two reading times", {.groups = 1, .times = 2, .bySensor = true}},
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
    {"the clock set back ten minutes", {.groups = 2, .times = 4, .offsets = {0, 900, 300, 1200}}},
    {"one probe, the clock fallen back an hour over four readings",
     {.groups = 1, .times = 8, .offsets = {0, 900, 1800, 2700, 0, 900, 1800, 2700}},
     1,
     false},
    {"rounds 45 seconds apart", {.groups = 2, .times = 4, .offsets = {0, 45, 90, 135}}, 1, false},
    {"a probe short of a moisture, another of a temperature",
     {.groups = 3, .times = 2, .absentChannels = {11, 77}}},
    {"a probe short of a moisture and a temperature, sorted by sensor",
     {.groups = 2, .times = 3, .bySensor = true, .absentChannels = {11, 71}}},
    {"a probe short of a moisture, one reading time",
     {.groups = 3, .times = 1, .absentChannels = {11, 77}},
     1,
     false,
     false},
    {"one sensor per probe", {.groups = 3, .times = 3, .absentChannels = AllBut({1, 7, 13}, 3)}},
    {"a unit with one sensor", {.groups = 1, .times = 4, .absentChannels = AllBut({1}, 1)}},
    {"two units in one run", {.groups = 2, .times = 2}, 2},
    {"two units, each with its own run", {.groups = 2, .times = 2, .runPerUnit = true}, 2},
    {"two units of one probe sorted by sensor, each with its own run",
     {.groups = 1, .times = 3, .runPerUnit = true, .bySensor = true},
     2},
};

// The profiles of the units' groups: 2345, 6726, 6727 and 2346, 6731, 6732.
qint64 ProfileOf(int unit, int group) {
    const int a = unit / 100 % 10, b = unit / 10 % 10, c = unit % 10;
    return group == 0 ? unit : 5000 + 500 * a + 50 * b + 5 * c + group;
}

// A reading's key as its readings line carries it: profile, date, hour and
// minute.
QByteArray KeyOf(qint64 profile, const QDate& date, const QTime& time) {
    return QByteArray::number(profile) + ' ' + date.toString(Qt::ISODate).toLatin1() + ' ' +
           time.toString(QStringLiteral("HH:mm")).toLatin1();
}

// The lines of a capture as they came (split at LF, CRs kept).
QList<QByteArray> LinesOf(const QByteArray& capture) {
    return capture.split('\n');
}

// A line holds a printed character (not only line noise and blanks).
bool Printable(QByteArrayView line) {
    return std::any_of(line.begin(), line.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// What a line of a table names, read by its fields as the unit prints them
// (number, address, kind, date, time, value): the profile and place its
// address names (moisture 0-5, temperature 6-11) and its value as the
// season stores it. ok is false for a line that names no place.
struct RowFields {
    bool ok = false;
    qint64 profile = 0;
    int slot = -1;
    QByteArray dateTime;  // its date and time fields
    double value = 0;
};

// A row's date and time as the conversion reads them, to the minute (a
// time damaged into "2:10:00" is read as 02:10): empty when it reads none.
QByteArray MinuteAsRead(const QByteArray& dateTime) {
    const QList<QByteArray> dt = dateTime.split(' ');
    QDate d;
    QTime t;
    if (dt.size() != 2 || !tilm::ParseVdataDate(dt[0], d) || !tilm::ParseVdataTime(dt[1], t))
        return {};
    return d.toString(QStringLiteral("yyyy/MM/dd")).toLatin1() + ' ' +
           t.toString(QStringLiteral("HH:mm")).toLatin1();
}

RowFields ReadRowFields(QByteArray line) {
    line.replace('\r', QByteArray());
    const QList<QByteArray> f = line.simplified().split(' ');
    RowFields r;
    if (f.size() < 6) return r;
    const QByteArray& address = f[1];
    const qsizetype colon = address.indexOf(':');
    const qsizetype dot = address.indexOf('.', colon + 1);
    if (colon < 3 || dot < 0 || dot + 3 > address.size()) return r;
    bool unitOk = false, channelOk = false, valueOk = false;
    const int unit = address.left(colon).toInt(&unitOk);
    const QByteArray channelText = address.mid(dot + 1, 2);
    const int channel = channelText.toInt(&channelOk);
    const bool moisture = f[2] == "SM", temperature = f[2] == "SSTP";
    const qint64 raw = f[5].toLongLong(&valueOk, 16);
    if (!unitOk || !channelOk || !valueOk || !std::isdigit(uchar(channelText[0])) ||
        !(moisture || temperature) || !(address.endsWith("1301") || address.endsWith("1302")))
        return r;
    // Channel 00 (a moisture's place -1) is read as the sixth place of the
    // unit's own probe: a temperature there is no probe's.
    const int place = moisture ? channel - 1 : channel - 61;
    if (place < 0 && temperature) return r;
    const int group = place < 0 ? -1 : place / 6;
    r.ok = true;
    r.profile = group <= 0 ? unit : ProfileOf(unit, group);
    r.slot = place - 6 * group + (temperature ? 6 : 0);
    r.dateTime = f[3] + ' ' + f[4];
    r.value = moisture ? VdataMoisture(raw) : VdataTemperature(raw);
    return r;
}

// A row without its number (and its CRs): its text from its address on.
QByteArray WithoutNumber(QByteArray line) {
    line.replace('\r', QByteArray());
    qsizetype at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    while (at < line.size() && line[at] != ' ') ++at;
    while (at < line.size() && line[at] == ' ') ++at;
    return line.mid(at);
}

double SlotValue(const Reading& r, int slot) {
    return slot < 6 ? r.depth[size_t(slot)] : r.temp[size_t(slot - 6)];
}

// ---- what the unit holds ------------------------------------------------------------

// One reading of the unit: a profile at one round of its unit, its values
// (0 where the probe has no sensor), the line that stores it, and the rows
// it came from (each without its number).
struct UnitReading {
    qint64 profile = 0;
    QByteArray key;
    Reading values;
    QByteArray line;
    bool first = true;  // the one read first of its profile's minute: the season holds it
    std::map<int, QByteArray> rows;  // slot -> its row
    QSet<QByteArray> dateTimes;      // its rows' dates and times
};

struct Truth {
    std::vector<UnitReading> readings;  // in the order the unit read them
    std::map<QByteArray, size_t> firstAt;
    QSet<QByteArray> printed;       // the lines of the clean capture, as they came
    QSet<QByteArray> printedTimes;  // every row's date and time
    int rounds = 0;                 // the most rounds of a unit
    // Each unit's rounds in the order printed: their first and last row's
    // date and time (seconds); each row (without its number) -> its unit
    // and round.
    std::map<QByteArray, std::vector<std::pair<qint64, qint64>>> roundsOf;
    std::map<QByteArray, std::pair<QByteArray, int>> roundOfRow;
};

qint64 SecondsOf(const QByteArray& dateTime) {
    const QList<QByteArray> dt = dateTime.split(' ');
    const QDateTime at(
        QDate::fromString(QString::fromLatin1(dt.value(0)), QStringLiteral("yyyy/MM/dd")),
        QTime::fromString(QString::fromLatin1(dt.value(1)), QStringLiteral("HH:mm:ss")), Qt::UTC);
    return at.toSecsSinceEpoch();
}

qint64 SecondsOf(const QDateTime& at) {
    return QDateTime(at.date(), at.time(), Qt::UTC).toSecsSinceEpoch();
}

// Read from the clean table: in time order a sensor that comes again begins
// its unit's next round; sorted by sensor each sensor's k-th row is of the
// k-th round.
Truth TruthOf(const QByteArray& clean, bool bySensor) {
    Truth truth;
    const QList<QByteArray> lines = LinesOf(clean);
    truth.printed = QSet<QByteArray>(lines.begin(), lines.end());
    std::map<QByteArray, int> roundOfUnit, rowsOfSensor;
    std::map<QByteArray, QSet<QByteArray>> sensorsInRound;
    std::map<std::tuple<QByteArray, int, qint64>, size_t> readingAt;  // unit, round, profile
    std::map<size_t, QByteArray> lastMoisture;                        // reading -> date and time
    for (QByteArray line : lines) {
        line.replace('\r', QByteArray());
        const RowFields f = ReadRowFields(line);
        if (!f.ok) continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QByteArray unit = fields[1].left(fields[1].indexOf(':'));
        const QByteArray sensor = fields[1] + ' ' + fields[2];
        int round;
        if (bySensor) {
            round = rowsOfSensor[sensor]++;
        } else {
            QSet<QByteArray>& seen = sensorsInRound[unit];
            if (seen.contains(sensor)) {
                ++roundOfUnit[unit];
                seen.clear();
            }
            seen.insert(sensor);
            round = roundOfUnit[unit];
        }
        truth.rounds = std::max(truth.rounds, round + 1);
        auto& rounds = truth.roundsOf[unit];
        if (size_t(round) >= rounds.size())
            rounds.resize(size_t(round) + 1, {std::numeric_limits<qint64>::max(), 0});
        const qint64 seconds = SecondsOf(f.dateTime);
        rounds[size_t(round)].first = std::min(rounds[size_t(round)].first, seconds);
        rounds[size_t(round)].second = std::max(rounds[size_t(round)].second, seconds);
        truth.roundOfRow[WithoutNumber(line)] = {unit, round};
        const auto id = std::make_tuple(unit, round, f.profile);
        auto at = readingAt.find(id);
        if (at == readingAt.end()) {
            at = readingAt.emplace(id, truth.readings.size()).first;
            truth.readings.emplace_back();
            truth.readings.back().profile = f.profile;
        }
        UnitReading& r = truth.readings[at->second];
        if (f.slot < 6) {
            r.values.depth[size_t(f.slot)] = f.value;
            lastMoisture[at->second] = f.dateTime;
        } else {
            r.values.temp[size_t(f.slot - 6)] = f.value;
        }
        r.rows[f.slot] = WithoutNumber(line);
        r.dateTimes.insert(f.dateTime);
        truth.printedTimes.insert(f.dateTime);
    }
    for (const auto& [id, k] : readingAt) {
        const QList<QByteArray> dt = lastMoisture[k].split(' ');
        UnitReading& r = truth.readings[k];
        r.values.date =
            QDate::fromString(QString::fromLatin1(dt.value(0)), QStringLiteral("yyyy/MM/dd"));
        const QTime t =
            QTime::fromString(QString::fromLatin1(dt.value(1)), QStringLiteral("HH:mm:ss"));
        r.values.time = QTime(t.hour(), t.minute());
        r.key = KeyOf(r.profile, r.values.date, r.values.time);
        r.line = FormatReadingsCsvLine(r.values, r.profile, true);
    }
    // The round of each reading within its unit orders them; readingAt's
    // order (unit, round, profile) is that order for one unit.
    for (const auto& [id, k] : readingAt) {
        UnitReading& r = truth.readings[k];
        const auto at = truth.firstAt.find(r.key);
        if (at == truth.firstAt.end()) {
            truth.firstAt.emplace(r.key, k);
        } else {
            r.first = false;
        }
    }
    return truth;
}

// A dump: its capture, how it ended, what the line did to it, and the
// table the unit held (its capture had the line done nothing).
struct Damaged {
    QByteArray capture;
    VdataConverter::CaptureEnd end = VdataConverter::CaptureEnd::Prompt;
    std::string what;
    QByteArray clean;
};

// The date and time of the last row a table prints.
QDateTime LastRowOf(const QByteArray& clean) {
    QDateTime last;
    for (QByteArray line : LinesOf(clean)) {
        line.replace('\r', QByteArray());
        if (!ReadRowFields(line).ok) continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        const QDateTime at(
            QDate::fromString(QString::fromLatin1(f[3]), QStringLiteral("yyyy/MM/dd")),
            QTime::fromString(QString::fromLatin1(f[4]), QStringLiteral("HH:mm:ss")));
        last = at;
    }
    return last;
}

// The unit's clock when the dump was asked and when its print ended, or
// none.
std::pair<QDateTime, QDateTime> ClocksOf(const Damaged& dump, const Damaged* before, Clock clock) {
    const QDateTime end = LastRowOf(dump.clean).addSecs(120);
    switch (clock) {
        case Clock::Right:
            return {end, end};
        case Clock::Missing:
            return {};
        case Clock::Behind:
            return {end.addSecs(-3720), end.addSecs(-3720)};
        case Clock::DaysAhead:
            return {end.addDays(3), end.addDays(3)};
        case Clock::WhilePrinting:
            // The rounds added since the table before were read while this
            // one printed: the clock when it was asked is that table's.
            return {
                before && before->clean != dump.clean ? LastRowOf(before->clean).addSecs(120) : end,
                end};
    }
    return {};
}

// The table as it came ends within the unit's clock's margin: for each unit
// whose rows it holds, its last round printed (the last that kept a row)
// began no longer before the clock when the dump was asked than the unit's
// interval between readings (the middle of its forward steps), its longest
// round and a minute, and not later than a minute after the clock when its
// print ended. Never where the clock was not read.
bool EndWithinClockMargin(const Truth& truth, const QByteArray& capture,
                          const std::pair<QDateTime, QDateTime>& clock) {
    if (!clock.first.isValid()) return false;
    std::map<QByteArray, int> lastRound;
    for (const QByteArray& line : LinesOf(capture)) {
        const auto at = truth.roundOfRow.find(WithoutNumber(line));
        if (at == truth.roundOfRow.end()) continue;
        int& last = lastRound.try_emplace(at->second.first, -1).first->second;
        last = std::max(last, at->second.second);
    }
    if (lastRound.empty()) return false;
    for (const auto& [unit, round] : lastRound) {
        const auto& rounds = truth.roundsOf.at(unit);
        std::vector<qint64> steps;
        qint64 longest = 0;
        for (size_t k = 0; k < rounds.size(); ++k) {
            longest = std::max(longest, rounds[k].second - rounds[k].first);
            if (k > 0 && rounds[k].first > rounds[k - 1].first)
                steps.push_back(rounds[k].first - rounds[k - 1].first);
        }
        std::sort(steps.begin(), steps.end());
        const qint64 interval = steps.empty() ? 0 : steps[steps.size() / 2];
        const qint64 start = rounds[size_t(round)].first;
        if (SecondsOf(clock.first) - start > interval + longest + 60 ||
            start > SecondsOf(clock.second) + 60)
            return false;
    }
    return true;
}

// ---- damage on the line ----------------------------------------------------------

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

// The sensors of the table's units, each with its address.
std::vector<VdataSensor> SensorsOf(const QByteArray& table) {
    std::vector<VdataSensor> sensors;
    QSet<QByteArray> seen;
    for (QByteArray line : LinesOf(table)) {
        line.replace('\r', QByteArray());
        if (!ReadRowFields(line).ok) continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        if (seen.contains(f[1])) continue;
        seen.insert(f[1]);
        VdataSensor s;
        s.address = f[1];
        s.kind = f[2] == "SM" ? "SM" : "SSTP";
        s.temperature = f[2] == "SSTP";
        s.channel = f[1].mid(f[1].indexOf('.') + 1, 2).toInt();
        sensors.push_back(s);
    }
    return sensors;
}

// Where the rows of a sensor start: the address with the blank after it.
QList<qsizetype> RowsOfSensor(const QByteArray& t, const QByteArray& address) {
    QList<qsizetype> at;
    for (qsizetype hit = t.indexOf(address + ' '); hit >= 0;
         hit = t.indexOf(address + ' ', hit + 1))
        at << hit;
    return at;
}

// An address damaged on the line: its unit number with a digit doubled or
// lost, its channel's first digit doubled (into another place of its
// probe, channel 00, or another probe's place), or its channel changed
// into another of its probe's (a digit changed, the row as long as it was:
// one row only, as a table that shows it at every reading time shows a
// unit that prints it so). At one row, or at every row of the sensor.
std::string DamageAddress(QByteArray& t, std::mt19937& rng) {
    const std::vector<VdataSensor> sensors = SensorsOf(t);
    if (sensors.empty()) return "no row to damage; ";
    // The first channel of a sensor's group, and whether the table has a
    // sensor on channel of that kind.
    const auto firstOf = [](const VdataSensor& x) {
        return x.temperature ? 61 + (x.channel - 61) / 6 * 6 : 1 + (x.channel - 1) / 6 * 6;
    };
    const auto has = [&](const VdataSensor& like, int channel) {
        return std::any_of(sensors.begin(), sensors.end(), [&](const VdataSensor& x) {
            return x.temperature == like.temperature && x.channel == channel &&
                   x.address.left(x.address.indexOf(':')) ==
                       like.address.left(like.address.indexOf(':'));
        });
    };
    // A channel whose first digit doubled names another channel of its
    // probe: 10 and 12 read as 11, 61-65 as 66, 73-76 and 78 as 77.
    const auto doubledIntoItsProbe = [&](const VdataSensor& x) {
        const int into = x.channel / 10 * 11;
        return into != x.channel && into >= firstOf(x) && into < firstOf(x) + 6;
    };
    const qsizetype mode = Uniform(rng, 0, 3);
    std::vector<const VdataSensor*> pick;
    for (const VdataSensor& x : sensors)
        if (mode != 2 || doubledIntoItsProbe(x)) pick.push_back(&x);
    if (pick.empty() || Uniform(rng, 0, 1) == 0) {
        pick.clear();
        for (const VdataSensor& x : sensors) pick.push_back(&x);
    }
    const VdataSensor& s = *pick[size_t(Uniform(rng, 0, qsizetype(pick.size()) - 1))];
    const qsizetype dot = s.address.indexOf('.');
    const qsizetype colon = s.address.indexOf(':');
    QByteArray into = s.address;
    std::string how;
    bool everyRow = Uniform(rng, 0, 1) == 0;
    switch (mode) {
        case 0: {
            const qsizetype at = Uniform(rng, 0, colon - 1);
            into.insert(at, into[at]);
            how = "its unit number's digit " + std::to_string(at) + " doubled";
            break;
        }
        case 1: {
            // Short a digit, or its last digit changed (2345 read as 2346,
            // another unit's): one row only, as a table that shows it at
            // every row shows a unit that prints it so.
            if (Uniform(rng, 0, 1) == 0) {
                into.remove(Uniform(rng, 0, colon - 1), 1);
                how = "its unit number short a digit";
            } else {
                into[colon - 1] = into[colon - 1] == '9' ? '8' : char(into[colon - 1] + 1);
                how = "its unit number's last digit changed";
                everyRow = false;
            }
            break;
        }
        case 2:
            into.insert(dot + 1, into[dot + 1]);
            how = "its channel's first digit doubled";
            break;
        default: {
            // Another channel of its probe, as wide: often one the probe
            // lacks.
            std::vector<int> others, lacked;
            for (int ch = firstOf(s); ch < firstOf(s) + 6; ++ch) {
                if (ch == s.channel) continue;
                others.push_back(ch);
                if (!has(s, ch)) lacked.push_back(ch);
            }
            const std::vector<int>& from =
                !lacked.empty() && Uniform(rng, 0, 1) == 0 ? lacked : others;
            char text[8];
            std::snprintf(text, sizeof text, "%02d",
                          from[size_t(Uniform(rng, 0, qsizetype(from.size()) - 1))]);
            into.replace(dot + 1, 2, text);
            how = "its channel changed into " + std::string(text);
            everyRow = false;
            break;
        }
    }
    QList<qsizetype> rows = RowsOfSensor(t, s.address);
    if (rows.isEmpty()) return "no row to damage; ";
    if (!everyRow) rows = {rows[Uniform(rng, 0, rows.size() - 1)]};
    // From the last, so the places before stay.
    for (auto at = rows.crbegin(); at != rows.crend(); ++at) t.replace(*at, s.address.size(), into);
    return s.address.toStdString() + " read as " + into.toStdString() + " (" + how + ") at " +
           (everyRow ? "every row" : "one row") + "; ";
}

// Noise and blanks: inside the table (an empty line, a line of NULs, a row
// that lost its CR, blanks at a row's end) or outside it (a line of line
// noise before the column titles or after the closing dashed line, blanks
// at the end of the column titles).
std::string AddNoise(QByteArray& t, std::mt19937& rng) {
    const qsizetype opening = t.indexOf("\n-----") + 1;
    const qsizetype closing = t.lastIndexOf("\n-----") + 1;
    if (opening <= 0) return "no table for noise; ";
    // A row's line end inside the table.
    const auto rowEnd = [&] {
        const qsizetype from = t.indexOf('\n', opening) + 1;
        const qsizetype to = closing > opening ? closing - 1 : t.size() - 1;
        if (to <= from) return qsizetype(-1);
        const qsizetype lf = t.indexOf('\n', Uniform(rng, from, to - 1));
        return lf < 0 || lf > to ? qsizetype(-1) : lf;
    };
    const qsizetype kind = Uniform(rng, 0, 6);
    if (kind <= 3) {
        const qsizetype lf = rowEnd();
        if (lf < 0) return "no row for noise; ";
        const bool cr = lf > 0 && t[lf - 1] == '\r';
        switch (kind) {
            case 0:
                t.insert(lf + 1, "\r\n");
                return "an empty line inside the table; ";
            case 1:
                t.insert(lf + 1, QByteArray(4, '\0') + "\r\n");
                return "a line of NULs inside the table; ";
            case 2:
                if (!cr) return "no CR to lose; ";
                t.remove(lf - 1, 1);
                return "a row's CR lost; ";
            default:
                t.insert(cr ? lf - 1 : lf, "  ");
                return "blanks at a row's end; ";
        }
    }
    switch (kind) {
        case 4:
            t.insert(t.indexOf('\n') + 1, "\xff\xfe\r\n");
            return "line noise before the column titles; ";
        case 5:
            if (closing <= opening) return "no closing line; ";
            t.insert(t.indexOf('\n', closing) + 1, QByteArray("\xfe\x00\xff\r\n", 5));
            return "line noise after the closing line; ";
        default: {
            const qsizetype titles = t.indexOf("\r\n", t.indexOf('\n') + 1);
            t.insert(titles, "   ");
            return "blanks at the end of the column titles; ";
        }
    }
}

// The rows of the last reading time, every probe's: each sensor's last
// line in the table.
void LoseLastReadingTime(QByteArray& t) {
    for (const VdataSensor& s : SensorsOf(t)) {
        const qsizetype hit = t.lastIndexOf(s.address + ' ');
        if (hit < 0) continue;
        const qsizetype from = t.lastIndexOf('\n', hit) + 1;
        const qsizetype lf = t.indexOf('\n', hit);
        t.remove(from, (lf < 0 ? t.size() : lf + 1) - from);
    }
}

// One or two faults on the table as the unit printed it (before its
// prompt).
enum Fault {
    ByteLost,
    ByteDoubled,
    Burst,
    LineLost,
    LastLinesLost,
    SensorLost,
    LastTimeLost,
    Cut,
    AddressDamaged,
    Noise,
    kFaults
};

Damaged Damage(const QByteArray& table, std::mt19937& rng, int only = -1) {
    Damaged d;
    d.clean = table + ":/>";
    QByteArray t = table;
    bool cut = false;
    const int faults = only >= 0 ? 1 : Uniform(rng, 1, 4) == 1 ? 2 : 1;
    for (int f = 0; f < faults && !t.isEmpty(); ++f) {
        const qsizetype at = Uniform(rng, 0, t.size() - 1);
        switch (only >= 0 ? only : int(Uniform(rng, 0, kFaults - 1))) {
            case ByteLost:
                t.remove(at, 1);
                d.what += "byte " + std::to_string(at) + " lost; ";
                break;
            case ByteDoubled:
                t.insert(at, t[at]);
                d.what += "byte " + std::to_string(at) + " doubled; ";
                break;
            case Burst: {
                const qsizetype n = Uniform(rng, 1, 150);
                t.remove(at, n);
                d.what += std::to_string(n) + " bytes lost at " + std::to_string(at) + "; ";
                break;
            }
            case LineLost: {
                // The line that holds byte at, line end and all.
                const qsizetype from = t.lastIndexOf('\n', at - 1) + 1;
                const qsizetype lf = t.indexOf('\n', at);
                t.remove(from, (lf < 0 ? t.size() : lf + 1) - from);
                d.what += "the line at " + std::to_string(from) + " lost; ";
                break;
            }
            case LastLinesLost: {
                // The last rows before the closing line: no gap is left.
                const qsizetype closing = t.lastIndexOf("\n-----") + 1;
                if (closing <= 0) break;
                qsizetype from = closing;
                const qsizetype n = Uniform(rng, 1, std::max<qsizetype>(40, t.count('\n') - 3));
                for (qsizetype k = 0; k < n && from > 1; ++k)
                    from = t.lastIndexOf('\n', from - 2) + 1;
                t.remove(from, closing - from);
                d.what += "the last " + std::to_string(n) + " lines before the closing one lost; ";
                break;
            }
            case SensorLost: {
                // One sensor's rows at every reading time.
                const std::vector<VdataSensor> sensors = SensorsOf(t);
                if (sensors.empty()) break;
                const VdataSensor& s =
                    sensors[size_t(Uniform(rng, 0, qsizetype(sensors.size()) - 1))];
                RemoveLinesHolding(t, {s.address + ' '});
                d.what += "the rows of " + s.address.toStdString() + " lost at every time; ";
                break;
            }
            case LastTimeLost:
                LoseLastReadingTime(t);
                d.what += "the last reading time lost whole; ";
                break;
            case AddressDamaged:
                d.what += DamageAddress(t, rng);
                break;
            case Noise:
                d.what += AddNoise(t, rng);
                break;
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
    // The same damage in two dumps in a row: a value from a row both dumps
    // hold damaged byte for byte the same is taken for the unit's own; the
    // same loss in two dumps that are the same capture is not seen where
    // the table needs a second dump to vouch for it (one reading time, rows
    // sorted by sensor, one sensor shown, an end the unit's clock doubts),
    // and a table sorted by sensor that lost a sensor's rows so stores its
    // readings with 0 in its place.
    SameDamageTwice,
    // A value whose digits changed while it kept its width and its row kept
    // its length, in a table of two reading times or more.
    ValueChangedInPlace,
    // Readings lost whole where the table as it came ends within the unit's
    // clock's margin (for a unit that prints the rounds it reads while it
    // prints, the margin takes in the whole print).
    LossWithinMargin,
    // The rows of a sensor that came, at more than one row of one dump,
    // with their unit number damaged the same way into a unit the table
    // shows nothing else of: a unit of one sensor read at those times.
    UnitNumberDamagedAlike,
};

// A capture as two are compared: from the table's opening dashed line to
// its closing one (its last; a table never closed runs to the end) every
// line as it came; outside it, what comes before the reply's first printed
// character and after its prompt is left aside, and so are lines without a
// printed character and the blanks at line ends (their CRs kept).
QList<QByteArray> AsCompared(const QByteArray& capture) {
    const qsizetype start =
        std::find_if(capture.begin(), capture.end(), [](char c) { return c > ' ' && c < 0x7f; }) -
        capture.begin();
    QList<QByteArray> lines = LinesOf(capture.mid(start));
    const auto dashed = [](const QByteArray& line) {
        qsizetype at = 0;
        while (at < line.size() && line[at] == '\r') ++at;
        return line.mid(at).startsWith("-----");
    };
    qsizetype opening = -1, closing = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!dashed(lines[i])) continue;
        if (opening < 0)
            opening = i;
        else
            closing = i;
    }
    if (opening >= 0 && closing < 0) closing = lines.size() - 1;
    // What follows the prompt after the table came after the reply.
    for (qsizetype i = closing + 1; opening >= 0 && i < lines.size(); ++i) {
        const qsizetype prompt = lines[i].indexOf(":/>");
        if (prompt < 0) continue;
        lines[i].truncate(prompt + 3);
        lines.resize(i + 1);
        break;
    }
    QList<QByteArray> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (opening >= 0 && i >= opening && i <= closing) {
            out << '|' + lines[i];
            continue;
        }
        if (!Printable(lines[i])) continue;
        QByteArray line = lines[i];
        int crs = 0;
        while (!line.isEmpty() &&
               (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            crs += line.back() == '\r';
            line.chop(1);
        }
        out << line + QByteArray(crs, '\r');
    }
    return out;
}

bool SameCapture(const Damaged& a, const Damaged& b) {
    return a.end == b.end && AsCompared(a.capture) == AsCompared(b.capture);
}

// The rows of a capture's table: its lines from the opening to the closing
// dashed line that hold a printed character, each without its CRs.
QList<QByteArray> RowsOfTable(const QByteArray& capture) {
    QList<QByteArray> rows;
    for (const QByteArray& line : AsCompared(capture)) {
        if (!line.startsWith('|') || !Printable(line.mid(1))) continue;
        rows << line.mid(1).replace('\r', QByteArray());
    }
    return rows;
}

// Two dumps that give a table row for row the same, and end alike.
bool SameRows(const Damaged& a, const Damaged& b) {
    return a.end == b.end && RowsOfTable(a.capture) == RowsOfTable(b.capture);
}

// The rows of the table as they came, their row numbers aside, but for
// those of the rounds the unit read after before's table ended (as truth,
// the table the unit held at this dump, numbers them).
QList<QByteArray> RowsBeforeTheRoundsAdded(const QByteArray& capture, const Truth& truth,
                                           const Truth& before) {
    QList<QByteArray> rows;
    for (const QByteArray& line : RowsOfTable(capture)) {
        const QByteArray row = WithoutNumber(line);
        const auto at = truth.roundOfRow.find(row);
        if (at != truth.roundOfRow.end()) {
            const auto had = before.roundsOf.find(at->second.first);
            if (had == before.roundsOf.end() || size_t(at->second.second) >= had->second.size())
                continue;  // a round read since
        }
        rows << (ReadRowFields(line).ok ? row : line);
    }
    return rows;
}

// A later dump that holds the rows of the dump before as the unit printed
// them (their numbers aside), with nothing added but rounds read since, and
// ends alike.
bool HoldsWithRoundsAdded(const Damaged& before, const Truth& truthBefore, const Damaged& dump,
                          const Truth& truth) {
    return before.end == dump.end && before.clean != dump.clean &&
           RowsBeforeTheRoundsAdded(before.capture, truthBefore, truthBefore) ==
               RowsBeforeTheRoundsAdded(dump.capture, truth, truthBefore);
}

// The most rounds of a unit whose rows a capture holds.
int RoundsShown(const Truth& truth, const QByteArray& capture) {
    std::map<QByteArray, QSet<int>> rounds;
    for (const QByteArray& line : LinesOf(capture)) {
        const auto at = truth.roundOfRow.find(WithoutNumber(line));
        if (at != truth.roundOfRow.end()) rounds[at->second.first].insert(at->second.second);
    }
    int most = 0;
    for (const auto& [unit, shown] : rounds) most = std::max(most, int(shown.size()));
    return most;
}

// The rows of a capture name one sensor only.
bool ShowsOneSensor(const QByteArray& capture) {
    QSet<QByteArray> addresses;
    for (const QByteArray& line : LinesOf(capture)) {
        if (!ReadRowFields(line).ok) continue;
        addresses.insert(QByteArray(line).replace('\r', QByteArray()).simplified().split(' ')[1]);
    }
    return addresses.size() == 1;
}

// A line of capture that the unit did not print (printed: its lines) that
// is the row (without its number), but for bytes inside its value, and
// reads as value.
bool RowWithValueChangedInPlace(const QByteArray& capture, const QSet<QByteArray>& printed,
                                const QByteArray& row, int slot, double value) {
    qsizetype from = 0;
    for (int field = 0; field < 4; ++field) {
        while (row[from] == ' ') ++from;
        while (row[from] != ' ') ++from;
    }
    while (row[from] == ' ') ++from;
    const qsizetype valueEnd = row.indexOf(' ', from) < 0 ? row.size() : row.indexOf(' ', from);
    for (const QByteArray& raw : LinesOf(capture)) {
        const RowFields f = ReadRowFields(raw);
        if (!f.ok || f.slot != slot || f.value != value || printed.contains(raw)) continue;
        const QByteArray line = WithoutNumber(raw);
        if (line.size() != row.size() || line == row) continue;
        if (line.left(from) == row.left(from) && line.mid(valueEnd) == row.mid(valueEnd))
            return true;
    }
    return false;
}

// One of lines is the row (without its number) as the unit printed it,
// blanks at its end aside: not a line that merely holds its text, as one
// whose unit number came with a digit doubled (22345 for 2345) does.
bool HoldsRow(const QList<QByteArray>& lines, const QByteArray& row) {
    for (const QByteArray& line : lines) {
        QByteArray text = WithoutNumber(line);
        while (text.endsWith(' ')) text.chop(1);
        if (text == row) return true;
    }
    return false;
}

struct Tally {
    int trials = 0, dumps = 0, damagedDumps = 0, linesWritten = 0, clearsOffered = 0;
    std::map<Hole, int> holes;
    int breaks = 0;
    std::map<std::string, int> breaksOf;  // what broke, in which table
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

// A unit's dumps in the window's order, each converted, imported and
// checked against what the unit printed.
class VdataTrialTest : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        for (int unit : {2345, 2346})
            for (int g = 0; g < 3; ++g) addProfile(ProfileOf(unit, g));
        // The season's file on this disk is the test's own: its writes need
        // not wait for the disk.
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    }
    // A trial: the dumps of a unit whose clean capture is clean, until the
    // clear is offered.
    void trial(const Shape& shape, Clock clock, const std::vector<Damaged>& dumps, Tally& tally);
    // A break: counted, and told in full for the first few.
    void breakFound(Tally& tally, const std::string& what, const Shape& shape, Clock clock) {
        const std::string where = std::string(shape.name) + ", " + kClockNames[int(clock)];
        const std::string title = what.substr(0, what.find('\n'));
        // The first few, and the first of each kind.
        const int ofItsKind = ++tally.breaksOf[title + " (" + where + ")"];
        if (++tally.breaks <= 20 || ofItsKind == 1)
            ADD_FAILURE() << title << "\n" << where << what.substr(title.size());
    }
};

void VdataTrialTest::trial(const Shape& shape, Clock clock, const std::vector<Damaged>& dumps,
                           Tally& tally) {
    ++tally.trials;
    const int breaksBefore = tally.breaks;
    // What the unit holds at each dump (a unit that goes on reading holds
    // more at each).
    Truth truth, truthBefore;
    QByteArray truthOf;
    const QString folder = dataFolder();
    for (const QString& f : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + '/' + f);
    for (int unit : {2345, 2346})
        for (int g = 0; g < 3; ++g)
            db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(ProfileOf(unit, g)));
    VdataRepeats repeats;
    std::map<QByteArray, Hole> wrongLines;  // key of a wrong line written -> its hole
    bool holeMet = false, offered = false, doubtedBefore = false;
    std::string story;
    for (size_t d = 0; d < dumps.size() && !offered; ++d) {
        const Damaged& dump = dumps[d];
        story += "dump " + std::to_string(d + 1) + ": " + dump.what + "\n";
        if (dump.clean != truthOf) {
            truthBefore = truth;
            truth = TruthOf(dump.clean, shape.layout.bySensor);
            truthOf = dump.clean;
        }
        if (d > 0 && dumps[d - 1].clean == dump.clean) truthBefore = truth;
        const bool damaged = dump.capture != dump.clean;
        const Damaged* before = d > 0 ? &dumps[d - 1] : nullptr;
        // The same capture as the dump before, as the README compares two.
        const bool sameAsBefore = before && damaged && SameCapture(*before, dump);
        // The unit's clock doubts where the table as it came ends (or was not
        // read): only the same capture vouches for it, and for the dump
        // after.
        const std::pair<QDateTime, QDateTime> clocks = ClocksOf(dump, before, clock);
        const bool doubted = !EndWithinClockMargin(truth, dump.capture, clocks);
        // Where neither is doubted, the same rows as the dump before, for a
        // table that needs a second dump that gives it row for row the same
        // (one reading time, rows sorted by sensor, one sensor shown), or a
        // later dump that holds the rows of the one before with the rounds
        // read since added.
        const bool needsSecond = shape.layout.bySensor || RoundsShown(truth, dump.capture) <= 1 ||
                                 ShowsOneSensor(dump.capture);
        const bool rowsAsBefore =
            before && damaged && needsSecond && !doubted && !doubtedBefore &&
            (SameRows(*before, dump) || HoldsWithRoundsAdded(*before, truthBefore, dump, truth));
        // The same capture vouches where its end is doubted only after a
        // dump whose end was doubted too: after one whose end was not, the
        // rounds read since may be lost whole, the capture the same.
        const bool sameVouches = sameAsBefore && (!doubted || doubtedBefore);
        doubtedBefore = doubted;
        ++tally.dumps;
        tally.damagedDumps += damaged;
        VdataConverter converter(folder);
        converter.useRepeats(&repeats);
        if (clocks.first.isValid()) converter.setUnitClock(clocks.first, clocks.second);
        const bool converted = converter.ConvertVdataText(dump.capture, dump.end);
        const QList<QByteArray> lines = LinesOf(dump.capture);
        QSet<QByteArray> linesBefore;
        if (before) {
            const QList<QByteArray> b = LinesOf(before->capture);
            linesBefore = QSet<QByteArray>(b.begin(), b.end());
        }
        // A line both dumps hold damaged byte for byte the same.
        const auto damagedTwice = [&](const QByteArray& line) {
            return !truth.printed.contains(line) && linesBefore.contains(line) && Printable(line);
        };
        const auto told = [&](const QByteArray& written, const QByteArray& unit) {
            return "\n" + story + "written: " + written.toStdString() +
                   "\nthe unit's: " + unit.toStdString();
        };

        // No value the unit did not print for that profile, channel and
        // time, nor a 0 for a sensor the unit has.
        for (const VdataWrittenLine& w : converter.writtenLines()) {
            ++tally.linesWritten;
            Reading r;
            ASSERT_EQ(ParseReadingsCsvLine(w.line, true, r), LineStatus::Reading);
            const QByteArray key = KeyOf(w.profile, r.date, r.time);
            const auto firstAt = truth.firstAt.find(key);
            const UnitReading* unit =
                firstAt != truth.firstAt.end() ? &truth.readings[firstAt->second] : nullptr;
            if (unit && unit->line == w.line) continue;
            Hole hole = Hole::None;
            if (!unit) {
                // A minute the profile was never read at: only from a
                // moisture row whose time both dumps hold damaged the same
                // way, or where two dumps of the same capture lost the
                // rows whose minute the line would take.
                for (const QByteArray& line : lines) {
                    const RowFields f = ReadRowFields(line);
                    if (f.ok && f.profile == w.profile && f.slot < 6 && damagedTwice(line) &&
                        MinuteAsRead(f.dateTime) ==
                            r.date.toString(QStringLiteral("yyyy/MM/dd")).toLatin1() + ' ' +
                                r.time.toString(QStringLiteral("HH:mm")).toLatin1())
                        hole = Hole::SameDamageTwice;
                }
                if (hole == Hole::None && (sameVouches || rowsAsBefore) && shape.layout.bySensor)
                    hole = Hole::SameDamageTwice;
                // A profile the unit has no reading of, whose rows in this
                // dump are more than one, all damaged, all of one sensor, one
                // of them the moisture row of the line's minute.
                if (hole == Hole::None &&
                    std::none_of(truth.readings.begin(), truth.readings.end(),
                                 [&](const UnitReading& x) { return x.profile == w.profile; })) {
                    int rows = 0, slot = -1;
                    bool alike = true, itsRow = false;
                    const QByteArray minute =
                        r.date.toString(QStringLiteral("yyyy/MM/dd")).toLatin1() + ' ' +
                        r.time.toString(QStringLiteral("HH:mm")).toLatin1();
                    for (const QByteArray& line : lines) {
                        const RowFields f = ReadRowFields(line);
                        if (!f.ok || f.profile != w.profile) continue;
                        ++rows;
                        if (truth.printed.contains(line) || (slot >= 0 && f.slot != slot))
                            alike = false;
                        slot = f.slot;
                        if (f.slot < 6 && f.dateTime.startsWith(minute)) itsRow = true;
                    }
                    if (alike && itsRow && rows >= 2) hole = Hole::UnitNumberDamagedAlike;
                }
            } else {
                // Each value that differs came from a row both dumps hold
                // damaged the same way (found by its address, date, time
                // and value), or from the row of its place with its value
                // changed in place; a 0 for a sensor the unit has only where
                // two dumps of the same capture of a table sorted by sensor
                // lost that sensor's row.
                std::optional<Hole> all;
                for (int slot = 0; slot < 12; ++slot) {
                    const double given = SlotValue(r, slot),
                                 printed = SlotValue(unit->values, slot);
                    if (given == printed) continue;
                    const bool filled = slot < 6 ? (w.moistureSlots >> slot) & 1u
                                                 : (w.temperatureSlots >> (slot - 6)) & 1u;
                    Hole this_ = Hole::None;
                    if (filled) {
                        for (const QByteArray& line : lines) {
                            const RowFields f = ReadRowFields(line);
                            if (!f.ok || f.profile != w.profile || f.slot != slot ||
                                f.value != given)
                                continue;
                            const bool itsTime = unit->dateTimes.contains(f.dateTime) ||
                                                 !truth.printedTimes.contains(f.dateTime);
                            if (itsTime && damagedTwice(line)) this_ = Hole::SameDamageTwice;
                        }
                        const auto row = unit->rows.find(slot);
                        if (this_ == Hole::None && row != unit->rows.end() && truth.rounds > 1 &&
                            RowWithValueChangedInPlace(dump.capture, truth.printed, row->second,
                                                       slot, given))
                            this_ = Hole::ValueChangedInPlace;
                    } else if (const auto row = unit->rows.find(slot);
                               row != unit->rows.end() && shape.layout.bySensor &&
                               (sameVouches || rowsAsBefore) && !HoldsRow(lines, row->second)) {
                        this_ = Hole::SameDamageTwice;
                    }
                    if (this_ == Hole::None) {
                        all = Hole::None;
                        break;
                    }
                    if (!all) all = this_;
                }
                hole = all.value_or(Hole::None);
            }
            wrongLines[key] = hole;
            if (hole == Hole::None) {
                breakFound(tally,
                           "a line the unit did not print\n" +
                               told(w.line, unit ? unit->line : QByteArray("none")),
                           shape, clock);
            } else {
                ++tally.holes[hole];
                holeMet = true;
            }
        }

        // The window imports every file listed; a file of a profile the
        // season lacks stays in the folder, and is removed here, as are the
        // import's copies of the files.
        const RanchBatch batch =
            ImportRanchFiles(db, folder, ListDownloadedFiles(folder, QStringLiteral(".CSV")));
        TakeShownMessages();
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + '/' + f);
        for (const QString& b : backupFolders()) QDir(BackupFolder() + '/' + b).removeRecursively();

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
        for (const UnitReading& reading : truth.readings) {
            if (reading.first &&
                CompareWithStored(db, reading.profile, reading.values, kTwelve).state ==
                    StoredComparison::State::Same)
                continue;
            // Lost or damaged the same way in two dumps of the same capture,
            // or at the end of a table whose unit's clock was not read.
            const auto wrong = wrongLines.find(reading.key);
            bool rowsLost = false, lostWhole = true;
            for (const auto& [slot, row] : reading.rows) {
                const bool lost = !HoldsRow(lines, row);
                rowsLost = rowsLost || lost;
                lostWhole = lostWhole && lost;
            }
            // A reading read again in its minute is never stored: the clear
            // is offered over it only where the dump lost it unseen.
            Hole hole = Hole::None;
            if (reading.first && wrong != wrongLines.end())
                hole = wrong->second;
            else if (rowsLost && (sameVouches || (rowsAsBefore && !lostWhole)))
                hole = Hole::SameDamageTwice;
            else if (lostWhole && EndWithinClockMargin(truth, dump.capture, clocks))
                hole = Hole::LossWithinMargin;
            if (hole == Hole::None) {
                breakFound(tally,
                           "cleared without a reading stored as the unit printed it\n" +
                               told("", reading.line) +
                               (reading.first ? "" : " (read again in its minute)"),
                           shape, clock);
            } else {
                ++tally.holes[hole];
                holeMet = true;
            }
        }
    }
    if (holeMet || tally.breaks > breaksBefore) return;
    // Two identical clean dumps end every trial: they store every reading
    // the season can hold, and offer the clear where it holds them all.
    if (!offered && shape.clearable)
        breakFound(tally, "no clear offered after two identical clean dumps\n" + story, shape,
                   clock);
    if (!shape.storesAll) return;
    constexpr quint32 kTwelve = 0x3fu | 0x3fu << 10;
    for (const UnitReading& reading : truth.readings)
        if (reading.first &&
            CompareWithStored(db, reading.profile, reading.values, kTwelve).state !=
                StoredComparison::State::Same)
            breakFound(tally,
                       "not stored after two identical clean dumps\n" + story +
                           "the unit's: " + reading.line.toStdString(),
                       shape, clock);
}

class VdataPropertyTest : public VdataTrialTest, public ::testing::WithParamInterface<Seed> {
  protected:
    // The tallies, and what broke.
    static void Report(const char* what, unsigned seed, Tally tally) {
        std::cout << what << ", seed " << seed << ": " << tally.trials << " trials, " << tally.dumps
                  << " dumps (" << tally.damagedDumps << " damaged), " << tally.linesWritten
                  << " lines written, " << tally.clearsOffered << " clears offered.\n"
                  << "  Named in the README: the same damage in two dumps in a row "
                  << tally.holes[Hole::SameDamageTwice]
                  << ", a value changed in place in a table of several times "
                  << tally.holes[Hole::ValueChangedInPlace] << ", a loss within the clock's margin "
                  << tally.holes[Hole::LossWithinMargin]
                  << ", a unit number damaged alike at several rows of a dump "
                  << tally.holes[Hole::UnitNumberDamagedAlike] << ".\n"
                  << "  Outside them: " << tally.breaks << ".\n";
        for (const auto& [broke, count] : tally.breaksOf)
            std::cout << "    " << count << " " << broke << "\n";
        ::testing::Test::RecordProperty("sameDamageTwice", tally.holes[Hole::SameDamageTwice]);
        ::testing::Test::RecordProperty("valueChangedInPlace",
                                        tally.holes[Hole::ValueChangedInPlace]);
        ::testing::Test::RecordProperty("lossWithinMargin", tally.holes[Hole::LossWithinMargin]);
        ::testing::Test::RecordProperty("unitNumberDamagedAlike",
                                        tally.holes[Hole::UnitNumberDamagedAlike]);
    }
};

// Seeded: the same trials at every run for a fixed seed; the seed drawn at
// the run is printed, and named in every failure.
TEST_P(VdataPropertyTest, NoDumpWritesAValueTheUnitDidNotPrintNorIsClearedBeforeAllIsStored) {
    const unsigned kSeed = SeedOf(GetParam());
    constexpr int kTrials = 920;
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    std::cout << "Ranch conversion property: seed " << kSeed << "\n";
    std::mt19937 rng(kSeed);
    Tally tally;
    constexpr int kPatterns = 5;
    for (int t = 0; t < kTrials; ++t) {
        const Shape& base = kShapes[size_t(t) % std::size(kShapes)];
        Shape shape = base;
        shape.layout.distinctValues = true;
        shape.layout.distinctUnits = true;
        const QByteArray sound = VdataTable(2345, shape.units, shape.layout);
        const QByteArray clean = sound + ":/>";
        // The unit's clock: mostly right.
        const qsizetype drawn = Uniform(rng, 0, 6);
        const Clock clock = drawn < 4 ? Clock::Right : Clock(drawn - 3);
        // The window's order: a damaged dump, then clean ones; two damaged
        // dumps in a row, the same or not; a clean dump before a damaged
        // one; a table that lost its end, then the same loss with noise or
        // blanks somewhere.
        const Damaged first = Damage(sound, rng);
        const Damaged cleanDump{clean, VdataConverter::CaptureEnd::Prompt, "clean", clean};
        std::vector<Damaged> dumps;
        switch (t / int(std::size(kShapes)) % kPatterns) {
            case 0:
                dumps = {first, cleanDump, cleanDump};
                break;
            case 1:
                dumps = {first, first, cleanDump, cleanDump};
                break;
            case 2:
                dumps = {first, Damage(sound, rng), cleanDump, cleanDump};
                break;
            case 3:
                dumps = {cleanDump, first, cleanDump, cleanDump};
                break;
            default: {
                Damaged end =
                    Damage(sound, rng, Uniform(rng, 0, 1) == 0 ? LastTimeLost : LastLinesLost);
                Damaged noisy = end;
                noisy.capture.chop(3);
                noisy.what += AddNoise(noisy.capture, rng);
                noisy.capture += ":/>";
                dumps = {end, noisy, cleanDump, cleanDump};
                break;
            }
        }
        SCOPED_TRACE("trial " + std::to_string(t) + ", " + shape.name + ", " +
                     kClockNames[int(clock)]);
        trial(shape, clock, dumps, tally);
        if (HasFatalFailure()) return;
    }
    Report("Ranch conversion property", kSeed, tally);
    EXPECT_EQ(tally.breaks, 0);
}

// ---- a unit that goes on reading between dumps ------------------------------------

namespace {

// Tables of units dumped while they read: each dump's table holds the one
// before with the rounds read since added where the unit adds them, so no
// two clean dumps need be the same. Read every 5 minutes.
const Shape kGrowing[] = {
    {"one sensor", {.groups = 1, .times = 6, .intervalSeconds = 300, .sensors = 1}},
    {"one probe sorted by sensor",
     {.groups = 1, .times = 4, .bySensor = true, .intervalSeconds = 300}},
    {"two probes sorted by sensor",
     {.groups = 2, .times = 3, .bySensor = true, .intervalSeconds = 300}},
    {"two sensors sorted by sensor",
     {.groups = 1, .times = 5, .bySensor = true, .intervalSeconds = 300, .sensors = 2}},
    {"a probe short of a moisture and a temperature, sorted by sensor",
     {.groups = 2,
      .times = 3,
      .bySensor = true,
      .absentChannels = {11, 71},
      .intervalSeconds = 300}},
    {"one reading time", {.groups = 3, .times = 1, .intervalSeconds = 300}},
    {"in time order", {.groups = 3, .times = 2, .intervalSeconds = 300}},
    {"one probe whose rows take 66 seconds",
     {.groups = 1, .times = 3, .rowSeconds = 6, .intervalSeconds = 300}},
    {"two units, each with its own run",
     {.groups = 1, .times = 3, .runPerUnit = true, .intervalSeconds = 300},
     2},
    {"one sensor for two days", {.groups = 1, .times = 576, .intervalSeconds = 300, .sensors = 1}},
};

// A fault that can be done again on the table grown since: a sensor's rows
// lost at every reading time, its address damaged the same way at every
// row, or one row (by its text, its number aside) lost.
struct SameFault {
    int kind = 0;
    QByteArray address, into, row;
    std::string what;
};

SameFault DrawSameFault(const QByteArray& table, std::mt19937& rng) {
    const std::vector<VdataSensor> sensors = SensorsOf(table);
    SameFault f;
    f.kind = int(Uniform(rng, 0, 2));
    const VdataSensor& s = sensors[size_t(Uniform(rng, 0, qsizetype(sensors.size()) - 1))];
    f.address = s.address;
    if (f.kind == 1) {
        f.into = s.address;
        f.into.insert(f.into.indexOf('.') + 1, f.into[f.into.indexOf('.') + 1]);
    }
    const QList<qsizetype> rows = RowsOfSensor(table, s.address);
    const qsizetype at = rows[Uniform(rng, 0, rows.size() - 1)];
    f.row = table.mid(at, table.indexOf('\r', at) - at);
    f.what = f.kind == 0 ? "the rows of " + s.address.toStdString() + " lost at every time; "
             : f.kind == 1
                 ? s.address.toStdString() + " read as " + f.into.toStdString() + " at every row; "
                 : "the row " + f.row.toStdString() + " lost; ";
    return f;
}

Damaged WithSameFault(const QByteArray& table, const SameFault& f) {
    Damaged d;
    d.clean = table + ":/>";
    d.what = f.what;
    QByteArray t = table;
    if (f.kind == 0) {
        RemoveLinesHolding(t, {f.address + ' '});
    } else if (f.kind == 1) {
        const QList<qsizetype> rows = RowsOfSensor(t, f.address);
        for (auto at = rows.crbegin(); at != rows.crend(); ++at)
            t.replace(*at, f.address.size(), f.into);
    } else {
        RemoveLinesHolding(t, {f.row + '\r'});
    }
    d.capture = t + ":/>";
    return d;
}

}  // namespace

// The same promise for a unit dumped while it reads, 2 or 4 rounds (10 or
// 20 minutes) read between dumps: the clock right when each dump was asked
// (the rounds read between dumps), moved on by a long print (the rounds
// read while the table printed, after the clock when it was asked), or
// not read (its last two dumps then the same).
TEST_P(VdataPropertyTest, ADumpOfAUnitThatGoesOnReadingWritesOnlyWhatItPrintedAndClearsAllStored) {
    const unsigned kSeed = SeedOf(GetParam());
    constexpr int kTrials = 720;
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    std::cout << "Ranch growing-table property: seed " << kSeed << "\n";
    std::mt19937 rng(kSeed);
    Tally tally;
    constexpr int kPatterns = 7;
    for (int t = 0; t < kTrials; ++t) {
        Shape shape = kGrowing[size_t(t) % std::size(kGrowing)];
        shape.layout.distinctValues = true;
        shape.layout.distinctUnits = true;
        const int pattern = t / int(std::size(kGrowing)) % kPatterns;
        const int step = Uniform(rng, 0, 1) == 0 ? 2 : 4;
        // The table after added rounds read since the first dump.
        const auto table = [&](int added) {
            VdataLayout layout = shape.layout;
            layout.times += added;
            return VdataTable(2345, shape.units, layout);
        };
        const auto clean = [&](int added) {
            const QByteArray c = table(added) + ":/>";
            return Damaged{c, VdataConverter::CaptureEnd::Prompt, "clean", c};
        };
        const Clock clock = pattern >= 5              ? Clock::Missing
                            : Uniform(rng, 0, 1) == 0 ? Clock::Right
                                                      : Clock::WhilePrinting;
        const Damaged first = Damage(table(0), rng);
        std::vector<Damaged> dumps;
        switch (pattern) {
            case 0:
                dumps = {first, clean(step), clean(2 * step)};
                break;
            case 1:
                dumps = {clean(0), Damage(table(step), rng), clean(2 * step), clean(3 * step)};
                break;
            case 2:
                dumps = {first, Damage(table(0), rng), clean(step), clean(2 * step)};
                break;
            case 3:
                dumps = {first, first, clean(step), clean(2 * step)};
                break;
            case 4: {
                const SameFault f = DrawSameFault(table(0), rng);
                dumps = {WithSameFault(table(0), f), WithSameFault(table(step), f), clean(2 * step),
                         clean(3 * step)};
                break;
            }
            case 5:
                dumps = {first, clean(step), clean(step)};
                break;
            default:
                dumps = {clean(0), Damage(table(step), rng), clean(step), clean(step)};
                break;
        }
        SCOPED_TRACE("trial " + std::to_string(t) + ", " + shape.name + ", " +
                     kClockNames[int(clock)]);
        trial(shape, clock, dumps, tally);
        if (HasFatalFailure()) return;
    }
    Report("Ranch growing-table property", kSeed, tally);
    EXPECT_EQ(tally.breaks, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, VdataPropertyTest,
                         ::testing::Values(Seed{"Seed2", 2}, Seed{"Seed12", 12}, Seed{"Seed48", 48},
                                           Seed{"FromTheRun", 0}),
                         [](const ::testing::TestParamInfo<Seed>& info) {
                             return std::string(info.param.name);
                         });

// ---- kept cases ------------------------------------------------------------------

namespace {

// Fixed damage for the kept cases.
// Every row of the sensor at address (or only its row of reading time
// `only`, counted from 0) read as into.
QByteArray WithAddress(QByteArray t, const QByteArray& address, const QByteArray& into,
                       int only = -1) {
    QList<qsizetype> rows = RowsOfSensor(t, address);
    if (only >= 0) rows = {rows.value(only)};
    for (auto at = rows.crbegin(); at != rows.crend(); ++at) t.replace(*at, address.size(), into);
    return t;
}

QByteArray WithLastReadingTimeLost(QByteArray t) {
    LoseLastReadingTime(t);
    return t;
}

QByteArray WithFault(QByteArray t, VdataFault fault, int row, qsizetype bytes = 30) {
    ApplyVdataFault(t, fault, row, bytes);
    return t;
}

// Cut right before row (counted from 1).
QByteArray CutBeforeRow(const QByteArray& t, int row) {
    return t.left(VdataRowAt(t, row));
}

// Rows from to to (counted from 1) lost, line ends and all: a gap.
QByteArray WithRowsLost(QByteArray t, int from, int to) {
    const qsizetype at = VdataRowAt(t, from);
    const qsizetype end = t.indexOf('\n', VdataRowAt(t, to)) + 1;
    t.remove(at, end - at);
    return t;
}

// The column titles' CR lost.
QByteArray WithTitlesCrLost(QByteArray t) {
    t.remove(t.indexOf("\r\n", t.indexOf('\n') + 1), 1);
    return t;
}

// A line after row's (counted from 1).
QByteArray WithLineAfterRow(QByteArray t, int row, const QByteArray& line) {
    t.insert(t.indexOf('\n', VdataRowAt(t, row)) + 1, line);
    return t;
}

// A dump of the table as damaged (the unit's table: the kept case's).
Damaged Dump(const QByteArray& table, const char* what) {
    return {table + ":/>", VdataConverter::CaptureEnd::Prompt, what, {}};
}

// The table of layout less its last four rounds, dumped clean, then the
// same bytes again once the unit has read those four rounds.
std::vector<Damaged> RoundsReadSinceLostWhole(VdataLayout layout) {
    layout.distinctValues = layout.distinctUnits = true;
    const QByteArray now = VdataTable(2345, 1, layout) + ":/>";
    layout.times -= 4;
    const QByteArray before = VdataTable(2345, 1, layout) + ":/>";
    return {{before, VdataConverter::CaptureEnd::Prompt, "clean", before},
            {before, VdataConverter::CaptureEnd::Prompt,
             "the same bytes, the four rounds read since lost whole", now}};
}

struct KeptCase {
    const char* name;
    Shape shape;
    Clock clock;
    // The dumps before the two clean ones that end every trial, from the
    // sound table.
    std::function<std::vector<Damaged>(const QByteArray& sound)> dumps;
};

}  // namespace

// Tables and damage a drawn seed may miss, each of which a rule of the
// conversion is there for.
TEST_F(VdataTrialTest, KeptCasesHoldThePromise) {
    const KeptCase cases[] = {
        {"a moisture's unit number with a digit doubled at every row, in time order",
         {"in time order", {.groups = 2, .times = 2}},
         Clock::Right,
         [](const QByteArray& sound) {
             return std::vector<Damaged>{Dump(
                 WithAddress(sound, "2345:S.02.1301", "22345:S.02.1301"), "2345:S.02 as 22345")};
         }},
        {"a moisture's unit number with a digit doubled at every row, twice, sorted by sensor",
         {"across a minute, sorted by sensor",
          {.groups = 2, .times = 2, .bySensor = true, .crossMinute = true}},
         Clock::Right,
         [](const QByteArray& sound) {
             const Damaged d = Dump(WithAddress(sound, "2345:S.02.1301", "22345:S.02.1301"),
                                    "2345:S.02 as 22345");
             return std::vector<Damaged>{d, d};
         }},
        // A channel damaged the same way at two dumps into the place its
        // probe lacks: 6726's moisture 6 (channel 12) read as channel 11,
        // which 6726 lacks; 6727's temperature 1 (channel 73) read as 77.
        {"moisture 6's channel read as the moisture 5 its probe lacks, twice",
         {"a probe short of a moisture", {.groups = 3, .times = 2, .absentChannels = {11}}},
         Clock::Right,
         [](const QByteArray& sound) {
             const Damaged d =
                 Dump(WithAddress(sound, "2345:S.12.1301", "2345:S.112.1301"), "S.12 as S.112");
             return std::vector<Damaged>{d, d};
         }},
        {"temperature 1's channel read as the temperature 5 its probe lacks, twice",
         {"a probe short of a temperature", {.groups = 3, .times = 2, .absentChannels = {77}}},
         Clock::Right,
         [](const QByteArray& sound) {
             const Damaged d =
                 Dump(WithAddress(sound, "2345:T.73.1302", "2345:T.773.1302"), "T.73 as T.773");
             return std::vector<Damaged>{d, d};
         }},
        // The last round lost whole at two dumps, the second with a CR, an
        // empty line or a line of NULs more: not the same capture, and the
        // clock (14:47) doubts the end.
        {"the last round lost twice, the titles' CR lost at the second",
         {"in time order", {.groups = 3, .times = 2}},
         Clock::Right,
         [](const QByteArray& sound) {
             const QByteArray lost = WithLastReadingTimeLost(sound);
             return std::vector<Damaged>{Dump(lost, "the last round lost"),
                                         Dump(WithTitlesCrLost(lost), "and the titles' CR")};
         }},
        {"the last round lost twice, an empty line inside the table at the first",
         {"in time order", {.groups = 3, .times = 2}},
         Clock::Right,
         [](const QByteArray& sound) {
             const QByteArray lost = WithLastReadingTimeLost(sound);
             return std::vector<Damaged>{
                 Dump(WithLineAfterRow(lost, 10, "\r\n"), "the last round lost, an empty line"),
                 Dump(lost, "the last round lost")};
         }},
        {"the last round lost twice, a line of NULs inside the table at the second",
         {"in time order", {.groups = 3, .times = 2}},
         Clock::Right,
         [](const QByteArray& sound) {
             const QByteArray lost = WithLastReadingTimeLost(sound);
             return std::vector<Damaged>{
                 Dump(lost, "the last round lost"),
                 Dump(WithLineAfterRow(lost, 20, QByteArray(4, '\0') + "\r\n"), "and NULs")};
         }},
        // A unit of one row among other units' rows: 2345's moisture 2 read
        // as unit 22345's, the table cut off after it, twice.
        {"a unit number with a digit doubled, the table cut off after it, twice",
         {"one probe", {.groups = 1, .times = 4}},
         Clock::Right,
         [](const QByteArray& sound) {
             const Damaged d =
                 Dump(CutBeforeRow(WithFault(sound, VdataFault::ByteDoubled, 2, 8), 3),
                      "row 2's unit number with a digit doubled, cut after it");
             return std::vector<Damaged>{d, d};
         }},
        // The clock set back ten minutes between rounds (14:30, 14:45, then
        // 14:35, 14:50, the clock 14:52): the table that lost its last
        // round ends at 14:35 as printed, longer before the clock than its
        // interval, though its latest round began at 14:45.
        {"the clock set back between rounds, the last round lost",
         {"the clock set back ten minutes",
          {.groups = 2, .times = 4, .offsets = {0, 900, 300, 1200}}},
         Clock::Right,
         [](const QByteArray& sound) {
             return std::vector<Damaged>{
                 Dump(WithLastReadingTimeLost(sound), "the last round lost")};
         }},
        // Two rows naming one place with two values, neither judged
        // damaged: 6726's moisture 6 read as R.11, moisture 5's place, in a
        // table of one reading time whose unit's round the next unit's rows
        // show whole, twice.
        {"two rows naming one place with two values",
         {"two units in one run, one reading time", {.groups = 2, .times = 1}, 2},
         Clock::Right,
         [](const QByteArray& sound) {
             const Damaged d =
                 Dump(WithAddress(sound, "2345:S.12.1301", "2345:R.11.1301"), "S.12 as R.11");
             return std::vector<Damaged>{d, d};
         }},
        // A unit with one sensor whose channel's first digit came doubled at
        // every row, twice: channel 00, read as the probe's sixth place.
        {"a unit with one sensor whose every row names channel 00, twice",
         {"a unit with one sensor", {.groups = 1, .times = 4, .sensors = 1}},
         Clock::Right,
         [](const QByteArray& sound) {
             const Damaged d =
                 Dump(WithAddress(sound, "2345:S.01.1301", "2345:S.001.1301"), "S.01 as S.001");
             return std::vector<Damaged>{d, d};
         }},
        // A table sorted by sensor that lost all but its first sensor's
        // rows, one of which came as another unit's: it shows one sensor.
        {"the first sensor's rows alone, one of them another unit's",
         {"two sensors sorted by sensor",
          {.groups = 1, .times = 5, .bySensor = true, .sensors = 2}},
         Clock::Right,
         [](const QByteArray& sound) {
             QByteArray t = sound;
             RemoveLinesHolding(t, {"2345:S.02.1301 "});
             return std::vector<Damaged>{
                 Dump(WithAddress(t, "2345:S.01.1301", "23345:S.01.1301", 2),
                      "S.02's rows lost, S.01's third as 23345's")};
         }},
        // A table that cannot vouch for its own end dumped with the clock
        // right at its end, and again 20 minutes on: the unit has read four
        // rounds since, lost whole on the line right before the closing
        // line, so the second capture is the first byte for byte. The clock
        // doubts the second table's end and not the first's.
        {"rounds read since lost whole at the next dump, one sensor",
         {"one sensor", {.groups = 1, .times = 10, .intervalSeconds = 300, .sensors = 1}},
         Clock::Right,
         [](const QByteArray&) {
             return RoundsReadSinceLostWhole(
                 {.groups = 1, .times = 10, .intervalSeconds = 300, .sensors = 1});
         }},
        {"rounds read since lost whole at the next dump, sorted by sensor",
         {"one probe sorted by sensor",
          {.groups = 1, .times = 8, .bySensor = true, .intervalSeconds = 300}},
         Clock::Right,
         [](const QByteArray&) {
             return RoundsReadSinceLostWhole(
                 {.groups = 1, .times = 8, .bySensor = true, .intervalSeconds = 300});
         }},
        // One probe read at 01:00-01:45, then, its clock fallen back an
        // hour, at the same minutes again (clock 01:47): the first dump
        // damages or loses the readings read first.
        {"the reading read first in a minute damaged",
         {"one probe, the clock fallen back an hour",
          {.groups = 1,
           .times = 8,
           .offsets = {-48600, -47700, -46800, -45900, -48600, -47700, -46800, -45900}},
          1,
          false},
         Clock::Right,
         [](const QByteArray& sound) {
             return std::vector<Damaged>{
                 Dump(WithFault(sound, VdataFault::ByteDoubled, 2), "row 2 with a byte doubled")};
         }},
        {"the reading read first in a minute lost in a gap",
         {"one probe, the clock fallen back an hour",
          {.groups = 1,
           .times = 8,
           .offsets = {-48600, -47700, -46800, -45900, -48600, -47700, -46800, -45900}},
          1,
          false},
         Clock::Right,
         [](const QByteArray& sound) {
             return std::vector<Damaged>{Dump(WithRowsLost(sound, 13, 24), "rows 13-24 lost")};
         }},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape = c.shape;
        shape.layout.distinctValues = true;
        shape.layout.distinctUnits = true;
        const QByteArray sound = VdataTable(2345, shape.units, shape.layout);
        std::vector<Damaged> dumps = c.dumps(sound);
        const Damaged clean = Dump(sound, "clean");
        dumps.insert(dumps.end(), {clean, clean});
        for (Damaged& d : dumps)
            if (d.clean.isEmpty()) d.clean = clean.capture;
        Tally tally;
        trial(shape, c.clock, dumps, tally);
        EXPECT_EQ(tally.breaks, 0) << "kept case: " << c.name;
    }
}
