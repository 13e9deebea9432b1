// The irrigation report's rows for 50 blocks of three profiles, each with a
// season of hourly readings, against the bare sqlite3 queries for the newest
// reading of each profile (one indexed query per profile) in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QTemporaryDir>
#include <memory>

#include "benchratio.h"
#include "modgen.h"
#include "reportrows.h"
#include "schema.h"
#include "sqlitedb.h"

namespace {

// Builds one season file of 50 blocks with three profiles each, every profile holding hourly
// readings from 1 July 2024 to 30 June 2025, and times the report's row computation against bare
// sqlite3 fetching each profile's newest reading up to the same day. Both benchmarks share that
// file through fixture(), which builds it on first use. The raw side opens its own read-only
// connection and makes its texts once, before timing, but prepares, steps and finalizes every
// statement inside the timed loop.
constexpr int kBlocks = 50;
constexpr int kProfilesPerBlock = 3;
const QDate kSeasonStart(2024, 7, 1);
const QDate kToday(2025, 6, 30);

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::vector<qint64> profiles;

    Fixture() {
        path = dir.path() + QStringLiteral("/2024.mdb");
        tilm::CreateTemplateDatabase(path);
        tilm::SqliteDb db;
        db.open(path);
        // One transaction holds every insert of the fixture, so the rows are written in a single
        // commit.
        tilm::Transaction t(db);
        for (int b = 1; b <= kBlocks; ++b) {
            db.exec(QStringLiteral(
                        "INSERT INTO Block (Block_ID, Block_Desc, Cultivar_No, Irr_Reccom_ID) "
                        "VALUES (?1, ?2, 1, 1)"),
                    {b, QStringLiteral("Block %1").arg(b)});
            for (int k = 0; k < kProfilesPerBlock; ++k) {
                // Profile ids come from the block and the slot, e.g. block 7 gives 70, 71 and 72;
                // k stays below 10, so no two blocks share an id.
                const qint64 id = b * 10 + k;
                profiles.push_back(id);
                // The third profile of each block gets -10 for senFact and the other two get 0, so
                // the report meets both values.
                db.exec(
                    QStringLiteral(
                        "INSERT INTO Profile (Profile_ID, senFact, Hardware_ID, Irr_Reccom_Scale, "
                        "URAW, LRAW, ROOTURAW, ROOTLRAW) VALUES (?1, ?2, 6, 25, 240, 180, 240, "
                        "180)"),
                    {id, k == 2 ? -10 : 0});
                db.exec(QStringLiteral(
                            "INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (?1, ?2)"),
                        {b, id});
                tilm::CreateReadingsTable(db, id);
                // Only six depths and the battery voltage are filled; Depth_7 to Depth_10 and the
                // temperatures stay unset.
                tilm::Statement st = db.prepare(
                    QStringLiteral(
                        "INSERT INTO %1 (Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, "
                        "Depth_4, Depth_5, Depth_6, Batt_Voltage) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                        "?7, ?8, 3.9)")
                        .arg(tilm::QuoteIdent(tilm::ReadingsTableName(id))));
                // The bounds are inclusive: 365 days (no 29 February in the span) times 24 hours
                // gives 8,760 rows per profile, 1,314,000 in all.
                for (QDate d = kSeasonStart; d <= kToday; d = d.addDays(1)) {
                    const QString date = tilm::DbDate(d);
                    for (int h = 0; h < 24; ++h) {
                        st.reset();
                        st.bindText(1, date).bindText(
                            2, QStringLiteral("%1:00:00").arg(h, 2, 10, QLatin1Char('0')));
                        // Depth values stay between 33 and 44; e.g. s = 3, h = 10 on the 15th
                        // gives 30 + 3 + (25 % 7) = 37.
                        for (int s = 3; s <= 8; ++s) st.bindDouble(s, 30 + s + (h + d.day()) % 7);
                        st.exec();
                    }
                }
            }
        }
        t.commit();
    }
};

// A function-local static: built on the first call, then reused by every later benchmark in the
// run.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReportRows(benchmark::State& state) {
    Fixture& f = fixture();
    tilm::SqliteDb db;
    db.open(f.path);
    size_t rows = 0;
    for (auto _ : state) {
        const tilm::ReportRows r = tilm::ComputeReportRows(db, kToday);
        rows = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    // Checked after timing, on the last iteration's result: the report must have one row per
    // profile, 150 here.
    if (rows != f.profiles.size()) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * int64_t(f.profiles.size()));
}

void BM_NewestReadingsRawSqlite(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    // Read-only, with sqlite's default threading mode.
    sqlite3_open_v2(f.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray today = tilm::DbDate(kToday).toUtf8();
    std::vector<QByteArray> sql;
    // The query texts are built before timing; each asks for the newest reading on or before today
    // by date, then time.
    for (qint64 id : f.profiles)
        sql.push_back(
            QStringLiteral(
                "SELECT Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, Depth_4, "
                "Depth_5, Depth_6, Depth_7, Depth_8, Depth_9, Depth_10 FROM \"Data_Prof_%1\" "
                "WHERE Reading_Date <= ?1 ORDER BY Reading_Date DESC, Reading_Time DESC LIMIT 1")
                .arg(id)
                .toUtf8());
    for (auto _ : state) {
        double total = 0;
        for (const QByteArray& q : sql) {
            sqlite3_stmt* st = nullptr;
            // A length of -1 makes sqlite read up to the terminating NUL, which QByteArray keeps
            // after its data.
            sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, today.constData(), int(today.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
                benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
                // The four unfilled depths are NULL, and sqlite3_column_double reads NULL as 0.0,
                // so they add nothing to total.
                for (int k = 2; k < 12; ++k) total += sqlite3_column_double(st, k);
            }
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(total);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * int64_t(f.profiles.size()));
}

}  // namespace

BENCHMARK(BM_ReportRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewestReadingsRawSqlite)->Unit(benchmark::kMillisecond);
// The printed ratio is the report's time divided by the raw queries' time.
TILM_BENCH_RATIO(report_rows, "BM_ReportRows", "BM_NewestReadingsRawSqlite");
