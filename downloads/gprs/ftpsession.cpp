/*
 * Wraps libcurl in an FTP session that logs in once, keeps one connection open between requests,
 * and reports failures as multi-line error texts. FTPInit checks the host and folder, builds the
 * easy and multi handles with time-outs and TLS settings, and tests the login with a no-body
 * request to the folder. Every later operation needs that open session. Each operation resets the
 * per-request options, sets its own, runs through Impl::perform and resets again, so no option
 * carries over into the next request. Report formats each failure with the procedure, libcurl code
 * and server reply, with the password masked.
 */
#include "ftpsession.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "mlstrings.h"
#include "usersettings.h"

namespace tilm {

namespace {

// Zero means no test override, and FTPInit then falls back to 60 seconds.
std::atomic<int> g_defaultTimeout{0};

const QString kSource = QStringLiteral("Movrandel FTP Class");

QString crlf() {
    return QStringLiteral("\r\n");
}

// What went wrong in an operation, for its error text.
struct Failure {
    QString message;  // the "Error Msg:" line
    bool hasNumber = false;
    long number = 0;
    QString source;  // empty: kSource
    QString description;
};

// The lines are joined by CRLF. Without a number the third line stays empty, so the source is
// always the fourth line.
QString formatFtpError(const Failure& f, const QString& procedure) {
    QStringList lines;
    lines << QStringLiteral("Error Msg: ") + f.message;
    lines << QStringLiteral("Procedure: ") + procedure;
    lines << (f.hasNumber ? QStringLiteral("Error Number: ") + QString::number(f.number)
                          : QString());
    lines << QStringLiteral("Error Source: ") + (f.source.isEmpty() ? kSource : f.source);
    if (!f.description.isEmpty()) lines << QStringLiteral("Description: ") + f.description;
    return lines.join(crlf());
}

// One operation's failure: fail() writes its error text into the caller's
// error string and returns false.
struct Report {
    // error refers to the caller's string, so a Report must not outlive it; message is the
    // operation's fixed text.
    Report(const QString& procedureName, const QString& message, QString& errorText)
        : procedure(procedureName), error(errorText) {
        f.message = message;
    }
    bool fail() {
        error = formatFtpError(f, procedure);
        return false;
    }
    bool fail(const QString& description) {
        f.description = description;
        return fail();
    }

    Failure f;
    QString procedure;
    QString& error;
};

// Every part of a server folder ("a/b") is a plain name.
bool isPlainServerFolder(const QString& folder) {
    // Because of SkipEmptyParts, "" and "a//b/" pass; only the named parts are checked.
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (!IsPlainServerName(part)) return false;
    return true;
}

size_t appendToBuffer(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    auto* file = static_cast<QSaveFile*>(user);
    const qint64 n = qint64(size * count);
    // Returning less than libcurl gave ends the transfer with a write error, which FTPGet reports
    // as a local write failure.
    return file->write(data, n) == n ? size * count : 0;  // 0 aborts the transfer
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* user) {
    const qint64 n = static_cast<QFile*>(user)->read(buffer, qint64(size * count));
    // A read error aborts the upload; a read of 0 bytes tells libcurl the file has ended.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// Rejects blanks, control characters, DEL, and the characters that would end or redirect the host
// part of the URL. A "host:port" form still passes.
bool validHost(const QString& host) {
    if (host.isEmpty()) return false;
    for (QChar c : host) {
        if (c.unicode() <= 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char('@') || c == QLatin1Char('?') || c == QLatin1Char('#') ||
            c.unicode() == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

bool IsPlainServerName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Names longer than 255 UTF-8 bytes are refused, whatever their characters.
    if (name.toUtf8().size() > 255) return false;
    for (QChar c : name) {
        // Separators, C0 controls, DEL and any other Unicode control character make a name not
        // plain.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') ||
            c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void SetFtpDefaultTimeoutForTesting(int seconds) {
    g_defaultTimeout = seconds;
}

struct FTP::Impl {
    CURL* curl = nullptr;
    CURLM* multi = nullptr;  // runs each request and keeps the connection between them
    QByteArray base;    // ftp://host[:port]/
    QString folder;     // the current server folder, "" for the login folder
    QString password;   // kept only to keep it out of error texts
    QByteArray reply;   // the server's reply lines of the last request
    char errorBuffer[CURL_ERROR_SIZE] = {};
    int timeout = 60;
    bool fileGone = false;  // the last FTPGet met a 550 to its RETR

    ~Impl() { close(); }

    void close() {
        if (curl) curl_easy_cleanup(curl);
        curl = nullptr;
        // Both handles may be null; after close() every operation fails until FTPInit succeeds
        // again.
        if (multi) curl_multi_cleanup(multi);  // sends QUIT on an open connection
        multi = nullptr;
    }

    // Runs the prepared request to its end. libcurl's own blocking call
    // waits up to a second whenever a step leaves it no socket to wait on,
    // as between a passive-mode reply and the start of the data connection;
    // here such a moment costs a millisecond.
    CURLcode run() {
        // The easy handle is added to the multi handle for each request and removed afterwards, so
        // the multi handle's connection cache keeps the login between requests.
        if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode rc = CURLE_OK;
        int running = 1;
        while (running) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (!running) break;
            fd_set read, write, except;
            FD_ZERO(&read);
            FD_ZERO(&write);
            FD_ZERO(&except);
            int maxFd = -1;
            long timeout = -1;
            curl_multi_fdset(multi, &read, &write, &except, &maxFd);
            curl_multi_timeout(multi, &timeout);
            // Waits as long as libcurl asks, but never more than a second, and at most 1 ms when
            // there is no socket to watch. A 1500 ms time-out waits 1000, a 20 ms one waits 20, or
            // 1 without a socket.
            int wait = timeout < 0 || timeout > 1000 ? 1000 : int(timeout);
            if (maxFd < 0) wait = std::min(wait, 1);
            curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        }
        int left = 0;
        // The transfer's result comes from its completion message; a failed perform step reports
        // CURLE_FAILED_INIT instead.
        while (CURLMsg* m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == curl) rc = m->data.result;
        curl_multi_remove_handle(multi, curl);
        return rc;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        // Collects the server's reply lines for the current request; perform clears them first.
        self->reply.append(data, qsizetype(size * count));
        return size * count;
    }

    // The last complete reply line the server sent ("550 Permission denied.").
    QString lastReplyLine() const {
        // Searches from the end; the first line that starts with three digits wins, and a
        // continuation line such as "550-..." counts too.
        const QList<QByteArray> lines = reply.split('\n');
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            const QByteArray line = it->trimmed();
            if (line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
                std::isdigit(uchar(line[2])))
                return scrub(QString::fromUtf8(line));
        }
        return QString();
    }

    QString scrub(QString text) const {
        // A server never should echo the password; should one do so, it
        // still does not reach a message.
        if (password.size() >= 4) text.replace(password, QStringLiteral("********"));
        return text;
    }

    QByteArray folderUrl(const QString& serverFolder) const {
        QByteArray url = base;
        for (const QString& part : serverFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            url += QUrl::toPercentEncoding(part) + '/';
        return url;
    }
    QByteArray folderUrl() const { return folderUrl(folder); }

    QByteArray fileUrl(const QString& name) const {
        return folderUrl() + QUrl::toPercentEncoding(name);
    }

    QString serverPath(const QString& name) const {
        // The path is relative to the login folder and is used by the DELE command.
        return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    }

    // A session is open and name (a file or a folder) is plain; else r fails.
    bool ready(Report& r, const QString& name, bool isFolder = false) const {
        // Without a session, the operation fails with its own fixed message and no description.
        if (!curl) return r.fail();
        if (!(isFolder ? isPlainServerFolder(name) : IsPlainServerName(name)))
            return r.fail(LoadText(1503).arg(name));
        return true;
    }

    // Options that differ between requests go back to their defaults.
    void resetRequest() {
        // Every option any operation sets is listed here; resetRequest runs before and after each
        // request.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, nullptr);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
        curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
    }

    // Runs the prepared request. On failure fills f: the server's reply when
    // it refused, else libcurl's account of what went wrong.
    bool perform(const QByteArray& url, const QString& defaultText, Failure& f,
                 CURLcode* result = nullptr) {
        // The reply and the error buffer are cleared so a failure describes this request only.
        reply.clear();
        errorBuffer[0] = 0;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        const CURLcode rc = run();
        if (result) *result = rc;
        if (rc == CURLE_OK) return true;
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        const QString replyLine = lastReplyLine();
        // TLS was required but not granted: the fixed message with the libcurl code, and the
        // server's reply appended in brackets when there is one.
        if (rc == CURLE_USE_SSL_FAILED) {
            f.message = defaultText;
            f.hasNumber = true;
            f.number = long(rc);
            f.source = QStringLiteral("libcurl");
            f.description = LoadText(1501);
            if (!replyLine.isEmpty()) f.description += QStringLiteral(" (") + replyLine + QLatin1Char(')');
            return false;
        }
        // A 4xx or 5xx reply becomes the message itself, such as "550 Permission denied.", with no
        // number or description.
        if (code >= 400 && !replyLine.isEmpty()) {
            f.message = replyLine;
            return false;
        }
        f.message = defaultText;
        f.hasNumber = true;
        f.number = long(rc);
        f.source = QStringLiteral("libcurl");
        // A time-out names the configured seconds; any other error uses libcurl's error buffer, or
        // its generic text when the buffer is empty.
        if (rc == CURLE_OPERATION_TIMEDOUT)
            f.description = LoadText(1500).arg(timeout);
        else
            f.description = scrub(QString::fromUtf8(errorBuffer[0] ? errorBuffer
                                                                   : curl_easy_strerror(rc)));
        return false;
    }
};

FTP::FTP() : d(std::make_unique<Impl>()) {
    static std::once_flag once;
    // curl_global_init runs once per process, before the first session is used.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

FTP::~FTP() = default;

bool FTP::FTPInit(const QString& sURL, const QString& sUserName, const QString& sPassword,
                  int iTimeOut, int iRemotePort, const QString& sProxy, const QString& sFTPFolder,
                  QString& sError) {
    const QString procedure = QStringLiteral("FTPInitError");
    const QString text = QStringLiteral("Error initializing FTP connection.");
    // Any earlier session is closed first, so FTPInit can be called again to reconnect.
    d->close();
    d->password = sPassword;
    Report r(procedure, text, sError);
    const int fallback = g_defaultTimeout.load();
    // With iTimeOut 0 and no test override, the time-out is 60 seconds; a negative iTimeOut counts
    // as 0.
    d->timeout = iTimeOut > 0 ? iTimeOut : (fallback > 0 ? fallback : 60);

    // The error text names the host when the host is bad, otherwise the folder.
    if (!validHost(sURL) || !isPlainServerFolder(sFTPFolder))
        return r.fail(LoadText(1503).arg(validHost(sURL) ? sFTPFolder : sURL));
    d->curl = curl_easy_init();
    d->multi = curl_multi_init();
    if (!d->curl || !d->multi) {
        d->close();
        return r.fail();
    }
    CURL* c = d->curl;
    d->base = "ftp://" + sURL.toUtf8() + '/';
    d->folder = sFTPFolder;
    // Only the ftp protocol is allowed. NOSIGNAL keeps libcurl from using signals for its
    // time-outs.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, d.get());
    const QByteArray user = sUserName.toUtf8();
    const QByteArray password = sPassword.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());  // libcurl copies both
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    if (iRemotePort != 0) curl_easy_setopt(c, CURLOPT_PORT, long(iRemotePort));
    // No answer for the time-out ends a request, whichever step waits.
    const long t = d->timeout;
    // Connecting, waiting for a reply, transferring at under one byte per second and accepting an
    // active-mode connection are each bounded by the same time-out.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, t);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, t);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, t);
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, t * 1000);
    // With FTPRequireTLS set, a server that refuses TLS fails the request; otherwise TLS is tried
    // and plain FTP is used when it is refused.
    const bool requireTls = SettingToBool(
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("FTPRequireTLS")));
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    const QByteArray proxy = sProxy.toUtf8();
    if (!sProxy.isEmpty()) curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());

    // Log in and reach the folder; nothing is transferred.
    d->resetRequest();
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    Failure refused;
    if (!d->perform(d->folderUrl(), text, refused)) {
        // The message stays the fixed one; the server's reply or the cause
        // follows as the description.
        r.f = refused;
        if (refused.message != text) {
            r.f.description = refused.message;
            r.f.message = text;
        }
        // A failed login closes both handles, so every later operation fails until FTPInit
        // succeeds.
        d->close();
        return r.fail();
    }
    return true;
}

// The folder argument is ignored; the listing is of the session's current folder, which FTPGetAll
// sets beforehand.
bool FTP::FTPGetDirFiles(const QString&, QStringList& sFTPFiles, QString& sError) {
    const QString procedure = QStringLiteral("FTPGetDirFiles");
    const QString text = QStringLiteral("Error during FTP files list retrieval.");
    Report r(procedure, text, sError);
    sFTPFiles.clear();
    if (!d->curl) return r.fail();
    QByteArray listing;
    d->resetRequest();
    curl_easy_setopt(d->curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &appendToBuffer);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &listing);
    const bool ok = d->perform(d->folderUrl(), text, r.f);
    d->resetRequest();
    if (!ok) return r.fail();
    // The name-only listing is split on LF, trailing CRs are removed, and empty lines are skipped.
    for (QByteArray line : listing.split('\n')) {
        while (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) sFTPFiles << QString::fromUtf8(line);
    }
    // An empty listing still succeeds, but leaves "No files found." in sError.
    if (sFTPFiles.isEmpty()) sError = QStringLiteral("No files found.");
    return true;
}

// The server-folder argument and the last flag are ignored; the file comes from the session's
// current folder.
bool FTP::FTPGet(const QString& sLocalFolder, const QString& sFileName, const QString&,
                 QString& sError, bool) {
    Report r(QStringLiteral("FTPGet"), QStringLiteral("Error during FTP Get operation."), sError);
    d->fileGone = false;
    if (!d->ready(r, sFileName)) return false;
    const QString notWritten = LoadText(1502).arg(sFileName, sLocalFolder);
    // canonicalFilePath is empty for a missing local folder, which fails here; the target must
    // also sit directly in that folder.
    const QString folder = QFileInfo(sLocalFolder).canonicalFilePath();
    const QString target = folder + QLatin1Char('/') + sFileName;
    if (folder.isEmpty() || QFileInfo(target).absolutePath() != folder) return r.fail(notWritten);
    // A read-only local copy is replaced all the same.
    QFileInfo existing(target);
    if (existing.exists() && !existing.isWritable())
        QFile::setPermissions(target, existing.permissions() | QFileDevice::WriteOwner);
    // QSaveFile writes to a temporary file and replaces the target only on commit. With the
    // direct-write fallback off, a failed download leaves the old target in place.
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return r.fail(notWritten);
    d->resetRequest();
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &out);
    CURLcode rc = CURLE_OK;
    const bool ok = d->perform(d->fileUrl(sFileName), r.f.message, r.f, &rc);
    d->resetRequest();
    if (!ok) {
        // A write error that the local file caused gets the not-written text as its description.
        if (out.error() != QFileDevice::NoError && r.f.number == long(CURLE_WRITE_ERROR))
            r.f.description = notWritten;
        // libcurl gives this code for a 550 reply to RETR only.
        long code = 0;
        curl_easy_getinfo(d->curl, CURLINFO_RESPONSE_CODE, &code);
        // fileGone is set only for a 550 reply to RETR; callers read it through FTPGetFileGone.
        d->fileGone = rc == CURLE_REMOTE_FILE_NOT_FOUND && code == 550;
        out.cancelWriting();
        return r.fail();
    }
    if (!out.commit()) return r.fail(notWritten);
    return true;
}

bool FTP::FTPGetFileGone() const {
    return d->fileGone;
}

bool FTP::FTPDel(const QString& sFileName, const QString&, QString& sError, bool) {
    Report r(QStringLiteral("FTPDel"), QStringLiteral("Error during FTP Delete operation."),
             sError);
    if (!d->ready(r, sFileName)) return false;
    // With folder "in" and file "a.csv", the command is "DELE in/a.csv".
    const QByteArray command = "DELE " + d->serverPath(sFileName).toUtf8();
    curl_slist* quote = curl_slist_append(nullptr, command.constData());
    d->resetRequest();
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(d->curl, CURLOPT_QUOTE, quote);
    // No body is fetched from the base URL; libcurl sends the quoted DELE after logging in, and a
    // refused DELE makes perform fail.
    const bool ok = d->perform(d->base, r.f.message, r.f);
    d->resetRequest();
    // The list is freed only after the option is reset, so libcurl no longer points at it.
    curl_slist_free_all(quote);
    // Returns true on success; otherwise fail() writes the error text and returns false.
    return ok || r.fail();
}

bool FTP::FTPPut(const QString& sLocalFolder, const QString& sFileName, const QString& sFTPFolder,
                 QString& sError) {
    Report r(QStringLiteral("FTPPut"), QStringLiteral("Error during FTP Put operation."), sError);
    if (!d->ready(r, sFileName)) return false;
    QFile in(sLocalFolder + QLatin1Char('/') + sFileName);
    if (!in.open(QIODevice::ReadOnly)) return r.fail(LoadText(1505).arg(in.fileName()));
    // The upload goes to sFTPFolder under the base URL, not to the session's current folder.
    const QByteArray url = d->folderUrl(sFTPFolder) + QUrl::toPercentEncoding(sFileName);
    d->resetRequest();
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->curl, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, &in);
    // The file's size gives libcurl the length of the upload in advance.
    curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(in.size()));
    const bool ok = d->perform(url, r.f.message, r.f);
    d->resetRequest();
    return ok || r.fail();
}

bool FTP::FTPGetAll(const QString& sLocalFolder, const QString& sFileNameString,
                    const QString& sFTPFolder, QString& sError) {
    Report r(QStringLiteral("FTPGetAll"), QStringLiteral("Error during FTP Get operation."),
             sError);
    // The folder becomes the session's current folder even if the listing fails, and later FTPGet
    // and FTPDel calls use it.
    if (!d->ready(r, sFTPFolder, true)) return false;
    d->folder = sFTPFolder;
    QStringList names;
    QString listError;
    if (!FTPGetDirFiles(sFTPFolder, names, listError)) {
        // The listing's error text is reused with its procedure line renamed.
        sError = listError.replace(QStringLiteral("Procedure: FTPGetDirFiles"),
                                   QStringLiteral("Procedure: FTPGetAll"));
        return false;
    }
    bool any = false;
    for (const QString& name : names) {
        // Names match as case-insensitive substrings, so "csv" matches "P1.CSV"; server names that
        // are not plain are skipped.
        if (!name.contains(sFileNameString, Qt::CaseInsensitive) || !IsPlainServerName(name))
            continue;
        any = true;
        // Stops at the first failed download; files fetched before it stay where they are.
        if (!FTPGet(sLocalFolder, name, sFTPFolder, sError, false)) return false;
    }
    if (!any) {
        sError = QStringLiteral("No files found.");
        return false;
    }
    return true;
}

bool FTP::FTPPutAll(const QString& sLocalFolder, const QString& sFileNameString,
                    const QString& sFTPFolder, QString& sError) {
    bool any = false;
    const QStringList names = QDir(sLocalFolder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!name.contains(sFileNameString, Qt::CaseInsensitive)) continue;
        any = true;
        // The first failed upload ends the loop; files uploaded before it stay on the server.
        if (!FTPPut(sLocalFolder, name, sFTPFolder, sError)) return false;
    }
    if (!any) {
        sError = QStringLiteral("No files found.");
        return false;
    }
    return true;
}

void FTP::FTPClose() {
    // Closing the multi handle sends QUIT on an open connection, and the object is left ready for
    // a new FTPInit.
    d->close();
}

}  // namespace tilm
