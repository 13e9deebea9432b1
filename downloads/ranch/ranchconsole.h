#pragma once

// The Ranch Systems console as a protocol of the serial command queue.
//
// A command is a text line ended by CR LF; a reply is complete when the
// console's prompt ":/>" has arrived. A reply asking for the password puts
// the unit password at the head of the queue, at most three times in a row;
// the fourth request ends the login ("Login Failed after 3 attempts!"). A
// password is taken only once a read after it is answered with its label:
// a unit that locked itself out after failed logins asks no more and
// answers every line alike, so a read answered otherwise ends the login as
// failed too, and a login not taken is never shown as a connection. The
// unit is connected only once a read of this connection was answered with
// its label: a unit that answers every line alike (one that locked itself
// out after failed logins and asks no more) is not, whatever its words.
// A password the unit refused (it asked again right after it, or did not
// take it) is not sent again, on this connection or a later one, until the
// farmer types it again: it counts as none known.
// An empty password is never sent: when none is known, the commands queued
// are held back until the farmer gives one (passwordWanted), and the
// command the unit answered with its request goes again after the login.
// A unit that asks for its password takes any other line as a try of it,
// and may count the failed ones: while its request stands unanswered (none
// was given, or the login failed), a new command set sends the password
// before anything else, or is held until the farmer gives one. A
// capture requested before "vdata" writes the console's raw reply into the
// capture file, and handed on for conversion as it arrived when the reply is
// complete. The password is masked wherever a command is shown or logged,
// and every copy of a password is masked in the capture and the logs: of
// every unit password of this run (RanchRunPasswords: the unit may still be
// logged in with one from an earlier window). A unit may echo it seconds
// late, inside its table.
//
// The console goes on printing a reply after the program stopped waiting
// for it (a Cancel while it prints a long table): such a reply stays
// pending until its prompt arrives or the line has gone quiet, and a new
// command set must not go out before that (replyPending()).

#include <QFile>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

#include "commandqueue.h"
#include "ranchreply.h"

namespace tilm {

class RanchLogs;

class RanchConsoleProtocol : public QObject, public LoggerProtocol {
    Q_OBJECT
  public:
    explicit RanchConsoleProtocol(QObject* parent = nullptr);
    ~RanchConsoleProtocol() override;

    // The queue the password is put into, and the logs (may be none); the
    // logs mask every password known.
    void setQueue(CommandQueue* queue) { m_queue = queue; }
    void setLogs(RanchLogs* logs);
    // The unit password as the window's box holds it, read when asked for.
    std::function<QString()> password;

    // The next "vdata" sent (command) opens the capture at path (created or
    // emptied); the capture ends with that command's reply. The reads a
    // login puts before it are not captured.
    void RequestCapture(const QString& path, const QString& command = QStringLiteral("vdata"));
    bool captureRequested() const { return m_captureRequested; }
    bool captureOpen() const { return m_capture.isOpen(); }
    // Closes a capture in progress without handing it on (Cancel, timeout).
    void EndCapture();
    int loginAttempts() const { return m_login.attempts(); }
    // On this connection the unit answered a read with its label, and has
    // neither asked for its password nor failed a login since: it is
    // logged in, or needs no login.
    bool unitAnswered() const { return m_unitAnswered; }
    // The unit asked for its password and none is known: the commands queued
    // behind are held while the farmer is asked (passwordWanted). Given, the
    // held commands go back to the queue, and the next command set sends the
    // password (as the box now holds it) before them; refused, they are
    // dropped, a capture requested with them ends, and the request stands.
    bool awaitingPassword() const { return m_request == Request::Held; }
    // The request held for is one the unit made before this command set,
    // and no password answered it: nothing of the set has been sent.
    bool passwordWantedBefore() const { return m_requestStood; }
    // The password in the window's box is one a unit refused in this run:
    // it is not sent again until the farmer types it again.
    bool passwordRefused() const;
    void ResumeHeldCommands();
    void DropHeldCommands();
    // A new connection, which may lead to another unit: what the last one
    // asked for says nothing of it.
    void OtherUnit();
    // A password the unit may echo although this protocol never sent it
    // (the unit is still logged in with it): masked like one sent, here and
    // in every later window of this run (RememberRanchPassword).
    void KnowPassword(const QString& password);
    // Every password of this run, as of now: the unit may echo each,
    // however late.
    const QList<QByteArray>& passwords() const { return m_passwords; }

    // A command went out and its reply has not ended with the prompt: the
    // console may still be printing it.
    bool replyPending() const { return m_replyPending; }
    // The line has been quiet long enough: the reply will not come.
    void AbandonReply() { m_replyPending = false; }

    // LoggerProtocol
    QByteArray CommandLine(const LoggerCommand& command) const override;
    QString ShownCommand(const LoggerCommand& command) const override;
    bool EndsReply(QByteArrayView buffer) const override;
    bool HoldsReply(QByteArrayView buffer, qsizetype newFrom) const override;
    void ParseReplies(QByteArray& buffer) override;
    bool ResetTimeoutOnEveryChunk() const override { return true; }
    void ChunkReceived(QByteArrayView bytes) override;
    void ReplyCompleted(QByteArrayView reply) override;
    void CommandSending(const LoggerCommand& command, const QByteArray& line) override;
    void CommandSetStarting() override;

  signals:
    void dateTimeRead(const QString& text);
    // text: as the label shows it; whole: as the unit gave it.
    void unitIdRead(const QString& text, const QString& whole);
    void batteryRead(const QString& text);
    // A reply with the prompt and without a password request, once a read
    // of this connection was answered with its label (unitAnswered()).
    void connected();
    // The reads of this connection were answered at the prompt, none with
    // its label nor with a password request, and no login failed: the unit
    // answers every line alike and is not connected. Once a connection, when
    // its command set is done.
    void notConnected();
    // The login failed, just before its message: the fourth password
    // request in a row, or a read after a password answered neither with its
    // label nor with a request. The wait ends here, so that no reply timeout
    // runs out while the message is up.
    void loginFailed();
    // The unit asks for its password and none is known (awaitingPassword()).
    void passwordWanted();
    // The command whose reply is captured is going out (the unit begins its
    // table now).
    void captureStarted();
    // The capture of a reply is complete and closed; reply is the reply as
    // it arrived, valid while the signal is handled.
    void captureComplete(const QByteArray& reply);
    // A reply is complete and no command follows it: the command set is
    // done, whatever blanks or noise came after the prompt.
    void commandSetDone();

  private:
    // Where the unit stands on its password: it did not ask (or the password
    // went out since), it asked and no password answered it, or the farmer
    // is being asked for one.
    enum class Request { None, Open, Held };

    bool isPassword(const LoggerCommand& command) const;
    void closeCapture(QByteArrayView reply);
    QString knownPassword() const;
    // Answers the unit's request: the known password at the head of the
    // queue, or the queued commands held behind answered (the command the
    // request answered) until the farmer gives one. True: the farmer is to
    // be asked.
    bool answerRequest(const LoggerCommand* answered);
    // The password goes out first; a login inside a click reads what a
    // connect reads (the unit's clock, battery and id) before the click's
    // own commands.
    void LogInFirst();
    // The reads a connect makes go first (with the password before them).
    void ReadsFirst(bool withPassword);

    CommandQueue* m_queue = nullptr;
    RanchLogs* m_logs = nullptr;
    RanchLogin m_login;
    QString m_sentPassword;         // the password put in the queue, as sent
    QList<QByteArray> m_passwords;  // every password of the run: masked in the capture
    Request m_request = Request::None;
    bool m_requestStood = false;              // the request held for stood from before
    std::deque<LoggerCommand> m_held;         // queued behind the password wanted
    std::optional<LoggerCommand> m_lastSent;  // the command whose reply is awaited
    bool m_replyPending = false;
    bool m_unitAnswered = false;        // unitAnswered()
    bool m_loginFailed = false;         // on this connection, and no label since
    bool m_readUnlabelled = false;      // on this connection, a read answered without its label
    bool m_notConnectedTold = false;    // notConnected() on this connection
    bool m_replyJustCompleted = false;  // from ReplyCompleted to the parse it causes
    bool m_captureRequested = false;
    QString m_capturePath;
    QString m_captureCommand;
    QFile m_capture;
};

}  // namespace tilm
