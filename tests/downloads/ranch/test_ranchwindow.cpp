#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "clock.h"
#include "commportlist.h"
#include "commports.h"
#include "fakeseriallink.h"
#include "frmdownloadranchsystem.h"
#include "importfixture.h"
#include "localsettings.h"
#include "memorysecrets.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "ranchsettings.h"
#include "socatpair.h"
#include "usersettings.h"
#include "vdatafixture.h"

using namespace tilm;

namespace {

const QString kPassword = QStringLiteral("4821");

// What real units do and the console does unless told otherwise: echo late
// (after a CR LF and a blank, in pieces), pause inside every reply, send a
// blank after the prompt and noise after a reply.
const QStringList kHabits = {QStringLiteral("--late-echo"), QStringLiteral("--pause"),
                             QStringLiteral("40"), QStringLiteral("--blank"),
                             QStringLiteral("--noise")};

// A season file with profiles, the simulated console on a pseudo-terminal
// pair behind port 6, and a keyring in memory.
class RanchWindowTest : public tilmtest::ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        SetActiveDatabasePath(dbPath);
        OpenDatabaseConnection();
        SetSecretStore(&secrets);
        ASSERT_EQ(SaveRanchPassword(kPassword), RanchPasswordKept::InKeyring);
        RanchRunRepeats().clear();
        ForgetRefusedRanchPasswords();
        record = env.path(QStringLiteral("console-record.txt"));
        otherRecord = env.path(QStringLiteral("other-console-record.txt"));
    }
    void TearDown() override {
        for (QProcess* p : {&console, &otherConsole}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        qunsetenv("TILMARVEX_COMM6");
        qunsetenv("TILMARVEX_COMM7");
        SetMessagePresenter(nullptr);
        SetSteadyForTesting(std::nullopt);
        SetCurrentLanguage(kLangEnglish);
        SetSecretStore(nullptr);
        CloseDatabaseConnection();
    }

    // Starts the console on the peer end of a new pair, with its habits;
    // port 6 is its other end.
    void startConsole(QStringList options) { start(console, pair, 6, record, options); }
    // Another unit's console, behind port 7.
    void startOtherConsole(QStringList options) {
        start(otherConsole, otherPair, 7, otherRecord, options);
    }
    void start(QProcess& process, std::unique_ptr<tilmtest::SocatPair>& pairOf, int comm,
               const QString& recordPath, QStringList options) {
        options << kHabits;
        pairOf = std::make_unique<tilmtest::SocatPair>();
        ASSERT_TRUE(pairOf->ok());
        qputenv(QStringLiteral("TILMARVEX_COMM%1").arg(comm).toLatin1().constData(),
                pairOf->programEnd().toLocal8Bit());
        options << QStringLiteral("--port") << pairOf->peerEnd() << QStringLiteral("--record")
                << recordPath << QStringLiteral("--password") << password;
        process.start(QStringLiteral(RANCH_CONSOLE_SIM), options);
        ASSERT_TRUE(process.waitForStarted(5000));
    }
    // Ends the console of a case, and its record when forgetRecord.
    void stopConsole(bool forgetRecord = false) {
        console.kill();
        console.waitForFinished(3000);
        if (forgetRecord) QFile::remove(record);
    }
    // Ends a case of a test that runs several: the console and its record,
    // the readings files and readings of the case, and the rows the run
    // remembers from its dumps.
    void forgetCase() {
        stopConsole(true);
        for (const QString& name : QDir(dataFolder()).entryList(QDir::Files))
            QFile::remove(dataFolder() + QLatin1Char('/') + name);
        for (qint64 p : {2345, 2346, 6726, 6731})
            db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        RanchRunRepeats().clear();
        ForgetRefusedRanchPasswords();
    }
    QStringList recorded() const { return recorded(record); }
    static QStringList recorded(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 15000);
    }
    static QStringList texts(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    static QStringList texts(const QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
        return out;
    }
    static QStringList titles(const QList<UserMessage>& shown) {
        QStringList out;
        for (const UserMessage& m : shown) out << m.title;
        return out;
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Connects at loading, then waits for the unit's answers.
    void waitConnected(frmDownloadRanchSystem& w) {
        ASSERT_TRUE(waitFor([&] { return w.lblRF[9]->text() == QLatin1String("Connected"); }));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    }
    // Clicks Dump Logger and waits for it to end with count files listed.
    void dump(frmDownloadRanchSystem& w, int count) {
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        ASSERT_TRUE(
            waitFor([&] { return w.frmProgress->isHidden() && w.lstProfiles->count() == count; }));
    }
    // Clicks Dump Logger on a unit whose rows come sorted by sensor: the
    // table cannot show its last sensor's rows were not lost, so the dump
    // says it waits for a second identical one and lists nothing.
    void dumpAwaitingTheSecond(frmDownloadRanchSystem& w) {
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        const QList<UserMessage> shown = waitForMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, LoadText(2032).arg(0));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
        EXPECT_EQ(w.lstProfiles->count(), 0);
    }
    // Clicks Dump Logger and waits for the dump to end with one message, text.
    void dumpSays(frmDownloadRanchSystem& w, const QString& text) {
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        const QList<UserMessage> shown = waitForMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text.toStdString(), text.toStdString());
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    }
    // Clicks Dump Logger and Cancel once the table is half way.
    void dumpAndCancel(frmDownloadRanchSystem& w) {
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        ASSERT_TRUE(waitFor(
            [&] { return w.protocol().captureOpen() && w.queue().currentReply().size() > 1500; }));
        w.CancelProgress->click();
        EXPECT_TRUE(w.frmProgress->isHidden());
    }
    static void tickAll(QListWidget* list) {
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
    }
    // Answers every question Yes (or No) and keeps its title.
    static void answerYes(frmDownloadRanchSystem& w, QStringList& asked, bool yes = true) {
        w.askYesNo = [&asked, yes](const QString& title, const QString&) {
            asked << title;
            return yes;
        };
    }
    // Imports every listed file, answering No; returns the questions asked.
    static QStringList importAllAnsweringNo(frmDownloadRanchSystem& w) {
        tickAll(w.lstProfiles);
        QStringList asked;
        answerYes(w, asked, false);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        return asked;
    }

    // The farmer types the refused password again each time the window asks
    // (the unit refused the one in the box); the questions are kept.
    static void typeAgain(frmDownloadRanchSystem& w, QStringList& questions,
                          const QString& typed = kPassword) {
        w.askPassword = [&questions, typed](const QString& question, QString& password) {
            questions << question;
            password = typed;
            return true;
        };
    }

    // Collects the messages shown until there is one.
    static QList<UserMessage> waitForMessages() {
        QList<UserMessage> shown;
        waitFor([&] {
            shown += TakeShownMessages();
            return !shown.isEmpty();
        });
        return shown;
    }

    // The readings stored for profile: date, time and the twelve values of
    // each, in the order of their sensors.
    std::string stored(qint64 profile) {
        return db
            .scalar(QStringLiteral("SELECT group_concat(r, ';') FROM (SELECT Reading_Date || ' ' "
                                   "|| Reading_Time || printf(' %g %g %g %g %g %g %g %g %g %g "
                                   "%g %g', Depth_1, Depth_2, Depth_3, Depth_4, Depth_5, "
                                   "Depth_6, Temp_1, Temp_2, Temp_3, Temp_4, Temp_5, Temp_6) "
                                   "AS r FROM ") +
                    ReadingsTableName(profile) +
                    QStringLiteral(" ORDER BY Reading_Date, Reading_Time)"))
            .toString()
            .toStdString();
    }
    // The reading the simulated unit's table gives profile at its reading
    // time k (14:30, then every 15 minutes): moisture channel n reads n / 10,
    // every temperature 72 degrees Fahrenheit.
    static std::string tableReading(qint64 profile, int k = 0) {
        const int first = profile > 5000 ? 1 + 6 * int((profile - 5000) % 5) : 1;
        QString values;
        for (int ch = first; ch < first + 6; ++ch) values += QStringLiteral(" %1").arg(ch / 10.0);
        return (QStringLiteral("2016-04-03 ") + QString::fromLatin1(tilmtest::VdataTimeAt(k)) +
                values + QStringLiteral(" 22.222").repeated(6))
            .toStdString();
    }
    // Its readings at times 0 to times - 1, as stored(profile) gives them.
    static std::string tableReadings(qint64 profile, int times) {
        std::string out;
        for (int k = 0; k < times; ++k) out += (k ? ";" : "") + tableReading(profile, k);
        return out;
    }
    // A unit's table that holds two reading times: whole at its first dump.
    static QStringList twoTimes(QStringList options = {}) {
        return options << QStringLiteral("--times") << QStringLiteral("2");
    }

    tilmtest::MemorySecrets secrets;
    QString password = kPassword;  // the unit's
    std::unique_ptr<tilmtest::SocatPair> pair;
    QProcess console;
    QString record;
    std::unique_ptr<tilmtest::SocatPair> otherPair;
    QProcess otherConsole;
    QString otherRecord;
};

}  // namespace

TEST_F(RanchWindowTest, LogsInWithThePasswordAndShowsTheUnit) {
    startConsole({QStringLiteral("--locked"), QStringLiteral("--chunk"), QStringLiteral("3")});
    frmDownloadRanchSystem w;  // connects to the saved port 6 while loading
    EXPECT_EQ(w.RivaRFPort->currentData().toInt(), 6);
    ASSERT_TRUE(waitFor([&] { return w.lblRF[4]->text() == QLatin1String("2345"); }));
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Connected"));
    EXPECT_EQ(w.lblRF[2]->text(), QStringLiteral("2016/04/03 14:30:00"));
    EXPECT_EQ(w.lblRF[7]->text(), QStringLiteral("12.65V"));
    EXPECT_EQ(recorded(), (QStringList{QString(), kPassword, QStringLiteral("date"),
                                       QStringLiteral("batt"), QStringLiteral("config rsuid")}));
    EXPECT_EQ(w.protocol().loginAttempts(), 0);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

TEST_F(RanchWindowTest, ARefusedPasswordEndsTheLoginAfterThreeTries) {
    startConsole({QStringLiteral("--locked"), QStringLiteral("--reject-all")});
    frmDownloadRanchSystem w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tilmarvex - Ranch System Utility"));
    // Each refused password goes out again only as the farmer types it again.
    QStringList questions;
    typeAgain(w, questions);
    ASSERT_TRUE(waitFor([&] { return recorded().size() == 4 && w.frmProgress->isHidden(); }));
    EXPECT_EQ(recorded(), (QStringList{QString(), kPassword, kPassword, kPassword}));
    EXPECT_EQ(questions, (QStringList{LoadText(2006), LoadText(2006)}));
    const auto shown = TakeShownMessages();
    EXPECT_EQ(titles(shown), QStringList{QStringLiteral("Password Error")});
    EXPECT_EQ(shown.value(0).text, QStringLiteral("Login Failed after 3 attempts!"));
    EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Not Connected"));
    EXPECT_TRUE(w.queue().isEmpty());
}

// A failed login says so once: its own message, and no "busy" message for
// the wait it ends. A message box is modal and runs an event loop of its own
// while the farmer reads it; here the box stays up until another unit, on
// port 7, has printed its table slowly, far longer than the reply timeout,
// and no timeout of the failed login runs out meanwhile.
TEST_F(RanchWindowTest, AFailedLoginSaysSoOnceAndNoWaitRunsOutAfterIt) {
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("ranchsystemcomm"), QStringLiteral("7"));
    startOtherConsole(
        twoTimes({QStringLiteral("--unit"), QStringLiteral("3456"), QStringLiteral("--chunk"),
                  QStringLiteral("16"), QStringLiteral("--pace"), QStringLiteral("3")}));
    frmDownloadRanchSystem other;  // connects to port 7, with the usual timeout
    waitConnected(other);
    const auto idle = [](frmDownloadRanchSystem& w) {
        return w.frmProgress->isHidden() && !w.queue().isBusy();
    };
    int boxes = 0;
    SetMessagePresenter([&](const UserMessage&) {
        ++boxes;
        QTest::mouseClick(other.cmdRFDump, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return idle(other) && other.lstProfiles->count() > 0; }));
    });
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("ranchsystemcomm"), QStringLiteral("6"));
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RanchSystemTimeout"), QStringLiteral("400"));
    struct Case {
        const char* name;
        QStringList options;
        QStringList sent;
        QString text;
    } cases[] = {
        {"every password refused",
         {},
         {QString(), kPassword, kPassword, kPassword},
         QStringLiteral("Login Failed after 3 attempts!")},
        {"locked out at the third try",
         {QStringLiteral("--lock-out-after"), QStringLiteral("3")},
         {QString(), kPassword, kPassword, kPassword, QStringLiteral("date")},
         QStringLiteral("Login Failed after 3 attempts!\n\n") + LoadText(2039)},
        {"locked out at the first try",
         {QStringLiteral("--lock-out-after"), QStringLiteral("1")},
         {QString(), kPassword, QStringLiteral("date")},
         LoadText(2038) + QStringLiteral("\n\n") + LoadText(2039)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes = 0;
        const qsizetype dumps = recorded(otherRecord).count(QStringLiteral("vdata"));
        startConsole(QStringList{QStringLiteral("--locked"), QStringLiteral("--reject-all")}
                     << c.options);
        ForgetRefusedRanchPasswords();
        frmDownloadRanchSystem w;
        QStringList questions;
        typeAgain(w, questions);
        ASSERT_TRUE(waitFor([&] { return boxes > 0 && idle(w) && recorded() == c.sent; }));
        // The box was up while the other unit printed its whole table.
        EXPECT_EQ(recorded(otherRecord).count(QStringLiteral("vdata")), dumps + 1);
        const QList<UserMessage> shown = TakeShownMessages();
        ASSERT_EQ(titles(shown), QStringList{QStringLiteral("Password Error")});
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Not Connected"));
        EXPECT_TRUE(w.queue().isEmpty());
        w.reject();
        stopConsole(true);
    }
}

// A unit that locks itself out after failed logins stops asking for its
// password and answers every line alike, in words of its own: a login whose
// password was not taken is said to have failed, with what to do, and the
// unit is never shown connected. No password goes to it unasked, and Dump
// Logger then says the unit sent no table and is not logged in, in place of
// asking for a dump that cannot come whole.
TEST_F(RanchWindowTest, AUnitThatLocksItselfOutIsToldOfAsAFailedLogin) {
    struct Case {
        const char* name;
        QString lockOutAfter;
        QStringList sent;  // while the window opens
        QString failed;    // the message's first part
    } cases[] = {
        {"locked out at the third try",
         QStringLiteral("3"),
         {QString(), kPassword, kPassword, kPassword, QStringLiteral("date")},
         QStringLiteral("Login Failed after 3 attempts!")},
        {"locked out at the first try",
         QStringLiteral("1"),
         {QString(), kPassword, QStringLiteral("date")},
         LoadText(2038)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startConsole({QStringLiteral("--locked"), QStringLiteral("--reject-all"),
                      QStringLiteral("--lock-out-after"), c.lockOutAfter});
        ForgetRefusedRanchPasswords();
        frmDownloadRanchSystem w;
        QStringList questions;
        typeAgain(w, questions);
        const QList<UserMessage> shown = waitForMessages();
        EXPECT_EQ(titles(shown), QStringList{QStringLiteral("Password Error")});
        EXPECT_EQ(shown.value(0).text, c.failed + QStringLiteral("\n\n") + LoadText(2039));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        EXPECT_EQ(recorded(), c.sent);
        EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Not Connected"));
        for (int i : {2, 4, 7}) EXPECT_EQ(w.lblRF[i]->text(), QStringLiteral("N/A")) << i;

        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        const QList<UserMessage> dumped = waitForMessages();
        ASSERT_EQ(dumped.size(), 1);
        EXPECT_EQ(dumped[0].text, LoadText(2040));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        EXPECT_EQ(recorded().mid(c.sent.size()), QStringList{QStringLiteral("vdata")});
        EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Not Connected"));
        EXPECT_EQ(w.lstProfiles->count(), 0);
        w.reject();
        stopConsole(true);
    }
}

// Refresh on a unit that locked itself out: it asks for no password and
// answers every line alike, so no read is answered with its label. It is
// shown not connected and said so once, in the farmer's language, with what
// to do; Dump Logger still says it sent no table.
TEST_F(RanchWindowTest, RefreshOnAUnitThatLockedItselfOutShowsItNotConnected) {
    const struct {
        const char* name;
        const char* lockOutAfter;
        int language;
        const char* opens;  // the message, in the farmer's language
    } cases[] = {
        {"locked out at the third try, in English", "3", kLangEnglish, "The unit answered, but"},
        {"locked out at the first try, in French", "1", kLangFrench, "L'unité a répondu, mais"},
        {"locked out at the third try, in Spanish", "3", kLangSpanish, "La unidad respondió, pero"},
        {"locked out at the first try, in Portuguese", "1", kLangPortuguese,
         "A unidade respondeu, mas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentLanguage(c.language);
        startConsole({QStringLiteral("--locked"), QStringLiteral("--reject-all"),
                      QStringLiteral("--lock-out-after"), QString::fromLatin1(c.lockOutAfter)});
        ForgetRefusedRanchPasswords();
        frmDownloadRanchSystem w;
        QStringList questions;
        typeAgain(w, questions);
        const auto idle = [&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); };
        EXPECT_EQ(titles(waitForMessages()), QStringList{QStringLiteral("Password Error")});
        ASSERT_TRUE(waitFor(idle));
        const qsizetype before = recorded().size();

        QTest::mouseClick(w.cmdRefreshRF, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return idle() && recorded().size() == before + 4; }));
        EXPECT_EQ(recorded().mid(before),
                  (QStringList{QString(), QStringLiteral("date"), QStringLiteral("batt"),
                               QStringLiteral("config rsuid")}));
        const QList<UserMessage> shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].title, LoadText(2042));
        EXPECT_EQ(shown[0].text, LoadText(2041) + QStringLiteral("\n\n") + LoadText(2039));
        EXPECT_TRUE(shown[0].text.startsWith(QString::fromUtf8(c.opens)))
            << shown[0].text.toStdString();
        EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Not Connected"));
        for (int i : {2, 4, 7}) EXPECT_EQ(w.lblRF[i]->text(), QStringLiteral("N/A")) << i;

        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        const QList<UserMessage> dumped = waitForMessages();
        ASSERT_TRUE(waitFor(idle));
        ASSERT_EQ(dumped.size(), 1);
        EXPECT_EQ(dumped[0].text, LoadText(2040));
        EXPECT_EQ(recorded().mid(before + 4), QStringList{QStringLiteral("vdata")});
        EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Not Connected"));
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        w.reject();
        stopConsole(true);
    }
}

// Clear Logger asks in the farmer's language, as the import's question before
// it does.
TEST_F(RanchWindowTest, ClearLoggerAsksInTheFarmersLanguage) {
    const struct {
        int language;
        const char* title;
        const char* question;
    } cases[] = {
        {kLangEnglish, "Clear Logger", "Are you sure you want to clear the logger?"},
        {kLangFrench, "Effacer l'enregistreur", "Voulez-vous vraiment effacer l'enregistreur ?"},
        {kLangPortuguese, "Apagar registador", "Tem a certeza de que quer apagar o registador?"},
        {kLangSpanish, "Borrar registrador", "¿Está seguro de que desea borrar el registrador?"},
    };
    startConsole({});
    frmDownloadRanchSystem w;
    waitConnected(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SetCurrentLanguage(c.language);
        QStringList asked;
        w.askYesNo = [&](const QString& title, const QString& text) {
            asked << title << text;
            return false;
        };
        QTest::mouseClick(w.cmdRFClear, Qt::LeftButton);
        EXPECT_EQ(asked, (QStringList{QString::fromUtf8(c.title), QString::fromUtf8(c.question)}));
    }
    SetCurrentLanguage(kLangEnglish);
    EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));
}

// The unit's table holds one reading time: its first dump cannot vouch for
// it, converts nothing and says so; the second, identical, is whole.
TEST_F(RanchWindowTest, DumpConvertsImportsAndClearsOnceAllIsStored) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    startConsole({QStringLiteral("--chunk"), QStringLiteral("16"), QStringLiteral("--rows"),
                  QStringLiteral("2")});
    frmDownloadRanchSystem w;
    QStringList asked;
    w.askYesNo = [&](const QString& title, const QString& text) {
        asked << title + QLatin1Char('|') + text;
        return true;
    };
    waitConnected(w);
    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    const QList<UserMessage> first = waitForMessages();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].text, LoadText(2031).arg(0));
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    EXPECT_EQ(w.lstProfiles->count(), 0);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());
    TakeShownMessages();
    dump(w, 4);
    EXPECT_EQ(texts(w.lstProfiles), (QStringList{"2345", "2346", "6726", "6731"}));
    EXPECT_EQ(contents(dataFolder() + QStringLiteral("/6726.CSV")),
              "\"2016/04/03 14:30,6726,0.7,0.8,0.9,1,1.1,1.2,22.222,22.222,22.222,22.222,22.222,"
              "22.222,0\",0\",0\"\r\n");
    // The capture holds the console's reply up to and including its prompt.
    const QByteArray capture = contents(frmDownloadRanchSystem::CapturePath());
    EXPECT_GT(capture.lastIndexOf(":/>"), capture.lastIndexOf("-----"));
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    // Files of the dump still in the folder: clearing is not offered yet.
    for (int i : {0, 2}) w.lstProfiles->item(i)->setCheckState(Qt::Checked);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_EQ(rows(2345), 1);
    EXPECT_EQ(rows(6726), 1);
    EXPECT_EQ(texts(w.lstProfiles), (QStringList{"2346", "6731"}));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(titles(TakeShownMessages()), QStringList{QStringLiteral("Import Finished")});

    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_EQ(asked,
              (QStringList{"Import Finished|Finished with import.\r\n\r\nReadings stored: 2\r\n"
                           "Readings already stored: 0\r\nLines not readable: 0\r\n"
                           "Do you want to clear the logger?",
                           "Clear Logger|Are you sure you want to clear the logger?"}));
    ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
    // The unit told its id again just before.
    EXPECT_EQ(recorded().mid(recorded().size() - 2),
              (QStringList{QStringLiteral("config rsuid"), QStringLiteral("DELETE")}));
}

// The offer to clear belongs to the unit dumped and the moment of its dump:
// a new connection (another port chosen, or Refresh) ends it, so a clear
// never reaches a unit that was not dumped, nor one that took new readings
// since.
TEST_F(RanchWindowTest, ANewConnectionEndsTheOfferToClear) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        bool otherPort;
    } cases[] = {{"another port chosen", true}, {"Refresh", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startConsole(twoTimes());
        startOtherConsole(twoTimes({QStringLiteral("--unit"), QStringLiteral("3456")}));
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        dump(w, 4);
        if (c.otherPort) {
            w.RivaRFPort->setCurrentIndex(w.RivaRFPort->findData(7));
            emit w.RivaRFPort->activated(w.RivaRFPort->currentIndex());
            ASSERT_TRUE(waitFor([&] { return w.lblRF[4]->text() == QLatin1String("3456"); }));
        } else {
            QTest::mouseClick(w.cmdRefreshRF, Qt::LeftButton);
        }
        waitConnected(w);
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : {2345, 2346, 6726, 6731}) EXPECT_EQ(rows(p), 2) << p;
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(titles(TakeShownMessages()), QStringList{QStringLiteral("Import Finished")});
        EXPECT_TRUE(w.queue().isEmpty());
        EXPECT_FALSE(w.queue().isBusy());
        for (const QString& path : {record, otherRecord})
            EXPECT_FALSE(recorded(path).contains(QStringLiteral("DELETE")));
        w.reject();
        for (qint64 p : {2345, 2346, 6726, 6731})
            db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        for (QProcess* p : {&console, &otherConsole}) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

// The clear after an import asks the unit for its id just before DELETE:
// another unit put on the port since the dump without a new connection, or
// a unit that no longer tells its id, is not cleared, and the message says
// why and what to do; the unit dumped, logged out meanwhile, is logged in
// again and cleared.
TEST_F(RanchWindowTest, TheClearAfterAnImportReachesOnlyTheUnitThatWasDumped) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        const char* afterDump;
        bool cleared;
        QString message;      // shown when not cleared
        QStringList checked;  // the lines sent after the questions
    } cases[] = {
        {"another unit put on the port",
         "unit=3456",
         false,
         LoadText(2010).arg(QStringLiteral("3456"), QStringLiteral("2345")),
         {"config rsuid\r\n"}},
        {"a unit that no longer tells its id",
         "mute",
         false,
         LoadText(2011),
         {"config rsuid\r\n", "config rsuid\r\n"}},
        {"the unit dumped, logged out meanwhile",
         "locked",
         true,
         QString(),
         {"config rsuid\r\n", kPassword + "\r\n", "date\r\n", "batt\r\n", "config rsuid\r\n",
          "DELETE\r\n"}},
        // Only that it did not tell its id: the wait's own "busy" message
        // would say nothing of the clear.
        {"a unit that no longer answers", "silent", false, LoadText(2011), {"config rsuid\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveSetting(
            SettingsRoot::Product, QStringLiteral("Settings"), QStringLiteral("RanchSystemTimeout"),
            qstrcmp(c.afterDump, "silent") == 0 ? QStringLiteral("1500") : QStringLiteral("10000"));
        startConsole(twoTimes({QStringLiteral("--after-dump"), QString::fromLatin1(c.afterDump)}));
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        dump(w, 4);
        QStringList sent;
        QObject::connect(&w.queue(), &CommandQueue::commandSent, &w,
                         [&](const QByteArray& line) { sent << QString::fromLatin1(line); });
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        EXPECT_EQ(asked, (QStringList{"Import Finished", "Clear Logger"}));
        EXPECT_EQ(titles(TakeShownMessages()), QStringList());
        if (c.cleared) {
            ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        } else {
            const QList<UserMessage> shown = waitForMessages();
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].text, c.message);
            EXPECT_TRUE(w.queue().isEmpty());
        }
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        EXPECT_EQ(sent, c.checked);
        EXPECT_EQ(recorded().contains(QStringLiteral("DELETE")), c.cleared);
        w.reject();
        stopConsole(true);
    }
}

TEST_F(RanchWindowTest, ACancelledDumpNeverOffersClearing) {
    addProfile(2345);
    addProfile(6726);
    // The unit prints slowly, so it is still printing when Cancel comes.
    startConsole(twoTimes({QStringLiteral("--rows"), QStringLiteral("1"), QStringLiteral("--chunk"),
                           QStringLiteral("16"), QStringLiteral("--pace"), QStringLiteral("3")}));
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked);
    waitConnected(w);
    dump(w, 2);
    dumpAndCancel(w);
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_EQ(rows(2345), 2);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(titles(TakeShownMessages()), QStringList{QStringLiteral("Import Finished")});
    EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));
}

TEST_F(RanchWindowTest, DumpingAgainRightAfterCancelWaitsForTheUnitToFinish) {
    startConsole(twoTimes({QStringLiteral("--chunk"), QStringLiteral("16"),
                           QStringLiteral("--pace"), QStringLiteral("3")}));
    frmDownloadRanchSystem w;
    waitConnected(w);
    dumpAndCancel(w);
    // The rest of the cancelled table is still on its way: the new "vdata"
    // goes out after its prompt, and the new table is captured whole.
    dump(w, 4);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    const QByteArray capture = contents(frmDownloadRanchSystem::CapturePath());
    EXPECT_EQ(capture.count("-----"), 2 * tilmtest::kVdataDashes.count("-----"));
    EXPECT_EQ(contents(dataFolder() + QStringLiteral("/6726.CSV")).count('\n'), 2);
    EXPECT_EQ(recorded().count(QStringLiteral("vdata")), 2);
}

TEST_F(RanchWindowTest, AUnitThatHangsIsGivenUpOnceTheLineIsQuiet) {
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RanchSystemTimeout"), QStringLiteral("60000"));
    // The first table stops part way, without its prompt.
    startConsole(twoTimes({QStringLiteral("--cut-once"), QStringLiteral("2000")}));
    frmDownloadRanchSystem w;
    waitConnected(w);
    dumpAndCancel(w);
    dump(w, 4);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

TEST_F(RanchWindowTest, RowsLeftOutOrAnOpenTableNeverOfferClearing) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
        QString message;  // shown after the dump
        int files;        // listed after it
    } cases[] = {
        // The last moisture row of profile 2345 at 14:30 reads year 1013:
        // that reading is left out.
        {"a garbled row", twoTimes({QStringLiteral("--garble"), QStringLiteral("6")}),
         LoadText(1606).arg(1), 4},
        // The last reading, 6731's at 14:45, is left out.
        {"no closing dashed line", twoTimes({QStringLiteral("--open-table")}),
         LoadText(2000).arg(7), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startConsole(c.options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        dump(w, c.files);
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, c.message);
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        EXPECT_EQ(w.lstProfiles->count(), 0);
        // Every line written is one the import reads.
        EXPECT_EQ(titles(TakeShownMessages()), QStringList{QStringLiteral("Import Finished")});
        EXPECT_TRUE(asked.isEmpty());
        w.reject();
        stopConsole();
    }
}

TEST_F(RanchWindowTest, ATableThatStopsHalfWayAndGoesSilentIsNotWhole) {
    for (qint64 p : {2345, 6726}) addProfile(p);
    // The table stops in the rows of profile 6726 at 14:45, without its
    // prompt (rows 37-48; a row is 84 bytes).
    startConsole(twoTimes({QStringLiteral("--cut-once"), QStringLiteral("3500"),
                           QStringLiteral("--rows"), QStringLiteral("1")}));
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked);
    waitConnected(w);
    w.tmrTimeout->setInterval(800);
    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    const QList<UserMessage> shown = waitForMessages();
    ASSERT_EQ(shown.size(), 1);
    // Only a reading whose rows all came, and whose sensors came at 14:45
    // too, is kept: 2345's at 14:30.
    EXPECT_EQ(shown[0].text, LoadText(2000).arg(1));
    EXPECT_TRUE(w.frmProgress->isHidden());
    EXPECT_EQ(texts(w.lstProfiles), QStringList{"2345"});
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_EQ(stored(2345), tableReading(2345, 0));
    EXPECT_EQ(stored(6726), std::string());
    EXPECT_EQ(titles(TakeShownMessages()), QStringList{QStringLiteral("Import Finished")});
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));
}

// A unit may echo the password seconds late, while it prints its table: the
// capture holds no copy of it, and the table still converts whole, also
// when the password is a piece of the table's own text.
TEST_F(RanchWindowTest, TheCaptureNeverHoldsAPasswordEchoedInsideTheTable) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    for (const QString& unitPassword : {kPassword, QStringLiteral("1301")}) {
        SCOPED_TRACE(unitPassword.toStdString());
        password = unitPassword;
        ASSERT_EQ(SaveRanchPassword(password), RanchPasswordKept::InKeyring);
        startConsole(twoTimes({QStringLiteral("--locked"),
                               QStringLiteral("--password-echo-in-table"), QStringLiteral("10")}));
        frmDownloadRanchSystem w;
        waitConnected(w);
        dump(w, 4);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        const QByteArray capture = contents(frmDownloadRanchSystem::CapturePath());
        EXPECT_TRUE(capture.contains("\r\n ********\r\n"));
        EXPECT_FALSE(capture.contains(password.toLatin1()));
        EXPECT_EQ(contents(dataFolder() + QStringLiteral("/6726.CSV")),
                  "\"2016/04/03 14:30,6726,0.7,0.8,0.9,1,1.1,1.2,22.222,22.222,22.222,22.222,"
                  "22.222,22.222,0\",0\",0\"\r\n"
                  "\"2016/04/03 14:45,6726,0.7,0.8,0.9,1,1.1,1.2,22.222,22.222,22.222,22.222,"
                  "22.222,22.222,0\",0\",0\"\r\n");
        // Every file imported whole: clearing is offered.
        const QStringList asked = importAllAnsweringNo(w);
        for (qint64 p : {2345, 2346, 6726, 6731}) EXPECT_EQ(rows(p), 2) << p;
        EXPECT_EQ(asked, QStringList{QStringLiteral("Import Finished")});
        w.reject();
        stopConsole();
    }
}

// The unit stays logged in when the window closes, and may echo the
// password of that login seconds later. A window opened again meanwhile
// sends no password, yet the echo that comes inside its next table reaches
// neither the capture nor the logs, and the table still converts whole.
TEST_F(RanchWindowTest, AWindowOpenedAgainMasksALateEchoOfAnEarlierLogin) {
    const QList<qint64> profiles = {2345, 2346, 6726, 6731};
    for (qint64 p : profiles) addProfile(p);
    for (const QString& unitPassword : {kPassword, QStringLiteral("1301")}) {
        SCOPED_TRACE(unitPassword.toStdString());
        password = unitPassword;
        ASSERT_EQ(SaveRanchPassword(password), RanchPasswordKept::InKeyring);
        QFile::remove(record);
        startConsole(twoTimes({QStringLiteral("--locked"),
                               QStringLiteral("--password-echo-in-table"), QStringLiteral("10")}));
        {
            frmDownloadRanchSystem first;
            waitConnected(first);
        }
        frmDownloadRanchSystem w;
        waitConnected(w);
        EXPECT_EQ(recorded().count(password), 1);
        w.chkLog->click();
        dump(w, 4);
        w.chkLog->click();
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        const QByteArray capture = contents(frmDownloadRanchSystem::CapturePath());
        EXPECT_TRUE(capture.contains("\r\n ********\r\n"));
        const QByteArray all = contents(env.path(QStringLiteral("LogfileCommAll.txt")));
        EXPECT_TRUE(all.contains("********"));
        for (const char* name : {"vdata-sample-output.txt", "LogfileCommAll.txt", "LogfileComm.txt",
                                 "LogfileMessages.txt"})
            EXPECT_FALSE(
                contents(env.path(QString::fromLatin1(name))).contains(password.toLatin1()))
                << name;
        const QStringList asked = importAllAnsweringNo(w);
        for (qint64 p : profiles) EXPECT_EQ(stored(p), tableReadings(p, 2)) << p;
        EXPECT_EQ(asked, QStringList{QStringLiteral("Import Finished")});
        w.reject();
        for (qint64 p : profiles) db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        for (const char* name : {"LogfileCommAll.txt", "LogfileComm.txt", "LogfileMessages.txt"})
            QFile::remove(env.path(QString::fromLatin1(name)));
        stopConsole();
    }
}

// The unit stays logged in with the password the first window sent, while
// the box now holds another one, typed for the next unit. The window opened
// again sends neither, yet the first one's late echo inside its table
// reaches no file, and neither does the one typed, with a keyring or with a
// password kept for this run only.
TEST_F(RanchWindowTest, NoFileHoldsThePasswordOfAnEarlierLoginNorOneTyped) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        QString unitPassword;
        QString typed;
        bool keyring;
    } cases[] = {{"kept for this run", kPassword, QStringLiteral("7395"), false},
                 {"in the keyring", QStringLiteral("5862"), QStringLiteral("3907"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        password = c.unitPassword;
        ASSERT_EQ(SaveRanchPassword(password), RanchPasswordKept::InKeyring);
        secrets.refuse = !c.keyring;
        startConsole(twoTimes({QStringLiteral("--locked"),
                               QStringLiteral("--password-echo-in-table"), QStringLiteral("10")}));
        {
            frmDownloadRanchSystem first;
            waitConnected(first);
            first.txtPassw->setText(c.typed);
            first.reject();
        }
        TakeShownMessages();  // kept for this run only, when so
        frmDownloadRanchSystem w;
        EXPECT_EQ(w.txtPassw->text(), c.typed);
        waitConnected(w);
        w.chkLog->click();
        dump(w, 4);
        w.chkLog->click();
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        EXPECT_TRUE(contents(frmDownloadRanchSystem::CapturePath()).contains("\r\n ********\r\n"));
        w.reject();
        EXPECT_EQ(recorded().count(password), 1);
        for (const QString& folder : {env.home(), env.config()}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (path == record) continue;  // what the unit received
                const QByteArray held = contents(path);
                for (const QString& secret : {password, c.typed})
                    EXPECT_FALSE(held.contains(secret.toLatin1()))
                        << path.toStdString() << " holds " << secret.toStdString();
            }
        }
        secrets.refuse = false;
        stopConsole(true);
    }
}

// Rows of a profile may still follow where a table ends without its closing
// line: its last reading is left out.
TEST_F(RanchWindowTest, ATableWithoutItsClosingLineLeavesOutItsLastProfile) {
    startConsole(
        twoTimes({QStringLiteral("--open-table"), QStringLiteral("--rows"), QStringLiteral("1")}));
    frmDownloadRanchSystem w;
    waitConnected(w);
    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    ASSERT_EQ(waitForMessages().value(0).text, LoadText(2000).arg(3));
    EXPECT_TRUE(w.frmProgress->isHidden());
    EXPECT_EQ(texts(w.lstProfiles), (QStringList{"2345", "6726"}));
    EXPECT_EQ(contents(dataFolder() + QStringLiteral("/6726.CSV")).count('\n'), 1);
}

// A table that breaks off part way and shows the unit's prompt, or whose rows
// lost or gained bytes on the line: the profiles whose rows all came whole
// are stored with the unit's own values (no value in another sensor's slot,
// no 0 for a value lost), the ones hit are left out, the dump says it did not
// receive the whole table and clearing is not offered; the next dump, whole,
// stores the rest, none twice.
TEST_F(RanchWindowTest, AProfileCutOrBrokenInTheTableIsStoredOnlyFromAWholeDump) {
    // Rows 1-48 hold the readings at 14:30 (2345: rows 1-12, 6726: 13-24,
    // 2346: 25-36, 6731: 37-48), rows 49-96 those at 14:45 (in the same
    // order); a row with its line end is 84 bytes.
    const QList<qint64> profiles = {2345, 2346, 6726, 6731};
    for (qint64 p : profiles) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
        QStringList kept;  // the readings the first dump gives: profile and time (0, 1)
    } cases[] = {
        // The sensors of the profiles not reached at 14:45 are found at one
        // time only: their readings at 14:30 are left out, and the one after
        // them.
        {"broken off at 6000 bytes, in the rows of 6726 at 14:45",
         {QStringLiteral("--break-once"), QStringLiteral("6000")},
         {"2345/0"}},
        {"broken off at 4800 bytes, in the rows of 2345 at 14:45",
         {QStringLiteral("--break-once"), QStringLiteral("4800")},
         {}},
        {"row 5 short by 22 bytes, a moisture of 2345",
         {QStringLiteral("--shorten-once"), QStringLiteral("5"), QStringLiteral("22")},
         {"6726/0", "2346/0", "6731/0", "2345/1", "6726/1", "2346/1", "6731/1"}},
        // Row 1 runs into the dashed line: unit 2345's first round then ends
        // where its next begins, so neither is vouched for; its sensor is
        // found at 14:45 only, so 6731's reading before it is left out.
        {"the LF after the header's dashed line lost",
         {QStringLiteral("--lose-header-lf-once")},
         {"2346/0", "2346/1", "6731/1"}},
        // A row lost or broken leaves its sensor found at one time only: the
        // profile's reading at 14:45 is left out too.
        {"the CR LF of row 16 lost: rows 16 and 17 of 6726 on one line",
         {QStringLiteral("--lose-crlf-once"), QStringLiteral("16")},
         {"2345/0", "2346/0", "6731/0", "2345/1", "2346/1", "6731/1"}},
        {"a noise byte before row 30, a moisture of 2346",
         {QStringLiteral("--noise-before-once"), QStringLiteral("30")},
         {"2345/0", "6726/0", "6731/0", "2345/1", "6726/1", "6731/1"}},
        {"row 20 lost, a temperature of 6726",
         {QStringLiteral("--lose-row-once"), QStringLiteral("20")},
         {"2345/0", "2346/0", "6731/0", "2345/1", "2346/1", "6731/1"}},
        // Which of the two profiles the line holds cannot be told.
        {"row 12, the last of 2345, lost its end and runs into row 13, the first of 6726",
         {QStringLiteral("--run-on-once"), QStringLiteral("12"), QStringLiteral("30")},
         {"2346/0", "6731/0", "2346/1", "6731/1"}},
        {"the value of row 5 lost two digits",
         {QStringLiteral("--short-value-once"), QStringLiteral("5")},
         {"6726/0", "2346/0", "6731/0", "2345/1", "6726/1", "2346/1", "6731/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (qint64 p : profiles) db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        startConsole(twoTimes(c.options));
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked, false);
        waitConnected(w);
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        const QList<UserMessage> shown = waitForMessages();
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.value(0).text, LoadText(2000).arg(c.kept.size()));
        EXPECT_TRUE(w.frmProgress->isHidden());
        QStringList listed;
        for (const QString& reading : c.kept) listed << reading.left(4);
        listed.removeDuplicates();
        listed.sort();
        EXPECT_EQ(texts(w.lstProfiles), listed);
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        EXPECT_TRUE(asked.isEmpty());
        for (qint64 p : profiles) {
            std::string expected;
            for (int k : {0, 1})
                if (c.kept.contains(QStringLiteral("%1/%2").arg(p).arg(k)))
                    expected += (expected.empty() ? "" : ";") + tableReading(p, k);
            EXPECT_EQ(stored(p), expected) << p;
        }
        TakeShownMessages();

        // The next dump is whole: every reading is stored as the table gives it.
        dump(w, 4);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : profiles) EXPECT_EQ(stored(p), tableReadings(p, 2)) << p;
        EXPECT_EQ(asked, QStringList{QStringLiteral("Import Finished")});
        EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));
        w.reject();
        stopConsole();
    }
}

// A table broken off in its header or first row, then the prompt, is never
// whole: the dump says so, and the files an earlier dump left in the list do
// not bring the clear back.
TEST_F(RanchWindowTest, ATableCutInItsHeaderOrFirstRowNeverOffersTheClear) {
    for (qint64 p : {2345, 6726}) addProfile(p);
    // Counted from the start of the dashed line that closes the header; the
    // dashed line with its CR LF is 78 bytes, row 1 with its CR LF 84.
    struct Case {
        const char* name;
        bool framed;  // the column titles between two dashed lines
        int cut;
    } cases[] = {
        {"right after the dashed line, titles between two", true, 78},
        {"inside row 1, titles between two dashed lines", true, 110},
        {"inside row 1", false, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (qint64 p : {2345, 6726})
            db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        // The first table breaks off in profile 6726 at 14:45, the second in
        // its header.
        QStringList options = {QStringLiteral("--rows"),
                               QStringLiteral("1"),
                               QStringLiteral("--break-once"),
                               QStringLiteral("3500"),
                               QStringLiteral("--faults-at-table"),
                               QStringLiteral("2"),
                               QStringLiteral("--break-after-header-once"),
                               QString::number(c.cut)};
        if (c.framed) options << QStringLiteral("--framed-header");
        startConsole(twoTimes(options));
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        EXPECT_EQ(waitForMessages().value(0).text, LoadText(2000).arg(1));
        EXPECT_EQ(texts(w.lstProfiles), QStringList{"2345"});
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        const QList<UserMessage> shown = waitForMessages();
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.value(0).text, LoadText(2000).arg(0));
        EXPECT_TRUE(w.frmProgress->isHidden());
        EXPECT_EQ(texts(w.lstProfiles), QStringList{"2345"});
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        EXPECT_EQ(stored(2345), tableReading(2345, 0));
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(titles(TakeShownMessages()), QStringList{QStringLiteral("Import Finished")});
        EXPECT_FALSE(w.queue().isBusy());
        EXPECT_EQ(recorded().count(QStringLiteral("vdata")), 2);
        EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));
        w.reject();
        stopConsole(true);
    }
}

// Layouts of sound tables: a numbered footer or banner, rows the unit wraps
// and titles between dashed lines are no rows of the table; the dump is whole
// and every reading is stored.
TEST_F(RanchWindowTest, SoundLayoutsAreDumpedWholeAndStoreEveryReading) {
    const QList<qint64> profiles = {2345, 2346, 6726, 6731};
    for (qint64 p : profiles) addProfile(p);
    const QStringList cases[] = {
        {QStringLiteral("--footer")},
        {QStringLiteral("--banner")},
        {QStringLiteral("--wrap")},
        {QStringLiteral("--framed-header"), QStringLiteral("--banner"), QStringLiteral("--footer"),
         QStringLiteral("--wrap")},
        // Other units: a short banner numbered 1, a second status word, a
        // row of another sensor with its last columns blank, a count in the
        // closing dashed line, rows numbered from 0 with a footer, each unit
        // numbered from 1, a moisture channel "**".
        {QStringLiteral("--short-banner")},
        {QStringLiteral("--extra-status"), QStringLiteral("--unknown-row")},
        {QStringLiteral("--count-in-dashes")},
        {QStringLiteral("--from-zero")},
        {QStringLiteral("--run-per-unit")},
        {QStringLiteral("--stars")},
        // The value's units before its status, temperatures before
        // moistures, and rows sensor by sensor, each at every time.
        {QStringLiteral("--units-column")},
        {QStringLiteral("--temperatures-first")},
        {QStringLiteral("--by-sensor")},
    };
    for (const QStringList& options : cases) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        for (qint64 p : profiles) db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        startConsole(twoTimes(options));
        frmDownloadRanchSystem w;
        waitConnected(w);
        if (options.contains(QStringLiteral("--by-sensor"))) dumpAwaitingTheSecond(w);
        dump(w, 4);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        const QStringList asked = importAllAnsweringNo(w);
        for (qint64 p : profiles) EXPECT_EQ(stored(p), tableReadings(p, 2)) << p;
        EXPECT_EQ(asked, QStringList{QStringLiteral("Import Finished")});
        w.reject();
        stopConsole();
    }
}

TEST_F(RanchWindowTest, TheLogsNeverHoldThePassword) {
    startConsole(
        twoTimes({QStringLiteral("--locked"), QStringLiteral("--chunk"), QStringLiteral("2")}));
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("ranchsystemcomm"), QStringLiteral("11"));
    frmDownloadRanchSystem w;  // no saved port in the list: nothing is sent
    EXPECT_EQ(w.RivaRFPort->currentIndex(), -1);
    w.chkLog->click();
    w.RivaRFPort->setCurrentIndex(w.RivaRFPort->findData(6));
    w.RivaRFPort_Click();
    ASSERT_TRUE(waitFor([&] { return w.lblRF[4]->text() == QLatin1String("2345"); }));
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.lstProfiles->count() == 4; }));
    w.chkLog->click();
    const QByteArray all = contents(env.path(QStringLiteral("LogfileCommAll.txt")));
    const QByteArray comm = contents(env.path(QStringLiteral("LogfileComm.txt")));
    EXPECT_TRUE(comm.startsWith("\r\n\r\n********\r\n\r\ndate\r\n\r\n")) << comm.toStdString();
    EXPECT_TRUE(all.contains("vdata\r\n\r\n"));
    // The line sent and its late echo, both masked (in the table, the other
    // passwords of the run may mask pieces of its text too).
    EXPECT_EQ(all.left(all.indexOf("vdata")).count("********"), 2) << all.toStdString();
    for (const QByteArray& log : {all, comm}) EXPECT_FALSE(log.contains(kPassword.toLatin1()));
    EXPECT_TRUE(recorded().contains(kPassword));
}

TEST_F(RanchWindowTest, SilenceEndsTheWaitAndChecksComeFirst) {
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RanchSystemTimeout"), QStringLiteral("100"));
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RanchSystemFactoryPassword"), QStringLiteral("1357"));
    // Port 6 is listed (the fake link stands in for it), so the saved
    // default connects while the window loads.
    qputenv("TILMARVEX_COMM6", "/dev/null");
    auto* link = new tilmtest::FakeSerialLink;
    {
        frmDownloadRanchSystem w(nullptr, link);
        link->setParent(&w);
        EXPECT_EQ(link->written, QList<QByteArray>{"\r\n"});
        EXPECT_FALSE(w.frmProgress->isHidden());
        // A chunk without the prompt keeps the wait going; silence then ends it.
        link->feed(QStringLiteral("PASS"));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
        EXPECT_EQ(titles(TakeShownMessages()), QStringList{QStringLiteral("Logger in use")});
        EXPECT_EQ(link->written.size(), 1);

        link->close();
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        QTest::mouseClick(w.cmdRFClear, Qt::LeftButton);
        EXPECT_EQ(titles(TakeShownMessages()),
                  (QStringList{QStringLiteral("Port Error"), QStringLiteral("Port Error")}));
        w.RivaRFPort->setCurrentIndex(-1);
        QTest::mouseClick(w.cmdRefreshRF, Qt::LeftButton);
        EXPECT_EQ(TakeShownMessages().value(0).text, QStringLiteral("Please Select Comm Port!"));
        EXPECT_EQ(link->written.size(), 1);
        w.txtPassw->clear();
        w.reject();
    }
    // An empty box keeps the factory default, in the keyring only.
    EXPECT_EQ(secrets.values.value(QStringLiteral("RanchSystemPassword")), QStringLiteral("1357"));
    EXPECT_EQ(GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                         QStringLiteral("RanchSystemPassword")),
              KeyringPasswordMarker());
}

TEST_F(RanchWindowTest, TheWaitEndsWithTheLastReplyWhateverFollowsItsPrompt) {
    qputenv("TILMARVEX_COMM6", "/dev/null");  // listed, so the window connects as it loads
    auto* link = new tilmtest::FakeSerialLink;
    frmDownloadRanchSystem w(nullptr, link);
    link->setParent(&w);
    for (const char* reply : {":/> ", "Time is: 2016/04/03 14:30:00\r\n:/> \r\n",
                              "Battery: 12.65V\r\n:/>", "rsuid: 2345\r\n:/> \x11\r\n"}) {
        EXPECT_FALSE(w.frmProgress->isHidden());
        link->feed(QByteArray(reply));
    }
    EXPECT_EQ(link->written.size(), 4);
    EXPECT_TRUE(w.frmProgress->isHidden());
    EXPECT_FALSE(w.queue().isBusy());
    EXPECT_EQ(w.lblRF[4]->text(), QStringLiteral("2345"));
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    w.reject();
}

TEST_F(RanchWindowTest, ThePasswordIsNeverLostWithoutAKeyring) {
    auto open = [&](const std::function<void(frmDownloadRanchSystem&)>& use) {
        auto* link = new tilmtest::FakeSerialLink;
        frmDownloadRanchSystem w(nullptr, link);
        link->setParent(&w);
        use(w);
        w.reject();
    };
    // A keyring that refuses: kept until the program ends, with a warning.
    secrets.refuse = true;
    open([](frmDownloadRanchSystem& w) { w.txtPassw->setText(QStringLiteral("7777")); });
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(shown[0].text, LoadText(2001));
    open([](frmDownloadRanchSystem& w) { EXPECT_EQ(w.txtPassw->text(), QStringLiteral("7777")); });
    TakeShownMessages();

    // A keyring that holds it but does not give it: said at once, and the
    // factory password shown in its place is not saved over it.
    secrets.refuse = false;
    ASSERT_EQ(SaveRanchPassword(kPassword), RanchPasswordKept::InKeyring);
    secrets.unreadable = true;
    open([](frmDownloadRanchSystem& w) { EXPECT_EQ(w.txtPassw->text(), RanchFactoryPassword()); });
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, LoadText(2002));
    secrets.unreadable = false;
    EXPECT_EQ(ReadRanchPassword().password, kPassword);
}

// Without a keyring, closing the window says that the password is kept for
// this run only when the user typed one, and once per run.
TEST_F(RanchWindowTest, WithoutAKeyringATypedPasswordIsWarnedOfOncePerRun) {
    secrets.refuse = true;
    auto closeAfter = [&](const QString& typed) {
        auto* link = new tilmtest::FakeSerialLink;
        frmDownloadRanchSystem w(nullptr, link);
        link->setParent(&w);
        if (!typed.isNull()) w.txtPassw->setText(typed);
        w.reject();
        QStringList texts;
        for (const UserMessage& m : TakeShownMessages()) texts << m.text;
        return texts;
    };
    EXPECT_EQ(closeAfter(QString()), QStringList());
    EXPECT_EQ(closeAfter(QStringLiteral("7777")), QStringList{LoadText(2001)});
    EXPECT_EQ(closeAfter(QString()), QStringList());
    EXPECT_EQ(closeAfter(QStringLiteral("8888")), QStringList());
    EXPECT_EQ(ReadRanchPassword().password, QStringLiteral("8888"));
}

// A device path set by hand in the port map (here a pseudo-terminal the
// machine does not list) is offered under its number, and the saved choice
// of it connects; a mapped path that cannot be opened says why.
TEST_F(RanchWindowTest, APortSetByHandIsListedAndTheSavedChoiceConnects) {
    SetMachineSerialPortsForTesting([] { return QList<MachineSerialPort>(); });
    startConsole({});
    qunsetenv("TILMARVEX_COMM6");
    const QString missing = env.path(QStringLiteral("no-such-port"));
    SaveCommPortDevice(7, pair->programEnd());
    SaveCommPortDevice(8, missing);
    SaveCommPort(QStringLiteral("ranchsystemcomm"), 7);
    frmDownloadRanchSystem w;
    SetMachineSerialPortsForTesting({});
    EXPECT_EQ(texts(w.RivaRFPort),
              (QStringList{QStringLiteral("Comm 7: ") + pair->programEnd(),
                           QStringLiteral("Comm 8: ") + missing +
                               QStringLiteral(" (cannot be opened: it does not exist)")}));
    EXPECT_EQ(w.RivaRFPort->currentData().toInt(), 7);
    waitConnected(w);
    EXPECT_EQ(w.lblRF[4]->text(), QStringLiteral("2345"));
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

TEST_F(RanchWindowTest, TheWindowShowsItsTextsWhole) {
    auto* link = new tilmtest::FakeSerialLink;
    frmDownloadRanchSystem w(nullptr, link);
    link->setParent(&w);
    w.show();
    w.resize(w.minimumSize());
    w.frmProgress_Activate();  // the frame takes its place beside the list
    QApplication::processEvents();
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdRFDump, w.cmdRFImport, w.cmdRFClear, w.cmdRefreshRF, w.chkBaseRepeat, w.chkLog,
             w.lblRF[5], w.lblRF[9], w.CancelProgress, w.lblZyvo})
        EXPECT_LE(c->sizeHint().width(), c->width()) << c->objectName().toStdString();
    const QByteArray dir = qgetenv("TILM_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/ranch.png"));
    w.reject();
}

// A row damaged inside its fields on the line (a byte lost from its kind,
// its address or its time) keeps the row's number and fields, and the last
// row lost leaves no gap: the table's own redundancy tells each. The dump
// says it did not arrive whole, every reading stored is the unit's, nothing
// is cleared, and the next whole dump stores the rest, none twice.
TEST_F(RanchWindowTest, ARowDamagedInsideItsFieldsNeverReachesTheClear) {
    // Unit 2345 with profiles 2345, 6726 and 6727 read at 14:30 (rows 1-36)
    // and 14:45 (rows 37-72); in a row, the address begins at byte 7, the
    // kind at 26 and the time at 43.
    const QList<qint64> profiles = {2345, 6726, 6727};
    for (qint64 p : profiles) addProfile(p);
    struct Case {
        const char* name;
        QStringList fault;
    } cases[] = {
        {"kind \"SM\" of row 51 lost its \"M\"",
         {QStringLiteral("--lose-byte-once"), QStringLiteral("51"), QStringLiteral("27")}},
        {"\"1301\" of row 64 lost its \"3\"",
         {QStringLiteral("--lose-byte-once"), QStringLiteral("64"), QStringLiteral("18")}},
        {"unit \"2345\" of row 56 lost its \"3\"",
         {QStringLiteral("--lose-byte-once"), QStringLiteral("56"), QStringLiteral("8")}},
        {"time \"14:30:00\" of row 27 lost its \"1\"",
         {QStringLiteral("--lose-byte-once"), QStringLiteral("27"), QStringLiteral("43")}},
        {"the last row lost", {QStringLiteral("--lose-row-once"), QStringLiteral("72")}},
        // Rows as other units print them: the value (its last digit at byte
        // 64) is followed by its units and status. A burst of six bytes from
        // the value's last digit leaves a row that ends early; so does a
        // digit doubled with a line end after the value's eighth character.
        {"row 42 lost 6 bytes from its value's last digit",
         {QStringLiteral("--units-column"), QStringLiteral("--lose-bytes-once"),
          QStringLiteral("42"), QStringLiteral("64"), QStringLiteral("6")}},
        {"row 72 lost 6 bytes from its value's last digit",
         {QStringLiteral("--units-column"), QStringLiteral("--lose-bytes-once"),
          QStringLiteral("72"), QStringLiteral("64"), QStringLiteral("6")}},
        {"a digit of row 5 doubled and a line end after its value's eighth character",
         {QStringLiteral("--units-column"), QStringLiteral("--double-byte-once"),
          QStringLiteral("5"), QStringLiteral("63"), QStringLiteral("--break-row-once"),
          QStringLiteral("5"), QStringLiteral("65")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (qint64 p : profiles) db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        startConsole(QStringList{QStringLiteral("--rows"), QStringLiteral("1"),
                                 QStringLiteral("--groups"), QStringLiteral("3"),
                                 QStringLiteral("--times"), QStringLiteral("2")}
                     << c.fault);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        const QList<UserMessage> shown = waitForMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.startsWith(LoadText(2000).left(40)))
            << shown[0].text.toStdString();
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        EXPECT_TRUE(asked.isEmpty());
        for (qint64 p : profiles) {
            const QString kept = QString::fromStdString(stored(p));
            for (const QString& reading : kept.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                EXPECT_TRUE(reading.toStdString() == tableReading(p, 0) ||
                            reading.toStdString() == tableReading(p, 1))
                    << p << " " << reading.toStdString();
        }
        TakeShownMessages();

        // The next dump is whole: every reading is stored once, as the table
        // gives it, and the unit is offered for clearing.
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        ASSERT_TRUE(
            waitFor([&] { return w.frmProgress->isHidden() && w.lstProfiles->count() == 3; }));
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        tickAll(w.lstProfiles);
        answerYes(w, asked, false);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : profiles)
            EXPECT_EQ(stored(p), tableReading(p, 0) + ';' + tableReading(p, 1)) << p;
        EXPECT_EQ(asked, QStringList{QStringLiteral("Import Finished")});
        EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));
        w.reject();
        stopConsole(true);
    }
}

// A row the table's rules call damaged though the unit prints it so (a
// value without its leading zeros among eight-digit values): the first dump
// is not whole; the second, identical, is, names the row, stores every
// reading and offers the clear.
TEST_F(RanchWindowTest, ARowTheUnitPrintsSoIsStoredFromTheSecondIdenticalDump) {
    const QList<qint64> profiles = {2345, 2346, 6726, 6731};
    for (qint64 p : profiles) addProfile(p);
    startConsole({QStringLiteral("--unpadded"), QStringLiteral("5")});
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked, false);
    waitConnected(w);
    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    QList<UserMessage> shown = waitForMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, LoadText(2000).arg(0));
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    shown = waitForMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, LoadText(2030).arg(5));
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    for (qint64 p : profiles) EXPECT_EQ(stored(p), tableReading(p)) << p;
    EXPECT_EQ(asked, QStringList{QStringLiteral("Import Finished")});
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

// A unit that holds no readings prints its header and closes its table at
// once: the dump says so, lists nothing and offers no clear.
TEST_F(RanchWindowTest, AUnitWithoutReadingsIsSaidToHoldNone) {
    startConsole({QStringLiteral("--empty")});
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked);
    waitConnected(w);
    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    const QList<UserMessage> shown = waitForMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, LoadText(2013));
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    EXPECT_EQ(w.lstProfiles->count(), 0);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));
}

// Without a keyring, after a restart the box holds no password: the unit's
// request for it is answered only with one the farmer gives. Given, the
// login goes on; refused, nothing is sent, and the unit is not locked by
// empty passwords.
TEST_F(RanchWindowTest, AnEmptyPasswordIsNeverSent) {
    SetSecretStore(nullptr);
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RanchSystemPassword"), QString());
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "the farmer gives it" : "the farmer gives none");
        QFile::remove(record);
        startConsole({QStringLiteral("--locked")});
        frmDownloadRanchSystem w;
        EXPECT_TRUE(w.txtPassw->text().isEmpty());
        int asked = 0;
        w.askPassword = [&](const QString&, QString& typed) {
            ++asked;
            typed = given ? kPassword : QString();
            return given;
        };
        if (given) {
            waitConnected(w);
            EXPECT_EQ(w.lblRF[4]->text(), QStringLiteral("2345"));
            EXPECT_EQ(recorded(),
                      (QStringList{QString(), kPassword, QStringLiteral("date"),
                                   QStringLiteral("batt"), QStringLiteral("config rsuid")}));
        } else {
            ASSERT_TRUE(waitFor([&] { return asked == 1 && w.frmProgress->isHidden(); }));
            QTest::qWait(300);  // anything sent would be recorded by now
            EXPECT_EQ(recorded(), QStringList{QString()});
            EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Not Connected"));
            EXPECT_FALSE(w.queue().isBusy());
        }
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        w.reject();
        stopConsole();
    }
}

// A unit with one probe prints its readings one after the other, and
// another prints its rows sensor by sensor: the first dump is whole (the
// second identical one, sorted by sensor), every reading is stored at its
// own time, and the unit is cleared only after that.
TEST_F(RanchWindowTest, AUnitWithOneProbeIsClearedOnlyWithEveryReadingStoredAtItsTime) {
    for (qint64 p : {2345, 6726}) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
        QList<qint64> profiles;
        int times;
    } cases[] = {
        {"one probe at two times", {QStringLiteral("--groups"), QStringLiteral("1")}, {2345}, 2},
        {"one probe at three times", {QStringLiteral("--groups"), QStringLiteral("1")}, {2345}, 3},
        {"one probe at ten times", {QStringLiteral("--groups"), QStringLiteral("1")}, {2345}, 10},
        {"two probes, sensor by sensor", {QStringLiteral("--by-sensor")}, {2345, 6726}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (qint64 p : {2345, 6726})
            db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        startConsole(QStringList{QStringLiteral("--rows"), QStringLiteral("1"),
                                 QStringLiteral("--times"), QString::number(c.times)}
                     << c.options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        if (c.options.contains(QStringLiteral("--by-sensor"))) dumpAwaitingTheSecond(w);
        dump(w, int(c.profiles.size()));
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : c.profiles) EXPECT_EQ(stored(p), tableReadings(p, c.times)) << p;
        EXPECT_EQ(asked, (QStringList{"Import Finished", "Clear Logger"}));
        ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        w.reject();
        stopConsole(true);
    }
}

// A table of one reading time whose last row (three probes) or last two (one
// probe) were lost on the line looks whole: no dump writes a value the unit
// did not print, each says it waits for a second identical dump, and the
// clear is offered only after two identical clean dumps stored every
// reading.
TEST_F(RanchWindowTest, ATableOfOneReadingTimeIsClearedOnlyAfterTwoIdenticalDumps) {
    for (qint64 p : {2345, 6726, 6727}) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
        QList<qint64> profiles;
    } cases[] = {
        {"the last row lost, three probes",
         {QStringLiteral("--groups"), QStringLiteral("3"), QStringLiteral("--lose-row-once"),
          QStringLiteral("36")},
         {2345, 6726, 6727}},
        {"the last two rows lost, one probe",
         {QStringLiteral("--groups"), QStringLiteral("1"), QStringLiteral("--lose-row-once"),
          QStringLiteral("12"), QStringLiteral("--lose-row-once"), QStringLiteral("11")},
         {2345}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (qint64 p : {2345, 6726, 6727})
            db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        startConsole(QStringList{QStringLiteral("--rows"), QStringLiteral("1")} << c.options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        // The damaged dump, then the first clean one: neither is given the
        // same by the dump before it, and neither writes a line.
        for (int dump : {1, 2}) {
            SCOPED_TRACE(dump);
            QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
            const QList<UserMessage> shown = waitForMessages();
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].text, LoadText(2031).arg(0));
            ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
            EXPECT_EQ(w.lstProfiles->count(), 0);
        }
        for (qint64 p : c.profiles) EXPECT_EQ(stored(p), std::string()) << p;
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        TakeShownMessages();
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));

        // The second clean dump gives the table the same: every reading is
        // stored, and the unit is cleared.
        dump(w, int(c.profiles.size()));
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : c.profiles) EXPECT_EQ(stored(p), tableReading(p)) << p;
        EXPECT_EQ(asked, (QStringList{"Import Finished", "Clear Logger"}));
        ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        w.reject();
        stopConsole(true);
    }
}

// A unit that logged itself out takes any line as a try of its password,
// and may count the failed ones. Without a keyring no password is known:
// the farmer is asked when the unit asks. Refused, nothing more goes out,
// and the next click asks again before anything is sent; given, the unit
// is logged in and what the farmer clicked is done.
TEST_F(RanchWindowTest, AUnitThatWantsItsPasswordGetsItFirstAndThenWhatWasAsked) {
    SetSecretStore(nullptr);
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RanchSystemPassword"), QString());
    // After the login, the unit is read as a connect reads it, then the
    // click's own command goes out. Refresh is a new connection: it starts
    // with the empty line and asks afresh.
    const QStringList reads = {"date", "batt", "config rsuid"};
    struct Case {
        const char* name;
        QPushButton* frmDownloadRanchSystem::*button;
        QStringList sent;       // by the two clicks
        QStringList questions;  // the farmer is asked
    } cases[] = {
        {"Dump Logger",
         &frmDownloadRanchSystem::cmdRFDump,
         QStringList{"vdata", kPassword} + reads + QStringList{"vdata"},
         {LoadText(2014), LoadText(2016)}},
        {"Clear Logger",
         &frmDownloadRanchSystem::cmdRFClear,
         QStringList{"DELETE", kPassword} + reads + QStringList{"DELETE"},
         {LoadText(2014), LoadText(2016)}},
        {"Refresh",
         &frmDownloadRanchSystem::cmdRefreshRF,
         QStringList{"", "", kPassword} + reads,
         {LoadText(2014), LoadText(2014)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One more failed login than the first click's line locks it out.
        startConsole(twoTimes({QStringLiteral("--after-dump"), QStringLiteral("locked"),
                               QStringLiteral("--lock-out-after"), QStringLiteral("2")}));
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        QStringList questions;
        w.askPassword = [&](const QString& question, QString& typed) {
            questions << question;
            typed = kPassword;
            return questions.size() > 1;
        };
        waitConnected(w);
        dump(w, 4);  // and the unit logs itself out
        for (const QString& name : QDir(dataFolder()).entryList(QDir::Files))
            QFile::remove(dataFolder() + QLatin1Char('/') + name);
        w.ListDownloadedFiles();
        const int before = int(recorded().size());
        const auto idle = [&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); };

        QTest::mouseClick(w.*c.button, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return questions.size() == 1 && idle(); }));
        EXPECT_TRUE(TakeShownMessages().isEmpty());

        QTest::mouseClick(w.*c.button, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return recorded().size() == before + c.sent.size() && idle(); }));
        EXPECT_EQ(recorded().mid(before), c.sent);
        EXPECT_EQ(questions, c.questions);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        EXPECT_EQ(w.lblRF[9]->text(), QStringLiteral("Connected"));
        EXPECT_EQ(w.lblRF[4]->text(), QStringLiteral("2345"));
        if (c.sent.first() == QLatin1String("vdata")) {
            EXPECT_EQ(texts(w.lstProfiles), (QStringList{"2345", "2346", "6726", "6731"}));
        }
        w.txtPassw->clear();  // the next window knows no password either
        w.reject();
        stopConsole(true);
    }
}

// After three refused passwords the unit still waits for one: the next
// click answers it first, with a password the unit has not refused, or the
// refused one only once the farmer types it again (in the box, or when
// asked). A unit that counts failed logins is never brought nearer to
// locking itself out by a password sent unasked.
TEST_F(RanchWindowTest, AfterAFailedLoginTheNextClickSendsOnlyAPasswordNotRefused) {
    struct Case {
        const char* name;
        QStringList options;
        QString boxed;      // put into the box after the failure; empty: none
        bool typedAgain;    // the refused password typed again when asked
        QStringList sent;   // at Dump Logger
        QStringList shown;  // the titles of the messages at Dump Logger
        int questions;      // the password questions at Dump Logger
    } cases[] = {
        // One more failed login locks it out.
        {"the unit's password put in the box",
         {QStringLiteral("--lock-out-after"), QStringLiteral("4")},
         QStringLiteral("7777"),
         false,
         {"7777", "date", "batt", "config rsuid", "vdata"},
         {},
         0},
        {"the question refused",
         {QStringLiteral("--lock-out-after"), QStringLiteral("4")},
         QString(),
         false,
         {},
         {},
         1},
        {"the refused password typed again each time",
         {QStringLiteral("--reject-all")},
         QString(),
         true,
         {kPassword, kPassword, kPassword},
         {QStringLiteral("Password Error")},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        password = QStringLiteral("7777");  // the unit's; the box holds another
        ASSERT_EQ(SaveRanchPassword(kPassword), RanchPasswordKept::InKeyring);
        ForgetRefusedRanchPasswords();
        startConsole(twoTimes(QStringList{QStringLiteral("--locked")} + c.options));
        frmDownloadRanchSystem w;
        QStringList questions;
        typeAgain(w, questions);
        EXPECT_EQ(titles(waitForMessages()), QStringList{QStringLiteral("Password Error")});
        EXPECT_EQ(recorded(), (QStringList{QString(), kPassword, kPassword, kPassword}));
        questions.clear();
        if (!c.boxed.isEmpty()) w.txtPassw->setText(c.boxed);
        w.askPassword = [&](const QString& question, QString& typed) {
            questions << question;
            typed = kPassword;
            return c.typedAgain;
        };

        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        if (!c.sent.isEmpty() && c.shown.isEmpty()) {
            ASSERT_TRUE(
                waitFor([&] { return w.frmProgress->isHidden() && w.lstProfiles->count() == 4; }));
            EXPECT_TRUE(TakeShownMessages().isEmpty());
        } else if (!c.shown.isEmpty()) {
            EXPECT_EQ(titles(waitForMessages()), c.shown);
        } else {
            ASSERT_TRUE(waitFor([&] {
                return questions.size() == c.questions && w.frmProgress->isHidden() &&
                       !w.queue().isBusy();
            }));
            QTest::qWait(300);  // anything sent would be recorded by now
            EXPECT_TRUE(TakeShownMessages().isEmpty());
        }
        EXPECT_EQ(recorded().mid(4), c.sent);
        EXPECT_EQ(questions, QStringList(c.questions, LoadText(2006)));
        w.reject();
        stopConsole(true);
        for (const QString& name : QDir(dataFolder()).entryList(QDir::Files))
            QFile::remove(dataFolder() + QLatin1Char('/') + name);
    }
}

// After "Login Failed after 3 attempts!" the unit takes logins again: Refresh
// (and a window opened later) sends the password the unit refused only once
// the farmer types it again, and the question says where it goes. The
// unit's own password, typed when asked, logs it in; the unit, which locks
// itself out at the fourth failed login, never does.
TEST_F(RanchWindowTest, ARefusedPasswordIsSentAgainOnlyWhenTyped) {
    password = QStringLiteral("7777");  // the unit's; the box holds another
    for (const bool laterWindow : {false, true}) {
        SCOPED_TRACE(laterWindow ? "a window opened later" : "Refresh");
        ForgetRefusedRanchPasswords();
        ASSERT_EQ(SaveRanchPassword(kPassword), RanchPasswordKept::InKeyring);
        startConsole(
            {QStringLiteral("--locked"), QStringLiteral("--lock-out-after"), QStringLiteral("4")});
        auto w = std::make_unique<frmDownloadRanchSystem>();
        QStringList questions;
        typeAgain(*w, questions);
        EXPECT_EQ(waitForMessages().value(0).text,
                  QStringLiteral("Login Failed after 3 attempts!"));
        ASSERT_TRUE(waitFor([&] { return w->frmProgress->isHidden() && !w->queue().isBusy(); }));
        EXPECT_EQ(recorded(), (QStringList{QString(), kPassword, kPassword, kPassword}));
        if (laterWindow) {
            w->reject();
            w.reset();
            QFile::remove(record);
            w = std::make_unique<frmDownloadRanchSystem>();
            EXPECT_EQ(w->txtPassw->text(), kPassword);
        }
        questions.clear();
        typeAgain(*w, questions, QStringLiteral("7777"));
        const qsizetype before = laterWindow ? 0 : recorded().size();
        if (!laterWindow) QTest::mouseClick(w->cmdRefreshRF, Qt::LeftButton);
        waitConnected(*w);
        EXPECT_EQ(recorded().mid(before),
                  (QStringList{QString(), QStringLiteral("7777"), QStringLiteral("date"),
                               QStringLiteral("batt"), QStringLiteral("config rsuid")}));
        EXPECT_EQ(questions, QStringList{LoadText(2006)});
        EXPECT_TRUE(LoadText(2006).contains(QStringLiteral("\"Unit Password\"")));
        EXPECT_EQ(w->txtPassw->text(), QStringLiteral("7777"));
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        w->reject();
        stopConsole(true);
    }
}

// What the unit on one port asked for tells nothing of the unit on another.
TEST_F(RanchWindowTest, AnotherPortIsAskedNothingOfThePasswordTheFirstWanted) {
    SetSecretStore(nullptr);
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RanchSystemPassword"), QString());
    startConsole({QStringLiteral("--locked")});
    startOtherConsole({QStringLiteral("--unit"), QStringLiteral("3456")});
    frmDownloadRanchSystem w;
    int asked = 0;
    w.askPassword = [&](const QString&, QString&) { return ++asked, false; };
    ASSERT_TRUE(waitFor([&] { return asked == 1 && w.frmProgress->isHidden(); }));
    w.RivaRFPort->setCurrentIndex(w.RivaRFPort->findData(7));
    emit w.RivaRFPort->activated(w.RivaRFPort->currentIndex());
    waitConnected(w);
    EXPECT_EQ(w.lblRF[4]->text(), QStringLiteral("3456"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(recorded(otherRecord),
              (QStringList{QString(), QStringLiteral("date"), QStringLiteral("batt"),
                           QStringLiteral("config rsuid")}));
}

// A password given at Dump Logger logs the unit in inside the click: what a
// connect reads (clock, battery, id) is read before the dump, so the clear
// after the import knows the unit that was dumped.
TEST_F(RanchWindowTest, APasswordGivenAtDumpReadsTheUnitBeforeTheDump) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    SetSecretStore(nullptr);
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RanchSystemPassword"), QString());
    startConsole(twoTimes({QStringLiteral("--locked")}));
    frmDownloadRanchSystem w;
    QStringList questions;
    w.askPassword = [&](const QString& question, QString& typed) {
        questions << question;
        typed = kPassword;
        return questions.size() > 1;  // refused at opening, given at Dump Logger
    };
    QStringList asked;
    answerYes(w, asked);
    ASSERT_TRUE(waitFor([&] { return questions.size() == 1 && w.frmProgress->isHidden(); }));
    EXPECT_EQ(w.lblRF[4]->text(), QStringLiteral("N/A"));

    dump(w, 4);
    EXPECT_EQ(questions, (QStringList{LoadText(2014), LoadText(2016)}));
    EXPECT_EQ(recorded(),
              (QStringList{QString(), kPassword, QStringLiteral("date"), QStringLiteral("batt"),
                           QStringLiteral("config rsuid"), QStringLiteral("vdata")}));
    EXPECT_EQ(w.lblRF[4]->text(), QStringLiteral("2345"));
    EXPECT_EQ(w.lblRF[2]->text(), QStringLiteral("2016/04/03 14:45:00"));
    EXPECT_EQ(w.lblRF[7]->text(), QStringLiteral("12.65V"));
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_EQ(asked, (QStringList{"Import Finished", "Clear Logger"}));
    ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
    EXPECT_EQ(recorded().mid(recorded().size() - 2),
              (QStringList{QStringLiteral("config rsuid"), QStringLiteral("DELETE")}));
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    w.txtPassw->clear();  // no keyring: nothing to warn of
}

// A password goes only to a unit that asked for it on this connection:
// Refresh starts with the empty line, so another unit put on the port is
// reached whatever the first one asked for.
TEST_F(RanchWindowTest, RefreshReachesAnotherUnitWhateverTheLastOneAskedFor) {
    struct Case {
        const char* name;
        bool keyring;  // the password known
        QStringList first;
    } cases[] = {
        {"every login refused", true, {QStringLiteral("--locked"), QStringLiteral("--reject-all")}},
        {"the question refused", false, {QStringLiteral("--locked")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSecretStore(c.keyring ? &secrets : nullptr);
        if (!c.keyring)
            SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                        QStringLiteral("RanchSystemPassword"), QString());
        startConsole(c.first);
        ForgetRefusedRanchPasswords();
        frmDownloadRanchSystem w;
        int asked = 0;
        // Refused once, the password is not sent again: the farmer is asked.
        w.askPassword = [&](const QString&, QString&) { return ++asked, false; };
        ASSERT_TRUE(waitFor([&] {
            return w.frmProgress->isHidden() && !w.queue().isBusy() && asked == 1 &&
                   recorded().size() == (c.keyring ? 2 : 1);
        }));
        TakeShownMessages();
        stopConsole(true);
        // The cable goes to a unit without a password, on the same port.
        startConsole({QStringLiteral("--unit"), QStringLiteral("3456")});
        QTest::mouseClick(w.cmdRefreshRF, Qt::LeftButton);
        waitConnected(w);
        EXPECT_EQ(w.lblRF[4]->text(), QStringLiteral("3456"));
        EXPECT_EQ(recorded(),
                  (QStringList{QString(), QStringLiteral("date"), QStringLiteral("batt"),
                               QStringLiteral("config rsuid")}));
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        w.reject();
        stopConsole(true);
    }
}

// An import that offers no clear says why, after its counts.
TEST_F(RanchWindowTest, AnImportThatOffersNoClearSaysWhy) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;  // the unit's
        // Before the import: dumps, a Refresh, and which files are ticked
        // (all, unless it ticks some).
        std::function<void(frmDownloadRanchSystem&)> before;
        int why;
        int language = kLangEnglish;  // the box's, counts and all
        int way = 0;                  // the way on said after it, if any
    } cases[] = {
        {"no dump in this window", twoTimes(), [](frmDownloadRanchSystem&) {}, 2029},
        {"no dump in this window, in French", twoTimes(), [](frmDownloadRanchSystem&) {}, 2029,
         kLangFrench},
        {"a dump that stopped part way",
         twoTimes({QStringLiteral("--break-once"), QStringLiteral("5000")}),
         [this](frmDownloadRanchSystem& w) {
             QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
             ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
             ASSERT_EQ(titles(TakeShownMessages()), QStringList{LoadText(282)});
         },
         2025},
        {"a table of one reading time",
         {},
         [this](frmDownloadRanchSystem& w) {
             QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
             ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
             ASSERT_EQ(titles(TakeShownMessages()), QStringList{LoadText(282)});
         },
         2026},
        {"a table sorted by sensor", twoTimes({QStringLiteral("--by-sensor")}),
         [this](frmDownloadRanchSystem& w) {
             QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
             const QList<UserMessage> shown = waitForMessages();
             ASSERT_EQ(shown.size(), 1);
             ASSERT_TRUE(shown[0].text.startsWith(LoadText(2032).left(30)));
             ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
         },
         2026},
        {"a row lost at two dumps in a row",
         twoTimes({QStringLiteral("--lose-row-once"), QStringLiteral("36"),
                   QStringLiteral("--faults-every-table")}),
         [this](frmDownloadRanchSystem& w) {
             for (int k = 0; k < 2; ++k) {
                 QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
                 const QList<UserMessage> shown = waitForMessages();
                 ASSERT_EQ(shown.size(), 1);
                 ASSERT_EQ(shown[0].text.contains(LoadText(2033).left(30)), k == 1);
                 ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
             }
         },
         2037},
        {"a Refresh since the dump", twoTimes(),
         [this](frmDownloadRanchSystem& w) {
             dump(w, 4);
             QTest::mouseClick(w.cmdRefreshRF, Qt::LeftButton);
             waitConnected(w);
         },
         2027},
        {"a table ending long before the unit's clock",
         twoTimes({QStringLiteral("--clock"), QStringLiteral("2016/04/03 15:05:00")}),
         [this](frmDownloadRanchSystem& w) {
             dumpSays(w, LoadText(2060).arg(8).arg("2016/04/03 15:05", "2016/04/03 14:45").arg(15));
         },
         2065},
        {"readings of one profile in one minute",
         {QStringLiteral("--times"), QStringLiteral("3"), QStringLiteral("--offsets"),
          QStringLiteral("5,50,900")},
         [this](frmDownloadRanchSystem& w) {
             QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
             const QList<UserMessage> shown = waitForMessages();
             ASSERT_EQ(shown.size(), 1);
             EXPECT_TRUE(shown[0].text.startsWith(LoadText(2061).left(30)))
                 << shown[0].text.toStdString();
             // The one read second, with its values, to write down.
             QStringList values;
             for (int k = 1; k <= 6; ++k)
                 values << LoadText(2069).arg(LoadText(2022).arg(k), QString::number(k / 10.0));
             for (int k = 1; k <= 6; ++k)
                 values << LoadText(2069).arg(LoadText(2023).arg(k), QStringLiteral("22.222"));
             const QString named = LoadText(2062)
                                       .arg(2345)
                                       .arg("2016/04/03 14:30")
                                       .arg(49)
                                       .arg(values.join(QStringLiteral(", ")));
             EXPECT_TRUE(shown[0].text.contains(named)) << shown[0].text.toStdString();
             EXPECT_TRUE(shown[0].details.contains(named)) << shown[0].details.toStdString();
             EXPECT_TRUE(shown[0].text.contains(LoadText(2066)));
             ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
         },
         2064,
         kLangEnglish,
         2072},
        {"a table ending after the unit's clock, set back since",
         twoTimes({QStringLiteral("--clock"), QStringLiteral("2016/04/03 13:50:00")}),
         [this](frmDownloadRanchSystem& w) {
             dumpSays(w, LoadText(2003).arg(8).arg("2016/04/03 13:50", "2016/04/03 14:45"));
         },
         2004},
        {"files of the dump not imported", twoTimes(),
         [this](frmDownloadRanchSystem& w) {
             dump(w, 4);
             tickAll(w.lstProfiles);
             for (int i = 1; i < w.lstProfiles->count(); ++i)
                 w.lstProfiles->item(i)->setCheckState(Qt::Unchecked);
         },
         2028},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentLanguage(c.language);
        // A file of an earlier run, so there is something to import.
        writeFile(QStringLiteral("2345.CSV"), line(1, "10:00"));
        startConsole(c.options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        w.ListDownloadedFiles();
        tickAll(w.lstProfiles);
        c.before(w);
        // Each dump lists the files anew, none ticked.
        if (w.lstProfiles->item(0)->checkState() != Qt::Checked) tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        EXPECT_TRUE(asked.isEmpty());
        const QList<UserMessage> shown = TakeShownMessages();
        ASSERT_EQ(titles(shown), QStringList{LoadText(2427)});
        EXPECT_TRUE(shown[0].text.startsWith(LoadText(2426) + QStringLiteral("\r\n")));
        const QString why =
            LoadText(c.why) + (c.way ? QLatin1Char(' ') + LoadText(c.way) : QString());
        EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("\r\n\r\n") + why))
            << shown[0].text.toStdString();
        w.reject();
        forgetCase();
    }
}

// A season that already holds a reading of the dump with other values (an
// earlier wrong store, or a value corrected by hand): the whole dump's
// import offers no clear, names the reading with its stored values and the
// unit's, and changes nothing stored. Once the farmer mends it, the next
// whole dump's import offers the clear.
TEST_F(RanchWindowTest, AReadingStoredWithOtherValuesIsNamedAndNeverCleared) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    // 6726 at 14:30 as a wrong store left it: temperature 6 at 0.
    db.exec(QStringLiteral(
        "INSERT INTO Data_Prof_6726 (Reading_Date, Reading_Time, Depth_1, Depth_2, Depth_3, "
        "Depth_4, Depth_5, Depth_6, Temp_1, Temp_2, Temp_3, Temp_4, Temp_5, Temp_6) VALUES "
        "('2016-04-03', '14:30:00', 0.7, 0.8, 0.9, 1, 1.1, 1.2, 22.222, 22.222, 22.222, 22.222, "
        "22.222, 0)"));
    const std::string wrong = stored(6726);
    startConsole(twoTimes());
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked);
    waitConnected(w);
    dump(w, 4);
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());
    const QList<UserMessage> shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(shown[0].text.contains(LoadText(2018)));
    EXPECT_TRUE(shown[0].text.contains(
        QStringLiteral("6726 2016/04/03 14:30: ") +
        LoadText(2019).arg(LoadText(2023).arg(6), QStringLiteral("0"), QStringLiteral("22.222"))))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.endsWith(LoadText(2021)));
    EXPECT_EQ(stored(6726).substr(0, wrong.size()), wrong);
    EXPECT_EQ(stored(6726), wrong + ";" + tableReading(6726, 1));
    EXPECT_EQ(stored(2345), tableReadings(2345, 2));

    // Mended by hand: the next whole dump offers the clear.
    db.exec(QStringLiteral("UPDATE Data_Prof_6726 SET Temp_6 = 22.222"));
    dump(w, 4);
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_EQ(asked, (QStringList{"Import Finished", "Clear Logger"}));
    ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
    EXPECT_EQ(recorded().count(QStringLiteral("DELETE")), 1);
}

// A unit that stamps a reading's rows with the seconds it read them, or
// whose reading crosses a minute, gives one line per reading, at its last
// moisture row's minute, with every value the unit printed: stored whole
// and then cleared.
TEST_F(RanchWindowTest, AReadingWhoseRowsCarryTwoSecondsIsStoredWholeAndCleared) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
        QList<qint64> profiles;
    } cases[] = {
        {"seconds on each row", {QStringLiteral("--seconds-split")}, {2345, 2346, 6726, 6731}},
        {"a reading across a minute", {QStringLiteral("--cross-minute")}, {2345, 2346, 6726, 6731}},
        {"one probe a unit, seconds on each row",
         {QStringLiteral("--seconds-split"), QStringLiteral("--groups"), QStringLiteral("1")},
         {2345, 2346}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startConsole(twoTimes(c.options));
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        dump(w, int(c.profiles.size()));
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : c.profiles) EXPECT_EQ(stored(p), tableReadings(p, 2)) << p;
        EXPECT_EQ(asked, (QStringList{"Import Finished", "Clear Logger"}));
        ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        w.reject();
        stopConsole(true);
        for (qint64 p : c.profiles) db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
    }
}

// A unit's rounds are its own however long they take: rows 2 seconds apart
// (a round of 70 seconds), probes read 30 seconds apart, readings 59 and 61
// seconds apart in three minutes. The first dump is whole, names no probe
// absent, stores every reading at the minute of its last moisture row, and
// Yes, Yes clears the unit.
TEST_F(RanchWindowTest, AUnitReadInSlowRoundsIsStoredWholeAndCleared) {
    const QList<qint64> profiles = {2345, 6726, 6727, 2346, 6731, 6732};
    for (qint64 p : profiles) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
        tilmtest::VdataLayout layout;
    } cases[] = {
        {"a round of 70 seconds",
         {QStringLiteral("--groups"), QStringLiteral("3"), QStringLiteral("--times"),
          QStringLiteral("2"), QStringLiteral("--row-seconds"), QStringLiteral("2")},
         {.groups = 3, .times = 2, .rowSeconds = 2}},
        {"probes 30 seconds apart",
         {QStringLiteral("--groups"), QStringLiteral("3"), QStringLiteral("--times"),
          QStringLiteral("2"), QStringLiteral("--probe-seconds"), QStringLiteral("30")},
         {.groups = 3, .times = 2, .probeSeconds = 30}},
        {"readings 59 and 61 seconds apart",
         {QStringLiteral("--groups"), QStringLiteral("1"), QStringLiteral("--times"),
          QStringLiteral("3"), QStringLiteral("--offsets"), QStringLiteral("30,89,150")},
         {.groups = 1, .times = 3, .offsets = {30, 89, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint64> read;
        for (qint64 p : profiles)
            if ((p > 5000 ? int((p - 5000) % 5) : 0) < c.layout.groups) read << p;
        startConsole(c.options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        dump(w, int(read.size()));
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : read) {
            const int group = p > 5000 ? int((p - 5000) % 5) : 0;
            std::string expected;
            for (int k = 0; k < c.layout.times; ++k) {
                std::string reading = tableReading(p, 0);
                reading.replace(
                    11, 8, tilmtest::VdataLineMinute(c.layout, k, group).toStdString() + ":00");
                expected += (k ? ";" : "") + reading;
            }
            EXPECT_EQ(stored(p), expected) << p;
        }
        EXPECT_EQ(asked, (QStringList{LoadText(2427), LoadText(286)}));
        ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        w.reject();
        stopConsole(true);
        for (qint64 p : profiles) db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
        RanchRunRepeats().clear();
    }
}

// A unit whose clock reads 15:05 while its table ends with the readings of
// 14:45, every 15 minutes: the table may have lost its readings of 15:00 on
// the line. The first dump stores what it holds and offers no clear; the
// second gives the same table, and its import offers the clear.
TEST_F(RanchWindowTest, ATableEndingLongBeforeTheUnitsClockIsClearedAtItsSecondIdenticalDump) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    startConsole(twoTimes({QStringLiteral("--clock"), QStringLiteral("2016/04/03 15:05:00")}));
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked);
    waitConnected(w);
    dump(w, 4);
    EXPECT_EQ(titles(TakeShownMessages()), QStringList{LoadText(282)});
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());
    TakeShownMessages();
    for (qint64 p : {2345, 2346, 6726, 6731}) EXPECT_EQ(stored(p), tableReadings(p, 2)) << p;
    dump(w, 4);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_EQ(asked, (QStringList{LoadText(2427), LoadText(286)}));
    ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
}

// The unit's clock says where its table should end at the moment the dump
// was asked: read at connect (14:59:30, the table ending at 14:45, every 15
// minutes) and moved on by the time until "vdata" went out, never by the
// time the table takes to print (the clock at the end of the print places
// only a table that ends after it). A table printed over 125 seconds is whole
// and cleared; a dump asked 125 seconds after the clock was read may have
// lost its readings of 15:00.
TEST_F(RanchWindowTest, TheUnitsClockIsTakenAsItWasWhenTheDumpWasAsked) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        qint64 beforeDump;  // ms the steady clock goes on before Dump Logger
        qint64 whilePrinting;
        bool whole;
    } cases[] = {
        {"a table printed over 125 seconds", 0, 125000, true},
        {"a dump asked 125 seconds after the clock was read", 125000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSteadyForTesting(1000000);
        // The unit prints slowly, so the table is still arriving when the
        // clock goes on.
        startConsole(twoTimes({QStringLiteral("--clock"), QStringLiteral("2016/04/03 14:59:30"),
                               QStringLiteral("--chunk"), QStringLiteral("16"),
                               QStringLiteral("--pace"), QStringLiteral("3")}));
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        AdvanceSteadyForTesting(c.beforeDump);
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        ASSERT_TRUE(waitFor(
            [&] { return w.protocol().captureOpen() && w.queue().currentReply().size() > 1500; }));
        AdvanceSteadyForTesting(c.whilePrinting);
        ASSERT_TRUE(
            waitFor([&] { return w.frmProgress->isHidden() && w.lstProfiles->count() == 4; }));
        const QList<UserMessage> shown = TakeShownMessages();
        if (c.whole) {
            EXPECT_TRUE(shown.isEmpty()) << shown.value(0).text.toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].text.toStdString(), LoadText(2060)
                                                       .arg(8)
                                                       .arg("2016/04/03 15:01", "2016/04/03 14:45")
                                                       .arg(15)
                                                       .toStdString());
        }
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : {2345, 2346, 6726, 6731}) EXPECT_EQ(stored(p), tableReadings(p, 2)) << p;
        if (c.whole) {
            EXPECT_EQ(asked, (QStringList{LoadText(2427), LoadText(286)}));
            ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        } else {
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_TRUE(TakeShownMessages().value(0).text.endsWith(LoadText(2065)));
        }
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        w.reject();
        forgetCase();
    }
}

// A probe short of a sensor (6726 without moisture 5, 6727 without
// temperature 5) whose other sensor's address the line damages the same way
// at both rounds of two dumps in a row, so that it names the place the
// probe lacks (6726's moisture 6 read as channel 11, 6727's temperature 1 as
// channel 77). Neither dump stores that probe's readings (never moisture 6's
// value as moisture 5 and a 0 as moisture 6), the second names them with
// their rows, and no import offers the clear; the clean dump after stores
// every reading, with 0 where the unit has no sensor, and Yes, Yes clears
// the unit.
TEST_F(RanchWindowTest, ARowTakenAsPrintedIntoAPlaceItsProbeLacksIsNeverStoredNorCleared) {
    const QList<qint64> profiles = {2345, 6726, 6727, 2346, 6731};
    for (qint64 p : profiles) addProfile(p);
    struct Case {
        const char* name;
        int absent;       // the channel the unit has no sensor on
        QList<int> rows;  // its probe's other sensor's rows, a byte doubled
        qint64 profile;
        int slot;  // the absent sensor's place: 0-5 moisture, 6-11 temperature
        QString lacked;
    } cases[] = {
        {"6726's moisture 6 read as moisture 5",
         11,
         {17, 52},
         6726,
         4,
         LoadText(2022).arg(5) + QStringLiteral(", ") + LoadText(2022).arg(6)},
        {"6727's temperature 1 read as temperature 5",
         77,
         {31, 66},
         6727,
         10,
         LoadText(2023).arg(1) + QStringLiteral(", ") + LoadText(2023).arg(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList options = {QStringLiteral("--rows"),
                               QStringLiteral("1"),
                               QStringLiteral("--groups"),
                               QStringLiteral("3"),
                               QStringLiteral("--times"),
                               QStringLiteral("2"),
                               QStringLiteral("--absent-channel"),
                               QString::number(c.absent),
                               QStringLiteral("--faults-to-table"),
                               QStringLiteral("2")};
        for (int r : c.rows)
            options << QStringLiteral("--double-byte-once") << QString::number(r)
                    << QStringLiteral("14");
        startConsole(options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        for (int dump : {1, 2}) {
            SCOPED_TRACE(dump);
            QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
            const QList<UserMessage> shown = waitForMessages();
            ASSERT_EQ(shown.size(), 1);
            if (dump == 2) {
                EXPECT_TRUE(shown[0].text.contains(
                    LoadText(2071).arg(RowNumbersText({c.rows[0], c.rows[1]}))))
                    << shown[0].text.toStdString();
                EXPECT_TRUE(shown[0].details.contains(
                    LoadText(2063).arg(c.profile).arg("2016/04/03 14:30", c.lacked) + ": "))
                    << shown[0].details.toStdString();
            }
            ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
            tickAll(w.lstProfiles);
            QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
            EXPECT_TRUE(asked.isEmpty());
            const QList<UserMessage> imported = TakeShownMessages();
            ASSERT_EQ(imported.size(), 1);
            if (dump == 2) {
                EXPECT_TRUE(
                    imported[0].text.endsWith(LoadText(2064) + QLatin1Char(' ') + LoadText(2075)))
                    << imported[0].text.toStdString();
            }
            EXPECT_EQ(stored(c.profile), std::string());
        }
        dump(w, 3);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        // The unit's values, 0 where it has no sensor.
        std::string expected;
        for (int k = 0; k < 2; ++k) {
            QStringList values =
                QString::fromStdString(tableReading(c.profile, k)).split(QLatin1Char(' '));
            values[2 + c.slot] = QStringLiteral("0");  // after its date and time
            expected += (k ? ";" : "") + values.join(QLatin1Char(' ')).toStdString();
        }
        EXPECT_EQ(stored(c.profile), expected);
        EXPECT_EQ(asked, (QStringList{LoadText(2427), LoadText(286)}));
        ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        w.reject();
        forgetCase();
        for (qint64 p : profiles) db.exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(p));
    }
}

// A unit with one probe read at 01:00, 01:15, 01:30 and 01:45 and, after its
// clock fell back, at the same four minutes again (its clock at 01:47),
// every value of its own; the line doubles a byte in its first rows at the
// first dump. That dump stores no reading of 01:00 (never the one read
// second, as if alone in its minute); the clean dump after stores the one
// read first, names the four read again with their values, and the import
// offers no clear and says why.
TEST_F(RanchWindowTest, AReadingReadSecondInItsMinuteNeverStandsInForTheFirst) {
    addProfile(2345);
    const int at100 = 3600 - (14 * 3600 + 30 * 60);  // 01:00, as seconds after 14:30
    QStringList offsets;
    tilmtest::VdataLayout layout{.groups = 1, .times = 8, .distinctValues = true};
    for (int k = 0; k < 8; ++k) {
        layout.offsets.push_back(at100 + 900 * (k % 4));
        offsets << QString::number(layout.offsets.back());
    }
    // The readings the unit read first in each minute, as stored() gives them.
    const auto readings = [&layout](QList<int> times) {
        QStringList out;
        for (int k : times) {
            QString reading = QStringLiteral("2016-04-03 ") +
                              QString::fromLatin1(tilmtest::VdataLayoutTime(layout, k));
            for (const tilmtest::VdataSensor& s : tilmtest::VdataSensors(2345, 1)) {
                const qint64 raw = tilmtest::VdataSensorValue(s, k, true).toLongLong(nullptr, 16);
                reading += QLatin1Char(' ') +
                           QString::number(
                               s.temperature ? VdataTemperature(raw) : VdataMoisture(raw), 'g', 6);
            }
            out << reading;
        }
        return out.join(QLatin1Char(';')).toStdString();
    };
    startConsole({QStringLiteral("--rows"), QStringLiteral("1"), QStringLiteral("--groups"),
                  QStringLiteral("1"), QStringLiteral("--times"), QStringLiteral("8"),
                  QStringLiteral("--distinct-values"), QStringLiteral("--offsets"),
                  offsets.join(QLatin1Char(',')), QStringLiteral("--clock"),
                  QStringLiteral("2016/04/03 01:47:00"), QStringLiteral("--double-byte-once"),
                  QStringLiteral("2"), QStringLiteral("53")});
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked);
    waitConnected(w);
    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    QList<UserMessage> shown = waitForMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].details.contains(LoadText(2076).arg(2345).arg("2016/04/03 01:00").arg(49)))
        << shown[0].details.toStdString();
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());
    TakeShownMessages();
    EXPECT_EQ(stored(2345), readings({1, 2, 3}));

    QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
    shown = waitForMessages();
    ASSERT_EQ(shown.size(), 1);
    for (int k = 4; k < 8; ++k) {
        // Named with its values, to write down.
        const QString named =
            LoadText(2062)
                .arg(2345)
                .arg("2016/04/03 " +
                     QString::fromLatin1(tilmtest::VdataLayoutTime(layout, k)).left(5))
                .arg(12 * k + 1)
                .arg(QString());
        EXPECT_TRUE(shown[0].details.contains(named)) << shown[0].details.toStdString();
    }
    EXPECT_FALSE(shown[0].text.contains(LoadText(2077)));
    ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden(); }));
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());
    const QList<UserMessage> imported = TakeShownMessages();
    ASSERT_EQ(imported.size(), 1);
    EXPECT_TRUE(imported[0].text.endsWith(LoadText(2064) + QLatin1Char(' ') + LoadText(2072)))
        << imported[0].text.toStdString();
    EXPECT_EQ(stored(2345), readings({0, 1, 2, 3}));
}

// A unit whose clock cannot be read (its reply to "date" missing, or garbled
// on the line) says nothing of where its table should end. Its table of
// three reading times, the newest lost whole at the first dump: every dump
// stores what it holds and says the clock could not be read, and no import
// offers the clear until a dump gives the same capture as the one before.
// So is a table of one reading time.
TEST_F(RanchWindowTest, AUnitWhoseClockCannotBeReadIsClearedOnlyAtASecondIdenticalDump) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
    } cases[] = {
        {"no clock in the reply", {QStringLiteral("--no-clock")}},
        {"a garbled reply", {QStringLiteral("--clock"), QStringLiteral(" 2O16/04/O3 1S:32:00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startConsole(QStringList{QStringLiteral("--times"), QStringLiteral("3"),
                                 QStringLiteral("--lose-last-rows-once"), QStringLiteral("48")}
                     << c.options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        for (const int times : {2, 3}) {
            SCOPED_TRACE(times);
            dumpSays(w, LoadText(2085).arg(4 * times));
            tickAll(w.lstProfiles);
            QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_TRUE(TakeShownMessages().value(0).text.endsWith(LoadText(2086)));
            for (qint64 p : {2345, 2346, 6726, 6731})
                EXPECT_EQ(stored(p), tableReadings(p, times)) << p;
            EXPECT_FALSE(recorded().contains(QStringLiteral("DELETE")));
        }
        dump(w, 4);
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        EXPECT_EQ(asked, (QStringList{LoadText(2427), LoadText(286)}));
        ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        w.reject();
        forgetCase();
    }
    // A table of one reading time cannot vouch for its own end either: the
    // box says both, and so does the import of a file an earlier dump left;
    // the second identical dump stores the table, and the unit is cleared.
    startConsole({QStringLiteral("--no-clock")});
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked);
    waitConnected(w);
    dumpSays(w, LoadText(2087).arg(0));
    EXPECT_EQ(w.lstProfiles->count(), 0);
    {
        QFile earlier(dataFolder() + QStringLiteral("/2345.CSV"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("\"2016/04/02 10:00,2345,1,1,1,1,1,1,20,20,20,20,20,20,0\",0\",0\"\r\n");
    }
    w.ListDownloadedFiles();
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(TakeShownMessages().value(0).text.endsWith(LoadText(2088)));
    dump(w, 4);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    tickAll(w.lstProfiles);
    QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
    for (qint64 p : {2346, 6726, 6731}) EXPECT_EQ(stored(p), tableReading(p)) << p;
    EXPECT_EQ(asked, (QStringList{LoadText(2427), LoadText(286)}));
    ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
}

// A clock read on an earlier connection is never the one a dump goes by:
// the unit on another port answers "date" with its label garbled on the
// line, and its dump says the clock could not be read.
TEST_F(RanchWindowTest, AClockReadOnAnEarlierConnectionIsNeverTheOneADumpGoesBy) {
    startConsole(twoTimes());
    startOtherConsole(
        twoTimes({QStringLiteral("--unit"), QStringLiteral("3456"), QStringLiteral("--rows"),
                  QStringLiteral("1"), QStringLiteral("--date-reply"),
                  QStringLiteral("Tine is: 2016/04/03 14:45:00")}));
    frmDownloadRanchSystem w;
    QStringList asked;
    answerYes(w, asked);
    waitConnected(w);
    dump(w, 4);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    w.RivaRFPort->setCurrentIndex(w.RivaRFPort->findData(7));
    emit w.RivaRFPort->activated(w.RivaRFPort->currentIndex());
    ASSERT_TRUE(waitFor([&] { return w.lblRF[4]->text() == QLatin1String("3456"); }));
    waitConnected(w);
    dumpSays(w, LoadText(2085).arg(4));
}

// A unit that prints the rounds it reads while it prints: its table, asked
// with the clock at 14:45 (its last reading), ends with the round it read
// at 15:00, 16 minutes into the print. With its clock right, or three days
// ahead of its old readings (the new round then read on 2016/04/06), the
// table is whole: every reading is stored and the unit cleared.
TEST_F(RanchWindowTest, AUnitThatPrintsTheRoundsItReadsWhilePrintingIsStoredAndCleared) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
        const char* newRoundDate;
    } cases[] = {
        {"its clock right", {}, "2016-04-03"},
        {"its clock three days ahead of its old readings",
         {QStringLiteral("--clock"), QStringLiteral("2016/04/06 14:45:00")},
         "2016-04-06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSteadyForTesting(1000000);
        startConsole(twoTimes({QStringLiteral("--new-rounds"), QStringLiteral("1"),
                               QStringLiteral("--prints-new-rounds"), QStringLiteral("--chunk"),
                               QStringLiteral("16"), QStringLiteral("--pace"), QStringLiteral("3")})
                     << c.options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
        ASSERT_TRUE(waitFor(
            [&] { return w.protocol().captureOpen() && w.queue().currentReply().size() > 1500; }));
        AdvanceSteadyForTesting(16 * 60 * 1000);
        ASSERT_TRUE(
            waitFor([&] { return w.frmProgress->isHidden() && w.lstProfiles->count() == 4; }));
        const QList<UserMessage> shown = TakeShownMessages();
        EXPECT_TRUE(shown.isEmpty()) << shown.value(0).text.toStdString();
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        for (qint64 p : {2345, 2346, 6726, 6731})
            EXPECT_EQ(stored(p),
                      tableReadings(p, 2) + ";" +
                          QString::fromStdString(tableReading(p, 2))
                              .replace(QStringLiteral("2016-04-03"), QLatin1String(c.newRoundDate))
                              .toStdString())
                << p;
        EXPECT_EQ(asked, (QStringList{LoadText(2427), LoadText(286)}));
        ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        w.reject();
        forgetCase();
    }
}

// A unit dumped while it reads, whose table takes 12 minutes to print and
// reads every 5 minutes for 30 days: one sensor that prints the rounds it
// reads while it prints, and a probe of two sensors sorted by sensor whose
// rounds read while it prints come in its next table, each sensor's after
// its rows. The first dump cannot vouch for its table's end and stores
// nothing; the second holds the first one's rows with the rounds read since
// added: it stores every reading of its table and the unit is cleared.
TEST_F(RanchWindowTest, AUnitDumpedWhileItReadsIsStoredWholeAndClearedWithinThreeDumps) {
    for (qint64 p : {2345, 2346, 6726, 6731}) addProfile(p);
    struct Case {
        const char* name;
        QStringList options;
        int firstText;
        int stored;  // readings the second dump's table holds
        const char* last;
        QString values;  // of every reading
    } cases[] = {
        {"one sensor",
         {QStringLiteral("--sensors"), QStringLiteral("1"), QStringLiteral("--prints-new-rounds")},
         2005,
         8640 + 4,
         "2016-05-03 14:45:00",
         QStringLiteral("0.1 0 0 0 0 0 0 0 0 0 0 0")},
        {"two sensors sorted by sensor",
         {QStringLiteral("--sensors"), QStringLiteral("2"), QStringLiteral("--by-sensor")},
         2032,
         8640 + 2,
         "2016-05-03 14:35:00",
         QStringLiteral("0.1 0.2 0 0 0 0 0 0 0 0 0 0")},
    };
    const auto waitLong = [](const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 300000);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSteadyForTesting(1000000);
        startConsole(QStringList{QStringLiteral("--rows"), QStringLiteral("1"),
                                 QStringLiteral("--groups"), QStringLiteral("1"),
                                 QStringLiteral("--interval-minutes"), QStringLiteral("5"),
                                 QStringLiteral("--days"), QStringLiteral("30"),
                                 QStringLiteral("--new-rounds"), QStringLiteral("2"),
                                 QStringLiteral("--chunk"), QStringLiteral("65536")}
                     << c.options);
        frmDownloadRanchSystem w;
        QStringList asked;
        answerYes(w, asked);
        waitConnected(w);
        // Each dump asked when the one before has printed, its print taking
        // 12 minutes on the unit's clock.
        const auto dumpWhileReading = [&] {
            QTest::mouseClick(w.cmdRFDump, Qt::LeftButton);
            ASSERT_TRUE(waitLong([&] {
                return w.protocol().captureOpen() && w.queue().currentReply().size() > 100000;
            }));
            AdvanceSteadyForTesting(12 * 60 * 1000);
            ASSERT_TRUE(waitLong([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        };
        dumpWhileReading();
        QList<UserMessage> shown;
        ASSERT_TRUE(waitLong([&] {
            shown += TakeShownMessages();
            return !shown.isEmpty();
        }));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, LoadText(c.firstText).arg(0));
        EXPECT_EQ(w.lstProfiles->count(), 0);
        dumpWhileReading();
        shown = TakeShownMessages();
        EXPECT_TRUE(shown.isEmpty()) << shown.value(0).text.toStdString();
        ASSERT_EQ(w.lstProfiles->count(), 1);
        tickAll(w.lstProfiles);
        QTest::mouseClick(w.cmdRFImport, Qt::LeftButton);
        const QString table = ReadingsTableName(2345);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), c.stored);
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT MIN(Reading_Date || ' ' || Reading_Time) FROM ") +
                      table)
                .toString()
                .toStdString(),
            "2016-04-03 14:30:00");
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT MAX(Reading_Date || ' ' || Reading_Time) FROM ") +
                      table)
                .toString()
                .toStdString(),
            c.last);
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                          QStringLiteral(" WHERE printf('%g %g %g %g %g %g %g %g %g %g %g %g', "
                                         "Depth_1, Depth_2, Depth_3, Depth_4, Depth_5, Depth_6, "
                                         "Temp_1, Temp_2, Temp_3, Temp_4, Temp_5, Temp_6) = ?"),
                      {c.values})
                .toInt(),
            c.stored);
        EXPECT_EQ(asked, (QStringList{LoadText(2427), LoadText(286)}));
        ASSERT_TRUE(waitFor([&] { return recorded().contains(QStringLiteral("DELETE")); }));
        ASSERT_TRUE(waitFor([&] { return w.frmProgress->isHidden() && !w.queue().isBusy(); }));
        w.reject();
        forgetCase();
    }
}
