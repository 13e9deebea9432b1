/*
 * Drives the season_holder helper through QProcess: hold() passes the mode name, path and SQL,
 * then blocks until the first output line, which must be "holding". Output after that line is kept
 * in m_said for committed(). release() sends a line and closes standard input, while kill() and
 * the destructor stop the process outright.
 */
#include "seasonholder.h"

namespace tilmtest {

SeasonHolder::~SeasonHolder() {
    if (m_process.state() != QProcess::NotRunning) kill();
}

bool SeasonHolder::hold(Mode mode, const QString& path, const QString& sql, bool untilTold) {
    // Indexed by int(mode), so the order must match the Mode enum.
    static const char* const names[] = {"read", "exclusive", "write", "commit", "wal"};
    QStringList args{QString::fromLatin1(names[int(mode)]), path};
    if (mode == Mode::Write || mode == Mode::Commit || mode == Mode::Wal) args << sql;
    // wait is passed only for Commit, and untilTold is ignored in every other mode.
    m_untilTold = mode == Mode::Commit && untilTold;
    if (m_untilTold) args << QStringLiteral("wait");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(SEASON_HOLDER), args);
    if (!m_process.waitForStarted(30000)) return false;
    QByteArray said;
    while (!said.contains('\n')) {
        if (!m_process.waitForReadyRead(60000)) return false;
        said += m_process.readAllStandardOutput();
    }
    // What it said after that (a commit that came at once) is kept.
    const qsizetype end = said.indexOf('\n') + 1;
    m_said = said.mid(end);
    return said.left(end) == "holding\n";
}

bool SeasonHolder::committed() {
    if (m_untilTold && m_process.state() != QProcess::NotRunning) {
        m_process.write("\n");
        // Closing the channel also ends input, so the helper's read returns either way.
        m_process.closeWriteChannel();
    }
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(60000))
        return false;
    m_said += m_process.readAllStandardOutput();
    // Needs a normal exit, code 0 and exactly "committed\n" after "holding".
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0 &&
           m_said == "committed\n";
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
