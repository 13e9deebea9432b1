/*
 * Runs rfstation.py under python3 on the peer end of a socat pair, with its config written as JSON
 * into a temporary folder, and exports TILMARVEX_COMM<port> as the program end once the script
 * prints "ready". Its standard output gathers in m_said, where the constructor and waitChanged
 * each consume through their own marker, while commands() and state() read files the script leaves
 * in the folder.
 */
#include "rfstation.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

namespace tilmtest {

RfStation::RfStation(const QJsonObject& config, int port)
    : m_pair(std::make_unique<SocatPair>()), m_port(port) {
    // Each early return leaves m_ok false and the variable unset.
    if (!m_pair->ok()) return;
    QFile file(m_dir.filePath(QStringLiteral("station.json")));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(config).toJson());
    file.close();
    m_station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_station.start(QStringLiteral("python3"),
                    {QStringLiteral(TILMARVEX_TEST_SUPPORT "/rfstation.py"), m_pair->peerEnd(),
                     file.fileName(), m_dir.filePath(QStringLiteral("commands.log"))});
    if (!m_station.waitForStarted(30000)) return;
    // The station says when its end is open.
    while (!m_said.contains("ready\n")) {
        if (!m_station.waitForReadyRead(30000)) return;
        m_said += m_station.readAllStandardOutput();
    }
    // Drops everything through "ready\n" (6 bytes) but keeps any later output, such as a "changed"
    // line, for waitChanged.
    m_said.remove(0, m_said.indexOf("ready\n") + 6);
    qputenv(QStringLiteral("TILMARVEX_COMM%1").arg(port).toLatin1(),
            m_pair->programEnd().toLocal8Bit());
    m_ok = true;
}

RfStation::~RfStation() {
    qunsetenv(QStringLiteral("TILMARVEX_COMM%1").arg(m_port).toLatin1());
    if (m_station.state() != QProcess::NotRunning) {
        m_station.kill();
        m_station.waitForFinished(3000);
    }
    m_pair.reset();
}

QStringList RfStation::commands() const {
    QFile file(m_dir.filePath(QStringLiteral("commands.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QJsonObject RfStation::state() const {
    QFile file(m_dir.filePath(QStringLiteral("station.json.state")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool RfStation::waitChanged(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!m_said.contains("changed\n")) {
        // Each wait gets only what is left of the deadline, so several partial reads together stay
        // within timeoutMs.
        if (!m_station.waitForReadyRead(int(deadline.remainingTime()))) return false;
        m_said += m_station.readAllStandardOutput();
    }
    m_said.remove(0, m_said.indexOf("changed\n") + 8);
    return true;
}

qsizetype RfStation::unreadAtProgramEnd() const {
    // O_NONBLOCK keeps open from waiting and O_NOCTTY keeps the pty from becoming the controlling
    // terminal; FIONREAD then counts queued bytes without reading them.
    const int fd =
        ::open(QFile::encodeName(device()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    int waiting = -1;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) waiting = -1;
    ::close(fd);
    return waiting;
}

QString RfStation::eventRecord(int profile, const QString& time, int moistureWord) {
    // Four uppercase hex digits, zero padded: 0x4000 gives "4000" and 42 gives "002A"; repeated
    // six times, it fills the third field.
    const QString word = QStringLiteral("%1").arg(moistureWord, 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("%1,%2,%3,6464646464FF,0010000523")
        .arg(profile)
        .arg(time, word.repeated(6));
}

}  // namespace tilmtest
