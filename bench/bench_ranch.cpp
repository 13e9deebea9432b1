// The Ranch Systems road: receiving a vdata dump through the command queue
// and the console protocol against a plain memchr scan of the same bytes, and converting a
// capture into readings files against writing the same lines with the
// readings line writer alone.

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "benchratio.h"
#include "commandqueue.h"
#include "fakeseriallink.h"
#include "ranchconsole.h"
#include "ranchreply.h"
#include "readingscsvline.h"
#include "vdataconvert.h"
#include "vdatafixture.h"

namespace {

constexpr int kUnits = 4;

// A capture of at least rows table rows: four units (two profiles each)
// read every 15 minutes, 24 rows per unit and reading.
QByteArray Capture(int rows) {
    QByteArray out = tilmtest::kVdataHeader + tilmtest::kVdataDashes;
    out.reserve(qsizetype(rows) * 90 + 4096);
    int row = 0;
    for (int reading = 0; row < rows; ++reading) {
        const QDateTime at = QDateTime(QDate(2016, 1, 1), QTime(0, 0)).addSecs(reading * 900LL);
        const QByteArray date = at.toString(QStringLiteral("yyyy/MM/dd")).toLatin1();
        const QByteArray time = at.toString(QStringLiteral("HH:mm:ss")).toLatin1();
        for (int unit = 0; unit < kUnits; ++unit)
            out += tilmtest::VdataUnitRows(2345 + unit, date.constData(), time.constData(), row);
    }
    return out + tilmtest::kVdataDashes + ":/>";
}

// The unit's clock when the capture of rows rows is dumped, as the window
// gives it to the conversion: at its last reading time.
QDateTime ClockOf(int rows) {
    const int readings = (rows + 24 * kUnits - 1) / (24 * kUnits);
    return QDateTime(QDate(2016, 1, 1), QTime(0, 0)).addSecs((readings - 1) * 900LL);
}

// A dump of about megabytes MB.
const QByteArray& Dump(int megabytes) {
    static QHash<int, QByteArray> dumps;
    auto it = dumps.find(megabytes);
    if (it == dumps.end()) it = dumps.insert(megabytes, Capture(megabytes * 1024 * 1024 / 90));
    return *it;
}

// The same dump through the command queue and the console protocol, in the
// chunks the serial link hands over, the "vdata" reply going into the
// capture file.
void BM_RanchConsoleReceive(benchmark::State& state) {
    const QByteArray& dump = Dump(int(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state) {
        tilm::RanchConsoleProtocol protocol;
        tilmtest::PlainWait wait;
        tilm::CommandQueue queue(protocol, wait);
        protocol.setQueue(&queue);
        protocol.RequestCapture(dir.path() + QStringLiteral("/capture.txt"));
        bool done = false;
        QObject::connect(&protocol, &tilm::RanchConsoleProtocol::captureComplete,
                         [&done] { done = true; });
        queue.AddCommand(QStringLiteral("vdata"));
        queue.SendCommands();
        for (qsizetype at = 0; at < dump.size(); at += 16)
            queue.ReceiveData(
                QByteArrayView(dump.constData() + at, std::min<qsizetype>(16, dump.size() - at)));
        if (!done) {
            state.SkipWithError("the reply did not complete");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * dump.size());
}

// The baseline: the same bytes copied into a buffer in the same chunks,
// scanned once for the prompt's first character and written to the capture
// file, the useful work of receiving a dump.
void BM_MemchrScan(benchmark::State& state) {
    const QByteArray& dump = Dump(int(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state) {
        QByteArray copy;
        std::size_t found = 0;
        for (qsizetype at = 0; at < dump.size(); at += 16) {
            const qsizetype n = std::min<qsizetype>(16, dump.size() - at);
            copy.append(dump.constData() + at, n);
            found += std::memchr(dump.constData() + at, ':', std::size_t(n)) != nullptr;
        }
        QFile capture(dir.path() + QStringLiteral("/capture.txt"));
        if (!capture.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            capture.write(copy) != copy.size()) {
            state.SkipWithError("the capture could not be written");
            return;
        }
        benchmark::DoNotOptimize(found + copy.size());
    }
    state.SetBytesProcessed(state.iterations() * dump.size());
}

constexpr int kRows = 70000;

void BM_VdataConvert(benchmark::State& state) {
    const QByteArray capture = Capture(int(state.range(0)));
    const QDateTime clock = ClockOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        tilm::VdataConverter converter(dir.path());
        converter.setUnitClock(clock);
        benchmark::DoNotOptimize(converter.ConvertVdataText(capture));
    }
}

// The baseline: the lines the conversion writes (one per 12 rows), formatted
// and appended to the same per-profile files.
void BM_WriteLinesOnly(benchmark::State& state) {
    const int lines = int(state.range(0)) / 12;
    tilm::Reading r;
    r.date = QDate(2016, 4, 3);
    r.time = QTime(14, 30);
    for (int k = 0; k < 6; ++k) {
        r.depth[k] = 0.1 * (k + 1);
        r.temp[k] = 22.222;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        QHash<qint64, QFile*> files;
        for (int i = 0; i < lines; ++i) {
            const qint64 profile = 2345 + (i / 2) % kUnits + (i % 2) * 5000;
            QFile*& f = files[profile];
            if (!f) {
                f = new QFile(dir.path() + QLatin1Char('/') + QString::number(profile) +
                              QStringLiteral(".CSV"));
                f->open(QIODevice::WriteOnly | QIODevice::Append);
            }
            f->write(tilm::FormatReadingsCsvLine(r, profile, true) + "\r\n");
        }
        qDeleteAll(files);
    }
}

}  // namespace

// Repeated: both sides of each case write files, whose time varies with the
// machine's load.
BENCHMARK(BM_RanchConsoleReceive)
    ->Arg(6)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);
BENCHMARK(BM_MemchrScan)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_VdataConvert)
    ->Arg(kRows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);
BENCHMARK(BM_WriteLinesOnly)
    ->Arg(kRows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);
TILM_BENCH_RATIO(ranch_console_receive, "BM_RanchConsoleReceive/6/repeats:5/real_time",
                 "BM_MemchrScan/6/repeats:5/real_time");
TILM_BENCH_RATIO(ranch_console_receive_doubled, "BM_RanchConsoleReceive/12/repeats:5/real_time",
                 "BM_RanchConsoleReceive/6/repeats:5/real_time");
TILM_BENCH_RATIO(vdata_convert, "BM_VdataConvert/70000/repeats:5/real_time",
                 "BM_WriteLinesOnly/70000/repeats:5/real_time");
