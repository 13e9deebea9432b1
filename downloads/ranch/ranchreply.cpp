#include "ranchreply.h"

#include <cstring>

namespace tilm {

namespace {

// The bytes before end spell label (in capitals) in any letter case.
bool LabelEndsAt(QByteArrayView text, qsizetype end, QByteArrayView label) {
    if (end < label.size()) return false;
    const char* at = text.data() + end - label.size();
    for (qsizetype i = 0; i < label.size(); ++i) {
        char c = at[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != label[i]) return false;
    }
    return true;
}

// The text from from up to the end of its line, trimmed, cut and in capitals.
QString ValueFrom(QByteArrayView text, qsizetype from, int length) {
    qsizetype end = from;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const QByteArray value =
        text.sliced(from, end - from).toByteArray().trimmed().left(length).trimmed().toUpper();
    return QString::fromLatin1(value);
}

// Longer than any unit id.
constexpr int kMaxWholeUnitId = 64;

}  // namespace

qsizetype FindRanchPrompt(QByteArrayView text, qsizetype from) {
    // The prompt's ">" is rare in a reply (a data dump has none): it is
    // searched for, then the two characters before it are checked.
    const char* data = text.data();
    for (qsizetype at = std::max<qsizetype>(from, 0) + 2; at < text.size();) {
        const void* hit = std::memchr(data + at, '>', size_t(text.size() - at));
        if (!hit) return -1;
        const qsizetype end = static_cast<const char*>(hit) - data;
        if (data[end - 1] == '/' && data[end - 2] == ':') return end - 2;
        at = end + 1;
    }
    return -1;
}

RanchReplyInfo ParseRanchReply(QByteArrayView reply) {
    RanchReplyInfo info;
    struct Label {
        QByteArrayView text;
        int length;
        std::optional<QString>* value;
    } labels[] = {{"TIME IS:", 20, &info.dateTime},
                  {"RSUID:", 4, &info.unitId},
                  {"BATTERY:", 7, &info.battery}};
    // Every label and the prompt hold a ":": one pass over the colons finds
    // the first of each (a data dump is a long reply).
    const char* data = reply.data();
    for (qsizetype at = 0; at < reply.size();) {
        const void* hit = std::memchr(data + at, ':', size_t(reply.size() - at));
        if (!hit) break;
        const qsizetype colon = static_cast<const char*>(hit) - data;
        // Every label ends in S, D or Y (in either case) before its ":".
        const char before = colon > 0 ? char(data[colon - 1] & ~0x20) : 0;
        if (before == 'S' || before == 'D' || before == 'Y') {
            for (Label& l : labels)
                if (!*l.value && LabelEndsAt(reply, colon + 1, l.text)) {
                    *l.value = ValueFrom(reply, colon + 1, l.length);
                    // The id as the unit gave it, for telling units apart.
                    if (l.value == &info.unitId)
                        info.wholeUnitId =
                            ValueFrom(reply, colon + 1, kMaxWholeUnitId)
                                .section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
                }
            if (!info.passwordRequest && LabelEndsAt(reply, colon + 1, "PASSWORD:"))
                info.passwordRequest = true;
        }
        if (!info.prompt && colon + 2 < reply.size() && data[colon + 1] == '/' &&
            data[colon + 2] == '>')
            info.prompt = true;
        at = colon + 1;
    }
    return info;
}

RanchLogin::Step RanchLogin::onReply(const RanchReplyInfo& reply, Answered answered) {
    if (reply.passwordRequest) {
        // The unit asks (again): a password sent before was not taken.
        m_unconfirmed = false;
        if (++m_attempts > 3) {
            m_attempts = 0;
            return Step::Failed;
        }
        return Step::SendPassword;
    }
    if (m_unconfirmed) {
        // Only a unit that is logged in answers a read with its label.
        if (reply.dateTime || reply.battery || reply.unitId) {
            m_unconfirmed = false;
            m_attempts = 0;
            return Step::LoggedIn;
        }
        if (answered == Answered::Read && reply.prompt) {
            m_unconfirmed = false;
            m_failedAfter = m_attempts;
            m_attempts = 0;
            return Step::NotLoggedIn;
        }
        return Step::None;
    }
    if (reply.prompt) m_attempts = 0;  // a login succeeded or was not needed
    return Step::None;
}

void RanchLogin::onStandingRequest() {
    if (m_attempts == 0) m_attempts = 1;
}

bool IsRanchRead(const QString& command) {
    return command == QLatin1String("date") || command == QLatin1String("batt") ||
           command == QLatin1String("config rsuid");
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
    masked.replace(secret, kSecretMask.toByteArray());
    return masked;
}

}  // namespace tilm
