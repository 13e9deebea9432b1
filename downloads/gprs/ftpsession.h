#pragma once

// The FTP session with the telemetry server, on libcurl: one easy handle (and
// so one control connection) per session, from FTPInit to FTPClose.
//
// Every operation returns true on success and otherwise puts a multi-line
// error text into sError ("Error Msg:", "Procedure:", then the number, source
// and description of the failure); on success sError is left unchanged.
// After a refusal by the server the "Error Msg:" line holds the server's last
// reply line. The login travels only through libcurl's user name and
// password options: it is never part of a URL, an error text or a log.
//
// The session asks for TLS (AUTH TLS) and goes on in plain FTP only when the
// server does not offer it, unless the setting FTPRequireTLS (section
// Settings, product settings) is true; a server that offers TLS with a
// certificate that does not verify is refused.
//
// Server names are used in commands and as local names only when they are
// plain names (IsPlainServerName). Fetches are written to a temporary name in
// the local folder and renamed over the target when complete.
//
// The calls block until the server has answered or the request timed out;
// run them off the user-interface thread. One session is used by one thread
// at a time.

#include <QString>
#include <QStringList>
#include <memory>

namespace tilm {

// A name that may be used as a local file name and in an FTP command: not
// empty, at most 255 bytes in UTF-8, no "/" or "\", not "." or "..", no
// control characters.
bool IsPlainServerName(const QString& name);

class FTP {
  public:
    FTP();
    ~FTP();
    FTP(const FTP&) = delete;
    FTP& operator=(const FTP&) = delete;

    // Connects to sURL (a host name, optionally ":port") as sUserName and
    // changes to sFTPFolder. iTimeOut 0: 60 seconds without an answer end a
    // request; iRemotePort 0: the port of sURL or 21; sProxy empty: the
    // system's proxy settings.
    bool FTPInit(const QString& sURL, const QString& sUserName, const QString& sPassword,
                 int iTimeOut, int iRemotePort, const QString& sProxy, const QString& sFTPFolder,
                 QString& sError);
    // The names of the current folder's files (a names-only listing, split
    // at LF, CRs dropped, empty lines left out). An empty listing: true,
    // sError "No files found.".
    bool FTPGetDirFiles(const QString& sFTPFolder, QStringList& sFTPFiles, QString& sError);
    // Fetches sFileName into sLocalFolder under the same name, replacing a
    // file of that name there. A failed fetch leaves that file as it was.
    bool FTPGet(const QString& sLocalFolder, const QString& sFileName, const QString& sFTPFolder,
                QString& sError, bool bSpecifyFolder);
    // After FTPGet: whether it failed because the server refused the file
    // itself with 550 (listed, but gone or no longer served: another client
    // sharing the account took it). A lost connection, a transient 4xx
    // refusal or a local write failure is not this. The session stays
    // usable either way.
    bool FTPGetFileGone() const;
    // Deletes sFileName on the server.
    bool FTPDel(const QString& sFileName, const QString& sFTPFolder, QString& sError,
                bool bSpecifyFolder);
    // Sends the local file sLocalFolder/sFileName to sFTPFolder/sFileName.
    bool FTPPut(const QString& sLocalFolder, const QString& sFileName, const QString& sFTPFolder,
                QString& sError);
    // Fetches every file of sFTPFolder whose name holds sFileNameString (any
    // letter case). No file: false with sError "No files found.".
    bool FTPGetAll(const QString& sLocalFolder, const QString& sFileNameString,
                   const QString& sFTPFolder, QString& sError);
    // Sends every file of sLocalFolder whose name holds sFileNameString (any
    // letter case). No file: false with sError "No files found.".
    bool FTPPutAll(const QString& sLocalFolder, const QString& sFileNameString,
                   const QString& sFTPFolder, QString& sError);
    // Ends the session; never fails.
    void FTPClose();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The request time-out (seconds) that FTPInit uses for iTimeOut 0; tests
// shorten it. 0 restores 60.
void SetFtpDefaultTimeoutForTesting(int seconds);

}  // namespace tilm
