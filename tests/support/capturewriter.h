#pragma once

// A mobile logger pushing its memory: writes chunks to the far end of a
// socat pair, each after its own pause, from the event loop (no sleeping).
// Port port ("Comm N", through TILMARVEX_COMM<N>) reaches the near end.

#include <QByteArray>
#include <QList>
#include <memory>

#include "socatpair.h"

namespace tilmtest {

class CaptureWriter {
  public:
    struct Chunk {
        int pauseMs;  // after the previous chunk (or after play())
        QByteArray bytes;
    };

    explicit CaptureWriter(int port = 1);
    ~CaptureWriter();
    bool ok() const { return m_fd >= 0; }

    // Starts writing; done() is true once the last chunk is written.
    void play(QList<Chunk> chunks);
    bool done() const { return m_chunks.isEmpty() && !m_pending; }
    bool failed() const { return m_failed; }

  private:
    void next();

    std::unique_ptr<SocatPair> m_pair;
    int m_port;
    int m_fd = -1;
    QList<Chunk> m_chunks;
    bool m_pending = false;
    bool m_failed = false;
};

}  // namespace tilmtest
