#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <functional>
#include <iostream>
#include <random>

#include "filecalls.h"
#include "mlstrings.h"
#include "readingscsvline.h"
#include "testenv.h"
#include "vdataconvert.h"
#include "vdatafixture.h"

using namespace tilm;
using namespace tilmtest;

namespace {

const char* const kDate = "2016/04/03";
const char* const kTime = "14:30:00";

QByteArray Row(int n, const char* address, const char* kind, const char* hex,
               const char* date = kDate, const char* time = kTime) {
    return VdataRow(n, address, kind, date, time, hex);
}

// Six moisture rows of channels first..first+5 and six temperature rows of
// the same group, unit 2345, numbered from firstRow.
QByteArray Group(int first, bool temperaturesFirst = false, const char* moistHex = "0001E078",
                 int firstRow = 1) {
    QByteArray sm, st;
    char address[32];
    const int smRow = firstRow + (temperaturesFirst ? 6 : 0);
    const int stRow = firstRow + (temperaturesFirst ? 0 : 6);
    for (int k = 0; k < 6; ++k) {
        std::snprintf(address, sizeof address, "2345:S.%02d.1301", first + k);
        sm += Row(smRow + k, address, "SM", moistHex);
        std::snprintf(address, sizeof address, "2345:T.%02d.1302", first + 60 + k);
        st += Row(stRow + k, address, "SSTP", "000AFC80");
    }
    return temperaturesFirst ? st + sm : sm + st;
}

// The groups of the channels given, one after the other, numbered on from 1.
QByteArray Groups(std::initializer_list<int> firsts) {
    QByteArray out;
    int row = 1;
    for (int first : firsts) {
        out += Group(first, false, "0001E078", row);
        row += 12;
    }
    return out;
}

// The rows of one round (numbered from 1, read at kTime), then the same rows
// read again at 14:45, numbered on. The first round, with rows of its run
// after it, shows which sensors a probe has: a probe short of some of its
// twelve is written only where such a round shows it so.
QByteArray TwoRounds(const QByteArray& rows) {
    const int count = int(rows.count('\n'));
    QByteArray again;
    for (const QByteArray& line : rows.split('\n')) {
        if (line.isEmpty()) continue;
        QByteArray row = line;
        row.replace(0, 5,
                    QByteArray::number(line.left(5).trimmed().toInt() + count).rightJustified(5));
        row.replace(kTime, "14:45:00");
        again += row + '\n';
    }
    return rows + again;
}

// A readings line of 14:30, and the same line of 14:45.
QByteArray TwoLines(const QByteArray& line) {
    return line + QByteArray(line).replace("14:30,", "14:45,");
}

QByteArray Table(const QByteArray& rows, bool closed = true) {
    return kVdataHeader + kVdataDashes + rows + (closed ? kVdataDashes + ":/>" : QByteArray());
}

const QByteArray kFullLine6726 =
    "\"2016/04/03 14:30,6726,12.3,12.3,12.3,12.3,12.3,12.3,22.222,22.222,22.222,22.222,22.222,"
    "22.222,0\",0\",0\"\r\n";

class VdataTest : public EnvTest {
  protected:
    void SetUp() override {
        QDir().mkpath(folder());
        QDir().mkpath(scratch());
    }
    QString folder() const { return env.path(QStringLiteral("data/Rivasonde")); }
    // Where the dump before writes its lines.
    QString scratch() const { return env.path(QStringLiteral("dump-before")); }
    // Converts capture as the dump after before: a table of one reading time
    // is vouched for only by a second dump that gives its rows the same. Both
    // with the unit's clock a real dump would give them.
    bool convertAfter(VdataConverter& converter, const QByteArray& before,
                      const QByteArray& capture,
                      VdataConverter::CaptureEnd end = VdataConverter::CaptureEnd::Prompt) {
        repeats.clear();
        // The unit's clock as it read when the later of the two tables had
        // its last round: a unit's clock reads no earlier than its readings.
        const QDateTime clock = std::max(VdataClockOf(before), VdataClockOf(capture));
        VdataConverter first(scratch());
        first.useRepeats(&repeats);
        first.setUnitClock(clock);
        first.ConvertVdataText(before, end);
        converter.useRepeats(&repeats);
        converter.setUnitClock(clock);
        return converter.ConvertVdataText(capture, end);
    }
    // Converts capture as the second of two identical dumps.
    bool convertTwice(VdataConverter& converter, const QByteArray& capture,
                      VdataConverter::CaptureEnd end = VdataConverter::CaptureEnd::Prompt) {
        return convertAfter(converter, capture, capture, end);
    }
    VdataRepeats repeats;
    QByteArray file(const QString& name) const {
        QFile f(folder() + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    void clearFolder() const {
        for (const QString& f : files()) QFile::remove(folder() + QLatin1Char('/') + f);
    }
    // The table of units 2345 and 2346 in layout is whole and gives every
    // reading: at its first dump with two reading times or more, at its
    // second identical dump with one (its first writes nothing, and says it
    // waits for the second).
    void expectWholeAndEveryReading(const VdataLayout& layout);
    // Every line the folder's files hold is one of lines: the lines written.
    QSet<QByteArray> expectOnly(const QSet<QByteArray>& lines) const {
        QSet<QByteArray> written;
        for (const QString& f : files()) {
            for (const QByteArray& line : file(f).split('\n')) {
                if (line.isEmpty()) continue;
                EXPECT_TRUE(lines.contains(line + '\n')) << line.constData();
                written.insert(line + '\n');
            }
        }
        return written;
    }
};

}  // namespace

TEST(VdataValues, HexCountsAndFahrenheit) {
    struct Case {
        qint64 raw;
        double moisture;
    } cases[] = {{0x0001E078, 12.3}, {0x0000C350, 5}, {12345, 1.234}, {12355, 1.236}, {0, 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(VdataMoisture(c.raw), c.moisture) << c.raw;
    EXPECT_DOUBLE_EQ(VdataTemperature(0x000AFC80), 22.222);
    EXPECT_DOUBLE_EQ(VdataTemperature(320000), 0);
    EXPECT_DOUBLE_EQ(VdataTemperature(0), -17.778);
}

TEST(VdataValues, DatesAndTimesByExplicitFormsOnly) {
    QDate d;
    QTime t;
    EXPECT_TRUE(ParseVdataDate("2016/04/03", d));
    EXPECT_EQ(d, QDate(2016, 4, 3));
    EXPECT_TRUE(ParseVdataDate("2016-4-3", d));
    EXPECT_EQ(d, QDate(2016, 4, 3));
    for (const char* bad : {"03/04/2016", "2016/13/01", "2016.04.03", "16/04/03", "2016/04/31"})
        EXPECT_FALSE(ParseVdataDate(bad, d)) << bad;
    EXPECT_TRUE(ParseVdataTime("14:30:59", t));
    EXPECT_EQ(t, QTime(14, 30, 59));
    EXPECT_TRUE(ParseVdataTime("7:05", t));
    for (const char* bad : {"24:00", "14:3", "14:30:5", "2:30PM", "14"})
        EXPECT_FALSE(ParseVdataTime(bad, t)) << bad;
}

TEST_F(VdataTest, CaptureTables) {
    struct Case {
        const char* name;
        QByteArray capture;
        bool ok;
        QList<std::pair<const char*, QByteArray>> expected;  // file, content
    };
    const QByteArray firstGroup =
        "\"2016/04/03 14:30,2345,12.3,12.3,12.3,12.3,12.3,12.3,22.222,22.222,22.222,22.222,22.222,"
        "22.222,0\",0\",0\"\r\n";
    const Case cases[] = {
        {"profiles of one unit",
         Table(Groups({1, 7})),
         true,
         {{"2345.CSV", firstGroup}, {"6726.CSV", kFullLine6726}}},
        {"temperatures before moistures",
         Table(Group(7, true)),
         true,
         {{"6726.CSV", kFullLine6726}}},
        {"third group",
         Table(Group(13)),
         true,
         {{"6727.CSV",
           "\"2016/04/03 14:30,6727,12.3,12.3,12.3,12.3,12.3,12.3,22.222,22.222,22.222,22.222,"
           "22.222,22.222,0\",0\",0\"\r\n"}}},
        {"no closing dashed line: the last profile is left out",
         Table(Groups({1, 7}), false),
         true,
         {{"2345.CSV", firstGroup}}},
        {"fields apart by tabs",
         Table(Group(7)).replace(' ', '\t'),
         true,
         {{"6726.CSV", kFullLine6726}}},
        {"CRs inside a row and before its LF are dropped",
         Table(Group(7)).replace(".1301", "\r.13\r01").replace("\r\n", "\r\r\n"),
         true,
         {{"6726.CSV", kFullLine6726}}},
        {"rows before the first dashed line are not read",
         kVdataHeader + Group(7) + kVdataDashes + ":/>",
         true,
         {}},
        {"?? taken only at :62",
         Table(TwoRounds(Row(1, "2345:S.07.1301", "??", "0000C350") +
                         Row(2, "2345:S.07:62", "??", "0000C350") +
                         Row(3, "2345:S.08:62", "SM", "0000C350"))),
         true,
         {{"6726.CSV",
           TwoLines("\"2016/04/03 14:30,6726,5,5,0,0,0,0,0,0,0,0,0,0,0\",0\",0\"\r\n")}}},
        // A sensor missing from a probe leaves its slot empty: no value
        // moves into the slot of another.
        {"each value in the slot of its own channel",
         Table(TwoRounds(Row(1, "2345:S.09.1301", "SM", "0001E078") +
                         Row(2, "2345:S.07.1301", "SM", "0000C350") +
                         Row(3, "2345:S.12.1301", "SM", "00002710") +
                         Row(4, "2345:T.70.1302", "SSTP", "000AFC80"))),
         true,
         {{"6726.CSV", TwoLines("\"2016/04/03 14:30,6726,5,0,12.3,0,0,1,0,0,0,22.222,0,0,0\",0\","
                                "0\"\r\n")}}},
        {"an address without a colon stops with an error, earlier lines stay",
         Table(Groups({1, 7}) + Row(25, "2345S.07.1301", "SM", "0000C350") +
               Group(13, false, "0001E078", 26)),
         false,
         {{"2345.CSV", firstGroup}}},
        {"a value that is not hexadecimal stops",
         Table(Row(1, "2345:S.07.1301", "SM", "0000C3G0")),
         false,
         {}},
        // Its value would be missing from its slot, or a later one in it.
        {"a year no readings line carries leaves out the profile of its row",
         Table(Group(1) + Row(13, "2345:S.07.1301", "SM", "0000C350") +
               Row(14, "2345:S.08.1301", "SM", "0000C350", "1013/04/03")),
         true,
         {{"2345.CSV", firstGroup}}},
        {"an unreadable date leaves out the profile of its row",
         Table(Group(1) + Row(13, "2345:S.07.1301", "SM", "0000C350", "03/04/2016") +
               Row(14, "2345:S.08.1301", "SM", "0000C350")),
         true,
         {{"2345.CSV", firstGroup}}},
        {"temperatures of another group are dropped",
         Table(TwoRounds(Row(1, "2345:S.07.1301", "SM", "0000C350") +
                         Row(2, "2345:T.73.1302", "SSTP", "000AFC80"))),
         true,
         {{"6726.CSV",
           TwoLines("\"2016/04/03 14:30,6726,5,0,0,0,0,0,0,0,0,0,0,0,0\",0\",0\"\r\n")}}},
        {"temperatures alone give no line",
         Table(Row(1, "2345:T.67.1302", "SSTP", "000AFC80")),
         true,
         {}},
        {"no table", QByteArray("vdata\r\nnothing stored\r\n:/>"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        EXPECT_EQ(convertTwice(converter, c.capture), c.ok);
        EXPECT_EQ(converter.errorFlag(), !c.ok);
        QStringList names;
        for (const auto& [name, content] : c.expected) {
            names << QString::fromLatin1(name);
            EXPECT_EQ(file(QString::fromLatin1(name)), content) << name;
        }
        names.sort();
        EXPECT_EQ(files(), names);
    }
}

TEST_F(VdataTest, SecondConversionStartsWithEmptySlots) {
    const QString capture = env.path(QStringLiteral("vdata-sample-output.txt"));
    auto write = [&](const QByteArray& text) {
        QFile f(capture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // Each table of one reading time as the second of two identical dumps.
    VdataConverter converter(folder());
    auto convert = [&](const QByteArray& table) {
        repeats.clear();
        VdataConverter first(scratch());
        first.useRepeats(&repeats);
        first.ConvertVdataText(table);
        converter.useRepeats(&repeats);
        write(table);
        return converter.ConvertVdataFile(capture);
    };
    ASSERT_TRUE(convert(Table(Group(7))));
    // The first probe of the next capture has three moisture rows only.
    ASSERT_TRUE(convert(Table(TwoRounds(Row(1, "2345:S.07.1301", "SM", "0000C350") +
                                        Row(2, "2345:S.08.1301", "SM", "0000C350") +
                                        Row(3, "2345:S.09.1301", "SM", "0000C350")))));
    EXPECT_EQ(file(QStringLiteral("6726.CSV")),
              kFullLine6726 +
                  TwoLines("\"2016/04/03 14:30,6726,5,5,5,0,0,0,0,0,0,0,0,0,0\",0\",0\"\r\n"));
    EXPECT_EQ(converter.linesWritten(), 2);
}

TEST_F(VdataTest, CommaLocaleStillWritesPoints) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    VdataConverter converter(folder());
    EXPECT_TRUE(convertTwice(converter, Table(Group(7))));
    QLocale::setDefault(before);
    EXPECT_EQ(file(QStringLiteral("6726.CSV")), kFullLine6726);
}

TEST_F(VdataTest, AppendsToTheProfilesFileInAnyCase) {
    {
        QFile f(folder() + QStringLiteral("/6726.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    VdataConverter converter(folder());
    EXPECT_TRUE(convertTwice(converter, Table(Group(7))));
    EXPECT_EQ(files(), QStringList{QStringLiteral("6726.csv")});
    EXPECT_EQ(file(QStringLiteral("6726.csv")), "old\r\n" + kFullLine6726);
}

TEST_F(VdataTest, UnwritableFolderIsAnError) {
    VdataConverter converter(env.path(QStringLiteral("no/such/folder")));
    EXPECT_FALSE(convertTwice(converter, Table(Group(7))));
    EXPECT_TRUE(converter.errorFlag());
}

TEST_F(VdataTest, EightDigitValuesInEitherCaseAndNothingElse) {
    // 0x0001E078 in every spelling of its letter, and the full set of digits.
    for (const char* hex : {"0001E078", "0001e078"}) {
        SCOPED_TRACE(hex);
        QFile::remove(folder() + QStringLiteral("/6726.CSV"));
        VdataConverter converter(folder());
        EXPECT_TRUE(convertTwice(converter, Table(Group(7, false, hex))));
        EXPECT_EQ(file(QStringLiteral("6726.CSV")), kFullLine6726);
    }
    {
        // All sixteen digits, letters in mixed case: 0x01234567 and 0x89ABCDEF.
        QFile::remove(folder() + QStringLiteral("/6726.CSV"));
        VdataConverter converter(folder());
        EXPECT_TRUE(
            convertTwice(converter, Table(TwoRounds(Row(1, "2345:S.07.1301", "SM", "01234567") +
                                                    Row(2, "2345:S.08.1301", "SM", "89aBcDeF")))));
        EXPECT_EQ(
            file(QStringLiteral("6726.CSV")),
            TwoLines("\"2016/04/03 14:30,6726,1908.874,230973.797,0,0,0,0,0,0,0,0,0,0,0\",0\","
                     "0\"\r\n"));
    }
    // Bytes next to each range of digits, and ones that match a digit once
    // a letter's case bit is set.
    for (const char bad : {'/', ':', '@', 'G', '`', 'g', '\x10', '\x19', '\x80', '\xc1'}) {
        QByteArray hex = "0000C350";
        hex[5] = bad;
        SCOPED_TRACE(hex.toHex().constData());
        VdataConverter converter(folder());
        EXPECT_FALSE(
            convertTwice(converter, Table(Row(1, "2345:S.07.1301", "SM", hex.constData()))));
    }
}

TEST_F(VdataTest, WholeTablesAndRowsLeftOut) {
    struct Case {
        const char* name;
        QByteArray capture;
        bool whole;
        int badRows;
    } cases[] = {
        {"closed table", Table(Groups({1, 7})), true, 0},
        // Closed right after its header: the unit holds no readings.
        {"a table without rows", Table(QByteArray()), true, 0},
        {"no closing dashed line", Table(Group(7), false), false, 0},
        {"rows after the closing line", Table(Group(7)) + Group(13), false, 0},
        {"one dashed line after the rows", kVdataHeader + Group(7) + kVdataDashes, false, 0},
        {"no table", "vdata\r\nEnter PASSWORD:\r\n:/>", false, 0},
        {"a row left out",
         Table(Row(1, "2345:S.07.1301", "SM", "0000C350", "1013/04/03") +
               Row(2, "2345:S.08.1301", "SM", "0000C350", kDate, "25:00")),
         true, 2},
        {"an error", Table(Row(1, "2345S.07.1301", "SM", "0000C350")), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VdataConverter converter(folder());
        convertTwice(converter, c.capture);
        EXPECT_EQ(converter.wholeTable(), c.whole);
        EXPECT_EQ(converter.badDateRows(), c.badRows);
    }
}

// A reply cut off part way (the unit went silent) gives the profiles whose
// rows all came; the one it was printing may lack rows and is left out.
TEST_F(VdataTest, ACaptureCutOffLeavesOutTheProfileItWasPrinting) {
    const QByteArray rows = Groups({1, 7});
    const QByteArray capture = Table(rows.left(rows.size() - 100), false);
    {
        VdataConverter converter(folder());
        EXPECT_TRUE(convertTwice(converter, capture, VdataConverter::CaptureEnd::CutOff));
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_EQ(converter.linesWritten(), 1);
        EXPECT_EQ(files(), QStringList{QStringLiteral("2345.CSV")});
    }
    // The same rows in a reply that ended with its prompt, without the
    // closing dashed line: the table did not close, so its last profile is
    // left out all the same.
    VdataConverter converter(folder());
    EXPECT_TRUE(convertTwice(converter, capture + ":/>"));
    EXPECT_FALSE(converter.wholeTable());
    EXPECT_EQ(converter.linesWritten(), 1);
}

namespace {

// The line the fixture's tables give profile at reading time k (VdataTimeAt):
// moisture channel n of its group reads n / 10, every temperature 72 degrees
// Fahrenheit.
QByteArray SoundLine(qint64 profile, int k = 0) {
    const int first = profile > 5000 ? 1 + 6 * int((profile - 5000) % 5) : 1;
    QByteArray line = "\"2016/04/03 " + VdataTimeAt(k).left(5) + ',' + QByteArray::number(profile);
    for (int ch = first; ch < first + 6; ++ch) line += ',' + QByteArray::number(ch / 10.0);
    return line + QByteArray(",22.222").repeated(6) + ",0\",0\",0\"\r\n";
}

// The readings the folder's files hold, as profile/time in the order of the
// profiles given, each file's lines in order; a line the table does not
// give is named as it is.
std::string WrittenReadings(const QString& folder, const QList<qint64>& profiles, int times) {
    QStringList out;
    QStringList names = QDir(folder).entryList(QDir::Files);
    for (qint64 p : profiles) {
        const QString name = QString::number(p) + QStringLiteral(".CSV");
        if (!names.removeOne(name)) continue;
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            int k = 0;
            while (k < times && SoundLine(p, k) != line + '\n') ++k;
            out << (k < times ? QStringLiteral("%1/%2").arg(p).arg(k) : QString::fromLatin1(line));
        }
    }
    return (out + names).join(QLatin1Char(' ')).toStdString();
}

// Unit 2345 with three groups (profiles 2345, 6726, 6727) read at two
// times: 72 rows, 36 at each time.
const QList<qint64> kThreeProfiles = {2345, 6726, 6727};
QByteArray TwoTimes() {
    return VdataTable(2345, 1, {.groups = 3, .times = 2});
}

}  // namespace

// A reading is stored only whole, every value in its own sensor's place: the
// reading a table breaks off in, or whose row lost bytes on the line, is
// left out (its missing values would be stored as 0, or a neighbour's value
// in their slot, and no later dump could mend a reading already stored), and
// the table is not whole, so the logger is dumped again before it is
// cleared. A row lost or broken also leaves its sensor found at one reading
// time only: the reading at the other time, and the one before it, are left
// out as well.
TEST_F(VdataTest, AProfileCutOrBrokenIsLeftOutAndTheTableNotWhole) {
    // Unit 2345 at 14:30 (rows 0-35: profile 2345 rows 0-11, 6726 12-23,
    // 6727 24-35) and 14:45 (rows 36-71, in the same order).
    const QList<QByteArray> rows =
        VdataTable(2345, 1, {.groups = 3, .times = 2}).split('\n').mid(3, 72);
    auto rowsUpTo = [&](int end) {
        QByteArray out;
        for (int i = 0; i < end; ++i) out += rows[i] + '\n';
        return out;
    };
    // The table with row i in place of line (a line with its line end).
    auto tableWith = [&](int i, const QByteArray& line) {
        return Table(rowsUpTo(i) + line + rowsUpTo(72).mid(rowsUpTo(i + 1).size()));
    };
    // Row i with n bytes lost from its middle.
    auto shortRow = [&](int i, int n) {
        QByteArray row = rows[i];
        return row.remove((row.size() - 1 - n) / 2, n) + '\n';
    };
    struct Case {
        const char* name;
        QByteArray capture;
        bool whole;
        QStringList written;  // profile/time
    } cases[] = {
        {"broken off inside a row at 14:45, then the prompt",
         kVdataHeader + kVdataDashes + rowsUpTo(56) + rows[56].left(40) + ":/>",
         false,
         {"2345/0"}},
        {"broken off after a whole row at 14:45, then the prompt",
         kVdataHeader + kVdataDashes + rowsUpTo(60) + ":/>",
         false,
         {"2345/0"}},
        {"a row short by 22 bytes",
         tableWith(16, shortRow(16, 22)),
         false,
         {"2345/0", "2345/1", "6726/1", "6727/0", "6727/1"}},
        {"a row cut to its number",
         tableWith(16, rows[16].left(5) + "\r\n"),
         false,
         {"2345/0", "2345/1", "6727/0", "6727/1"}},
        {"a row whose number moved out of place",
         tableWith(16, rows[16].mid(4) + '\n'),
         false,
         {"2345/0", "2345/1", "6727/0", "6727/1"}},
        // Which of the two it belongs to cannot be told.
        {"a short row between two profiles leaves out both",
         tableWith(12, shortRow(12, 22)),
         false,
         {"2345/1", "6726/1", "6727/0", "6727/1"}},
        {"a password echoed inside the table is none of its rows",
         tableWith(16, " 4821\r\n" + rows[16] + '\n'),
         true,
         {"2345/0", "2345/1", "6726/0", "6726/1", "6727/0", "6727/1"}},
        {"a numbered line after the table is none of its rows",
         kVdataHeader + kVdataDashes + rowsUpTo(72) + kVdataDashes + "   72 rows\r\n:/>",
         true,
         {"2345/0", "2345/1", "6726/0", "6726/1", "6727/0", "6727/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(TwoTimes()));
        converter.IgnoreEcho("4821");
        EXPECT_TRUE(converter.ConvertVdataText(c.capture));
        EXPECT_EQ(converter.wholeTable(), c.whole);
        EXPECT_EQ(WrittenReadings(folder(), kThreeProfiles, 2),
                  c.written.join(QLatin1Char(' ')).toStdString());
    }
}

// The simulated unit's table of units 2345 and 2346 (VdataTable): profiles
// 2345 (rows 1-12), 6726 (13-24), 2346 (25-36) and 6731 (37-48).
const QList<qint64> kUnitProfiles = {2345, 6726, 2346, 6731};

// Bytes lost or added on the line: no value is taken from a row that did not
// come whole, none moves into another sensor's slot and none is written as
// 0; the readings of the rows hit are left out and the table is not whole.
// The table tells: its row numbers run on by one, and every row has the
// fields and value width of the others. (Units 2345 and 2346 at 14:30, rows
// 1-48: profiles 2345 rows 1-12, 6726 13-24, 2346 25-36, 6731 37-48; at
// 14:45 rows 49-96, in the same order.)
TEST_F(VdataTest, ALineFaultLeavesOutTheProfilesOfItsRows) {
    const QByteArray sound = VdataTable(2345, 2, {.times = 2});
    auto faulty = [&](VdataFault fault, int row) {
        QByteArray table = sound;
        ApplyVdataFault(table, fault, row);
        return table;
    };
    QByteArray repeat = sound;
    repeat.replace("\n   21  ", "\n   20  ");
    struct Case {
        const char* name;
        QByteArray table;
        QStringList written;  // profile/time
    } cases[] = {
        // Row 1 lost or broken: unit 2345's first round ends where its next
        // begins, so neither is vouched for.
        {"the LF after the header's dashed line lost",
         faulty(VdataFault::HeaderLineEndLost, 1),
         {"2346/0", "2346/1", "6731/1"}},
        {"the CR LF of row 16 lost",
         faulty(VdataFault::RowLineEndLost, 16),
         {"2345/0", "2345/1", "2346/0", "2346/1", "6731/0", "6731/1"}},
        {"the CR LF of row 95 lost, before the closing line",
         faulty(VdataFault::RowLineEndLost, 95),
         {"2345/0", "6726/0", "6726/1", "2346/0", "2346/1"}},
        {"a noise byte before row 30",
         faulty(VdataFault::NoiseBeforeRow, 30),
         {"2345/0", "2345/1", "6726/0", "6726/1", "6731/0", "6731/1"}},
        {"a noise byte before the last row",
         faulty(VdataFault::NoiseBeforeRow, 96),
         {"2345/0", "6726/0", "6726/1", "2346/0", "2346/1"}},
        {"row 8 lost",
         faulty(VdataFault::RowLost, 8),
         {"6726/0", "6726/1", "2346/0", "2346/1", "6731/0", "6731/1"}},
        {"row 1 lost", faulty(VdataFault::RowLost, 1), {"2346/0", "2346/1", "6731/1"}},
        {"row 12 lost its end and runs into row 13",
         faulty(VdataFault::RowEndLost, 12),
         {"2346/0", "2346/1", "6731/0", "6731/1"}},
        {"the value of row 40 lost two digits",
         faulty(VdataFault::ValueShort, 40),
         {"2345/0", "2345/1", "6726/0", "6726/1", "2346/0", "2346/1", "6731/1"}},
        {"the value of the last row lost two digits",
         faulty(VdataFault::ValueShort, 96),
         {"2345/0", "2345/1", "6726/0", "6726/1", "2346/0", "2346/1", "6731/0"}},
        {"row 21 numbered as row 20",
         repeat,
         {"2345/0", "2345/1", "2346/0", "2346/1", "6731/0", "6731/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(sound));
        EXPECT_TRUE(converter.ConvertVdataText(c.table + ":/>"));
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_EQ(WrittenReadings(folder(), kUnitProfiles, 2),
                  c.written.join(QLatin1Char(' ')).toStdString());
    }
}

// A table is whole only when rows came and a dashed line closed them: one
// broken off anywhere from the dashed line that closes its header to the end
// of its first row, then the prompt, is not, whether the header has one
// dashed line or two.
TEST_F(VdataTest, ATableCutInItsHeaderOrFirstRowIsNeverWhole) {
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "titles between dashed lines" : "titles above one dashed line");
        const QByteArray table = VdataTable(2345, 3, {.framedHeader = framed});
        const qsizetype from = VdataHeaderEnd(table), to = VdataRowAt(table, 2);
        ASSERT_GT(from, 0);
        ASSERT_GT(to, from);
        for (qsizetype cut = from; cut <= to; ++cut) {
            SCOPED_TRACE(cut - from);
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(table));
            EXPECT_TRUE(converter.ConvertVdataText(table.left(cut) + ":/>"));
            EXPECT_FALSE(converter.wholeTable());
            EXPECT_EQ(converter.linesWritten(), 0);
        }
        EXPECT_EQ(files(), QStringList());
    }
}

// The lines the fixture's table of units 2345 and 2346 gives profile at
// reading times 0 to times - 1.
QByteArray SoundLines(qint64 profile, int times) {
    QByteArray out;
    for (int k = 0; k < times; ++k) out += SoundLine(profile, k);
    return out;
}

void VdataTest::expectWholeAndEveryReading(const VdataLayout& layout) {
    clearFolder();
    const QByteArray table = VdataTable(2345, 2, layout) + ":/>";
    VdataConverter converter(folder());
    converter.setUnitClock(VdataClockOf(table));
    VdataRepeats dumps;
    converter.useRepeats(&dumps);
    EXPECT_TRUE(converter.ConvertVdataText(table));
    // Rows sorted by sensor end with all the rows of the last sensor, which
    // could have been lost without a trace.
    if (layout.times == 1 || layout.bySensor) {
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_TRUE(converter.awaitsSecondDump());
        EXPECT_EQ(converter.secondDumpText(), LoadText(layout.times == 1 ? 2031 : 2032).arg(0));
        EXPECT_EQ(converter.linesWritten(), 0);
        EXPECT_TRUE(converter.ConvertVdataText(table));
    }
    EXPECT_TRUE(converter.wholeTable());
    EXPECT_FALSE(converter.emptyTable());
    EXPECT_EQ(converter.badDateRows(), 0);
    EXPECT_TRUE(converter.rowsAsPrinted().isEmpty());
    EXPECT_EQ(converter.linesWritten(), 4 * layout.times);
    for (qint64 p : kUnitProfiles)
        EXPECT_EQ(file(QString::number(p) + QStringLiteral(".CSV")), SoundLines(p, layout.times))
            << p;
}

// Layouts of sound tables: text whose first field is no row number of the
// table's run (a numbered banner or footer, the rest of a wrapped row) is
// not one of its rows. A table of two reading times is whole at its first
// dump; one of a single reading time at its second identical dump (its
// first writes nothing, and says it waits for the second).
TEST_F(VdataTest, SoundLayoutsAreWholeAndStoreEveryReading) {
    struct Case {
        const char* name;
        VdataLayout layout;
    } cases[] = {
        {"a numbered footer between dashed lines", {.footer = true}},
        {"a numbered banner after the opening dashed line", {.banner = true}},
        {"rows wrapped", {.wrapped = true}},
        {"titles between dashed lines", {.framedHeader = true}},
        {"all of them", {.framedHeader = true, .banner = true, .footer = true, .wrapped = true}},
    };
    for (const Case& c : cases) {
        for (int times : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", reading times: " + std::to_string(times));
            VdataLayout layout = c.layout;
            layout.times = times;
            expectWholeAndEveryReading(layout);
        }
    }
}

// A readings file whose last line has no line end: a whole readings line is
// kept and ended before the new lines; a line cut short is dropped.
TEST_F(VdataTest, ALastLineWithoutItsLineEndIsKeptOnlyWhenWhole) {
    const QByteArray whole = kFullLine6726.chopped(2);  // 17 fields
    const QByteArray shortForm =
        "\"2016/04/02 14:30,6726,1,2,3,4,5,6,20,20,20,20,20,20,3.9\"";  // 15 fields
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray kept;
    } cases[] = {
        {"whole lines", "old\r\n", "old\r\n"},
        {"a whole last line", whole, whole + "\r\n"},
        {"a whole last line after others", whole + "\r\n" + whole, whole + "\r\n" + whole + "\r\n"},
        {"a whole last line of 15 fields", shortForm, shortForm + "\r\n"},
        {"a whole last line ending in CR", whole + '\r', whole + "\r\n"},
        {"cut in its date", "old\r\n\"2016/04/03 14:3", "old\r\n"},
        {"cut in a value", whole + "\r\n" + whole.left(40), whole + "\r\n"},
        {"cut before its closing quote", whole.chopped(1), ""},
        {"cut behind the battery's quote, after a line of 17 fields",
         whole + "\r\n" + whole.left(whole.indexOf("0\",") + 2), whole + "\r\n"},
        {"cut between CR and LF", "old\r\nold\r", "old\r\n"},
        {"nothing but a cut line", "\"2016/04/0", ""},
        {"a long cut line", "old\r\n" + QByteArray(10000, 'x'), "old\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(folder() + QStringLiteral("/6726.CSV"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.before);
        }
        VdataConverter converter(folder());
        EXPECT_TRUE(convertTwice(converter, Table(Group(7))));
        EXPECT_EQ(file(QStringLiteral("6726.CSV")), c.kept + kFullLine6726);
    }
}

// A conversion killed at each of its file calls in turn (opening a readings
// file, writing lines), as a power cut or a kill would stop it: each kill
// lands while its lines are being written, before it ended, and leaves only
// whole lines; the next conversion appends after them.
TEST_F(VdataTest, AKilledConversionLeavesOnlyWholeLines) {
    // Readings of unit 2345 every 15 minutes, profiles 2345 and 6726: each
    // file takes several writes.
    QByteArray capture = kVdataHeader + kVdataDashes;
    int row = 0;
    const QDateTime start(QDate(2016, 1, 1), QTime(0, 0));
    const int readings = 1500;
    for (int reading = 0; reading < readings; ++reading) {
        const QDateTime at = start.addSecs(900LL * reading);
        capture += VdataUnitRows(2345, at.toString(QStringLiteral("yyyy/MM/dd")).toLatin1(),
                                 at.toString(QStringLiteral("HH:mm:ss")).toLatin1(), row);
    }
    capture += kVdataDashes + ":/>";
    const QString capturePath = env.path(QStringLiteral("vdata-sample-output.txt"));
    {
        QFile f(capturePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(capture);
    }
    const QStringList arguments = {folder(), capturePath};
    const QStringList names = {QStringLiteral("2345.CSV"), QStringLiteral("6726.CSV")};
    // The lines the folder's files hold; each one whole and readable.
    const auto wholeLines = [&] {
        int count = 0;
        for (const QString& name : files()) {
            const QByteArray written = file(name);
            if (written.isEmpty()) continue;
            EXPECT_TRUE(written.endsWith("\r\n")) << name.toStdString();
            for (const QByteArray& line : written.chopped(1).split('\n')) {
                EXPECT_TRUE(line.endsWith('\r')) << line.constData();
                Reading r;
                EXPECT_EQ(ParseReadingsCsvLine(line.chopped(1), true, r), LineStatus::Reading)
                    << line.constData();
                ++count;
            }
        }
        return count;
    };

    // Left to run, it writes every line.
    const tilmtest::TracedRun whole =
        tilmtest::RunKillingAtFileCall(QStringLiteral(VDATA_CHILD), arguments, 0);
    if (!whole.traced) GTEST_SKIP() << "no program can be traced here: " << whole.why.toStdString();
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_EQ(files(), names);
    ASSERT_EQ(wholeLines(), 2 * readings);
    // Two files opened and several writes to each.
    ASSERT_GT(whole.fileCalls, 6);

    int betweenWrites = 0;  // kills that left some lines written, not all
    for (int killAt = 1; killAt <= whole.fileCalls; ++killAt) {
        SCOPED_TRACE("killed at file call " + std::to_string(killAt));
        clearFolder();
        const tilmtest::TracedRun run =
            tilmtest::RunKillingAtFileCall(QStringLiteral(VDATA_CHILD), arguments, killAt);
        ASSERT_TRUE(run.killed);
        EXPECT_EQ(run.exitCode, -1);
        const int lines = wholeLines();
        EXPECT_LT(lines, 2 * readings);
        if (lines > 0) ++betweenWrites;

        // The next conversion appends after whole lines.
        VdataConverter converter(folder());
        EXPECT_TRUE(convertTwice(converter, Table(Group(1))));
        EXPECT_EQ(wholeLines(), lines + 1);
        EXPECT_TRUE(file(QStringLiteral("2345.CSV"))
                        .endsWith("\"2016/04/03 14:30,2345,12.3,12.3,12.3,12.3,12.3,12.3,22.222,"
                                  "22.222,22.222,22.222,22.222,22.222,0\",0\",0\"\r\n"));
    }
    EXPECT_GT(betweenWrites, 2);
}

// One byte lost or doubled on the line anywhere in a row's address, kind,
// date or time, or a line lost: the table is never offered for clearing with
// a reading missing, moved or wrong, and every line written is one the unit's
// table gives.
TEST_F(VdataTest, NoLostOrDoubledByteNorLostLineGivesAWrongReadingOrAClear) {
    const QByteArray sound = TwoTimes();
    QSet<QByteArray> soundLines;
    for (qint64 p : kThreeProfiles)
        for (int k : {0, 1}) soundLines.insert(SoundLine(p, k));
    // Where the fields stand in a row (VdataRow): address, kind, date, time.
    const QList<std::pair<int, int>> fields = {{7, 14}, {26, 4}, {32, 10}, {43, 8}};
    struct Damage {
        QByteArray table;
        QByteArray what;
    };
    QList<Damage> damages;
    for (int k = 0; k < 20; ++k) {
        const int row = 1 + k * 71 / 19;
        for (const auto& [from, length] : fields) {
            for (int at = from; at < from + length; ++at) {
                for (VdataFault fault : {VdataFault::ByteLost, VdataFault::ByteDoubled}) {
                    QByteArray table = sound;
                    ApplyVdataFault(table, fault, row, at);
                    if (table[VdataRowAt(sound, row) + at] == ' ' && fault == VdataFault::ByteLost)
                        continue;  // a blank of the padding: no field's byte
                    damages.append(
                        {table, QByteArray(fault == VdataFault::ByteLost ? "lost" : "doubled") +
                                    " byte " + QByteArray::number(at) + " of row " +
                                    QByteArray::number(row)});
                }
            }
        }
    }
    for (int row = 1; row <= 72; ++row) {
        QByteArray table = sound;
        ApplyVdataFault(table, VdataFault::RowLost, row);
        damages.append({table, "row " + QByteArray::number(row) + " lost"});
    }
    ASSERT_GT(damages.size(), 1000);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what.constData());
        clearFolder();
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(sound));
        const bool converted = converter.ConvertVdataText(d.table + ":/>");
        int lines = 0;
        for (const QString& f : files()) {
            for (const QByteArray& line : file(f).split('\n')) {
                if (line.isEmpty()) continue;
                ++lines;
                EXPECT_TRUE(soundLines.contains(line + '\n')) << line.constData();
            }
        }
        const bool offered = converted && converter.wholeTable() && converter.badDateRows() == 0;
        if (offered) {
            EXPECT_EQ(lines, 6);
        }
        EXPECT_FALSE(offered);
    }
}

// Sound tables of other units: a short banner numbered 1, a second status
// word, a row of another sensor whose last columns are blank, a count inside
// the closing dashed line, rows numbered from 0 with a footer, each unit
// numbered from 1, a moisture row whose channel text is "**" (its value
// takes the first slot no other row of its reading fills), the value's units
// before its status, each group's temperatures before its moistures, and rows
// printed sensor by sensor, each at every reading time. Each is whole and
// gives every reading at its own time: at the first dump with two or three
// reading times, at the second identical dump with one, or with its rows
// sorted by sensor.
TEST_F(VdataTest, SoundTablesOfOtherUnitsAreWholeAndGiveEveryReading) {
    struct Case {
        const char* name;
        VdataLayout layout;
    } cases[] = {
        {"a short banner numbered 1", {.shortBanner = true}},
        {"a second status word", {.extraStatus = true}},
        {"a row of another sensor, its last columns blank", {.unknownRow = true}},
        {"a count in the closing dashed line", {.countInDashes = true}},
        {"rows numbered from 0, a footer", {.fromZero = true}},
        {"each unit numbered from 1", {.runPerUnit = true}},
        {"each unit numbered from 0", {.fromZero = true, .runPerUnit = true}},
        {"a moisture channel \"**\"", {.stars = true}},
        {"the value's units before its status", {.unitsColumn = true}},
        {"temperatures first", {.temperaturesFirst = true}},
        {"sensor by sensor", {.bySensor = true}},
        {"sensor by sensor, temperatures first", {.temperaturesFirst = true, .bySensor = true}},
        {"sensor by sensor, each unit numbered from 1", {.runPerUnit = true, .bySensor = true}},
        {"all of them",
         {.shortBanner = true,
          .extraStatus = true,
          .unknownRow = true,
          .countInDashes = true,
          .runPerUnit = true,
          .stars = true}},
    };
    for (const Case& c : cases) {
        for (int times : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", reading times: " + std::to_string(times));
            VdataLayout layout = c.layout;
            layout.times = times;
            expectWholeAndEveryReading(layout);
        }
    }
}

// A unit that holds no readings prints its header and closes the table at
// once: whole and empty. A capture that ends after the header without that
// closing line is not whole, with the column titles above one dashed line or
// between two.
TEST_F(VdataTest, ATableClosedRightAfterItsHeaderIsWholeAndEmpty) {
    struct Case {
        const char* name;
        QByteArray capture;
        bool whole;
    } cases[] = {
        {"closed after its header", VdataTable(2345, 1, {.empty = true}), true},
        {"closed after its framed header",
         VdataTable(2345, 1, {.framedHeader = true, .empty = true}), true},
        {"with a footer", VdataTable(2345, 1, {.footer = true, .empty = true}), true},
        {"a password echoed late between its dashed lines",
         VdataTable(2345, 1, {.empty = true}, true) + " 4821\r\n" + kVdataDashes, true},
        {"ended after its header", VdataTable(2345, 1, {.empty = true}, true), false},
        {"ended after its framed header",
         VdataTable(2345, 1, {.framedHeader = true, .empty = true}, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VdataConverter converter(folder());
        converter.IgnoreEcho("4821");
        EXPECT_TRUE(converter.ConvertVdataText(c.capture + ":/>"));
        EXPECT_EQ(converter.wholeTable(), c.whole);
        EXPECT_EQ(converter.emptyTable(), c.whole);
        EXPECT_EQ(converter.linesWritten(), 0);
    }
    VdataConverter converter(folder());
    EXPECT_TRUE(converter.ConvertVdataText(VdataTable(2345, 1, {.empty = true}),
                                           VdataConverter::CaptureEnd::CutOff));
    EXPECT_FALSE(converter.wholeTable());
    EXPECT_EQ(files(), QStringList());
}

// A row the table's rules call damaged though the unit printed it so: not
// whole at its first dump, whole at the second identical one, where it is
// converted as printed and named; the same row damaged differently in the
// second dump stays not whole.
TEST_F(VdataTest, ARowThatComesTheSameInTheNextDumpIsTheUnitsOwn) {
    // Row 5 of unit 2345: moisture channel 5, its value without its leading
    // zeros ("1388" among eight-digit values).
    QByteArray unpadded = TwoTimes();
    unpadded.replace(VdataRowAt(unpadded, 5) + 52, 8, "1388    ");
    QByteArray other = unpadded;  // row 5 again, also a byte lost from its time
    ApplyVdataFault(other, VdataFault::ByteLost, 5, 44);
    // Tables the rules cannot vouch for in the first place.
    const QByteArray twoKinds =
        Table(Row(1, "2345:S.07:62", "??", "0000C350") + Row(2, "2345:S.07:62", "XX", "0000C350") +
              Row(3, "2345:S.08:62", "??", "0000C350"));
    const QByteArray sevenMoistures = Table(
        Row(1, "2345:S.07.1301", "SM", "0000C350") + Row(2, "2345:S.08.1301", "SM", "0000C350") +
        Row(3, "2345:S.09.1301", "SM", "0000C350") + Row(4, "2345:S.10.1301", "SM", "0000C350") +
        Row(5, "2345:S.11.1301", "SM", "0000C350") + Row(6, "2345:S.12.1301", "SM", "0000C350") +
        Row(7, "2345:S.07.1301", "SM", "0001E078", kDate, "15:45:00"));
    QByteArray allLines;
    for (int k : {0, 1})
        for (qint64 p : kThreeProfiles) allLines += SoundLine(p, k);
    struct Case {
        const char* name;
        QByteArray first, second;
        bool wholeAtSecond;
        QList<qint64> asPrinted;
        QByteArray secondLines;  // 2345.CSV, or 6726.CSV for the tables of 6726
    } cases[] = {
        {"a value without its leading zeros",
         unpadded,
         unpadded,
         true,
         {5},
         SoundLine(2345, 0) + SoundLine(2345, 1)},
        // Its time lost a byte (01:30): its round reads as hours long, with
        // no gap before the next, so neither of them is vouched for.
        {"the same row damaged differently", unpadded, other, false, {}, {}},
        // One reading of 6726 at one time, whose rows another profile's row
        // parts: channels 7 and 8 in one line. A table of one reading time,
        // given the same by its second dump, but short of ten sensors with no
        // round shown whole to say the probe lacks them: held back.
        {"one address read as two kinds", twoKinds, twoKinds, false, {}, {}},
        // A reading is one profile at one time: channel 7 read again at 15:45
        // is a reading of its own, and no value moves to 15:45. It lacks
        // channels 8 to 12, which the profile gives at 14:30: never written.
        {"a moisture read again at another time",
         sevenMoistures,
         sevenMoistures,
         false,
         {7},
         "\"2016/04/03 14:30,6726,5,5,5,5,5,5,0,0,0,0,0,0,0\",0\",0\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataRepeats repeats;
        const QString written =
            c.first.contains("2345:S.01") ? QStringLiteral("2345.CSV") : QStringLiteral("6726.CSV");
        {
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(c.second));
            converter.useRepeats(&repeats);
            EXPECT_TRUE(converter.ConvertVdataText(c.first + ":/>"));
            EXPECT_FALSE(converter.wholeTable());
            EXPECT_TRUE(converter.rowsAsPrinted().isEmpty());
        }
        clearFolder();
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(c.second));
        converter.useRepeats(&repeats);
        EXPECT_TRUE(converter.ConvertVdataText(c.second + ":/>"));
        EXPECT_EQ(converter.wholeTable(), c.wholeAtSecond);
        EXPECT_EQ(converter.rowsAsPrinted(), c.asPrinted);
        EXPECT_EQ(file(written), c.secondLines.isEmpty() ? QByteArray("<missing>") : c.secondLines);
    }
    // Without the rows of the dump before, the same table is not whole; nor
    // when a dump broken off in its header came between the two.
    VdataConverter converter(folder());
    converter.setUnitClock(VdataClockOf(unpadded));
    EXPECT_TRUE(converter.ConvertVdataText(unpadded + ":/>"));
    EXPECT_FALSE(converter.wholeTable());
    VdataRepeats repeats;
    converter.useRepeats(&repeats);
    for (const QByteArray& dump :
         {unpadded, unpadded.left(VdataHeaderEnd(unpadded) + 40), unpadded}) {
        EXPECT_TRUE(converter.ConvertVdataText(dump + ":/>"));
        EXPECT_FALSE(converter.wholeTable());
    }
    EXPECT_EQ(RowNumbersText({5, 7, 8, 9, 12}), QStringLiteral("5, 7-9, 12"));
}

namespace {

// The lines a table of unit 2345 (VdataTable) gives, all of them.
QSet<QByteArray> SoundLinesOf(const QList<qint64>& profiles, int times) {
    QSet<QByteArray> lines;
    for (qint64 p : profiles)
        for (int k = 0; k < times; ++k) lines.insert(SoundLine(p, k));
    return lines;
}

}  // namespace

// A unit with one probe prints its readings one after the other: each is a
// reading of its own, whole at the first dump, every value at the time it was
// read; so are rows printed sensor by sensor, each at every time, at the
// second identical dump (the last sensor's rows could go without a trace).
// In time order the lines are the ones each time's rows give alone.
TEST_F(VdataTest, AUnitWithOneProbeGivesALinePerReadingTime) {
    struct Case {
        const char* name;
        VdataLayout layout;
    } cases[] = {
        {"in time order", {.groups = 1}},
        {"temperatures first", {.groups = 1, .temperaturesFirst = true}},
        {"sensor by sensor", {.groups = 1, .bySensor = true}},
        {"the value's units before its status", {.groups = 1, .unitsColumn = true}},
    };
    for (const Case& c : cases) {
        for (int times : {2, 3, 10}) {
            SCOPED_TRACE(std::string(c.name) + ", reading times: " + std::to_string(times));
            clearFolder();
            VdataLayout layout = c.layout;
            layout.times = times;
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(VdataTable(2345, 1, layout)));
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            EXPECT_TRUE(converter.ConvertVdataText(VdataTable(2345, 1, layout) + ":/>"));
            if (layout.bySensor) {
                EXPECT_TRUE(converter.awaitsSecondDump());
                EXPECT_EQ(converter.linesWritten(), 0);
                EXPECT_TRUE(converter.ConvertVdataText(VdataTable(2345, 1, layout) + ":/>"));
            }
            EXPECT_TRUE(converter.wholeTable());
            EXPECT_EQ(converter.linesWritten(), times);
            QByteArray expected;
            for (int k = 0; k < times; ++k) expected += SoundLine(2345, k);
            EXPECT_EQ(file(QStringLiteral("2345.CSV")), expected);
        }
    }
}

// Rows printed sensor by sensor that lost a row, or a row whose time reads
// another round's: which round a row is of can no longer be told for sure
// (each sensor's k-th row is of the k-th round). No value is written under
// another time, and the table is never whole, not even when the next dump
// gives it the same. A row whose time got a byte twice (no time at all) is
// still its sensor's k-th: given the same by the next dump, it is the
// unit's own, and its value stays in its round.
TEST_F(VdataTest, RowsSortedBySensorNeverMoveAValueToAnotherTime) {
    const VdataLayout layout{.groups = 2, .times = 3, .bySensor = true};
    const QSet<QByteArray> sound = SoundLinesOf({2345, 6726}, 3);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        bool wholeAtSecond;
    } cases[] = {
        {"the last row lost", [](QByteArray& t) { ApplyVdataFault(t, VdataFault::RowLost, 72); },
         false},
        {"a row in the middle lost",
         [](QByteArray& t) { ApplyVdataFault(t, VdataFault::RowLost, 20); }, false},
        {"a byte lost from a time",
         [](QByteArray& t) { ApplyVdataFault(t, VdataFault::ByteLost, 8, 44); }, false},
        {"a byte doubled in a time",
         [](QByteArray& t) { ApplyVdataFault(t, VdataFault::ByteDoubled, 40, 47); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray table = VdataTable(2345, 1, layout);
        c.damage(table);
        clearFolder();
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(VdataTable(2345, 1, layout)));
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        for (int dump : {1, 2}) {
            SCOPED_TRACE(dump);
            EXPECT_TRUE(converter.ConvertVdataText(table + ":/>"));
            EXPECT_EQ(converter.wholeTable(), dump == 2 && c.wholeAtSecond);
        }
        expectOnly(sound);
    }
}

// A line holding a sensor address that ends before the table's rows of its
// kind do lost its end on the line, maybe with its value's last digit: a 6-byte
// burst from the value's last digit into its units ("0004813C   OK" for the
// unit's "00048131  %VWC   OK"), and a doubled digit with a line end after
// the value's eighth character, at every row of a table of three probes at
// two times. Never whole, and every line written is one the unit's table
// gives. A units column left blank, its status in place, stays whole.
TEST_F(VdataTest, ARowThatLostTheEndOfItsLineIsNeverWhole) {
    const VdataLayout layout{.groups = 3, .times = 2, .unitsColumn = true};
    const QByteArray sound = VdataTable(2345, 1, layout);
    const QSet<QByteArray> soundLines = SoundLinesOf(kThreeProfiles, 2);
    const qsizetype value = VdataValueAt(sound, 1);
    ASSERT_EQ(value, 57);
    auto check = [&](const QByteArray& table, const std::string& what) {
        SCOPED_TRACE(what);
        clearFolder();
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(sound));
        EXPECT_TRUE(converter.ConvertVdataText(table + ":/>"));
        EXPECT_FALSE(converter.wholeTable());
        expectOnly(soundLines);
    };
    for (int row = 1; row <= 72; ++row) {
        QByteArray burst = sound;
        LoseVdataBytes(burst, row, value + 7, 6);
        check(burst, "6 bytes lost from the value's last digit of row " + std::to_string(row));
        QByteArray broken = sound;
        ApplyVdataFault(broken, VdataFault::ByteDoubled, row, value + 6);
        BreakVdataRow(broken, row, value + 8);
        check(broken, "a digit doubled and a line end in the value of row " + std::to_string(row));
    }
    // Bursts of 1 to 8 bytes anywhere in rows of each profile and time.
    for (int row : {1, 19, 42, 72}) {
        const qsizetype length =
            sound.indexOf('\r', VdataRowAt(sound, row)) - VdataRowAt(sound, row);
        for (qsizetype at = 0; at < length; ++at) {
            for (qsizetype n = 1; n <= 8 && at + n <= length + 2; ++n) {
                QByteArray burst = sound;
                LoseVdataBytes(burst, row, at, n);
                SCOPED_TRACE(std::to_string(n) + " bytes lost at " + std::to_string(at) +
                             " of row " + std::to_string(row));
                clearFolder();
                // An address that lost its ":" stops the conversion (the
                // error box): no clear either.
                VdataConverter converter(folder());
                converter.setUnitClock(VdataClockOf(sound));
                converter.ConvertVdataText(burst + ":/>");
                EXPECT_FALSE(converter.wholeTable() && converter.badDateRows() == 0);
                expectOnly(soundLines);
            }
        }
    }
    QByteArray blankUnits = sound;
    blankUnits.replace(VdataRowAt(blankUnits, 42) + value + 10, 4, "    ");
    clearFolder();
    VdataConverter converter(folder());
    converter.setUnitClock(VdataClockOf(sound));
    EXPECT_TRUE(converter.ConvertVdataText(blankUnits + ":/>"));
    EXPECT_TRUE(converter.wholeTable());
    EXPECT_EQ(converter.linesWritten(), 6);
}

// A table of one reading time cannot show a row lost right before its
// closing line, nor two faults in one row that keep its length: it writes
// nothing until a second dump gives its rows byte for byte the same. With
// its last row (three probes) or last two (one probe) lost, no dump writes a
// value the unit did not print or is whole while a reading is missing; two
// identical clean dumps then store every reading.
TEST_F(VdataTest, ATableOfOneReadingTimeIsWholeOnlyAtItsSecondIdenticalDump) {
    struct Case {
        const char* name;
        int groups;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"clean, three probes", 3, [](QByteArray&) {}},
        {"the last row lost, three probes", 3,
         [](QByteArray& t) { ApplyVdataFault(t, VdataFault::RowLost, 36); }},
        {"the last two rows lost, one probe", 1,
         [](QByteArray& t) {
             ApplyVdataFault(t, VdataFault::RowLost, 12);
             ApplyVdataFault(t, VdataFault::RowLost, 11);
         }},
        {"a byte lost and one doubled in an address", 3,
         [](QByteArray& t) {
             ApplyVdataFault(t, VdataFault::ByteLost, 20, 15);
             ApplyVdataFault(t, VdataFault::ByteDoubled, 20, 14);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<qint64> profiles = QList<qint64>(kThreeProfiles).mid(0, c.groups);
        const QSet<QByteArray> soundLines = SoundLinesOf(profiles, 1);
        const QByteArray clean = VdataTable(2345, 1, {.groups = c.groups}) + ":/>";
        QByteArray damaged = VdataTable(2345, 1, {.groups = c.groups});
        c.damage(damaged);
        damaged += ":/>";
        // The damaged dump between clean ones: each dump is vouched for
        // only by the one right before it, when that gave the same rows.
        for (const QList<bool>& sequence :
             {QList<bool>{true, false, false}, QList<bool>{false, true, false, false}}) {
            clearFolder();
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(clean));
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            for (qsizetype dump = 0; dump < sequence.size(); ++dump) {
                SCOPED_TRACE((sequence[0] ? "damaged first, dump " : "clean first, dump ") +
                             std::to_string(dump + 1));
                const QByteArray& table = sequence[dump] ? damaged : clean;
                EXPECT_TRUE(converter.ConvertVdataText(table));
                const bool same = dump > 0 && (sequence[dump - 1] ? damaged : clean) == table;
                EXPECT_EQ(converter.wholeTable(), same);
                if (!same) {
                    EXPECT_EQ(converter.linesWritten(), 0);
                }
                const QSet<QByteArray> written = expectOnly(soundLines);
                if (converter.wholeTable()) {
                    EXPECT_EQ(written, soundLines);
                }
            }
        }
    }
}

// A unit whose temperature rows carry another time than the moisture rows
// they follow, two minutes later: the temperatures belong to no reading. No
// line leaves them out (nor writes 0 for them), and the table is never
// whole, not even at a second identical dump, so the unit is not cleared
// with them. (A few seconds later they are of the moistures' reading.)
// A unit that reads its temperatures two minutes after its moistures reads
// them in the same round: each reading has its temperatures, at the minute
// of its moistures. Temperatures of a round in which their profile read no
// moisture have no reading to go to (the next round's moistures would join
// them, a round of a quarter of an hour with no gap before the next): never
// whole, and nothing is written with them or without them.
TEST_F(VdataTest, TemperaturesOfATimeWithoutMoisturesAreNeverLostToAClear) {
    const auto rowsOf = [](const std::vector<std::pair<const char*, const char*>>& times) {
        QByteArray rows;
        int n = 0;
        for (const auto& [moisture, temperature] : times) {
            for (int k = 0; moisture && k < 6; ++k) {
                char address[32];
                std::snprintf(address, sizeof address, "2345:S.%02d.1301", 7 + k);
                rows += Row(++n, address, "SM", "0001E078", kDate, moisture);
            }
            for (int k = 0; k < 6; ++k) {
                char address[32];
                std::snprintf(address, sizeof address, "2345:T.%02d.1302", 67 + k);
                rows += Row(++n, address, "SSTP", "000AFC80", kDate, temperature);
            }
        }
        return rows;
    };
    struct Case {
        const char* name;
        QByteArray rows;
        bool whole;
        QByteArray lines;
    } cases[] = {
        {"two minutes after the moistures",
         rowsOf({{"14:30:00", "14:32:00"}, {"14:45:00", "14:47:00"}}), true,
         TwoLines(kFullLine6726)},
        {"a round of temperatures only",
         rowsOf({{"14:30:00", "14:30:00"}, {nullptr, "14:45:00"}, {"15:00:00", "15:00:00"}}), false,
         "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(Table(c.rows)));
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        for (int dump : {1, 2}) {
            SCOPED_TRACE(dump);
            clearFolder();
            EXPECT_TRUE(converter.ConvertVdataText(Table(c.rows)));
            EXPECT_EQ(converter.wholeTable(), c.whole);
            EXPECT_EQ(file(QStringLiteral("6726.CSV")), c.lines);
        }
    }
}

namespace {

// The profile of group g of unit 2345.
qint64 ProfileOfGroup(int g) {
    return g == 0 ? 2345 : 6725 + g;
}

// The line the fixture's table of unit 2345 in layout gives profile at
// reading time k (VdataTable, with distinct values when told): the date,
// hour and minute of its last moisture row, and each value its own
// sensor's (0 where the unit has none).
QByteArray TableLine(qint64 profile, int k, bool distinct = true, const VdataLayout& layout = {}) {
    const int group = profile > 5000 ? int((profile - 5000) % 5) : 0;
    Reading r;
    r.date = QDate(2016, 4, 3);
    r.time = QTime::fromString(QString::fromLatin1(VdataLineMinute(layout, k, group)),
                               QStringLiteral("HH:mm"));
    for (const VdataSensor& s : VdataSensors(2345, group + 1)) {
        const int place = s.temperature ? s.channel - 61 : s.channel - 1;
        if (place / 6 != group || !VdataHasSensor(layout, s)) continue;
        const qint64 raw = VdataSensorValue(s, k, distinct).toLongLong(nullptr, 16);
        if (s.temperature)
            r.temp[size_t(place % 6)] = VdataTemperature(raw);
        else
            r.depth[size_t(place % 6)] = VdataMoisture(raw);
    }
    return FormatReadingsCsvLine(r, profile, true);
}

// Every line of the table of unit 2345 with groups probes at times reading
// times.
QSet<QByteArray> TableLines(int groups, int times, bool distinct = true,
                            const VdataLayout& layout = {}) {
    QSet<QByteArray> lines;
    for (int g = 0; g < groups; ++g)
        for (int k = 0; k < times; ++k)
            lines.insert(TableLine(ProfileOfGroup(g), k, distinct, layout));
    return lines;
}

// Every line the converter's last conversion wrote is one of the unit's
// table, and no two are of one profile at one date and time. The lines.
QSet<QByteArray> ExpectOnlyTableLines(const VdataConverter& converter,
                                      const QSet<QByteArray>& table) {
    QSet<QByteArray> written, keys;
    for (const VdataWrittenLine& w : converter.writtenLines()) {
        EXPECT_TRUE(table.contains(w.line)) << w.line.constData();
        const QByteArray key = w.line.left(w.line.indexOf(',', w.line.indexOf(',') + 1));
        EXPECT_FALSE(keys.contains(key)) << "two lines of " << key.constData();
        keys.insert(key);
        written.insert(w.line);
    }
    return written;
}

// Two dumps in a row of the table of unit 2345 in layout, every value its
// own: each writes only the unit's lines (one per profile and round, at the
// minute of its last moisture row) and names nothing; the table is whole at
// the first dump when wholeAtFirst, at the second in any case, and then
// every line is written.
void ExpectStoredWhole(const QString& folder, VdataLayout layout, bool wholeAtFirst) {
    layout.distinctValues = true;
    const QByteArray table = VdataTable(2345, 1, layout) + ":/>";
    const QSet<QByteArray> lines = TableLines(layout.groups, layout.times, true, layout);
    VdataConverter converter(folder);
    converter.setUnitClock(VdataClockOf(table));
    VdataRepeats dumps;
    converter.useRepeats(&dumps);
    for (int dump : {1, 2}) {
        SCOPED_TRACE(dump);
        EXPECT_TRUE(converter.ConvertVdataText(table));
        const QSet<QByteArray> written = ExpectOnlyTableLines(converter, lines);
        EXPECT_EQ(converter.wholeTable(), dump == 2 || wholeAtFirst);
        EXPECT_TRUE(converter.rowsAsPrinted().isEmpty());
        EXPECT_TRUE(converter.missingRowsText().isEmpty())
            << converter.missingRowsText().toStdString();
        EXPECT_TRUE(converter.heldBackText().isEmpty()) << converter.heldBackText().toStdString();
        if (converter.wholeTable()) {
            EXPECT_EQ(written, lines);
            EXPECT_EQ(converter.linesWritten(), lines.size());
        }
    }
}

}  // namespace

// A unit that stamps each row with the second it read it (moisture 1-4 at
// 14:30:00, moisture 5-6 and the temperatures at 14:30:01), or whose reading
// crosses a minute (moisture 1-3 at 14:29:59): the seconds never split a
// reading. Each profile and reading time gives one line, at the minute of
// its last moisture row, every value the unit's; never two lines of one
// profile at one date and time, nor a 0 the unit did not print. Whole at
// the first dump in time order with two reading times or more, at the
// second identical dump at the latest.
TEST_F(VdataTest, AReadingWhoseRowsCarryTwoSecondsGivesOneLine) {
    struct Case {
        const char* name;
        VdataLayout layout;
    } cases[] = {
        {"the rest a second later", {.secondsSplit = true}},
        {"the rest a second later, temperatures first",
         {.temperaturesFirst = true, .secondsSplit = true}},
        {"the rest a second later, sensor by sensor", {.bySensor = true, .secondsSplit = true}},
        {"crossing a minute", {.crossMinute = true}},
        {"crossing a minute, sensor by sensor", {.bySensor = true, .crossMinute = true}},
    };
    for (const Case& c : cases) {
        for (int groups : {1, 3}) {
            for (int times : {1, 2, 3}) {
                SCOPED_TRACE(std::string(c.name) + ", probes: " + std::to_string(groups) +
                             ", reading times: " + std::to_string(times));
                VdataLayout layout = c.layout;
                layout.groups = groups;
                layout.times = times;
                ExpectStoredWhole(folder(), layout, times > 1 && !layout.bySensor);
            }
        }
    }
}

// Rows sorted by sensor, each sensor's rows at every time together: a dump
// the unit breaks off in row 27 with its prompt and one that stops on a row
// whose channel lost a byte, each twice in a row, a dump that lost the last
// sensor's rows (rows 47-48 of two probes at two times, rows 111-120 of one
// probe at ten times: no gap is left), and one with a byte lost or doubled
// at any character of an address write no reading missing a sensor, nor a
// value the unit did not print, and none is whole. Two identical clean dumps
// after them store every reading.
TEST_F(VdataTest, RowsSortedBySensorNeverWriteAReadingMissingASensor) {
    const VdataLayout twoProbes{.groups = 2, .times = 2, .bySensor = true, .distinctValues = true};
    const VdataLayout oneProbe{.groups = 1, .times = 10, .bySensor = true, .distinctValues = true};
    const QByteArray two = VdataTable(2345, 1, twoProbes);
    struct Damage {
        std::string what;
        const VdataLayout* layout;
        QByteArray table;
        int dumps = 1;
    };
    QList<Damage> damages;
    QByteArray t = two;
    t.truncate(VdataRowAt(t, 27) + 30);
    damages.append({"broken off in row 27, then the prompt", &twoProbes, t, 2});
    // Row 17: temperature channel 63 at 14:30, its channel's "6" at byte 14.
    t = two;
    ApplyVdataFault(t, VdataFault::ByteLost, 17, 14);
    damages.append({"a byte lost in row 17's channel", &twoProbes, t, 2});
    t = two;
    for (int row : {48, 47}) ApplyVdataFault(t, VdataFault::RowLost, row);
    damages.append({"rows 47-48 lost", &twoProbes, t});
    t = VdataTable(2345, 1, oneProbe);
    for (int row = 120; row >= 111; --row) ApplyVdataFault(t, VdataFault::RowLost, row);
    damages.append({"rows 111-120 lost", &oneProbe, t});
    // The address: bytes 7 to 20 of a row.
    for (int row = 1; row <= 48; ++row) {
        for (int at = 7; at <= 20; ++at) {
            for (VdataFault fault : {VdataFault::ByteLost, VdataFault::ByteDoubled}) {
                t = two;
                ApplyVdataFault(t, fault, row, at);
                damages.append({std::string(fault == VdataFault::ByteLost ? "lost" : "doubled") +
                                    " byte " + std::to_string(at) + " of row " +
                                    std::to_string(row),
                                &twoProbes, t});
            }
        }
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const QSet<QByteArray> lines = TableLines(d.layout->groups, d.layout->times);
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(VdataTable(2345, 1, *d.layout)));
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        for (int dump = 0; dump < d.dumps; ++dump) {
            converter.ConvertVdataText(d.table + ":/>");
            ExpectOnlyTableLines(converter, lines);
            EXPECT_FALSE(converter.wholeTable());
        }
        const QByteArray clean = VdataTable(2345, 1, *d.layout) + ":/>";
        EXPECT_TRUE(converter.ConvertVdataText(clean));
        EXPECT_TRUE(converter.awaitsSecondDump());
        EXPECT_EQ(converter.linesWritten(), 0);
        EXPECT_TRUE(converter.ConvertVdataText(clean));
        EXPECT_TRUE(converter.wholeTable());
        EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
    }
}

// A sensor the unit prints shorter at every time (its rows end after their
// status): judged damaged at the first dump, stored as printed at the second
// identical one, with its rows named, when the rows come sorted by sensor as
// when they come in time order.
TEST_F(VdataTest, ASensorPrintedShorterAtEveryTimeIsStoredAtTheSecondIdenticalDump) {
    for (const bool bySensor : {false, true}) {
        for (int times : {2, 3}) {
            SCOPED_TRACE(std::string(bySensor ? "sensor by sensor" : "in time order") +
                         ", reading times: " + std::to_string(times));
            const VdataLayout layout{
                .groups = 2, .times = times, .bySensor = bySensor, .distinctValues = true};
            QByteArray table = VdataTable(2345, 1, layout);
            QList<qint64> shorter;
            for (int n = 1; VdataRowAt(table, n) >= 0; ++n) {
                const qsizetype at = VdataRowAt(table, n);
                const qsizetype end = table.indexOf("\r\n", at);
                if (!table.mid(at, end - at).contains("2345:S.08.1301")) continue;
                const qsizetype status = table.indexOf("  OK", at) + 4;
                table.remove(status, end - status);
                shorter << n;
            }
            ASSERT_EQ(shorter.size(), times);
            table += ":/>";
            const QSet<QByteArray> lines = TableLines(2, times);
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(table));
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            EXPECT_TRUE(converter.ConvertVdataText(table));
            ExpectOnlyTableLines(converter, lines);
            EXPECT_FALSE(converter.wholeTable());
            EXPECT_TRUE(converter.ConvertVdataText(table));
            EXPECT_TRUE(converter.wholeTable());
            EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
            EXPECT_EQ(converter.rowsAsPrinted(), shorter);
        }
    }
}

// The same row lost at two dumps in a row: 6727's last temperature at the
// last reading time of three probes in time order, alone or with row 20. An
// absent row was not printed oddly: no dump writes 6727's reading without
// it (nor any value the unit did not print), takes a sound row for one
// printed so, or is whole; the second names the reading and the sensor it
// lacks. The next clean dump stores every reading.
TEST_F(VdataTest, ARowLostAtTwoDumpsInARowIsNeverTakenAsPrinted) {
    for (int times : {2, 3}) {
        for (const bool another : {false, true}) {
            SCOPED_TRACE("reading times: " + std::to_string(times) +
                         (another ? ", row 20 lost too" : ""));
            const VdataLayout layout{.groups = 3, .times = times, .distinctValues = true};
            const QByteArray clean = VdataTable(2345, 1, layout);
            QByteArray lost = clean;
            ApplyVdataFault(lost, VdataFault::RowLost, 36 * times);
            if (another) ApplyVdataFault(lost, VdataFault::RowLost, 20);
            const QSet<QByteArray> lines = TableLines(3, times);
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(clean));
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            for (int dump : {1, 2}) {
                SCOPED_TRACE(dump);
                EXPECT_TRUE(converter.ConvertVdataText(lost + ":/>"));
                ExpectOnlyTableLines(converter, lines);
                EXPECT_FALSE(converter.wholeTable());
                EXPECT_TRUE(converter.rowsAsPrinted().isEmpty());
                const QString named = converter.missingRowsText();
                if (dump == 1) {
                    EXPECT_TRUE(named.isEmpty()) << named.toStdString();
                } else {
                    EXPECT_TRUE(named.contains(LoadText(2034).arg(6727).arg(
                        "2016/04/03 " + QString::fromLatin1(VdataTimeAt(times - 1).left(5)),
                        QStringLiteral("2345:T.78.1302"), QStringLiteral("SSTP"))))
                        << named.toStdString();
                }
            }
            EXPECT_TRUE(converter.ConvertVdataText(clean + ":/>"));
            EXPECT_TRUE(converter.wholeTable());
            EXPECT_TRUE(converter.missingRowsText().isEmpty());
            EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
        }
    }
}

// A unit reads all its probes at each reading time: the last probe's rows at
// the last time, lost whole right before the closing line, leave no gap and
// no reading short of a sensor, but the other probes were read then. No dump
// is whole, none writes a value the unit did not print, the second names the
// reading, and the next clean dump stores every reading.
TEST_F(VdataTest, AProbeWithoutRowsAtAReadingTimeOfItsUnitIsNeverWhole) {
    for (const bool secondsSplit : {false, true}) {
        for (int times : {2, 3}) {
            SCOPED_TRACE(std::string(secondsSplit ? "stamped with two seconds, " : "") +
                         "reading times: " + std::to_string(times));
            const VdataLayout layout{
                .groups = 3, .times = times, .secondsSplit = secondsSplit, .distinctValues = true};
            const QByteArray clean = VdataTable(2345, 1, layout);
            QByteArray lost = clean;
            for (int row = 36 * times; row > 36 * times - 12; --row)
                ApplyVdataFault(lost, VdataFault::RowLost, row);
            const QSet<QByteArray> lines = TableLines(3, times);
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(clean));
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            for (int dump : {1, 2}) {
                SCOPED_TRACE(dump);
                EXPECT_TRUE(converter.ConvertVdataText(lost + ":/>"));
                ExpectOnlyTableLines(converter, lines);
                EXPECT_FALSE(converter.wholeTable());
                EXPECT_EQ(converter.missingRowsText().contains(LoadText(2036).arg(6727).arg(
                              "2016/04/03 " + QString::fromLatin1(VdataTimeAt(times - 1).left(5)))),
                          dump == 2)
                    << converter.missingRowsText().toStdString();
            }
            EXPECT_TRUE(converter.ConvertVdataText(clean + ":/>"));
            EXPECT_TRUE(converter.wholeTable());
            EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
        }
    }
}

// A table that needs a second dump (one reading time, or rows sorted by
// sensor) is vouched for only by one that closed: the rows of a dump broken
// off after a row are the same as those of one that lost every row after it
// before its closing line, and neither is whole or writes a reading short of
// a row, in either order.
TEST_F(VdataTest, OnlyATableThatClosedVouchesForTheNext) {
    struct Case {
        const char* name;
        VdataLayout layout;
        int lastRow;  // the rows kept
    } cases[] = {
        {"one reading time", {.groups = 3, .times = 1, .distinctValues = true}, 30},
        {"sorted by sensor",
         {.groups = 2, .times = 2, .bySensor = true, .distinctValues = true},
         9},
    };
    for (const Case& c : cases) {
        const QByteArray clean = VdataTable(2345, 1, c.layout);
        const QByteArray brokenOff = clean.left(VdataRowAt(clean, c.lastRow + 1)) + ":/>";
        QByteArray lost = clean;
        for (int row = 12 * c.layout.groups * c.layout.times; row > c.lastRow; --row)
            ApplyVdataFault(lost, VdataFault::RowLost, row);
        lost += ":/>";
        const QSet<QByteArray> lines = TableLines(c.layout.groups, c.layout.times);
        for (const bool brokenFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) +
                         (brokenFirst ? ", broken off first" : ", lost first"));
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(clean));
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            for (const QByteArray& dump :
                 brokenFirst ? QList{brokenOff, lost} : QList{lost, brokenOff}) {
                EXPECT_TRUE(converter.ConvertVdataText(dump));
                ExpectOnlyTableLines(converter, lines);
                EXPECT_FALSE(converter.wholeTable());
                EXPECT_EQ(converter.linesWritten(), 0);
            }
        }
    }
}

// A unit that reads every minute, its rows' seconds spread over its reading:
// each reading is one line at its own minute, also when its values are the
// minute before's, in time order and sensor by sensor. Nothing joins two
// readings, so no reading the unit holds is left out of a whole dump.
TEST_F(VdataTest, ReadingsAMinuteApartStayApartWhateverTheirSeconds) {
    for (const bool bySensor : {false, true}) {
        for (const bool sameValues : {false, true}) {
            SCOPED_TRACE(std::string(bySensor ? "sensor by sensor" : "in time order") +
                         (sameValues ? ", the same values each minute" : ""));
            const std::vector<VdataSensor> sensors = VdataSensors(2345, 1);
            QByteArray table = kVdataHeader + kVdataDashes;
            int row = 0;
            // Moistures at second 0 of minutes 30-32, temperatures at second 2:
            // the next reading begins 58 seconds after the last row of one.
            const auto add = [&](const VdataSensor& s, int k) {
                char time[16];
                std::snprintf(time, sizeof time, "14:%02d:%02d", 30 + k, s.temperature ? 2 : 0);
                table += VdataRow(++row, s.address.constData(), s.kind, "2016/04/03", time,
                                  VdataSensorValue(s, k, !sameValues).constData());
            };
            if (bySensor) {
                for (const VdataSensor& s : sensors)
                    for (int k = 0; k < 3; ++k) add(s, k);
            } else {
                for (int k = 0; k < 3; ++k)
                    for (const VdataSensor& s : sensors) add(s, k);
            }
            table += kVdataDashes + ":/>";
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(table));
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            for (int dump : {1, 2}) {
                SCOPED_TRACE(dump);
                EXPECT_TRUE(converter.ConvertVdataText(table));
                EXPECT_EQ(converter.wholeTable(), dump == 2 || !bySensor);
                if (!converter.wholeTable()) continue;
                QStringList times;
                for (const VdataWrittenLine& l : converter.writtenLines())
                    times << QString::fromLatin1(l.line.mid(12, 5));
                EXPECT_EQ(times, (QStringList{"14:30", "14:31", "14:32"}));
            }
        }
    }
}

// A unit's rounds are told by its rows, however long a round takes: three
// probes whose 36 rows are stamped 2 seconds apart (a round of 70 seconds),
// probes read 29 or 30 seconds apart, one probe read 59 and 61 seconds
// apart in three minutes, one probe whose rows take 66 seconds. In time
// order each is whole at its first dump, gives one line per profile and
// round at the minute of its last moisture row with every value the
// unit's, and names no probe absent; sorted by sensor, at its second
// identical dump.
TEST_F(VdataTest, ARoundIsTheUnitsWhateverItsPace) {
    struct Case {
        const char* name;
        VdataLayout layout;
    } cases[] = {
        {"a round of 70 seconds", {.groups = 3, .times = 2, .rowSeconds = 2}},
        {"a round of 70 seconds, temperatures first",
         {.groups = 3, .times = 2, .temperaturesFirst = true, .rowSeconds = 2}},
        {"a round of 70 seconds, sensor by sensor",
         {.groups = 3, .times = 2, .bySensor = true, .rowSeconds = 2}},
        {"probes 30 seconds apart", {.groups = 3, .times = 2, .probeSeconds = 30}},
        {"probes 29 seconds apart", {.groups = 3, .times = 2, .probeSeconds = 29}},
        {"readings 59 and 61 seconds apart", {.groups = 1, .times = 3, .offsets = {30, 89, 150}}},
        {"readings 59 and 61 seconds apart, sensor by sensor",
         {.groups = 1, .times = 3, .bySensor = true, .offsets = {30, 89, 150}}},
        {"one probe whose rows take 66 seconds", {.groups = 1, .times = 2, .rowSeconds = 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectStoredWhole(folder(), c.layout, !c.layout.bySensor);
    }
}

// A sensor whose rows are lost at every reading time leaves no reading short
// of it beside its profile's others: the rows of 6727's temperature channel
// 78 lost at 14:30 (row 36, a gap) and at 14:45 (row 72, right before the
// closing line), or with a burst of 68 bytes that joins rows 29 and 30, at
// one dump and at two in a row. No line with a 0 in its place is written;
// the clean dump after stores every reading.
TEST_F(VdataTest, ASensorLostAtEveryReadingTimeIsNeverWrittenAs0) {
    const VdataLayout layout{.groups = 3, .times = 2, .distinctValues = true};
    const QByteArray clean = VdataTable(2345, 1, layout);
    QByteArray lost = clean;
    ApplyVdataFault(lost, VdataFault::RowLost, 72);
    QByteArray burst = lost;
    ApplyVdataFault(lost, VdataFault::RowLost, 36);
    LoseVdataBytes(burst, 29, 30, 68);
    const QSet<QByteArray> lines = TableLines(3, 2);
    for (const auto& [name, damaged] : {std::pair{"rows 36 and 72 lost", lost},
                                        std::pair{"rows 29 and 30 joined, row 72 lost", burst}}) {
        for (int times : {1, 2}) {
            SCOPED_TRACE(std::string(name) + ", dumps: " + std::to_string(times));
            clearFolder();
            VdataConverter converter(folder());
            converter.setUnitClock(VdataClockOf(clean));
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            for (int dump = 0; dump < times; ++dump) {
                EXPECT_TRUE(converter.ConvertVdataText(damaged + ":/>"));
                ExpectOnlyTableLines(converter, lines);
                EXPECT_FALSE(converter.wholeTable());
            }
            EXPECT_TRUE(converter.ConvertVdataText(clean + ":/>"));
            EXPECT_TRUE(converter.wholeTable());
            EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
        }
    }
}

// A probe short of a sensor at every round (a unit with no such sensor) is
// written with 0 in its place where a round the table shows whole, with rows
// after it, gives it so: at the first dump of two rounds. A table of one
// round cannot show it (its last rows can go without a trace, also at two
// dumps): its reading is held back and named, and the logger is not
// cleared; once a dump of this run showed the probe whole so, a table of one
// round (after a clear) is written at its second identical dump.
TEST_F(VdataTest, AProbeShortOfASensorIsWrittenOnlyWhereARoundShownWholeGivesItSo) {
    // Unit 2345's three probes, 6727 without temperature channel 78.
    const auto withoutChannel78 = [](int times) {
        QByteArray table = kVdataHeader + kVdataDashes;
        int row = 0;
        for (int k = 0; k < times; ++k)
            for (const VdataSensor& s : VdataSensors(2345, 3))
                if (s.channel != 78)
                    table += VdataRow(++row, s.address.constData(), s.kind, "2016/04/03",
                                      VdataTimeAt(k).constData(), s.hex.constData());
        return table + kVdataDashes + ":/>";
    };
    const auto short6727 = [](int k) {
        QByteArray line = TableLine(6727, k, false);
        const qsizetype last = line.lastIndexOf("22.222,0\"");
        return line.replace(last, 6, "0") + "\r\n";
    };
    const QByteArray oneRound = withoutChannel78(1);
    const QByteArray twoRounds = withoutChannel78(2);

    VdataRepeats dumps;
    clearFolder();
    {
        VdataConverter converter(folder());
        converter.setUnitClock(VdataClockOf(twoRounds));
        converter.useRepeats(&dumps);
        for (int dump : {1, 2}) {
            SCOPED_TRACE(dump);
            EXPECT_TRUE(converter.ConvertVdataText(oneRound));
            EXPECT_FALSE(converter.wholeTable());
            EXPECT_EQ(file(QStringLiteral("6727.CSV")), QByteArray("<missing>"));
            if (dump == 2) {
                EXPECT_EQ(converter.linesWritten(), 2);
                EXPECT_TRUE(converter.heldBackText().contains(
                    LoadText(2063).arg(6727).arg("2016/04/03 14:30", LoadText(2023).arg(6))))
                    << converter.heldBackText().toStdString();
            }
        }
        EXPECT_TRUE(converter.ConvertVdataText(twoRounds));
        EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
        EXPECT_EQ(converter.linesWritten(), 6);
        EXPECT_EQ(file(QStringLiteral("6727.CSV")), short6727(0) + short6727(1));
    }
    // After a clear: one round, the probe known from the dump before.
    clearFolder();
    VdataConverter converter(folder());
    converter.setUnitClock(VdataClockOf(twoRounds));
    converter.useRepeats(&dumps);
    EXPECT_TRUE(converter.ConvertVdataText(oneRound));
    EXPECT_TRUE(converter.ConvertVdataText(oneRound));
    EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
    EXPECT_EQ(file(QStringLiteral("6727.CSV")), short6727(0));
}

namespace {

// What a held-back reading of profile at reading time k of layout is named
// with: each value the unit printed, in its sensor's place.
QString NamedValues(qint64 profile, int k) {
    const int group = profile > 5000 ? int((profile - 5000) % 5) : 0;
    QStringList moist, temp;
    for (const VdataSensor& s : VdataSensors(2345, group + 1)) {
        const int place = s.temperature ? s.channel - 61 : s.channel - 1;
        if (place / 6 != group) continue;
        const qint64 raw = VdataSensorValue(s, k, true).toLongLong(nullptr, 16);
        const QString value =
            QString::number(s.temperature ? VdataTemperature(raw) : VdataMoisture(raw), 'g', 10);
        (s.temperature ? temp : moist)
            << LoadText(2069).arg(LoadText(s.temperature ? 2023 : 2022).arg(place % 6 + 1), value);
    }
    return (moist + temp).join(QStringLiteral(", "));
}

// The reading times of a day, as seconds after 14:30:00 (VdataLayout::offsets).
int At(int hour, int minute, int second = 0) {
    return hour * 3600 + minute * 60 + second - (14 * 3600 + 30 * 60);
}

}  // namespace

// A unit whose clock is set back between its readings (a clock that ran fast
// corrected, or the end of summer time) prints rounds stamped earlier than
// the one before: a step back is no overlap. Three probes read at 14:30 and
// 14:45, then at 14:00 and 14:15 (the same at night), are whole at the first
// dump, with the unit's clock or without, and every reading is written at
// its own minute. Where the step back gives a profile a second reading in a
// minute (01:00 to 01:45 on both sides of the end of summer time), and for a
// unit that reads more often than once a minute, the reading read first is
// written, the others are named with their values, and the way on is
// "Clear Logger": no dump stores them.
TEST_F(VdataTest, AClockSetBackIsReadAsTheRowsShowIt) {
    const QDate day(2016, 4, 3);
    struct Case {
        const char* name;
        std::vector<int> offsets;
        QTime clock;
    } cases[] = {
        {"set back an hour", {At(14, 30), At(14, 45), At(14, 0), At(14, 15)}, QTime(14, 17)},
        {"set back an hour at night", {At(1, 30), At(1, 45), At(1, 0), At(1, 15)}, QTime(1, 17)},
    };
    for (const Case& c : cases) {
        for (const bool clockKnown : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (clockKnown ? ", the clock known" : ""));
            const VdataLayout layout{.groups = 3,
                                     .times = int(c.offsets.size()),
                                     .distinctValues = true,
                                     .offsets = c.offsets};
            const QSet<QByteArray> lines = TableLines(3, layout.times, true, layout);
            VdataConverter converter(folder());
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            if (clockKnown) converter.setUnitClock(QDateTime(day, c.clock));
            // Without the clock the table's end is placed by nothing: its
            // lines are written, and the second identical dump vouches for it.
            if (!clockKnown) {
                EXPECT_TRUE(converter.ConvertVdataText(VdataTable(2345, 1, layout) + ":/>"));
                EXPECT_TRUE(converter.awaitsSecondDump());
                EXPECT_EQ(converter.secondDumpText(), LoadText(2085).arg(lines.size()));
                EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
            }
            EXPECT_TRUE(converter.ConvertVdataText(VdataTable(2345, 1, layout) + ":/>"));
            EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
            EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
        }
    }

    struct SameMinute {
        const char* name;
        std::vector<int> offsets;
        int groups;
        QList<int> firstRead, readAgain;  // reading times written, and named
        QTime clock;
    } sameMinute[] = {
        {"the end of summer time",
         {At(1, 0), At(1, 15), At(1, 30), At(1, 45), At(1, 0), At(1, 15), At(1, 30), At(1, 45)},
         3,
         {0, 1, 2, 3},
         {4, 5, 6, 7},
         QTime(1, 47)},
        {"rounds 45 seconds apart", {5, 50, 900}, 2, {0, 2}, {1}, QTime(14, 46)},
    };
    for (const SameMinute& c : sameMinute) {
        SCOPED_TRACE(c.name);
        const VdataLayout layout{.groups = c.groups,
                                 .times = int(c.offsets.size()),
                                 .distinctValues = true,
                                 .offsets = c.offsets};
        const QByteArray table = VdataTable(2345, 1, layout) + ":/>";
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        converter.setUnitClock(QDateTime(day, c.clock));
        for (int dump : {1, 2}) {
            SCOPED_TRACE(dump);
            EXPECT_TRUE(converter.ConvertVdataText(table));
            EXPECT_TRUE(converter.arrivedWhole());
            EXPECT_FALSE(converter.wholeTable());
            EXPECT_FALSE(converter.awaitsSecondDump());
            QSet<QByteArray> first;
            for (int g = 0; g < c.groups; ++g)
                for (int k : c.firstRead)
                    first.insert(TableLine(ProfileOfGroup(g), k, true, layout));
            EXPECT_EQ(ExpectOnlyTableLines(converter, first), first);
            // All of them, values and all, in the details; the first ten in
            // the text.
            const QString named = converter.heldBackDetails();
            EXPECT_TRUE(converter.heldBackText().contains(named.section(QLatin1Char('\n'), 0, 10)))
                << converter.heldBackText().toStdString();
            for (int g = 0; g < c.groups; ++g) {
                for (int k : c.readAgain) {
                    const int firstRow = 12 * c.groups * k + 12 * g + 1;
                    EXPECT_TRUE(named.contains(
                        LoadText(2062)
                            .arg(ProfileOfGroup(g))
                            .arg("2016/04/03 " + QString::fromLatin1(VdataLineMinute(layout, k, g)))
                            .arg(firstRow)
                            .arg(NamedValues(ProfileOfGroup(g), k))))
                        << named.toStdString();
                }
            }
            EXPECT_TRUE(converter.heldBackText().contains(LoadText(2066)));
            EXPECT_FALSE(converter.heldBackText().contains(LoadText(2067)));
            EXPECT_EQ(converter.heldBackClearText(),
                      LoadText(2064) + QLatin1Char(' ') + LoadText(2072));
        }
    }
}

// A unit with one sensor gives each reading a row, and its rows alone
// cannot be told from the first sensor's rows of a unit that prints them
// sorted by sensor and lost all its other rows before the closing line (two
// probes read across a minute, 46 of 48 rows lost). Neither is written at
// its first dump, which says why; the second identical dump of the unit with
// one sensor stores each reading with 0 where the probe has no sensor, and
// the clean dump after the damaged one stores every reading as printed.
// A table sorted by sensor whose probe lacks a sensor at every reading time
// (2345 without moisture 6, 70 rows) is stored, with 0 in its place, at the
// second identical dump, as every table sorted by sensor is.
TEST_F(VdataTest, AUnitWithOneSensorOrSortedBySensorAndShortOfOneIsStored) {
    const auto line = [](const char* time, const char* value) {
        return QByteArray("\"2016/04/03 ") + time + ",2345," + value +
               ",0,0,0,0,0,0,0,0,0,0,0,0\",0\",0\"";
    };
    QByteArray oneSensor = kVdataHeader + kVdataDashes;
    int row = 0;
    for (const char* time : {"14:30:00", "14:45:00", "15:00:00"})
        oneSensor += VdataRow(++row, "2345:S.01.1301", "SM", "2016/04/03", time,
                              QByteArray::number(12300 + row, 16).rightJustified(8, '0'));
    oneSensor += kVdataDashes + ":/>";
    for (const bool clockKnown : {false, true}) {
        SCOPED_TRACE(clockKnown ? "the clock known" : "no clock");
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        if (clockKnown) converter.setUnitClock(QDateTime(QDate(2016, 4, 3), QTime(15, 1)));
        EXPECT_TRUE(converter.ConvertVdataText(oneSensor));
        EXPECT_TRUE(converter.awaitsSecondDump());
        EXPECT_EQ(converter.linesWritten(), 0);
        // Without the clock, that it could not be read as well.
        EXPECT_EQ(converter.secondDumpText(), LoadText(clockKnown ? 2005 : 2087).arg(0));
        EXPECT_TRUE(converter.ConvertVdataText(oneSensor));
        EXPECT_TRUE(converter.wholeTable())
            << converter.heldBackText().toStdString() << converter.secondDumpText().toStdString();
        QList<QByteArray> written;
        for (const VdataWrittenLine& w : converter.writtenLines()) written << w.line;
        EXPECT_EQ(written, (QList<QByteArray>{line("14:30", "1.23"), line("14:45", "1.23"),
                                              line("15:00", "1.23")}));
    }

    // Two probes sorted by sensor, stamped across a minute: only the first
    // sensor's two rows came, after a clean dump and with none before it.
    const VdataLayout layout{
        .groups = 2, .times = 2, .bySensor = true, .crossMinute = true, .distinctValues = true};
    const QByteArray clean = VdataTable(2345, 1, layout) + ":/>";
    QList<QByteArray> cleanLines = clean.split('\n');
    ASSERT_GT(cleanLines.size(), 8);
    // vdata, the column titles, dashes, two rows; the closing dashes and prompt.
    const QByteArray firstSensor =
        (cleanLines.mid(0, 5) + cleanLines.mid(cleanLines.size() - 2)).join('\n');
    ASSERT_EQ(firstSensor.count("2345:"), 2);
    const QSet<QByteArray> twoProbes = TableLines(2, 2, true, layout);
    for (const bool cleanFirst : {true, false}) {
        SCOPED_TRACE(cleanFirst ? "after a clean dump" : "at the first dump");
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        converter.setUnitClock(QDateTime(QDate(2016, 4, 3), QTime(14, 47)));
        if (cleanFirst) EXPECT_TRUE(converter.ConvertVdataText(clean));
        EXPECT_TRUE(converter.ConvertVdataText(firstSensor));
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_EQ(converter.linesWritten(), 0);
        EXPECT_EQ(converter.secondDumpText(), LoadText(2005).arg(0));
        EXPECT_TRUE(converter.ConvertVdataText(clean));
        EXPECT_TRUE(converter.ConvertVdataText(clean));
        EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
        EXPECT_EQ(ExpectOnlyTableLines(converter, twoProbes), twoProbes);
    }

    // Three probes at two times, sensor by sensor, 2345 without moisture 6.
    QByteArray sorted = kVdataHeader + kVdataDashes;
    row = 0;
    for (const VdataSensor& s : VdataSensors(2345, 3))
        if (s.channel != 6)
            for (int k = 0; k < 2; ++k)
                sorted += VdataRow(++row, s.address.constData(), s.kind, "2016/04/03",
                                   VdataTimeAt(k).constData(), VdataSensorValue(s, k, true));
    ASSERT_EQ(row, 70);
    sorted += kVdataDashes + ":/>";
    QSet<QByteArray> lines = TableLines(3, 2);
    for (int k = 0; k < 2; ++k) {
        QByteArray full = TableLine(2345, k);
        lines.remove(full);
        QList<QByteArray> fields = full.split(',');
        fields[7] = "0";
        lines.insert(fields.join(','));
    }
    VdataConverter converter(folder());
    VdataRepeats dumps;
    converter.useRepeats(&dumps);
    EXPECT_TRUE(converter.ConvertVdataText(sorted));
    EXPECT_TRUE(converter.awaitsSecondDump());
    EXPECT_EQ(converter.linesWritten(), 0);
    EXPECT_TRUE(converter.ConvertVdataText(sorted));
    EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
    EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
}

// A row taken as the unit printed it (it came damaged the same way at two
// dumps in a row) that does not surely fill its own sensor's place may be
// another sensor's row: an address that names no sensor (2345's moisture
// 2 with a byte doubled at both rounds of three probes; one probe's
// temperature 6 short a byte in the first of its 66-second rounds, cut off
// in its last), one damaged into another place of a probe (6726's moisture
// 1 read as channel 00, which names 2345's moisture 6), or into another
// unit (a unit number short a digit, in a table of one reading time, or
// with a digit doubled, also where the row seems a unit of its own). No
// dump writes the reading short of that sensor with a 0 in its place; the
// second names it with its values and the ways on; the clean dump after
// stores every reading.
TEST_F(VdataTest, ARowTakenAsPrintedThatFillsNoPlaceNeverVouchesForA0) {
    const QDate day(2016, 4, 3);
    struct Case {
        const char* name;
        VdataLayout layout;
        QList<int> rows;  // the rows damaged
        VdataFault fault;
        qsizetype at;  // the byte of the row
        int cutAtRow;  // 0: closed
        QTime clock;
        qint64 profile;            // whose reading at 14:30 lacks (0: left out as damaged)
        QString lacked;            // this
        QList<qint64> named = {};  // the rows named as such (none: the rows damaged)
    } cases[] = {
        {"moisture 2's address with a byte doubled",
         {.groups = 3, .times = 2, .distinctValues = true},
         {2, 38},
         VdataFault::ByteDoubled,
         20,
         0,
         QTime(14, 47),
         2345,
         LoadText(2022).arg(2)},
        {"temperature 6's address short a byte, the table cut off",
         {.groups = 1, .times = 2, .distinctValues = true, .rowSeconds = 6},
         {12},
         VdataFault::ByteLost,
         20,
         20,
         QTime(14, 48),
         2345,
         LoadText(2023).arg(6),
         // The cut leaves temperatures 2-5 (rows 8-11) at one round only:
         // no row that came undamaged shows their places either.
         {8, 9, 10, 11, 12}},
        {"6726's moisture 1 read as channel 00",
         {.groups = 3, .times = 2, .distinctValues = true},
         {13, 49},
         VdataFault::ByteDoubled,
         14,
         0,
         QTime(14, 47),
         6726,
         LoadText(2022).arg(1)},
        {"temperature 6's unit number short a digit, one reading time",
         {.groups = 3, .times = 1, .distinctValues = true},
         {12},
         VdataFault::ByteLost,
         8,
         0,
         QTime(14, 31),
         2345,
         LoadText(2023).arg(6)},
        {"moisture 3's unit number with a digit doubled, rounds of 70 seconds",
         {.groups = 3, .times = 2, .distinctValues = true, .rowSeconds = 2},
         {3},
         VdataFault::ByteDoubled,
         8,
         0,
         QTime(14, 48),
         0,
         {}},
        // Row 2 reads as the one row of unit 22345, and row 1 as all of 2345.
        {"one probe, moisture 2's unit number with a digit doubled, the table cut off",
         {.groups = 1, .times = 4, .distinctValues = true},
         {2},
         VdataFault::ByteDoubled,
         8,
         3,
         QTime(15, 17),
         0,
         {},
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray clean = VdataTable(2345, 1, c.layout) + ":/>";
        QByteArray damaged = clean;
        for (int r : c.rows) ApplyVdataFault(damaged, c.fault, r, c.at);
        if (c.cutAtRow > 0) damaged = damaged.left(VdataRowAt(damaged, c.cutAtRow)) + ":/>";
        const QSet<QByteArray> lines = TableLines(c.layout.groups, c.layout.times, true, c.layout);
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        converter.setUnitClock(QDateTime(day, c.clock));
        for (int dump : {1, 2}) {
            SCOPED_TRACE(dump);
            EXPECT_TRUE(converter.ConvertVdataText(damaged));
            ExpectOnlyTableLines(converter, lines);
            EXPECT_FALSE(converter.wholeTable());
            if (dump == 2) {
                QList<qint64> rows =
                    c.named.isEmpty() ? QList<qint64>(c.rows.begin(), c.rows.end()) : c.named;
                const QString named = converter.heldBackText();
                EXPECT_TRUE(named.contains(LoadText(2071).arg(RowNumbersText(rows))))
                    << named.toStdString();
                if (c.profile != 0)
                    EXPECT_TRUE(named.contains(
                        LoadText(2063).arg(c.profile).arg("2016/04/03 14:30", c.lacked) + ": "))
                        << named.toStdString();
                EXPECT_TRUE(converter.heldBackClearText().contains(LoadText(2075)));
            }
        }
        // A table of one reading time is whole at the second clean dump.
        for (int dump = c.layout.times == 1 ? 2 : 1; dump > 0; --dump)
            EXPECT_TRUE(converter.ConvertVdataText(clean));
        EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
        EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
    }
}

// The unit's clock says where its table should end. Rounds every 15 minutes,
// the last at 14:45: with the clock at 15:01 the table is whole; at 15:02 it
// may have lost its last round, and waits for a second identical dump (its
// readings are written), which vouches for it. A table that lost its last
// round whole on the line (15:00) is thus never cleared from one dump with
// the clock at 15:05, nor, where the clock could not be read, before a
// second dump gives the same capture.
TEST_F(VdataTest, ATableEndingLongBeforeTheUnitsClockWaitsForASecondIdenticalDump) {
    const VdataLayout layout{.groups = 2, .times = 2};
    const QByteArray table = VdataTable(2345, 1, layout) + ":/>";
    const QDate day(2016, 4, 3);
    for (const auto& [clock, doubted] :
         {std::pair{QTime(15, 1), false}, std::pair{QTime(15, 2), true}}) {
        SCOPED_TRACE(clock.toString().toStdString());
        clearFolder();
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        converter.setUnitClock(QDateTime(day, clock));
        EXPECT_TRUE(converter.ConvertVdataText(table));
        EXPECT_EQ(converter.wholeTable(), !doubted);
        EXPECT_EQ(converter.awaitsSecondDump(), doubted);
        EXPECT_EQ(converter.linesWritten(), 4);
        if (doubted)
            EXPECT_EQ(converter.secondDumpText(), LoadText(2060)
                                                      .arg(4)
                                                      .arg("2016/04/03 " + clock.toString("HH:mm"),
                                                           QStringLiteral("2016/04/03 14:45"))
                                                      .arg(15));
        EXPECT_TRUE(converter.ConvertVdataText(table));
        EXPECT_TRUE(converter.wholeTable());
    }
    // Three rounds, the last lost whole before the closing line.
    const VdataLayout three{.groups = 2, .times = 3};
    const QByteArray whole = VdataTable(2345, 1, three);
    QByteArray lost = whole;
    lost.remove(VdataRowAt(lost, 49), lost.lastIndexOf("\n---") + 1 - VdataRowAt(lost, 49));
    // Without the clock neither table's end is placed: each is cleared only
    // at a second dump that gives the same capture.
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "the clock known" : "no clock");
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        if (known) converter.setUnitClock(QDateTime(day, QTime(15, 5)));
        EXPECT_TRUE(converter.ConvertVdataText(lost + ":/>"));
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_TRUE(converter.awaitsSecondDump());
        EXPECT_TRUE(converter.ConvertVdataText(whole + ":/>"));
        EXPECT_EQ(converter.wholeTable(), known);
        if (!known) {
            EXPECT_EQ(converter.secondDumpText(), LoadText(2085).arg(6));
            EXPECT_TRUE(converter.ConvertVdataText(whole + ":/>"));
            EXPECT_TRUE(converter.wholeTable());
        }
    }
}

// Two dumps that lost the same last round (two rounds, the 14:45 one lost
// whole before the closing line) give the same rows: where the unit's clock
// doubts the table's end (14:47, 17 minutes after it), the second vouches
// for the first only as the same capture, byte for byte, not when the line
// damaged it elsewhere (its title short a byte). With the clock at 14:31,
// which doubts neither, the same rows vouch for each other.
TEST_F(VdataTest, DumpsThatLostTheSameEndVouchForItOnlyWhereTheClockDoesNot) {
    const VdataLayout layout{.groups = 2, .times = 2, .distinctValues = true};
    QByteArray lost = VdataTable(2345, 1, layout);
    lost.remove(VdataRowAt(lost, 25), lost.lastIndexOf("\n---") + 1 - VdataRowAt(lost, 25));
    lost += ":/>";
    QByteArray titleShort = lost;
    titleShort.remove(titleShort.indexOf("ADDRESS"), 1);
    struct Case {
        const char* name;
        QTime clock;
        QByteArray second;
        bool vouched;
    } cases[] = {
        {"the clock doubts, the title short a byte", QTime(14, 47), titleShort, false},
        {"the clock doubts, the same capture", QTime(14, 47), lost, true},
        {"the clock doubts neither", QTime(14, 31), titleShort, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        converter.setUnitClock(QDateTime(QDate(2016, 4, 3), c.clock));
        EXPECT_TRUE(converter.ConvertVdataText(lost));
        EXPECT_TRUE(converter.awaitsSecondDump());
        EXPECT_EQ(converter.linesWritten(), 0);
        EXPECT_TRUE(converter.ConvertVdataText(c.second));
        EXPECT_EQ(converter.wholeTable(), c.vouched);
        EXPECT_EQ(converter.linesWritten(), c.vouched ? 2 : 0);
    }
}

// A probe short of a sensor (6726 without moisture 5, 6727 without
// temperature 5) whose other sensor's address the line damages the same way
// at both rounds and at two dumps in a row, so that it names the place the
// probe lacks: 6726's moisture 6 (channel 12) read as channel 11, 6727's
// temperature 1 (channel 73) as channel 77. A row taken as printed never
// makes a place that no row which came undamaged filled, in this dump or an
// earlier one of the run: no dump writes the reading with moisture 6's value
// as moisture 5 (or temperature 1's as temperature 5) and a 0 in the place
// the unit has a sensor for; the second names the readings with their
// values and the rows, and the clean dump after stores every reading. The
// same after a clean dump that showed the probe short of that sensor.
TEST_F(VdataTest, ARowTakenAsPrintedNeverFillsAPlaceItsProbeLacks) {
    const QDate day(2016, 4, 3);
    struct Case {
        const char* name;
        int absent;       // the channel the unit has no sensor on
        QList<int> rows;  // its probe's other sensor's rows, a byte doubled
        qint64 profile;
        // What its readings lack once the row is taken as printed: the place
        // it left, and the one it names, which no undamaged row showed.
        QString lacked;
        const char* address;  // the rows' address as damaged
    } cases[] = {
        {"6726's moisture 6 read as moisture 5",
         11,
         {17, 52},
         6726,
         LoadText(2022).arg(5) + QStringLiteral(", ") + LoadText(2022).arg(6),
         "2345:S.112.1301"},
        {"6727's temperature 1 read as temperature 5",
         77,
         {31, 66},
         6727,
         LoadText(2023).arg(1) + QStringLiteral(", ") + LoadText(2023).arg(5),
         "2345:T.773.1302"},
    };
    for (const Case& c : cases) {
        const VdataLayout layout{
            .groups = 3, .times = 2, .distinctValues = true, .absentChannels = {c.absent}};
        const QByteArray clean = VdataTable(2345, 1, layout) + ":/>";
        ASSERT_GE(VdataRowAt(clean, 70), 0);
        ASSERT_LT(VdataRowAt(clean, 71), 0);
        QByteArray damaged = clean;
        for (int r : c.rows) ApplyVdataFault(damaged, VdataFault::ByteDoubled, r, 14);
        ASSERT_EQ(damaged.count(c.address), 2);
        const QSet<QByteArray> lines = TableLines(3, 2, true, layout);
        for (const bool cleanFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cleanFirst ? ", after a clean dump" : ""));
            clearFolder();
            VdataConverter converter(folder());
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            converter.setUnitClock(QDateTime(day, QTime(14, 47)));
            if (cleanFirst) {
                EXPECT_TRUE(converter.ConvertVdataText(clean));
                EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
            }
            for (int dump : {1, 2}) {
                SCOPED_TRACE(dump);
                EXPECT_TRUE(converter.ConvertVdataText(damaged));
                ExpectOnlyTableLines(converter, lines);
                EXPECT_FALSE(converter.wholeTable());
                if (dump == 1) continue;
                EXPECT_EQ(converter.rowsAsPrinted(), QList<qint64>(c.rows.begin(), c.rows.end()));
                const QString named = converter.heldBackText();
                EXPECT_TRUE(
                    named.contains(LoadText(2071).arg(RowNumbersText({c.rows[0], c.rows[1]}))))
                    << named.toStdString();
                EXPECT_TRUE(named.contains(
                    LoadText(2063).arg(c.profile).arg("2016/04/03 14:30", c.lacked) + ": "))
                    << named.toStdString();
                EXPECT_TRUE(converter.heldBackClearText().contains(LoadText(2075)));
            }
            EXPECT_TRUE(converter.ConvertVdataText(clean));
            EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
            EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
        }
    }
}

// Two dumps that lost the same last round (the 14:45 one, whole, before the
// closing line) where the unit's clock (14:47) doubts the table's end vouch
// for each other only as the same capture: inside the table every line as
// it came, so a CR lost on the column header, an empty line after row 10 or
// a line of four NUL bytes after row 20 in one of them tells the two apart,
// and so do a title byte lost and a blank added at a row's end, in either
// order; a third dump that gives the second again vouches for it. Noise the
// console's timing puts before the reply or after its prompt, and the blank
// after the prompt, change nothing.
TEST_F(VdataTest, DumpsWhoseEndTheClockDoubtsVouchOnlyAsTheSameCapture) {
    const VdataLayout layout{.groups = 2, .times = 2, .distinctValues = true};
    QByteArray lost = VdataTable(2345, 1, layout);
    lost.remove(VdataRowAt(lost, 25), lost.lastIndexOf("\n---") + 1 - VdataRowAt(lost, 25));
    const auto afterRow = [&lost](int row) {
        return lost.indexOf('\n', VdataRowAt(lost, row)) + 1;
    };
    const QByteArray noise("\r\n\x11\x13\0\r\n", 7);
    struct Variant {
        const char* name;
        QByteArray capture;
    };
    const qsizetype header = lost.indexOf("  ROW");
    const Variant told[] = {
        {"the column header's CR lost",
         QByteArray(lost).remove(lost.indexOf('\r', header), 1) + ":/>"},
        {"an empty line after row 10", QByteArray(lost).insert(afterRow(10), "\r\n") + ":/>"},
        {"a line of four NUL bytes after row 20",
         QByteArray(lost).insert(afterRow(20), QByteArray("\0\0\0\0\r\n", 6)) + ":/>"},
        {"a title byte lost", QByteArray(lost).remove(lost.indexOf("ADDRESS"), 1) + ":/>"},
        {"a blank added at row 12's end", QByteArray(lost).insert(afterRow(12) - 2, ' ') + ":/>"},
    };
    const QSet<QByteArray> lines = TableLines(2, 1, true, layout);
    const auto convertPair = [&](const QByteArray& first, const QByteArray& second, bool same,
                                 VdataConverter& converter) {
        converter.setUnitClock(QDateTime(QDate(2016, 4, 3), QTime(14, 47)));
        EXPECT_TRUE(converter.ConvertVdataText(first));
        EXPECT_TRUE(converter.awaitsSecondDump());
        EXPECT_EQ(converter.linesWritten(), 0);
        EXPECT_TRUE(converter.ConvertVdataText(second));
        EXPECT_EQ(converter.wholeTable(), same);
        EXPECT_EQ(converter.awaitsSecondDump(), !same);
        EXPECT_EQ(ExpectOnlyTableLines(converter, lines), same ? lines : QSet<QByteArray>());
    };
    for (const Variant& v : told) {
        for (const bool lostFirst : {true, false}) {
            SCOPED_TRACE(std::string(v.name) + (lostFirst ? ", second" : ", first"));
            const QByteArray plain = lost + ":/>";
            VdataConverter converter(folder());
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            convertPair(lostFirst ? plain : v.capture, lostFirst ? v.capture : plain, false,
                        converter);
            // The same capture again vouches for it.
            EXPECT_TRUE(converter.ConvertVdataText(lostFirst ? v.capture : plain));
            EXPECT_TRUE(converter.wholeTable());
            EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
        }
    }
    // The console's noise between replies and the blank after its prompt.
    SCOPED_TRACE("noise outside the reply");
    VdataConverter converter(folder());
    VdataRepeats dumps;
    converter.useRepeats(&dumps);
    convertPair(noise + " \r\n vdata\r\n" + lost + ":/> " + noise, " vdata\r\n" + lost + ":/>",
                true, converter);
}

// A unit with one probe read at 01:00, 01:15, 01:30 and 01:45 and, after its
// clock fell back, at the same four minutes again (96 rows, its clock at
// 01:47). The season holds the reading read first of each minute. A dump
// that may have lost that reading (a byte doubled in one of its rows, a
// row's line end lost, some of its rows or all of them lost in a gap)
// writes no reading of that minute, and names the reading it holds back
// with the way on: never the one read second as if alone in its minute. The clean dump
// after writes the four read first, names the four read again with their
// values, and offers no clear.
TEST_F(VdataTest, ADumpThatMayHaveLostTheFirstReadingOfAMinuteWritesNoneOfIt) {
    const VdataLayout layout{.groups = 1,
                             .times = 8,
                             .distinctValues = true,
                             .offsets = {At(1, 0), At(1, 15), At(1, 30), At(1, 45), At(1, 0),
                                         At(1, 15), At(1, 30), At(1, 45)}};
    const QByteArray clean = VdataTable(2345, 1, layout) + ":/>";
    ASSERT_GE(VdataRowAt(clean, 96), 0);
    QSet<QByteArray> first;
    for (int k = 0; k < 4; ++k) first.insert(TableLine(2345, k, true, layout));
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"a byte doubled in row 2's value",
         [](QByteArray& t) { ApplyVdataFault(t, VdataFault::ByteDoubled, 2, 53); }},
        {"a byte doubled in row 6's time",
         [](QByteArray& t) { ApplyVdataFault(t, VdataFault::ByteDoubled, 6, 45); }},
        {"row 6's line end lost",
         [](QByteArray& t) { ApplyVdataFault(t, VdataFault::RowLineEndLost, 6); }},
        {"rows 5-8 lost",
         [](QByteArray& t) {
             for (int row = 8; row >= 5; --row) ApplyVdataFault(t, VdataFault::RowLost, row);
         }},
        {"rows 7-12 lost",
         [](QByteArray& t) {
             for (int row = 12; row >= 7; --row) ApplyVdataFault(t, VdataFault::RowLost, row);
         }},
        {"rows 1-12 lost",
         [](QByteArray& t) {
             for (int row = 12; row >= 1; --row) ApplyVdataFault(t, VdataFault::RowLost, row);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = clean;
        c.damage(damaged);
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        converter.setUnitClock(QDateTime(QDate(2016, 4, 3), QTime(1, 47)));
        EXPECT_TRUE(converter.ConvertVdataText(damaged));
        EXPECT_FALSE(converter.wholeTable());
        for (const VdataWrittenLine& w : converter.writtenLines()) {
            EXPECT_TRUE(first.contains(w.line)) << w.line.constData();
            EXPECT_FALSE(w.line.contains(" 01:00,")) << w.line.constData();
        }
        // Held back, with the way on: a dump that brings the first whole.
        const QString named = converter.heldBackText();
        EXPECT_TRUE(named.contains(LoadText(2076).arg(2345).arg("2016/04/03 01:00").arg(49)))
            << named.toStdString();
        EXPECT_TRUE(named.contains(LoadText(2077))) << named.toStdString();
        EXPECT_TRUE(converter.heldBackClearText().contains(LoadText(2078)));

        EXPECT_TRUE(converter.ConvertVdataText(clean));
        EXPECT_TRUE(converter.arrivedWhole());
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_EQ(ExpectOnlyTableLines(converter, first), first);
        const QString again = converter.heldBackDetails();
        for (int k = 4; k < 8; ++k)
            EXPECT_TRUE(again.contains(
                LoadText(2062)
                    .arg(2345)
                    .arg("2016/04/03 " + QString::fromLatin1(VdataLineMinute(layout, k, 0)))
                    .arg(12 * k + 1)
                    .arg(NamedValues(2345, k))))
                << again.toStdString();
        EXPECT_FALSE(converter.heldBackText().contains(LoadText(2077)));
        EXPECT_EQ(converter.heldBackClearText(),
                  LoadText(2064) + QLatin1Char(' ') + LoadText(2072));
    }
}

namespace {

// The seeds the properties below are tried at: fixed ones, and one drawn at
// each run (printed; TILMARVEX_PROPERTY_SEED gives it again).
std::vector<unsigned> PropertySeeds(const char* property) {
    unsigned drawn = std::random_device()() | 1u;
    if (const QByteArray given = qgetenv("TILMARVEX_PROPERTY_SEED"); !given.isEmpty())
        drawn = given.toUInt();
    std::cout << property << ": seed drawn " << drawn << "\n";
    return {2, 12, 48, drawn};
}

// The failures the running test met so far: a property stops at a seed's
// first, and goes on with the next seed.
int FailuresSoFar() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

qsizetype Draw(std::mt19937& rng, qsizetype from, qsizetype to) {
    return std::uniform_int_distribution<qsizetype>(from, to)(rng);
}

// The unit's clock two minutes after the last row of layout's table (the
// round printed last).
QDateTime ClockAfterLastRow(const VdataLayout& layout) {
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

// The numbers of the rows of table whose sensor address is address.
QList<int> RowsOfAddress(const QByteArray& table, const QByteArray& address) {
    QList<int> rows;
    for (int n = 1;; ++n) {
        const qsizetype at = VdataRowAt(table, n);
        if (at < 0) break;
        if (table.mid(at, table.indexOf('\n', at) - at).contains(address + ' ')) rows << n;
    }
    return rows;
}

}  // namespace

// Seeded: a unit whose probe lacks a sensor (a channel of any probe, most
// often one whose neighbour's first channel digit doubled names it: 11, 66
// or 77), in time order, temperatures first, in slow rounds, across a
// minute, sorted by sensor, or with one probe; the line loses or doubles a
// byte of one sensor's address (most often its channel's first digit, most
// often at every round) the same way at two dumps in a row, then two clean
// dumps follow. No dump writes a line the unit's table does not give: never
// a value in a place its row did not name as the unit printed it, nor a 0
// for a sensor the unit has; the last clean dump is whole and writes every
// reading. Each seed meets the rows that name the place their probe lacks.
TEST_F(VdataTest, NoRowTakenAsPrintedFillsAPlaceNoUndamagedRowShowed) {
    const VdataLayout shapes[] = {
        {.groups = 3, .times = 2},
        {.groups = 3, .times = 3, .temperaturesFirst = true},
        {.groups = 3, .times = 2, .rowSeconds = 2},
        {.groups = 3, .times = 3, .crossMinute = true},
        {.groups = 2, .times = 2, .bySensor = true},
        {.groups = 1, .times = 3},
    };
    for (const unsigned seed : PropertySeeds("a place no undamaged row showed")) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const int failures = FailuresSoFar();
        int placeLacked = 0;  // trials whose rows name the place their probe lacks at every round
        for (int t = 0; t < 600; ++t) {
            VdataLayout layout = shapes[size_t(t) % std::size(shapes)];
            layout.distinctValues = true;
            // The channel the unit has no sensor on.
            std::vector<int> channels;
            for (const VdataSensor& s : VdataSensors(2345, layout.groups))
                channels.push_back(s.channel);
            std::vector<int> named;  // those a doubled first digit names
            for (int c : {11, 66, 77})
                if (std::find(channels.begin(), channels.end(), c) != channels.end())
                    named.push_back(c);
            const int absent = Draw(rng, 0, 1) == 0
                                   ? named[size_t(Draw(rng, 0, qsizetype(named.size()) - 1))]
                                   : channels[size_t(Draw(rng, 0, qsizetype(channels.size()) - 1))];
            layout.absentChannels = {absent};
            const QByteArray table = VdataTable(2345, 1, layout);
            // The sensor whose address the line damages: most often one of the
            // absent one's group.
            const auto groupOf = [](int channel) {
                return (channel > 60 ? channel - 61 : channel - 1) / 6;
            };
            std::vector<VdataSensor> sensors, ofGroup;
            for (const VdataSensor& s : VdataSensors(2345, layout.groups)) {
                if (s.channel == absent) continue;
                sensors.push_back(s);
                if (groupOf(s.channel) == groupOf(absent)) ofGroup.push_back(s);
            }
            const std::vector<VdataSensor>& from = Draw(rng, 0, 1) == 0 ? ofGroup : sensors;
            const VdataSensor& hit = from[size_t(Draw(rng, 0, qsizetype(from.size()) - 1))];
            const qsizetype offset = Draw(rng, 0, 1) == 0 ? 14 : Draw(rng, 7, 20);
            const VdataFault fault =
                Draw(rng, 0, 1) == 0 ? VdataFault::ByteDoubled : VdataFault::ByteLost;
            QList<int> rows = RowsOfAddress(table, hit.address);
            ASSERT_EQ(rows.size(), layout.times);
            const bool everyRound = Draw(rng, 0, 3) > 0;
            if (!everyRound) rows = {rows[Draw(rng, 0, rows.size() - 1)]};
            QByteArray damaged = table;
            for (int r : rows) ApplyVdataFault(damaged, fault, r, offset);
            // The damaged address names the absent channel at every round.
            const QByteArray channelText = QByteArray::number(absent);
            const qsizetype at = VdataRowAt(damaged, rows[0]);
            const QByteArray address = damaged.mid(at + 7, 16);
            if (everyRound && address.mid(address.indexOf('.') + 1, 2) == channelText)
                ++placeLacked;
            const std::string what = "trial " + std::to_string(t) + ": channel " +
                                     std::to_string(absent) + " absent, " +
                                     hit.address.toStdString() + " byte " + std::to_string(offset) +
                                     (fault == VdataFault::ByteDoubled ? " doubled" : " lost") +
                                     (everyRound ? " at every round" : " at one round");
            SCOPED_TRACE(what);
            const QSet<QByteArray> lines = TableLines(layout.groups, layout.times, true, layout);
            VdataConverter converter(folder());
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            converter.setUnitClock(ClockAfterLastRow(layout));
            const QList<QByteArray> order = {damaged, damaged, table, table};
            for (qsizetype d = 0; d < order.size(); ++d) {
                converter.ConvertVdataText(order[d] + ":/>");
                const QSet<QByteArray> written = ExpectOnlyTableLines(converter, lines);
                if (d + 1 == order.size()) {
                    EXPECT_TRUE(converter.wholeTable()) << converter.heldBackText().toStdString();
                    EXPECT_EQ(written, lines);
                }
            }
            if (FailuresSoFar() > failures) break;
        }
        EXPECT_GT(placeLacked, 0);
    }
}

// Seeded: two dumps in a row of a table that lost its last round whole
// before the closing line, where the unit's clock (two minutes after that
// round) doubts where it ends, of several probes, one probe or in slow
// rounds. Each may have the console's noise before the reply, the blank
// after its prompt or noise after it; one of them may have, from the reply's
// first printed character to its prompt, a CR lost or added on a line, an
// empty line or a line of NUL bytes after a row, a blank added at a row's
// end, or a title byte lost. The second vouches for the first (whole) only
// when nothing of that changed: never when a line differs as it came, always
// when only the console's timing differs.
TEST_F(VdataTest, TwoDumpsWhoseEndTheClockDoubtsVouchOnlyWhereTheyCameTheSame) {
    const VdataLayout shapes[] = {
        {.groups = 2, .times = 2},
        {.groups = 3, .times = 3},
        {.groups = 1, .times = 4},
        {.groups = 3, .times = 2, .rowSeconds = 2},
    };
    const QByteArray noise("\r\n\x11\x13\0\r\n", 7);
    for (const unsigned seed : PropertySeeds("noise inside a table")) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const int failures = FailuresSoFar();
        int told = 0;  // pairs told apart by a CR, an empty line or a line of NUL bytes
        for (int t = 0; t < 400; ++t) {
            VdataLayout layout = shapes[size_t(t) % std::size(shapes)];
            layout.distinctValues = true;
            const QDateTime clock = ClockAfterLastRow(layout);
            // The last round lost whole before the closing line.
            QByteArray lost = VdataTable(2345, 1, layout);
            const int perRound = 12 * layout.groups;
            const qsizetype from = VdataRowAt(lost, perRound * (layout.times - 1) + 1);
            lost.remove(from, lost.lastIndexOf("\n---") + 1 - from);
            const auto outside = [&](QByteArray capture) {
                if (Draw(rng, 0, 1)) capture.prepend(noise);
                capture += Draw(rng, 0, 1) ? ":/> " : ":/>";
                if (Draw(rng, 0, 1)) capture += noise;
                return capture;
            };
            QByteArray changed = lost;
            std::string what = "nothing";
            bool tellsApart = false;
            const int rows = perRound * (layout.times - 1);
            switch (Draw(rng, 0, 7)) {
                case 0:
                case 1: {
                    // A CR lost from, or added to, a line from the first one on.
                    QList<qsizetype> ends;
                    for (qsizetype at = changed.indexOf("\r\n"); at >= 0;
                         at = changed.indexOf("\r\n", at + 2))
                        ends << at;
                    const qsizetype at = ends[Draw(rng, 0, ends.size() - 1)];
                    const bool add = Draw(rng, 0, 1);
                    if (add)
                        changed.insert(at, '\r');
                    else
                        changed.remove(at, 1);
                    what = std::string("a CR ") + (add ? "added" : "lost") + " at " +
                           std::to_string(at);
                    ++told;
                    tellsApart = true;
                    break;
                }
                case 2: {
                    const int row = int(Draw(rng, 1, rows));
                    changed.insert(changed.indexOf('\n', VdataRowAt(changed, row)) + 1, "\r\n");
                    what = "an empty line after row " + std::to_string(row);
                    ++told;
                    tellsApart = true;
                    break;
                }
                case 3: {
                    const int row = int(Draw(rng, 1, rows));
                    changed.insert(changed.indexOf('\n', VdataRowAt(changed, row)) + 1,
                                   QByteArray(int(Draw(rng, 1, 6)), '\0') + "\r\n");
                    what = "a line of NUL bytes after row " + std::to_string(row);
                    ++told;
                    tellsApart = true;
                    break;
                }
                case 4: {
                    const int row = int(Draw(rng, 1, rows));
                    changed.insert(changed.indexOf("\r\n", VdataRowAt(changed, row)), ' ');
                    what = "a blank at the end of row " + std::to_string(row);
                    tellsApart = true;
                    break;
                }
                case 5:
                    changed.remove(changed.indexOf("ADDRESS") + Draw(rng, 0, 6), 1);
                    what = "a title byte lost";
                    tellsApart = true;
                    break;
                default:
                    break;
            }
            const bool changedFirst = Draw(rng, 0, 1);
            const QByteArray first = outside(changedFirst ? changed : lost);
            const QByteArray second = outside(changedFirst ? lost : changed);
            SCOPED_TRACE("trial " + std::to_string(t) + ": " + what +
                         (changedFirst ? " in the first" : " in the second"));
            VdataConverter converter(folder());
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            converter.setUnitClock(clock);
            EXPECT_TRUE(converter.ConvertVdataText(first));
            EXPECT_TRUE(converter.awaitsSecondDump());
            EXPECT_TRUE(converter.ConvertVdataText(second));
            EXPECT_EQ(converter.wholeTable(), !tellsApart);
            if (FailuresSoFar() > failures) break;
        }
        EXPECT_GT(told, 0);
    }
}

// Seeded: units that read a profile twice in a minute (a clock set back over
// 01:00-01:45, of one probe, three probes, one sensor, temperatures first,
// in slow rounds or sorted by sensor; rounds 45 seconds apart), each value
// of its own. The line loses or doubles a byte, loses a burst, a line or a
// reading's rows, or cuts the table, most often in the readings read first;
// the damaged dump comes before two clean ones, or after another damaged
// one. No dump writes a line but that of the reading read first in its
// profile and minute (never one read later as if alone in its minute); the
// last clean dump writes each of those and names the others as read again.
TEST_F(VdataTest, NoReadingReadLaterInItsMinuteStandsInForTheFirst) {
    std::vector<int> setBack;
    for (int k = 0; k < 8; ++k) setBack.push_back(At(1, 15 * (k % 4)));
    const std::vector<int> setBackSix = {At(1, 0), At(1, 15), At(1, 30),
                                         At(1, 0), At(1, 15), At(1, 30)};
    const VdataLayout shapes[] = {
        {.groups = 1, .times = 8, .offsets = setBack},
        {.groups = 3, .times = 8, .offsets = setBack},
        {.groups = 1,
         .times = 8,
         .offsets = setBack,
         .absentChannels = {2, 3, 4, 5, 6, 61, 62, 63, 64, 65, 66}},
        {.groups = 1, .times = 6, .temperaturesFirst = true, .offsets = setBackSix},
        {.groups = 2, .times = 6, .rowSeconds = 2, .offsets = setBackSix},
        {.groups = 1, .times = 6, .bySensor = true, .offsets = setBackSix},
        {.groups = 2, .times = 3, .offsets = {5, 50, 900}},
    };
    for (const unsigned seed : PropertySeeds("the first reading of a minute")) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const int failures = FailuresSoFar();
        int firstDamaged =
            0;  // trials whose damage fell in a reading read first, before another of its minute
        for (int t = 0; t < 700; ++t) {
            VdataLayout layout = shapes[size_t(t) % std::size(shapes)];
            layout.distinctValues = true;
            const QByteArray table = VdataTable(2345, 1, layout);
            // Each profile and minute's reading read first, and those read
            // after it.
            QHash<QByteArray, QByteArray> firstOf;  // profile and minute -> its line
            QSet<QByteArray> first;
            for (int g = 0; g < layout.groups; ++g) {
                for (int k = 0; k < layout.times; ++k) {
                    const QByteArray line = TableLine(ProfileOfGroup(g), k, true, layout);
                    const QByteArray key = line.left(line.indexOf(',', line.indexOf(',') + 1));
                    if (firstOf.contains(key)) continue;
                    firstOf.insert(key, line);
                    first.insert(line);
                }
            }
            // Where the rows of the readings read first end.
            qsizetype firstPart = table.size() / 2;
            if (layout.offsets.size() == 3) firstPart = VdataRowAt(table, 12 * layout.groups + 1);
            const auto damage = [&](std::string& what) {
                QByteArray t = table;
                const qsizetype at = Draw(rng, 0, 2) > 0 ? Draw(rng, VdataHeaderEnd(t), firstPart)
                                                         : Draw(rng, 0, t.size() - 1);
                VdataConverter::CaptureEnd end = VdataConverter::CaptureEnd::Prompt;
                switch (Draw(rng, 0, 5)) {
                    case 0:
                        t.remove(at, 1);
                        what = "byte " + std::to_string(at) + " lost";
                        break;
                    case 1:
                        t.insert(at, t[at]);
                        what = "byte " + std::to_string(at) + " doubled";
                        break;
                    case 2: {
                        const qsizetype n = Draw(rng, 1, 150);
                        t.remove(at, n);
                        what = std::to_string(n) + " bytes lost at " + std::to_string(at);
                        break;
                    }
                    case 3: {
                        const qsizetype from = t.lastIndexOf('\n', at - 1) + 1;
                        const qsizetype lf = t.indexOf('\n', at);
                        t.remove(from, (lf < 0 ? t.size() : lf + 1) - from);
                        what = "the line at " + std::to_string(from) + " lost";
                        break;
                    }
                    case 4: {
                        // A reading's rows, from a row on.
                        const qsizetype from = t.lastIndexOf('\n', at - 1) + 1;
                        qsizetype to = from;
                        const qsizetype n = Draw(rng, 1, 12);
                        for (qsizetype k = 0; k < n && to >= 0; ++k) to = t.indexOf('\n', to) + 1;
                        if (to <= 0) to = t.size();
                        t.remove(from, to - from);
                        what = std::to_string(n) + " lines lost at " + std::to_string(from);
                        break;
                    }
                    default:
                        t.truncate(at);
                        what = "cut at " + std::to_string(at);
                        if (Draw(rng, 0, 1)) end = VdataConverter::CaptureEnd::CutOff;
                        break;
                }
                if (at < firstPart) ++firstDamaged;
                return std::make_pair(end == VdataConverter::CaptureEnd::Prompt ? t + ":/>" : t,
                                      end);
            };
            std::string what, other;
            const auto damaged = damage(what);
            std::vector<std::pair<QByteArray, VdataConverter::CaptureEnd>> order = {damaged};
            if (Draw(rng, 0, 2) == 0) {
                const auto again = damage(other);
                if (again.first != damaged.first) {
                    order.push_back(again);
                    what += ", then " + other;
                }
            }
            const std::pair<QByteArray, VdataConverter::CaptureEnd> clean = {
                table + ":/>", VdataConverter::CaptureEnd::Prompt};
            order.push_back(clean);
            order.push_back(clean);
            SCOPED_TRACE("trial " + std::to_string(t) + ": " + what);
            VdataConverter converter(folder());
            VdataRepeats dumps;
            converter.useRepeats(&dumps);
            converter.setUnitClock(ClockAfterLastRow(layout));
            for (size_t d = 0; d < order.size(); ++d) {
                SCOPED_TRACE("dump " + std::to_string(d + 1));
                converter.ConvertVdataText(order[d].first, order[d].second);
                const QSet<QByteArray> written = ExpectOnlyTableLines(converter, first);
                if (d + 1 < order.size()) continue;
                EXPECT_EQ(written, first);
                EXPECT_EQ(converter.heldBackClearText(),
                          LoadText(2064) + QLatin1Char(' ') + LoadText(2072));
            }
            if (FailuresSoFar() > failures) break;
        }
        EXPECT_GT(firstDamaged, 0);
    }
}

// A unit whose clock could not be read: nothing places its table's end.
// Every table (whole, or one that lost its newest round whole right before
// its closing line) writes the readings it holds and says the clock could
// not be read; only a second dump that gives the same capture vouches for
// it, not the whole table after a loss, nor the same rows with a title
// short a byte. A table of one reading time, which cannot vouch for its own
// end either, says both.
TEST_F(VdataTest, ATableWhoseUnitsClockCouldNotBeReadWaitsForTheSameCapture) {
    const VdataLayout layout{.groups = 2, .times = 3, .distinctValues = true};
    const QByteArray whole = VdataTable(2345, 1, layout) + ":/>";
    QByteArray lost = VdataTable(2345, 1, layout);
    LoseLastVdataRows(lost, 24);
    lost += ":/>";
    QByteArray titleShort = whole;
    titleShort.remove(titleShort.indexOf("ADDRESS"), 1);
    const QByteArray oneTime =
        VdataTable(2345, 1, {.groups = 2, .times = 1, .distinctValues = true}) + ":/>";
    struct Case {
        const char* name;
        QByteArray first, second;
        int lines;  // written by the first
        int text;   // what the first says
        bool vouched;
    } cases[] = {
        {"the whole table twice", whole, whole, 6, 2085, true},
        {"its newest round lost, then the whole table", lost, whole, 4, 2085, false},
        {"the whole table, then its title short a byte", whole, titleShort, 6, 2085, false},
        {"a table of one reading time twice", oneTime, oneTime, 0, 2087, true},
    };
    const QSet<QByteArray> lines = TableLines(2, 3, true, layout);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        EXPECT_TRUE(converter.ConvertVdataText(c.first));
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_TRUE(converter.awaitsSecondDump());
        EXPECT_TRUE(converter.unitClockUnread());
        EXPECT_EQ(converter.linesWritten(), c.lines);
        EXPECT_EQ(converter.secondDumpText(), LoadText(c.text).arg(c.lines));
        ExpectOnlyTableLines(converter, lines);
        EXPECT_TRUE(converter.ConvertVdataText(c.second));
        EXPECT_EQ(converter.wholeTable(), c.vouched);
        EXPECT_EQ(converter.unitClockUnread(), !c.vouched);
        if (c.first != oneTime) EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
    }
}

// A unit that prints the rounds it reads while it prints: its table ends
// after its clock as it was when the dump was asked, not after its clock as
// it was when the print ended. Rounds at 14:30 and 14:45, and one at 15:05
// read while the table printed; the clock at 15:00 when "vdata" went out.
// A table that ends after the clock at the end of its print (the clock set
// back since), or longer before the clock when it was asked than its
// interval and a minute, is doubted, and the second identical dump vouches
// for it.
TEST_F(VdataTest, ATableThatEndsWhileItsUnitPrintsIsNotDoubted) {
    const VdataLayout layout{
        .groups = 2, .times = 3, .distinctValues = true, .offsets = {0, 900, 2100}};
    const QByteArray table = VdataTable(2345, 1, layout) + ":/>";
    const QDate day(2016, 4, 3);
    struct Case {
        const char* name;
        QTime asked, printed;
        QString text;  // said after the first dump; none: whole
    } cases[] = {
        {"the print ended at 15:06", QTime(15, 0), QTime(15, 6), {}},
        {"the print ended at 15:40", QTime(15, 0), QTime(15, 40), {}},
        {"the clock read 15:03 when the print ended", QTime(15, 0), QTime(15, 3),
         LoadText(2003).arg(6).arg("2016/04/03 15:03", "2016/04/03 15:05")},
        {"asked at 15:28, 23 minutes after the table's last round", QTime(15, 28), QTime(15, 40),
         LoadText(2060).arg(6).arg("2016/04/03 15:28", "2016/04/03 15:05").arg(20)},
    };
    const QSet<QByteArray> lines = TableLines(2, 3, true, layout);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        converter.setUnitClock(QDateTime(day, c.asked), QDateTime(day, c.printed));
        EXPECT_TRUE(converter.ConvertVdataText(table));
        EXPECT_EQ(converter.wholeTable(), c.text.isEmpty());
        EXPECT_EQ(converter.awaitsSecondDump(), !c.text.isEmpty());
        if (!c.text.isEmpty()) EXPECT_EQ(converter.secondDumpText(), c.text);
        EXPECT_EQ(ExpectOnlyTableLines(converter, lines), lines);
        EXPECT_TRUE(converter.ConvertVdataText(table));
        EXPECT_TRUE(converter.wholeTable());
    }
}

namespace {

// A unit of one probe read every 5 minutes (its reading times k on from
// 2016/04/03 14:30:00, across days), with one sensor or its rows sorted by
// sensor, rounds more than times when told.
VdataLayout EveryFiveMinutes(int times, bool bySensor, int sensors, int roundsAdded = 0) {
    return {.groups = 1,
            .times = times + roundsAdded,
            .bySensor = bySensor,
            .distinctValues = true,
            .intervalSeconds = 300,
            .sensors = sensors};
}

// The readings line of probe 2345 at reading time k of layout: each of its
// sensors' values in its place, 0 where the unit has no sensor.
QByteArray LineAt(const VdataLayout& layout, int k) {
    Reading r;
    r.date = QDate::fromString(QString::fromLatin1(VdataLayoutDate(layout, k)),
                               QStringLiteral("yyyy/MM/dd"));
    r.time = QTime::fromString(QString::fromLatin1(VdataLayoutTime(layout, k).left(5)),
                               QStringLiteral("HH:mm"));
    for (const VdataSensor& s : VdataLayoutSensors(2345, layout)) {
        const qint64 raw = VdataSensorValue(s, k, layout.distinctValues).toLongLong(nullptr, 16);
        if (s.temperature)
            r.temp[size_t(s.channel - 61)] = VdataTemperature(raw);
        else
            r.depth[size_t(s.channel - 1)] = VdataMoisture(raw);
    }
    return FormatReadingsCsvLine(r, 2345, true);
}

QSet<QByteArray> LinesOf(const VdataLayout& layout) {
    QSet<QByteArray> lines;
    for (int k = 0; k < layout.times; ++k) lines.insert(LineAt(layout, k));
    return lines;
}

// The unit's clock at its reading time k, minutes on.
QDateTime ClockAt(const VdataLayout& layout, int k, int minutes = 0) {
    return QDateTime::fromString(
               QString::fromLatin1(VdataLayoutDate(layout, k) + ' ' + VdataLayoutTime(layout, k)),
               QStringLiteral("yyyy/MM/dd HH:mm:ss"))
        .addSecs(60 * minutes);
}

}  // namespace

// A unit dumped while it reads seldom prints the same table twice: one
// sensor, or a probe of six whose rows come sorted by sensor (its empty
// places written 0 once the table is vouched for), read every 5 minutes
// for 30 days, whose print takes 12 minutes. Its first dump cannot vouch for
// its own end and writes nothing; the next holds its rows as printed with
// the two rounds read since added where the unit adds them (after its rows;
// after each sensor's rows, the rows after them numbered on), and vouches
// for them and for the rounds added: every reading is written and the
// table is whole. So is the dump after it.
TEST_F(VdataTest, ALaterDumpThatHoldsTheRowsBeforeWithRoundsAddedVouchesForThem) {
    struct Case {
        const char* name;
        bool bySensor;
        int sensors;
        int firstText;
    } cases[] = {
        {"one sensor", false, 1, 2005},
        {"a probe of six moisture sensors sorted by sensor", true, 6, 2032},
    };
    constexpr int kMonth = 30 * 24 * 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        const VdataLayout first = EveryFiveMinutes(kMonth, c.bySensor, c.sensors);
        for (int dump = 0; dump < 3; ++dump) {
            SCOPED_TRACE(dump + 1);
            const VdataLayout layout = EveryFiveMinutes(kMonth, c.bySensor, c.sensors, 2 * dump);
            converter.setUnitClock(ClockAt(first, kMonth - 1, 12 * dump),
                                   ClockAt(first, kMonth - 1, 12 * dump + 12));
            EXPECT_TRUE(converter.ConvertVdataText(VdataTable(2345, 1, layout) + ":/>"));
            if (dump == 0) {
                EXPECT_TRUE(converter.awaitsSecondDump());
                EXPECT_EQ(converter.linesWritten(), 0);
                EXPECT_EQ(converter.secondDumpText(), LoadText(c.firstText).arg(0));
                continue;
            }
            EXPECT_TRUE(converter.wholeTable()) << converter.secondDumpText().toStdString()
                                                << converter.heldBackText().toStdString();
            const QSet<QByteArray> lines = LinesOf(layout);
            ASSERT_EQ(lines.size(), kMonth + 2 * dump);
            QSet<QByteArray> written;
            for (const VdataWrittenLine& w : converter.writtenLines()) written.insert(w.line);
            EXPECT_EQ(written, lines);
            EXPECT_EQ(converter.linesWritten(), lines.size());
        }
    }
}

// A later table vouches for the rows of the one before only when it holds
// them as printed, in their order, the table before closed and neither end
// doubted by the clock, with nothing added but rounds read since, each
// where the unit adds them: six rounds of one sensor, or of a probe sorted
// by sensor, then two rounds more. Otherwise the later table waits for its
// own second dump and writes nothing.
TEST_F(VdataTest, ALaterDumpVouchesForTheRowsBeforeOnlyWithRoundsAddedWhereTheUnitAddsThem) {
    const auto tableOf = [](const VdataLayout& layout) { return VdataTable(2345, 1, layout); };
    const VdataLayout one = EveryFiveMinutes(6, false, 1),
                      oneMore = EveryFiveMinutes(6, false, 1, 2);
    const VdataLayout sorted = EveryFiveMinutes(6, true, 0),
                      sortedMore = EveryFiveMinutes(6, true, 0, 2);
    // One sensor: a row of the table before changed in place; a round added
    // before the last row of the table before (the rows after it numbered
    // on); a round stamped before that last row. Rows of reading time k, or
    // with the value of another.
    const VdataSensor sensor = VdataLayoutSensors(2345, one)[0];
    const auto oneSensorTable = [&](const QList<std::pair<int, int>>& rounds) {
        QByteArray table = kVdataHeader + kVdataDashes;
        int row = 0;
        for (const auto& [k, value] : rounds)
            table += VdataRow(++row, sensor.address.constData(), sensor.kind,
                              VdataLayoutDate(oneMore, k).constData(),
                              VdataLayoutTime(oneMore, k).constData(),
                              VdataSensorValue(sensor, value, true).constData());
        return table + kVdataDashes;
    };
    QByteArray changed = tableOf(oneMore);
    char& digit = changed[VdataRowAt(changed, 3) + VdataValueAt(changed, 3) + 7];
    digit = digit == 'A' ? 'B' : 'A';
    const QByteArray insertedEarly =
        oneSensorTable({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 6}, {5, 5}, {7, 7}});
    const QByteArray stampedEarly =
        oneSensorTable({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {4, 6}, {7, 7}});
    QByteArray lostAtItsEnd = tableOf(one);
    LoseLastVdataRows(lostAtItsEnd, 1);
    // Sorted by sensor: the added rows of its last sensor lost; the table
    // before that lost its last sensor's rows; the first sensor's added
    // rows after the second sensor's rows.
    QByteArray lastSensorShort = tableOf(sortedMore);
    LoseLastVdataRows(lastSensorShort, 2);
    QByteArray lostLastSensor = tableOf(sorted);
    LoseLastVdataRows(lostLastSensor, 6);
    const std::vector<VdataSensor> probe = VdataLayoutSensors(2345, sorted);
    QByteArray addedAfterTheNext = kVdataHeader + kVdataDashes;
    {
        QList<std::pair<size_t, int>> order;  // sensor, reading time
        for (int k = 0; k < 6; ++k) order.append({0, k});
        for (int k = 0; k < 8; ++k) order.append({1, k});
        for (int k = 6; k < 8; ++k) order.append({0, k});
        for (size_t s = 2; s < probe.size(); ++s)
            for (int k = 0; k < 8; ++k) order.append({s, k});
        int row = 0;
        for (const auto& [s, k] : order)
            addedAfterTheNext += VdataRow(++row, probe[s].address.constData(), probe[s].kind,
                                          VdataLayoutDate(sortedMore, k).constData(),
                                          VdataLayoutTime(sortedMore, k).constData(),
                                          VdataSensorValue(probe[s], k, true).constData());
        addedAfterTheNext += kVdataDashes;
    }
    struct Case {
        const char* name;
        QByteArray first, second;
        VdataLayout layout;  // of the second, when it is the unit's whole
        int clockLater;      // minutes the clock reads after the second's last round when asked
        bool vouched;
    } cases[] = {
        {"one sensor, two rounds added", tableOf(one), tableOf(oneMore), oneMore, 0, true},
        {"one sensor, the table before lost its last row", lostAtItsEnd, tableOf(oneMore), oneMore,
         0, true},
        {"one sensor, a row of the table before changed in place", tableOf(one), changed, oneMore,
         0, false},
        {"one sensor, a round added before the last row before", tableOf(one), insertedEarly,
         oneMore, 0, false},
        {"one sensor, a round added stamped before the last round before", tableOf(one),
         stampedEarly, oneMore, 0, false},
        {"one sensor, the table before broken off before its closing line",
         tableOf(one).left(tableOf(one).lastIndexOf("\n---") + 1), tableOf(oneMore), oneMore, 0,
         false},
        {"one sensor, the clock 20 minutes after the later table's end", tableOf(one),
         tableOf(oneMore), oneMore, 20, false},
        {"sorted by sensor, two rounds added", tableOf(sorted), tableOf(sortedMore), sortedMore, 0,
         true},
        {"sorted by sensor, the last sensor's added rows lost", tableOf(sorted), lastSensorShort,
         sortedMore, 0, false},
        {"sorted by sensor, the table before lost its last sensor's rows", lostLastSensor,
         tableOf(sortedMore), sortedMore, 0, false},
        {"sorted by sensor, the first sensor's added rows after the second's", tableOf(sorted),
         addedAfterTheNext, sortedMore, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        converter.setUnitClock(ClockAt(c.layout, 5), ClockAt(c.layout, 5, 1));
        converter.ConvertVdataText(c.first + ":/>");
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_EQ(converter.linesWritten(), 0);
        converter.setUnitClock(ClockAt(c.layout, 7, c.clockLater),
                               ClockAt(c.layout, 7, c.clockLater + 1));
        EXPECT_TRUE(converter.ConvertVdataText(c.second + ":/>"));
        EXPECT_EQ(converter.wholeTable(), c.vouched) << converter.secondDumpText().toStdString();
        if (c.vouched) {
            QSet<QByteArray> written;
            for (const VdataWrittenLine& w : converter.writtenLines()) written.insert(w.line);
            EXPECT_EQ(written, LinesOf(c.layout));
        } else {
            EXPECT_EQ(converter.linesWritten(), 0);
        }
    }
}

// A unit whose table cannot vouch for its own end (one sensor, or a probe
// sorted by sensor) is dumped with its clock right at its end, and again 20
// minutes later: it has read four rounds since, and the line loses them
// whole right before the closing line, so the second capture is the first
// one byte for byte. The clock doubts the second table's end, not the
// first's: the two are no pair that vouches, and nothing is offered for
// clearing. The next two dumps, which bring the rounds, store all of them.
TEST_F(VdataTest, RoundsReadSinceADumpAndLostWholeNeverMakeTheSameCaptureVouch) {
    struct Case {
        const char* name;
        bool bySensor;
        int sensors;
    } cases[] = {
        {"one sensor", false, 1},
        {"a probe sorted by sensor", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        VdataConverter converter(folder());
        VdataRepeats dumps;
        converter.useRepeats(&dumps);
        const VdataLayout first = EveryFiveMinutes(6, c.bySensor, c.sensors);
        const QByteArray before = VdataTable(2345, 1, first) + ":/>";
        converter.setUnitClock(ClockAt(first, 5, 1), ClockAt(first, 5, 2));
        EXPECT_TRUE(converter.ConvertVdataText(before));
        EXPECT_TRUE(converter.awaitsSecondDump());
        // The same bytes again, 20 minutes on: four rounds lost whole.
        converter.setUnitClock(ClockAt(first, 5, 21), ClockAt(first, 5, 22));
        EXPECT_TRUE(converter.ConvertVdataText(before));
        EXPECT_FALSE(converter.wholeTable());
        EXPECT_TRUE(converter.awaitsSecondDump());
        // The rounds come: the table before doubted, this one waits for the
        // next, which holds it.
        const VdataLayout later = EveryFiveMinutes(6, c.bySensor, c.sensors, 4);
        for (int dump = 0; dump < 2; ++dump) {
            SCOPED_TRACE(dump + 3);
            converter.setUnitClock(ClockAt(first, 5, 22 + dump), ClockAt(first, 5, 23 + dump));
            EXPECT_TRUE(converter.ConvertVdataText(VdataTable(2345, 1, later) + ":/>"));
            EXPECT_EQ(converter.wholeTable(), dump == 1)
                << converter.secondDumpText().toStdString();
        }
        QSet<QByteArray> written;
        for (const VdataWrittenLine& w : converter.writtenLines()) written.insert(w.line);
        EXPECT_EQ(written, LinesOf(later));
    }
}
