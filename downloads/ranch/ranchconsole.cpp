#include "ranchconsole.h"

#include <algorithm>
#include <utility>

#include "messages.h"
#include "mlstrings.h"
#include "ranchlogs.h"

namespace tilm {

RanchConsoleProtocol::RanchConsoleProtocol(QObject* parent)
    : QObject(parent), m_passwords(RanchRunPasswords()) {}

void RanchConsoleProtocol::setLogs(RanchLogs* logs) {
    m_logs = logs;
    if (!m_logs) return;
    for (const QByteArray& password : std::as_const(m_passwords))
        m_logs->maskPassword(QString::fromLatin1(password));
}

RanchConsoleProtocol::~RanchConsoleProtocol() = default;

void RanchConsoleProtocol::RequestCapture(const QString& path, const QString& command) {
    m_captureRequested = true;
    m_capturePath = path;
    m_captureCommand = command;
}

void RanchConsoleProtocol::closeCapture(QByteArrayView reply) {
    if (!m_capture.isOpen()) return;
    if (m_passwords.isEmpty()) {
        m_capture.write(reply.data(), reply.size());
    } else {
        // Masked as the logs are: the capture is a file like them.
        SecretMasker masker;
        for (const QByteArray& password : std::as_const(m_passwords)) masker.add(password);
        m_capture.write(masker.apply(reply) + masker.flush());
    }
    m_capture.close();
}

void RanchConsoleProtocol::KnowPassword(const QString& password) {
    RememberRanchPassword(password);
    const QByteArray text = RanchPasswordText(password).toLatin1();
    if (!text.isEmpty() && !m_passwords.contains(text)) m_passwords.append(text);
    if (m_logs) m_logs->maskPassword(password);
}

void RanchConsoleProtocol::EndCapture() {
    // What has arrived of the reply is kept.
    closeCapture(m_queue ? m_queue->currentReply() : QByteArrayView());
    m_captureRequested = false;
}

bool RanchConsoleProtocol::isPassword(const LoggerCommand& command) const {
    return !m_sentPassword.isEmpty() && command.command == m_sentPassword;
}

QByteArray RanchConsoleProtocol::CommandLine(const LoggerCommand& command) const {
    return RanchCommandLine(command.command, command.withoutArguments, command.arguments);
}

QString RanchConsoleProtocol::ShownCommand(const LoggerCommand& command) const {
    const QByteArray line = CommandLine(command);
    return QString::fromLatin1(isPassword(command) ? MaskedPasswordLine(line, m_sentPassword)
                                                   : line);
}

bool RanchConsoleProtocol::EndsReply(QByteArrayView buffer) const {
    // With every CR and LF left out, the last three characters are ":/>".
    qsizetype i = buffer.size();
    for (qsizetype k = kRanchPrompt.size(); k-- > 0;) {
        while (i > 0 && (buffer[i - 1] == '\r' || buffer[i - 1] == '\n')) --i;
        if (i == 0 || buffer[i - 1] != kRanchPrompt[k]) return false;
        --i;
    }
    return true;
}

bool RanchConsoleProtocol::HoldsReply(QByteArrayView buffer, qsizetype newFrom) const {
    // Only the new bytes and the tail before them, where a prompt split
    // across chunks begins: a long dump is searched once.
    const qsizetype from = std::max<qsizetype>(0, newFrom - (kRanchPrompt.size() - 1));
    return FindRanchPrompt(buffer, from) >= 0;
}

QString RanchConsoleProtocol::knownPassword() const {
    const QString known = RanchPasswordText(password ? password() : QString());
    // One the unit refused goes out again only once the farmer typed it again.
    return RanchPasswordRefused(known) ? QString() : known;
}

bool RanchConsoleProtocol::passwordRefused() const {
    return RanchPasswordRefused(password ? password() : QString());
}

bool RanchConsoleProtocol::answerRequest(const LoggerCommand* answered) {
    const QString known = knownPassword();
    if (!known.isEmpty()) {
        // The password goes out next, before anything else.
        m_sentPassword = known;
        m_request = Request::None;
        LogInFirst();
        return false;
    }
    // An empty password is a failed login a unit may count towards locking
    // itself: nothing goes out until the farmer gives one, asked once. The
    // command the unit answered with its request was not carried out: it
    // goes again after the login (the empty line only wakes the console).
    if (answered && !answered->command.isEmpty() && !isPassword(*answered))
        m_held.push_back(*answered);
    if (m_queue)
        for (LoggerCommand& c : m_queue->TakeQueuedCommands()) m_held.push_back(std::move(c));
    if (m_request == Request::Held) return false;
    m_request = Request::Held;
    return true;
}

void RanchConsoleProtocol::LogInFirst() {
    ReadsFirst(true);
}

void RanchConsoleProtocol::ReadsFirst(bool withPassword) {
    if (!m_queue) return;
    std::deque<LoggerCommand> queued = m_queue->TakeQueuedCommands();
    // The unit was not read since the login: another unit may be on the
    // line, or a connect whose reads it refused read nothing. The reads a
    // connect has queued still go in their place.
    const char* const reads[] = {"config rsuid", "batt", "date"};
    for (const char* read : reads) {
        const QString command = QString::fromLatin1(read);
        if (std::none_of(queued.begin(), queued.end(),
                         [&](const LoggerCommand& c) { return c.command == command; }))
            queued.push_front({command, true, {}});
    }
    if (withPassword) queued.push_front({m_sentPassword, true, {}});
    for (auto it = queued.rbegin(); it != queued.rend(); ++it)
        m_queue->InsertCommandFirst(it->command, it->withoutArguments, it->arguments);
}

void RanchConsoleProtocol::ParseReplies(QByteArray& buffer) {
    const RanchReplyInfo info = ParseRanchReply(buffer);
    buffer.clear();
    if (info.dateTime) emit dateTimeRead(*info.dateTime);
    if (info.unitId) emit unitIdRead(*info.unitId, info.wholeUnitId);
    if (info.battery) emit batteryRead(*info.battery);
    // The command this reply answers, when it is the reply that just came.
    const std::optional<LoggerCommand> answered =
        m_replyJustCompleted ? std::exchange(m_lastSent, std::nullopt) : std::nullopt;
    RanchLogin::Answered what = RanchLogin::Answered::Unknown;
    if (answered)
        what = isPassword(*answered)            ? RanchLogin::Answered::Password
               : IsRanchRead(answered->command) ? RanchLogin::Answered::Read
                                                : RanchLogin::Answered::Other;
    // A read answered with its label: the unit is logged in.
    const bool labelled = info.dateTime || info.unitId || info.battery;
    bool wanted = false;
    // A password request right after a password went out refuses it.
    const bool passwordUnconfirmed = m_login.unconfirmed();
    const RanchLogin::Step step = m_login.onReply(info, what);
    if ((info.passwordRequest && passwordUnconfirmed) || step == RanchLogin::Step::NotLoggedIn)
        RefuseRanchPassword(m_sentPassword);
    switch (step) {
        case RanchLogin::Step::SendPassword:
            m_unitAnswered = false;
            if (m_request != Request::Held) {
                m_request = Request::Open;
                m_requestStood = false;
            }
            wanted = answerRequest(answered ? &*answered : nullptr);
            break;
        case RanchLogin::Step::Failed:
            // The unit still asks: the next command set answers it first.
            if (m_request != Request::Held) m_request = Request::Open;
            m_unitAnswered = false;
            m_loginFailed = true;
            // The wait ends before the message: one failure, one message.
            emit loginFailed();
            ShowUserMessage(MessageIcon::Critical, QStringLiteral("Password Error"),
                            QStringLiteral("Login Failed after 3 attempts!"));
            break;
        case RanchLogin::Step::NotLoggedIn: {
            // The unit asks no more, but does not answer as logged in
            // either: it may have locked itself out. No password goes to it
            // unless it asks again.
            if (m_request == Request::Open) m_request = Request::None;
            m_unitAnswered = false;
            m_loginFailed = true;
            const QString failed = m_login.failedAfter() >= 3
                                       ? QStringLiteral("Login Failed after 3 attempts!")
                                       : LoadText(2038);
            emit loginFailed();
            ShowUserMessage(MessageIcon::Critical, QStringLiteral("Password Error"),
                            failed + QStringLiteral("\n\n") + LoadText(2039));
            break;
        }
        case RanchLogin::Step::LoggedIn:
        case RanchLogin::Step::None:
            // At its prompt, the unit asks for nothing.
            if (info.prompt && m_request == Request::Open) m_request = Request::None;
            break;
    }
    if (labelled && !info.passwordRequest) {
        m_unitAnswered = true;
        m_loginFailed = false;
    }
    // A unit that is not logged in answers a read as it answers any line.
    if (what == RanchLogin::Answered::Read && info.prompt && !labelled && !info.passwordRequest)
        m_readUnlabelled = true;
    // Only a read answered with its label shows a connection: not the
    // prompt alone (a unit locked out answers every line with it), nor a
    // login not taken.
    if (info.prompt && !info.passwordRequest && m_unitAnswered && !m_login.unconfirmed() &&
        !m_loginFailed)
        emit connected();
    // The queue sends its next command right after this parse, if it has one.
    const bool done =
        m_replyJustCompleted && m_queue && m_queue->isEmpty() && m_request != Request::Held;
    m_replyJustCompleted = false;
    if (done) emit commandSetDone();
    // Said once the wait has ended, and once a connection; a failed login
    // has said it already.
    if (done && m_readUnlabelled && !m_unitAnswered && !m_loginFailed &&
        m_request == Request::None && !m_notConnectedTold) {
        m_notConnectedTold = true;
        emit notConnected();
    }
    if (wanted) emit passwordWanted();
}

void RanchConsoleProtocol::CommandSetStarting() {
    if (!m_queue || m_queue->isEmpty()) return;
    if (m_request == Request::None) {
        // A login whose password went out and whose reads were cut short
        // (a Cancel, a timeout): the unit shows whether it took it before
        // anything else goes out.
        if (m_login.unconfirmed()) ReadsFirst(false);
        return;
    }
    if (m_request == Request::Held) {
        // The farmer is being asked: the new commands wait with the others.
        for (LoggerCommand& c : m_queue->TakeQueuedCommands()) m_held.push_back(std::move(c));
        return;
    }
    // The unit still waits for its password: any other line would be taken
    // as a try of it.
    m_login.onStandingRequest();
    m_requestStood = true;
    if (answerRequest(nullptr)) emit passwordWanted();
}

void RanchConsoleProtocol::ResumeHeldCommands() {
    if (m_request != Request::Held) return;
    // The request stands until the password goes out, first in the next
    // command set.
    m_request = Request::Open;
    if (m_queue)
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            m_queue->InsertCommandFirst(it->command, it->withoutArguments, it->arguments);
    m_held.clear();
}

void RanchConsoleProtocol::DropHeldCommands() {
    if (m_request == Request::Held) m_request = Request::Open;
    m_held.clear();
    // A dump held for the password is not asked for any more.
    if (!m_capture.isOpen()) m_captureRequested = false;
}

void RanchConsoleProtocol::OtherUnit() {
    if (m_request == Request::Open) m_request = Request::None;
    m_login.onOtherUnit();
    m_loginFailed = false;
    m_unitAnswered = false;
    m_readUnlabelled = false;
    m_notConnectedTold = false;
}

void RanchConsoleProtocol::ChunkReceived(QByteArrayView bytes) {
    if (m_logs) m_logs->AppendReceived(bytes);
}

void RanchConsoleProtocol::ReplyCompleted(QByteArrayView reply) {
    m_replyPending = false;
    m_replyJustCompleted = true;
    // The captured reply is written whole once it is complete.
    if (!m_capture.isOpen()) return;
    closeCapture(reply);
    // The unit asked for its password instead, and none is known: the
    // command goes again once the farmer gave one, with its capture.
    if (knownPassword().isEmpty() && !m_login.failsNext() && ParseRanchReply(reply).passwordRequest)
        return;
    m_captureRequested = false;
    // The conversion reads the reply as it came, where a masked password
    // could not spoil a row.
    emit captureComplete(QByteArray::fromRawData(reply.data(), reply.size()));
}

void RanchConsoleProtocol::CommandSending(const LoggerCommand& command, const QByteArray& line) {
    m_replyPending = true;
    m_replyJustCompleted = false;
    m_lastSent = command;
    const bool secret = isPassword(command);
    // The password sent before a command set answers the unit's request;
    // the capture is the reply to the command the set asked for.
    if (secret) m_request = Request::None;
    if (!secret && command.withoutArguments && m_captureRequested && !m_capture.isOpen() &&
        command.command == m_captureCommand) {
        m_capture.setFileName(m_capturePath);
        if (m_capture.open(QIODevice::WriteOnly | QIODevice::Truncate))
            emit captureStarted();
        else
            m_captureRequested = false;
    }
    if (secret) {
        KnowPassword(m_sentPassword);
        m_login.onPasswordSent();
    }
    if (!m_logs) return;
    const QByteArray shown = secret ? MaskedPasswordLine(line, m_sentPassword) : line;
    m_logs->AppendC(shown);
    m_logs->AppendA(shown);
}

}  // namespace tilm
