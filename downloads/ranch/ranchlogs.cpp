/*
 * Keeps run-wide lists of sent and refused unit passwords, masks secrets in received bytes however
 * the stream is chunked, and writes three owner-only append logs. Every password is passed through
 * RanchPasswordText and then Latin-1 before it is stored or compared, so each form matches.
 * RanchLogs sends received chunks through its SecretMasker, which may hold a tail back. close
 * flushes that tail as a mask into the all log before the files close. A password is masked only
 * from the call to maskPassword on.
 */
#include "ranchlogs.h"

#include "ranchreply.h"

namespace tilm {

namespace {
QList<QByteArray> g_runPasswords;
QList<QByteArray> g_refusedPasswords;
}  // namespace

void RememberRanchPassword(const QString& password) {
    const QByteArray text = RanchPasswordText(password).toLatin1();
    // An empty password is ignored, and a duplicate is kept once.
    if (!text.isEmpty() && !g_runPasswords.contains(text)) g_runPasswords.append(text);
}

const QList<QByteArray>& RanchRunPasswords() {
    return g_runPasswords;
}

void RefuseRanchPassword(const QString& password) {
    const QByteArray text = RanchPasswordText(password).toLatin1();
    if (!text.isEmpty() && !g_refusedPasswords.contains(text)) g_refusedPasswords.append(text);
}

void TypedRanchPassword(const QString& password) {
    g_refusedPasswords.removeAll(RanchPasswordText(password).toLatin1());
}

bool RanchPasswordRefused(const QString& password) {
    const QByteArray text = RanchPasswordText(password).toLatin1();
    return !text.isEmpty() && g_refusedPasswords.contains(text);
}

void ForgetRefusedRanchPasswords() {
    g_refusedPasswords.clear();
}

void SecretMasker::add(const QByteArray& secret) {
    if (secret.isEmpty() || m_secrets.contains(secret)) return;
    // Longest first: a secret that begins another never leaves its tail.
    auto at = m_secrets.begin();
    while (at != m_secrets.end() && at->size() >= secret.size()) ++at;
    m_secrets.insert(at, secret);
}

QByteArray SecretMasker::apply(QByteArrayView chunk) {
    // Bytes held from the previous chunk go first, so a secret split across two chunks still
    // matches.
    const QByteArray text = m_held + chunk.toByteArray();
    m_held.clear();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QByteArrayView rest = QByteArrayView(text).sliced(i);
        bool masked = false, maybe = false;
        for (const QByteArray& secret : std::as_const(m_secrets)) {
            // A longer secret that the chunk ends inside goes first.
            if (!maybe && rest.startsWith(secret)) {
                out += kSecretMask;
                i += secret.size();
                masked = true;
                break;
            }
            // The chunk ends inside what may be this secret.
            maybe = maybe || QByteArrayView(secret).startsWith(rest);
        }
        if (masked) continue;
        if (maybe) {
            // Everything from i to the end is held. It is shorter than the secret it may begin.
            m_held = rest.toByteArray();
            break;
        }
        // A byte that begins no secret passes through.
        out += text[i++];
    }
    return out;
}

QByteArray SecretMasker::flush() {
    // Any held prefix becomes a whole mask, whether or not the stream would have finished the
    // secret.
    if (m_held.isEmpty()) return {};
    m_held.clear();
    return kSecretMask.toByteArray();
}

bool RanchLogs::open(const QString& folder) {
    close();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const std::pair<QFile*, const char*> files[] = {{&m_all, "LogfileCommAll.txt"},
                                                    {&m_comm, "LogfileComm.txt"},
                                                    {&m_messages, "LogfileMessages.txt"}};
    for (auto [file, name] : files) {
        file->setFileName(folder + QLatin1Char('/') + QLatin1String(name));
        // If any open or permission change fails, close shuts the files already opened.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append) ||
            !file->setPermissions(ownerOnly)) {
            close();
            return false;
        }
    }
    return true;
}

void RanchLogs::close() {
    // The flush must come before the files close, or the held tail would be lost.
    const QByteArray held = m_received.flush();
    if (!held.isEmpty()) append(m_all, held);
    m_all.close();
    m_comm.close();
    m_messages.close();
}

void RanchLogs::append(QFile& file, const QByteArray& text) {
    // Does nothing while logging is off.
    if (!file.isOpen()) return;
    file.write(text);
    // Each text becomes its own line, and each received chunk too.
    file.write("\r\n");
    file.flush();
}

void RanchLogs::AppendC(const QByteArray& text) {
    append(m_comm, text);
}
void RanchLogs::AppendA(const QByteArray& text) {
    append(m_all, text);
}
void RanchLogs::AppendM(const QByteArray& text) {
    append(m_messages, text);
}

void RanchLogs::AppendReceived(QByteArrayView chunk) {
    if (!isOpen()) return;
    const QByteArray shown = m_received.apply(chunk);
    if (!shown.isEmpty()) append(m_all, shown);
}

void RanchLogs::maskPassword(const QString& password) {
    m_received.add(RanchPasswordText(password).toLatin1());
}

}  // namespace tilm
