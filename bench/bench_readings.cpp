// Opening a season of readings (35,000 rows of one profile) in the readings
// grid's model against raw sqlite3 doing the same useful work: the same rows
// read, every cell's text made once, with the program's own text functions.
//   readings_scroll: open the model and go through every row to the end,
//                    every cell as the grid shows it; the baseline reads the
//                    period's rows in order and makes the same texts.
//   readings_open_end: open the model and show the last screenful, as a jump
//                    to the end does; the baseline counts the period's rows,
//                    reads the rows of the last page (the rows the model
//                    reads) and makes the texts of the last screenful.
// Both sides open their connection for one thread (no engine mutex). The
// baselines' texts are compared with the model's before timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QTemporaryDir>
#include <QTime>
#include <memory>

#include "benchratio.h"
#include "modgen.h"
#include "readingsgrid.h"
#include "readingsmodel.h"
#include "schema.h"
#include "sqlitedb.h"

namespace {

constexpr int kRows = 35000;
constexpr int kScreen = 40;
constexpr qint64 kRainUnit = 1;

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
            "INSERT INTO Block (Block_ID, Block_Desc, Irr_Reccom_ID) VALUES (1, 'North', ?1)"),
                {kRainUnit});
        db.exec(QStringLiteral("INSERT INTO Profile (Profile_ID, Hardware_ID) VALUES (101, 6)"));
        db.exec(QStringLiteral("INSERT INTO Block_Profile (Block_ID, Profile_ID) VALUES (1, 101)"));
        tilm::CreateReadingsTable(db, 101);
        tilm::Transaction t(db);
        tilm::Statement st = db.prepare(QStringLiteral(
            "INSERT INTO Data_Prof_101 (Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, "
            "Depth_4, Depth_5, Depth_6, Temp_1, Temp_2, Temp_3, Temp_4, Temp_5, Temp_6, "
            "Batt_Voltage, Temp_Sensor, Rain_Gauge) VALUES (?1, ?2, ?3, ?3 + 1.5, ?3 + 2.25, "
            "?3 + 3, ?3 + 4, ?3 + 5, 14.5, 15, 15.5, 16, 16.5, 17, 3.91, 21.4, ?4)"));
        for (int i = 0; i < kRows; ++i) {
            st.reset();
            st.bindText(1, tilm::DbDate(first().addDays(i / 96)));
            st.bindText(2, tilm::DbTime(QTime(0, 0).addSecs((i % 96) * 900)));
            st.bindDouble(3, 20.0 + (i % 50) / 10.0);
            // A Null now and then, as a reading without that sensor has.
            if (i % 13 == 0)
                st.bindNull(4);
            else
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

void openForOneThread(tilm::SqliteDb& db) {
    db.open(season().path, tilm::SqliteDb::Mode::ReadWrite, tilm::SqliteDb::Threads::One);
}

void readCells(const tilm::ReadingsModel& m, int from, int to) {
    for (int r = from; r < to; ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.index(r, c).data().toString());
}

void BM_ModelScrollToEnd(benchmark::State& state) {
    tilm::SqliteDb db;
    openForOneThread(db);
    for (auto _ : state) {
        tilm::ReadingsModel m;
        const int rows = m.LoadReadings(db, 101, 1, Season::first(), Season::last());
        readCells(m, 0, rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ModelOpenAtEnd(benchmark::State& state) {
    tilm::SqliteDb db;
    openForOneThread(db);
    for (auto _ : state) {
        tilm::ReadingsModel m;
        const int rows = m.LoadReadings(db, 101, 1, Season::first(), Season::last());
        readCells(m, rows - kScreen, rows);
    }
}

// ------------------------------------------------------------ raw sqlite3

constexpr int kSensors = 6;
constexpr const char* kColumns =
    "ID, Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, Depth_4, Depth_5, Depth_6, "
    "Temp_1, Temp_2, Temp_3, Temp_4, Temp_5, Temp_6, Batt_Voltage, Temp_Sensor, Rain_Gauge";

struct RawConnection {
    sqlite3* db = nullptr;
    QByteArray from = tilm::DbDate(Season::first()).toUtf8();
    QByteArray to = tilm::DbDate(Season::last()).toUtf8();
    RawConnection() {
        sqlite3_open_v2(season().path.toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    ~RawConnection() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const QByteArray& sql) const {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
        return st;
    }
    void bindPeriod(sqlite3_stmt* st) const {
        sqlite3_bind_text(st, 1, from.constData(), int(from.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, to.constData(), int(to.size()), SQLITE_STATIC);
    }
};

// Makes the texts of the current row, as the grid shows them, and hands
// each to sink. Dates come many to a day: the last one is kept.
class RawRowTexts {
  public:
    template <class Sink>
    void operator()(sqlite3_stmt* st, Sink&& sink) {
        const auto* date = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const int dateBytes = sqlite3_column_bytes(st, 1);
        if (m_date != QByteArrayView(date, dateBytes)) {
            m_date = QByteArray(date, dateBytes);
            m_dateText = tilm::ReadingDateText(QString::fromUtf8(m_date));
        }
        sink(m_dateText);
        const auto* time = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        sink(tilm::ReadingTimeText(QString::fromUtf8(time, sqlite3_column_bytes(st, 2))));
        for (int c = 3; c < 3 + kSensors; ++c) sink(number(st, c));
        sink(m_depthFact);
        for (int c = 3 + kSensors; c < 3 + 2 * kSensors + 2; ++c) sink(number(st, c));
        sqlite3_value* rain = sqlite3_column_value(st, 3 + 2 * kSensors + 2);
        sink(sqlite3_value_type(rain) == SQLITE_NULL
                 ? QString()
                 : tilm::ReadingNumberText(
                       tilm::RainGaugeShown(kRainUnit, sqlite3_value_double(rain))));
    }

  private:
    static QString number(sqlite3_stmt* st, int c) {
        sqlite3_value* v = sqlite3_column_value(st, c);
        if (sqlite3_value_type(v) == SQLITE_NULL) return QString();
        return tilm::ReadingNumberText(sqlite3_value_double(v));
    }
    QByteArray m_date;
    QString m_dateText;
    QString m_depthFact = QString::number(0);
};

void sinkText(const QString& text) { benchmark::DoNotOptimize(text); }

// The period's rows in date and time order.
QByteArray scrollSql() {
    return QByteArray("SELECT ") + kColumns +
           " FROM Data_Prof_101 WHERE Reading_Date BETWEEN ?1 AND ?2 "
           "ORDER BY Reading_Date, Reading_Time";
}

// The rows of the period from the end, newest first.
QByteArray lastRowsSql() {
    return QByteArray("SELECT ") + kColumns +
           " FROM Data_Prof_101 WHERE Reading_Date BETWEEN ?1 AND ?2 "
           "ORDER BY Reading_Date DESC, Reading_Time DESC LIMIT ?3";
}

int countRows(const RawConnection& raw) {
    sqlite3_stmt* st = raw.prepare(
        "SELECT count(*) FROM Data_Prof_101 WHERE Reading_Date BETWEEN ?1 AND ?2");
    raw.bindPeriod(st);
    sqlite3_step(st);
    const int rows = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return rows;
}

bool baselineTextsMatch() {
    tilm::SqliteDb db;
    openForOneThread(db);
    tilm::ReadingsModel m;
    const int rows = m.LoadReadings(db, 101, 1, Season::first(), Season::last());
    RawConnection raw;
    if (rows != kRows || countRows(raw) != rows) return false;
    sqlite3_stmt* st = raw.prepare(scrollSql());
    raw.bindPeriod(st);
    RawRowTexts texts;
    bool same = true;
    for (int r = 0; same && sqlite3_step(st) == SQLITE_ROW; ++r) {
        QStringList cells;
        texts(st, [&cells](const QString& t) { cells << t; });
        same = cells == m.rowTexts(r);
    }
    sqlite3_finalize(st);
    return same;
}

bool baselineChecked(benchmark::State& state) {
    static const bool same = baselineTextsMatch();
    if (!same) state.SkipWithError("the raw baseline makes other texts than the model");
    return same;
}

void BM_RawSqliteScroll(benchmark::State& state) {
    if (!baselineChecked(state)) return;
    RawConnection raw;
    for (auto _ : state) {
        sqlite3_stmt* st = raw.prepare(scrollSql());
        raw.bindPeriod(st);
        RawRowTexts texts;
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            texts(st, sinkText);
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RawSqliteOpenAtEnd(benchmark::State& state) {
    if (!baselineChecked(state)) return;
    RawConnection raw;
    for (auto _ : state) {
        const int rows = countRows(raw);
        // The model reads whole pages: the rows from the start of the page
        // holding the last screenful.
        const int pageStart =
            (rows - kScreen) / tilm::ReadingsModel::kPageSize * tilm::ReadingsModel::kPageSize;
        sqlite3_stmt* st = raw.prepare(lastRowsSql());
        raw.bindPeriod(st);
        sqlite3_bind_int(st, 3, rows - pageStart);
        RawRowTexts texts;
        for (int r = 0; sqlite3_step(st) == SQLITE_ROW; ++r) {
            if (r < kScreen)
                texts(st, sinkText);
            else
                benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        }
        sqlite3_finalize(st);
    }
}

}  // namespace

BENCHMARK(BM_ModelScrollToEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelOpenAtEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteOpenAtEnd)->Unit(benchmark::kMillisecond);
TILM_BENCH_RATIO(readings_scroll, "BM_ModelScrollToEnd", "BM_RawSqliteScroll");
TILM_BENCH_RATIO(readings_open_end, "BM_ModelOpenAtEnd", "BM_RawSqliteOpenAtEnd");
