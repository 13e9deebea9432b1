#pragma once

// Reads lines like LineReader and joins a line of too few comma-separated
// fields directly with the next one, so that a record the logger broke at a
// field boundary is read whole. Blank lines are skipped; an unfinished
// record at the end of the file is not returned.

#include <QByteArray>

#include "linereader.h"

namespace tilm {

class JoiningLineReader {
  public:
    // minFields 0 or 1: no joining, every line as LineReader gives it.
    JoiningLineReader(QIODevice& device, int minFields,
                      qsizetype maxLine = LineReader::kDefaultMaxLine, char end = '\n');

    bool next(LineReader::Line& line);
    bool error() const { return m_reader.error(); }

    // The number of comma-separated fields of a text.
    static int fieldCount(QByteArrayView text);

  private:
    LineReader m_reader;
    int m_minFields;
    qsizetype m_maxLine;
    QByteArray m_pending;
    QByteArray m_joined;
};

}  // namespace tilm
