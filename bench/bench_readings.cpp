// Opening a season of readings (35,000 rows of one profile) in the readings
// grid's model against reading the same rows with raw sqlite3.
//   readings_scroll: open the model and go through every row to the end,
//                    every cell as the grid shows it.
//   readings_open_end: open the model and show the last screenful, as a jump
//                    to the end does.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QTemporaryDir>
#include <QTime>
#include <memory>

#include "benchratio.h"
#include "modgen.h"
#include "readingsmodel.h"
#include "schema.h"
#include "sqlitedb.h"

namespace {

constexpr int kRows = 35000;
constexpr int kScreen = 40;

struct Season {
    QTemporaryDir dir;
    QString path;
    Season() {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        path = dir.path() + QStringLiteral("/2024.mdb");
        tilm::CreateTemplateDatabase(path);
        tilm::SqliteDb db;
        db.open(path);
        db.exec(QStringLiteral(
            "INSERT INTO Block (Block_ID, Block_Desc, Irr_Reccom_ID) VALUES (1, 'North', 1)"));
        db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, Hardware_ID) VALUES (101, 6)"));
        db.exec(QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (1, 101)"));
        tilm::CreateReadingsTable(db, 101);
        tilm::Transaction t(db);
        tilm::Statement st = db.prepare(QStringLiteral(
            "INSERT INTO Data_Prof_101 (Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, "
            "Depth_4, "
            "Depth_5, Depth_6, Temp_1, Temp_2, Temp_3, Temp_4, Temp_5, Temp_6, Batt_Voltage, "
            "Temp_Sensor, Rain_Gauge) VALUES (?1, ?2, ?3, ?3 + 1.5, ?3 + 2.25, ?3 + 3, ?3 + 4, ?3 "
            "+ "
            "5, 14.5, 15, 15.5, 16, 16.5, 17, 3.91, 21.4, ?4)"));
        for (int i = 0; i < kRows; ++i) {
            st.reset();
            st.bindText(1, tilm::DbDate(first().addDays(i / 96)));
            st.bindText(2, tilm::DbTime(QTime(0, 0).addSecs((i % 96) * 900)));
            st.bindDouble(3, 20.0 + (i % 50) / 10.0);
            st.bindDouble(4, i % 7);
            st.exec();
        }
        t.commit();
    }
    static QDate first() { return QDate(2024, 7, 1); }
    static QDate last() { return first().addDays(kRows / 96 + 1); }
};

Season& season() {
    static Season s;
    return s;
}

void readCells(const tilm::ReadingsModel& m, int from, int to) {
    for (int r = from; r < to; ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.index(r, c).data().toString());
}

void BM_ModelScrollToEnd(benchmark::State& state) {
    tilm::SqliteDb db;
    db.open(season().path);
    for (auto _ : state) {
        tilm::ReadingsModel m;
        const int rows = m.LoadReadings(db, 101, 1, Season::first(), Season::last());
        readCells(m, 0, rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ModelOpenAtEnd(benchmark::State& state) {
    tilm::SqliteDb db;
    db.open(season().path);
    for (auto _ : state) {
        tilm::ReadingsModel m;
        const int rows = m.LoadReadings(db, 101, 1, Season::first(), Season::last());
        readCells(m, rows - kScreen, rows);
    }
}

// The same rows and columns in the same order, straight from sqlite3.
void BM_RawSqliteReadAll(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(season().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray from = tilm::DbDate(Season::first()).toUtf8();
    const QByteArray to = tilm::DbDate(Season::last()).toUtf8();
    const char* sql =
        "SELECT ID, Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, Depth_4, Depth_5, "
        "Depth_6, "
        "Temp_1, Temp_2, Temp_3, Temp_4, Temp_5, Temp_6, Batt_Voltage, Temp_Sensor, Rain_Gauge "
        "FROM "
        "Data_Prof_101 WHERE Reading_Date BETWEEN ?1 AND ?2 ORDER BY Reading_Date, Reading_Time";
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, from.constData(), int(from.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, to.constData(), int(to.size()), SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            for (int c = 3; c < 18; ++c) benchmark::DoNotOptimize(sqlite3_column_double(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_ModelScrollToEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelOpenAtEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteReadAll)->Unit(benchmark::kMillisecond);
TILM_BENCH_RATIO(readings_scroll, "BM_ModelScrollToEnd", "BM_RawSqliteReadAll");
TILM_BENCH_RATIO(readings_open_end, "BM_ModelOpenAtEnd", "BM_RawSqliteReadAll");
