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
    // A command given up while it awaits its reply (Cancel, a new set that
    // starts clean such as a new connection or a dump) owes that reply, as
    // after its timeout.
    OweAwaitedReply();
}

void CommandQueue::ForgetOwedReply() {
    m_lateOwed = false;
    m_late.clear();
    if (m_protocol.DropsLateReplies() && m_awaitingReply) {
        m_awaitingReply = false;
        m_buffer.clear();
        m_replyFrom = 0;
    }
}

void CommandQueue::OweReply() {
    if (!m_protocol.DropsLateReplies()) return;
    m_lateOwed = true;
    m_late.clear();
}

void CommandQueue::OweAwaitedReply() {
    if (!m_awaitingReply || !m_protocol.DropsLateReplies()) return;
    // Its reply, should it still come, is dropped; what arrived of it so
    // far goes with it.
    m_lateOwed = true;
    m_late += std::exchange(m_buffer, QByteArray());
    m_replyFrom = 0;
    m_awaitingReply = false;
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
    if (m_lateOwed && !m_queue.empty()) {
        // The owed reply would pass for this set's answer: the set waits
        // for it to come and be dropped, or for the line to stay quiet for
        // a reply timeout.
        m_setHeldForLate = true;
        m_wait.ShowCommand(m_protocol.ShownCommand(m_queue.front()));
        if (!m_wait.IsWaiting()) {
            m_wait.BeginWait();
        } else {
            m_wait.ResetTimeout();
            m_wait.RestartElapsed();
        }
        return;
    }
    SendNextCommand();
    finishIfIdle();
}

void CommandQueue::SendHeldSet() {
    m_setHeldForLate = false;
    const quint64 sentBefore = m_commandsSent;
    SendNextCommand();
    // Emptied meanwhile: nothing awaits a reply, and only a caller's hold
    // keeps the wait up.
    if (m_commandsSent == sentBefore && !m_holding) m_wait.StopWait();
    finishIfIdle();
}

qsizetype CommandQueue::TakeLateReply(QByteArrayView bytes) {
    const qsizetype before = m_late.size();
    m_late.append(bytes.data(), bytes.size());
    if (!m_protocol.HoldsReply(m_late, before)) return bytes.size();
    // The late reply ends within these bytes: at the first byte that
    // completes it. What follows came after it.
    qsizetype took = 1;
    while (took < bytes.size() &&
           !m_protocol.HoldsReply(QByteArrayView(m_late).first(before + took), before))
        ++took;
    m_late.clear();
    m_lateOwed = false;
    return took;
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
    if (m_lateOwed) {
        // The reply to a command whose timeout ran out answers nothing: it
        // is never parsed.
        const qsizetype took = TakeLateReply(bytes);
        m_protocol.ChunkReceived(bytes.first(took));
        bytes = bytes.sliced(took);
        if (m_lateOwed) {
            // A set held back waits for a quiet line.
            if (m_setHeldForLate) m_wait.ResetTimeout();
            return;
        }
        if (m_setHeldForLate) {
            // What came after the late reply came before the set's first
            // command: it is no answer to it.
            m_protocol.ChunkReceived(bytes);
            m_buffer.append(bytes.data(), bytes.size());
            SendHeldSet();
            return;
        }
        if (bytes.isEmpty()) return;
    }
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
    if (m_setHeldForLate) {
        // The line stayed quiet for a reply timeout: the owed reply is not
        // coming, and the set goes out.
        m_lateOwed = false;
        m_late.clear();
        SendHeldSet();
        return;
    }
    const bool unanswered = m_awaitingReply;
    ClearCommandQueue();
    m_wait.StopWait();
    finish(unanswered ? BatchEnd::NoReply : BatchEnd::RanEmpty);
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
    // A set held back for an owed reply keeps its quiet-line timeout.
    if (!m_awaitingReply && !m_setHeldForLate) m_wait.StopTimeout();
}

void CommandQueue::finishIfIdle() {
    if (m_busy && !m_wait.IsWaiting()) finish();
}

void CommandQueue::finish(BatchEnd how) {
    m_holding = false;
    m_setHeldForLate = false;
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
