#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "clock.h"
#include "commportlist.h"
#include "commports.h"
#include "eventrecord.h"
#include "frmdownloadrivarf.h"
#include "frmprogressimport.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "programfolder.h"
#include "rfprotocol.h"
#include "rfstation.h"
#include "schema.h"
#include "seriallink.h"
#include "testenv.h"

using namespace tilm;
using tilmtest::RfStation;

namespace {

const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30, 20));
const QString kNoAnswer = QStringLiteral(
    "The base station did not answer. Check that it is switched on and connected to the chosen "
    "port.");

class RfWindow : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        SetActiveDatabasePath(env.makeSeasonFile(QStringLiteral("2024.mdb")));
        OpenDatabaseConnection();
        ASSERT_TRUE(EnsureProgramFolders());
        SetNowForTesting(kNow);
        TakeShownMessages();
        ForgetRfRepliesOwed();
        frmDownloadRivaRF::AskYesNo() = [this](QWidget*, const QString& title, const QString& text,
                                               const QString& details) {
            asked << title;
            askedTexts << text;
            askedDetails << details;
            return answer;
        };
    }
    void TearDown() override {
        window.reset();
        SetSteadyForTesting(std::nullopt);
        CloseDatabaseConnection();
    }

    // The station misbehaves as real ones do: replies in random pieces, line
    // ends and noise between them, a pause inside some, a late echo of every
    // command.
    static QJsonObject config(const QJsonObject& extra = {}) {
        QJsonObject c{
            {QStringLiteral("chunks"), QStringLiteral("random")},
            {QStringLiteral("between"), QStringLiteral("\r\n")},
            {QStringLiteral("noise"), 4},
            {QStringLiteral("pause_ms"), 40},
            {QStringLiteral("pause_every"), 7},
            {QStringLiteral("echo"), true},
            {QStringLiteral("model"), QStringLiteral("RF Base 2")},
            {QStringLiteral("software"), QStringLiteral("SW 1.4")},
            {QStringLiteral("logger_id"), QStringLiteral("77")},
            {QStringLiteral("clock"), QStringLiteral("2403151030")},
            {QStringLiteral("groups"),
             QJsonObject{{QStringLiteral("1"), QJsonArray{1021, 1022}},
                         {QStringLiteral("3"), QJsonArray{31, 32, 33, 34, 35, 36, 37, 38}}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
        return c;
    }
    static QJsonArray events(int count, int profiles) {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            const QDateTime t = QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(900 * i);
            list.append(RfStation::eventRecord(
                9001 + i % profiles, t.toString(QStringLiteral("yyMMddHHmm")), 0x1000 + i));
        }
        return list;
    }

    // Imports every listed file with Auto Add after a dump that was not
    // complete: clearing is not offered and the station keeps its events.
    // Returns what the import said.
    QStringList importAllLeavesTheStationUncleared(RfStation& station, int events) {
        for (int i = 0; i < window->lstProfiles->count(); ++i)
            window->lstProfiles->item(i)->setCheckState(Qt::Checked);
        window->chkAutoAddProfile->setChecked(true);
        window->cmdRFImport->click();
        const QStringList said = messageTexts();
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_FALSE(window->clearingOffered());
        EXPECT_FALSE(station.commands().contains(QStringLiteral("*CLEAR")));
        EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), events);
        return said;
    }

    // Imports every listed file with Auto Add after a complete dump and says
    // Yes to both questions.
    void importAllAndClear() {
        for (int i = 0; i < window->lstProfiles->count(); ++i)
            window->lstProfiles->item(i)->setCheckState(Qt::Checked);
        window->chkAutoAddProfile->setChecked(true);
        window->chkWarnBatt->setChecked(true);
        window->cmdRFImport->click();
    }
    // Waits until the window has stopped talking to the station after a
    // clear was asked for: the check before it (ending with the count) and,
    // when it clears, the clear and the clock.
    bool waitClearEnded(RfStation& station) {
        return QTest::qWaitFor(
            [&] {
                const QStringList sent = station.commands();
                return !window->queue().isBusy() && !sent.isEmpty() &&
                       (sent.last() == QStringLiteral("*TIME?") ||
                        sent.last() == QStringLiteral("*LOAD?"));
            },
            10000);
    }
    // The readings stored for profile 9001.
    static int storedCount() {
        return DbConnection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + ReadingsTableName(9001))
            .toInt();
    }
    // The distinct readings the readings files hold, and the rows stored.
    static QSet<QByteArray> filedReadings(const QString& folder) {
        QSet<QByteArray> lines;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files)) {
            QFile f(folder + QLatin1Char('/') + name);
            if (!f.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty()) lines.insert(line.trimmed());
        }
        return lines;
    }

    // Opens the window on Comm 1 and waits until the connection batch ends.
    void openConnected() {
        window = std::make_unique<frmDownloadRivaRF>();
        window->download().tmrSubmit->setInterval(0);
        QSignalSpy finished(&window->queue(), &CommandQueue::batchFinished);
        window->show();
        ASSERT_TRUE(finished.wait(10000));
    }
    // Clicks Dump Logger and waits for the dump to end: whether it ended
    // complete, nothing when it did not end within waitMs.
    std::optional<bool> dump(int waitMs = 10000) {
        QSignalSpy done(&window->download(), &RfEventDownload::finished);
        window->cmdRFDump->click();
        if (!done.wait(waitMs)) return std::nullopt;
        return done.at(0).at(0).toBool();
    }
    bool waitBatch() {
        QSignalSpy finished(&window->queue(), &CommandQueue::batchFinished);
        return finished.wait(10000);
    }
    QStringList messageTexts() {
        QStringList texts;
        for (const UserMessage& m : TakeShownMessages()) texts << m.text;
        return texts;
    }

    std::unique_ptr<frmDownloadRivaRF> window;
    QStringList asked;
    QStringList askedTexts;
    QStringList askedDetails;
    bool answer = true;
};

TEST_F(RfWindow, ConnectShowsTheStationAndItsSetUp) {
    RfStation station(config());
    ASSERT_TRUE(station.ok());
    openConnected();
    EXPECT_EQ(window->lblRF[4]->text(), QStringLiteral("2"));
    EXPECT_EQ(window->lblRF[6]->text(), QStringLiteral("1.4"));
    EXPECT_EQ(window->lblRF[8]->text(), QStringLiteral("77"));
    EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Connected"));
    EXPECT_EQ(window->lblRF[2]->text(), QStringLiteral("2024/03/15 10:30"));
    EXPECT_NE(window->lblRF[2]->palette().color(QPalette::WindowText), QColor(Qt::red));
    // A full group of eight keeps its eighth member.
    EXPECT_EQ(window->groups().MembersOf(3).size(), 8);
    EXPECT_EQ(window->groups().MembersOf(1), (QList<qint64>{1021, 1022}));
    EXPECT_TRUE(window->cmdSaveLogger->isEnabled());
    EXPECT_EQ(window->Logger->topLevelItemCount(), 15);
    EXPECT_EQ(window->Logger->topLevelItem(2)->childCount(), 8);

    // A clock more than 120 s off turns red; Refresh does not double the list.
    SetNowForTesting(kNow.addSecs(130));
    window->cmdRefreshRF->click();
    ASSERT_TRUE(waitBatch());
    EXPECT_EQ(window->lblRF[2]->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(window->groups().members().size(), 10);
    EXPECT_TRUE(messageTexts().isEmpty());
}

// A device path set by hand in the port map (here a pseudo-terminal the
// machine does not list) is offered under its number, and the saved choice
// of it connects; a mapped path that cannot be opened says why.
TEST_F(RfWindow, PortSetByHandIsListedAndTheSavedChoiceConnects) {
    SetMachineSerialPortsForTesting([] { return QList<MachineSerialPort>(); });
    RfStation station(config(), 3);
    ASSERT_TRUE(station.ok());
    qunsetenv("TILMARVEX_COMM3");
    const QString missing = env.path(QStringLiteral("no-such-port"));
    SaveCommPortDevice(3, station.device());
    SaveCommPortDevice(4, missing);
    SaveCommPort(QStringLiteral("rivarfcomm"), 3);
    openConnected();
    SetMachineSerialPortsForTesting({});
    ASSERT_EQ(window->RivaRFPort->count(), 2);
    EXPECT_EQ(window->RivaRFPort->itemText(0), QStringLiteral("Comm 3: ") + station.device());
    EXPECT_EQ(window->RivaRFPort->itemText(1),
              QStringLiteral("Comm 4: ") + missing +
                  QStringLiteral(" (cannot be opened: it does not exist)"));
    EXPECT_EQ(window->RivaRFPort->currentIndex(), 0);
    EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Connected"));
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(RfWindow, PortHeldOrSilentStationLeavesItNotConnected) {
    {
        RfStation station(config({{QStringLiteral("silent"), true}}));
        ASSERT_TRUE(station.ok());
        window = std::make_unique<frmDownloadRivaRF>();
        window->busyWindow()->tmrTimeout->setInterval(150);
        QSignalSpy finished(&window->queue(), &CommandQueue::batchFinished);
        window->show();
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Not Connected"));
        EXPECT_EQ(window->lblRF[4]->text(), QStringLiteral("N/A"));
        EXPECT_EQ(messageTexts(), QStringList{kNoAnswer});
        // A partial read of the set-up may not be written back.
        EXPECT_FALSE(window->cmdSaveLogger->isEnabled());
        // The set-up was never read: the logger is not said to be empty.
        window->cmdRFDump->click();
        EXPECT_EQ(messageTexts(), QStringList{kNoAnswer});
        QTRY_COMPARE_WITH_TIMEOUT(station.commands(), QStringList{QStringLiteral("*VER?")}, 5000);
        window.reset();
    }
    RfStation station(config());
    ASSERT_TRUE(station.ok());
    QSerialLink holder;
    ASSERT_TRUE(holder.open(1));
    window = std::make_unique<frmDownloadRivaRF>();
    window->show();
    EXPECT_EQ(
        messageTexts(),
        QStringList{QStringLiteral("Could not open port, as it is in use by another program!")});
    EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Not Connected"));
    window->cmdRFClear->click();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Open port first!")});
}

TEST_F(RfWindow, CommandsTheStationLeavesUnansweredAreSaidSo) {
    {
        // It answers the connection, then nothing more.
        RfStation station(config({{QStringLiteral("answer_limit"), 17}}));
        ASSERT_TRUE(station.ok());
        openConnected();
        EXPECT_TRUE(messageTexts().isEmpty());
        window->busyWindow()->tmrTimeout->setInterval(150);
        window->cmdResetTime->click();
        ASSERT_TRUE(waitBatch());
        EXPECT_EQ(messageTexts(), QStringList{kNoAnswer});
        QSignalSpy sent(&window->queue(), &CommandQueue::commandSent);
        window->cmdRFClear->click();
        ASSERT_TRUE(waitBatch());
        EXPECT_EQ(messageTexts(), QStringList{kNoAnswer});
        // The clock is not set after a Clear that went unanswered.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.at(0).at(0).toByteArray(), QByteArray("*CLEAR#"));
        EXPECT_FALSE(window->queue().isBusy());
        window.reset();
    }
    // A station that answers with an empty set-up is empty.
    RfStation station(config({{QStringLiteral("groups"), QJsonObject{}}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    window->cmdRFDump->click();
    EXPECT_EQ(messageTexts(),
              QStringList{QStringLiteral(
                  "There are no linked profiles on the logger to retrieve data for!")});
}

TEST_F(RfWindow, GroupIdsThatAreNotOneToFiveDigitsAreLeftOutAndNeverWrittenBack) {
    RfStation station(
        config({{QStringLiteral("groups"),
                 QJsonObject{{QStringLiteral("2"),
                              QJsonArray{QStringLiteral("-5"), QStringLiteral("99999999999"),
                                         QStringLiteral("1e3"), 1022}}}}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    EXPECT_EQ(window->groups().members(), (QList<GroupMember>{{2, 1022}}));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral(
                                  "The station's set-up holds 3 profile number(s) that are not 1 "
                                  "to 99999; they were left out and will not be written back.")});
    window->cmdSaveLogger->click();
    ASSERT_TRUE(waitBatch());  // the upload
    ASSERT_TRUE(waitBatch());  // the re-read
    EXPECT_EQ(station.state().value(QStringLiteral("groups")).toObject().value(QStringLiteral("2")),
              QJsonArray{1022});
    EXPECT_EQ(window->groups().members(), (QList<GroupMember>{{2, 1022}}));
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(RfWindow, SetTimeClearAndGroupSetUpRoundTrip) {
    RfStation station(config({{QStringLiteral("clock"), QStringLiteral("2001010000")},
                              {QStringLiteral("events"), events(3, 1)}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    EXPECT_EQ(window->lblRF[2]->palette().color(QPalette::WindowText), QColor(Qt::red));

    window->cmdResetTime->click();
    ASSERT_TRUE(waitBatch());
    EXPECT_EQ(station.state().value(QStringLiteral("clock")).toString(),
              QStringLiteral("2403151030"));
    EXPECT_EQ(window->lblRF[2]->text(), QStringLiteral("2024/03/15 10:30"));

    window->cmdRFClear->click();
    QSignalSpy finished(&window->queue(), &CommandQueue::batchFinished);
    ASSERT_TRUE(finished.wait(10000));
    if (finished.count() < 2) {
        ASSERT_TRUE(finished.wait(10000));
    }
    EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 0);
    const QStringList sent = station.commands();
    ASSERT_GE(sent.size(), 3);
    EXPECT_EQ(sent.mid(sent.size() - 3),
              (QStringList{QStringLiteral("*CLEAR"), QStringLiteral("*TIME,2403151030"),
                           QStringLiteral("*TIME?")}));

    // Move 1022 into group 2 and add 555 to it; group 3 stays full.
    window->cmbGroups->setCurrentIndex(1);
    window->txtID->setText(QStringLiteral("1022"));
    window->cmdSave->click();
    window->txtID->setEnabled(true);
    window->txtID->setText(QStringLiteral("555"));
    window->cmdSave->click();
    window->cmdSaveLogger->click();
    ASSERT_TRUE(waitBatch());  // the upload
    ASSERT_TRUE(waitBatch());  // the re-read
    const QJsonObject groups = station.state().value(QStringLiteral("groups")).toObject();
    EXPECT_EQ(groups.value(QStringLiteral("1")).toArray(), (QJsonArray{1021}));
    EXPECT_EQ(groups.value(QStringLiteral("2")).toArray(), (QJsonArray{1022, 555}));
    EXPECT_EQ(groups.value(QStringLiteral("3")).toArray().size(), 8);
    EXPECT_EQ(groups.value(QStringLiteral("15")).toArray(), QJsonArray{});
    EXPECT_EQ(window->groups().members().size(), 11);
    EXPECT_TRUE(window->cmdSaveLogger->isEnabled());
}

TEST_F(RfWindow, DumpInRandomChunksWritesTheReadingsFiles) {
    const QJsonArray list = events(500, 3);
    RfStation station(config({{QStringLiteral("events"), list},
                              {QStringLiteral("pause_every"), 60},
                              {QStringLiteral("seed"), 7}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    EXPECT_EQ(dump(60000), true);
    EXPECT_EQ(window->download().receivedCount(), 500);
    QMap<QString, QByteArray> expected;
    for (const QJsonValue& v : list) {
        const QByteArray record = v.toString().toLatin1();
        expected[QString::fromLatin1(record.left(4))] +=
            DecodeEventRecord(SplitEventRecord(record)) + "\r\n";
    }
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QFile f(window->dataFolder() + QLatin1Char('/') + it.key() + QStringLiteral(".csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(f.readAll(), it.value());
    }
    EXPECT_EQ(window->lstProfiles->count(), 3);
    EXPECT_TRUE(messageTexts().isEmpty());

    // One file imported: the import says what is left before the clear.
    window->lstProfiles->item(0)->setCheckState(Qt::Checked);
    window->chkAutoAddProfile->setChecked(true);
    window->chkWarnBatt->setChecked(true);
    window->cmdRFImport->click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(messageTexts().value(0).endsWith(QStringLiteral(
        "\r\n\r\nThe logger is offered for clearing once every readings file of its last dump "
        "is imported: tick the files still listed and import them.")));
    // The rest: clearing is offered, and Yes clears the logger.
    ASSERT_EQ(window->lstProfiles->count(), 2);
    for (int i = 0; i < window->lstProfiles->count(); ++i)
        window->lstProfiles->item(i)->setCheckState(Qt::Checked);
    window->cmdRFImport->click();
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("Import Finished"), QStringLiteral("Clear Logger")}));
    // The station is asked who it is and what it holds, the count last, and
    // cleared at once after the count's answer.
    ASSERT_TRUE(waitClearEnded(station));
    EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 0);
    const QStringList sent = station.commands();
    ASSERT_GE(sent.size(), 7);
    EXPECT_EQ(sent.mid(sent.size() - 7),
              (QStringList{QStringLiteral("*VER?"), QStringLiteral("*EVENT,0"),
                           QStringLiteral("*EVENT,499"), QStringLiteral("*LOAD?"),
                           QStringLiteral("*CLEAR"), QStringLiteral("*TIME,2403151030"),
                           QStringLiteral("*TIME?")}));
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(DbConnection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + ReadingsTableName(9001))
                  .toInt(),
              167);
    EXPECT_EQ(window->lstProfiles->count(), 0);
}

// The import ends in the farmer's language: its summary box while a file of
// the dump is left, its question before the clear, and Clear Logger's own
// question.
TEST_F(RfWindow, TheImportEndsInTheFarmersLanguage) {
    const struct {
        int language;
        const char* finished;
        const char* title;
        const char* question;
        const char* clearTitle;
        const char* clearQuestion;
    } cases[] = {
        {kLangEnglish, "Finished with import.", "Import Finished",
         "Do you want to clear the logger?", "Clear Logger",
         "Are you sure you want to clear the logger?"},
        {kLangFrench, "L'importation est terminée.", "Importation terminée",
         "Voulez-vous effacer l'enregistreur ?", "Effacer l'enregistreur",
         "Voulez-vous vraiment effacer l'enregistreur ?"},
        {kLangPortuguese, "A importação terminou.", "Importação concluída",
         "Quer apagar o registador?", "Apagar registador",
         "Tem a certeza de que quer apagar o registador?"},
        {kLangSpanish, "La importación ha terminado.", "Importación terminada",
         "¿Desea borrar el registrador?", "Borrar registrador",
         "¿Está seguro de que desea borrar el registrador?"},
    };
    answer = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SetCurrentLanguage(c.language);
        QDir(RivasondeDataFolder()).removeRecursively();
        asked.clear();
        askedTexts.clear();
        RfStation station(config({{QStringLiteral("events"), events(4, 2)}}));
        ASSERT_TRUE(station.ok());
        openConnected();
        EXPECT_EQ(dump(), true);
        ASSERT_EQ(window->lstProfiles->count(), 2);
        window->chkAutoAddProfile->setChecked(true);
        window->chkWarnBatt->setChecked(true);
        window->lstProfiles->item(0)->setCheckState(Qt::Checked);
        window->cmdRFImport->click();
        const QList<UserMessage> said = TakeShownMessages();
        ASSERT_EQ(said.size(), 1);
        EXPECT_EQ(said[0].title, QString::fromUtf8(c.title));
        EXPECT_TRUE(said[0].text.startsWith(QString::fromUtf8(c.finished)))
            << said[0].text.toStdString();
        EXPECT_TRUE(asked.isEmpty());

        window->lstProfiles->item(0)->setCheckState(Qt::Checked);
        window->cmdRFImport->click();
        EXPECT_TRUE(TakeShownMessages().isEmpty());
        ASSERT_EQ(asked, QStringList{QString::fromUtf8(c.title)});
        EXPECT_TRUE(askedTexts[0].startsWith(QString::fromUtf8(c.finished)))
            << askedTexts[0].toStdString();
        EXPECT_TRUE(askedTexts[0].endsWith(QStringLiteral("\r\n") + QString::fromUtf8(c.question)))
            << askedTexts[0].toStdString();

        window->cmdRFClear->click();
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[1], QString::fromUtf8(c.clearTitle));
        EXPECT_EQ(askedTexts[1], QString::fromUtf8(c.clearQuestion));
        window.reset();
        DbConnection().exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(9001));
        DbConnection().exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(9002));
    }
    SetCurrentLanguage(kLangEnglish);
}

TEST_F(RfWindow, DumpCutBySilenceIsIncompleteAndClearingIsNotOffered) {
    // The station answers the connection, the count and ten events.
    RfStation station(config({{QStringLiteral("events"), events(50, 2)},
                              {QStringLiteral("answer_limit"), 17 + 1 + 10}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    // Long enough for a station slowed by a loaded machine to answer each
    // event it does answer.
    window->busyWindow()->tmrTimeout->setInterval(2000);
    EXPECT_EQ(dump(), false);
    EXPECT_EQ(messageTexts(),
              QStringList{QStringLiteral("Download incomplete: 10 of 50 events received.")});

    for (int i = 0; i < window->lstProfiles->count(); ++i)
        window->lstProfiles->item(i)->setCheckState(Qt::Checked);
    window->chkAutoAddProfile->setChecked(true);
    window->cmdRFImport->click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(messageTexts().value(0).startsWith(QStringLiteral("Finished with import.")));
    EXPECT_FALSE(window->clearingOffered());
}

// A request answered with a reply of another kind (the count answered with
// an event record, nothing after it; a request answered with the clock) has
// no answer: its reply timeout runs on and ends the dump, which is told
// incomplete, and the busy window goes with it.
TEST_F(RfWindow, ARequestAnsweredWithAReplyOfAnotherKindEndsByItsReplyTimeout) {
    const QString noCount =
        QStringLiteral("Download incomplete: the logger did not report how many events it holds.");
    const QString record =
        QStringLiteral("@LOAD,%1#").arg(RfStation::eventRecord(9001, QStringLiteral("2403011000")));
    const QString clock = QStringLiteral("@TIME,2403151030#");
    const struct {
        const char* name;
        const char* command;
        QString reply;
        QString says;
    } cases[] = {
        {"the count answered with an event record", "*LOAD?", record, noCount},
        {"the count answered with the clock", "*LOAD?", clock, noCount},
        {"the count answered with a reply of no known kind", "*LOAD?", QStringLiteral("@ERR#"),
         noCount},
        {"an event answered with the clock", "*EVENT,1", clock,
         QStringLiteral("Download incomplete: 1 of 3 events received.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        RfStation station(
            config({{QStringLiteral("events"), events(3, 1)},
                    {QStringLiteral("answer_in_place"),
                     QJsonObject{{QStringLiteral("command"), QLatin1String(c.command)},
                                 {QStringLiteral("reply"), c.reply}}}}));
        ASSERT_TRUE(station.ok());
        openConnected();
        window->busyWindow()->tmrTimeout->setInterval(2000);
        EXPECT_EQ(dump(), false);
        EXPECT_FALSE(window->busyWindow()->isVisible());
        EXPECT_FALSE(window->queue().isBusy());
        EXPECT_EQ(messageTexts(), QStringList{c.says});
        EXPECT_EQ(station.commands().last(), QLatin1String(c.command));
        window.reset();
    }
}

// Cancel in the first pass, while an event awaits its reply or between two
// requests (the busy window stays up in between), ends the dump and is told
// as a Cancel: how many events were read, and that the readings are in the
// list. Nothing is cleared.
TEST_F(RfWindow, CancelMidDumpStopsItAndSaysSo) {
    const struct {
        const char* name;
        bool betweenRequests;
        int read;  // events read before the Cancel
    } cases[] = {{"while event 6 is asked", false, 5}, {"after event 6 came", true, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        RfStation station(config({{QStringLiteral("events"), events(20, 1)}}));
        ASSERT_TRUE(station.ok());
        openConnected();
        frmProgressImport* busy = window->busyWindow();
        QSignalSpy done(&window->download(), &RfEventDownload::finished);
        QObject::connect(&window->queue(), &CommandQueue::commandSent, window.get(),
                         [&](const QByteArray& line) {
                             if (line != "*EVENT,5#") return;
                             if (c.betweenRequests)
                                 window->download().tmrSubmit->setInterval(600000);
                             else
                                 busy->CancelProgress->click();
                         });
        window->cmdRFDump->click();
        if (c.betweenRequests) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return window->download().receivedCount() == 6 &&
                           window->download().tmrSubmit->isActive();
                },
                10000));
            EXPECT_TRUE(busy->isVisible());
            busy->CancelProgress->click();
        }
        ASSERT_TRUE(done.count() == 1 || done.wait(10000));
        EXPECT_FALSE(done.at(0).at(0).toBool());
        EXPECT_TRUE(window->queue().StopNow());
        EXPECT_FALSE(busy->isVisible());
        if (!c.betweenRequests) {
            // The station goes on talking: the reply to the cancelled
            // request comes, then its late echo, and they start nothing.
            QSignalSpy received(&window->link(), &SerialLink::received);
            auto after = [&received] {
                QByteArray bytes;
                for (const QList<QVariant>& chunk : received) bytes += chunk.at(0).toByteArray();
                return bytes;
            };
            while (!after().contains("*EVENT,5#")) ASSERT_TRUE(received.wait(10000));
            EXPECT_TRUE(after().contains("@LOAD,9001,"));
        }
        EXPECT_EQ(station.commands().last(), QStringLiteral("*EVENT,5"));
        EXPECT_EQ(window->download().receivedCount(), c.read);
        EXPECT_EQ(messageTexts(),
                  QStringList{QStringLiteral("Download cancelled. Events read: %1 of 20.\nThe "
                                             "readings received are in the list: tick them and "
                                             "import them.")
                                  .arg(c.read)});
        importAllLeavesTheStationUncleared(station, 20);
        EXPECT_EQ(storedCount(), c.read);
        window.reset();
        DbConnection().exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(9001));
    }
}

// Escape during a dump is the busy window's Cancel, wherever the dump is:
// the dump stops and is told as a Cancel, nothing is cleared. The RF window
// stands behind the busy window, and Escape never closes it while the dump
// runs.
TEST_F(RfWindow, EscapeDuringADumpIsTheBusyWindowsCancel) {
    const QString inList =
        QStringLiteral("\nThe readings received are in the list: tick them and import them.");
    enum class When { Count, Request, Between, AskingAgain };
    const struct {
        const char* name;
        When when;
        QString says;
    } cases[] = {
        {"while the count is asked", When::Count,
         QStringLiteral("Download cancelled before the station said how many events it holds.")},
        {"while event 6 is asked", When::Request,
         QStringLiteral("Download cancelled. Events read: 5 of 8.") + inList},
        {"after event 6 came", When::Between,
         QStringLiteral("Download cancelled. Events read: 6 of 8.") + inList},
        {"while a reading received twice is asked again", When::AskingAgain,
         QStringLiteral("Download cancelled while readings received twice were asked for again; "
                        "all 8 events had been read.") +
             inList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        // The request the Escape comes during is never answered.
        QJsonObject habits{{QStringLiteral("events"), events(8, 1)}};
        if (c.when == When::Count) {
            habits[QStringLiteral("reply_delay_ms")] = 600000;
            habits[QStringLiteral("delay_only")] = QJsonArray{QStringLiteral("*LOAD?")};
        }
        if (c.when == When::Request) habits[QStringLiteral("lose_reply")] = 5;
        if (c.when == When::AskingAgain) habits[QStringLiteral("hold_twice")] = QJsonArray{1, 3};
        RfStation station(config(habits));
        ASSERT_TRUE(station.ok());
        openConnected();
        frmProgressImport* busy = window->busyWindow();
        window->download().tmrQuiet->setInterval(600000);
        QSignalSpy done(&window->download(), &RfEventDownload::finished);
        QByteArrayList sent;
        QObject::connect(&window->queue(), &CommandQueue::commandSent, window.get(),
                         [&](const QByteArray& line) {
                             sent << line;
                             if (line == "*EVENT,5#" && c.when == When::Between)
                                 window->download().tmrSubmit->setInterval(600000);
                         });
        window->cmdRFDump->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                switch (c.when) {
                    case When::Count:
                        return sent.contains("*LOAD?#");
                    case When::Request:
                        return sent.contains("*EVENT,5#");
                    case When::Between:
                        return window->download().receivedCount() == 6 &&
                               window->download().tmrSubmit->isActive();
                    case When::AskingAgain:
                        return window->download().isRechecking();
                }
                return false;
            },
            20000));
        // Escape as the farmer presses it: to the window in front. The RF
        // window behind it hears nothing, and refuses Escape given directly.
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(window->download().isRunning());
        EXPECT_EQ(QApplication::activeModalWidget(), busy);
        QTest::keyClick(busy->windowHandle(), Qt::Key_Escape);
        ASSERT_EQ(done.count(), 1);
        EXPECT_FALSE(done.at(0).at(0).toBool());
        EXPECT_TRUE(window->download().lastDumpCancelled());
        EXPECT_FALSE(busy->isVisible());
        EXPECT_TRUE(window->isVisible());
        const QStringList said = messageTexts();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(c.says)) << said[0].toStdString();
        EXPECT_FALSE(station.commands().contains(QStringLiteral("*CLEAR")));
        window.reset();
    }
}

// A dump is complete only when every event below the count arrived
// readable (the import then offers to clear the station); otherwise it says
// what arrived and the station keeps its events.
TEST_F(RfWindow, DumpWithAnUnreadableEventOrCountLeavesTheStationUncleared) {
    const QString values = QStringLiteral(",400040004000400040004000,6464646464FF,0010000523");
    const QString nul(1, QChar(0));
    auto event = [](int minute) {
        return RfStation::eventRecord(
            9001, QStringLiteral("24030110%1").arg(minute, 2, 10, QLatin1Char('0')));
    };
    const QString incomplete = QStringLiteral("Download incomplete: %1 of 3 events received.");
    const QString skipped =
        QStringLiteral("\n1 event record(s) could not be read and were skipped.");
    struct Case {
        const char* name;
        QString second;
        QString countReply;  // in place of the number of events
        QString message;
    } cases[] = {
        {"second event's time garbled",
         QStringLiteral("9001,XXXXXXXXXX") + values,
         {},
         incomplete.arg(1)},
        {"second event cut short after its profile id",
         QStringLiteral("9001"),
         {},
         incomplete.arg(1)},
        {"count that is not a whole number", event(15), QStringLiteral("3.5"),
         QStringLiteral(
             "Download incomplete: the logger did not report how many events it holds.")},
        {"second event of profile 0",
         QStringLiteral("0,2403011015") + values,
         {},
         incomplete.arg(2) + skipped},
        {"second event's values all NUL bytes",
         QStringLiteral("9001,2403011015,") + nul.repeated(24) + QLatin1Char(',') +
             nul.repeated(12) + QLatin1Char(',') + nul.repeated(10),
         {},
         incomplete.arg(2) + skipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        QJsonObject extra{{QStringLiteral("events"), QJsonArray{event(0), c.second, event(30)}}};
        if (!c.countReply.isEmpty()) extra[QStringLiteral("count_reply")] = c.countReply;
        RfStation station(config(extra));
        ASSERT_TRUE(station.ok());
        openConnected();
        EXPECT_EQ(dump(), false);
        EXPECT_EQ(messageTexts(), QStringList{c.message});

        importAllLeavesTheStationUncleared(station, 3);
        EXPECT_FALSE(DbConnection().hasTable(ReadingsTableName(0)));
        window.reset();
    }
}

// Stray bytes behind every reply (noise, or the start of a reply that never
// comes) do not keep the busy window up once the last event has arrived.
TEST_F(RfWindow, StrayBytesAfterTheLastEventEndTheWaitWithTheDump) {
    // A stray "@" followed by an echo would make a reply of its own: that
    // station does not echo.
    const struct {
        const char* trailing;
        bool echo;
    } cases[] = {{"\r\n~", true}, {"~@", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trailing);
        RfStation station(config({{QStringLiteral("events"), events(3, 1)},
                                  {QStringLiteral("chunks"), QStringLiteral("whole")},
                                  {QStringLiteral("echo"), c.echo},
                                  {QStringLiteral("after_reply"), QLatin1String(c.trailing)}}));
        ASSERT_TRUE(station.ok());
        window = std::make_unique<frmDownloadRivaRF>();
        window->download().tmrSubmit->setInterval(0);
        // The connection may have to wait out the timeout behind its last reply.
        window->busyWindow()->tmrTimeout->setInterval(2000);
        QSignalSpy connected(&window->queue(), &CommandQueue::batchFinished);
        window->show();
        ASSERT_TRUE(connected.wait(10000));
        EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Connected"));
        window->busyWindow()->tmrTimeout->setInterval(600000);
        EXPECT_EQ(dump(20000), true);
        EXPECT_FALSE(window->busyWindow()->isVisible());
        EXPECT_FALSE(window->queue().isBusy());
        EXPECT_TRUE(messageTexts().isEmpty());
        window.reset();
    }
}

// A station that talks out of turn (a count in the middle of the dump, a
// reply twice and then its end mark before the count) gives no complete
// dump. Nor does one whose replies answer other requests than their own:
// replies carry no index, so a record that repeats one the dump has, or a
// record cut short and run into the next, answers nothing. None of these
// dumps is complete, each event the files hold is distinct, and the station
// is not cleared.
TEST_F(RfWindow, ARecordThatDoesNotAnswerItsOwnRequestLeavesTheStationUncleared) {
    const QString outOfTurn = QStringLiteral(
        "The station answered out of turn during the download (a reply or a count it was not "
        "asked for, or a record it had sent already), so events may be missing: dump it again "
        "before clearing it.");
    const QString skipped = QStringLiteral("1 event record(s) could not be read and were skipped.");
    const QString cameAgain = QStringLiteral(
        "The reply to event %1 came twice: its copy came when nothing had been asked. Every "
        "record received is stored, but the station's replies may be out of step with the "
        "requests: dump it again before clearing it.");
    // The reading that came twice, and the events that brought it.
    const QString cameTwice = QStringLiteral(
        "Events %2 and %3 gave one record, the reading of profile 9001 at 2024/03/01 %1");
    const QString notBoth =
        QStringLiteral("; asked again, the station did not give it for each of them.");
    const struct {
        const char* name;
        QJsonObject habits;
        QString says;
        QString names = {};  // the reading that came twice
    } cases[] = {
        {"an event request answered with a count of 0",
         {{QStringLiteral("answer_with_count"),
           QJsonObject{{QStringLiteral("index"), 1},
                       {QStringLiteral("count"), QStringLiteral("0")}}}},
         outOfTurn},
        {"a smaller count during the dump",
         {{QStringLiteral("stray_count"),
           QJsonObject{{QStringLiteral("after"), 2},
                       {QStringLiteral("count"), QStringLiteral("2")}}}},
         outOfTurn},
        // The message says which reply came twice.
        {"a reply twice, then the end mark before the count",
         {{QStringLiteral("double_reply"), 1}, {QStringLiteral("events_end_at"), 4}},
         cameAgain.arg(2)},
        {"a reply twice, every event received",
         {{QStringLiteral("double_reply"), 3}},
         cameAgain.arg(4)},
        {"a slow station that sends its first reply again 150 ms later",
         {{QStringLiteral("reply_delay_ms"), 300},
          {QStringLiteral("late_double"),
           QJsonObject{{QStringLiteral("index"), 0}, {QStringLiteral("after_ms"), 150}}}},
         outOfTurn},
        // Asked again on a quiet line, the third event gives its own record.
        {"the third request answered with the fourth event",
         {{QStringLiteral("answer_with_event"),
           QJsonObject{{QStringLiteral("index"), 2}, {QStringLiteral("event"), 3}}}},
         outOfTurn,
         cameTwice.arg(QStringLiteral("00:45")).arg(3).arg(4) + notBoth},
        // Asked again, the second event is lost again.
        {"the first reply again while the second is lost",
         {{QStringLiteral("late_double"),
           QJsonObject{{QStringLiteral("index"), 0}, {QStringLiteral("after_ms"), 600}}},
          {QStringLiteral("lose_reply"), 1}},
         outOfTurn,
         cameTwice.arg(QStringLiteral("00:00")).arg(1).arg(2) + notBoth},
        {"a record cut short and run into the next",
         {{QStringLiteral("run_into_next"), 2}},
         skipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        // Each habit's replies go out in one piece, paced as the window paces
        // a dump.
        QJsonObject extra = c.habits;
        extra[QStringLiteral("events")] = events(5, 1);
        extra[QStringLiteral("chunks")] = QStringLiteral("whole");
        extra[QStringLiteral("pause_ms")] = 0;
        RfStation station(config(extra));
        ASSERT_TRUE(station.ok());
        openConnected();
        window->download().tmrSubmit->setInterval(RfEventDownload::kPacingMs);
        // Long enough for the request whose reply was lost, and for a late
        // copy to come while the line should be quiet.
        window->busyWindow()->tmrTimeout->setInterval(1500);
        window->download().tmrQuiet->setInterval(1500);
        EXPECT_EQ(dump(20000), false);
        const QStringList shown = messageTexts();
        ASSERT_EQ(shown.size(), 1);
        const qint64 distinct = filedReadings(RivasondeDataFolder()).size();
        EXPECT_EQ(window->download().receivedCount(), distinct);
        EXPECT_TRUE(shown[0].startsWith(
            QStringLiteral("Download incomplete: %1 of 5 events received.").arg(distinct)))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(c.says)) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(c.names)) << shown[0].toStdString();

        importAllLeavesTheStationUncleared(station, 5);
        // The files held each reading once.
        EXPECT_EQ(DbConnection()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + ReadingsTableName(9001))
                      .toInt(),
                  distinct);
        window.reset();
        DbConnection().exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(9001));
    }
}

// The station sends its last reply again after the dump ended complete: its
// replies were out of step after all, and the import says so and offers no
// clear.
TEST_F(RfWindow, AReplyAfterTheDumpEndedTakesTheClearOfferBack) {
    RfStation station(
        config({{QStringLiteral("events"), events(5, 1)},
                {QStringLiteral("chunks"), QStringLiteral("whole")},
                {QStringLiteral("pause_ms"), 0},
                {QStringLiteral("late_double"),
                 QJsonObject{{QStringLiteral("index"), 4}, {QStringLiteral("after_ms"), 1000}}}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    window->download().tmrSubmit->setInterval(RfEventDownload::kPacingMs);
    ASSERT_EQ(dump(), true);
    EXPECT_TRUE(messageTexts().isEmpty());
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window->download().completenessTakenBack(); }, 10000));

    const QStringList said = importAllLeavesTheStationUncleared(station, 5);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Finished with import.")));
    EXPECT_TRUE(
        said[0].endsWith(QStringLiteral("\r\n\r\nThe station answered out of turn during "
                                        "the download (a reply or a count it was not "
                                        "asked for, or a record it had sent already), so "
                                        "events may be missing: dump it again before "
                                        "clearing it.")))
        << said[0].toStdString();
}

// A base station goes on collecting while the import and its question are
// open, or another station takes its place on the line: just before the
// clear the station is asked for its id, its first and last event and, last,
// its count, and a station that does not hold exactly the events dumped is
// not cleared (a reading that came in after the dump is not lost, even one
// logged right after the station answered the check's last event).
TEST_F(RfWindow, AStationThatChangedSinceItsDumpIsNotCleared) {
    const QJsonArray list = events(5, 2);
    const QString added = RfStation::eventRecord(9001, QStringLiteral("2403011200"));
    const QString otherEvents = QStringLiteral(
        "The logger does not hold the events that were dumped: it holds as many (5), but its "
        "first or last event is another one. A full logger drops its oldest event to make room "
        "for a new reading, or another logger with the same id is on the line. It was not "
        "cleared: dump the station you want to clear again, import the readings, then clear "
        "it.");
    // Other readings of the same profiles, as many.
    QJsonArray twin;
    for (const QJsonValue& e : list)
        twin.append(e.toString().replace(QStringLiteral(",2403"), QStringLiteral(",2402")));
    const QString newReading = QStringLiteral(
        "New readings reached the logger after the dump: it now holds 6 events, 5 "
        "were dumped. It was not cleared: dump it again, import the readings, "
        "then clear it.");
    const struct {
        const char* name;
        QJsonObject change;  // what the station does after the dump
        QJsonObject habits;
        QString says;
        int eventsLeft;
        int ask = 1;  // after which request of the last event: 2 is the check's
    } cases[] = {
        {"a new reading", {{QStringLiteral("add_events"), QJsonArray{added}}}, {}, newReading, 6},
        {"a new reading logged right after the check's last event",
         {{QStringLiteral("add_events"), QJsonArray{added}}},
         {},
         newReading,
         6,
         2},
        {"a full station that drops its oldest event to log a new reading",
         {{QStringLiteral("add_events"), QJsonArray{added}}},
         {{QStringLiteral("capacity"), 5}},
         otherEvents,
         5},
        {"a twin with the same logger id and count on the line",
         {{QStringLiteral("become"), QJsonObject{{QStringLiteral("events"), twin}}}},
         {},
         otherEvents,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        QJsonObject change = c.change;
        change[QStringLiteral("after_event")] = 4;
        change[QStringLiteral("delay_ms")] = c.ask == 1 ? 400 : 0;
        change[QStringLiteral("ask")] = c.ask;
        QJsonObject extra = c.habits;
        extra[QStringLiteral("events")] = list;
        extra[QStringLiteral("later")] = QJsonArray{change};
        RfStation station(config(extra));
        ASSERT_TRUE(station.ok());
        openConnected();
        EXPECT_EQ(dump(), true);
        if (c.ask == 1) {
            ASSERT_TRUE(station.waitChanged());
        }

        asked.clear();
        importAllAndClear();
        EXPECT_EQ(asked,
                  (QStringList{QStringLiteral("Import Finished"), QStringLiteral("Clear Logger")}));
        ASSERT_TRUE(waitClearEnded(station));
        EXPECT_EQ(messageTexts(), QStringList{c.says});
        EXPECT_FALSE(station.commands().contains(QStringLiteral("*CLEAR")));
        EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), c.eventsLeft);
        EXPECT_FALSE(window->clearingOffered());
        window.reset();
    }
}

// A station may hold a corrected record (the same profile and time, other
// values): the dump is whole, every reading it holds is stored once, the
// import names the reading, and the station is cleared after the import.
TEST_F(RfWindow, AStationThatHoldsACorrectedRecordIsDumpedWholeAndCleared) {
    const QJsonArray list = events(5, 1);
    QDir(RivasondeDataFolder()).removeRecursively();
    RfStation station(config(
        {{QStringLiteral("events"), list}, {QStringLiteral("corrected"), QJsonArray{1, 3}}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    EXPECT_EQ(dump(20000), true);
    EXPECT_TRUE(messageTexts().isEmpty());

    importAllAndClear();
    ASSERT_EQ(asked,
              (QStringList{QStringLiteral("Import Finished"), QStringLiteral("Clear Logger")}));
    // The corrected reading is named, and not counted among those already
    // stored (the import had none of them before).
    EXPECT_TRUE(askedTexts[0].contains(QStringLiteral(
        "Readings stored: 4\r\nReadings already stored: 0\r\nLines not readable: 0\r\n\r\n1 "
        "reading(s) came again with other values for a date and time already stored; the "
        "reading stored first was kept (the files are in the backup folder):\r\n9001 "
        "2024/03/01 00:15")))
        << askedTexts[0].toStdString();
    ASSERT_TRUE(waitClearEnded(station));
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 0);
    // One reading per time: the 00:15 reading holds the values it came with
    // first.
    EXPECT_EQ(storedCount(), 4);
    const DecodedEvent first = DecodeEventValues(SplitEventRecord(list[1].toString().toLatin1()));
    EXPECT_DOUBLE_EQ(DbConnection()
                         .scalar(QStringLiteral("SELECT Depth_1 FROM ") + ReadingsTableName(9001) +
                                 QStringLiteral(" WHERE Reading_Time = '00:15:00'"))
                         .toDouble(),
                     first.moisture[0] / 1000.0);
}

// Two events that give one record, also when asked again on a quiet line,
// cannot show whether the station logged one radio packet twice or answers
// one of those events with the other's record every time it is asked (and
// never gives the other). Every record received is stored and the reading
// is named, but no clear is offered: only the farmer's own Clear Logger,
// whose question names the reading, empties the station.
TEST_F(RfWindow, ARecordTwoEventsGiveIsStoredButClearedOnlyByClearLogger) {
    const QJsonArray list = events(5, 1);
    const QString said = QStringLiteral(
        "Events %1 gave one record, the reading of profile 9001 at 2024/03/01 %2, and gave it "
        "again when asked again. If the station holds that reading only once, it answered one of "
        "events %1 with the other's record, and one reading it holds was never given.");
    const QString mayBe = QStringLiteral(
        "The station may hold the reading at each of those events, or answer one of them with "
        "another event's record: its replies cannot tell which. Every record received is stored "
        "in the readings files: import them. The station is not offered for clearing: Clear "
        "Logger empties it, deleting any reading it did not give.");
    const QString notOffered = QStringLiteral(
        "\r\n\r\nThe logger is not offered for clearing: in its last dump some events gave one "
        "record between them (named after the dump), so whether it holds a reading it did not "
        "give cannot be told. Clear Logger empties it, deleting any reading it did not give.");
    const struct {
        const char* name;
        QJsonObject habits;
        QString reading;  // the reading named
    } cases[] = {
        {"one radio packet logged twice",
         {{QStringLiteral("hold_twice"), QJsonArray{1, 3}}},
         said.arg(QStringLiteral("2 and 4"), QStringLiteral("00:15"))},
        {"the third event always answered with the fourth's record",
         {{QStringLiteral("answer_with_event_always"),
           QJsonObject{{QStringLiteral("index"), 2}, {QStringLiteral("event"), 3}}}},
         said.arg(QStringLiteral("3 and 4"), QStringLiteral("00:45"))},
        {"every event answered with the one before's record",
         {{QStringLiteral("answer_with_previous"), true}},
         said.arg(QStringLiteral("1 and 2"), QStringLiteral("00:00"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        QJsonObject extra = c.habits;
        extra[QStringLiteral("events")] = list;
        RfStation station(config(extra));
        ASSERT_TRUE(station.ok());
        openConnected();
        window->download().tmrQuiet->setInterval(300);
        EXPECT_EQ(dump(20000), false);
        EXPECT_TRUE(window->download().lastDumpRestsOnRepeats());
        EXPECT_EQ(messageTexts(), QStringList{c.reading + QLatin1Char('\n') + mayBe});
        // Every record received is in the files.
        EXPECT_EQ(filedReadings(RivasondeDataFolder()).size(), 4);

        asked.clear();
        askedTexts.clear();
        const QStringList imported = importAllLeavesTheStationUncleared(station, 5);
        ASSERT_EQ(imported.size(), 1);
        EXPECT_TRUE(imported[0].endsWith(notOffered)) << imported[0].toStdString();
        EXPECT_EQ(storedCount(), 4);

        // The farmer's own Clear Logger: its question names the reading.
        window->cmdRFClear->click();
        ASSERT_EQ(asked, QStringList{QStringLiteral("Clear Logger")});
        EXPECT_EQ(askedTexts[0],
                  QStringLiteral("Are you sure you want to clear the logger?\r\n\r\n") + c.reading +
                      QStringLiteral("\nIf the station answered one of those events with another "
                                     "event's record, clearing deletes the reading it did not "
                                     "give."));
        ASSERT_TRUE(waitClearEnded(station));
        EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 0);
        window.reset();
        DbConnection().exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(9001));
    }
}

// After a dump in which many readings came for two events, the question
// before Clear Logger counts them and lists them in its own details (the
// message after the dump cannot be shown again).
TEST_F(RfWindow, ClearLoggerAfterManyReadingsGivenTwiceListsThemWithItsQuestion) {
    // The station holds each of its six readings twice.
    QJsonArray held = events(6, 1);
    for (const QJsonValue& e : events(6, 1)) held.append(e);
    RfStation station(config({{QStringLiteral("events"), held}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    window->download().tmrQuiet->setInterval(100);
    EXPECT_EQ(dump(30000), false);
    ASSERT_TRUE(window->download().lastDumpRestsOnRepeats());
    const QList<UserMessage> shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    const QStringList listed = shown[0].details.split(QLatin1Char('\n'));
    ASSERT_EQ(listed.size(), 6);

    window->cmdRFClear->click();
    ASSERT_EQ(asked, QStringList{QStringLiteral("Clear Logger")});
    EXPECT_EQ(
        askedTexts[0],
        QStringLiteral("Are you sure you want to clear the logger?\r\n\r\nIn the last dump, 6 "
                       "readings came for more than one event; they are listed in the "
                       "details of this question.\nIf the station answered one of those "
                       "events with another event's record, clearing deletes the reading it "
                       "did not give."));
    EXPECT_EQ(askedDetails[0], shown[0].details);
    EXPECT_TRUE(askedDetails[0].startsWith(QStringLiteral(
        "Events 1 and 7 gave one record, the reading of profile 9001 at 2024/03/01 00:00")));
    ASSERT_TRUE(waitClearEnded(station));
    EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 0);
}

// Counts the times a widget is hidden.
class HideCounter : public QObject {
  public:
    explicit HideCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) ++hides;
        return false;
    }
    int hides = 0;
};

// A station of many events takes minutes: the busy window stays up from the
// count request to the end of the dump, never hidden between two requests,
// in front of the window (Close and Import do nothing), with its Cancel and
// how far the dump has come. Each request has its own reply timeout.
TEST_F(RfWindow, TheBusyWindowStaysUpFromTheCountToTheEndOfTheDump) {
    constexpr int kEvents = 200;
    RfStation station(config({{QStringLiteral("events"), events(kEvents, 2)}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    frmProgressImport* busy = window->busyWindow();
    HideCounter hidden(busy);
    QStringList faults;
    int requests = 0;
    QObject::connect(
        &window->queue(), &CommandQueue::commandSent, window.get(), [&](const QByteArray& line) {
            if (!busy->isVisible() || QApplication::activeModalWidget() != busy ||
                !busy->CancelProgress->isEnabled() || !busy->tmrTimeout->isActive())
                faults << QString::fromLatin1(line) + QStringLiteral(": not waiting");
            if (!line.startsWith("*EVENT,")) return;
            const int n = line.mid(7, line.size() - 8).toInt() + 1;
            const QString step = QStringLiteral("Reading the station's events: %1 of 200").arg(n);
            if (busy->lblStep->text() != step || !busy->lblStep->isVisible())
                faults << QString::fromLatin1(line) + QStringLiteral(": step ") +
                              busy->lblStep->text();
            ++requests;
            if (n == 100) {
                // Close and Import are out of reach during a dump.
                window->cmdRFImport->click();
                window->cmdClose->click();
                if (!window->isVisible()) faults << QStringLiteral("closed");
            }
        });
    // Between two requests, the pacing timer's tick: the window is still up.
    QObject::connect(window->download().tmrSubmit, &QTimer::timeout, window.get(), [&] {
        if (window->download().isRunning() && !busy->isVisible())
            faults << QStringLiteral("hidden between requests");
    });
    EXPECT_EQ(dump(60000), true);
    EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 5).join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(requests, kEvents);
    EXPECT_EQ(hidden.hides, 1);  // once, at the end
    EXPECT_FALSE(busy->isVisible());
    EXPECT_FALSE(window->queue().isBusy());
    EXPECT_EQ(window->download().receivedCount(), kEvents);
    EXPECT_TRUE(messageTexts().isEmpty());
}

// Asking repeats again waits for a quiet line before and after each request:
// the busy window stays up all along, in front of the window's Import and
// Close as in every wait, and says what it does and how far it is. Its
// Cancel ends the dump and is told as a Cancel: every event had been read,
// the readings are in the list, and the readings two events gave are named.
// The import then says why it asks no clear question.
TEST_F(RfWindow, AskingRepeatsAgainKeepsTheBusyWindowUpAndItsCancelEndsTheDump) {
    // Two repeats: a packet logged twice (events 2 and 4), and event 6
    // always answered with event 3's record.
    RfStation station(
        config({{QStringLiteral("events"), events(6, 1)},
                {QStringLiteral("hold_twice"), QJsonArray{1, 3}},
                {QStringLiteral("answer_with_event_always"),
                 QJsonObject{{QStringLiteral("index"), 5}, {QStringLiteral("event"), 2}}}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    frmProgressImport* busy = window->busyWindow();
    window->download().tmrQuiet->setInterval(300);
    const QString step = QStringLiteral("Asking again for a reading received twice: %1 of 2");
    QSignalSpy done(&window->download(), &RfEventDownload::finished);
    window->cmdRFDump->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->download().isRechecking(); }, 20000));
    HideCounter hidden(busy);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->lblStep->text(), step.arg(1));
    EXPECT_TRUE(busy->CancelProgress->isEnabled());
    // In front of the window, as in every wait; and Close and Import do
    // nothing while a dump runs.
    EXPECT_EQ(QApplication::activeModalWidget(), busy);
    for (int i = 0; i < window->lstProfiles->count(); ++i)
        window->lstProfiles->item(i)->setCheckState(Qt::Checked);
    window->cmdRFImport->click();
    window->cmdClose->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->download().isRunning());
    EXPECT_TRUE(messageTexts().isEmpty());

    // The first repeat asked again, the second under way: the window never
    // went down in between. Its next quiet wait is long: Cancel ends it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy->lblStep->text() == step.arg(2); }, 20000));
    window->download().tmrQuiet->setInterval(600000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy->tmrTimeout->isActive(); }, 20000));
    EXPECT_EQ(hidden.hides, 0);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_TRUE(done.isEmpty());
    busy->CancelProgress->click();
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_FALSE(busy->isVisible());
    EXPECT_FALSE(window->queue().isBusy());
    EXPECT_EQ(
        messageTexts(),
        QStringList{QStringLiteral(
            "Download cancelled while readings received twice were asked for again; all 6 "
            "events had been read.\nThe readings received are in the list: tick them and import "
            "them.\nEvents 2 and 4 gave one record, the reading of profile 9001 at 2024/03/01 "
            "00:15, and gave it again when asked again. If the station holds that reading only "
            "once, it answered one of events 2 and 4 with the other's record, and one reading it "
            "holds was never given.\nEvents 3 and 6 gave one record, the reading of profile 9001 "
            "at 2024/03/01 00:30.")});

    const QStringList imported = importAllLeavesTheStationUncleared(station, 6);
    ASSERT_EQ(imported.size(), 1);
    EXPECT_TRUE(imported[0].endsWith(
        QStringLiteral("\r\n\r\nThe logger is not offered for clearing: its last dump was not "
                       "complete. Dump it again, import the readings, then clear it.")))
        << imported[0].toStdString();
    EXPECT_EQ(storedCount(), 4);
}

// The check before the clear asks the station again; when its answers do
// not let it tell what the station holds, the user learns why it was not
// cleared: a late copy of the dump's last reply that comes during the check
// (its answers are then out of step with the questions), a station that
// stops answering, or Cancel.
TEST_F(RfWindow, TheCheckBeforeTheClearSaysWhyItDidNotClear) {
    const struct {
        const char* name;
        QJsonObject habits;
        bool cancel;
        QString says;
    } cases[] = {
        {"a late copy of the last reply",
         {{QStringLiteral("late_double"),
           QJsonObject{{QStringLiteral("index"), 4},
                       {QStringLiteral("before_next"), QStringLiteral("*VER?")}}}},
         false,
         QStringLiteral("The logger's replies to the check before the clear did not match its "
                        "questions (a reply came that was not asked for, such as a late copy of "
                        "an earlier reply, or a reply was cut short), so what it holds could not "
                        "be told. It was not cleared: dump it again, import the readings, then "
                        "clear it.")},
        // It answers the connection, the dump and the check's first question.
        {"a station that stops answering",
         {{QStringLiteral("answer_limit"), 17 + 6 + 1}},
         false,
         QStringLiteral("The base station stopped answering during the check before the clear, "
                        "so it was not cleared. Check that it is switched on and connected to "
                        "the chosen port, then dump it again, import the readings and clear it.")},
        {"Cancel",
         {},
         true,
         QStringLiteral("The check before the clear was cancelled: the logger was not cleared.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        QJsonObject extra = c.habits;
        extra[QStringLiteral("events")] = events(5, 1);
        RfStation station(config(extra));
        ASSERT_TRUE(station.ok());
        openConnected();
        ASSERT_EQ(dump(), true);
        window->busyWindow()->tmrTimeout->setInterval(500);
        if (c.cancel)
            QObject::connect(&window->queue(), &CommandQueue::commandSent, window.get(),
                             [this](const QByteArray& line) {
                                 if (line == "*EVENT,0#")
                                     window->busyWindow()->CancelProgress->click();
                             });
        QSignalSpy checked(&window->queue(), &CommandQueue::batchFinished);
        importAllAndClear();
        ASSERT_TRUE(checked.wait(10000));
        EXPECT_EQ(messageTexts(), QStringList{c.says});
        EXPECT_FALSE(station.commands().contains(QStringLiteral("*CLEAR")));
        EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 5);
        EXPECT_FALSE(window->clearingOffered());
        window.reset();
    }
}

// The reply timeout is 4000 ms to the millisecond, measured from the request
// on the program's steady clock, which here moves only when the test moves
// it: each event's request moves it on to 1 ms short of the timeout as it
// goes out, so every reply comes just within the timeout as the program
// measures it, however slow the machine. Each is taken, and the dump is
// whole. A reply that has not come when the clock reaches the timeout is
// given up then, and not before: the clock is the one the timeout keeps.
TEST_F(RfWindow, AStationThatAnswersJustWithinTheReplyTimeIsDumpedWhole) {
    const struct {
        const char* name;
        QJsonObject habits;
        bool whole;
    } cases[] = {
        {"every event answered", {}, true},
        {"the second event's reply lost", {{QStringLiteral("lose_reply"), 1}}, false},
    };
    // The station's reply time, as the program must keep it.
    constexpr int kReplyTimeMs = 4000;
    SetSteadyForTesting(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        QJsonObject habits{{QStringLiteral("events"), events(2, 1)},
                           {QStringLiteral("chunks"), QStringLiteral("whole")},
                           {QStringLiteral("pause_ms"), 0}};
        for (auto it = c.habits.begin(); it != c.habits.end(); ++it) habits[it.key()] = it.value();
        RfStation station(config(habits));
        ASSERT_TRUE(station.ok());
        openConnected();
        QStringList requests;
        QObject::connect(&window->queue(), &CommandQueue::commandSent, window.get(),
                         [&](const QByteArray& line) {
                             if (!line.startsWith("*EVENT")) return;
                             requests << QString::fromLatin1(line);
                             AdvanceSteadyForTesting(kReplyTimeMs - 1);
                         });
        QSignalSpy done(&window->download(), &RfEventDownload::finished);
        window->cmdRFDump->click();
        if (c.whole) {
            ASSERT_TRUE(done.wait(30000));
            EXPECT_TRUE(done.at(0).at(0).toBool());
            EXPECT_EQ(window->download().receivedCount(), 2);
            EXPECT_TRUE(messageTexts().isEmpty());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 30000));
            EXPECT_EQ(done.count(), 0);  // the clock stands 1 ms short
            AdvanceSteadyForTesting(1);
            ASSERT_EQ(done.count(), 1);  // at once, not when a timer wakes
            EXPECT_FALSE(done.at(0).at(0).toBool());
            EXPECT_EQ(window->download().receivedCount(), 1);
            TakeShownMessages();
        }
        window.reset();
    }
}

// A station that answers "*VER?" only after the reply timeout ran out (the
// steady clock is moved on past the timeout long before the reply goes out):
// its late reply is no answer. The window says once that the station did
// not answer and stays Not Connected when the late reply comes, and nothing
// is dumped or cleared. A Refresh made before the late reply came is not
// answered by it: its request goes out only once the late reply has come and
// been dropped, and its own reply connects.
TEST_F(RfWindow, AReplyAfterItsTimeoutRanOutIsNoAnswer) {
    const struct {
        const char* name;
        bool refresh;
    } cases[] = {{"left alone", false}, {"Refresh before the late reply", true}};
    const QByteArray versionReply = "@VER,RF Base 2,SW 1.4,00417#";
    SetSteadyForTesting(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        RfStation station(
            config({{QStringLiteral("logger_id"), QStringLiteral("00417")},
                    {QStringLiteral("events"), events(3, 1)},
                    {QStringLiteral("reply_delay_ms"), 4100},
                    {QStringLiteral("delay_only"), QJsonArray{QStringLiteral("*VER?")}}}));
        ASSERT_TRUE(station.ok());
        window = std::make_unique<frmDownloadRivaRF>();
        QByteArray received;
        QObject::connect(&window->link(), &SerialLink::received, window.get(),
                         [&](const QByteArray& bytes) { received += bytes; });
        QList<QByteArray> sent;
        QObject::connect(&window->queue(), &CommandQueue::commandSent, window.get(),
                         [&](const QByteArray& line) { sent << line; });
        auto notConnected = [&] {
            EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Not Connected"));
            for (int i : {2, 4, 6, 8}) EXPECT_EQ(window->lblRF[i]->text(), QStringLiteral("N/A"));
        };
        window->show();
        ASSERT_EQ(sent, QList<QByteArray>{"*VER?#"});
        AdvanceSteadyForTesting(frmProgressImport::kReplyTimeoutMs);
        EXPECT_FALSE(window->queue().isBusy());
        EXPECT_FALSE(window->busyWindow()->isVisible());
        EXPECT_EQ(messageTexts(), QStringList{kNoAnswer});
        notConnected();

        if (c.refresh) {
            // Refresh reopens the port: the first request must have reached
            // the station (its reply is then 4.1 s away) or it would be lost.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !station.commands().isEmpty(); }, 10000));
            ASSERT_FALSE(received.contains(versionReply));
            window->cmdRefreshRF->click();
            // It waits for the late reply, in the busy window.
            EXPECT_TRUE(window->queue().isBusy());
            EXPECT_TRUE(window->busyWindow()->isVisible());
            EXPECT_EQ(sent, QList<QByteArray>{"*VER?#"});
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains(versionReply); }, 20000));
        notConnected();
        EXPECT_TRUE(messageTexts().isEmpty());
        if (!c.refresh) {
            EXPECT_EQ(sent, QList<QByteArray>{"*VER?#"});
            EXPECT_FALSE(window->queue().isBusy());
            EXPECT_EQ(window->lstProfiles->count(), 0);
            EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 3);
            window.reset();
            continue;
        }
        // The Refresh's own request went out once the late reply was in.
        EXPECT_EQ(sent, (QList<QByteArray>{"*VER?#", "*VER?#"}));
        ASSERT_TRUE(waitBatch());
        EXPECT_EQ(window->queue().lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
        EXPECT_EQ(received.count(versionReply), 2);
        EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Connected"));
        EXPECT_EQ(window->lblRF[8]->text(), QStringLiteral("00417"));
        EXPECT_EQ(window->lblRF[2]->text(), QStringLiteral("2024/03/15 10:30"));
        EXPECT_EQ(window->groups().members().size(), 10);
        EXPECT_TRUE(messageTexts().isEmpty());
        EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 3);
        window.reset();
    }
}

// A station slow to wake: its first "*VER?" is answered 4.1 s after it came
// (late, once the steady clock has moved past the reply timeout), with a
// reply of its own (model 9, id 00999) that shows when it is taken; every
// later request is answered at once, with id 00417. The window watches
// every chunk it receives: it never shows that first reply.
class SlowToWake {
  public:
    static constexpr char kFirstReply[] = "@VER,RF Base 9,SW 0.9,00999#";

    static QJsonObject habits(const QJsonArray& events) {
        return {{QStringLiteral("logger_id"), QStringLiteral("00417")},
                {QStringLiteral("events"), events},
                {QStringLiteral("reply_delay_ms"), 4100},
                {QStringLiteral("delay_only"), QJsonArray{QStringLiteral("*VER?")}},
                {QStringLiteral("delay_first"), 1},
                {QStringLiteral("answer_in_place"),
                 QJsonObject{{QStringLiteral("command"), QStringLiteral("*VER?")},
                             {QStringLiteral("reply"), QLatin1String(kFirstReply)},
                             {QStringLiteral("times"), 1}}}};
    }
    // Watches window (made, not yet shown).
    void watch(frmDownloadRivaRF* window) {
        received.clear();
        sent.clear();
        QObject::connect(&window->link(), &SerialLink::received, window,
                         [this, window](const QByteArray& bytes) {
                             received += bytes;
                             if (window->lblRF[8]->text() == QStringLiteral("00999") ||
                                 window->lblRF[4]->text() == QStringLiteral("9"))
                                 ++shownFirstReply;
                         });
        QObject::connect(&window->queue(), &CommandQueue::commandSent, window,
                         [this](const QByteArray& line) { sent << line; });
    }
    bool firstReplyReceived() const { return received.contains(kFirstReply); }

    QByteArray received;
    QList<QByteArray> sent;
    int shownFirstReply = 0;
};

// A request given up before its reply came, by Refresh or a port choice (the
// steady clock 3.9 s on, within the reply timeout) or by Cancel, owes its
// reply as one whose timeout ran out: the reply is dropped when it comes,
// and a connection asked for before it came waits for it in the busy window.
// The replies never shift by one: the station connects with its own answer,
// is dumped whole and cleared.
TEST_F(RfWindow, ARequestGivenUpBeforeItsReplyCameIsNotAnsweredByIt) {
    enum class GivenUp { Refresh, PortChosen, CancelThenRefresh, CancelRefreshAfterTheReply };
    const struct {
        const char* name;
        GivenUp how;
    } cases[] = {
        {"Refresh while it waits", GivenUp::Refresh},
        {"the port chosen again while it waits", GivenUp::PortChosen},
        {"Cancel, then Refresh before the reply", GivenUp::CancelThenRefresh},
        {"Cancel, then Refresh after the reply", GivenUp::CancelRefreshAfterTheReply},
    };
    SetSteadyForTesting(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(RivasondeDataFolder()).removeRecursively();
        RfStation station(config(SlowToWake::habits(events(3, 1))));
        ASSERT_TRUE(station.ok());
        SlowToWake watched;
        window = std::make_unique<frmDownloadRivaRF>();
        window->download().tmrSubmit->setInterval(0);
        watched.watch(window.get());
        window->show();
        ASSERT_EQ(watched.sent, QList<QByteArray>{"*VER?#"});
        AdvanceSteadyForTesting(3900);
        // The request reached the station, and its reply is 4.1 s away.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !station.commands().isEmpty(); }, 10000));
        ASSERT_FALSE(watched.firstReplyReceived());
        QSignalSpy finished(&window->queue(), &CommandQueue::batchFinished);
        const bool cancelled =
            c.how == GivenUp::CancelThenRefresh || c.how == GivenUp::CancelRefreshAfterTheReply;
        if (cancelled) {
            window->busyWindow()->CancelProgress->click();
            ASSERT_EQ(finished.count(), 1);
            EXPECT_EQ(window->queue().lastBatchEnd(), CommandQueue::BatchEnd::Cancelled);
            EXPECT_FALSE(window->busyWindow()->isVisible());
            finished.clear();
        }
        if (c.how == GivenUp::CancelRefreshAfterTheReply) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return watched.firstReplyReceived(); }, 20000));
            EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Not Connected"));
            EXPECT_FALSE(window->queue().isBusy());
        }
        if (c.how == GivenUp::PortChosen)
            emit window->RivaRFPort->activated(window->RivaRFPort->currentIndex());
        else
            window->cmdRefreshRF->click();
        // A connection given up ends as by its Cancel, and says nothing.
        if (!cancelled) {
            EXPECT_EQ(finished.count(), 1);
            EXPECT_EQ(window->queue().lastBatchEnd(), CommandQueue::BatchEnd::Cancelled);
            finished.clear();
        }
        if (c.how != GivenUp::CancelRefreshAfterTheReply) {
            // The new connection waits for the reply given up, in the busy
            // window.
            EXPECT_TRUE(window->busyWindow()->isVisible());
            EXPECT_EQ(watched.sent, QList<QByteArray>{"*VER?#"});
            ASSERT_TRUE(QTest::qWaitFor([&] { return watched.firstReplyReceived(); }, 20000));
        }
        ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
        EXPECT_EQ(watched.sent.mid(0, 3), (QList<QByteArray>{"*VER?#", "*VER?#", "*TIME?#"}));
        EXPECT_EQ(window->queue().lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
        EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Connected"));
        EXPECT_EQ(window->lblRF[8]->text(), QStringLiteral("00417"));
        EXPECT_EQ(window->lblRF[2]->text(), QStringLiteral("2024/03/15 10:30"));
        EXPECT_EQ(window->groups().members().size(), 10);
        EXPECT_TRUE(messageTexts().isEmpty());

        EXPECT_EQ(dump(), true);
        importAllAndClear();
        EXPECT_EQ(asked,
                  (QStringList{QStringLiteral("Import Finished"), QStringLiteral("Clear Logger")}));
        asked.clear();
        ASSERT_TRUE(waitClearEnded(station));
        EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 0);
        EXPECT_EQ(storedCount(), 3);
        EXPECT_EQ(watched.shownFirstReply, 0);
        TakeShownMessages();
        window.reset();
        DbConnection().exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(9001));
    }
}

// The late answer to a window closed since is no answer to the window opened
// next: when it waits on the port as the window opens, it came before the
// window asked anything and is discarded; when it is still on its way, the
// window drops it as it comes, and asks nothing before it has come or the
// line has been quiet for a reply timeout. The station then answers the
// window's own request in time, connects, is dumped whole and cleared.
TEST_F(RfWindow, TheLateReplyToAWindowClosedSinceIsNoAnswer) {
    for (const bool waitsOnThePort : {false, true}) {
        SCOPED_TRACE(waitsOnThePort ? "the reply waits on the port"
                                    : "the reply comes once the window is open again");
        SetSteadyForTesting(0);
        ForgetRfRepliesOwed();
        RfStation station(config(SlowToWake::habits(events(3, 1))));
        ASSERT_TRUE(station.ok());
        SlowToWake watched;
        window = std::make_unique<frmDownloadRivaRF>();
        watched.watch(window.get());
        window->show();
        ASSERT_EQ(watched.sent, QList<QByteArray>{"*VER?#"});
        AdvanceSteadyForTesting(frmProgressImport::kReplyTimeoutMs);
        EXPECT_EQ(messageTexts(), QStringList{kNoAnswer});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !station.commands().isEmpty(); }, 10000));
        ASSERT_FALSE(watched.firstReplyReceived());
        window.reset();
        const qsizetype replySize = qsizetype(sizeof(SlowToWake::kFirstReply)) - 1;
        if (waitsOnThePort) {
            // The station answers late, to a closed port: its reply waits
            // there.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return station.unreadAtProgramEnd() >= replySize; }, 20000));
        }

        window = std::make_unique<frmDownloadRivaRF>();
        window->download().tmrSubmit->setInterval(0);
        watched.watch(window.get());
        QSignalSpy finished(&window->queue(), &CommandQueue::batchFinished);
        window->show();
        // Nothing is asked while the reply may still come.
        EXPECT_TRUE(window->queue().isBusy());
        EXPECT_TRUE(watched.sent.isEmpty());
        if (waitsOnThePort) {
            // It never comes: it was discarded. A quiet line ends the wait.
            AdvanceSteadyForTesting(frmProgressImport::kReplyTimeoutMs);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return watched.firstReplyReceived(); }, 20000));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        EXPECT_EQ(watched.sent.value(0), QByteArray("*VER?#"));
        EXPECT_EQ(window->queue().lastBatchEnd(), CommandQueue::BatchEnd::RanEmpty);
        EXPECT_EQ(window->lblRF[9]->text(), QStringLiteral("Connected"));
        EXPECT_EQ(window->lblRF[8]->text(), QStringLiteral("00417"));
        EXPECT_EQ(window->groups().members().size(), 10);
        EXPECT_TRUE(messageTexts().isEmpty());

        EXPECT_EQ(dump(), true);
        importAllAndClear();
        EXPECT_EQ(asked,
                  (QStringList{QStringLiteral("Import Finished"), QStringLiteral("Clear Logger")}));
        ASSERT_TRUE(waitClearEnded(station));
        EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 0);
        EXPECT_EQ(storedCount(), 3);
        EXPECT_EQ(watched.shownFirstReply, 0);
        window.reset();
        asked.clear();
        DbConnection().exec(QStringLiteral("DELETE FROM ") + ReadingsTableName(9001));
    }
}

// The clear belongs to the station that was dumped: a new connection (another
// port, Refresh with another station on the port) ends the offer, and a
// station that turns out to be another one just before the clear is not
// cleared.
TEST_F(RfWindow, TheClearGoesOnlyToTheStationThatWasDumped) {
    const QJsonObject other{{QStringLiteral("logger_id"), QStringLiteral("88")},
                            {QStringLiteral("events"), events(3, 1)},
                            {QStringLiteral("chunks"), QStringLiteral("whole")}};
    auto dumpComplete = [this] {
        QSignalSpy done(&window->download(), &RfEventDownload::finished);
        window->cmdRFDump->click();
        return done.wait(10000) && done.at(0).at(0).toBool();
    };
    auto eventsOf = [](RfStation& s) { return s.state().value(QStringLiteral("events")).toInt(); };
    // Why the import leaves out the question.
    const QString newConnection = QStringLiteral(
        "\r\n\r\nThe logger is not offered for clearing: a new connection was made since its "
        "dump (another port, or Refresh), so the logger on the line may not be the one that was "
        "dumped. Dump the station you want to clear again, import the readings, then clear it.");
    {
        SCOPED_TRACE("another port chosen before the import");
        RfStation a(config({{QStringLiteral("events"), events(5, 1)}}), 1);
        RfStation b(config(other), 2);
        ASSERT_TRUE(a.ok() && b.ok());
        openConnected();
        ASSERT_TRUE(dumpComplete());
        window->RivaRFPort->setCurrentIndex(window->RivaRFPort->findData(2));
        window->RivaRFPort_Click();
        ASSERT_TRUE(waitBatch());
        EXPECT_EQ(window->lblRF[8]->text(), QStringLiteral("88"));
        EXPECT_TRUE(importAllLeavesTheStationUncleared(b, 3).value(0).endsWith(newConnection));
        EXPECT_FALSE(a.commands().contains(QStringLiteral("*CLEAR")));
        EXPECT_EQ(eventsOf(a), 5);
        window.reset();
    }
    QDir(RivasondeDataFolder()).removeRecursively();
    {
        SCOPED_TRACE("Refresh with another station on the same port");
        auto a = std::make_unique<RfStation>(config({{QStringLiteral("events"), events(5, 1)}}));
        ASSERT_TRUE(a->ok());
        openConnected();
        ASSERT_TRUE(dumpComplete());
        a.reset();
        RfStation b(config(other), 1);
        ASSERT_TRUE(b.ok());
        // The same "Comm 1", now another device behind it.
        window->cmdRefreshRF->click();
        ASSERT_TRUE(waitBatch());
        EXPECT_EQ(window->lblRF[8]->text(), QStringLiteral("88"));
        EXPECT_TRUE(importAllLeavesTheStationUncleared(b, 3).value(0).endsWith(newConnection));
        window.reset();
    }
    QDir(RivasondeDataFolder()).removeRecursively();
    {
        SCOPED_TRACE("another station on the line without a new connection");
        RfStation a(config({{QStringLiteral("events"), events(5, 1)},
                            {QStringLiteral("later"),
                             QJsonArray{QJsonObject{{QStringLiteral("after_event"), 4},
                                                    {QStringLiteral("delay_ms"), 200},
                                                    {QStringLiteral("become"), other}}}}}));
        ASSERT_TRUE(a.ok());
        openConnected();
        ASSERT_TRUE(dumpComplete());
        ASSERT_TRUE(a.waitChanged());
        importAllAndClear();
        ASSERT_TRUE(waitClearEnded(a));
        EXPECT_EQ(messageTexts(),
                  QStringList{QStringLiteral(
                      "The logger that answers now (logger id 88) is not the one that was dumped "
                      "(logger id 77). It was not cleared: dump the station you want to clear "
                      "again, import the readings, then clear it.")});
        EXPECT_FALSE(a.commands().contains(QStringLiteral("*CLEAR")));
        EXPECT_EQ(eventsOf(a), 3);
        window.reset();
    }
}

}  // namespace
