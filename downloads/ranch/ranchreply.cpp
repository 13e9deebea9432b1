#include "ranchreply.h"

#include <cstring>

namespace tilm {

namespace {

// The prompt in n bytes at p: a memchr for its first character, then a
// look at the two after it.
bool FindPrompt(const char* p, qsizetype n) {
    const char* end = p + n;
    while (p + kRanchPrompt.size() <= end) {
        p = static_cast<const char*>(std::memchr(p, kRanchPrompt[0], size_t(end - p)));
        if (!p || p + kRanchPrompt.size() > end) return false;
        if (p[1] == kRanchPrompt[1] && p[2] == kRanchPrompt[2]) return true;
        ++p;
    }
    return false;
}

}  // namespace

bool RanchReplyBuffer::append(QByteArrayView chunk) {
    if (chunk.isEmpty()) return m_prompt;
    // Room grows by doubling, so a long reply is copied a bounded number of times.
    if (m_text.capacity() - m_text.size() < chunk.size())
        m_text.reserve(std::max(2 * m_text.capacity(), m_text.size() + chunk.size()) + 64);
    if (!m_prompt) {
        // The new text and the two characters before it: a prompt split
        // over two chunks is found, and no text is searched twice.
        const qsizetype from = std::max<qsizetype>(0, m_text.size() - (kRanchPrompt.size() - 1));
        m_text.append(chunk.data(), chunk.size());
        m_prompt = FindPrompt(m_text.constData() + from, m_text.size() - from);
    } else {
        m_text.append(chunk.data(), chunk.size());
    }
    return m_prompt;
}

bool RanchReplyBuffer::endsWithPrompt() const {
    qsizetype i = m_text.size();
    for (qsizetype k = kRanchPrompt.size(); k-- > 0;) {
        while (i > 0 && (m_text[i - 1] == '\r' || m_text[i - 1] == '\n')) --i;
        if (i == 0 || m_text[i - 1] != kRanchPrompt[k]) return false;
        --i;
    }
    return true;
}

bool RanchReplyBuffer::isBlank() const {
    for (char c : m_text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

QByteArray RanchReplyBuffer::take() {
    m_prompt = false;
    return std::exchange(m_text, QByteArray());
}

void RanchReplyBuffer::clear() {
    m_text.clear();
    m_prompt = false;
}

namespace {

// The text after label up to the end of its line, trimmed and cut.
std::optional<QString> ValueAfter(const QByteArray& upper, QByteArrayView label, int length) {
    const qsizetype at = upper.indexOf(label);
    if (at < 0) return std::nullopt;
    qsizetype end = at + label.size();
    while (end < upper.size() && upper[end] != '\r' && upper[end] != '\n') ++end;
    const QByteArray value =
        upper.mid(at + label.size(), end - at - label.size()).trimmed().left(length).trimmed();
    return QString::fromLatin1(value);
}

}  // namespace

RanchReplyInfo ParseRanchReply(QByteArrayView reply) {
    const QByteArray upper = reply.toByteArray().toUpper();
    RanchReplyInfo info;
    info.dateTime = ValueAfter(upper, "TIME IS:", 20);
    info.unitId = ValueAfter(upper, "RSUID:", 4);
    info.battery = ValueAfter(upper, "BATTERY:", 7);
    info.passwordRequest = upper.contains("PASSWORD:");
    info.prompt = upper.contains(kRanchPrompt);
    return info;
}

RanchLogin::Step RanchLogin::onReply(const RanchReplyInfo& reply) {
    if (reply.passwordRequest) {
        if (++m_attempts > 3) {
            m_attempts = 0;
            return Step::Failed;
        }
        return Step::SendPassword;
    }
    if (reply.prompt) m_attempts = 0;  // a login succeeded or was not needed
    return Step::None;
}

QByteArray RanchCommandLine(const QString& command, bool withoutArguments,
                            const QString& argument) {
    QByteArray line = command.toLatin1();
    if (!withoutArguments) line += ',' + argument.toLatin1();
    line += "\r\n";
    return line;
}

QString RanchPasswordText(const QString& password) {
    QString text = password;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

QByteArray MaskedPasswordLine(const QByteArray& line, const QString& password) {
    const QByteArray secret = RanchPasswordText(password).toLatin1();
    if (secret.isEmpty()) return line;
    QByteArray masked = line;
    masked.replace(secret, QByteArray(secret.size(), '*'));
    return masked;
}

}  // namespace tilm
