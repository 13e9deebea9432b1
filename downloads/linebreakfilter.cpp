/*
 * Turns a capture whose records end in any mix of CR, LF and "*" into text with one CR LF per run
 * of those characters. The text can be streamed through LineBreakFilterDevice or written to a file
 * by FilterLineBreaks. On each refill the device reads one chunk from its source, filters it into
 * m_out and hands that out across read calls. m_inRun carries over between chunks, so a run split
 * across two reads still yields a single line end.
 */
#include "linebreakfilter.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

#include "linereader.h"

namespace tilm {

LineBreakFilterDevice::LineBreakFilterDevice(QIODevice& source) : m_source(source) {
    open(QIODevice::ReadOnly);
}

bool LineBreakFilterDevice::atEnd() const {
    return m_finished && m_outPos >= m_out.size() && QIODevice::atEnd();
}

qint64 LineBreakFilterDevice::readData(char* data, qint64 maxSize) {
    // The loop is needed because a chunk made only of break characters that continue an earlier
    // run produces no output, so another chunk must be read.
    while (m_outPos >= m_out.size()) {
        if (m_finished) return 0;
        m_out.clear();
        m_outPos = 0;
        m_in.resize(LineReader::kChunk);
        const qint64 n = m_source.read(m_in.data(), m_in.size());
        if (n < 0) return -1;
        if (n == 0) {
            m_finished = true;
            m_out.append("\r\n");  // the copy always ends with a line end
            break;
        }
        m_out.reserve(n + 2);
        const char* p = m_in.constData();
        for (qint64 i = 0; i < n; ++i) {
            const char c = p[i];
            if (c == '\r' || c == '\n' || c == '*') {
                if (!m_inRun) m_out.append("\r\n");
                m_inRun = true;
            } else {
                m_inRun = false;
                m_out.append(c);
            }
        }
    }
    const qint64 n = std::min<qint64>(maxSize, m_out.size() - m_outPos);
    memcpy(data, m_out.constData() + m_outPos, size_t(n));
    m_outPos += n;
    return n;
}

bool FilterLineBreaks(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    LineBreakFilterDevice filter(in);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk(LineReader::kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = filter.read(chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (out.write(chunk.constData(), n) != n) return false;
    }
    if (in.error() != QFileDevice::NoError) return false;
    // QSaveFile replaces the target only on commit, so every early return above leaves an existing
    // target as it was.
    return out.commit();
}

}  // namespace tilm
