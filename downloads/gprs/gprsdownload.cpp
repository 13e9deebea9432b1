/*
 * Runs the GPRS window's refresh and download against the telemetry server and builds the texts it
 * shows afterwards. RefreshServerFiles opens its own FTP session, lists the server folder, matches
 * the names to the profiles, then closes the session. GprsDownload keeps one session in m_ftp
 * across its calls, which must run in this order: fetch, import (which makes no server call),
 * deleteImported, close. fetch narrows each ticked profile's Files to the names actually fetched,
 * import sorts them into m_imported and m_kept, and deleteImported removes only the imported names
 * from the server.
 */
#include "gprsdownload.h"

#include <QDir>

#include "clock.h"
#include "gprsfile.h"
#include "mlstrings.h"

namespace tilm {

namespace {

// A paragraph of a summary: the heading text, then one name a line.
QString namesParagraph(const QString& heading, const QStringList& names) {
    QString text = heading;
    for (const QString& name : names) text += QStringLiteral("\r\n") + name;
    return text;
}

// Builds one step text, e.g. ("Receiving files...", 7, 2, 5) gives "Receiving files... (Profile:7
// - file 2 of 5)".
QString fileStep(const char* what, qint32 profile, int n, int k) {
    return QString::fromLatin1(what) + QStringLiteral(" (Profile:") + QString::number(profile) +
           QStringLiteral(" - file ") + QString::number(n) + QStringLiteral(" of ") +
           QString::number(k) + QLatin1Char(')');
}

}  // namespace

GprsRefresh RefreshServerFiles(const GprsLogin& login, const QList<qint32>& profileIds,
                               const GprsReport& report) {
    GprsRefresh result;
    FTP ftp;
    report.setStatus(QStringLiteral("Connecting to FTP Server..."));
    QString error;
    if (!ftp.FTPInit(login.host, login.user, login.password, 0, 0, QString(), QString(), error)) {
        // Falls back to a fixed text in case the session's error text is empty.
        result.error = error.isEmpty() ? QStringLiteral("Error in Connecting to FTP Server") : error;
        return result;
    }
    report.setStatus(QStringLiteral("Connected to FTP Server"));
    report.setStatus(QStringLiteral("Connected to FTP Server (Retrieving list of avail. files)"));
    QStringList names;
    if (!ftp.FTPGetDirFiles(QString(), names, error)) {
        result.error = error.isEmpty() ? QStringLiteral("Error in Connecting to FTP Server") : error;
        return result;
    }
    report.setStatus(QStringLiteral("Connected to FTP Server (Processing list of avail. files)"));
    result.match = MatchListingToProfiles(names, profileIds);
    ftp.FTPClose();
    result.ok = true;
    return result;
}

GprsDownload::GprsDownload(GprsLogin login, QString localFolder,
                           std::vector<GPRSProfileFiles> ticked)
    : m_login(std::move(login)), m_localFolder(std::move(localFolder)),
      m_ticked(std::move(ticked)) {}

bool GprsDownload::fetch(const GprsReport& report, QString& error) {
    report.setStatus(QStringLiteral("Connecting to FTP Server..."));
    // The local folder is checked before connecting, so a missing folder costs no connection;
    // LoadText(1504) gets the folder path.
    if (!QDir(m_localFolder).exists()) {
        error = LoadText(1504).arg(m_localFolder);
        return false;
    }
    // FTPInit leaves error unchanged on success, so clearing it here lets a successful fetch
    // return an empty error.
    error.clear();
    if (!m_ftp.FTPInit(m_login.host, m_login.user, m_login.password, 0, 0, QString(), QString(),
                       error))
        return false;
    // Only a successful FTPInit sets this flag, so close() never calls FTPClose on a session that
    // never opened; m_gone is cleared so a repeated fetch starts afresh.
    m_connected = true;
    m_gone.clear();
    for (GPRSProfileFiles& entry : m_ticked) {
        const int k = int(entry.Files.size());
        const QDateTime start = Now();
        QStringList fetched;
        for (int n = 1; n <= k; ++n) {
            const QString& name = entry.Files.at(n - 1);
            report.setStatus(fileStep("Receiving files...", entry.ProfileID, n, k) +
                             QLatin1Char(' ') + FilePercentText(n, k) + QLatin1Char('%'));
            QString fileError;
            // Each file gets its own error text, so a skipped gone file leaves error untouched;
            // any other failure copies it out and stops, with the session still open until
            // close().
            if (m_ftp.FTPGet(m_localFolder, name, QString(), fileError, true)) {
                fetched << name;
            } else if (m_ftp.FTPGetFileGone()) {
                // A local file of that name is an older copy: it is not
                // imported in its place.
                m_gone << name;
            } else {
                error = fileError;
                return false;
            }
            report.setSpeed(QString::number(n) + QStringLiteral(" files (") +
                            SecondsPerFileText(start.secsTo(Now()), n) + QStringLiteral(" sec)"));
        }
        // After this, import and deleteImported see only the files now on disk, and gone files
        // drop out; a fetch stopped midway leaves the current and later profiles unnarrowed.
        entry.Files = fetched;
        entry.FileCount = qint32(fetched.size());
    }
    report.setSpeed(QString());
    return true;
}

void GprsDownload::import(
    SqliteDb& db, const GprsReport& report,
    const std::function<void(MessageIcon, const QString&, const QString&)>& showMessage) {
    // Both lists are cleared, so each import starts from empty lists.
    m_imported.clear();
    m_kept.clear();
    for (const GPRSProfileFiles& entry : m_ticked) {
        const int k = int(entry.Files.size());
        bool missingProfile = false;
        for (int n = 1; n <= k; ++n) {
            const QString& name = entry.Files.at(n - 1);
            report.setStatus(fileStep("Importing files...", entry.ProfileID, n, k));
            const FileImportResult result =
                ImportGPRSFile(db, m_localFolder + QLatin1Char('/') + name,
                               QString::number(entry.ProfileID), showMessage);
            if (result.outcome == FileImportResult::Outcome::Imported) {
                m_imported << name;
            } else {
                m_kept << name;
                // The flag collects over all files of this profile, so its message box shows once
                // per profile, not once per file.
                missingProfile =
                    missingProfile || result.outcome == FileImportResult::Outcome::ProfileMissing;
            }
        }
        // A profile deleted since the refresh: its files stay everywhere.
        if (missingProfile && showMessage)
            showMessage(MessageIcon::Information, QStringLiteral("FTP of Files."),
                        LoadText(1513).arg(entry.ProfileID));
    }
}

bool GprsDownload::deleteImported(const GprsReport& report, QString& error) {
    for (const GPRSProfileFiles& entry : m_ticked) {
        QStringList names;
        for (const QString& name : entry.Files)
            if (m_imported.contains(name)) names << name;
        const int k = int(names.size());
        for (int n = 1; n <= k; ++n) {
            report.setStatus(fileStep("Deleting files...", entry.ProfileID, n, k) +
                             QLatin1Char(' ') + FilePercentText(n, k) + QLatin1Char('%'));
            // The first failed delete stops the loop with FTPDel's error, and files already
            // deleted stay deleted.
            if (!m_ftp.FTPDel(names.at(n - 1), QString(), error, true)) return false;
        }
    }
    return true;
}

void GprsDownload::close() {
    if (m_connected) m_ftp.FTPClose();
    // The flag is reset, so a second close() does nothing.
    m_connected = false;
}

QString DeleteQuestionText(const QStringList& kept, const QStringList& gone) {
    QString text = QStringLiteral("Delete files for selected profiles?");
    // Paragraphs are separated by a blank line, with the kept files before the gone ones.
    if (!kept.isEmpty()) text += QStringLiteral("\r\n\r\n") + namesParagraph(LoadText(1509), kept);
    if (!gone.isEmpty()) text += QStringLiteral("\r\n\r\n") + namesParagraph(LoadText(2400), gone);
    return text;
}

QString NothingImportedText(const QStringList& kept, const QStringList& gone) {
    QStringList paragraphs;
    if (!kept.isEmpty()) paragraphs << namesParagraph(LoadText(1510), kept);
    if (!gone.isEmpty()) paragraphs << namesParagraph(LoadText(2400), gone);
    // With both lists empty, join returns an empty string.
    return paragraphs.join(QStringLiteral("\r\n\r\n"));
}

}  // namespace tilm
