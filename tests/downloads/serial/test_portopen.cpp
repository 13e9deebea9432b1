// A port that does not open says why: missing, not a serial device, not
// allowed (the user is not in the dialout group), or held by another program.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "commports.h"
#include "mlstrings.h"
#include "seriallink.h"
#include "socatpair.h"
#include "testenv.h"

using namespace tilm;

namespace {

constexpr int kPort = 4;

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the port on a thread that has given up root's power to override
// file permissions, so it is refused as an ordinary user outside the
// dialout group is refused (capabilities belong to each thread).
bool openAsOrdinaryUser(QString* error) {
    bool opened = false;
    QThread* thread = QThread::create([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) == 0) {
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                data[cap / 32].effective &= ~(1u << (cap % 32));
            syscall(SYS_capset, &header, data);
        }
        QSerialLink link;
        opened = link.open(kPort, error);
    });
    thread->start();
    thread->wait();
    delete thread;
    return opened;
}

class PortOpen : public tilmtest::EnvTest {
  public:
    // The cases prepare the port through these.
    QString path(const QString& name) const { return env.path(name); }
    void SetUp() override {
        SetMachineSerialPortsForTesting([] { return QList<MachineSerialPort>(); });
    }
    void TearDown() override {
        release();
        SetMachineSerialPortsForTesting({});
    }
    // Lets go of the port and whoever holds it.
    void release() {
        qunsetenv("TILMARVEX_COMM4");
        if (holder.state() != QProcess::NotRunning) {
            holder.closeWriteChannel();
            holder.waitForFinished(5000);
        }
        pair.reset();
    }
    static void pointAt(const QString& device) { qputenv("TILMARVEX_COMM4", device.toLocal8Bit()); }
    std::unique_ptr<tilmtest::SocatPair> pair;
    QProcess holder;
};

TEST_F(PortOpen, RefusalsSayWhy) {
    struct Case {
        const char* name;
        // Prepares the port; returns the message expected.
        std::function<QString(PortOpen&)> prepare;
        bool asOrdinaryUser = false;
    };
    const QList<Case> cases = {
        {"a number without a port", [](PortOpen&) { return LoadText(1796).arg(kPort); }},
        {"a device that is not there",
         [](PortOpen& t) {
             const QString path = t.path(QStringLiteral("ttyUSB7"));
             pointAt(path);
             return PortOpenMessage(kPort, path, PortOpenFault::Missing, systemText(ENOENT));
         }},
        {"a path that is no serial device",
         [](PortOpen& t) {
             const QString path = t.path(QStringLiteral("notes.txt"));
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             pointAt(path);
             return PortOpenMessage(kPort, path, PortOpenFault::NotSerial, systemText(ENOTTY));
         }},
        {"a serial device the user may not open",
         [](PortOpen& t) {
             t.pair = std::make_unique<tilmtest::SocatPair>();
             EXPECT_TRUE(t.pair->ok());
             QFile::setPermissions(t.pair->programEnd(), QFileDevice::Permissions());
             pointAt(t.pair->programEnd());
             return PortOpenMessage(kPort, t.pair->programEnd(), PortOpenFault::NotAllowed,
                                    systemText(EACCES));
         },
         true},
        {"a serial device another program holds",
         [](PortOpen& t) {
             t.pair = std::make_unique<tilmtest::SocatPair>();
             EXPECT_TRUE(t.pair->ok());
             pointAt(t.pair->programEnd());
             t.holder.start(QStringLiteral(PORT_HOLDER), {QString::number(kPort)});
             EXPECT_TRUE(t.holder.waitForReadyRead(10000));
             EXPECT_EQ(t.holder.readLine().trimmed(), QByteArray("held"));
             return InUseMessage();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = c.prepare(*this);
        QString error;
        if (c.asOrdinaryUser) {
            EXPECT_FALSE(openAsOrdinaryUser(&error));
        } else {
            QSerialLink link;
            EXPECT_FALSE(link.open(kPort, &error));
        }
        EXPECT_EQ(error, expected);
        release();
    }
}

TEST_F(PortOpen, AFreePortOpensAndEachMessageNamesPortDeviceAndReason) {
    tilmtest::SocatPair free;
    ASSERT_TRUE(free.ok());
    pointAt(free.programEnd());
    QSerialLink link;
    QString error;
    EXPECT_TRUE(link.open(kPort, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    // Each message names the port, its device and the system's reason; the
    // one for missing rights points at the dialout group.
    for (PortOpenFault fault : {PortOpenFault::Missing, PortOpenFault::NotAllowed,
                                PortOpenFault::NotSerial, PortOpenFault::Other}) {
        const QString text = PortOpenMessage(3, QStringLiteral("/dev/ttyUSB0"), fault,
                                             QStringLiteral("Some reason"));
        EXPECT_TRUE(text.contains(QStringLiteral("Comm 3")) &&
                    text.contains(QStringLiteral("/dev/ttyUSB0")) &&
                    text.contains(QStringLiteral("Some reason")))
            << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("dialout")), fault == PortOpenFault::NotAllowed);
    }
}

}  // namespace
