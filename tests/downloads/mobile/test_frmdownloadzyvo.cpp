/*
 * Drives the frmDownloadZyvo window three ways: with a FakeSerialLink passed in, with a
 * CaptureWriter on saved comm port 1, and with comm 3 mapped to a path that does not exist. The
 * fixture points the program's shared database connection at the season file, opens it and adds
 * profile 7 with hardware 1; TearDown closes the connection. A capture is saved once the line has
 * been quiet for the capture's quiet interval. It is written as a file in the Zyvosonde data
 * folder, and the window lists it for import.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "capturewriter.h"
#include "commportlist.h"
#include "fakeseriallink.h"
#include "frmdownloadzyvo.h"
#include "importfixture.h"
#include "moddb.h"
#include "zyvoline.h"

using namespace tilm;

namespace {
class ZyvoWindowTest : public tilmtest::ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        SetActiveDatabasePath(dbPath);
        OpenDatabaseConnection();
        addProfile(7, 1);
    }
    void TearDown() override { CloseDatabaseConnection(); }
};
}  // namespace

// Two transfers separated by a pause give two captures; a record split over
// two chunks is read whole; both captures import.
TEST_F(ZyvoWindowTest, CapturesAndImports) {
    auto link = std::make_unique<tilmtest::FakeSerialLink>();
    tilmtest::FakeSerialLink* port = link.get();
    // The window takes the link; port keeps a raw pointer so the test can still feed data after
    // the move.
    frmDownloadZyvo w(nullptr, std::move(link));
    w.show();
    ASSERT_TRUE(w.capture());
    // A 50 ms quiet interval keeps the test from waiting a full second for each capture.
    w.capture()->setQuietInterval(50);
    QSignalSpy saved(w.capture(), &ZyvoCapture::captureSaved);
    port->feed(QStringLiteral("12,01/05/24 08:00,7,"));
    // An unfinished record starts a capture, and the window stays disabled until the capture is
    // saved.
    EXPECT_FALSE(w.isEnabled());
    w.reject();
    EXPECT_TRUE(w.isVisible());  // cannot be closed during a capture
    port->feed(QStringLiteral("0,100,50,3\r\n"));
    ASSERT_TRUE(saved.wait(2000));
    EXPECT_TRUE(w.isEnabled());
    // A record ending in '*' with no line end is also saved as a capture.
    port->feed(QStringLiteral("13,01/05/24 09:00,7,0,75,25,3*"));
    ASSERT_TRUE(saved.wait(2000));
    const QStringList names = QDir(ZyvosondeDataFolder()).entryList(QDir::Files, QDir::Name);
    // Names are yyMMdd of the pinned day, 1 May 2024, plus a two-digit sequence for each capture.
    EXPECT_EQ(names, (QStringList{"24050101.DAT", "24050102.DAT"}));
    ASSERT_EQ(w.lstZyvoData->count(), 2);
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, QStringLiteral("Finished with Import!"));
    for (int i = 0; i < 2; ++i) w.lstZyvoData->item(i)->setCheckState(Qt::Checked);
    w.cmdZyvoImport_Click();
    EXPECT_EQ(rows(7), 2);
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.startsWith(
        QStringLiteral("Finished with import!\r\n\r\nReadings stored: 2\r\n")));
    EXPECT_EQ(w.lstZyvoData->count(), 2);  // the captures stay
}

// A logger on a real serial port: the line must stay quiet for the full
// second before a capture is saved, and chunks cut a record anywhere.
TEST_F(ZyvoWindowTest, CapturesFromALoggerOnTheSerialPort) {
    struct Case {
        const char* name;
        QList<tilmtest::CaptureWriter::Chunk> chunks;
        int captures;
        int readings;
    };
    const QList<Case> cases = {
        {"pauses of 500 ms stay in one capture",
         {{0, "21,02/04/24 08:00,7,"},
          {500, "0,100,50,3*22,02/04/24 09:00,7,0,75,25,3*"},
          {500, "23,02/04/24 10:00,7,0,60,30,3\r\n"}},
         1,
         3},
        {"a pause past the quiet second starts a second capture",
         {{0, "31,03/04/24 08:00,7,0,100,50,3*"}, {1500, "32,03/04/24 09:00,7,0,75,25,3*"}},
         2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tilmtest::CaptureWriter logger(1);
        ASSERT_TRUE(logger.ok());
        SaveCommPort(QStringLiteral("zyvocomm"), 1);
        frmDownloadZyvo w;
        w.show();
        ASSERT_TRUE(w.lblZyvoComm->text().endsWith(QStringLiteral("Ready")))
            << w.lblZyvoComm->text().toStdString();
        QSignalSpy saved(w.capture(), &ZyvoCapture::captureSaved);
        logger.play(c.chunks);
        // Waits up to 30 s until playback is done, no capture is running and at least the expected
        // number of captures has been saved; the exact count is checked after.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return logger.done() && !w.capturing() && saved.count() >= c.captures; },
            30000));
        EXPECT_FALSE(logger.failed());
        EXPECT_EQ(saved.count(), c.captures);
        TakeShownMessages();

        ASSERT_EQ(w.lstZyvoData->count(), c.captures);
        for (int i = 0; i < w.lstZyvoData->count(); ++i)
            w.lstZyvoData->item(i)->setCheckState(Qt::Checked);
        const qint64 before = rows(7);
        w.cmdZyvoImport_Click();
        EXPECT_EQ(rows(7) - before, c.readings);
        TakeShownMessages();
        // Each captureSaved signal carries the saved path first; removing the files keeps the next
        // case's list to its own captures.
        for (const QVariant& path : saved) QFile::remove(path.toList().first().toString());
    }
}

// A saved port that cannot be opened: the label says so, and why.
TEST_F(ZyvoWindowTest, AnUnavailablePortSaysWhy) {
    const QString missing = env.path(QStringLiteral("ttyUSB9"));
    // The variable maps comm 3 to a path under the test environment that is never created.
    qputenv("TILMARVEX_COMM3", missing.toLocal8Bit());
    SaveCommPort(QStringLiteral("zyvocomm"), 3);
    {
        // The block destroys the window before the environment variable is removed.
        frmDownloadZyvo w;
        w.show();
        EXPECT_EQ(w.lblZyvoComm->text(), QStringLiteral("Comm 3 Unavailable"));
        EXPECT_TRUE(w.lblZyvoWhy->isVisible());
        EXPECT_TRUE(w.lblZyvoWhy->text().contains(missing) &&
                    w.lblZyvoWhy->text().contains(QStringLiteral("does not exist")))
            << w.lblZyvoWhy->text().toStdString();
    }
    qunsetenv("TILMARVEX_COMM3");
}
