#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "clock.h"
#include "eventrecord.h"
#include "frmdownloadrivarf.h"
#include "frmprogressimport.h"
#include "messages.h"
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

class RfWindow : public tilmtest::EnvTest {
  protected:
    void SetUp() override {
        SetActiveDatabasePath(env.makeSeasonFile(QStringLiteral("2024.mdb")));
        OpenDatabaseConnection();
        ASSERT_TRUE(EnsureProgramFolders());
        SetNowForTesting(kNow);
        TakeShownMessages();
        frmDownloadRivaRF::AskYesNo() = [this](QWidget*, const QString& title, const QString&) {
            asked << title;
            return answer;
        };
    }
    void TearDown() override {
        window.reset();
        CloseDatabaseConnection();
    }

    static QJsonObject config(const QJsonObject& extra = {}) {
        QJsonObject c{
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

    // Opens the window on Comm 1 and waits until the connection batch ends.
    void openConnected() {
        window = std::make_unique<frmDownloadRivaRF>();
        window->download().tmrSubmit->setInterval(0);
        QSignalSpy finished(&window->queue(), &CommandQueue::batchFinished);
        window->show();
        ASSERT_TRUE(finished.wait(10000));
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
        // A partial read of the set-up may not be written back.
        EXPECT_FALSE(window->cmdSaveLogger->isEnabled());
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
    if (finished.count() < 2) ASSERT_TRUE(finished.wait(10000));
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
                              {QStringLiteral("chunks"), QStringLiteral("random")},
                              {QStringLiteral("seed"), 7}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    QSignalSpy done(&window->download(), &RfEventDownload::finished);
    window->cmdRFDump->click();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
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

    // Import everything: clearing is offered, and Yes clears the logger.
    for (int i = 0; i < window->lstProfiles->count(); ++i)
        window->lstProfiles->item(i)->setCheckState(Qt::Checked);
    window->chkAutoAddProfile->setChecked(true);
    window->chkWarnBatt->setChecked(true);
    window->cmdRFImport->click();
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("Import Finished"), QStringLiteral("Clear Logger")}));
    QSignalSpy cleared(&window->queue(), &CommandQueue::batchFinished);
    ASSERT_TRUE(cleared.wait(10000));
    EXPECT_EQ(station.state().value(QStringLiteral("events")).toInt(), 0);
    EXPECT_EQ(DbConnection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + ReadingsTableName(9001))
                  .toInt(),
              167);
    EXPECT_EQ(window->lstProfiles->count(), 0);
}

TEST_F(RfWindow, DumpCutBySilenceIsIncompleteAndClearingIsNotOffered) {
    // The station answers the connection, the count and ten events.
    RfStation station(config({{QStringLiteral("events"), events(50, 2)},
                              {QStringLiteral("answer_limit"), 17 + 1 + 10}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    window->busyWindow()->tmrTimeout->setInterval(200);
    QSignalSpy done(&window->download(), &RfEventDownload::finished);
    window->cmdRFDump->click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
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

TEST_F(RfWindow, CancelMidDumpStopsIt) {
    RfStation station(config({{QStringLiteral("events"), events(20, 1)}}));
    ASSERT_TRUE(station.ok());
    openConnected();
    QObject::connect(&window->queue(), &CommandQueue::commandSent, window.get(),
                     [this](const QByteArray& line) {
                         if (line == "*EVENT,5#") window->busyWindow()->CancelProgress->click();
                     });
    QSignalSpy done(&window->download(), &RfEventDownload::finished);
    QSignalSpy received(&window->link(), &SerialLink::received);
    window->cmdRFDump->click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_TRUE(window->queue().StopNow());
    // The late reply to the cancelled request arrives and starts nothing.
    QString tail;
    while (!window->queue().replyBuffer().isEmpty() || !tail.contains(QLatin1Char('#'))) {
        if (!received.wait(3000)) break;
        tail = received.last().at(0).toString();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(station.commands().last(), QStringLiteral("*EVENT,5"));
    EXPECT_EQ(window->download().receivedCount(), 5);
    EXPECT_EQ(messageTexts(),
              QStringList{QStringLiteral("Download incomplete: 5 of 20 events received.")});
}

}  // namespace
