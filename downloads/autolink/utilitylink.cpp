/*
 * Carries texts between the program and a utility over a local socket, each in a frame of kind,
 * length and zero-terminated UTF-8. EncodeUtilityFrame builds outgoing frames. UtilityFrameReader
 * buffers incoming bytes and yields whole frames, counting and skipping bad ones. UtilityLink
 * queues texts in m_pending and connects to an endpoint named after the utility's title inside a
 * private runtime folder. It checks the peer's user before flushing, retries on a single-shot
 * timer up to a time limit, and reads replies only once verified. sendFinal is a blocking last
 * message, after which the link is closed.
 */
#include "utilitylink.h"

#include <QDir>
#include <QtEndian>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mlstrings.h"

namespace tilm {

namespace {

constexpr qsizetype kHeader = 8;
// The length field counts the closing zero, so the largest accepted length is 254 text bytes plus
// one, 255.
constexpr quint32 kBufferSize = kUtilityTextMax + 1;
// A frame claiming more than this is not worth skipping: the stream is broken.
constexpr quint32 kSkipLimit = 1 << 20;

// These retry timings are shared by every link; SetRetryTimings changes them for all links at
// once.
int g_retryInterval = 250;
int g_retryLimit = 30000;

// mkdir accepts a folder that already exists. lstat then requires a real directory (not a link)
// owned by this user with no group or other permission bits; any failure returns false.
bool PrivateFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString EndpointName(const QString& title) {
    QString name;
    // Non-ASCII letters and all punctuation and blanks become "_", so a title "Ab c-1" gives the
    // name "Ab_c_1".
    for (QChar c : title) name += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
    return name;
}

}  // namespace

QByteArray EncodeUtilityFrame(quint32 kind, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // A text over 254 bytes, or one holding a zero byte, would break the length or the terminator,
    // so it is refused with an empty array.
    if (bytes.size() > kUtilityTextMax || bytes.contains('\0')) return {};
    QByteArray frame(kHeader, '\0');
    qToLittleEndian<quint32>(kind, frame.data());
    // The length covers the text and its closing zero. "Stop:1" gives the kind, then 7, then six
    // bytes and a zero: 15 bytes in all.
    qToLittleEndian<quint32>(quint32(bytes.size() + 1), frame.data() + 4);
    frame += bytes;
    frame += '\0';
    return frame;
}

void UtilityFrameReader::feed(QByteArrayView bytes) {
    if (m_broken) return;
    // Bytes still owed to an over-long frame are thrown away first; only what follows them is
    // buffered.
    if (m_skip > 0) {
        const qint64 n = std::min<qint64>(m_skip, bytes.size());
        m_skip -= n;
        bytes = bytes.sliced(n);
    }
    // A buffer that is fully consumed is reset before appending, so frames already read do not
    // pile up.
    if (m_pos > 0 && m_pos == m_bytes.size()) {
        m_bytes.clear();
        m_pos = 0;
    }
    m_bytes.append(bytes);
}

std::optional<UtilityFrame> UtilityFrameReader::next() {
    // Loops while a whole header is buffered and nothing is left to skip. Each dropped frame
    // continues on to the next one.
    while (!m_broken && m_skip == 0 && m_bytes.size() - m_pos >= kHeader) {
        const char* head = m_bytes.constData() + m_pos;
        const quint32 kind = qFromLittleEndian<quint32>(head);
        const quint32 length = qFromLittleEndian<quint32>(head + 4);
        // An over-long frame is counted and skipped: its buffered body bytes are passed over now,
        // and the rest through m_skip in later feed calls. For length 300 with 100 body bytes
        // buffered, m_skip becomes 200. Beyond kSkipLimit the reader stops for good.
        if (length > kBufferSize) {
            ++m_dropped;
            if (length > kSkipLimit) {
                m_broken = true;
                return std::nullopt;
            }
            const qint64 have = m_bytes.size() - m_pos - kHeader;
            const qint64 n = std::min<qint64>(have, length);
            m_pos += kHeader + n;
            m_skip = length - n;
            continue;
        }
        // An incomplete body waits for more bytes, and m_pos stays on its header.
        if (m_bytes.size() - m_pos - kHeader < qsizetype(length)) return std::nullopt;
        const QByteArrayView body(head + kHeader, length);
        m_pos += kHeader + length;
        const qsizetype zero = body.indexOf('\0');
        // The text ends at the first zero byte; any bytes after it within the length are ignored.
        if (length == 0 || zero < 0) {  // not closed by its zero byte
            ++m_dropped;
            continue;
        }
        const QByteArrayView text = body.first(zero);
        QString decoded = QString::fromUtf8(text);
        // If a round trip through QString changes the bytes, the text was not valid UTF-8, and it
        // is dropped rather than shown altered.
        if (decoded.toUtf8() != text) {  // not UTF-8
            ++m_dropped;
            continue;
        }
        return UtilityFrame{kind, decoded};
    }
    if (m_pos == m_bytes.size()) {
        m_bytes.clear();
        m_pos = 0;
    }
    return std::nullopt;
}

QString UtilityLinkFolder() {
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    // Without a usable runtime folder, a per-user folder under the temporary folder is used, and
    // that folder must itself be private.
    if (base.isEmpty() || !QDir(QString::fromLocal8Bit(base)).exists()) {
        base = QDir::tempPath().toLocal8Bit() + "/tilmarvex-" + QByteArray::number(::getuid());
        if (!PrivateFolder(base)) return {};
    }
    const QByteArray folder = base + "/tilmarvex";
    // The tilmarvex folder under either base must pass the same private-folder check.
    return PrivateFolder(folder) ? QString::fromLocal8Bit(folder) : QString();
}

QString UtilityEndpoint(const QString& title) {
    const QString folder = UtilityLinkFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + EndpointName(title);
}

bool PeerIsSameUser(qintptr socketDescriptor) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the peer process's credentials; if the call fails, the peer counts as a
    // different user.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

void UtilityLink::SetRetryTimings(int intervalMs, int limitMs) {
    g_retryInterval = intervalMs;
    g_retryLimit = limitMs;
}

UtilityLink::UtilityLink(quint32 kind, const QString& title, QObject* parent)
    : QObject(parent), m_kind(kind), m_title(title) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &UtilityLink::tryConnect);
    connect(&m_socket, &QLocalSocket::connected, this, &UtilityLink::onConnected);
    connect(&m_socket, &QLocalSocket::readyRead, this, &UtilityLink::onReadyRead);
    // A failed connect while texts wait, with no retry armed, aborts the socket and schedules
    // tryConnect after one interval. With nothing pending, no retry happens.
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this] {
        if (m_socket.state() != QLocalSocket::ConnectedState && !m_pending.isEmpty() &&
            !m_retry.isActive()) {
            m_socket.abort();
            m_retry.start(g_retryInterval);
        }
    });
    // After a disconnect the peer must be verified again before anything is flushed or read.
    connect(&m_socket, &QLocalSocket::disconnected, this, [this] { m_verified = false; });
}

UtilityLink::~UtilityLink() { m_socket.abort(); }

bool UtilityLink::isConnected() const {
    return m_verified && m_socket.state() == QLocalSocket::ConnectedState;
}

void UtilityLink::send(const QString& text) {
    // The text is encoded here only to check that it fits; it is encoded again when flushed.
    if (EncodeUtilityFrame(m_kind, text).isEmpty()) {
        emit failed(LoadText(1600).arg(text.left(40)));
        return;
    }
    m_pending.append(text);
    if (isConnected()) {
        flush();
    } else if (m_socket.state() == QLocalSocket::UnconnectedState && !m_retry.isActive()) {
        m_waited = 0;
        tryConnect();
    }
}

void UtilityLink::tryConnect() {
    if (m_socket.state() != QLocalSocket::UnconnectedState) return;
    // m_waited grows by one interval per attempt. With 250 and 30000, at most 121 attempts run;
    // then the queue is dropped and the number of lost texts is reported.
    if (m_waited > g_retryLimit) {
        const int lost = m_pending.size();
        m_pending.clear();
        emit failed(LoadText(1601).arg(lost));
        return;
    }
    m_waited += g_retryInterval;
    const QString endpoint = UtilityEndpoint(m_title);
    // Without a private folder there is no endpoint, so the queue is dropped at once rather than
    // retried.
    if (endpoint.isEmpty()) {
        m_pending.clear();
        emit failed(LoadText(1602));
        return;
    }
    m_socket.connectToServer(endpoint);
}

void UtilityLink::onConnected() {
    // The server must run as this user before any queued text is written; otherwise the socket and
    // the queue are both dropped.
    if (!PeerIsSameUser(m_socket.socketDescriptor())) {
        m_socket.abort();
        m_pending.clear();
        emit failed(LoadText(1603));
        return;
    }
    m_verified = true;
    flush();
}

void UtilityLink::flush() {
    // Texts go out in the order they were queued; each one already passed the size check in
    // send().
    for (const QString& text : std::as_const(m_pending)) m_socket.write(EncodeUtilityFrame(m_kind, text));
    m_pending.clear();
    m_socket.flush();
}

void UtilityLink::onReadyRead() {
    // Incoming bytes are left unread until the peer has been verified.
    if (!m_verified) return;
    m_reader.feed(m_socket.readAll());
    while (auto frame = m_reader.next()) emit received(frame->kind, frame->text);
    // A broken reader cannot find the next frame again, so the connection is closed.
    if (m_reader.broken()) m_socket.abort();
}

void UtilityLink::sendFinal(const QString& text) {
    // The retry is stopped so that no later tryConnect reopens the link.
    m_retry.stop();
    if (!isConnected()) {
        m_socket.abort();
        const QString endpoint = UtilityEndpoint(m_title);
        if (endpoint.isEmpty()) return;
        m_socket.connectToServer(endpoint);
        // Blocks for at most 500 ms to connect and, below, at most 500 ms to write.
        if (!m_socket.waitForConnected(500) || !PeerIsSameUser(m_socket.socketDescriptor())) {
            m_socket.abort();
            return;  // nobody listens: the text goes nowhere
        }
        m_verified = true;
    }
    // Texts still queued are discarded; only this final text goes out.
    m_pending.clear();
    m_socket.write(EncodeUtilityFrame(m_kind, text));
    m_socket.waitForBytesWritten(500);
    m_socket.disconnectFromServer();
    m_verified = false;
}

}  // namespace tilm
