#pragma once

// The RF event download ("Dump Logger"): asks the station for its event
// count, requests the events one by one, paced by a 100 ms timer, and
// appends each decoded record to the readings file of its profile
// (<profile>.csv in the data folder). The first line of each profile is
// written at once, the others are gathered per profile and written in large
// pieces, the last of them when the dump ends. The wait stays on screen from
// the count request to the end of the dump, with its Cancel and how far the
// dump has come; each request has its own reply timeout. A dump cut short
// by the reply timeout or Cancel stops for good: a late reply does not start
// it again.
//
// A dump is complete (the station may then be cleared) only when the count
// was a readable whole number, every event below it was answered with a
// readable record, judged per index, and the records stored are as many
// distinct readings as the count. Replies carry no index, so a reply answers
// the request that awaits it, and nothing shows which event it holds:
// - a reply while none awaits one (a reply sent twice, a count the station
//   was not asked for) answers nothing;
// - a record equal in every field to a record already received in this dump
//   is a repeat: it answers nothing and is not stored again (it may well be
//   the late copy of an earlier reply while the reply awaited was lost). A
//   record of the same profile and time with other values is a reading of
//   its own (a corrected record) and answers its request;
// - a record cut short and run into the next reply is unreadable;
// - a reply that arrives after the dump ended takes its completeness back.
// The first two leave the dump incomplete because the station's replies are
// out of step with the requests, or its events may have changed under the
// dump. The count is taken only as the answer to "*LOAD?". A record is
// unreadable when its profile id is not 1 to 9 digits or is 0, its time is
// not ten digits, or one of its value fields is missing or holds anything
// but hexadecimal digits: it is skipped and counted, and the pacing goes on.
// A record whose time reads as 0 is the station's "no further events" and
// ends the dump.
//
// A station may hold one reading twice (it logged one radio packet twice).
// When repeats are all that kept a dump from being complete, each is asked
// again on a quiet line: first the event that brought the repeat, then the
// event that brought the record first, each request sent only after no
// reply has come for as long as a reply is waited for, and the line quiet
// again after the last. The wait stays on screen with its Cancel all along,
// and says how far it is. When both give that same record, every event was
// answered, but the dump rests on a guess: the station may hold the reading
// at both events, or answer one of them with the other's record every time
// it is asked, and the replies cannot tell which. Such a dump is not
// complete (no clear is offered), and lastDumpRestsOnRepeats() says so.
// Anything else (another record, no reply, a reply nobody asked for,
// Cancel) leaves the dump incomplete.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <utility>
#include <vector>

namespace tilm {

class CommandQueue;

// A record that came again for a later event of the dump.
struct RfRepeat {
    qint64 first = 0;  // the event (from 0) whose request brought it first
    qint64 again = 0;  // the event whose request brought it again
    qint64 profile = 0;
    QString time;  // yyMMddhhmm
    enum class Check {
        NotAsked,    // not asked again (the dump had other faults, or ended first)
        BothGaveIt,  // asked again on a quiet line, both events gave it again
        NotBoth,     // asked again: the station did not give it at both events
    };
    Check check = Check::NotAsked;
};

class RfEventDownload : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPacingMs = 100;
    // A line is quiet when no reply came for as long as a reply is waited for.
    static constexpr int kQuietMs = 4000;

    RfEventDownload(CommandQueue& queue, const QString& dataFolder, QObject* parent = nullptr);
    ~RfEventDownload() override;

    // Starts a dump: "*LOAD?" on a clean queue.
    void RequestEventCount();
    // The "LOAD?" reply: the event count.
    void StartDownload(const QStringList& items);
    // The "LOAD" reply: one event record.
    void UpdateFormLoad(const QStringList& items);
    // A record cut short, run into the reply behind it.
    void ReplyCut();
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
    // Distinct readable records received and written, each the answer to
    // its own request.
    qint64 receivedCount() const { return m_received; }
    // The station answered out of turn during the dump: a reply while no
    // request awaited one, a count other than the answer to "*LOAD?", or a
    // record it had sent already.
    bool answeredOutOfTurn() const { return m_outOfTurn || !m_repeats.isEmpty(); }
    // A record came again while no request awaited one (a reply sent
    // twice): the event (from 0) it had answered, or -1.
    qint64 unaskedCopyOf() const { return m_copyOf; }
    // Something else came while no request awaited it (a count, another
    // record).
    bool unaskedOther() const { return m_unaskedOther; }
    // The records that came again for a later event, and what asking again
    // showed.
    const QList<RfRepeat>& repeats() const { return m_repeats; }
    // Unreadable records skipped.
    qint64 skippedCount() const { return m_skipped; }
    // The last dump ended with every event received readable, and no reply
    // has come since.
    bool lastDumpComplete() const { return m_complete; }
    // The last dump had ended complete when a reply came that nothing had
    // asked for: the station was out of step after all.
    bool completenessTakenBack() const { return m_takenBack; }
    // The last dump had every event answered, but some events gave one
    // record between them, even when asked again: the station may hold
    // that reading at each, or answer one with another's record. Every
    // record received is stored; the dump is not complete.
    bool lastDumpRestsOnRepeats() const { return m_restsOnRepeats; }
    // Asking the repeats again.
    bool isRechecking() const { return m_rechecking; }
    // The last dump was ended by the user's Cancel, and that while the
    // repeats were asked again (every event had been read).
    bool lastDumpCancelled() const { return m_cancelled; }
    bool cancelledAskingAgain() const { return m_cancelledAskingAgain; }
    // Events whose request had a readable record for its answer (a repeat
    // included).
    qint64 eventsRead() const { return m_received + m_repeats.size(); }
    // The profiles whose files the last dump wrote to.
    QSet<qint64> writtenProfiles() const { return m_written; }
    // The record that answered event index (RfRecordKey), empty when none did.
    QByteArray recordAt(qint64 index) const;

    QTimer* tmrSubmit;
    // The wait for a quiet line before and after each request asked again.
    QTimer* tmrQuiet;

  signals:
    // The dump ended: complete, or not (cut short by a timeout, Cancel, the
    // station's end of events before the count, a file that could not be
    // written; or with unreadable records or count, or replies out of
    // turn).
    void finished(bool complete);

  private:
    enum class Appended { Stored, Repeat, Unreadable, WriteFailed };

    Appended AppendEventRecord(const QStringList& items);
    // Appends the gathered lines of a profile to its file and empties them;
    // false when the file could not be written.
    bool writePending(qint64 profile, QByteArray& pending);
    bool writeAllPending();
    // A reply after the dump ended: a dump that ended complete is not.
    void lateReply();
    // A reply while none was awaited; copyOf: the event whose record it
    // repeats, or -1 when it is no record the dump has.
    void outOfTurn(qint64 copyOf = -1);
    // Holds the wait up, saying which repeat is asked again.
    void holdRecheckWait();
    // Holds the wait up, saying which event is read (from 1).
    void holdReadingWait(qint64 event);
    // The request that awaited its reply has it.
    void answered();
    // The awaited event's request had a reply that is no readable record.
    void unreadableAnswer();
    // Every event below the count had its reply: asks the repeats again
    // when they are all that is missing, else ends the dump.
    void allRequested();
    // The steps of asking a repeat again: the line went quiet; the reply
    // to the request asked again.
    void lineQuiet();
    void recheckAnswer(const QByteArray& record);
    void requestEvent(qint64 index);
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
    bool m_takenBack = false;
    bool m_restsOnRepeats = false;
    bool m_cancelled = false;
    bool m_cancelledAskingAgain = false;
    qint64 m_copyOf = -1;
    bool m_unaskedOther = false;
    qint64 m_count = 0;
    qint64 m_index = 0;      // the next event to request
    qint64 m_requested = 0;  // the event whose request awaits its reply
    // Per event requested: the record that answered it (empty: none).
    std::vector<QByteArray> m_answers;
    qint64 m_received = 0;
    qint64 m_skipped = 0;
    QSet<qint64> m_written;
    // The records received in this dump, and the event each answered first.
    QHash<QByteArray, qint64> m_seen;
    QList<RfRepeat> m_repeats;
    // Asking the repeats again: the repeat being asked, and its step (0: the
    // event that brought it again, 1: the event that brought it first).
    bool m_rechecking = false;
    qsizetype m_recheck = 0;
    int m_recheckStep = 0;
    bool m_recheckAsked = false;  // a request of the repeat being checked went out
    static constexpr qsizetype kPendingBytes = 64 * 1024;
    QHash<qint64, QByteArray> m_pending;  // lines not yet in their file
    QByteArray m_record;
};

// A record as the dump compares records: its five fields, the profile id as
// a number; every field must be equal for two records to be one. Empty when
// the record is unreadable (or is the station's end mark).
QByteArray RfRecordKey(const QStringList& items);

// A message for the user: its text, and a long list it points to (shown on
// demand), empty when the text says all.
struct RfMessage {
    QString text;
    QString details;
};
// The message for a dump that is not complete.
RfMessage DownloadIncompleteText(const RfEventDownload& download);
// The message for a dump the user cancelled: how far it came, and that what
// it received is in the list.
RfMessage DownloadCancelledText(const RfEventDownload& download);
// The message for a dump that rests on records some events gave between
// them (lastDumpRestsOnRepeats); empty text when it does not.
RfMessage RestsOnRepeatsText(const RfEventDownload& download);
// What the busy window says while event n (from 1) of count is read.
QString ReadingEventsStepText(qint64 n, qint64 count);
// What the busy window says while repeat n (from 1) of count is asked again.
QString RecheckStepText(qsizetype n, qsizetype count);
// What the question before Clear Logger adds after a dump that rested on
// repeats: the readings, and what a clear may delete; many readings are
// counted in the text and listed in the details.
RfMessage ClearAfterRepeatsNote(const QList<RfRepeat>& repeats);

// The events (from 0) as the user counts them (from 1): "2", "2 and 4",
// "2, 4 and 5".
QString EventListText(const QList<qint64>& events);

// The count of a "LOAD?" reply: a whole number in plain digits, or -1.
qint64 RfEventCount(const QStringList& items);

// A clear after an import belongs to the station and the moment of its dump.
// Just before it the station is asked again who it is, its first and last
// event, and, last, how many events it holds: it is cleared only when it is
// the station that was dumped (its logger id) and holds exactly the events
// that were dumped (the count, and the first and last record: a full station
// that dropped its oldest event to log a new one keeps its count), so no
// reading that came in since is lost. The clear follows the count's answer
// at once: a reading logged after the last event's answer raises the count.
struct RfDumpMark {
    QString loggerId;  // as the station gave it when the dump began
    qint64 count = 0;  // the events dumped
    QByteArray first;  // the records of the first and last event (RfRecordKey)
    QByteArray last;
};
enum class RfClearCheck { Same, Unanswered, OtherLogger, NewReadings, OtherEvents, OutOfStep };
// What the station gives now: loggerId, its logger id (empty without a
// reply); count, its count (-1 without a readable one); first and last, its
// first and last record (empty without a readable one); outOfStep, a reply
// came that is not the answer to the question it followed (a late copy of
// an earlier reply, one nobody asked for, a record cut short), so the others
// may answer other questions.
struct RfStationNow {
    QString loggerId;
    qint64 count = -1;
    QByteArray first;
    QByteArray last;
    bool outOfStep = false;
};
RfClearCheck CheckBeforeClear(const RfDumpMark& dumped, const RfStationNow& now);
// What the user is told when the check refuses the clear.
QString ClearRefusedText(RfClearCheck check, const RfDumpMark& dumped, const RfStationNow& now);

}  // namespace tilm
