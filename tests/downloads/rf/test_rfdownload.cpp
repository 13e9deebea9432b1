#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "commandqueue.h"
#include "eventrecord.h"
#include "fakeseriallink.h"
#include "rfdownload.h"
#include "rfprotocol.h"

using namespace tilm;

namespace {

class OpenWait : public ReplyWait {
  public:
    bool IsWaiting() const override { return waiting; }
    void BeginWait() override { waiting = true; }
    void ShowCommand(const QString&) override {}
    void StopWait() override { waiting = false; }
    void ResetTimeout() override {}
    bool waiting = false;
};

// The download fed "LOAD" replies directly, as the protocol hands them on.
class RfDownloadTest : public ::testing::Test {
  protected:
    RfDownloadTest() : queue(protocol, wait) {
        link.open(1);
        queue.setLink(&link);
    }
    static QByteArray record(qint64 profile, int i) {
        return QByteArray::number(profile) + ',' +
               QByteArray::number(2401010000LL + i % 50).rightJustified(10, '0') +
               ",7FFF0CCD4000800012340000,00FF7D640196,0010000523";
    }
    void startDump(RfEventDownload& download, int count) {
        download.RequestEventCount();
        download.StartDownload({QString::number(count)});
    }
    static void feed(RfEventDownload& download, const QByteArray& r) {
        // A reply split as the protocol splits it, line ends included.
        download.UpdateFormLoad(SplitNonEmpty(QString::fromLatin1(r + "\r\n")));
    }
    QByteArray file(qint64 profile) const {
        QFile f(dir.path() + QStringLiteral("/data/%1.csv").arg(profile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    QTemporaryDir dir;
    RfProtocol protocol;
    OpenWait wait;
    tilmtest::FakeSerialLink link;
    CommandQueue queue;
};

TEST_F(RfDownloadTest, FilesHoldEveryEventReceivedHoweverTheDumpEnds) {
    // Enough lines for several pieces per profile; the dump ends by the
    // station's empty reply, by Cancel, or by the window going away.
    enum class End { Complete, Cancel, Destroyed };
    for (End end : {End::Complete, End::Cancel, End::Destroyed}) {
        QFile::remove(dir.path() + QStringLiteral("/data/7.csv"));
        QFile::remove(dir.path() + QStringLiteral("/data/8.csv"));
        QMap<qint64, QByteArray> expected;
        const int n = end == End::Complete ? 1800 : 900;
        {
            RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
            QSignalSpy finished(&download, &RfEventDownload::finished);
            startDump(download, 1800);
            for (int i = 0; i < n; ++i) {
                const qint64 profile = i % 4 == 3 ? 8 : 7;
                feed(download, record(profile, i));
                expected[profile] +=
                    DecodeEventRecord(SplitEventRecord(record(profile, i))) + "\r\n";
            }
            if (end == End::Complete) download.UpdateFormLoad({QStringLiteral("0")});
            if (end == End::Cancel) {
                // Cancel while the next request waits for its reply.
                download.tmrSubmit->setInterval(0);
                download.tmrSubmit->start();
                QCoreApplication::processEvents();
                queue.Cancel();
            }
            if (end != End::Destroyed) {
                ASSERT_EQ(finished.size(), 1);
                EXPECT_EQ(finished.at(0).at(0).toBool(), end == End::Complete);
            }
            EXPECT_EQ(download.receivedCount(), n);
        }
        EXPECT_EQ(file(7), expected[7]) << int(end);
        EXPECT_EQ(file(8), expected[8]) << int(end);
    }
}

TEST_F(RfDownloadTest, FileThatCannotBeWrittenStopsTheDumpAtItsFirstEvent) {
    QFile blocker(dir.path() + QStringLiteral("/data"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RfEventDownload download(queue, dir.path() + QStringLiteral("/data"));
    QSignalSpy finished(&download, &RfEventDownload::finished);
    startDump(download, 10);
    feed(download, record(7, 0));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(download.receivedCount(), 1);
    EXPECT_FALSE(download.isRunning());
}

}  // namespace
