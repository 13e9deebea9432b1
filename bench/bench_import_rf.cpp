// The RF road: 100,000 event records received by the event download (which
// decodes each into its profile's readings file) and the file imported by
// the RF member, against the cable import of a file holding the same
// readings into the same empty table; and decoding 100,000 records into
// readings lines against reading the same digit groups with a bare
// std::from_chars loop.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <vector>

#include "benchratio.h"
#include "benchseason.h"
#include "commandqueue.h"
#include "eventrecord.h"
#include "fakeseriallink.h"
#include "readingsimport.h"
#include "rfdownload.h"
#include "rfimport.h"
#include "rfprotocol.h"
#include "schema.h"
#include "sqlitedb.h"

namespace {

constexpr int kEvents = 100000;
constexpr qint64 kProfile = 101;

std::vector<QByteArray> records() {
    std::vector<QByteArray> list;
    list.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) {
        const QDateTime t = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 900);
        QByteArray r = "101," + t.toString(QStringLiteral("yyMMddHHmm")).toLatin1() + ',';
        for (int k = 0; k < 6; ++k) r += QByteArray::number(0x1000 + (i * 7 + k) % 0x6000, 16);
        r += ',';
        for (int k = 0; k < 6; ++k) r += QByteArray::number(0x40 + (i + k) % 0x80, 16);
        r += ",0010000523";
        list.push_back(r.toUpper());
    }
    return list;
}

const std::vector<QByteArray>& theRecords() {
    static const std::vector<QByteArray> list = records();
    return list;
}

// The items of each record's "LOAD" reply, as the protocol hands them on.
const std::vector<QStringList>& theReplies() {
    static const std::vector<QStringList> replies = [] {
        std::vector<QStringList> list;
        list.reserve(kEvents);
        for (const QByteArray& r : theRecords())
            list.push_back(tilm::SplitNonEmpty(QString::fromLatin1(r)));
        return list;
    }();
    return replies;
}

// The readings file of every record, as the download writes it.
const QByteArray& theReadingsFile() {
    static const QByteArray text = [] {
        QByteArray t;
        for (const QByteArray& r : theRecords())
            t += tilm::DecodeEventRecord(tilm::SplitEventRecord(r)) + "\r\n";
        return t;
    }();
    return text;
}

void BM_RfDecode(benchmark::State& state) {
    const auto& list = theRecords();
    QByteArray out;
    out.reserve(256);
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QByteArray& r : list) {
            out.resize(0);  // keeps its room, as the download's buffers do
            tilm::AppendEventRecordLine(tilm::SplitEventRecord(r), out);
            bytes += out.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// The same digit groups read with std::from_chars, summed.
void BM_FromCharsFields(benchmark::State& state) {
    const auto& list = theRecords();
    for (auto _ : state) {
        long long sum = 0;
        for (const QByteArray& r : list) {
            const char* p = r.constData();
            const char* end = p + r.size();
            const char* field[5];
            int n = 0;
            field[n++] = p;
            for (const char* c = p; c < end && n < 5; ++c)
                if (*c == ',') field[n++] = c + 1;
            unsigned v = 0;
            std::from_chars(field[0], field[1] - 1, v);
            sum += v;
            long long t = 0;
            std::from_chars(field[1], field[1] + 10, t);
            sum += t;
            for (int k = 0; k < 6; ++k) {
                std::from_chars(field[2] + 4 * k, field[2] + 4 * k + 4, v, 16);
                sum += v;
                std::from_chars(field[3] + 2 * k, field[3] + 2 * k + 2, v, 16);
                sum += v;
            }
            for (int k : {0, 4}) {
                std::from_chars(field[4] + k, field[4] + k + 4, v, 16);
                sum += v;
            }
            std::from_chars(field[4] + 8, field[4] + 10, v, 16);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// A wait that is shown from its first command on: the batch never ends by
// The program folder with profile 101 and its empty readings table.
struct ImportSetUp {
    QTemporaryDir home;
    QString season = tilmbench::MakeBenchSeason(home.path(), kProfile);
    QString target = tilm::RivasondeDataFolder() + QStringLiteral("/101.csv");
    tilm::SqliteDb db;

    ImportSetUp() { db.open(season); }
    void emptyTable() {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + tilm::ReadingsTableName(kProfile));
        tilm::CreateReadingsTable(db, kProfile);
    }
};

// False (the benchmark told) when the import failed.
bool importOnce(benchmark::State& state, ImportSetUp& s, tilm::ReadingsImport& batch) {
    const auto r = batch.ImportReadingsFile(s.target, QString::number(kProfile));
    if (r.outcome == tilm::FileImportResult::Outcome::Imported && r.stored == kEvents) return true;
    state.SkipWithError("import failed");
    return false;
}

// The events received by the download, written into the profile's readings
// file, then imported by the RF member.
void BM_RfDumpAndImport(benchmark::State& state) {
    ImportSetUp s;
    const auto& replies = theReplies();
    tilm::RfProtocol protocol;
    tilmtest::PlainWait wait;
    tilm::CommandQueue queue(protocol, wait);
    for (auto _ : state) {
        state.PauseTiming();
        s.emptyTable();
        QFile::remove(s.target);
        tilm::ReadingsImport batch(s.db, tilm::RfImportMember(false));
        batch.beginBatch();
        tilm::RfEventDownload download(queue, tilm::RivasondeDataFolder());
        download.RequestEventCount();
        download.StartDownload({QString::number(kEvents)});
        state.ResumeTiming();
        // Each reply answers its request, sent by the pacing timer's tick.
        for (const QStringList& items : replies) {
            download.tmrSubmit_Timer();
            download.UpdateFormLoad(items);
        }
        download.tmrSubmit_Timer();  // every event requested: the dump ends
        if (!download.lastDumpComplete() || download.receivedCount() != kEvents) {
            state.SkipWithError("dump failed");
            return;
        }
        if (!importOnce(state, s, batch)) return;
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// The cable import of the same readings file.
void BM_RfCableImport(benchmark::State& state) {
    ImportSetUp s;
    const QByteArray& text = theReadingsFile();
    for (auto _ : state) {
        state.PauseTiming();
        s.emptyTable();
        {
            QFile f(s.target);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(text);
        }
        tilm::ReadingsImport batch(s.db);
        batch.beginBatch();
        state.ResumeTiming();
        if (!importOnce(state, s, batch)) return;
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

}  // namespace

BENCHMARK(BM_RfDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FromCharsFields)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RfDumpAndImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RfCableImport)->Unit(benchmark::kMillisecond)->UseRealTime();
TILM_BENCH_RATIO(rf_decode, "BM_RfDecode/real_time", "BM_FromCharsFields/real_time");
TILM_BENCH_RATIO(rf_import, "BM_RfDumpAndImport/real_time", "BM_RfCableImport/real_time");
