#pragma once

// The command queue of the serial loggers driven by commands (the RF base
// station, the Ranch Systems console): one command outstanding at a time;
// the next goes out as soon as a received chunk completes a reply, and every
// complete reply is parsed just before that. What differs between loggers
// (the line a command becomes, what ends a reply, the parser) is a
// LoggerProtocol; how the wait is shown (a busy window, a progress frame)
// is a ReplyWait.
//
// Everything is event-driven on the user-interface thread: SendCommands
// sends the first command and returns; batchFinished() tells when the batch
// has ended (the queue ran empty after a reply, the reply timeout ran out,
// or the user cancelled).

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
    virtual bool EndsReply(const QString& buffer) const = 0;
    // The buffer holds a complete reply somewhere: the next command goes out.
    virtual bool HoldsReply(const QString& buffer) const = 0;
    // Parses the complete replies in the (upper-cased) buffer and removes
    // what it consumed.
    virtual void ParseReplies(QString& buffer) = 0;
    // True: every received chunk restarts the reply timeout; false: only a
    // chunk that completes a reply.
    virtual bool ResetTimeoutOnEveryChunk() const { return false; }
    // Hooks: a chunk arrived (after the wait was stopped when it ended a
    // reply); a complete reply is about to move the queue on; a command is
    // about to be written.
    virtual void ChunkReceived(const QString& text) { Q_UNUSED(text); }
    virtual void ReplyCompleted() {}
    virtual void CommandSending(const LoggerCommand& command, const QByteArray& line) {
        Q_UNUSED(command);
        Q_UNUSED(line);
    }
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
};

class CommandQueue : public QObject {
    Q_OBJECT
  public:
    // protocol and wait must outlive the queue.
    CommandQueue(LoggerProtocol& protocol, ReplyWait& wait, QObject* parent = nullptr);

    // The link commands go to; its received text comes to ReceiveData.
    void setLink(SerialLink* link);
    SerialLink* link() const { return m_link; }

    // The user cancelled (or the wait was unloaded); cleared by AddCommand,
    // SendCommands and by a new wait.
    bool StopNow() const { return m_stopNow; }
    void setStopNow(bool stop) { m_stopNow = stop; }

    void ClearCommandQueue();
    void AddCommand(const QString& command, bool withoutArguments = true,
                    const QString& arguments = QString());
    // Puts a command at the head of the queue (a password asked for).
    void InsertCommandFirst(const QString& command, bool withoutArguments = true,
                            const QString& arguments = QString());
    // Starts the batch: parses what the buffer holds and sends the first
    // command. With an empty queue the batch ends at once.
    void SendCommands();
    // Parses the buffer and sends the next queued command, if any.
    void SendNextCommand();
    // A received chunk.
    void ReceiveData(const QString& text);

    // The wait's reply timeout ran out / the user pressed Cancel: the
    // queue is emptied and the batch ends (Cancel also sets StopNow).
    void TimedOut();
    void Cancel();

    bool isEmpty() const { return m_queue.empty(); }
    int pendingCount() const { return int(m_queue.size()); }
    // A batch is running (a command went out and the batch has not ended).
    bool isBusy() const { return m_busy; }
    // Characters received that no parse has consumed yet.
    QString replyBuffer() const { return m_buffer; }

  signals:
    void commandSent(const QByteArray& line);
    // The batch ended: the queue ran empty, the timeout ran out or Cancel.
    void batchFinished();

  private:
    void RemoveFirstCommand();
    void ParseReplyBuffer();
    void finishIfIdle();
    void finish();

    LoggerProtocol& m_protocol;
    ReplyWait& m_wait;
    SerialLink* m_link = nullptr;
    QMetaObject::Connection m_linkConnection;
    std::deque<LoggerCommand> m_queue;
    QString m_buffer;
    bool m_stopNow = false;
    bool m_busy = false;
};

// ","-separated items of text that are not blank after trimming, untrimmed,
// in order.
QStringList SplitNonEmpty(const QString& text);

}  // namespace tilm
