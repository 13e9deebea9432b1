#pragma once

// The RF event download ("Dump Logger"): asks the station for its event
// count, requests the events one by one, paced by a 100 ms timer, and
// appends each decoded record to the readings file of its profile
// (<profile>.csv in the data folder). The first line of each profile is
// written at once, the others are gathered per profile and written in large
// pieces, the last of them when the dump ends. A dump
// cut short by the reply timeout or Cancel stops for good: a late reply does
// not start it again.
//
// A dump is complete (the station may then be cleared) only when the count
// was a readable whole number and every event below it was answered with a
// readable record, judged per index: a reply answers the request that awaits
// it. A reply while none awaits one (a reply sent twice, a count the station
// was not asked for) answers nothing, and leaves the dump incomplete: the
// station's replies are out of step with the requests, or its events may
// have changed under the dump. The count is taken only as the answer to
// "*LOAD?". A record is unreadable when its profile id is not
// 1 to 9 digits or is 0, its time is not ten digits, or one of its value
// fields is missing or holds anything but hexadecimal digits: it is skipped
// and counted, and the pacing goes on. A record whose time reads as 0 is the
// station's "no further events" and ends the dump.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

namespace tilm {

class CommandQueue;

class RfEventDownload : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPacingMs = 100;

    RfEventDownload(CommandQueue& queue, const QString& dataFolder, QObject* parent = nullptr);
    ~RfEventDownload() override;

    // Starts a dump: "*LOAD?" on a clean queue.
    void RequestEventCount();
    // The "LOAD?" reply: the event count.
    void StartDownload(const QStringList& items);
    // The "LOAD" reply: one event record.
    void UpdateFormLoad(const QStringList& items);
    // The pacing timer's tick: requests the next event, or ends the dump
    // when every event below the count was requested.
    void tmrSubmit_Timer();

    // The command queue's batch ended (its owner calls this first of all
    // its batch-end work): a batch that ends with a request unanswered
    // (timeout, Cancel) cuts the dump short. True when it did so.
    bool BatchFinished();

    bool isRunning() const { return m_downloading; }
    // The count reply was a readable whole number.
    bool countKnown() const { return m_countKnown; }
    qint64 eventCount() const { return m_count; }
    // Events whose request was answered with a readable record.
    qint64 receivedCount() const { return m_received; }
    // The station answered out of turn during the dump: a reply while no
    // request awaited one, or a count other than the answer to "*LOAD?".
    bool answeredOutOfTurn() const { return m_outOfTurn; }
    // Unreadable records skipped.
    qint64 skippedCount() const { return m_skipped; }
    // The last dump ended with every event received readable.
    bool lastDumpComplete() const { return m_complete; }
    // The profiles whose files the last dump wrote to.
    QSet<qint64> writtenProfiles() const { return m_written; }

    QTimer* tmrSubmit;

  signals:
    // The dump ended: complete, or not (cut short by a timeout, Cancel, the
    // station's end of events before the count, a file that could not be
    // written; or with unreadable records or count, or replies out of
    // turn).
    void finished(bool complete);

  private:
    enum class Appended { Stored, Unreadable, WriteFailed };

    Appended AppendEventRecord(const QStringList& items);
    // Appends the gathered lines of a profile to its file and empties them;
    // false when the file could not be written.
    bool writePending(qint64 profile, QByteArray& pending);
    bool writeAllPending();
    // Ends the dump; complete when nothing went missing or unread.
    void end(bool cutShort);

    CommandQueue& m_queue;
    QString m_dataFolder;
    // The request that is out without its reply.
    enum class Awaiting { Nothing, Count, Event };
    bool m_downloading = false;
    Awaiting m_awaiting = Awaiting::Nothing;
    bool m_countKnown = false;
    bool m_outOfTurn = false;
    bool m_complete = false;
    qint64 m_count = 0;
    qint64 m_index = 0;      // the next event to request
    qint64 m_requested = 0;  // the event whose request awaits its reply
    // Per event requested: answered with a readable record.
    std::vector<bool> m_answered;
    qint64 m_received = 0;
    qint64 m_skipped = 0;
    QSet<qint64> m_written;
    static constexpr qsizetype kPendingBytes = 64 * 1024;
    QHash<qint64, QByteArray> m_pending;  // lines not yet in their file
    QByteArray m_record;
};

// The message for a dump that is not complete.
QString DownloadIncompleteText(const RfEventDownload& download);

}  // namespace tilm
