#pragma once

// Runs one batch of the readings import for a download window: the files one
// after the other on a worker thread with a connection of its own, so that
// the window keeps painting; the window stays disabled and shows the file
// counter and the progress bar meanwhile. The file-error boxes appear as each
// file ends; the batch's closing messages are the window's.

#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include "readingsimport.h"

namespace tilm {

struct BatchFile {
    QString path;
    QString profileId;  // not used by members whose lines name their profile
};

struct BatchOutcome {
    bool ran = false;         // false: the batch could not start (a message was shown)
    bool batchError = false;  // some line was not readable
    QString counts;           // the engine's summary: its counts
    QString notes;            // and its notes (may be empty)
};

// Moves a progress bar by n, never past its maximum, repainting it only when
// it visibly moves.
void AdvanceProgressBar(QProgressBar* bar, qint64 n);

// A window's batches, shown with a progress bar and a file counter of the
// window's (made here, hidden and empty, for the window to place). A child
// of the window.
class ImportBatchRunner : public QObject {
  public:
    explicit ImportBatchRunner(QWidget* window);

    QProgressBar* progressBar() const { return m_pgb; }
    QLabel* fileCounter() const { return m_lblFilecnt; }

    // A batch runs: the window refuses to close meanwhile.
    bool running() const { return m_running; }

    // Imports files with member; title heads the messages of a batch that
    // cannot start.
    BatchOutcome run(const ImportMember& member, const QList<BatchFile>& files,
                     const QString& title);

    // Once the batch's closing messages are shown: hides the progress bar
    // and clears the file counter.
    void finish();

  private:
    QWidget* m_window;
    QProgressBar* m_pgb;
    QLabel* m_lblFilecnt;
    bool m_running = false;
};

// The window's closing messages of a batch: the box about unreadable lines,
// then "Finished with import!" followed by the counts, extra text and the
// notes.
void ShowBatchEnd(const BatchOutcome& outcome, const QString& unreadableText,
                  const QString& extraText = QString());

}  // namespace tilm
