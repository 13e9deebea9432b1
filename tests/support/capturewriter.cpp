/*
 * Lets a test play recorded bytes into the program as if they arrived on a port: the constructor
 * points TILMARVEX_COMM<port> at the pair's program end and opens the peer end, and play() hands
 * the chunks to next(), which keeps one timer pending at a time and writes each chunk when its
 * timer fires.
 */
#include "capturewriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QTimer>

namespace tilmtest {

CaptureWriter::CaptureWriter(int port) : m_pair(std::make_unique<SocatPair>()), m_port(port) {
    if (!m_pair->ok()) return;
    qputenv(("TILMARVEX_COMM" + QByteArray::number(port)).constData(),
            m_pair->programEnd().toLocal8Bit());
    m_fd = ::open(m_pair->peerEnd().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
}

CaptureWriter::~CaptureWriter() {
    if (m_fd >= 0) ::close(m_fd);
    qunsetenv(("TILMARVEX_COMM" + QByteArray::number(m_port)).constData());
}

void CaptureWriter::play(QList<Chunk> chunks) {
    m_chunks = std::move(chunks);
    next();
}

void CaptureWriter::next() {
    if (m_chunks.isEmpty()) return;
    m_pending = true;
    // The pause counts from the previous write, so pauses of 100 and 50 put the writes near 100 ms
    // and 150 ms after play().
    QTimer::singleShot(m_chunks.first().pauseMs, Qt::PreciseTimer, [this] {
        const QByteArray bytes = m_chunks.takeFirst().bytes;
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + sent, bytes.size() - sent);
            // A failed write drops the rest of this chunk, but later chunks are still sent.
            if (n <= 0) {
                m_failed = true;
                break;
            }
            sent += n;
        }
        m_pending = false;
        next();
    });
}

}  // namespace tilmtest
