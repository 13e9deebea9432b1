// The readings import of a generated readings file into an empty profile
// table against inserting the same rows with a raw sqlite3 prepared statement
// in one transaction; and the import of the same file again (every reading
// already stored) against a raw INSERT OR IGNORE of the same rows into the
// filled table. The peak resident memory is reported after each case; a file
// four times as long shows that it does not grow with the file. Each case
// runs several times (see benchmain.cpp): an import takes about a second.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "benchratio.h"
#include "benchseason.h"
#include "clock.h"
#include "programfolder.h"
#include "readingsimport.h"
#include "schema.h"
#include "sqlitedb.h"

namespace {

constexpr qint64 kProfile = 101;
constexpr int kLines = 100000;

tilm::Reading readingAt(int i) {
    tilm::Reading r;
    const QDateTime t = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 900);
    r.date = t.date();
    r.time = t.time();
    for (int k = 0; k < 6; ++k) {
        r.depth[k] = 20.0 + k + (i % 37) * 0.25;
        r.temp[k] = 12.5 + k * 0.5 + (i % 11) * 0.1;
    }
    r.battery = 3.6 + (i % 5) * 0.05;
    r.tempSensor = 18.25;
    r.rainGauge = i % 3;
    return r;
}

double peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The program folder, the season file and the generated readings files.
// The benchmarks of the other roads in this program set up program folders
// of their own (some only for one benchmark, removed when it ends), so every
// benchmark here enters its folder before it runs and names its files by
// their full paths.
class Fixture {
  public:
    Fixture() {
        m_season = tilmbench::MakeBenchSeason(m_home.path(), kProfile);
        m_target = tilm::RivasondeDataFolder() + QStringLiteral("/101.csv");
    }

    void enter() { tilmbench::EnterBenchHome(m_home.path()); }
    QString season() const { return m_season; }
    QString target() const { return m_target; }

    // The readings file of n lines, written once.
    QString source(int lines) {
        const QString path = m_home.path() + QStringLiteral("/source%1.csv").arg(lines);
        if (!QFile::exists(path)) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            for (int i = 0; i < lines; ++i)
                f.write(tilm::FormatReadingsCsvLine(readingAt(i), kProfile) + "\r\n");
        }
        return path;
    }

    void emptyTable(tilm::SqliteDb& db) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + tilm::ReadingsTableName(kProfile));
        tilm::CreateReadingsTable(db, kProfile);
    }

    // Puts a copy of the readings file where the import takes it from.
    bool placeFile(int lines) {
        QFile::remove(m_target);
        return QFile::copy(source(lines), m_target);
    }

  private:
    QTemporaryDir m_home;
    QString m_season;
    QString m_target;
};

Fixture& fixture() {
    static Fixture f;
    f.enter();
    return f;
}

// One import of the placed file; false (the benchmark told) when it failed.
// Google Benchmark stops the program when the timing is paused or resumed
// after an error: a failed step tells it with the timing running and ends
// the benchmark at once.
bool importOnce(tilm::SqliteDb& db, const QString& file, benchmark::State& state) {
    tilm::ReadingsImport batch(db);
    state.PauseTiming();
    const bool begun = batch.beginBatch();
    state.ResumeTiming();
    if (!begun) {
        state.SkipWithError("no batch folder");
        return false;
    }
    const auto r = batch.ImportReadingsFile(file, QString::number(kProfile));
    if (r.outcome != tilm::FileImportResult::Outcome::Imported) {
        state.SkipWithError("import failed");
        return false;
    }
    return true;
}

void BM_ImportFirst(benchmark::State& state) {
    const int lines = int(state.range(0));
    Fixture& f = fixture();
    f.source(lines);
    tilm::SqliteDb db;
    db.open(f.season());
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyTable(db);
        const bool placed = f.placeFile(lines);
        state.ResumeTiming();
        if (!placed) {
            state.SkipWithError("the readings file could not be placed");
            return;
        }
        if (!importOnce(db, f.target(), state)) return;
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["peak_rss_MiB"] = peakRssMiB();
}

void BM_ImportDuplicates(benchmark::State& state) {
    const int lines = int(state.range(0));
    Fixture& f = fixture();
    tilm::SqliteDb db;
    db.open(f.season());
    f.emptyTable(db);
    tilm::ReadingsImport fill(db);
    if (!f.placeFile(lines) || !fill.beginBatch() ||
        fill.ImportReadingsFile(f.target(), QString::number(kProfile)).stored != lines) {
        state.SkipWithError("the table could not be filled");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool placed = f.placeFile(lines);
        state.ResumeTiming();
        if (!placed) {
            state.SkipWithError("the readings file could not be placed");
            return;
        }
        if (!importOnce(db, f.target(), state)) return;
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["peak_rss_MiB"] = peakRssMiB();
}

struct RawRow {
    QByteArray date, time;
    double values[23];
};

std::vector<RawRow> rawRows(int lines) {
    std::vector<RawRow> rows(lines);
    for (int i = 0; i < lines; ++i) {
        const tilm::Reading r = readingAt(i);
        rows[i].date = r.date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        rows[i].time = r.time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
        int n = 0;
        for (double v : r.depth) rows[i].values[n++] = v;
        for (double v : r.temp) rows[i].values[n++] = v;
        rows[i].values[n++] = r.battery;
        rows[i].values[n++] = r.tempSensor;
        rows[i].values[n++] = r.rainGauge;
    }
    return rows;
}

// Inserts the rows in one transaction with one prepared statement: insertVerb
// is "INSERT" or "INSERT OR IGNORE".
void rawInsertRows(sqlite3* db, const std::vector<RawRow>& rows, const char* insertVerb) {
    const std::string sql = std::string(insertVerb) +
        " INTO Data_Prof_101 (Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, "
        "Depth_4, Depth_5, Depth_6, Depth_7, Depth_8, Depth_9, Depth_10, Temp_1, Temp_2, Temp_3, "
        "Temp_4, Temp_5, Temp_6, Temp_7, Temp_8, Temp_9, Temp_10, Batt_Voltage, Temp_Sensor, "
        "Rain_Gauge) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
        "?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25)";
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    for (const RawRow& row : rows) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, row.date.constData(), int(row.date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, row.time.constData(), int(row.time.size()), SQLITE_TRANSIENT);
        for (int k = 0; k < 23; ++k) sqlite3_bind_double(st, 3 + k, row.values[k]);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    return db;
}

void BM_RawInsert(benchmark::State& state) {
    const int lines = int(state.range(0));
    Fixture& f = fixture();
    const std::vector<RawRow> rows = rawRows(lines);
    for (auto _ : state) {
        state.PauseTiming();
        {
            tilm::SqliteDb db;
            db.open(f.season());
            f.emptyTable(db);
        }
        sqlite3* db = openRaw(f.season());
        state.ResumeTiming();
        rawInsertRows(db, rows, "INSERT");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

// The same rows again into the table that holds them all: every row is
// passed over by the table's unique date-time index.
void BM_RawInsertOrIgnore(benchmark::State& state) {
    const int lines = int(state.range(0));
    Fixture& f = fixture();
    const std::vector<RawRow> rows = rawRows(lines);
    {
        tilm::SqliteDb db;
        db.open(f.season());
        f.emptyTable(db);
    }
    sqlite3* db = openRaw(f.season());
    rawInsertRows(db, rows, "INSERT");
    for (auto _ : state) rawInsertRows(db, rows, "INSERT OR IGNORE");
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * lines);
}

}  // namespace

BENCHMARK(BM_ImportFirst)->Arg(kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
// The long file shows the memory only: fewer runs.
BENCHMARK(BM_ImportFirst)
    ->Arg(4 * kLines)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ImportDuplicates)->Arg(kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawInsert)->Arg(kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawInsertOrIgnore)->Arg(kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
TILM_BENCH_RATIO(import_first, "BM_ImportFirst/100000/real_time", "BM_RawInsert/100000/real_time");
TILM_BENCH_RATIO(import_duplicates, "BM_ImportDuplicates/100000/real_time",
                 "BM_RawInsertOrIgnore/100000/real_time");
TILM_BENCH_RATIO(reimport_vs_first, "BM_ImportDuplicates/100000/real_time",
                 "BM_ImportFirst/100000/real_time");
