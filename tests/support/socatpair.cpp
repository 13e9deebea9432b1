/*
 * Starts socat with two raw, echo-free ptys linked under the temporary folder, and treats the pair
 * as made once socat logs its transfer loop and both links exist. The destructor asks socat to
 * terminate and kills it after three seconds.
 */
#include "socatpair.h"

#include <QFileInfo>

namespace tilmtest {

SocatPair::SocatPair() {
    const QString a = QStringLiteral("pty,raw,echo=0,link=") + programEnd();
    const QString b = QStringLiteral("pty,raw,echo=0,link=") + peerEnd();
    m_socat.setProcessChannelMode(QProcess::SeparateChannels);
    // The -d -d log goes to standard error, so the waits must wake on that channel.
    m_socat.setReadChannel(QProcess::StandardError);
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), a, b});
    if (!m_socat.waitForStarted(30000)) return;
    // socat reports on standard error when both ends are ready.
    QByteArray log;
    while (!log.contains("starting data transfer loop")) {
        if (!m_socat.waitForReadyRead(30000)) return;
        log += m_socat.readAllStandardError();
    }
    m_ok = QFileInfo::exists(programEnd()) && QFileInfo::exists(peerEnd());
}

QString SocatPair::programEnd() const {
    // For a folder named Ab12 this gives Ab12/program-Ab12.
    return m_dir.path() + QStringLiteral("/program-") + QFileInfo(m_dir.path()).fileName();
}

QString SocatPair::peerEnd() const {
    return m_dir.path() + QStringLiteral("/peer-") + QFileInfo(m_dir.path()).fileName();
}

SocatPair::~SocatPair() {
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000)) m_socat.kill();
        m_socat.waitForFinished(3000);
    }
}

}  // namespace tilmtest
