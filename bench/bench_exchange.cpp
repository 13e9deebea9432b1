// Backup archives of a 100 MB season: our export against a bare snapshot
// with SQLite's backup API compressed by libzip at the same level, and our
// import against extracting the entry and copying the file raw.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "backupimport.h"
#include "benchratio.h"
#include "schema.h"
#include "sqlitedb.h"

namespace {

// The season generator adds profile tables until the file reaches this size (100 MiB).
constexpr qint64 kSeasonBytes = 100LL * 1024 * 1024;

// dir owns the season file and the archive and removes them when the Season is destroyed.
struct Season {
    QTemporaryDir dir;
    QString path;
    QString archive;
};

// A season file of about 100 MB of readings and its archive, built once.
Season& season() {
    // The season is built on the first call only, and each benchmark makes that call before its
    // timed loop, so generating it is never measured.
    static std::unique_ptr<Season> s;
    if (s) return *s;
    s = std::make_unique<Season>();
    s->path = s->dir.path() + "/2023.mdb";
    tilm::SqliteDb db;
    db.create(s->path);
    db.execScript(
        "CREATE TABLE Settings (Setting TEXT, Value TEXT);"
        "INSERT INTO Settings VALUES ('Metric', '1');");
    QString columns = "Reading_Date, Reading_Time";
    QString params = "?1, ?2";
    for (int k = 1; k <= 10; ++k) {
        columns += QStringLiteral(", Depth_%1, Temp_%1").arg(k);
        // For k = 1 this adds ?3, ?4, and for k = 10 it adds ?21, ?22, matching the 22 columns
        // listed.
        params += QStringLiteral(", ?%1, ?%2").arg(2 * k + 1).arg(2 * k + 2);
    }
    // The size is checked only after each whole profile table is committed, so the file ends
    // somewhat above kSeasonBytes.
    for (qint64 profile = 1; QFileInfo(s->path).size() < kSeasonBytes; ++profile) {
        tilm::CreateReadingsTable(db, profile);
        tilm::Transaction t(db);
        tilm::Statement st = db.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(tilm::QuoteIdent(tilm::ReadingsTableName(profile)), columns, params));
        const QDate start(2023, 7, 1);
        // 35040 is 365 days of 96 quarter hours.
        for (int i = 0; i < 35040; ++i) {  // a year of quarter hours
            st.reset();
            st.bindText(1, start.addDays(i / 96).toString(Qt::ISODate));
            st.bindText(2, QStringLiteral("%1:%2:00")
                               .arg((i % 96) / 4, 2, 10, QLatin1Char('0'))
                               .arg((i % 4) * 15, 2, 10, QLatin1Char('0')));
            for (int k = 1; k <= 10; ++k) {
                // Depths step by 0.1 within 20.0 to 59.9, and the profile shifts them per table;
                // for example i = 0, k = 1, profile = 1 gives (0 + 13 + 1) % 400 = 14, so 21.4.
                st.bindDouble(2 * k + 1, 20.0 + ((i * 7 + k * 13 + profile) % 400) / 10.0);
                // Temperatures change only once an hour (i/4) and stay within 12.0 to 26.9.
                st.bindDouble(2 * k + 2, 12.0 + ((i / 4 + k * 3) % 150) / 10.0);
            }
            st.exec();
        }
        t.commit();
    }
    // The file is closed before the archive is built from its path.
    db.close();
    s->archive = s->dir.path() + "/2023.tvb";
    QDir().mkpath(s->dir.path() + "/work");
    tilm::WriteBackupArchive(s->path, s->archive, s->dir.path() + "/work");
    return *s;
}

void BM_ExportOurs(benchmark::State& state) {
    Season& s = season();
    tilm::SqliteDb db;
    // The source is opened once, read-only, outside the loop, so only writing the archive is
    // timed.
    db.open(s.path, tilm::SqliteDb::Mode::ReadOnly);
    const QString work = s.dir.path() + "/work";
    for (auto _ : state) {
        tilm::WriteBackupArchive(db, "2023.mdb", s.dir.path() + "/ours.tvb", work);
    }
}

void BM_ExportBaseline(benchmark::State& state) {
    Season& s = season();
    sqlite3* source = nullptr;
    sqlite3_open_v2(QFile::encodeName(s.path).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray snapshot = QFile::encodeName(s.dir.path() + "/baseline.snapshot");
    const QByteArray archive = QFile::encodeName(s.dir.path() + "/baseline.tvb");
    for (auto _ : state) {
        // The snapshot is removed so each backup starts from no file.
        QFile::remove(QString::fromLocal8Bit(snapshot));
        sqlite3* target = nullptr;
        sqlite3_open(snapshot.constData(), &target);
        sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
        // A step of -1 copies every page in one call.
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        sqlite3_close(target);
        int error = 0;
        // ZIP_TRUNCATE rebuilds the archive from nothing on each iteration.
        zip_t* za = zip_open(archive.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_source_t* src = zip_source_file(za, snapshot.constData(), 0, 0);
        const zip_int64_t i = zip_file_add(za, "2023.mdb", src, ZIP_FL_OVERWRITE);
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 9);
        // libzip reads and compresses the added file at zip_close, so that work falls inside the
        // timed loop.
        zip_close(za);
    }
    sqlite3_close(source);
}

void BM_ImportOurs(benchmark::State& state) {
    Season& s = season();
    const QString folder = s.dir.path() + "/import-ours";
    QDir().mkpath(folder);
    for (auto _ : state) {
        tilm::PreparedImport p = tilm::PrepareBackupImport(s.archive, folder);
        // The extracted file is moved to the target that PrepareBackupImport chose.
        tilm::MoveFileIntoPlace(p.extracted, p.target);
    }
}

void BM_ImportBaseline(benchmark::State& state) {
    Season& s = season();
    const QString folder = s.dir.path() + "/import-baseline";
    QDir().mkpath(folder);
    const QString extracted = folder + "/extracted.mdb";
    const QString target = folder + "/2023.mdb";
    // The 1 MiB read buffer is allocated once, outside the timed loop.
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (auto _ : state) {
        // QFile::copy does not overwrite an existing file, so both files are removed before each
        // pass.
        QFile::remove(extracted);
        QFile::remove(target);
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(s.archive).constData(), ZIP_RDONLY, &error);
        zip_file_t* zf = zip_fopen_index(za, 0, 0);
        QFile out(extracted);
        out.open(QIODevice::WriteOnly);
        // The loop stops when zip_fread returns 0 at the end of the entry, or a negative value.
        for (zip_int64_t n; (n = zip_fread(zf, buffer.get(), 1 << 20)) > 0;)
            out.write(buffer.get(), n);
        out.close();
        zip_fclose(zf);
        // zip_discard closes the archive without writing anything back.
        zip_discard(za);
        QFile::copy(extracted, target);
    }
}

}  // namespace

// One export per repetition, because each one handles about 100 MiB; three repetitions give three
// samples.
BENCHMARK(BM_ExportOurs)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ExportBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ImportOurs)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_ImportBaseline)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
TILM_BENCH_RATIO(export_100mb, "BM_ExportOurs", "BM_ExportBaseline");
TILM_BENCH_RATIO(import_100mb, "BM_ImportOurs", "BM_ImportBaseline");
