// The download windows: each closes with Escape and with its Close button
// when nothing runs, and stays open while a transfer runs; the serial
// windows list the machine's ports under their Comm numbers.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "commportlist.h"
#include "commports.h"
#include "fakeseriallink.h"
#include "frmdownloadgprs.h"
#include "frmdownloadprobec.h"
#include "frmdownloadranchsystem.h"
#include "frmdownloadriva.h"
#include "frmdownloadrivarf.h"
#include "frmdownloadzyvo.h"
#include "frmprobesetup.h"
#include "frmprogressimport.h"
#include "ftpsession.h"
#include "ftptestserver.h"
#include "localsettings.h"
#include "messages.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "rfdownload.h"
#include "textfit.h"
#include "windowcases.h"

using namespace tilm;
using namespace tilmtest;

namespace {

QList<MachineSerialPort> machinePorts() {
    return {{QStringLiteral("/dev/ttyS0"), QString(), QString(), QString()},
            {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"),
             QStringLiteral("A50285BI"),
             QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")},
            {QStringLiteral("/dev/ttyACM0"), QStringLiteral("Arduino Uno"), QString(),
             QStringLiteral("/dev/serial/by-id/usb-Arduino_Uno_8573531-if00")}};
}

// Where a key goes: the control that has the focus, else the window.
QWidget* keyTarget(QDialog* w) {
    return w->focusWidget() ? w->focusWidget() : static_cast<QWidget*>(w);
}

// Neither Escape nor Close ends the window.
void expectStaysOpen(QDialog* w) {
    QTest::keyClick(keyTarget(w), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible()) << "Escape";
    w->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    EXPECT_TRUE(w->isVisible()) << "Close";
}

struct WindowRow {
    const char* name;
    // Opens the window, idle.
    std::function<QDialog*(WindowWorld&)> open;
    // Starts a transfer and calls check while it runs, then lets it end.
    std::function<void(QDialog*, const std::function<void()>& check)> busy;
};

// A queued call: runs once the window's transfer hands the event loop back.
void whileRunning(QDialog* w, const std::function<void()>& check, bool* ran) {
    QMetaObject::invokeMethod(
        w,
        [check, ran] {
            *ran = true;
            check();
        },
        Qt::QueuedConnection);
}

class DownloadWindows : public ::testing::Test {
  protected:
    void TearDown() override {
        SetMachineSerialPortsForTesting({});
        qunsetenv("TILMARVEX_FTP_SERVER");
        SetFtpDefaultTimeoutForTesting(0);
        UserDetails = UserDetailsRecord();
    }
};

TEST_F(DownloadWindows, CloseWithEscapeOrCloseButNotDuringATransfer) {
    FtpTestServer::Options silentServer;
    silentServer.silent = true;
    FtpTestServer silent(silentServer);
    ASSERT_TRUE(silent.started());
    const std::vector<WindowRow> rows = {
        {"cable logger", [](WindowWorld& w) -> QDialog* { return new frmDownloadRiva(&w.main()); },
         [](QDialog* d, const std::function<void()>& check) {
             auto* w = static_cast<frmDownloadRiva*>(d);
             QFile f(RivasondeDataFolder() + QStringLiteral("/101.csv"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(
                 "\"2024/05/01 08:00,101,10,20,30,40,50,60,15,16,17,18,19,20,3.9\",0\",0\"\r\n");
             f.close();
             w->ListDownloadedFiles();
             ASSERT_EQ(w->lstRivaData->count(), 1);
             w->lstRivaData->item(0)->setCheckState(Qt::Checked);
             bool ran = false;
             whileRunning(w, check, &ran);
             w->cmdZyvoImport->click();
             EXPECT_TRUE(ran);
         }},
        {"Probec and Diviner",
         [](WindowWorld& w) -> QDialog* { return new frmDownloadProbec(&w.main()); },
         nullptr},  // its batch is the cable logger's
        {"mobile logger",
         [](WindowWorld& w) -> QDialog* {
             return new frmDownloadZyvo(&w.main(), std::make_unique<FakeSerialLink>());
         },
         [](QDialog* d, const std::function<void()>& check) {
             auto* w = static_cast<frmDownloadZyvo*>(d);
             auto* link = static_cast<FakeSerialLink*>(w->MSComm1);
             w->capture()->setQuietInterval(50);
             link->feed(QStringLiteral("12,01/05/24 08:00,101,"));
             ASSERT_TRUE(w->capturing());
             check();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !w->capturing(); }, 5000));
         }},
        {"RF base station",
         [](WindowWorld& w) -> QDialog* {
             SaveCommPort(QStringLiteral("rivarfcomm"), 0);  // no connection at load
             return new frmDownloadRivaRF(&w.main(), new FakeSerialLink(&w.main()));
         },
         [](QDialog* d, const std::function<void()>& check) {
             auto* w = static_cast<frmDownloadRivaRF*>(d);
             w->RivaRFPort->setCurrentIndex(0);
             w->RivaRFPort_Click();
             ASSERT_TRUE(w->queue().isBusy());
             check();
             w->busyWindow()->CancelProgress_Click();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !w->queue().isBusy(); }, 10000));
         }},
        {"Ranch Systems unit",
         [](WindowWorld& w) -> QDialog* {
             SaveCommPort(QStringLiteral("ranchsystemcomm"), 0);
             return new frmDownloadRanchSystem(&w.main(), new FakeSerialLink(&w.main()));
         },
         [](QDialog* d, const std::function<void()>& check) {
             auto* w = static_cast<frmDownloadRanchSystem*>(d);
             w->RivaRFPort->setCurrentIndex(0);
             w->RivaRFPort_Click();
             ASSERT_TRUE(w->IsWaiting());
             EXPECT_FALSE(w->cmdClose->isEnabled());
             check();
             w->CancelProgress_Click();
             EXPECT_TRUE(QTest::qWaitFor([w] { return !w->IsWaiting(); }, 10000));
             EXPECT_TRUE(w->cmdClose->isEnabled());
         }},
        {"GPRS",
         [&silent](WindowWorld& w) -> QDialog* {
             // A server that never answers: each refresh ends after the
             // time-out of a second.
             UserDetails.GprsUser = QStringLiteral("farm");
             UserDetails.GprsPassword = QStringLiteral("secret");
             qputenv("TILMARVEX_FTP_SERVER", silent.host().toUtf8());
             SetFtpDefaultTimeoutForTesting(1);
             auto* d = new frmDownloadGPRS(&w.main());
             d->show();
             EXPECT_TRUE(
                 QTest::qWaitFor([d] { return !d->statusText().isEmpty() && !d->busy(); }, 10000));
             TakeShownMessages();
             return d;
         },
         [](QDialog* d, const std::function<void()>& check) {
             auto* w = static_cast<frmDownloadGPRS*>(d);
             bool ran = false;
             whileRunning(w, check, &ran);
             w->cmdRefresh->click();
             EXPECT_TRUE(ran);
             TakeShownMessages();
         }},
    };
    WindowWorld world(7177);
    for (const WindowRow& row : rows) {
        SCOPED_TRACE(row.name);
        SetMachineSerialPortsForTesting(machinePorts);
        for (bool byEscape : {true, false}) {
            std::unique_ptr<QDialog> w(row.open(world));
            w->show();
            QApplication::processEvents();
            ASSERT_TRUE(w->isVisible());
            auto* close = w->findChild<QPushButton*>(QStringLiteral("cmdClose"));
            ASSERT_TRUE(close);
            EXPECT_TRUE(close->isVisible());
            EXPECT_EQ(close->text(), LoadText(2050));
            if (byEscape && row.busy) {
                row.busy(w.get(), [&w] { expectStaysOpen(w.get()); });
                ASSERT_TRUE(w->isVisible());
            }
            if (byEscape)
                QTest::keyClick(keyTarget(w.get()), Qt::Key_Escape);
            else
                close->click();
            EXPECT_FALSE(w->isVisible()) << (byEscape ? "Escape" : "Close");
        }
        TakeShownMessages();
        SetMachineSerialPortsForTesting({});
    }
}

// The busy window of an RF dump fits its step as it shows it, in every
// language: in the first pass, and on the first reading asked again. The
// window asks for its size as the step shows (a window on screen takes it
// when the window system has applied it), and is then whole. With
// TILMARVEX_WINDOW_SHOTS set, each is saved there.
TEST_F(DownloadWindows, TheRfBusyWindowFitsItsStepAsItShowsIt) {
    const QString shots = qEnvironmentVariable("TILMARVEX_WINDOW_SHOTS");
    const QString record =
        QStringLiteral("@LOAD,9001,2403010000,400040004000400040004000,6464646464FF,0010000523#");
    for (int language : SupportedLanguageIds()) {
        SCOPED_TRACE(language);
        WindowWorld world(language);
        SaveCommPort(QStringLiteral("rivarfcomm"), 0);  // no connection at load
        auto* link = new FakeSerialLink(&world.main());
        link->open(1);
        frmDownloadRivaRF w(&world.main(), link);
        w.show();
        RfEventDownload& dump = w.download();
        dump.tmrQuiet->setInterval(600000);
        frmProgressImport* busy = w.busyWindow();
        // The dump moves on only when the test says so.
        auto nextTick = [&dump] {
            dump.tmrSubmit->stop();
            dump.tmrSubmit_Timer();
        };
        auto expectWhole = [&](const QString& step, const QString& shot) {
            dump.tmrSubmit->stop();
            EXPECT_TRUE(busy->isVisible());
            EXPECT_EQ(busy->lblStep->text(), step);
            const QSize asked = busy->sizeHint();
            ASSERT_TRUE(QTest::qWaitFor([&] { return busy->size() == asked; }, 5000))
                << busy->size().width() << "x" << busy->size().height();
            const QStringList clipped = ClippedTexts(busy);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("\n")).toStdString();
            if (!shots.isEmpty())
                busy->grab().save(shots +
                                  QStringLiteral("/busy_%1_%2.png").arg(shot).arg(language));
        };
        dump.RequestEventCount();
        link->feed(QStringLiteral("@LOAD?,2#"));
        expectWhole(ReadingEventsStepText(1, 2), QStringLiteral("firstpass"));
        nextTick();
        link->feed(record);
        nextTick();
        link->feed(record);  // event 2 gives event 1's record
        nextTick();
        ASSERT_TRUE(dump.isRechecking());
        expectWhole(RecheckStepText(1, 1), QStringLiteral("repeat"));
        busy->CancelProgress_Click();
        EXPECT_FALSE(dump.isRunning());
        TakeShownMessages();
    }
}

// Where a window's frame stood each time it was shown.
class ShowPlaces : public QObject {
  public:
    ShowPlaces(QWidget* w, QWidget* owner) : QObject(w), m_widget(w), m_owner(owner) {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        // A window system that frames windows once they show (X11) has not
        // framed it yet: the frame it will have, as its owner's.
        QRect frame = m_widget->frameGeometry();
        const QRect inner = m_widget->geometry();
        if (frame == inner) {
            const QRect of = m_owner->frameGeometry(), og = m_owner->geometry();
            frame.adjust(of.left() - og.left(), of.top() - og.top(), of.right() - og.right(),
                         of.bottom() - og.bottom());
        }
        places << frame;
        return false;
    }
    QList<QRect> places;

  private:
    QWidget* m_widget;
    QWidget* m_owner;
};

// The busy window of an RF dump is a framed window of its own, in the middle
// of the RF window, frame and all, from the moment it shows: on its first
// show (the count asked), through the first pass, whose step widens it, and
// on the first reading asked again, in every language; and it goes with the
// RF window when that one moves. With TILMARVEX_WINDOW_SHOTS set, the screen
// is saved there at each step.
TEST_F(DownloadWindows, TheRfBusyWindowIsCentredOnItsWindowFromItsFirstShow) {
    const QString shots = qEnvironmentVariable("TILMARVEX_WINDOW_SHOTS");
    const QString record =
        QStringLiteral("@LOAD,9001,2403010000,400040004000400040004000,6464646464FF,0010000523#");
    for (int language : SupportedLanguageIds()) {
        SCOPED_TRACE(language);
        WindowWorld world(language);
        SaveCommPort(QStringLiteral("rivarfcomm"), 0);  // no connection at load
        auto* link = new FakeSerialLink(&world.main());
        link->open(1);
        frmDownloadRivaRF w(&world.main(), link);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        RfEventDownload& dump = w.download();
        dump.tmrQuiet->setInterval(600000);
        frmProgressImport* busy = w.busyWindow();
        // The run's first dump comes after the connection, 17 commands
        // answered one after the other: the busy window stays up through
        // them (taken down and put up again at once, a window may lose its
        // frame or its place under a window manager).
        ShowPlaces connecting(busy, &w);
        const auto answer = QObject::connect(
            &w.queue(), &CommandQueue::commandSent, link, [link](const QByteArray& line) {
                QByteArray reply = "@VER,RF Base 2,SW 1.4,77#";
                if (line.startsWith("*TIME?")) reply = "@TIME,2403151030#";
                if (line.startsWith("*Group?,"))
                    reply = "@GROUP," + line.mid(8, line.size() - 9) + ",0,0,0,0,0,0,0,0#";
                QMetaObject::invokeMethod(
                    link, [link, reply] { link->feed(reply); }, Qt::QueuedConnection);
            });
        QSignalSpy connected(&w.queue(), &CommandQueue::batchFinished);
        w.RivaRFPort->setCurrentIndex(0);
        w.RivaRFPort_Click();
        ASSERT_TRUE(connected.wait(5000));
        ASSERT_EQ(w.lblRF[9]->text(), QStringLiteral("Connected"));
        QObject::disconnect(answer);
        EXPECT_EQ(connecting.places.size(), 1);
        EXPECT_FALSE(busy->isVisible());
        ShowPlaces shown(busy, &w);
        // A pixel or two: the two frames may differ by a border.
        auto offCentre = [&](const QRect& frame) {
            const QPoint off = frame.center() - w.frameGeometry().center();
            return std::max(std::abs(off.x()), std::abs(off.y()));
        };
        auto expectCentred = [&](const char* when) {
            SCOPED_TRACE(when);
            // A window system frames a window once it shows (what it gave is
            // checked below).
            (void)QTest::qWaitFor(
                [&] {
                    return busy->frameGeometry() != busy->geometry() &&
                           offCentre(busy->frameGeometry()) <= 2;
                },
                3000);
            ASSERT_TRUE(busy->isVisible());
            EXPECT_TRUE(busy->isWindow());
            EXPECT_TRUE(busy->windowFlags() & Qt::WindowTitleHint);
            EXPECT_FALSE(busy->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_NE(busy->frameGeometry(), busy->geometry()) << "no frame";
            EXPECT_LE(offCentre(busy->frameGeometry()), 2)
                << busy->frameGeometry().center().x() << "," << busy->frameGeometry().center().y()
                << " against " << w.frameGeometry().center().x() << ","
                << w.frameGeometry().center().y();
            if (!shots.isEmpty()) {
                // The screen as it stands once the window system has drawn it.
                busy->repaint();
                w.repaint();
                QGuiApplication::sync();
                busy->screen()->grabWindow(0).save(
                    shots +
                    QStringLiteral("/centred_%1_%2.png")
                        .arg(QString::fromLatin1(when).replace(QLatin1Char(' '), QLatin1Char('_')))
                        .arg(language));
            }
        };
        auto nextTick = [&dump] {
            dump.tmrSubmit->stop();
            dump.tmrSubmit_Timer();
        };
        dump.RequestEventCount();
        // Where it stands as it shows, with the frame it will have.
        ASSERT_EQ(shown.places.size(), 1);
        EXPECT_LE(offCentre(shown.places[0]), 2) << "first show";
        expectCentred("count asked");
        link->feed(QStringLiteral("@LOAD?,2#"));
        expectCentred("first pass");
        nextTick();
        link->feed(record);
        nextTick();
        link->feed(record);  // event 2 gives event 1's record
        nextTick();
        ASSERT_TRUE(dump.isRechecking());
        expectCentred("first repeat");
        w.move(w.pos() + QPoint(40, 30));
        expectCentred("the RF window moved");
        EXPECT_EQ(shown.places.size(), 1);  // never hidden in between
        busy->CancelProgress_Click();
        EXPECT_FALSE(dump.isRunning());
        TakeShownMessages();
    }
}

// The RF and Ranch windows and the probe set-up window (the mobile logger's
// list) offer the machine's ports, each whole; with TILMARVEX_WINDOW_SHOTS
// set, each window and its open list are saved there.
TEST_F(DownloadWindows, PortListsShowTheMachinesPorts) {
    struct Row {
        const char* name;
        const char* list;
        std::function<QDialog*(WindowWorld&)> open;
    };
    const std::vector<Row> rows = {
        {"RivaRF", "RivaRFPort",
         [](WindowWorld& w) -> QDialog* {
             SaveCommPort(QStringLiteral("rivarfcomm"), 0);
             return new frmDownloadRivaRF(&w.main(), new FakeSerialLink(&w.main()));
         }},
        {"RanchSystem", "RivaRFPort",
         [](WindowWorld& w) -> QDialog* {
             SaveCommPort(QStringLiteral("ranchsystemcomm"), 0);
             return new frmDownloadRanchSystem(&w.main(), new FakeSerialLink(&w.main()));
         }},
        {"ProbeSetup", "ZyvoPort",
         [](WindowWorld& w) -> QDialog* {
             auto* d = new frmProbeSetup(&w.main());
             d->Form_Load();
             return d;
         }},
    };
    const QStringList expected{QStringLiteral("Comm 1: /dev/ttyS0"),
                               QStringLiteral("Comm 2: /dev/ttyACM0 (Arduino Uno)"),
                               QStringLiteral("Comm 3: /dev/ttyUSB0 (FT232R USB UART)")};
    const QString shots = qEnvironmentVariable("TILMARVEX_WINDOW_SHOTS");
    WindowWorld world(7177);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetMachineSerialPortsForTesting(machinePorts);
        std::unique_ptr<QDialog> w(row.open(world));
        w->show();
        QApplication::processEvents();
        auto* list = w->findChild<QComboBox*>(QString::fromLatin1(row.list));
        ASSERT_TRUE(list);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        EXPECT_EQ(texts, expected);
        list->setCurrentIndex(2);
        const QStringList clipped = ClippedTexts(w.get());
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("\n")).toStdString();
        if (!shots.isEmpty()) {
            w->grab().save(shots + QStringLiteral("/ports_%1.png").arg(row.name));
            list->showPopup();
            QApplication::processEvents();
            list->view()->window()->grab().save(shots +
                                                QStringLiteral("/ports_%1_list.png").arg(row.name));
            list->hidePopup();
        }
        w->close();
        TakeShownMessages();
        SetMachineSerialPortsForTesting({});
    }
}

}  // namespace
