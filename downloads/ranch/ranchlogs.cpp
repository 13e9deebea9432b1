#include "ranchlogs.h"

#include "ranchreply.h"

namespace tilm {

void EchoMasker::arm(const QByteArray& secret) {
    m_secret = secret;
    m_matched = 0;
}

QByteArray EchoMasker::apply(QByteArrayView chunk) {
    QByteArray out = chunk.toByteArray();
    for (qsizetype i = 0; i < out.size() && armed(); ++i) {
        if (out[i] == m_secret[m_matched]) {
            out[i] = '*';
            if (++m_matched == m_secret.size()) m_secret.clear();
        } else {
            m_secret.clear();  // no echo (or a different one): stop looking
        }
    }
    return out;
}

bool RanchLogs::open(const QString& folder) {
    close();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const std::pair<QFile*, const char*> files[] = {{&m_all, "LogfileCommAll.txt"},
                                                    {&m_comm, "LogfileComm.txt"},
                                                    {&m_messages, "LogfileMessages.txt"}};
    for (auto [file, name] : files) {
        file->setFileName(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append) ||
            !file->setPermissions(ownerOnly)) {
            close();
            return false;
        }
    }
    return true;
}

void RanchLogs::close() {
    m_all.close();
    m_comm.close();
    m_messages.close();
    m_echo.arm({});
}

void RanchLogs::append(QFile& file, const QByteArray& text) {
    if (!file.isOpen()) return;
    file.write(text);
    file.write("\r\n");
    file.flush();
}

void RanchLogs::AppendC(const QByteArray& text) { append(m_comm, text); }
void RanchLogs::AppendA(const QByteArray& text) { append(m_all, text); }
void RanchLogs::AppendM(const QByteArray& text) { append(m_messages, text); }

void RanchLogs::AppendReceived(QByteArrayView chunk) {
    if (!isOpen()) return;
    append(m_all, m_echo.apply(chunk));
}

void RanchLogs::passwordSent(const QString& password) {
    m_echo.arm(RanchPasswordText(password).toLatin1());
}

}  // namespace tilm
