#pragma once

// Captures that end their records with CR, LF or "*" in any mix: every run
// of these break characters reads as one line end (CR LF), and the text
// always ends with a line end, so a last record without one still counts.

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace tilm {

// Reads another device through the filter. The source must be open for
// reading; the filter does not own it.
class LineBreakFilterDevice : public QIODevice {
  public:
    explicit LineBreakFilterDevice(QIODevice& source);
    bool isSequential() const override { return true; }
    bool atEnd() const override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QIODevice& m_source;
    QByteArray m_in;
    QByteArray m_out;  // filtered bytes not handed out yet
    qsizetype m_outPos = 0;
    bool m_inRun = false;
    bool m_finished = false;
};

// Writes the filtered copy of source to target (replaced when it exists).
// Returns false when the source cannot be read or the target written.
bool FilterLineBreaks(const QString& source, const QString& target);

}  // namespace tilm
