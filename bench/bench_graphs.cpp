// Building and drawing the graph window's charts over a whole season of
// three profiles (Sum, Root SUM, Single, Temp, Depth), a day step of the
// date window and a refill keystroke, each against reading the same rows
// with a raw sqlite3 query (the keystroke against a full build). The
// builders end with the chart's redraw, which paints it once at the size
// of a graph window. Each case and its baseline run in turns within every
// iteration, so a busy machine slows both alike. The charts read a long
// window in pieces side by side, each on a connection of its own (as the
// program does); the raw read is one query on the one connection.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "benchratio.h"
#include "depthchart.h"
#include "tempchart.h"
#include "graphdata.h"
#include "memorypolicy.h"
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
        tilm::KeepFreedMemoryForReuse();  // as the program does at start
        qputenv("TILMARVEX_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        tilm::ResetSettingsStoreForTesting();
        const QString path = home.path() + QStringLiteral("/2023.mdb");
        tilm::CreateTemplateDatabase(path);
        // As the program's own connection: for the window thread alone.
        db.open(path, tilm::SqliteDb::Mode::ReadWrite, tilm::SqliteDb::Threads::One);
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
                               "Depth_10, Temp_Sensor, Rain_Gauge, Temp_1, Temp_2, Temp_3, "
                               "Temp_4, Temp_5, Temp_6, Temp_7, Temp_8, Temp_9, Temp_10, "
                               "Batt_Voltage) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                               "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, "
                               "?24, ?25)")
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
                for (int k = 0; k < 10; ++k) st.bindDouble(15 + k, 12 + k * 0.5 + (i % 96) * 0.05);
                st.bindDouble(25, 3.3 + (i % 50) * 0.005);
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
        // Drawn at the size of a graph window's chart (shown off screen, so
        // the plot really has that size).
        chart = std::make_unique<tilm::QcpChart>();
        chart->setAttribute(Qt::WA_DontShowOnScreen);
        chart->resize(1200, 700);
        chart->show();
    }
    int seasonDays() const { return int(kFirst.daysTo(last)) + 1; }
    // The shown chart outlives the application object: it is left to the
    // end of the process instead of being destroyed without one.
    ~Fixture() { (void)chart.release(); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The raw read: the same rows and columns, values summed so nothing is skipped.
double RawRead(sqlite3* db, int profile, const QStringList& columns, const char* from = "2023-07-01",
               const char* to = "2024-06-30") {
    QString sql = QStringLiteral("SELECT Reading_Date, Reading_Time");
    for (const QString& c : columns) sql += QStringLiteral(", ") + c;
    sql += QStringLiteral(
               " FROM Data_Prof_%1 WHERE Reading_Date BETWEEN ?1 AND ?2 "
               "ORDER BY Reading_Date, Reading_Time")
               .arg(profile);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, from, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, to, -1, SQLITE_TRANSIENT);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_bytes(st, 0) + sqlite3_column_bytes(st, 1);
        for (int c = 2; c < columns.size() + 2; ++c) sum += sqlite3_column_double(st, c);
    }
    sqlite3_finalize(st);
    return sum;
}

QStringList Columns(const char* prefix, int count, QStringList extra) {
    QStringList c;
    for (int k = 1; k <= count; ++k) c << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(k);
    return c + extra;
}
const QStringList kSumColumns = Columns("Depth_", 10, {QStringLiteral("Rain_Gauge")});
const QStringList kSingleColumns =
    Columns("Depth_", 10, {QStringLiteral("Temp_Sensor"), QStringLiteral("Rain_Gauge")});
const QStringList kTempColumns =
    Columns("Temp_", 10, {QStringLiteral("Batt_Voltage"), QStringLiteral("Temp_Sensor"),
                          QStringLiteral("Rain_Gauge")});

// Runs ours and the baseline in turns, both in every iteration and in
// alternating order, and reports the time of one of them (the pair's two
// benchmarks report one each); next runs after each iteration.
template <class Ours, class Baseline, class Next = void (*)()>
void Paired(benchmark::State& state, bool reportOurs, Ours ours, Baseline baseline,
            Next next = [] {}) {
    auto timed = [](auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool oursFirst = true;
    for (auto _ : state) {
        double o = 0, b = 0;
        if (oursFirst) {
            o = timed(ours);
            b = timed(baseline);
        } else {
            b = timed(baseline);
            o = timed(ours);
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(reportOurs ? o : b);
        next();
    }
}

// The Sum chart, or the Root SUM chart (root), of the whole season.
void SumBuild(bool root) {
    Fixture& f = fixture();
    const tilm::SumChartData d =
        tilm::LoadSumChartData(f.db, 1, {1, 2, 3}, f.last, f.seasonDays(), root);
    tilm::DrawSumChart(*f.chart, d, tilm::SumView{});
    benchmark::DoNotOptimize(d.profiles.size());
}

void SumRawRead() {
    Fixture& f = fixture();
    double s = 0;
    for (int p = 1; p <= 3; ++p) s += RawRead(f.db.handle(), p, kSumColumns);
    benchmark::DoNotOptimize(s);
}

void SumPair(benchmark::State& state, bool root, bool reportOurs) {
    fixture();  // made before anything is timed
    Paired(state, reportOurs, [root] { SumBuild(root); }, SumRawRead);
}
void BM_SumChart(benchmark::State& state) {
    SumPair(state, false, true);
}
void BM_SumRawRead(benchmark::State& state) {
    SumPair(state, false, false);
}
void BM_RootChart(benchmark::State& state) {
    SumPair(state, true, true);
}
void BM_RootRawRead(benchmark::State& state) {
    SumPair(state, true, false);
}

// A refill keystroke on the Sum tab (the loaded season drawn again with
// the new value), against a full build.
void RefillPair(benchmark::State& state, bool reportOurs) {
    Fixture& f = fixture();
    const tilm::SumChartData d = tilm::LoadSumChartData(f.db, 1, {1, 2, 3}, f.last, f.seasonDays());
    tilm::SumView v;
    tilm::DrawSumChart(*f.chart, d, v);
    Paired(
        state, reportOurs,
        [&] {
            v.refill[0] += 1;
            tilm::RedrawSumRefill(*f.chart, d, v);
        },
        [&] {
            const tilm::SumChartData full =
                tilm::LoadSumChartData(f.db, 1, {1, 2, 3}, f.last, f.seasonDays());
            tilm::DrawSumChart(*f.chart, full, v);
        });
}
void BM_SumRefillKeystroke(benchmark::State& state) {
    RefillPair(state, true);
}
void BM_SumFullBuild(benchmark::State& state) {
    RefillPair(state, false);
}

// The Single chart (or the Temp chart) of profile 2's season.
void ProfilePair(benchmark::State& state, bool temp, bool reportOurs) {
    Fixture& f = fixture();
    Paired(
        state, reportOurs,
        [&f, temp] {
            const tilm::ProfileChartData d =
                tilm::LoadProfileChartData(f.db, 1, 2, f.last, f.seasonDays(), temp);
            tilm::BuildProfileChart(*f.chart, d, tilm::SingleView{});
            benchmark::DoNotOptimize(d.readings);
        },
        [&f, temp] {
            benchmark::DoNotOptimize(
                RawRead(f.db.handle(), 2, temp ? kTempColumns : kSingleColumns));
        });
}
void BM_SingleChart(benchmark::State& state) {
    ProfilePair(state, false, true);
}
void BM_SingleRawRead(benchmark::State& state) {
    ProfilePair(state, false, false);
}

// Where the Single chart's time goes: loading, and drawing what was loaded.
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
    for (auto _ : state) tilm::DrawSingleChart(*f.chart, d, tilm::SingleView{});
}

void BM_TempChart(benchmark::State& state) {
    ProfilePair(state, true, true);
}
void BM_TempRawRead(benchmark::State& state) {
    ProfilePair(state, true, false);
}

// The Depth chart over the whole season: two moments, and Min and Max of
// every depth over every reading between them, against one raw query of
// the same ranges.
void DepthPair(benchmark::State& state, bool reportOurs) {
    Fixture& f = fixture();
    const tilm::DepthMoment first{kFirst, QTime(0, 2)}, second{f.last, QTime(23, 47)};
    QString ranges;
    for (int k = 1; k <= 10; ++k)
        ranges += QStringLiteral("%1MIN(Depth_%2), MAX(Depth_%2)").arg(k > 1 ? ", " : "").arg(k);
    const QByteArray text =
        QStringLiteral("SELECT %1 FROM Data_Prof_2 WHERE (Reading_Date, Reading_Time) BETWEEN "
                       "('2023-07-01', '00:02:00') AND (?1, '23:47:00')")
            .arg(ranges)
            .toUtf8();
    const QByteArray last = tilm::DbDate(f.last).toUtf8();
    Paired(
        state, reportOurs,
        [&] {
            const tilm::DepthChartData d = tilm::LoadDepthChartData(f.db, 1, 2, first, second);
            tilm::DrawDepthGraph(*f.chart, d, true, true);
            benchmark::DoNotOptimize(d.low.size());
        },
        [&] {
            double s = 0;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(f.db.handle(), text.constData(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, last.constData(), -1, SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < 20; ++c) s += sqlite3_column_double(st, c);
            sqlite3_finalize(st);
            benchmark::DoNotOptimize(s);
        });
}
void BM_DepthChart(benchmark::State& state) {
    DepthPair(state, true);
}
void BM_DepthRawQuery(benchmark::State& state) {
    DepthPair(state, false);
}

// A day step of a 30-day window on the Sum tab rebuilds the chart. The
// window steps back and forth by a day; both sides read the same window.
constexpr int kStepDays = 30;
void DayStepPair(benchmark::State& state, bool reportOurs) {
    Fixture& f = fixture();
    QDate end = f.last.addDays(-60);
    int step = 1;
    Paired(
        state, reportOurs,
        [&] {
            const tilm::SumChartData d =
                tilm::LoadSumChartData(f.db, 1, {1, 2, 3}, end, kStepDays);
            tilm::DrawSumChart(*f.chart, d, tilm::SumView{});
            benchmark::DoNotOptimize(d.profiles.size());
        },
        [&] {
            const QByteArray from = tilm::DbDate(end.addDays(1 - kStepDays)).toUtf8(),
                             to = tilm::DbDate(end).toUtf8();
            double s = 0;
            for (int p = 1; p <= 3; ++p)
                s += RawRead(f.db.handle(), p, kSumColumns, from.constData(), to.constData());
            benchmark::DoNotOptimize(s);
        },
        [&] {
            end = end.addDays(step);
            step = -step;
        });
}
void BM_DayStep(benchmark::State& state) {
    DayStepPair(state, true);
}
void BM_DayStepRawRead(benchmark::State& state) {
    DayStepPair(state, false);
}

}  // namespace

// Several repetitions each, so a ratio rests on more than one sample.
#define TILM_GRAPH_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
#define TILM_GRAPH_PAIR(fn) TILM_GRAPH_BENCH(fn)->UseManualTime()
TILM_GRAPH_PAIR(BM_SumChart);
TILM_GRAPH_PAIR(BM_SumRawRead);
TILM_GRAPH_PAIR(BM_SumRefillKeystroke);
TILM_GRAPH_PAIR(BM_SumFullBuild);
TILM_GRAPH_PAIR(BM_SingleChart);
TILM_GRAPH_PAIR(BM_SingleRawRead);
TILM_GRAPH_BENCH(BM_SingleLoadOnly);
TILM_GRAPH_BENCH(BM_SingleDrawOnly);
TILM_GRAPH_PAIR(BM_RootChart);
TILM_GRAPH_PAIR(BM_RootRawRead);
TILM_GRAPH_PAIR(BM_TempChart);
TILM_GRAPH_PAIR(BM_TempRawRead);
TILM_GRAPH_PAIR(BM_DepthChart);
TILM_GRAPH_PAIR(BM_DepthRawQuery);
TILM_GRAPH_PAIR(BM_DayStep);
TILM_GRAPH_PAIR(BM_DayStepRawRead);
TILM_BENCH_RATIO(sum_chart, "BM_SumChart", "BM_SumRawRead");
// A refill keystroke draws again from what was loaded: against a full build.
TILM_BENCH_RATIO(sum_refill_keystroke, "BM_SumRefillKeystroke", "BM_SumFullBuild");
TILM_BENCH_RATIO(single_chart, "BM_SingleChart", "BM_SingleRawRead");
TILM_BENCH_RATIO(root_chart, "BM_RootChart", "BM_RootRawRead");
TILM_BENCH_RATIO(temp_chart, "BM_TempChart", "BM_TempRawRead");
TILM_BENCH_RATIO(depth_chart, "BM_DepthChart", "BM_DepthRawQuery");
TILM_BENCH_RATIO(day_step, "BM_DayStep", "BM_DayStepRawRead");
