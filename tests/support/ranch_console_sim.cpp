// A simulated Ranch Systems console on one end of a pseudo-terminal pair.
//
//   ranch_console_sim --port PATH [--password P] [--locked] [--reject-all]
//                     [--echo | --late-echo] [--chunk N] [--rows N]
//                     [--open-table] [--record FILE]
//                     [--pause MS] [--blank] [--noise] [--pace MS]
//                     [--garble ROW] [--cut-once BYTES]
//                     [--break-once BYTES] [--shorten-once ROW BYTES]
//                     [--password-echo-in-table LINES] [--unit N]
//                     [--after-dump unit=N|locked|mute]
//                     [--framed-header] [--banner] [--footer] [--wrap]
//                     [--faults-at-table N] [--faults-every-table]
//                     [--break-after-header-once B]
//                     [--lose-header-lf-once] [--lose-crlf-once ROW]
//                     [--noise-before-once ROW] [--lose-row-once ROW]
//                     [--run-on-once ROW B] [--short-value-once ROW]
//                     [--lose-byte-once ROW OFFSET] [--double-byte-once ROW OFFSET]
//                     [--groups N] [--times N] [--short-banner] [--extra-status]
//                     [--unknown-row] [--count-in-dashes] [--from-zero]
//                     [--run-per-unit] [--stars] [--empty] [--unpadded ROW]
//                     [--units-column] [--by-sensor] [--temperatures-first]
//                     [--lose-bytes-once ROW OFFSET N] [--break-row-once ROW OFFSET]
//                     [--lock-out-after N]
//                     [--seconds-split] [--cross-minute] [--distinct-values]
//                     [--row-seconds S] [--probe-seconds S] [--offsets A,B,...]
//                     [--clock TEXT] [--absent-channel CH] [--faults-to-table N]
//                     [--no-clock] [--date-reply TEXT]
//                     [--sensors N] [--interval-minutes M] [--days D]
//                     [--new-rounds R] [--prints-new-rounds]
//                     [--lose-last-rows-once N]
//
// Locked, every line but the password is answered with a password request
// and the prompt ":/>"; --reject-all refuses every password. Unlocked, it
// answers "", "date", "batt", "config rsuid", "vdata" (a fixture table of N
// units, the first of them --unit (2345 unless told), printed in chunks of
// --chunk bytes; --open-table leaves out the closing dashed line) and
// "DELETE". The unit id is the first unit's. The prompt is always written in
// two pieces, ":/" and ">". Every line received is appended to --record.
//
// The habits of real units, each an option:
//   --echo       echoes every typed line at once;
//   --late-echo  echoes it late: after a pause, a CR LF and a blank, in
//                pieces of two bytes;
//   --pause MS   pauses MS milliseconds in the middle of every reply;
//   --blank      sends a blank after the prompt;
//   --noise      sends CR LF and line noise (control bytes) after a reply;
//   --pace MS    prints the table one chunk every MS milliseconds, so that
//                it is still printing long after the program gave up
//                waiting (it reads the next line only when it is done);
//   --garble ROW garbles table row ROW (counted from 1): its year reads 1013;
//   --cut-once B stops the first table after B bytes, without its prompt,
//                as a unit that hangs; later tables are whole.
//   --break-once B
//                breaks off the first table after B bytes and shows its
//                prompt right there; later tables are whole.
//   --shorten-once ROW B
//                row ROW of the first table loses B bytes from its middle,
//                as bytes lost on the line; later tables are whole.
//   --password-echo-in-table L
//                echoes the accepted password very late: inside the next
//                table, after its first L lines (as a unit whose echo comes
//                seconds later, while it prints the table).
//   --lock-out-after N
//                counts failed logins: a line typed while it asks for its
//                password that is not the password (or any password, with
//                --reject-all); an empty line only shows the request again.
//                The Nth locks it out for good: every line, the password
//                too, is answered "Locked out" and the prompt.
//   --after-dump W
//                changes once its first table is printed, without a new
//                connection: unit=N becomes another unit, N (another unit
//                put on the port); locked logs itself out (asks for the
//                password again); mute answers "config rsuid" no more;
//                silent answers nothing at all any more.
//
// Layouts of real units' tables, every table:
//   --framed-header  the column titles between two dashed lines;
//   --banner         a numbered line ("48 records of unit ...") right after
//                    the dashed line before the rows;
//   --footer         a numbered line (" 48 records") between dashed lines
//                    after the rows;
//   --wrap           each row's last columns on a line of their own;
//   --groups N       N groups of six channels per unit (2 unless told);
//   --times N        N reading times (1 unless told);
//   --short-banner   a short line numbered 1 after the opening dashed line;
//   --extra-status   a second status word in each reading's first row;
//   --unknown-row    each reading ends with a "??" row, trailing columns blank;
//   --count-in-dashes
//                    the closing dashed line holds the count of rows;
//   --from-zero      rows numbered from 0, a footer " N records" after;
//   --run-per-unit   each unit's rows numbered from 1;
//   --stars          moisture channel 3's address has channel text "**";
//   --empty          the unit holds no readings: a table without rows;
//   --unpadded ROW   row ROW's value is printed without its leading zeros;
//   --units-column   rows numbered with leading zeros, the value's units
//                    ("%VWC") before its status;
//   --by-sensor      each sensor's rows at every reading time, then the next
//                    sensor's;
//   --temperatures-first
//                    each group's temperature rows before its moistures;
//   --seconds-split  the rows of a reading carry two seconds: moisture 1-4
//                    of each group at its time, the rest a second later;
//   --cross-minute   a reading crosses a minute: moisture 1-3 of each group
//                    a second before its time (14:29:59), the rest at it;
//   --distinct-values
//                    every sensor prints a value of its own at each time;
//   --row-seconds S  a slow round: each row stamped S seconds after the row
//                    before it in the round;
//   --probe-seconds S
//                    each probe read S seconds after the one before it;
//   --offsets A,B,...
//                    the reading times A, B, ... seconds after 14:30:00
//                    rather than every 15 minutes;
//   --absent-channel CH
//                    the unit has no sensor on channel CH (a probe short of
//                    a sensor): no row of it at any time; given again for
//                    each such channel.
//
// Its clock: "date" answers "Time is: " and the date and time of its table's
// last reading time (2016/04/03 14:30:00 for a table of one) unless --clock
// TEXT gives the date and time it reads. A reply the program cannot read:
//   --no-clock   "date" answers "Time is:" and nothing after it;
//   --date-reply TEXT
//                "date" answers the line TEXT (its label garbled on the
//                line, say).
//
// A unit that goes on reading, its clock moving on with its rounds:
//   --sensors N  a unit with its first N sensors only (1: one sensor,
//                moisture channel 1);
//   --interval-minutes M
//                reads every M minutes rather than every 15;
//   --days D     holds D days of readings (as many reading times as they
//                take; --times is then not needed);
//   --new-rounds R
//                reads R rounds at each dump, while it prints (its clock
//                moves on by its interval at each, and it is read at
//                that time): they come in the next table, added where the
//                unit adds them (after its rows in time order, after each
//                sensor's rows sorted by sensor, the rows after them
//                numbered on);
//   --prints-new-rounds
//                prints the rounds it reads while printing in the table it
//                prints, at their place.
//
// Faults of the line, each in one table only: the first, or table N of
// --faults-at-table N (counted from 1); later tables are whole. With
// --faults-every-table the same faults strike every table (the same loss
// at each dump), with --faults-to-table N every table up to table N, and
// the tables after it are whole.
//   --break-after-header-once B
//                breaks off B bytes after the start of the dashed line that
//                closes the header, and shows its prompt right there;
//   --lose-header-lf-once
//                the LF after that dashed line is lost: row 1 runs into it;
//   --lose-crlf-once ROW
//                the row's CR LF is lost: it shares a line with the next;
//   --noise-before-once ROW
//                one noise byte comes before the row;
//   --lose-row-once ROW
//                the row is lost whole;
//   --run-on-once ROW B
//                the row loses its last B bytes and its CR LF, and runs
//                into the next row;
//   --short-value-once ROW
//                the row's value loses two hexadecimal digits;
//   --lose-byte-once ROW OFFSET
//                the row loses its byte at OFFSET (counted from 0);
//   --double-byte-once ROW OFFSET
//                the row's byte at OFFSET comes twice;
//   --lose-bytes-once ROW OFFSET N
//                the row loses N bytes from OFFSET;
//   --break-row-once ROW OFFSET
//                a line end comes into the row at OFFSET;
//   --lose-last-rows-once N
//                the last N rows before the closing line are lost.
// The faults apply in the order given, each to the table as the ones
// before left it.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vdatafixture.h"

namespace {

int g_fd = -1;
size_t g_chunk = 64;
int g_paceMs = 0;

void Wait(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SendRaw(const QByteArray& bytes, size_t chunk, int paceMs) {
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min<qsizetype>(qsizetype(chunk), bytes.size() - at);
        const ssize_t w = ::write(g_fd, bytes.constData() + at, size_t(n));
        if (w <= 0) return;
        at += w;
        ::tcdrain(g_fd);
        Wait(paceMs);
    }
}

void Send(const QByteArray& bytes) {
    SendRaw(bytes, g_chunk, 0);
}

struct Habits {
    bool echo = false;
    bool lateEcho = false;
    int pauseMs = 0;
    bool blank = false;
    bool noise = false;
};

// A reply: its first half, the pause, its second half.
void SendReply(const QByteArray& reply, const Habits& habits, int paceMs = 0) {
    const qsizetype half = habits.pauseMs > 0 ? reply.size() / 2 : reply.size();
    SendRaw(reply.left(half), g_chunk, paceMs);
    Wait(habits.pauseMs);
    SendRaw(reply.mid(half), g_chunk, paceMs);
}

void Prompt(const Habits& habits) {
    Send(":/");
    Send(habits.blank ? "> " : ">");
    if (habits.noise) {
        Wait(5);
        Send(QByteArray("\r\n\x11\x13\0\r\n", 7));
    }
}

void Echo(const std::string& line, const Habits& habits) {
    const QByteArray typed = QByteArray::fromStdString(line);
    if (habits.lateEcho) {
        Wait(20);
        Send("\r\n ");
        SendRaw(typed + "\r\n", 2, 0);
    } else if (habits.echo) {
        Send(typed + "\r\n");
    }
}

using tilmtest::VdataRowAt;

QByteArray Table(int firstUnit, int units, bool openTable, int garbledRow,
                 const tilmtest::VdataLayout& layout, int unpaddedRow) {
    QByteArray table = tilmtest::VdataTable(firstUnit, units, layout, openTable);
    if (unpaddedRow > 0) {
        // The unit's own habit: a value printed without its leading zeros.
        const qsizetype at = VdataRowAt(table, unpaddedRow);
        if (at >= 0) {
            const qsizetype value = at + tilmtest::VdataValueAt(table, unpaddedRow);
            qsizetype zeros = 0;
            while (zeros < 7 && table[value + zeros] == '0') ++zeros;
            table.remove(value, zeros);
            table.insert(table.indexOf("\r\n", value), QByteArray(zeros, ' '));
        }
    }
    if (garbledRow > 0) {
        // The row's date "2016/..." loses a digit's bit: "1016", then "1013".
        const qsizetype at = VdataRowAt(table, garbledRow);
        if (at >= 0) {
            const qsizetype date = table.indexOf("2016/04/03", at);
            if (date >= 0) table.replace(date, 4, "1013");
        }
    }
    return table;
}

// A fault of the line, for one table.
struct Fault {
    tilmtest::VdataFault kind;
    int row = 0;
    qsizetype bytes = 30;
    qsizetype count = 0;   // of a burst: bytes lost from offset bytes
    bool lineEnd = false;  // a line end at offset bytes
    int lastRows = 0;      // the last rows before the closing line, lost
};

// The date and time seconds on from 2016/04/03 14:30:00, as "date" gives it.
std::string ClockText(qint64 seconds) {
    return (tilmtest::VdataDateAt(seconds) + ' ' + tilmtest::VdataTimeAt(0, int(seconds % 86400)))
        .toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    std::string port, password = "4821", record, clock;
    std::string dateReply;  // the whole reply to "date", when told
    bool noClock = false, printsNewRounds = false;
    int days = 0, newRounds = 0;
    bool locked = false, rejectAll = false, openTable = false;
    int firstUnit = 2345, units = 2, garbledRow = 0;
    qsizetype cutOnce = -1, breakOnce = -1;
    int shortRow = 0;
    qsizetype shortBy = 0;
    int passwordEchoLines = -1;
    QByteArray passwordEcho;  // held back for the next table
    std::string afterDump;
    bool mute = false, silent = false;
    int unpaddedRow = 0;
    int lockOutAfter = 0, failedLogins = 0;
    Habits habits;
    tilmtest::VdataLayout layout;
    std::vector<Fault> faults;
    int faultTable = 1, tables = 0;
    bool faultsEveryTable = false;
    int faultsToTable = 0;
    qsizetype breakAfterHeader = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--port")
            port = value();
        else if (a == "--password")
            password = value();
        else if (a == "--locked")
            locked = true;
        else if (a == "--reject-all")
            rejectAll = true;
        else if (a == "--echo")
            habits.echo = true;
        else if (a == "--late-echo")
            habits.lateEcho = true;
        else if (a == "--chunk")
            g_chunk = std::max(1, std::stoi(value()));
        else if (a == "--rows")
            units = std::stoi(value());
        else if (a == "--open-table")
            openTable = true;
        else if (a == "--record")
            record = value();
        else if (a == "--pause")
            habits.pauseMs = std::stoi(value());
        else if (a == "--blank")
            habits.blank = true;
        else if (a == "--noise")
            habits.noise = true;
        else if (a == "--pace")
            g_paceMs = std::stoi(value());
        else if (a == "--garble")
            garbledRow = std::stoi(value());
        else if (a == "--cut-once")
            cutOnce = std::stoll(value());
        else if (a == "--break-once")
            breakOnce = std::stoll(value());
        else if (a == "--shorten-once") {
            shortRow = std::stoi(value());
            shortBy = std::stoll(value());
        } else if (a == "--password-echo-in-table")
            passwordEchoLines = std::stoi(value());
        else if (a == "--unit")
            firstUnit = std::stoi(value());
        else if (a == "--after-dump")
            afterDump = value();
        else if (a == "--framed-header")
            layout.framedHeader = true;
        else if (a == "--banner")
            layout.banner = true;
        else if (a == "--footer")
            layout.footer = true;
        else if (a == "--wrap")
            layout.wrapped = true;
        else if (a == "--faults-at-table")
            faultTable = std::stoi(value());
        else if (a == "--faults-every-table")
            faultsEveryTable = true;
        else if (a == "--faults-to-table")
            faultsToTable = std::stoi(value());
        else if (a == "--break-after-header-once")
            breakAfterHeader = std::stoll(value());
        else if (a == "--lose-header-lf-once")
            faults.push_back({tilmtest::VdataFault::HeaderLineEndLost});
        else if (a == "--lose-crlf-once")
            faults.push_back({tilmtest::VdataFault::RowLineEndLost, std::stoi(value())});
        else if (a == "--noise-before-once")
            faults.push_back({tilmtest::VdataFault::NoiseBeforeRow, std::stoi(value())});
        else if (a == "--lose-row-once")
            faults.push_back({tilmtest::VdataFault::RowLost, std::stoi(value())});
        else if (a == "--run-on-once") {
            const int row = std::stoi(value());
            faults.push_back({tilmtest::VdataFault::RowEndLost, row, std::stoll(value())});
        } else if (a == "--short-value-once")
            faults.push_back({tilmtest::VdataFault::ValueShort, std::stoi(value())});
        else if (a == "--lose-byte-once" || a == "--double-byte-once") {
            const int row = std::stoi(value());
            faults.push_back({a == "--lose-byte-once" ? tilmtest::VdataFault::ByteLost
                                                      : tilmtest::VdataFault::ByteDoubled,
                              row, std::stoll(value())});
        } else if (a == "--groups")
            layout.groups = std::stoi(value());
        else if (a == "--times")
            layout.times = std::stoi(value());
        else if (a == "--short-banner")
            layout.shortBanner = true;
        else if (a == "--extra-status")
            layout.extraStatus = true;
        else if (a == "--unknown-row")
            layout.unknownRow = true;
        else if (a == "--count-in-dashes")
            layout.countInDashes = true;
        else if (a == "--from-zero")
            layout.fromZero = true;
        else if (a == "--run-per-unit")
            layout.runPerUnit = true;
        else if (a == "--stars")
            layout.stars = true;
        else if (a == "--empty")
            layout.empty = true;
        else if (a == "--unpadded")
            unpaddedRow = std::stoi(value());
        else if (a == "--units-column")
            layout.unitsColumn = true;
        else if (a == "--by-sensor")
            layout.bySensor = true;
        else if (a == "--temperatures-first")
            layout.temperaturesFirst = true;
        else if (a == "--lose-bytes-once") {
            Fault f{tilmtest::VdataFault::ByteLost, std::stoi(value())};
            f.bytes = std::stoll(value());
            f.count = std::stoll(value());
            faults.push_back(f);
        } else if (a == "--break-row-once") {
            Fault f{tilmtest::VdataFault::ByteLost, std::stoi(value())};
            f.bytes = std::stoll(value());
            f.lineEnd = true;
            faults.push_back(f);
        } else if (a == "--lock-out-after")
            lockOutAfter = std::stoi(value());
        else if (a == "--seconds-split")
            layout.secondsSplit = true;
        else if (a == "--cross-minute")
            layout.crossMinute = true;
        else if (a == "--distinct-values")
            layout.distinctValues = true;
        else if (a == "--row-seconds")
            layout.rowSeconds = std::stoi(value());
        else if (a == "--probe-seconds")
            layout.probeSeconds = std::stoi(value());
        else if (a == "--offsets") {
            std::stringstream list(value());
            for (std::string at; std::getline(list, at, ',');)
                layout.offsets.push_back(std::stoi(at));
        } else if (a == "--clock")
            clock = value();
        else if (a == "--absent-channel")
            layout.absentChannels.push_back(std::stoi(value()));
        else if (a == "--no-clock")
            noClock = true;
        else if (a == "--date-reply")
            dateReply = value();
        else if (a == "--sensors")
            layout.sensors = std::stoi(value());
        else if (a == "--interval-minutes")
            layout.intervalSeconds = 60 * std::stoi(value());
        else if (a == "--days")
            days = std::stoi(value());
        else if (a == "--new-rounds")
            newRounds = std::stoi(value());
        else if (a == "--prints-new-rounds")
            printsNewRounds = true;
        else if (a == "--lose-last-rows-once") {
            Fault f{tilmtest::VdataFault::RowLost};
            f.lastRows = std::stoi(value());
            faults.push_back(f);
        }
    }
    const qint64 interval = layout.intervalSeconds > 0 ? layout.intervalSeconds : 900;
    if (days > 0) layout.times = int(days * 86400LL / interval);
    // Where its clock stands, in seconds on from 2016/04/03 14:30:00, when
    // it reads as a date and time (at its last reading unless told): it
    // moves on with the rounds it reads.
    qint64 clockSeconds = tilmtest::VdataLayoutSeconds(layout, std::max(layout.times, 1) - 1);
    bool clockMoves = clock.empty();
    if (!clock.empty()) {
        const QDateTime given = QDateTime::fromString(QString::fromStdString(clock),
                                                      QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        clockMoves = given.isValid();
        if (clockMoves) clockSeconds = QDateTime(QDate(2016, 4, 3), QTime(14, 30)).secsTo(given);
    }
    // Reads a round: at its clock's next reading time, which it comes to.
    const auto readRound = [&] {
        if (layout.offsets.empty()) {
            std::vector<int> offsets;
            for (int k = 0; k < layout.times; ++k)
                offsets.push_back(int(tilmtest::VdataLayoutSeconds(layout, k)));
            layout.offsets = offsets;
        }
        clockSeconds += interval;
        layout.offsets.push_back(int(clockSeconds));
        ++layout.times;
    };
    g_fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
    if (g_fd < 0) return 2;
    termios tio{};
    if (::tcgetattr(g_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(g_fd, TCSANOW, &tio);
    }
    std::string line;
    char c;
    while (::read(g_fd, &c, 1) == 1) {
        if (c == '\n') continue;
        if (c != '\r') {
            line += c;
            continue;
        }
        if (!record.empty()) {
            if (FILE* f = std::fopen(record.c_str(), "a")) {
                std::fprintf(f, "%s\n", line.c_str());
                std::fclose(f);
            }
        }
        if (silent) {
            line.clear();
            continue;
        }
        const bool heldEcho = locked && line == password && passwordEchoLines >= 0;
        if (heldEcho)
            passwordEcho = "\r\n " + QByteArray::fromStdString(line) + "\r\n";
        else
            Echo(line, habits);
        if (lockOutAfter > 0 && locked && !line.empty() && (line != password || rejectAll))
            ++failedLogins;
        if (lockOutAfter > 0 && failedLogins >= lockOutAfter) {
            SendReply("Locked out\r\n", habits);
        } else if (locked) {
            if (line == password && !rejectAll) {
                locked = false;
                SendReply("Login OK\r\n", habits);
            } else {
                SendReply("Enter PASSWORD:\r\n", habits);
            }
        } else if (line == "date") {
            if (!dateReply.empty())
                SendReply(QByteArray::fromStdString(dateReply) + "\r\n", habits);
            else if (noClock)
                SendReply("Time is:\r\n", habits);
            else
                SendReply(
                    "Time is: " +
                        QByteArray::fromStdString(clockMoves ? ClockText(clockSeconds) : clock) +
                        "\r\n",
                    habits);
        } else if (line == "batt") {
            SendReply("Battery: 12.65V\r\n", habits);
        } else if (line == "config rsuid" && !mute) {
            SendReply("rsuid: " + QByteArray::number(firstUnit) + "\r\n", habits);
        } else if (line == "vdata") {
            // The rounds it reads while it prints: in this table, or from
            // the next one on.
            if (printsNewRounds)
                for (int r = 0; r < newRounds; ++r) readRound();
            QByteArray table = Table(firstUnit, units, openTable, garbledRow, layout, unpaddedRow);
            if (!printsNewRounds)
                for (int r = 0; r < newRounds; ++r) readRound();
            if (++tables == faultTable || faultsEveryTable || tables <= faultsToTable) {
                for (const Fault& f : faults) {
                    if (f.lastRows > 0)
                        tilmtest::LoseLastVdataRows(table, f.lastRows);
                    else if (f.lineEnd)
                        tilmtest::BreakVdataRow(table, f.row, f.bytes);
                    else if (f.count > 0)
                        tilmtest::LoseVdataBytes(table, f.row, f.bytes, f.count);
                    else
                        tilmtest::ApplyVdataFault(table, f.kind, f.row, f.bytes);
                }
                if (breakAfterHeader >= 0)
                    table.truncate(tilmtest::VdataHeaderEnd(table) + breakAfterHeader);
            }
            if (shortRow > 0) {
                const qsizetype at = VdataRowAt(table, shortRow);
                if (at >= 0) {
                    const qsizetype length = table.indexOf('\r', at) - at;
                    table.remove(at + (length - shortBy) / 2, shortBy);
                }
                shortRow = 0;
            }
            if (!passwordEcho.isEmpty()) {
                qsizetype at = 0;
                for (int l = 0; l < passwordEchoLines && at >= 0; ++l) {
                    at = table.indexOf('\n', at);
                    if (at >= 0) ++at;
                }
                if (at >= 0) table.insert(at, passwordEcho);
                passwordEcho.clear();
            }
            if (cutOnce >= 0) {
                // Hangs part way: nothing more until the next line typed.
                SendReply(table.left(cutOnce), habits, g_paceMs);
                cutOnce = -1;
                line.clear();
                continue;
            }
            if (breakOnce >= 0) {
                // Breaks off part way and shows its prompt there.
                table.truncate(breakOnce);
                breakOnce = -1;
            }
            SendReply(table, habits, g_paceMs);
            if (afterDump.rfind("unit=", 0) == 0)
                firstUnit = std::stoi(afterDump.substr(5));
            else if (afterDump == "locked")
                locked = true;
            else if (afterDump == "mute")
                mute = true;
            else if (afterDump == "silent")
                silent = true;
            afterDump.clear();
        } else if (line == "DELETE") {
            SendReply("Logger data deleted\r\n", habits);
        } else if (!line.empty()) {
            SendReply("Unknown command\r\n", habits);
        }
        Prompt(habits);
        line.clear();
    }
    return 0;
}
