/*
 * Tests the FTP session class on its own against a local test server. The tests cover login
 * through FTPInit, listing, fetching, deleting, bulk fetch and upload, and the error text each
 * failure leaves. The fixture runs one server per test and gives a temporary local folder. Its
 * login helper passes the host, the user, the password the server expects, a timeout in seconds,
 * port 0 and two empty strings. Many checks read the server's command log to prove what was or was
 * not sent, such as one USER per session or no RETR for a refused name. Tests that need busy
 * names, silence or TLS build their own server with options.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ftpsession.h"
#include "ftptestserver.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::FtpTestServer;

namespace {

class FtpSessionTest : public tilmtest::EnvTest {
  protected:
    void SetUp() override { ASSERT_TRUE(server.started()); }

    // Arguments in order: host, user, password, timeout in seconds, port 0, two empty strings and
    // the error text that FTPInit fills on failure.
    bool login(FTP& ftp, const QString& user, QString& error, int timeout = 5) {
        return ftp.FTPInit(server.host(), user, FtpTestServer::password(user), timeout, 0,
                           QString(), QString(), error);
    }
    // An unreadable file yields "<missing>" instead of empty bytes, because an empty file is a
    // valid expected result in the listing test.
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    FtpTestServer server;
    QTemporaryDir local;
};

}  // namespace

// Accepted names go up to 255 characters and may hold blanks. Empty names, "." and "..", slashes,
// backslashes, CR, LF, tab and NUL are all refused.
TEST(PlainServerName, AcceptsOnlyNamesThatStayInTheirFolder) {
    struct Case {
        QString name;
        bool plain;
    } cases[] = {
        {QStringLiteral("G17_1604051230.txt"), true},
        {QStringLiteral("name with blanks.txt"), true},
        {QString(255, QLatin1Char('a')), true},
        {QString(256, QLatin1Char('a')), false},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("G17_/../../x"), false},
        {QStringLiteral("..\\x"), false},
        {QStringLiteral("G17_1604051230\r\nDELE other"), false},
        {QStringLiteral("tab\there"), false},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlainServerName(c.name), c.plain) << c.name.toStdString();
}

// One session lists, fetches and deletes; the command log at the end proves it logged in once.
TEST_F(FtpSessionTest, ListsFetchesAndDeletesThroughOneSession) {
    server.putFile(QStringLiteral("G17_1604051230.txt"), "$GPRS,17,1604051230#\r\n");
    server.putFile(QStringLiteral("G5_1604061230.txt"), QByteArray());
    FTP ftp;
    QString error;
    ASSERT_TRUE(login(ftp, QStringLiteral("farmer"), error)) << error.toStdString();

    QStringList names;
    // An empty folder argument lists the login folder; a successful listing leaves the error text
    // empty.
    ASSERT_TRUE(ftp.FTPGetDirFiles(QString(), names, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(names, (QStringList{"G17_1604051230.txt", "G5_1604061230.txt"}));

    // A read-only local copy is replaced; an empty server file arrives empty.
    const QString target = local.filePath(QStringLiteral("G17_1604051230.txt"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old copy");
    old.close();
    // The old copy is made read-only so that a fetch succeeding shows the file is replaced, not
    // written over in place.
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    ASSERT_TRUE(ftp.FTPGet(local.path(), QStringLiteral("G17_1604051230.txt"), QString(), error, true))
        << error.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("$GPRS,17,1604051230#\r\n"));
    ASSERT_TRUE(ftp.FTPGet(local.path(), QStringLiteral("G5_1604061230.txt"), QString(), error, true));
    EXPECT_EQ(readAll(local.filePath(QStringLiteral("G5_1604061230.txt"))), QByteArray());
    // Exactly the two fetched files remain, so no temporary file is left beside them.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files).size(), 2);  // no temporary left

    // A missing server file fails with the server's reply and leaves no local file.
    EXPECT_FALSE(ftp.FTPGet(local.path(), QStringLiteral("G9_1604061230.txt"), QString(), error, true));
    // The error starts with "Error Msg: " and the server's reply, followed by a "Procedure:" line
    // naming the call.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error Msg: 550 "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("\r\nProcedure: FTPGet\r\n")));
    EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("G9_1604061230.txt"))));

    // The failed fetch filled error, so it is cleared before the delete is checked.
    error.clear();
    EXPECT_TRUE(ftp.FTPDel(QStringLiteral("G17_1604051230.txt"), QString(), error, true));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(server.hasFile(QStringLiteral("G17_1604051230.txt")));
    ftp.FTPClose();

    // Everything went over one login.
    EXPECT_EQ(server.commands().filter(QRegularExpression(QStringLiteral("^USER "))).size(), 1);
}

TEST_F(FtpSessionTest, RefusalsCarryTheServersReplyAndNeverThePassword) {
    server.putFile(QStringLiteral("G17_1604051230.txt"), "x#");
    const QString password = QStringLiteral("wrong-password-77");
    QString error;
    {
        FTP ftp;
        EXPECT_FALSE(ftp.FTPInit(server.host(), QStringLiteral("farmer"), password, 5, 0, QString(),
                                 QString(), error));
        // The error text is built of "\r\n"-separated lines: the message, the procedure, then
        // further lines, one of them carrying the server's 530 reply.
        const QStringList lines = error.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0], QStringLiteral("Error Msg: Error initializing FTP connection."));
        EXPECT_EQ(lines[1], QStringLiteral("Procedure: FTPInitError"));
        EXPECT_TRUE(error.contains(QStringLiteral("Description: 530 "))) << error.toStdString();
        EXPECT_FALSE(error.contains(password));
    }
    {
        FTP ftp;
        error.clear();
        ASSERT_TRUE(login(ftp, QStringLiteral("reader"), error));
        EXPECT_FALSE(ftp.FTPDel(QStringLiteral("G17_1604051230.txt"), QString(), error, true));
        const QStringList lines = error.split(QStringLiteral("\r\n"));
        // A refused delete gives exactly four lines: the 550 reply, the procedure, an empty line
        // and the error source.
        ASSERT_EQ(lines.size(), 4) << error.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error Msg: 550 ")));
        EXPECT_EQ(lines[1], QStringLiteral("Procedure: FTPDel"));
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(lines[3], QStringLiteral("Error Source: Movrandel FTP Class"));
        EXPECT_TRUE(server.hasFile(QStringLiteral("G17_1604051230.txt")));

        QFile up(local.filePath(QStringLiteral("up.txt")));
        ASSERT_TRUE(up.open(QIODevice::WriteOnly));
        up.write("upload");
        up.close();
        // "reader" is refused uploads too, and that error names FTPPut without the password.
        EXPECT_FALSE(ftp.FTPPut(local.path(), QStringLiteral("up.txt"), QString(), error));
        EXPECT_TRUE(error.contains(QStringLiteral("Procedure: FTPPut")));
        EXPECT_FALSE(error.contains(FtpTestServer::password(QStringLiteral("reader"))));
    }
}

// A file the server answers with 550 is gone (another client took it); a
// transient refusal is not. Neither leaves a local file, and the session
// goes on with the next file.
TEST(FtpSessionGone, OnlyA550ForTheFileItselfMeansGone) {
    tilmtest::TestEnv env;
    FtpTestServer::Options options;
    options.busyNames = {QStringLiteral("busy.txt")};
    FtpTestServer server(options);
    ASSERT_TRUE(server.started());
    server.putFile(QStringLiteral("busy.txt"), "busy");
    server.putFile(QStringLiteral("here.txt"), "here");
    QTemporaryDir local;
    FTP ftp;
    QString error;
    ASSERT_TRUE(ftp.FTPInit(server.host(), QStringLiteral("farmer"),
                            FtpTestServer::password(QStringLiteral("farmer")), 5, 0, QString(),
                            QString(), error));
    struct Case {
        const char* name;
        bool gone;
        const char* reply;
    } cases[] = {{"taken.txt", true, "Error Msg: 550 "}, {"busy.txt", false, "Error Msg: 450 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(ftp.FTPGet(local.path(), QString::fromLatin1(c.name), QString(), error, true));
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.reply))) << error.toStdString();
        // FTPGetFileGone reports on the last fetch only: a successful fetch right after it reads
        // false again.
        EXPECT_EQ(ftp.FTPGetFileGone(), c.gone);
        // Neither refusal leaves a local file, not even a partial one.
        EXPECT_TRUE(QDir(local.path()).isEmpty());
        error.clear();
        ASSERT_TRUE(ftp.FTPGet(local.path(), QStringLiteral("here.txt"), QString(), error, true))
            << error.toStdString();
        EXPECT_FALSE(ftp.FTPGetFileGone());
        QFile::remove(local.filePath(QStringLiteral("here.txt")));
    }
    // All four fetches went over one login.
    EXPECT_EQ(server.commands().filter(QRegularExpression(QStringLiteral("^USER "))).size(), 1);
}

TEST_F(FtpSessionTest, EmptyListingIsNoFilesButAFailedListingIsAnError) {
    QString error;
    // names starts non-empty to show that a successful empty listing clears it.
    QStringList names{QStringLiteral("stale")};
    {
        FTP ftp;
        ASSERT_TRUE(login(ftp, QStringLiteral("empty"), error));
        EXPECT_TRUE(ftp.FTPGetDirFiles(QString(), names, error));
        EXPECT_TRUE(names.isEmpty());
        // An empty listing returns true but still fills error with "No files found.", so a
        // non-empty error does not by itself mean failure.
        EXPECT_EQ(error, QStringLiteral("No files found."));
    }
    {
        FTP ftp;
        error.clear();
        ASSERT_TRUE(login(ftp, QStringLiteral("broken"), error));
        // A refused listing returns false with the 550 reply and the procedure name.
        EXPECT_FALSE(ftp.FTPGetDirFiles(QString(), names, error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Error Msg: 550 "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Procedure: FTPGetDirFiles")));
    }
}

TEST_F(FtpSessionTest, HostileNamesWriteNothingAndSendNoCommand) {
    FTP ftp;
    QString error;
    ASSERT_TRUE(login(ftp, QStringLiteral("farmer"), error));
    // The four names are a parent escape, a slash path inside the name, a name carrying CR LF and
    // a DELE command, and a name of 300 characters.
    const QString names[] = {QStringLiteral("../escaped.txt"), QStringLiteral("G17_/../../x"),
                             QStringLiteral("G17_1604051230\r\nDELE victim.txt"),
                             QString(300, QLatin1Char('G'))};
    server.putFile(QStringLiteral("victim.txt"), "keep");
    for (const QString& name : names) {
        error.clear();
        EXPECT_FALSE(ftp.FTPGet(local.path(), name, QString(), error, true));
        EXPECT_TRUE(error.contains(QStringLiteral("Procedure: FTPGet")));
        error.clear();
        // Each name is refused before any command is sent, so victim.txt stays on the server.
        EXPECT_FALSE(ftp.FTPDel(name, QString(), error, true));
    }
    EXPECT_TRUE(QDir(local.path()).entryList(QDir::Files).isEmpty());
    // The parent of the temporary folder is checked, where "../escaped.txt" would have landed.
    EXPECT_FALSE(QFile::exists(QFileInfo(local.path()).absolutePath() + QStringLiteral("/escaped.txt")));
    EXPECT_TRUE(server.hasFile(QStringLiteral("victim.txt")));
    const QStringList sent = server.commands();
    EXPECT_TRUE(sent.filter(QStringLiteral("RETR")).isEmpty()) << sent.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("DELE")).isEmpty());
}

TEST_F(FtpSessionTest, BulkFetchAndSendMatchNamesInAnyLetterCase) {
    server.putFile(QStringLiteral("G17_a.txt"), "a");
    server.putFile(QStringLiteral("g17_b.txt"), "b");
    server.putFile(QStringLiteral("G5_c.txt"), "c");
    FTP ftp;
    QString error;
    ASSERT_TRUE(login(ftp, QStringLiteral("farmer"), error));
    // The prefix "g17_" matches G17_a.txt and g17_b.txt in either letter case but not G5_c.txt.
    ASSERT_TRUE(ftp.FTPGetAll(local.path(), QStringLiteral("g17_"), QString(), error)) << error.toStdString();
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"G17_a.txt", "g17_b.txt"}));
    // No match makes FTPGetAll return false with "No files found."
    EXPECT_FALSE(ftp.FTPGetAll(local.path(), QStringLiteral("nothing"), QString(), error));
    EXPECT_EQ(error, QStringLiteral("No files found."));

    error.clear();
    // FTPPutAll sends the local files whose names start with "G17" in any case, the two fetched
    // above.
    ASSERT_TRUE(ftp.FTPPutAll(local.path(), QStringLiteral("G17"), QString(), error)) << error.toStdString();
    ASSERT_TRUE(server.hasFile(QStringLiteral("G17_a.txt")));
    EXPECT_FALSE(ftp.FTPPutAll(local.path(), QStringLiteral("zzz"), QString(), error));
    EXPECT_EQ(error, QStringLiteral("No files found."));
}

TEST_F(FtpSessionTest, TheRemotePortReplacesTheDefaultPort) {
    FTP ftp;
    QString error;
    // The bare address carries no port, so the login only succeeds when the port argument reaches
    // the server.
    EXPECT_TRUE(ftp.FTPInit(QStringLiteral("127.0.0.1"), QStringLiteral("empty"),
                            FtpTestServer::password(QStringLiteral("empty")), 5, server.port(),
                            QString(), QString(), error))
        << error.toStdString();
}

TEST_F(FtpSessionTest, TlsRequiredRefusesAPlainServer) {
    // With FTPRequireTLS set, a server without TLS is refused before the user name is sent, and
    // the error names the setting.
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("FTPRequireTLS"),
                QStringLiteral("True"));
    FTP ftp;
    QString error;
    EXPECT_FALSE(login(ftp, QStringLiteral("farmer"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("FTPRequireTLS"))) << error.toStdString();
    EXPECT_TRUE(server.commands().filter(QStringLiteral("USER")).isEmpty());
}

TEST(FtpSessionTls, AnOfferedTlsThatDoesNotVerifyIsNeverDowngraded) {
    tilmtest::TestEnv env;
    FtpTestServer::Options options;
    options.tls = true;
    FtpTestServer tls(options);
    ASSERT_TRUE(tls.started());
    FTP ftp;
    QString error;
    // The server offers TLS with a certificate that does not verify; the session must fail instead
    // of going on without TLS.
    EXPECT_FALSE(ftp.FTPInit(tls.host(), QStringLiteral("farmer"),
                             FtpTestServer::password(QStringLiteral("farmer")), 5, 0, QString(),
                             QString(), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error Msg: Error initializing FTP connection.")));
    // The certificate was refused before any login went out.
    const QStringList sent = tls.commands();
    EXPECT_TRUE(sent.contains(QStringLiteral("AUTH TLS"))) << sent.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("USER")).isEmpty());
    EXPECT_TRUE(sent.filter(QStringLiteral("PASS")).isEmpty());
}

TEST(FtpSessionTimeout, ASilentServerEndsTheRequestWithAClearMessage) {
    tilmtest::TestEnv env;
    FtpTestServer::Options options;
    options.silent = true;
    FtpTestServer silent(options);
    ASSERT_TRUE(silent.started());
    FTP ftp;
    QString error;
    // A one-second timeout against a server that never answers must end the call with an error
    // that states the wait.
    EXPECT_FALSE(ftp.FTPInit(silent.host(), QStringLiteral("farmer"), QStringLiteral("pw-123456"),
                             1, 0, QString(), QString(), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error Msg: Error initializing FTP connection.")));
    EXPECT_TRUE(error.contains(QStringLiteral("did not answer within 1 seconds"))) << error.toStdString();
}
