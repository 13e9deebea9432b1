// Insert of readings rows through the wrapper against raw sqlite3, in one
// transaction each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "benchratio.h"
#include "schema.h"
#include "sqlitedb.h"

namespace {

// Each iteration of both benchmarks inserts this many rows, and the rows-per-second figure is
// computed from it.
constexpr int kRows = 20000;

// The month is 7 + i/2976, where 2976 is 31 days of 96 quarter hours, and the day is 1 +
// (i/96)%31; for example i = 3000 gives "2024-08-01".
QString dateText(int i) { return QStringLiteral("2024-%1-%2").arg(7 + i / 2976, 2, 10, QLatin1Char('0')).arg(1 + (i / 96) % 31, 2, 10, QLatin1Char('0')); }
// i%96 is the quarter hour of the day; for example i = 101 gives 101%96 = 5, so hour 1 and minute
// 15, "01:15:00". Together with dateText, each i below kRows gets a different date and time pair.
QString timeText(int i) { return QStringLiteral("%1:%2:00").arg((i % 96) / 4, 2, 10, QLatin1Char('0')).arg((i % 4) * 15, 2, 10, QLatin1Char('0')); }

// Both benchmarks prepare this same text, so they differ only in the layer that runs it.
const char* kInsert =
    "INSERT OR IGNORE INTO Data_Prof_1 (Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, "
    "Depth_4, Depth_5, Depth_6, Batt_Voltage) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";

void BM_InsertWrapper(benchmark::State& state) {
    for (auto _ : state) {
        // Creating the temporary folder, the file and the table stays out of the measured time.
        state.PauseTiming();
        QTemporaryDir dir;
        tilm::SqliteDb db;
        db.create(dir.path() + "/b.mdb");
        tilm::CreateReadingsTable(db, 1);
        state.ResumeTiming();
        tilm::Transaction t(db);
        tilm::Statement st = db.prepare(QString::fromLatin1(kInsert));
        for (int i = 0; i < kRows; ++i) {
            st.reset();
            st.bindText(1, dateText(i)).bindText(2, timeText(i));
            // Parameters 3 to 8 are Depth_1 to Depth_6; for example i = 10 and k = 3 bind 20 + 3 +
            // 3 = 26.
            for (int k = 3; k <= 8; ++k) st.bindDouble(k, 20.0 + k + i % 7);
            st.bindDouble(9, 3.9);
            st.exec();
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRawSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        {
            // The table is made through the wrapper inside its own scope, so that connection is
            // closed before raw sqlite3 opens the same file.
            tilm::SqliteDb db;
            db.create(dir.path() + "/b.mdb");
            tilm::CreateReadingsTable(db, 1);
        }
        sqlite3* db = nullptr;
        sqlite3_open((dir.path() + "/b.mdb").toUtf8().constData(), &db);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_reset(st);
            // The UTF-8 conversion stays inside the timed loop. SQLITE_TRANSIENT makes SQLite copy
            // the bytes, because d and t die at the end of each pass.
            const QByteArray d = dateText(i).toUtf8(), t = timeText(i).toUtf8();
            sqlite3_bind_text(st, 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            for (int k = 3; k <= 8; ++k) sqlite3_bind_double(st, k, 20.0 + k + i % 7);
            sqlite3_bind_double(st, 9, 3.9);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Closing the connection is left out of the measured time.
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_InsertWrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRawSqlite)->Unit(benchmark::kMillisecond);
TILM_BENCH_RATIO(insert_readings, "BM_InsertWrapper", "BM_InsertRawSqlite");
