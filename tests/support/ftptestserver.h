#pragma once

// The loopback telemetry FTP server of the tests (tests/support/ftpserver.py
// under the system's python3 with pyftpdlib), on a free port, with its own
// temporary folders. Users: "farmer" (read-write), "reader" (read-only),
// "empty" (an empty folder), "broken" (every listing fails); the password of
// user u is FtpTestServer::password(u).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tilmtest {

class FtpTestServer {
  public:
    struct Options {
        bool silent = false;     // accepts connections and never answers
        QStringList extraNames;  // names the farmer's listing adds (no such files)
        QStringList busyNames;   // files whose RETR gets a transient 450 refusal
        bool tls = false;        // offers TLS with a self-signed certificate
    };
    FtpTestServer();
    explicit FtpTestServer(const Options& options);
    ~FtpTestServer();

    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    QString host() const;  // "127.0.0.1:<port>"
    QString filesDir() const;
    QString emptyDir() const;
    static QString password(const QString& user);

    // Puts a file into the farmer's folder.
    void putFile(const QString& name, const QByteArray& content) const;
    bool hasFile(const QString& name) const;
    // The commands the server received, one "CMD arg" each (PASS without its
    // argument; CR and LF inside an argument written as \r and \n).
    QStringList commands() const;

  private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

}  // namespace tilmtest
