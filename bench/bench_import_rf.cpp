// The RF road: 100,000 event records decoded into a readings file and
// imported, against the cable import of the same readings (ratio against
// BM_ImportFirst/100000); and decoding 100,000 records against reading the
// same digit groups with a bare std::from_chars loop.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <vector>

#include "benchratio.h"
#include "benchseason.h"
#include "eventrecord.h"
#include "readingsimport.h"
#include "rfimport.h"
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

void BM_RfDecode(benchmark::State& state) {
    const auto& list = theRecords();
    QByteArray out;
    out.reserve(256);
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QByteArray& r : list) {
            out.clear();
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

// Decoded into the profile's readings file, then imported by the RF member.
void BM_RfDumpAndImport(benchmark::State& state) {
    QTemporaryDir home;
    const QString season = tilmbench::MakeBenchSeason(home.path(), kProfile);
    const QString target = tilm::RivasondeDataFolder() + QStringLiteral("/101.csv");
    const auto& list = theRecords();
    tilm::SqliteDb db;
    db.open(season);
    for (auto _ : state) {
        state.PauseTiming();
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + tilm::ReadingsTableName(kProfile));
        tilm::CreateReadingsTable(db, kProfile);
        tilm::ReadingsImport batch(db, tilm::RfImportMember(false));
        batch.beginBatch();
        state.ResumeTiming();
        {
            QByteArray text;
            text.reserve(kEvents * 120);
            for (const QByteArray& r : list) {
                tilm::AppendEventRecordLine(tilm::SplitEventRecord(r), text);
                text += "\r\n";
            }
            QFile f(target);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(text);
        }
        const auto r = batch.ImportReadingsFile(target, QString::number(kProfile));
        if (r.outcome != tilm::FileImportResult::Outcome::Imported || r.stored != kEvents)
            state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

}  // namespace

BENCHMARK(BM_RfDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FromCharsFields)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RfDumpAndImport)->Unit(benchmark::kMillisecond)->UseRealTime();
TILM_BENCH_RATIO(rf_decode, "BM_RfDecode/real_time", "BM_FromCharsFields/real_time");
TILM_BENCH_RATIO(rf_import, "BM_RfDumpAndImport/real_time", "BM_ImportFirst/100000/real_time");
