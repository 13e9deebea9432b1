#include "commandqueue.h"

#include <cstring>
#include <utility>

#include "seriallink.h"

namespace tilm {

LoggerProtocol::~LoggerProtocol() = default;
ReplyWait::~ReplyWait() = default;

CommandQueue::CommandQueue(LoggerProtocol& protocol, ReplyWait& wait, QObject* parent)
    : QObject(parent), m_protocol(protocol), m_wait(wait) {}

void CommandQueue::setLink(SerialLink* link) {
    if (m_linkConnection) disconnect(m_linkConnection);
    m_link = link;
    if (link)
        m_linkConnection = connect(link, &SerialLink::received, this,
                                   [this](const QByteArray& bytes) { ReceiveData(bytes); });
}

void CommandQueue::ClearCommandQueue() {
    m_queue.clear();
}

void CommandQueue::AddCommand(const QString& command, bool withoutArguments,
                              const QString& arguments) {
    m_stopNow = false;
    m_queue.push_back({command, withoutArguments, withoutArguments ? QString() : arguments});
}

void CommandQueue::InsertCommandFirst(const QString& command, bool withoutArguments,
                                      const QString& arguments) {
    m_queue.push_front({command, withoutArguments, withoutArguments ? QString() : arguments});
}

std::deque<LoggerCommand> CommandQueue::TakeQueuedCommands() {
    std::deque<LoggerCommand> taken;
    taken.swap(m_queue);
    return taken;
}

void CommandQueue::SendCommands() {
    m_stopNow = false;
    m_busy = true;
    m_setStarting = true;
    SendNextCommand();
    finishIfIdle();
}

void CommandQueue::RemoveFirstCommand() {
    if (!m_queue.empty()) m_queue.pop_front();
}

void CommandQueue::ParseReplyBuffer() {
    for (char c : std::as_const(m_buffer)) {
        if (!QChar::isSpace(uchar(c))) {  // not only blanks and line ends
            m_protocol.ParseReplies(m_buffer);
            m_replyFrom = 0;  // what is left has not been parsed
            return;
        }
    }
}

void CommandQueue::SendNextCommand() {
    ParseReplyBuffer();
    if (std::exchange(m_setStarting, false)) m_protocol.CommandSetStarting();
    if (m_queue.empty()) return;
    const LoggerCommand command = m_queue.front();
    const QByteArray line = m_protocol.CommandLine(command);
    m_replyFrom = m_buffer.size();
    m_protocol.CommandSending(command, line);
    if (m_link) m_link->write(line);
    m_awaitingReply = true;
    ++m_commandsSent;
    m_wait.ShowCommand(m_protocol.ShownCommand(command));
    RemoveFirstCommand();
    m_busy = true;
    if (!m_wait.IsWaiting()) {
        m_stopNow = false;
        m_wait.BeginWait();
    } else {
        // The wait stays up: the timeout and the elapsed time count for
        // this command.
        m_wait.ResetTimeout();
        m_wait.RestartElapsed();
    }
    emit commandSent(line);
}

void CommandQueue::ReceiveData(QByteArrayView bytes) {
    const qsizetype newFrom = m_buffer.size();
    // Room grows by doubling, so a long reply (a data dump in small chunks)
    // is copied a bounded number of times.
    if (m_buffer.capacity() - newFrom < bytes.size())
        m_buffer.reserve(std::max(2 * m_buffer.capacity(), newFrom + bytes.size()) + 64);
    m_buffer.resize(newFrom + bytes.size());
    if (!bytes.isEmpty()) std::memcpy(m_buffer.data() + newFrom, bytes.data(), bytes.size());
    // A held wait times only a command that awaits its reply, and stays up.
    const bool timing = !m_holding || m_awaitingReply;
    if (timing && m_protocol.ResetTimeoutOnEveryChunk()) m_wait.ResetTimeout();
    // A wait that stays up between commands ends only when no command
    // follows the reply.
    bool endsUnlessSending = false;
    const quint64 sentBefore = m_commandsSent;
    if (m_protocol.EndsReply(m_buffer)) {
        if (timing) m_wait.ResetTimeout();
        if (m_wait.IsWaiting() && !m_holding) {
            if (m_wait.StaysUpBetweenCommands() && !m_queue.empty())
                endsUnlessSending = true;
            else
                m_wait.StopWait();
        }
    }
    m_protocol.ChunkReceived(bytes);
    if (m_protocol.HoldsReply(m_buffer, newFrom)) {
        // A held wait's command has its answer only when its caller takes
        // one (ReplyTaken, as the replies are parsed).
        if (!m_holding) m_awaitingReply = false;
        m_protocol.ReplyCompleted(currentReply());
        if (!m_holding)
            m_wait.ResetTimeout();
        else if (!m_awaitingReply)
            m_wait.StopTimeout();
        SendNextCommand();
    }
    if (endsUnlessSending && m_commandsSent == sentBefore && !m_holding && m_wait.IsWaiting())
        m_wait.StopWait();
    finishIfIdle();
}

void CommandQueue::TimedOut() {
    ClearCommandQueue();
    m_wait.StopWait();
    finish(m_awaitingReply ? BatchEnd::NoReply : BatchEnd::RanEmpty);
}

void CommandQueue::Cancel() {
    m_stopNow = true;
    ClearCommandQueue();
    m_wait.StopWait();
    finish(BatchEnd::Cancelled);
}

void CommandQueue::EndWait() {
    m_awaitingReply = false;
    m_holding = false;
    m_wait.StopWait();
    finishIfIdle();
}

void CommandQueue::ReplyTaken() {
    if (!m_holding || !m_awaitingReply) return;
    m_awaitingReply = false;
    m_wait.StopTimeout();
}

void CommandQueue::HoldWait(const QString& step) {
    m_holding = true;
    m_busy = true;
    m_wait.ShowStep(step);
    if (!m_wait.IsWaiting()) {
        m_stopNow = false;
        m_wait.BeginWait();
    }
    if (!m_awaitingReply) m_wait.StopTimeout();
}

void CommandQueue::finishIfIdle() {
    if (m_busy && !m_wait.IsWaiting()) finish();
}

void CommandQueue::finish(BatchEnd how) {
    m_holding = false;
    if (!m_busy) return;
    m_busy = false;
    m_wait.ShowStep(QString());
    m_lastEnd = how;
    emit batchFinished();
}

QStringList SplitNonEmpty(const QString& text) {
    QStringList items;
    for (const QString& item : text.split(QLatin1Char(',')))
        if (!item.trimmed().isEmpty()) items << item;
    return items;
}

}  // namespace tilm
