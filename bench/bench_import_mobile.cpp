// The mobile logger, Probec and Diviner 2000 roads: 100,000 lines each
// imported through their members, against the cable import of the same
// readings (a readings file made by reading every line with the member's own
// reader), in the same run. Also the line-break filter of a 20 MB capture
// against a plain read-and-write copy of the same file.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "benchratio.h"
#include "benchseason.h"
#include "linebreakfilter.h"
#include "probecline.h"
#include "readingsimport.h"
#include "schema.h"
#include "sqlitedb.h"
#include "zyvoline.h"

namespace {

constexpr qint64 kProfile = 101;
constexpr int kLines = 100000;
constexpr qint64 kCaptureBytes = 20 * 1024 * 1024;

// Reading i falls 900 seconds (15 minutes) after midnight on 1 January 2020, so i = 4 gives 01:00
// and i = 96 gives 2 January 00:00.
QDateTime timeOf(int i) {
    return QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 900);
}

// Six comma-led integers base + k * step + i % 37 for k = 0..5; for i = 40, base 20 and step 3, i
// % 37 is 3 and the result is ",23,26,29,32,35,38", so the values repeat every 37 readings.
QByteArray values(int i, int base, int step) {
    QByteArray v;
    for (int k = 0; k < 6; ++k) v += ',' + QByteArray::number(base + k * step + i % 37);
    return v;
}

// A 1-based sequence number, the time as "dd/MM/yy HH:mm", then "101,0", the six values and ",3";
// i = 0 gives "1,01/01/20 00:00,101,0,100,110,120,130,140,150,3".
QByteArray zyvoLine(int i) {
    return QByteArray::number(i + 1) + ',' +
           timeOf(i).toString(QStringLiteral("dd/MM/yy HH:mm")).toLatin1() + ",101,0" +
           values(i, 100, 10) + ",3";
}

// i = 0 gives "101,2020/01/01,00:00,20,23,26,29,32,35", with date and time as two fields.
QByteArray probecLine(int i) {
    return "101," + timeOf(i).toString(QStringLiteral("yyyy/MM/dd,HH:mm")).toLatin1() +
           values(i, 20, 3);
}

// The hour has no leading zero here, so i = 0 gives "01 01 2020 0:00,20,23,26,29,32,35".
QByteArray divinerLine(int i) {
    return timeOf(i).toString(QStringLiteral("dd MM yyyy H:mm")).toLatin1() + values(i, 20, 3);
}

// One road's file of kLines lines, and the cable readings file of the same
// readings.
class RoadFixture {
  public:
    // Each line goes into the source file followed by separator, while the member reads the bare
    // text (without separator) so that the cable file holds the very readings the member would
    // store. A line that does not read as a reading clears m_ok, and runImport then skips the
    // benchmark before timing anything.
    RoadFixture(const std::function<QByteArray(int)>& line, const tilm::ImportMember& member,
                const char* separator) {
        m_season = tilmbench::MakeBenchSeason(m_home.path(), kProfile);
        QFile source(sourcePath()), cable(cablePath());
        source.open(QIODevice::WriteOnly);
        cable.open(QIODevice::WriteOnly);
        for (int i = 0; i < kLines; ++i) {
            const QByteArray text = line(i);
            source.write(text + separator);
            tilm::Reading r;
            if (member.readLine(text, true, r) != tilm::LineStatus::Reading) m_ok = false;
            cable.write(tilm::FormatReadingsCsvLine(r, kProfile) + "\r\n");
        }
    }

    bool ok() const { return m_ok; }
    void enter() { tilmbench::EnterBenchHome(m_home.path()); }
    QString season() const { return m_season; }
    QString sourcePath() const { return m_home.path() + QStringLiteral("/source.txt"); }
    QString cablePath() const { return m_home.path() + QStringLiteral("/cable.csv"); }
    QString workPath(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }

    // Every repetition stores into a freshly created readings table, so its stored count can be
    // compared with kLines.
    void emptyTable(tilm::SqliteDb& db) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + tilm::ReadingsTableName(kProfile));
        tilm::CreateReadingsTable(db, kProfile);
    }

  private:
    QTemporaryDir m_home;
    QString m_season;
    bool m_ok = true;
};

// Imports copies of source (named name) through member; the copy is made
// outside the timing, since a member may move its file away.
void runImport(benchmark::State& state, RoadFixture& f, const QString& source,
               const QString& name, const tilm::ImportMember& member) {
    // A fixture with an unreadable line would make the two sides store different readings, so
    // nothing is timed.
    if (!f.ok()) {
        state.SkipWithError("a line did not read");
        return;
    }
    f.enter();
    tilm::SqliteDb db;
    db.open(f.season());
    const QString target = f.workPath(name);
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyTable(db);
        // QFile::copy does not overwrite an existing file, so the previous repetition's copy is
        // removed first; a failed copy leaves placed false.
        QFile::remove(target);
        const bool placed = QFile::copy(source, target);
        // The batch is built and begun while timing is paused, so only the file import itself is
        // measured.
        tilm::ReadingsImport batch(db, member);
        const bool begun = batch.beginBatch();
        state.ResumeTiming();
        // The failure is reported after timing resumes, so Google Benchmark sees the loop in its
        // running state when it is skipped.
        if (!placed || !begun) {
            state.SkipWithError("the file could not be placed");
            return;
        }
        const auto r = batch.ImportReadingsFile(target, QString::number(kProfile));
        // Anything but one stored reading per line (too few or too many) marks the run as failed
        // instead of giving a misleading time.
        if (r.stored != kLines) {
            state.SkipWithError("not every reading stored");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// Function-local statics build each fixture once, on the first benchmark that asks for it, and
// share it between the road and its cable baseline. Zyvo lines are ended by "*", the other two
// roads by CR LF.
RoadFixture& zyvoFixture() {
    static RoadFixture f(zyvoLine, tilm::ZyvoImportMember(), "*");
    return f;
}
RoadFixture& probecFixture() {
    static RoadFixture f(probecLine, tilm::ProbecImportMember(), "\r\n");
    return f;
}
RoadFixture& divinerFixture() {
    static RoadFixture f(divinerLine, tilm::DivinerImportMember(), "\r\n");
    return f;
}

void BM_ZyvoImport(benchmark::State& state) {
    runImport(state, zyvoFixture(), zyvoFixture().sourcePath(), QStringLiteral("24010101.DAT"),
              tilm::ZyvoImportMember());
}
// The cable side imports the readings file through the default member under the name "101.csv".
void BM_ZyvoCableImport(benchmark::State& state) {
    runImport(state, zyvoFixture(), zyvoFixture().cablePath(), QStringLiteral("101.csv"),
              tilm::ImportMember());
}
void BM_ProbecImport(benchmark::State& state) {
    runImport(state, probecFixture(), probecFixture().sourcePath(), QStringLiteral("A.DAT"),
              tilm::ProbecImportMember());
}
void BM_ProbecCableImport(benchmark::State& state) {
    runImport(state, probecFixture(), probecFixture().cablePath(), QStringLiteral("101.csv"),
              tilm::ImportMember());
}
void BM_DivinerImport(benchmark::State& state) {
    runImport(state, divinerFixture(), divinerFixture().sourcePath(), QStringLiteral("farm01A.CSV"),
              tilm::DivinerImportMember());
}
void BM_DivinerCableImport(benchmark::State& state) {
    runImport(state, divinerFixture(), divinerFixture().cablePath(), QStringLiteral("101.csv"),
              tilm::ImportMember());
}

// A 20 MB capture: records ended by "*", CR LF and runs of them.
class CaptureFixture {
  public:
    // Records are written until at least kCaptureBytes bytes are out, so the file can end a little
    // past 20 MB. The line endings cycle: i = 0 ends with "*", 1 with CR LF, 2 with "**" CR LF and
    // 3 with two CR LFs. Taking i % kLines keeps the sequence numbers within 1..100000.
    CaptureFixture() {
        QFile f(capturePath());
        f.open(QIODevice::WriteOnly);
        static const char* const ends[] = {"*", "\r\n", "**\r\n", "\r\n\r\n"};
        qint64 written = 0;
        for (int i = 0; written < kCaptureBytes; ++i)
            written += f.write(zyvoLine(i % kLines) + ends[i % 4]);
    }
    QString capturePath() const { return m_dir.path() + QStringLiteral("/capture.DAT"); }
    QString targetPath() const { return m_dir.path() + QStringLiteral("/filtered.txt"); }

  private:
    QTemporaryDir m_dir;
};

CaptureFixture& captureFixture() {
    static CaptureFixture f;
    return f;
}

void BM_CaptureFilter(benchmark::State& state) {
    CaptureFixture& f = captureFixture();
    for (auto _ : state) {
        if (!tilm::FilterLineBreaks(f.capturePath(), f.targetPath())) {
            state.SkipWithError("filter");
            return;
        }
    }
    // The byte count uses the constant, not the file's exact size, and so does the plain copy
    // below, which keeps the two rates comparable.
    state.SetBytesProcessed(state.iterations() * kCaptureBytes);
}

void BM_CapturePlainCopy(benchmark::State& state) {
    CaptureFixture& f = captureFixture();
    for (auto _ : state) {
        // Both files are opened afresh on each repetition; WriteOnly truncates the target, and the
        // QFile destructors close both files at the end of each pass.
        QFile in(f.capturePath()), out(f.targetPath());
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("copy");
            return;
        }
        while (!in.atEnd()) out.write(in.read(1 << 16));
    }
    state.SetBytesProcessed(state.iterations() * kCaptureBytes);
}

}  // namespace

// Real time is used because file writes and database work happen off the measured thread's CPU
// time.
BENCHMARK(BM_ZyvoImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZyvoCableImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbecImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbecCableImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DivinerImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DivinerCableImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CapturePlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each ratio sets a road's real time against its baseline measured in the same run.
TILM_BENCH_RATIO(mobile_import, "BM_ZyvoImport/real_time", "BM_ZyvoCableImport/real_time");
TILM_BENCH_RATIO(probec_import, "BM_ProbecImport/real_time", "BM_ProbecCableImport/real_time");
TILM_BENCH_RATIO(diviner_import, "BM_DivinerImport/real_time", "BM_DivinerCableImport/real_time");
TILM_BENCH_RATIO(capture_filter, "BM_CaptureFilter/real_time", "BM_CapturePlainCopy/real_time");
