/*
 * Runs the test FTP server script under python3 as a child process, inside a temporary folder
 * holding a "files" and an "empty" subfolder, with the options turned into command-line arguments.
 * The constructor blocks until the child prints its first line, "PORT n", and takes the port from
 * it. The port stays 0 when the child does not start or print within the waits, and started()
 * reports that. The destructor ends the child by closing its input, and commands() reads back the
 * log the child was told to write.
 */
#include "ftptestserver.h"

#include <QDir>
#include <QFile>

#ifndef TILMARVEX_FTP_SERVER_SCRIPT
#error "TILMARVEX_FTP_SERVER_SCRIPT must name tests/support/ftpserver.py"
#endif

namespace tilmtest {

FtpTestServer::FtpTestServer() : FtpTestServer(Options()) {}

FtpTestServer::FtpTestServer(const Options& options) {
    QDir(m_dir.path()).mkpath(QStringLiteral("files"));
    QDir(m_dir.path()).mkpath(QStringLiteral("empty"));
    QStringList args{QStringLiteral(TILMARVEX_FTP_SERVER_SCRIPT)};
    if (options.silent) {
        args << QStringLiteral("--silent");
    } else {
        args << QStringLiteral("--files") << filesDir() << QStringLiteral("--empty") << emptyDir()
             << QStringLiteral("--log") << m_dir.filePath(QStringLiteral("commands.log"));
        for (const QString& name : options.extraNames) args << QStringLiteral("--extra-name") << name;
        for (const QString& name : options.busyNames) args << QStringLiteral("--busy-name") << name;
        if (options.tls) args << QStringLiteral("--tls") << m_dir.path();
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The system's python3 carries pyftpdlib.
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    // Each wait is up to ten seconds. Giving up leaves m_port at 0, so started() is false.
    if (!m_process.waitForStarted(10000)) return;
    // A partial line does not count: the loop waits until a whole line has arrived.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000)) return;
    }
    const QByteArray line = m_process.readLine().trimmed();
    // "PORT 2121" gives 2121. Any other first line, or a number that does not parse, leaves 0.
    if (line.startsWith("PORT ")) m_port = line.mid(5).toInt();
}

FtpTestServer::~FtpTestServer() {
    if (m_process.state() == QProcess::NotRunning) return;
    // The kill is only a fallback for a child that has not ended five seconds after its input
    // closes.
    m_process.closeWriteChannel();  // the server ends when its input closes
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString FtpTestServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString FtpTestServer::filesDir() const {
    return m_dir.filePath(QStringLiteral("files"));
}

QString FtpTestServer::emptyDir() const {
    return m_dir.filePath(QStringLiteral("empty"));
}

// "farmer" takes the prefix rw, "reader" takes ro, and any other user takes its own name. Each is
// followed by the same fixed suffix, so "broken" gets its own name plus the suffix.
QString FtpTestServer::password(const QString& user) {
    const QString prefix = user == QLatin1String("farmer")   ? QStringLiteral("rw")
                           : user == QLatin1String("reader") ? QStringLiteral("ro")
                                                             : user;
    return prefix + QStringLiteral("-Secret-9");
}

void FtpTestServer::putFile(const QString& name, const QByteArray& content) const {
    QFile f(filesDir() + QLatin1Char('/') + name);
    // An existing file is truncated. A failed open writes nothing and reports nothing.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}

bool FtpTestServer::hasFile(const QString& name) const {
    return QFile::exists(filesDir() + QLatin1Char('/') + name);
}

QStringList FtpTestServer::commands() const {
    QFile f(m_dir.filePath(QStringLiteral("commands.log")));
    // A missing or unreadable log, as when the server was started silent without --log, gives an
    // empty list.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty()) out << QString::fromUtf8(line);
    return out;
}

}  // namespace tilmtest
