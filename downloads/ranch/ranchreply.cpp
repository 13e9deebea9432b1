#include "ranchreply.h"

namespace tilm {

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
