/*
 * Runs one batch of readings files through ReadingsImport, each file on a worker std::thread while
 * the window's thread spins a local event loop, so the window keeps painting. The worker only adds
 * the byte counts it reports to an atomic counter. A 50 ms timer on the window's thread drains
 * that counter into the progress bar. Messages the worker raises are queued and shown on the
 * window's thread once that file's thread is joined. run comes first, then the window's closing
 * messages (ShowBatchEnd), then finish.
 */
#include "importbatchrunner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <limits>
#include <thread>
#include <utility>

#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"

namespace tilm {

// The new value is clamped at the maximum, and the bar repaints at once only when its whole
// percent changes. With a range of 0 to 1000, going from 5 to 9 stays at 0 % and does not repaint,
// while going from 5 to 10 reaches 1 % and does.
void AdvanceProgressBar(QProgressBar* bar, qint64 n) {
    const int before = bar->value();
    const qint64 value = qint64(before) + n;
    bar->setValue(int(std::min<qint64>(value, bar->maximum())));
    // A zero range, as for an empty file, counts as 0 %. This avoids a division by zero and never
    // forces a repaint.
    const int range = bar->maximum() - bar->minimum();
    auto percent = [&](int v) {
        return range > 0 ? int(qint64(v - bar->minimum()) * 100 / range) : 0;
    };
    if (bar->isVisible() && percent(before) != percent(bar->value())) bar->repaint();
}

ImportBatchRunner::ImportBatchRunner(QWidget* window)
    : QObject(window),
      m_window(window),
      m_pgb(new QProgressBar(window)),
      m_lblFilecnt(new QLabel(window)) {
    m_lblFilecnt->setObjectName(QStringLiteral("lblFilecnt"));
    m_pgb->setObjectName(QStringLiteral("pgb"));
    m_pgb->setTextVisible(false);
    m_pgb->hide();
}

BatchOutcome ImportBatchRunner::run(const ImportMember& member, const QList<BatchFile>& files,
                                    const QString& title) {
    BatchOutcome outcome;
    if (!IsDatabaseConnectionOpen()) {
        ShowUserMessage(MessageIcon::Critical, title, LoadText(1785));
        return outcome;
    }
    // Opening can throw DbError; its message is shown under title and the outcome stays ran ==
    // false.
    SqliteDb connection;
    try {
        connection.open(ActiveDatabasePath());
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, title, e.message());
        return outcome;
    }
    ReadingsImport batch(connection, member);
    // The worker calls progress from its own thread, so the bytes are summed atomically and taken
    // by the window's thread.
    std::atomic<qint64> pending{0};
    batch.progress = [&pending](qint64 n) { pending += n; };
    // The worker never waits for the user: its messages (at most the
    // file-error box of its file) are shown as soon as its file ends.
    QList<UserMessage> messages;
    QThread* ui = m_window->thread();
    // Messages raised on the window's thread are shown at once, and those raised by the worker
    // wait in messages. The window's thread reads messages only after join, so the two threads
    // never touch it at the same time.
    batch.showMessage = [ui, &messages](MessageIcon icon, const QString& t, const QString& text) {
        if (QThread::currentThread() == ui)
            ShowUserMessage(icon, t, text);
        else
            messages.append({icon, t, text});
    };
    // When the batch cannot begin, the window was never disabled and the outcome says ran ==
    // false.
    if (!batch.beginBatch()) return outcome;

    m_running = true;
    m_pgb->show();
    m_window->setEnabled(false);
    // exchange(0) takes and clears the counter in one step, so bytes reported between two polls
    // are counted once.
    auto take = [&] {
        const qint64 n = pending.exchange(0);
        if (n > 0) AdvanceProgressBar(m_pgb, n);
    };
    QTimer poll;
    poll.setInterval(50);
    // Connected with m_window as context, so take runs on the window's thread, which owns the bar.
    QObject::connect(&poll, &QTimer::timeout, m_window, take);
    const int total = int(files.size());
    for (int n = 1; n <= total; ++n) {
        const BatchFile file = files.at(n - 1);
        m_lblFilecnt->setText(QStringLiteral("File %1 of %2").arg(n).arg(total));
        m_lblFilecnt->repaint();
        // The range is the file's size in bytes, clamped to int's maximum; progress past that
        // clamp stays at the end of the bar.
        m_pgb->setRange(
            0, int(std::min<qint64>(QFileInfo(file.path).size(), std::numeric_limits<int>::max())));
        m_pgb->setValue(0);
        // Zeroed so nothing left from the previous file moves the new file's bar.
        pending = 0;
        QEventLoop loop;
        // file is copied into the thread, while batch and loop are shared by reference. quit is
        // posted as a queued call, so a worker that ends before loop.exec() starts still has its
        // quit waiting in the loop's queue.
        std::thread worker([&batch, &loop, file] {
            batch.ImportReadingsFile(file.path, file.profileId);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        poll.start();
        loop.exec();
        worker.join();
        poll.stop();
        // Takes the bytes reported after the last poll, so the bar ends where the worker left it.
        take();
        // std::exchange empties the queue, so each message is shown once, after its own file.
        for (const UserMessage& m : std::exchange(messages, {}))
            ShowUserMessage(m.icon, m.title, m.text);
    }
    connection.close();
    m_window->setEnabled(true);
    m_running = false;
    outcome.ran = true;
    outcome.batchError = batch.batchError();
    outcome.counts = batch.countsText();
    outcome.notes = batch.notesText();
    return outcome;
}

void ImportBatchRunner::finish() {
    m_pgb->hide();
    m_lblFilecnt->clear();
}

void ShowBatchEnd(const BatchOutcome& outcome, const QString& unreadableText,
                  const QString& extraText) {
    if (outcome.batchError)
        ShowUserMessage(MessageIcon::Information, QStringLiteral("Errors in file!"),
                        unreadableText);
    ShowUserMessage(MessageIcon::Information, QStringLiteral("Import finished"),
                    QStringLiteral("Finished with import!") + outcome.counts + extraText +
                        outcome.notes);
}

}  // namespace tilm
