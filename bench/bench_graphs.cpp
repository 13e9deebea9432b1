// Building and drawing the Sum chart over a whole season of three profiles,
// and the Single chart of a ten-sensor profile, against reading the same
// rows with a raw sqlite3 query. The builders end with the chart's redraw,
// which paints it once.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <memory>

#include "benchratio.h"
#include "graphdata.h"
#include "modgen.h"
#include "qcpchart.h"
#include "schema.h"
#include "singlechart.h"
#include "sqlitedb.h"
#include "sumchart.h"
#include "usersettings.h"

namespace {

constexpr int kRowsPerProfile = 35000;  // a season, every 15 minutes
const QDate kFirst(2023, 7, 1);

struct Fixture {
    QTemporaryDir home, config;
    tilm::SqliteDb db;
    QDate last;
    std::unique_ptr<tilm::QcpChart> chart;

    Fixture() {
        qputenv("TILMARVEX_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        tilm::ResetSettingsStoreForTesting();
        const QString path = home.path() + QStringLiteral("/2023.mdb");
        tilm::CreateTemplateDatabase(path);
        db.open(path);
        tilm::Transaction tx(db);
        db.exec(
            "INSERT INTO Hardware_Type (Hardware_ID, Hardware_Desc, SenCount, SenDepth1, "
            "SenDepth2, SenDepth3, SenDepth4, SenDepth5, SenDepth6, SenDepth7, SenDepth8, "
            "SenDepth9, SenDepth10) VALUES (20, 'ten', 10, 10, 20, 30, 40, 50, 60, 70, 80, "
            "90, 100)");
        db.exec(
            "INSERT INTO Block (Block_ID, Block_Desc, Cultivar_No, Irr_Reccom_ID) VALUES "
            "(1, 'Bench', 1, 1)");
        db.addColumn("Percep", tilm::PercepColumnName(1), "REAL");
        for (int p = 1; p <= 3; ++p) {
            db.exec("INSERT INTO Profile (Profile_ID, Hardware_ID) VALUES (?1, 20)", {p});
            db.exec("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (1, ?1)", {p});
            tilm::CreateReadingsTable(db, p);
            tilm::Statement st = db.prepare(
                QStringLiteral("INSERT INTO %1 (Reading_Date, Reading_Time, Depth_1, Depth_2, "
                               "Depth_3, Depth_4, Depth_5, Depth_6, Depth_7, Depth_8, Depth_9, "
                               "Depth_10, Temp_Sensor, Rain_Gauge) VALUES (?1, ?2, ?3, ?4, ?5, "
                               "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)")
                    .arg(tilm::ReadingsTableName(p)));
            for (int i = 0; i < kRowsPerProfile; ++i) {
                const QDate d = kFirst.addDays(i / 96);
                const int m = (i % 96) * 15 + p;  // the profiles read at different minutes
                st.reset();
                st.bindText(1, tilm::DbDate(d));
                st.bindText(2, tilm::DbTime(QTime(m / 60, m % 60)));
                for (int k = 0; k < 10; ++k) st.bindDouble(3 + k, 20 + k + (i % 300) * 0.01);
                st.bindDouble(13, 0.6);
                st.bindDouble(14, i % 200 == 0 ? 5 : 0);
                st.exec();
                last = d;
            }
        }
        for (QDate d = kFirst; d <= last; d = d.addDays(1))
            db.exec(
                QStringLiteral("INSERT INTO Percep (Percep_Date, Rain, %1) VALUES (?1, ?2, ?3)")
                    .arg(tilm::PercepColumnName(1)),
                {tilm::DbDate(d), d.day() % 9 == 0 ? 12.0 : 0.0, d.day() % 5 == 0 ? 20.0 : 0.0});
        tx.commit();
        chart = std::make_unique<tilm::QcpChart>();
        chart->resize(1200, 700);
    }
    int seasonDays() const { return int(kFirst.daysTo(last)) + 1; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The raw read: the same rows and columns, values summed so nothing is skipped.
double RawRead(sqlite3* db, int profile, int columns) {
    QString sql = QStringLiteral("SELECT Reading_Date, Reading_Time");
    for (int k = 1; k <= columns; ++k) sql += QStringLiteral(", Depth_%1").arg(k);
    sql += QStringLiteral(
               ", Rain_Gauge FROM Data_Prof_%1 WHERE Reading_Date BETWEEN ?1 AND ?2 "
               "ORDER BY Reading_Date, Reading_Time")
               .arg(profile);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "2023-07-01", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "2024-06-30", -1, SQLITE_STATIC);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_bytes(st, 0) + sqlite3_column_bytes(st, 1);
        for (int c = 2; c < columns + 3; ++c) sum += sqlite3_column_double(st, c);
    }
    sqlite3_finalize(st);
    return sum;
}

void BM_SumChart(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const tilm::SumChartData d =
            tilm::LoadSumChartData(f.db, 1, {1, 2, 3}, f.last, f.seasonDays());
        tilm::DrawSumChart(*f.chart, d, tilm::SumView{});
        benchmark::DoNotOptimize(d.profiles.size());
    }
}

void BM_SumRawRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        double s = 0;
        for (int p = 1; p <= 3; ++p) s += RawRead(f.db.handle(), p, 10);
        benchmark::DoNotOptimize(s);
    }
}

void BM_SumRedrawAfterRefill(benchmark::State& state) {
    Fixture& f = fixture();
    const tilm::SumChartData d = tilm::LoadSumChartData(f.db, 1, {1, 2, 3}, f.last, f.seasonDays());
    tilm::SumView v;
    for (auto _ : state) {
        v.refill[0] += 1;
        tilm::DrawSumChart(*f.chart, d, v);
    }
}

void BM_SingleChart(benchmark::State& state) {
    Fixture& f = fixture();
    tilm::SingleView v;
    for (auto _ : state) {
        const tilm::SingleChartData d =
            tilm::LoadSingleChartData(f.db, 1, 2, f.last, f.seasonDays());
        tilm::DrawSingleChart(*f.chart, d, v);
        benchmark::DoNotOptimize(d.readings);
    }
}

void BM_SingleLoadOnly(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const tilm::SingleChartData d =
            tilm::LoadSingleChartData(f.db, 1, 2, f.last, f.seasonDays());
        benchmark::DoNotOptimize(d.readings);
    }
}

void BM_SingleDrawOnly(benchmark::State& state) {
    Fixture& f = fixture();
    const tilm::SingleChartData d = tilm::LoadSingleChartData(f.db, 1, 2, f.last, f.seasonDays());
    for (auto _ : state) {
        tilm::DrawSingleChart(*f.chart, d, tilm::SingleView{});
    }
}

void BM_SingleRawRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(RawRead(f.db.handle(), 2, 10));
}

}  // namespace

BENCHMARK(BM_SumChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumRawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumRedrawAfterRefill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleDrawOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleRawRead)->Unit(benchmark::kMillisecond);
TILM_BENCH_RATIO(sum_chart, "BM_SumChart", "BM_SumRawRead");
TILM_BENCH_RATIO(sum_refill_redraw, "BM_SumRedrawAfterRefill", "BM_SumRawRead");
TILM_BENCH_RATIO(single_chart, "BM_SingleChart", "BM_SingleRawRead");
