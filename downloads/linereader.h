#pragma once

// Reads a text file line by line through a fixed buffer: a line ends at LF
// (or at another end character a record format uses), every CR is dropped. Memory stays bounded whatever the file's size: a line
// longer than the limit is cut and flagged.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

namespace tilm {

class LineReader {
  public:
    static constexpr qsizetype kChunk = 64 * 1024;
    static constexpr qsizetype kDefaultMaxLine = 64 * 1024;

    explicit LineReader(QIODevice& device, qsizetype maxLine = kDefaultMaxLine, char end = '\n');

    struct Line {
        QByteArrayView text;      // without LF and CRs; valid until the next call
        bool terminated = false;  // false for a last line without LF
        bool overlong = false;    // the line was longer than the limit and was cut
    };
    // The next line (without its end character); false at the end of the file. A read error ends the
    // file too: error() tells.
    bool next(Line& line);
    bool error() const { return m_error; }

  private:
    bool fill();

    QIODevice& m_device;
    qsizetype m_maxLine;
    char m_terminator;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    QByteArray m_line;  // a line that spans chunks or holds CRs
    bool m_eof = false;
    bool m_error = false;
};

}  // namespace tilm
