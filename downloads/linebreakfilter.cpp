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
    while (m_outPos >= m_out.size()) {
        if (m_finished) return 0;
        m_out.resize(0);  // keeps the buffer
        m_outPos = 0;
        m_in.resize(LineReader::kChunk);
        const qint64 n = m_source.read(m_in.data(), m_in.size());
        if (n < 0) return -1;
        if (n == 0) {
            m_finished = true;
            m_out.append("\r\n");  // the copy always ends with a line end
            break;
        }
        // A break run becomes CR LF: at most two bytes out per byte in.
        m_out.resize(2 * n + 2);
        char* out = m_out.data();
        const char* p = m_in.constData();
        const char* const end = p + n;
        while (p < end) {
            const char* start = p;
            while (p < end && *p != '\r' && *p != '\n' && *p != '*') ++p;
            if (p > start) {
                memcpy(out, start, size_t(p - start));
                out += p - start;
                m_inRun = false;
            }
            if (p == end) break;
            if (!m_inRun) {
                *out++ = '\r';
                *out++ = '\n';
            }
            m_inRun = true;
            ++p;
        }
        m_out.resize(out - m_out.constData());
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
    return out.commit();
}

}  // namespace tilm
