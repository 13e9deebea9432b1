#pragma once

// The command queue of the serial loggers driven by commands (the RF base
// station, the Ranch Systems console): one command outstanding at a time;
// the next goes out as soon as a received chunk completes a reply, and every
// complete reply is parsed just before that. What differs between loggers
// (the line a command becomes, what ends a reply, the parser) is a
// LoggerProtocol; how the wait is shown (a busy window, a progress frame)
// is a ReplyWait.
//
// The queue keeps the received bytes as they came; a protocol turns them
// into text only where a reply is complete.
//
// Everything is event-driven on the user-interface thread: SendCommands
// sends the first command and returns; batchFinished() tells when the batch
// has ended (the queue ran empty after a reply, the reply timeout ran out,
// or the user cancelled).

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>

namespace tilm {

class SerialLink;

// One queued request.
struct LoggerCommand {
    QString command;               // e.g. "*VER?"
    bool withoutArguments = true;  // a query without arguments
    QString arguments;             // empty when withoutArguments
};

// What a logger's protocol adds to the queue.
class LoggerProtocol {
  public:
    virtual ~LoggerProtocol();
    // The bytes one command becomes on the wire.
    virtual QByteArray CommandLine(const LoggerCommand& command) const = 0;
    // The command as the wait shows it (and a log may write it).
    virtual QString ShownCommand(const LoggerCommand& command) const = 0;
    // The buffer ends with a complete reply: the wait stops.
    virtual bool EndsReply(QByteArrayView buffer) const = 0;
    // The buffer holds a complete reply somewhere: the next command goes out.
    // The bytes from newFrom on arrived since the last call; what came
    // before held no complete reply.
    virtual bool HoldsReply(QByteArrayView buffer, qsizetype newFrom) const = 0;
    // Parses the complete replies in the buffer (letters in any case) and
    // removes what it consumed.
    virtual void ParseReplies(QByteArray& buffer) = 0;
    // True: every received chunk restarts the reply timeout; false: only a
    // chunk that completes a reply.
    virtual bool ResetTimeoutOnEveryChunk() const { return false; }
    // Hooks: a chunk arrived (after the wait was stopped when it ended a
    // reply); a complete reply is about to move the queue on (reply: what
    // arrived since the last command went out); a command is about to be
    // written.
    virtual void ChunkReceived(QByteArrayView bytes) { Q_UNUSED(bytes); }
    virtual void ReplyCompleted(QByteArrayView reply) { Q_UNUSED(reply); }
    virtual void CommandSending(const LoggerCommand& command, const QByteArray& line) {
        Q_UNUSED(command);
        Q_UNUSED(line);
    }
    // A batch is about to send its first command, the replies left in the
    // buffer parsed: the protocol may put a command before the batch, or
    // hold it back (TakeQueuedCommands) until the logger has what it waits
    // for.
    virtual void CommandSetStarting() {}
    // True: a reply that comes after its command's reply timeout ran out,
    // or after its command was given up (Cancel, a new set started clean),
    // is no answer: it is dropped unparsed, and the next command set waits
    // for it (or for a quiet line) so it cannot pass for that set's answer.
    // False: a late reply stays in the buffer and is parsed with the next.
    virtual bool DropsLateReplies() const { return false; }
};

// How a wait for a reply is shown; it owns the reply timeout, whose expiry
// calls CommandQueue::TimedOut, and its Cancel, which calls
// CommandQueue::Cancel.
class ReplyWait {
  public:
    virtual ~ReplyWait();
    // The wait is shown.
    virtual bool IsWaiting() const = 0;
    // Shows the wait: elapsed time from zero, the timeout starts.
    virtual void BeginWait() = 0;
    // Shows the command being sent.
    virtual void ShowCommand(const QString& text) = 0;
    // Stops its timers and hides it.
    virtual void StopWait() = 0;
    // The reply timeout counts anew (also while hidden).
    virtual void ResetTimeout() = 0;
    // The reply timeout stops; the wait stays as it is.
    virtual void StopTimeout() {}
    // Shows what the wait is for and how far it is (empty: nothing).
    virtual void ShowStep(const QString& text) { Q_UNUSED(text); }
    // A command went out while the wait stays up: its elapsed time counts
    // from that command, as when a wait is shown for each command.
    virtual void RestartElapsed() {}
    // True: the wait stays shown from one command of a batch to the next,
    // and ends with the reply that leaves nothing to send (a window the
    // window system would otherwise take down and put up again for each
    // command); false: each complete reply ends it, and the next command
    // shows it again.
    virtual bool StaysUpBetweenCommands() const { return false; }
};

class CommandQueue : public QObject {
    Q_OBJECT
  public:
    // protocol and wait must outlive the queue.
    CommandQueue(LoggerProtocol& protocol, ReplyWait& wait, QObject* parent = nullptr);

    // The link commands go to; the bytes it receives come to ReceiveData.
    void setLink(SerialLink* link);
    SerialLink* link() const { return m_link; }

    // The user cancelled (or the wait was unloaded); cleared by AddCommand,
    // SendCommands and by a new wait.
    bool StopNow() const { return m_stopNow; }
    void setStopNow(bool stop) { m_stopNow = stop; }

    // Empties the queue. With a protocol that drops late replies, a command
    // that awaits its reply then is given up: its reply is owed, as after a
    // timeout (see TimedOut).
    void ClearCommandQueue();
    // With a protocol that drops late replies: a reply is owed on the line
    // (a command given up awaits it, or one is owed already).
    bool owesReply() const {
        return m_protocol.DropsLateReplies() && (m_lateOwed || m_awaitingReply);
    }
    // The line is left (another port, or closed): what it owes stays with
    // it, not with the next line.
    void ForgetOwedReply();
    // A reply is owed on the line from before this queue knew it (a request
    // given up on the port by a window closed since): it is dropped when it
    // comes, and the next command set waits for it or for a quiet line.
    void OweReply();
    void AddCommand(const QString& command, bool withoutArguments = true,
                    const QString& arguments = QString());
    // Puts a command at the head of the queue (a password asked for).
    void InsertCommandFirst(const QString& command, bool withoutArguments = true,
                            const QString& arguments = QString());
    // Empties the queue and gives what it held, in order (commands held
    // back until something the logger asked for is known).
    std::deque<LoggerCommand> TakeQueuedCommands();
    // Starts the batch: parses what the buffer holds and sends the first
    // command. With an empty queue the batch ends at once.
    void SendCommands();
    // Parses the buffer and sends the next queued command, if any.
    void SendNextCommand();
    // A received chunk.
    void ReceiveData(QByteArrayView bytes);

    // The wait's reply timeout ran out / the user pressed Cancel: the
    // queue is emptied and the batch ends (Cancel also sets StopNow).
    //
    // With a protocol that drops late replies, a timeout or a Cancel that
    // finds a command awaiting its reply leaves that reply owed: the bytes that
    // arrive from then on are kept apart and never parsed, and the complete
    // reply among them is dropped, which ends the debt (what follows it is
    // received as usual). A command set started while a reply is owed
    // waits, its wait shown and its Cancel working, until the owed reply
    // has come and been dropped, or until the line stayed quiet for one
    // more reply timeout (the wait's timeout running out then ends the debt
    // and sends the set).
    void TimedOut();
    void Cancel();
    // The caller awaits no further reply (nothing is queued): the wait
    // stops and the batch ends, whatever stray bytes came after the last
    // reply. It also ends a held wait.
    void EndWait();
    // The caller waits with no command out (a quiet line before it asks
    // again) and keeps the wait shown with step (what it is doing and how
    // far): the batch goes on, Cancel ends it, and the reply timeout runs
    // only while a command it sends awaits its reply. A reply that comes is
    // parsed and keeps the wait up; EndWait, the timeout or Cancel end the
    // hold. Called again, it shows the next step. Each command sent while
    // held has its own reply timeout and elapsed time.
    void HoldWait(const QString& step);
    bool isHolding() const { return m_holding; }
    // While held, a command awaits its reply until the caller takes one as
    // its answer (a reply of another kind, or one nobody asked for, answers
    // nothing): its reply timeout runs until then, whatever else comes.
    void ReplyTaken();

    // How the last batch ended: its queue ran empty, a command went without
    // its reply until the timeout ran out, or the user cancelled. A timeout
    // that runs out after every command had its reply (stray bytes kept the
    // wait up) ends the batch as run empty.
    enum class BatchEnd { RanEmpty, NoReply, Cancelled };
    BatchEnd lastBatchEnd() const { return m_lastEnd; }

    bool isEmpty() const { return m_queue.empty(); }
    int pendingCount() const { return int(m_queue.size()); }
    // A batch is running (a command went out and the batch has not ended).
    bool isBusy() const { return m_busy; }
    // Characters received that no parse has consumed yet.
    QString replyBuffer() const { return QString::fromLatin1(m_buffer); }
    // What arrived since the last command went out (all of it before any).
    QByteArrayView currentReply() const {
        return QByteArrayView(m_buffer).sliced(std::min(m_replyFrom, m_buffer.size()));
    }

  signals:
    void commandSent(const QByteArray& line);
    // The batch ended: the queue ran empty, the timeout ran out or Cancel.
    void batchFinished();

  private:
    void RemoveFirstCommand();
    void ParseReplyBuffer();
    // The command that awaits its reply is given up: with a protocol that
    // drops late replies, its reply is owed.
    void OweAwaitedReply();
    // Received bytes while a late reply is owed: keeps them apart until the
    // late reply is complete, drops it and gives how many of bytes it took.
    qsizetype TakeLateReply(QByteArrayView bytes);
    // The command set held back for the owed reply goes out.
    void SendHeldSet();
    void finishIfIdle();
    void finish(BatchEnd how = BatchEnd::RanEmpty);

    LoggerProtocol& m_protocol;
    ReplyWait& m_wait;
    SerialLink* m_link = nullptr;
    QMetaObject::Connection m_linkConnection;
    std::deque<LoggerCommand> m_queue;
    QByteArray m_buffer;
    qsizetype m_replyFrom = 0;  // where the reply to the last command begins
    bool m_stopNow = false;
    bool m_busy = false;
    bool m_awaitingReply = false;   // a command went out and no reply has completed since
    bool m_holding = false;         // the caller holds the wait up (HoldWait)
    bool m_setStarting = false;     // SendCommands: the next send begins a batch
    bool m_lateOwed = false;        // a command's timeout ran out before its reply came
    bool m_setHeldForLate = false;  // a command set waits for the owed reply or a quiet line
    QByteArray m_late;              // what arrived of the owed reply
    quint64 m_commandsSent = 0;
    BatchEnd m_lastEnd = BatchEnd::RanEmpty;
};

// ","-separated items of text that are not blank after trimming, untrimmed,
// in order.
QStringList SplitNonEmpty(const QString& text);

}  // namespace tilm
