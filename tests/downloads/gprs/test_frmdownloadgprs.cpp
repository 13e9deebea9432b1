/*
 * Drives the GPRS download window against a local FTP test server. Each test puts record files
 * named by profile and time on the server and opens the window. It then checks the profile list,
 * the yes/no questions asked, the messages shown, the rows stored for each profile and the files
 * left on the server and in the local download folder. Before each test the fixture opens the
 * database, adds three profiles, points the window at the server through an environment variable
 * and logs in; TearDown undoes each of these. openWindow swaps the window's yes/no prompt for a
 * hook that records the question and answers from a queue, then waits for the first refresh. The
 * last test covers the free text helpers for percentages, seconds, file name dates and the manual
 * download moment.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include "frmdownloadgprs.h"
#include "ftptestserver.h"
#include "importfixture.h"
#include "localsettings.h"
#include "mainmenu.h"
#include "memorysecrets.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "telemetryserver.h"
#include "userdetailsdialog.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::FtpTestServer;

namespace {

// Builds one GPRS record line: "$GPRS," then the profile, the time, zero-filled fields and
// "#\r\n". The profile defaults to 17, so record("1604051230") is a profile 17 record; the tests
// pair it with a file name carrying the same time.
QByteArray record(const char* time, const char* profile = "17") {
    return QByteArray("$GPRS,") + profile + ',' + time +
           ",000000000000000000000000,000000000000,0000000000#\r\n";
}

class GprsWindowTest : public tilmtest::ImportTest {
  protected:
    // The base SetUp runs first, before the locale, database and profiles are set up. The US
    // English locale fixes the date and status texts the tests compare against. Profiles 17 and 5
    // give one profile with files and one without, and 2147483647, the largest 32-bit int, checks
    // that a long ID is matched and shown whole.
    void SetUp() override {
        ImportTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetActiveDatabasePath(dbPath);
        OpenDatabaseConnection();
        addProfile(17);
        addProfile(5);
        addProfile(2147483647);
        // Five seconds keeps a stalled transfer from hanging a test; TearDown sets it back to 0,
        // and the silent-server test lowers it to 1.
        SetFtpDefaultTimeoutForTesting(5);
        useServer(server);
        login(QStringLiteral("farmer"));
    }
    // Clearing UserDetails keeps one test's login, or the password typed in a dialog, from
    // reaching the next test.
    void TearDown() override {
        CloseDatabaseConnection();
        SetFtpDefaultTimeoutForTesting(0);
        qunsetenv("TILMARVEX_FTP_SERVER");
        UserDetails = UserDetailsRecord();
    }
    // Being a void helper, a failed ASSERT_TRUE here only leaves the helper, so the test goes on.
    // The window takes the server's address from this variable: the test that unsets it sees the
    // window connect nowhere.
    static void useServer(const FtpTestServer& s) {
        ASSERT_TRUE(s.started());
        qputenv("TILMARVEX_FTP_SERVER", s.host().toUtf8());
    }
    // Stores the user together with the password the test server expects for that user. The tests
    // use "farmer" for full rights, "reader", whose deletes are refused with 550, and "broken",
    // whose listing is refused.
    static void login(const QString& user) {
        UserDetails.GprsUser = user;
        UserDetails.GprsPassword = FtpTestServer::password(user);
    }
    // A window that has run its first refresh.
    std::unique_ptr<frmDownloadGPRS> openWindow() {
        // The window is owned by the returned pointer, so each test can hold it across several
        // clicks and it is destroyed when the test ends.
        auto w = std::make_unique<frmDownloadGPRS>();
        // Every question is kept as "title|text" in questions. Answers are taken from the front of
        // answers, and an empty queue answers no, so an unplanned question declines instead of
        // going on.
        w->askYesNo = [this](const QString& title, const QString& text) {
            questions << title + QLatin1Char('|') + text;
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        // Showing the window starts its first refresh; the wait ends when a status text is set and
        // the window is no longer busy, or after 20 seconds. It uses EXPECT, not ASSERT, so the
        // window is returned even on timeout.
        w->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->statusText().isEmpty() && !w->busy(); }, 20000));
        return w;
    }
    // Returns the text of every list row in order, such as "17 * 2016/04/05 12:30" or "5 * No
    // Files Available".
    static QStringList lines(const frmDownloadGPRS& w) {
        QStringList out;
        for (int i = 0; i < w.lstGPRSProfiles->count(); ++i) out << w.lstGPRSProfiles->item(i)->text();
        return out;
    }
    // Ticks every row whose text starts with prefix. The callers pass a trailing blank ("17 ") so
    // that profile 17 does not also tick a row such as "175 * ...".
    static void tick(frmDownloadGPRS& w, const QString& prefix) {
        for (int i = 0; i < w.lstGPRSProfiles->count(); ++i)
            if (w.lstGPRSProfiles->item(i)->text().startsWith(prefix))
                w.lstGPRSProfiles->item(i)->setCheckState(Qt::Checked);
    }
    // The local folder where downloaded files land; the tests count its files and plant an older
    // copy there.
    static QString ftpFolder() { return DataFolder() + QStringLiteral("FTPDownloads"); }
    // Checks both the text and the title of every message shown, because error texts carry the
    // server's reply and the login details.
    void expectNoPassword(const QList<UserMessage>& shown) {
        for (const UserMessage& m : shown) {
            EXPECT_FALSE(m.text.contains(UserDetails.GprsPassword)) << m.text.toStdString();
            EXPECT_FALSE(m.title.contains(UserDetails.GprsPassword));
        }
    }

    // Beyond the files a test puts, the server lists extra names. Two contain "/../". One holds a
    // carriage return followed by a DELE command. The last is "G17_" plus 296 ones, 300 characters
    // in all, above the 255 that IsPlainServerName accepts. None of them may show up as a
    // profile's file.
    FtpTestServer server{[] {
        FtpTestServer::Options o;
        o.extraNames = {QStringLiteral("G17_/../../x"), QStringLiteral("G17_1604051230_/../../x.txt"),
                        QStringLiteral("G17_1604051230.t\rDELE G5_1604051230.txt"),
                        QStringLiteral("G17_") + QString(296, QLatin1Char('1'))};
        return o;
    }()};
    // Questions asked through the hook, in order, each as "title|text".
    QStringList questions;
    // Planned answers, used front first; see the hook in openWindow.
    QList<bool> answers;
};

}  // namespace

// "G0017_1604051230" has a zero-padded profile and no ".txt", and readme_for_users.txt names no
// profile: neither belongs to any profile.
TEST_F(GprsWindowTest, RefreshListsEachProfilesFilesAndSkipsStrayAndHostileNames) {
    server.putFile(QStringLiteral("G17_1604051230.txt"), record("1604051230"));
    server.putFile(QStringLiteral("G17_1604061230.txt"), record("1604061230"));
    server.putFile(QStringLiteral("G0017_1604051230"), record("1604051230"));  // 16 characters
    server.putFile(QStringLiteral("readme_for_users.txt"), "read me");
    server.putFile(QStringLiteral("G2147483647_1605011200.txt"), record("1605011200", "2147483647"));
    auto w = openWindow();
    // Rows come in text order of the profile ID, so "2147483647" sorts before "5". A profile with
    // files shows the date of its first file name, 2016/04/05 12:30 for profile 17 here.
    EXPECT_EQ(lines(*w), (QStringList{"17 * 2016/04/05 12:30", "2147483647 * 2016/05/01 12:00",
                                      "5 * No Files Available"}));
    EXPECT_EQ(w->statusText(), QStringLiteral("Disconnected from FTP Server"));
    // The name with a lone CR arrives as two lines (libcurl reads listings
    // as text), neither of them a profile's file.
    EXPECT_TRUE(w->speedText().startsWith(QStringLiteral("3 file name(s)"))) << w->speedText().toStdString();
    // Profile 17 must list both of its files in name order; every other profile must have exactly
    // the count shown in its row.
    for (const GPRSProfileFiles& entry : w->profileTable()) {
        if (entry.ProfileID == 17)
            EXPECT_EQ(entry.Files, (QStringList{"G17_1604051230.txt", "G17_1604061230.txt"}));
        else if (entry.ProfileID == 2147483647)
            EXPECT_EQ(entry.FileCount, 1);
        else
            EXPECT_EQ(entry.FileCount, 0);
    }
    // Skipping stray and bad names raises no message.
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    // Mark All ticks only lines with files, once the list has a current line.
    w->chkMarkAll->click();
    // Before any row is current, the click ticks nothing.
    EXPECT_EQ(w->lstGPRSProfiles->item(0)->checkState(), Qt::Unchecked);
    w->lstGPRSProfiles->setCurrentRow(0);
    w->chkMarkAll->click();
    w->chkMarkAll->click();
    // After the clicks the box is checked and only the rows with files are ticked; row 2 is
    // profile 5, which has none.
    ASSERT_TRUE(w->chkMarkAll->isChecked());
    EXPECT_EQ(w->lstGPRSProfiles->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w->lstGPRSProfiles->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(w->lstGPRSProfiles->item(2)->checkState(), Qt::Unchecked);
}

TEST_F(GprsWindowTest, DownloadImportsTwoProfilesAndDeletesOnlyWhatWasImported) {
    // Profile 17 gets a good file with two records and a file whose second record is broken;
    // profile 5 gets one good file.
    server.putFile(QStringLiteral("G17_1604051230.txt"), record("1604051230") + record("1604051300"));
    server.putFile(QStringLiteral("G17_1604061230.txt"),
                   record("1604061230") + "$GPRS,17,1604061300,0,0#\r\n");  // a broken record
    server.putFile(QStringLiteral("G5_1604051230.txt"), record("1604051230", "5"));
    auto w = openWindow();

    // Nothing ticked: nothing connects.
    const qsizetype logins = server.commands().filter(QStringLiteral("USER")).size();
    w->cmdDownloadFTP->click();
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("FTP of Files."));
    EXPECT_EQ(server.commands().filter(QStringLiteral("USER")).size(), logins);
    EXPECT_TRUE(questions.isEmpty());

    tick(*w, QStringLiteral("17 "));
    tick(*w, QStringLiteral("5 "));
    // The first yes answers the download question, the second the delete question.
    answers = {true, true};
    w->cmdDownloadFTP->click();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0], QStringLiteral("FTP of Files.|Download files for selected profiles?"));
    EXPECT_TRUE(questions[1].startsWith(QStringLiteral("FTP of Files.|Delete files for selected profiles?")));
    // The delete question ends by naming the file that stays on the server, the one whose import
    // failed.
    EXPECT_TRUE(questions[1].endsWith(QStringLiteral("stay on the server:\r\nG17_1604061230.txt")))
        << questions[1].toStdString();
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    // The one message is for the broken file. rows(17) being 2 shows that none of that file's
    // records were stored, not even its good first record.
    EXPECT_EQ(shown[0].title, QStringLiteral("Errors in file!"));
    EXPECT_EQ(w->statusText(), QStringLiteral("Files transfer successful"));
    EXPECT_EQ(rows(17), 2);
    EXPECT_EQ(rows(5), 1);
    EXPECT_FALSE(server.hasFile(QStringLiteral("G17_1604051230.txt")));
    EXPECT_FALSE(server.hasFile(QStringLiteral("G5_1604051230.txt")));
    EXPECT_TRUE(server.hasFile(QStringLiteral("G17_1604061230.txt")));
    // All three files were downloaded, including the broken one, though only the two imported were
    // deleted on the server.
    EXPECT_EQ(QDir(ftpFolder()).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(w->cmdDownloadFTP->isEnabled());
    // The list is made again from the server: only the file that stayed.
    EXPECT_EQ(lines(*w), (QStringList{"17 * 2016/04/06 12:30", "2147483647 * No Files Available",
                                      "5 * No Files Available"}));

    // A second download fetches the one that stayed; it fails again, so
    // nothing is stored, and the status line says so.
    questions.clear();
    // Only one answer is planned: with nothing imported there is no delete question, which the
    // check on the question count confirms.
    answers = {true};
    tick(*w, QStringLiteral("17 "));
    w->cmdDownloadFTP->click();
    EXPECT_EQ(questions.size(), 1);
    shown = TakeShownMessages();
    // The second message names the file that failed; its text is LoadText(1510) followed by the
    // file name.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].title, QStringLiteral("Errors in file!"));
    EXPECT_EQ(shown[1].text, LoadText(1510) + QStringLiteral("\r\nG17_1604061230.txt"))
        << shown[1].text.toStdString();
    EXPECT_EQ(w->statusText(), LoadText(2381));
    EXPECT_TRUE(server.hasFile(QStringLiteral("G17_1604061230.txt")));
    EXPECT_EQ(rows(17), 2);
}

// A file the server still lists but can no longer give (another computer
// sharing the account took it after the listing) is named and skipped; the
// other files arrive, are imported and are offered for deletion. An older
// local copy of the gone file is not imported in its place.
TEST_F(GprsWindowTest, AFileTakenByAnotherComputerIsNamedAndSkipped) {
    // Profile 17 gets two files and profile 5 one, all listed by the first refresh before one is
    // taken away.
    server.putFile(QStringLiteral("G17_1604051230.txt"),
                   record("1604051230") + record("1604051300"));
    server.putFile(QStringLiteral("G17_1604061230.txt"), record("1604061230"));
    server.putFile(QStringLiteral("G5_1604051230.txt"), record("1604051230", "5"));
    auto w = openWindow();
    tick(*w, QStringLiteral("17 "));
    tick(*w, QStringLiteral("5 "));
    // The file is removed from the server's folder after the listing, so the server still had it
    // listed when the rows were ticked.
    ASSERT_TRUE(QFile::remove(server.filesDir() + QStringLiteral("/G17_1604051230.txt")));
    // An older local copy with a different record time is planted under the gone file's name.
    // rows(17) ending at 1 proves it was not imported in the gone file's place.
    writeFile(QStringLiteral("G17_1604051230.txt"), record("1603011200"), ftpFolder());

    answers = {true, true};
    w->cmdDownloadFTP->click();
    // A gone file raises no message of its own; it is named in the delete question.
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[1].startsWith(
        QStringLiteral("FTP of Files.|Delete files for selected profiles?")));
    // The delete question ends with LoadText(2400) and the gone file's name.
    EXPECT_TRUE(questions[1].endsWith(LoadText(2400) + QStringLiteral("\r\nG17_1604051230.txt")))
        << questions[1].toStdString();
    EXPECT_EQ(w->statusText(), QStringLiteral("Files transfer successful"));
    // One row for 17 comes from G17_1604061230.txt alone; the two records of the gone file are not
    // stored.
    EXPECT_EQ(rows(17), 1);
    EXPECT_EQ(rows(5), 1);
    EXPECT_FALSE(server.hasFile(QStringLiteral("G17_1604061230.txt")));
    EXPECT_FALSE(server.hasFile(QStringLiteral("G5_1604051230.txt")));
    // Listed again: the server holds nothing now.
    EXPECT_EQ(lines(*w), (QStringList{"17 * No Files Available", "2147483647 * No Files Available",
                                      "5 * No Files Available"}));

    // Every file the list names is taken before the download: nothing is
    // transferred, the summary names them all, the status line says so and
    // the list is made again.
    server.putFile(QStringLiteral("G17_1604071230.txt"), record("1604071230"));
    server.putFile(QStringLiteral("G5_1604071230.txt"), record("1604071230", "5"));
    // A refresh is needed so the new files appear in the list before they are ticked.
    w->cmdRefresh->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->busy(); }, 20000));
    tick(*w, QStringLiteral("17 "));
    tick(*w, QStringLiteral("5 "));
    // Both files are removed after the refresh, so every ticked file is gone at download time.
    for (const char* name : {"G17_1604071230.txt", "G5_1604071230.txt"})
        ASSERT_TRUE(
            QFile::remove(server.filesDir() + QLatin1Char('/') + QString::fromLatin1(name)));
    questions.clear();
    // Only the download question is asked; with nothing stored there is no delete question.
    answers = {true};
    w->cmdDownloadFTP->click();
    EXPECT_EQ(questions.size(), 1);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(shown[0].title, QStringLiteral("FTP of Files."));
    // The summary lists each gone file on its own line after LoadText(2400).
    EXPECT_EQ(shown[0].text,
              LoadText(2400) + QStringLiteral("\r\nG17_1604071230.txt\r\nG5_1604071230.txt"));
    // The status is LoadText(2380), the same as when the ticked profiles had no files at all.
    EXPECT_EQ(w->statusText(), LoadText(2380));
    EXPECT_EQ(lines(*w).value(0), QStringLiteral("17 * No Files Available"));
    EXPECT_EQ(rows(17), 1);
}

// The status line says the transfer succeeded only when a file arrived and
// was stored: not when the ticked profiles had no files on the server.
TEST_F(GprsWindowTest, TheStatusSaysSuccessOnlyWhenAFileWasStored) {
    // No files are put, so profile 17's row reads "No Files Available" and ticking it still lets
    // the download run.
    auto w = openWindow();
    ASSERT_EQ(lines(*w).value(0), QStringLiteral("17 * No Files Available"));
    tick(*w, QStringLiteral("17 "));
    answers = {true};
    w->cmdDownloadFTP->click();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    // Nothing arrived, so the status is LoadText(2380) and not "Files transfer successful".
    EXPECT_EQ(w->statusText(), LoadText(2380));
    EXPECT_EQ(rows(17), 0);
}

// A transient refusal (450) is no gone file: the download stops as before,
// with the server's reply, and nothing is imported or deleted.
TEST_F(GprsWindowTest, ATransientRefusalStillStopsTheDownload) {
    // busyNames makes this server refuse G17_1604061230.txt with 450. useServer points the window
    // at this server instead of the fixture's.
    FtpTestServer::Options o;
    o.busyNames = {QStringLiteral("G17_1604061230.txt")};
    FtpTestServer busy(o);
    useServer(busy);
    busy.putFile(QStringLiteral("G17_1604051230.txt"), record("1604051230"));
    busy.putFile(QStringLiteral("G17_1604061230.txt"), record("1604061230"));
    auto w = openWindow();
    tick(*w, QStringLiteral("17 "));
    answers = {true, true};
    w->cmdDownloadFTP->click();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Error Msg: 450 ")))
        << shown[0].text.toStdString();
    // One refusal stops the whole download: the file fetched before it is not imported either and
    // stays on the server.
    EXPECT_EQ(w->statusText(), QStringLiteral("Error receiving data."));
    // Only the download question was asked; no delete question follows a failed download.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(rows(17), 0);
    EXPECT_TRUE(busy.hasFile(QStringLiteral("G17_1604051230.txt")));
}

TEST_F(GprsWindowTest, RefusedDeleteShowsTheServersReplyWithoutThePassword) {
    // "reader" may fetch but not delete, so the import succeeds and the delete is refused with
    // 550.
    login(QStringLiteral("reader"));
    server.putFile(QStringLiteral("G17_1604051230.txt"), record("1604051230"));
    auto w = openWindow();
    tick(*w, QStringLiteral("17 "));
    answers = {true, true};
    w->cmdDownloadFTP->click();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("FTP of Files."));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Error Msg: 550 ")));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Procedure: FTPDel")));
    expectNoPassword(shown);
    // The row is stored even though the server kept the file.
    EXPECT_EQ(rows(17), 1);
    EXPECT_TRUE(server.hasFile(QStringLiteral("G17_1604051230.txt")));
    // After the error the window is usable again.
    EXPECT_TRUE(w->cmdRefresh->isEnabled());
}

TEST_F(GprsWindowTest, FailedRefreshesAreReportedAsSuch) {
    // Each case sets user and password directly, so a wrong password can be given for a known
    // user.
    struct Case {
        const char* what;
        QString user;
        QString password;
        QString expected;
    } cases[] = {
        {"bad login", QStringLiteral("farmer"), QStringLiteral("not-the-password"),
         QStringLiteral("Description: 530 ")},
        {"listing refused", QStringLiteral("broken"), FtpTestServer::password(QStringLiteral("broken")),
         QStringLiteral("Procedure: FTPGetDirFiles")},
    };
    for (const Case& c : cases) {
        UserDetails.GprsUser = c.user;
        UserDetails.GprsPassword = c.password;
        // A fresh window per case; its first refresh fails at login or at listing.
        auto w = openWindow();
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_EQ(shown[0].title, QStringLiteral("FTP of Files.")) << c.what;
        EXPECT_TRUE(shown[0].text.contains(c.expected)) << c.what << shown[0].text.toStdString();
        // A failed refresh must not read as an empty folder, and it leaves the list empty.
        EXPECT_FALSE(shown[0].text.contains(QStringLiteral("No files"))) << c.what;
        expectNoPassword(shown);
        EXPECT_EQ(w->statusText(), QStringLiteral("Unable to connect to FTP Server!")) << c.what;
        EXPECT_EQ(w->lstGPRSProfiles->count(), 0) << c.what;
    }
}

TEST_F(GprsWindowTest, ASilentServerTimesOutAndLeavesAUsableWindow) {
    FtpTestServer::Options o;
    // A silent server accepts the connection and never answers.
    o.silent = true;
    FtpTestServer silent(o);
    useServer(silent);
    // One second is the wait that the expected message quotes.
    SetFtpDefaultTimeoutForTesting(1);
    auto w = openWindow();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("did not answer within 1 seconds")));
    EXPECT_EQ(w->statusText(), QStringLiteral("Unable to connect to FTP Server!"));
    // Both buttons are enabled again after the timeout, so the user can retry.
    EXPECT_TRUE(w->cmdRefresh->isEnabled());
    EXPECT_TRUE(w->cmdDownloadFTP->isEnabled());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(GprsWindowTest, WithoutALoginTheWindowClosesWithoutConnecting) {
    // With the password set to "0" and the user left as "farmer", the window shows one message and
    // closes itself without contacting the server.
    UserDetails.GprsPassword = QStringLiteral("0");
    frmDownloadGPRS w;
    w.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("No GPRS Username or Password found!"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("No GPRS username or password!\r\n")));
    // The server's command log stays empty: no connection was made.
    EXPECT_TRUE(server.commands().isEmpty());
}

// The server's address is the setting of User Details; without one the
// window says where to set it and connects nowhere.
TEST_F(GprsWindowTest, TheServerIsTheSettingAndWithoutOneTheWindowSaysWhereToSetIt) {
    // The environment variable is removed so the window has no server address.
    qunsetenv("TILMARVEX_FTP_SERVER");
    {
        frmDownloadGPRS w;
        w.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].title, LoadText(2058));
        EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Info > User Details")) &&
                    shown[0].text.contains(QStringLiteral("\"GPRS server\"")))
            << shown[0].text.toStdString();
        EXPECT_TRUE(server.commands().isEmpty());
    }
    server.putFile(QStringLiteral("G17_1604051230.txt"), record("1604051230"));
    // Once SaveTelemetryServer stores the test server's host, the next window connects without the
    // environment variable.
    SaveTelemetryServer(server.host());
    auto w = openWindow();
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    EXPECT_EQ(lines(*w).value(0), QStringLiteral("17 * 2016/04/05 12:30"));
}

// On a computer whose keyring takes no secrets, the login typed in User
// Details serves until the program ends: the GPRS window connects with it.
// The user is told once that it will be asked again at the next start, and
// the password is written to no file.
TEST_F(GprsWindowTest, WithoutAKeyringTheLoginTypedInUserDetailsServesForTheRun) {
    tilmtest::MemorySecrets secrets;
    // refuse makes the secret store turn down every secret, so the password cannot be kept between
    // runs.
    secrets.refuse = true;
    SetSecretStore(&secrets);
    UserDetails = UserDetailsRecord();
    // Default local settings are installed so the dialog has settings to save into.
    ASSERT_TRUE(InstallDefaultLocalSettings());
    LoadLocalSettings();
    server.putFile(QStringLiteral("G17_1604051230.txt"), record("1604051230"));
    const QString password = FtpTestServer::password(QStringLiteral("farmer"));

    // Saved twice, as a user who checks the details again does.
    for (int round = 0; round < 2; ++round) {
        UserDetailsDialog details;
        details.Form_Activate();
        // The twelve fields are filled in the order of txtUserDetail. Field 8 holds the GPRS user
        // "farmer"; field 9 is left empty here and gets the password right after the loop.
        const char* texts[12] = {"Farm",   "Anna", "Smith",   "anna@farm.example",
                                 "1",      "2",    "3",       "River",
                                 "farmer", "",     "a@b.org", "c@d.org"};
        for (int i = 0; i < 12; ++i)
            details.txtUserDetail[i]->setText(QString::fromLatin1(texts[i]));
        details.txtUserDetail[9]->setText(password);
        details.OkButton_Click();
        EXPECT_EQ(details.result(), QDialog::Accepted);
    }
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    // The one warning is LoadText(2206) with the menu path to User Details filled in.
    EXPECT_EQ(shown[0].text, LoadText(2206).arg(UserDetailsMenuPath()));
    expectNoPassword(shown);

    auto w = openWindow();
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    EXPECT_EQ(lines(*w).value(0), QStringLiteral("17 * 2016/04/05 12:30"));
    // The window logged in with the user typed in the dialog, since UserDetails was cleared
    // before.
    EXPECT_TRUE(server.commands().contains(QStringLiteral("USER farmer")));

    // Neither the settings file nor any other file of the program holds it.
    for (const QString& folder : {env.home(), env.config()}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
            EXPECT_FALSE(f.readAll().contains(password.toUtf8())) << f.fileName().toStdString();
        }
    }
    // The store is unset so later tests do not use this local object after it is destroyed.
    SetSecretStore(nullptr);
}

TEST(GprsTexts, PercentagesSecondsAndTheManualBookkeeping) {
    tilmtest::TestEnv env;
    SetDecimalSymbol(QLatin1Char('.'));
    // The percentage is of the files before the current one: file 1 of 2 gives 0, file 2 of 2
    // gives 50, and file 2 of 3 gives 1/3 shown with one decimal, 33.3.
    EXPECT_EQ(FilePercentText(1, 2), QStringLiteral("0"));
    EXPECT_EQ(FilePercentText(2, 2), QStringLiteral("50"));
    EXPECT_EQ(FilePercentText(2, 3), QStringLiteral("33.3"));
    EXPECT_EQ(FilePercentText(2, 16), QStringLiteral("6.2"));  // 6.25, half to even
    // Seconds divided by files: 7 seconds over 2 files gives 3.5; zero seconds gives "0" with no
    // decimal.
    EXPECT_EQ(SecondsPerFileText(7, 2), QStringLiteral("3.5"));
    EXPECT_EQ(SecondsPerFileText(0, 1), QStringLiteral("0"));
    // The decimal symbol setting, not the locale, chooses the separator in these texts.
    SetDecimalSymbol(QLatin1Char(','));
    EXPECT_EQ(FilePercentText(2, 3), QStringLiteral("33,3"));
    SetDecimalSymbol(QLatin1Char('.'));
    // The ten digits after "G17_" are read as yy mm dd hh mm: 1604051230 gives 2016.04.05 12:30
    // with '.' between the date parts and ':' in the time.
    EXPECT_EQ(FileNameDateText(QStringLiteral("G17_1604051230.txt"), QLatin1Char('.'), QLatin1Char(':')),
              QStringLiteral("2016.04.05 12:30"));

    // The arguments are the current date and time, then the saved date and time.
    const QDate earlier(2024, 4, 30), today(2024, 5, 1);
    // Only the time of day is compared with the saved time.
    EXPECT_FALSE(TakesManualDownloadMoment(today, QTime(10, 0), earlier, QTime(15, 0)));
    EXPECT_TRUE(TakesManualDownloadMoment(today, QTime(16, 0), earlier, QTime(15, 0)));
    // A saved date after the current date gives false even though 16:00 is past 15:00.
    EXPECT_FALSE(TakesManualDownloadMoment(earlier, QTime(16, 0), today, QTime(15, 0)));
}
