/*
 * Reads a device in kChunk pieces through fill() and returns each line from next(). A line that
 * fits inside the buffer is returned as a view straight into it; a line that spans chunks, holds
 * CRs or exceeds the limit is copied into m_line instead. CRs are dropped anywhere in a line. Text
 * beyond maxLine is skipped up to the next end character and the line is flagged overlong. A
 * returned view is usable only until the following next() call, which clears m_line and may refill
 * the buffer.
 */
#include "linereader.h"

#include <algorithm>
#include <cstring>

namespace tilm {

LineReader::LineReader(QIODevice& device, qsizetype maxLine, char end)
    : m_device(device), m_maxLine(maxLine), m_terminator(end) {
    m_buffer.resize(kChunk);
}

bool LineReader::fill() {
    if (m_eof) return false;
    const qint64 n = m_device.read(m_buffer.data(), m_buffer.size());
    if (n < 0) m_error = true;
    if (n <= 0) {
        m_eof = true;
        return false;
    }
    m_pos = 0;
    m_end = n;
    return true;
}

bool LineReader::next(Line& line) {
    m_line.clear();
    bool overlong = false;
    bool any = false;
    auto append = [&](const char* p, qsizetype n) {
        // Copies without CRs, up to the limit, a run between CRs at a time.
        const char* const end = p + n;
        while (p < end && !overlong) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
            const qsizetype run = (cr ? cr : end) - p;
            const qsizetype room = m_maxLine - m_line.size();
            m_line.append(p, std::min(run, room));
            // Once a line is overlong, copying stops, and the outer loop still consumes later
            // chunks of that line without keeping them. With maxLine 4, "ab\rcdef\n" gives "abcd",
            // flagged overlong.
            overlong = run > room;
            p = cr ? cr + 1 : end;
        }
    };
    for (;;) {
        if (m_pos >= m_end && !fill()) {
            if (!any) return false;
            line = {QByteArrayView(m_line), false, overlong};
            return true;
        }
        any = true;
        const char* start = m_buffer.constData() + m_pos;
        const qsizetype avail = m_end - m_pos;
        const char* lf = static_cast<const char*>(std::memchr(start, m_terminator, size_t(avail)));
        const qsizetype n = lf ? lf - start : avail;
        m_pos += lf ? n + 1 : n;
        // The common case: a whole line inside the buffer, CRs only at its end.
        if (lf && m_line.isEmpty() && !overlong) {
            qsizetype len = n;
            while (len > 0 && start[len - 1] == '\r') --len;
            if (len <= m_maxLine && (len <= 0 || !std::memchr(start, '\r', size_t(len)))) {
                line = {QByteArrayView(start, len), true, false};
                return true;
            }
        }
        append(start, n);
        if (lf) {
            line = {QByteArrayView(m_line), true, overlong};
            return true;
        }
    }
}

}  // namespace tilm
