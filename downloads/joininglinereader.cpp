/*
 * Wraps a LineReader and joins consecutive lines until the text has at least m_minFields
 * comma-separated fields, rebuilding records split across lines. Blank lines are skipped, and
 * overlong input is passed on as an overlong line. m_pending collects the pieces, while m_joined
 * holds a returned joined text, which stays valid until the next call.
 */
#include "joininglinereader.h"

namespace tilm {

namespace {
bool isBlank(QByteArrayView text) {
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}
}  // namespace

JoiningLineReader::JoiningLineReader(QIODevice& device, int minFields, qsizetype maxLine,
                                     char end)
    : m_reader(device, maxLine, end), m_minFields(minFields), m_maxLine(maxLine) {}

int JoiningLineReader::fieldCount(QByteArrayView text) {
    return int(text.count(',')) + 1;
}

bool JoiningLineReader::next(LineReader::Line& line) {
    // With one field or fewer every line qualifies, so lines pass straight through.
    if (m_minFields <= 1) return m_reader.next(line);
    LineReader::Line l;
    while (m_reader.next(l)) {
        if (l.overlong) {
            m_pending.clear();
            line = l;
            return true;
        }
        if (isBlank(l.text)) continue;
        if (m_pending.isEmpty()) {
            if (fieldCount(l.text) >= m_minFields) {
                line = l;
                return true;
            }
            m_pending = l.text.toByteArray();
            continue;
        }
        // Pieces are joined with nothing between them: "a,b," then "c,d" give "a,b,c,d", four
        // fields.
        m_pending.append(l.text);
        // A joined text longer than maxLine is dropped and reported as overlong with empty text.
        if (m_pending.size() > m_maxLine) {
            m_pending.clear();
            line = {QByteArrayView(), l.terminated, true};
            return true;
        }
        if (fieldCount(m_pending) >= m_minFields) {
            m_joined.swap(m_pending);
            m_pending.clear();
            line = {QByteArrayView(m_joined), l.terminated, false};
            return true;
        }
    }
    // Pieces left at the end of input without enough fields are dropped.
    m_pending.clear();
    return false;
}

}  // namespace tilm
