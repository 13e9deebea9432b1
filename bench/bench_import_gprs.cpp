// The GPRS road: telemetry files holding 100,000 records fetched from a
// loopback FTP server through the FTP session and imported, against fetching
// the same bytes with a bare libcurl transfer plus the cable import of the
// same readings (a readings file), in the same run.
//
// Both sides drive libcurl through a multi handle that never sleeps while
// libcurl has nothing to wait on: curl_easy_perform (libcurl 7.88) now and
// then waits a whole second between a passive-mode reply and the start of
// the data connection, which made single repetitions of either side take
// seconds longer and the ratio swing between 0.4 and 2.5. The fixture
// fetches every file once before any timing, so the server's first
// connection and the files' first reads fall on neither side.
//
// Both sides send the same commands for each file (EPSV, SIZE, RETR over one
// login); the session adds only its request for TLS (AUTH SSL, AUTH TLS)
// once per login. What our side does beyond the baseline is the GPRS work
// itself: each record is decoded from hexadecimal into a readings line, each
// file is written through a temporary file and stored in a transaction of
// its own (whole or not at all).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "benchratio.h"
#include "benchseason.h"
#include "clock.h"
#include "ftpsession.h"
#include "ftptestserver.h"
#include "gprsfile.h"
#include "programfolder.h"
#include "readingsimport.h"
#include "schema.h"
#include "sqlitedb.h"

namespace {

constexpr qint64 kProfile = 101;
constexpr int kRecords = 100000;
constexpr int kFiles = 10;  // a unit's files hold a few days each

QByteArray hex(unsigned value, int digits) {
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

// Record i as a unit writes it, every 15 minutes from 1 January 2020.
QByteArray recordAt(int i) {
    const QDateTime t = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 900);
    QByteArray r = "$GPRS,101," + t.toString(QStringLiteral("yyMMddHHmm")).toLatin1() + ',';
    for (int k = 0; k < 6; ++k) r += hex(unsigned(20000 + k * 300 + i % 37 * 11), 4);
    r += ',';
    for (int k = 0; k < 6; ++k) r += hex(unsigned(60 + k + i % 11), 2);
    r += ',' + hex(unsigned(18000 + i % 50), 4) + hex(unsigned(i % 3), 4) + hex(unsigned(36 + i % 5), 2);
    return r + "#\r\n";
}

class GprsFixture;
bool fetchBare(const GprsFixture& f);

class GprsFixture {
  public:
    GprsFixture() {
        m_season = tilmbench::MakeBenchSeason(m_home.path(), kProfile);
        // The server's files, and the same readings as one readings file.
        QFile cable(cableSource());
        cable.open(QIODevice::WriteOnly);
        const int perFile = kRecords / kFiles;
        for (int f = 0; f < kFiles; ++f) {
            const QString name = QStringLiteral("G101_%1.txt").arg(2001010000 + f);
            QByteArray content;
            for (int i = f * perFile; i < (f + 1) * perFile; ++i) {
                const QByteArray rec = recordAt(i);
                content += rec;
                tilm::Reading r;
                tilm::ReadGPRSRecord(QByteArrayView(rec).first(rec.indexOf('#')).sliced(0), true, r);
                cable.write(tilm::FormatReadingsCsvLine(r, kProfile) + "\r\n");
            }
            m_server.putFile(name, content);
            m_names << name;
        }
        // Warm: one fetch of every file before anything is timed.
        QDir().mkpath(baselineFolder());
        fetchBare(*this);
    }

    void enter() { tilmbench::EnterBenchHome(m_home.path()); }
    QString season() const { return m_season; }
    QString host() const { return m_server.host(); }
    QStringList names() const { return m_names; }
    QString cableSource() const { return m_home.path() + QStringLiteral("/source.csv"); }
    QString downloads() const { return tilm::DataFolder() + QStringLiteral("FTPDownloads"); }
    QString baselineFolder() const { return m_home.path() + QStringLiteral("/bare"); }

    void emptyTable(tilm::SqliteDb& db) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + tilm::ReadingsTableName(kProfile));
        tilm::CreateReadingsTable(db, kProfile);
    }

  private:
    QTemporaryDir m_home;
    QString m_season;
    tilmtest::FtpTestServer m_server;
    QStringList m_names;
};

size_t writeToStdio(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// Runs one transfer to its end as the FTP session does: a multi handle,
// waiting on its sockets, a millisecond when it has none to wait on.
CURLcode runTransfer(CURLM* multi, CURL* curl) {
    curl_multi_add_handle(multi, curl);
    int running = 1;
    while (running && curl_multi_perform(multi, &running) == CURLM_OK && running) {
        fd_set read, write, except;
        FD_ZERO(&read);
        FD_ZERO(&write);
        FD_ZERO(&except);
        int maxFd = -1;
        long timeout = -1;
        curl_multi_fdset(multi, &read, &write, &except, &maxFd);
        curl_multi_timeout(multi, &timeout);
        int wait = timeout < 0 || timeout > 1000 ? 1000 : int(timeout);
        if (maxFd < 0) wait = std::min(wait, 1);
        curl_multi_poll(multi, nullptr, 0, wait, nullptr);
    }
    CURLcode rc = CURLE_RECV_ERROR;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) rc = m->data.result;
    curl_multi_remove_handle(multi, curl);
    return rc;
}

// Fetches every server file into the baseline folder with bare libcurl.
bool fetchBare(const GprsFixture& f) {
    const QByteArray user = "farmer";
    const QByteArray password =
        tilmtest::FtpTestServer::password(QStringLiteral("farmer")).toUtf8();
    CURLM* multi = curl_multi_init();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToStdio);
    bool ok = true;
    for (const QString& name : f.names()) {
        const QByteArray url = "ftp://" + f.host().toUtf8() + '/' + name.toUtf8();
        const QByteArray local = QFile::encodeName(f.baselineFolder() + QLatin1Char('/') + name);
        FILE* out = std::fopen(local.constData(), "wb");
        if (!out) {
            ok = false;
            continue;
        }
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
        ok = runTransfer(multi, curl) == CURLE_OK && ok;
        std::fclose(out);
    }
    curl_easy_cleanup(curl);
    curl_multi_cleanup(multi);
    return ok;
}

GprsFixture& gprsFixture() {
    static GprsFixture f;
    return f;
}

void BM_GprsFetchImport(benchmark::State& state) {
    GprsFixture& f = gprsFixture();
    f.enter();
    tilm::SqliteDb db;
    db.open(f.season());
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyTable(db);
        state.ResumeTiming();
        tilm::FTP ftp;
        QString error;
        if (!ftp.FTPInit(f.host(), QStringLiteral("farmer"),
                         tilmtest::FtpTestServer::password(QStringLiteral("farmer")), 0, 0,
                         QString(), QString(), error)) {
            state.SkipWithError("no session");
            return;
        }
        for (const QString& name : f.names()) {
            if (!ftp.FTPGet(f.downloads(), name, QString(), error, true)) {
                state.SkipWithError("fetch");
                return;
            }
        }
        ftp.FTPClose();
        qint64 stored = 0;
        for (const QString& name : f.names())
            stored += tilm::ImportGPRSFile(db, f.downloads() + QLatin1Char('/') + name,
                                           QString::number(kProfile))
                          .stored;
        if (stored != kRecords) {
            state.SkipWithError("not every record stored");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_BareFetchCableImport(benchmark::State& state) {
    GprsFixture& f = gprsFixture();
    f.enter();
    QDir().mkpath(f.baselineFolder());
    tilm::SqliteDb db;
    db.open(f.season());
    const QString target = tilm::RivasondeDataFolder() + QStringLiteral("/101.csv");
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyTable(db);
        QFile::remove(target);
        QFile::copy(f.cableSource(), target);
        tilm::ReadingsImport batch(db);
        batch.beginBatch();
        state.ResumeTiming();
        if (!fetchBare(f)) {
            state.SkipWithError("fetch");
            return;
        }
        const auto r = batch.ImportReadingsFile(target, QString::number(kProfile));
        if (r.stored != kRecords) {
            state.SkipWithError("not every reading stored");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BM_GprsFetchImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareFetchCableImport)->Unit(benchmark::kMillisecond)->UseRealTime();
TILM_BENCH_RATIO(gprs_fetch_import, "BM_GprsFetchImport/real_time",
                 "BM_BareFetchCableImport/real_time");
