#include "seasonholder.h"

namespace tilmtest {

SeasonHolder::~SeasonHolder() {
    if (m_process.state() != QProcess::NotRunning) kill();
}

bool SeasonHolder::hold(Mode mode, const QString& path, const QString& sql) {
    static const char* const names[] = {"read", "exclusive", "write"};
    QStringList args{QString::fromLatin1(names[int(mode)]), path};
    if (mode == Mode::Write) args << sql;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(SEASON_HOLDER), args);
    if (!m_process.waitForStarted(30000)) return false;
    QByteArray said;
    while (!said.contains('\n')) {
        if (!m_process.waitForReadyRead(60000)) return false;
        said += m_process.readAllStandardOutput();
    }
    return said == "holding\n";
}

void SeasonHolder::release() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.write("\n");
    m_process.closeWriteChannel();
    m_process.waitForFinished(30000);
}

void SeasonHolder::kill() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished(30000);
}

}  // namespace tilmtest
