// A stand-in for an automatic download utility. It listens on the endpoint
// of its window title (FAKE_UTILITY_TITLE), after FAKE_UTILITY_DELAY ms,
// writes its argument and every frame it receives to FAKE_UTILITY_RECORD
// (one "kind<TAB>text" line each) and, once the set-up texts are in, answers
// with status texts, a frame of an unknown kind, an over-long frame and a
// last status text. It ends on "Stop:1", when the test process that started it
// (TILMARVEX_TEST_PID) has ended, or after 30 seconds.

#include <sys/types.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <csignal>

#include "utilitylink.h"

using namespace tilm;

namespace {

void Record(const QByteArray& line) {
    QFile f(QString::fromLocal8Bit(qgetenv("FAKE_UTILITY_RECORD")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(line + '\n');
}

QByteArray OverlongFrame(quint32 kind) {
    QByteArray frame(8, '\0');
    qToLittleEndian<quint32>(kind, frame.data());
    qToLittleEndian<quint32>(400, frame.data() + 4);
    return frame + QByteArray(399, 'x') + '\0';
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString title = QString::fromLocal8Bit(qgetenv("FAKE_UTILITY_TITLE"));
    const quint32 kind = title == QLatin1String("Rivasonde RF") ? kRivaRFKind : kRanchKind;
    Record("arg\t" + (argc > 1 ? QByteArray(argv[1]) : QByteArray()));
    QLocalServer server;
    UtilityFrameReader reader;
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    // Started detached, it would otherwise outlive its test (and keep the
    // test's output open, so that the test runner waits for it).
    const pid_t test = pid_t(qgetenv("TILMARVEX_TEST_PID").toLongLong());
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (test > 0 && ::kill(test, 0) != 0 && errno == ESRCH) app.quit();
    });
    watch.start(50);
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = server.nextPendingConnection();
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            return;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
            reader.feed(socket->readAll());
            while (auto frame = reader.next()) {
                Record(QByteArray::number(frame->kind) + '\t' + frame->text.toUtf8());
                if (frame->text.startsWith(QLatin1String("App.Path:"))) {
                    socket->write(EncodeUtilityFrame(kind, QStringLiteral("Message:Downloading")));
                    socket->write(EncodeUtilityFrame(kind, QStringLiteral("Error:No reply")));
                    socket->write(EncodeUtilityFrame(5, QStringLiteral("Message:wrong kind")));
                    socket->write(OverlongFrame(kind));
                    socket->write(EncodeUtilityFrame(kind, QStringLiteral("Last:2016/04/03 14:30")));
                    socket->flush();
                } else if (frame->text == QLatin1String("Stop:1")) {
                    app.quit();
                }
            }
        });
    });
    QTimer::singleShot(qgetenv("FAKE_UTILITY_DELAY").toInt(), [&] {
        const QString endpoint = UtilityEndpoint(title);
        QLocalServer::removeServer(endpoint);
        server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server.listen(endpoint)) Record("listen failed");
    });
    return app.exec();
}
