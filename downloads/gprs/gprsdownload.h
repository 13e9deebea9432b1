#pragma once

// The steps of the GPRS window's refresh and download against the telemetry
// server, free of widgets: each step blocks on the server, so the window
// runs them on a worker thread and shows their texts as they come.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ftpsession.h"
#include "gprsprofiles.h"
#include "messages.h"
#include "sqlitedb.h"

namespace tilm {

struct GprsLogin {
    QString host;  // TelemetryServerHost()
    QString user;
    QString password;
};

// Where the steps report: the step text (the window's first status bar) and
// the transfer speed (its second one). Called on the thread of the step.
struct GprsReport {
    std::function<void(const QString&)> status;
    std::function<void(const QString&)> speed;
    void setStatus(const QString& text) const {
        if (status) status(text);
    }
    void setSpeed(const QString& text) const {
        if (speed) speed(text);
    }
};

struct GprsRefresh {
    bool ok = false;
    QString error;  // the session's error text, or the fixed one
    ListingMatch match;
};

// Connects, lists the server's folder and matches its files to the profiles.
GprsRefresh RefreshServerFiles(const GprsLogin& login, const QList<qint32>& profileIds,
                               const GprsReport& report);

// One download: fetch every file of the ticked profiles, import them, then
// delete on the server those imported to their end.
class GprsDownload {
  public:
    GprsDownload(GprsLogin login, QString localFolder, std::vector<GPRSProfileFiles> ticked);

    // Connects and fetches every file. A file the server listed but no
    // longer gives (a 550 reply: another computer sharing the account took
    // it) is skipped and counted among goneFiles(); any other failure stops
    // the download: false, error holds the text to show.
    bool fetch(const GprsReport& report, QString& error);
    // Imports every fetched file into its profile; a failed file shows its
    // box through showMessage and the next file follows.
    void import(SqliteDb& db, const GprsReport& report,
                const std::function<void(MessageIcon, const QString&, const QString&)>& showMessage);
    // The server files imported to their end, those that were not, and
    // those listed but gone when fetched (never imported or deleted).
    QStringList importedFiles() const { return m_imported; }
    QStringList keptFiles() const { return m_kept; }
    QStringList goneFiles() const { return m_gone; }
    // Deletes the imported files on the server.
    bool deleteImported(const GprsReport& report, QString& error);
    void close();

  private:
    GprsLogin m_login;
    QString m_localFolder;
    std::vector<GPRSProfileFiles> m_ticked;
    FTP m_ftp;
    bool m_connected = false;
    QStringList m_imported;
    QStringList m_kept;
    QStringList m_gone;
};

// The question asked before deleting the imported files, naming the files
// that stay on the server and those that were gone when fetched.
QString DeleteQuestionText(const QStringList& kept, const QStringList& gone = {});
// The summary of a download that imported no file: the files that stay on
// the server and those that were gone; empty when there are none.
QString NothingImportedText(const QStringList& kept, const QStringList& gone);

}  // namespace tilm
