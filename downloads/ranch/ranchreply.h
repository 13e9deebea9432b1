#pragma once

// The pure pieces of the Ranch Systems console protocol: the reply parser,
// the login counter and the command lines.
//
// The program types command lines into the unit's console; a reply is
// complete when the console's prompt ":/>" has arrived. A reply that asks
// for the password ("PASSWORD:") is answered with the unit password, at most
// three times in a row.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tilm {

// The console's prompt.
inline constexpr QByteArrayView kRanchPrompt = ":/>";

// What one complete reply tells.
struct RanchReplyInfo {
    std::optional<QString> dateTime;  // after "TIME IS:", up to 20 characters
    std::optional<QString> unitId;    // after "RSUID:", up to 4 characters
    QString wholeUnitId;              // the first word after "RSUID:", uncut
    std::optional<QString> battery;   // after "BATTERY:", up to 7 characters
    bool passwordRequest = false;     // holds "PASSWORD:"
    bool prompt = false;              // holds ":/>"
};

// Where the first prompt at or after from begins; -1 when there is none.
qsizetype FindRanchPrompt(QByteArrayView text, qsizetype from = 0);

// Parses one reply (any case; the labels' values come back upper-cased).
RanchReplyInfo ParseRanchReply(QByteArrayView reply);

// The login attempt counter: a password request is answered three times in
// a row, the fourth ends the login. A password sent is taken only once the
// unit answers a read of its clock, battery or id as a unit that is logged
// in (with its label): a unit that locks itself out after failed logins
// stops asking, and answers every line alike, whatever its words. The reply
// to the password itself shows nothing either way; the reply to the next
// read decides.
class RanchLogin {
  public:
    enum class Step {
        None,          // nothing to do
        SendPassword,  // put the password at the head of the queue
        Failed,        // "Login Failed after 3 attempts!"
        LoggedIn,      // a password sent was taken: the unit answers as logged in
        NotLoggedIn,   // a password sent was not taken, though the unit asks no more
    };
    // What a reply answered: the password, a read of the unit (its clock,
    // battery or id), another command, or not known (the reply was parsed
    // after its wait had ended).
    enum class Answered { Password, Read, Other, Unknown };
    Step onReply(const RanchReplyInfo& reply, Answered answered = Answered::Unknown);
    // The password went out: whether the unit took it is not known yet.
    void onPasswordSent() { m_unconfirmed = true; }
    // A password went out and no read has shown the unit logged in since.
    bool unconfirmed() const { return m_unconfirmed; }
    // A new connection: what the unit made of a password says nothing of
    // the unit it reaches.
    void onOtherUnit() { m_unconfirmed = false; }
    // The tries the last login that was not taken had made (NotLoggedIn).
    int failedAfter() const { return m_failedAfter; }
    // The unit still waits on a request no password answered (none was
    // given, or the login failed on it), and a new command set answers it:
    // counted already, or after a failed login the first of three tries
    // anew.
    void onStandingRequest();
    // The next request ends the login.
    bool failsNext() const { return m_attempts >= 3; }
    int attempts() const { return m_attempts; }

  private:
    int m_attempts = 0;
    bool m_unconfirmed = false;
    int m_failedAfter = 0;
};

// The read commands a connect sends (and a login inside a click), each
// answered by a unit that is logged in with its label.
bool IsRanchRead(const QString& command);

// The line sent for a command: the text (then "," and the argument when it
// has one) and CR LF.
QByteArray RanchCommandLine(const QString& command, bool withoutArguments = true,
                            const QString& argument = QString());

// The unit password as sent: CR and LF taken out, so it cannot end the line
// early or type a second command.
QString RanchPasswordText(const QString& password);

// What stands for a secret wherever it is shown or logged: always the same
// number of asterisks, whatever the secret's length.
inline constexpr QByteArrayView kSecretMask = "********";

// The line as logged and shown: the password replaced by the mask.
QByteArray MaskedPasswordLine(const QByteArray& line, const QString& password);

}  // namespace tilm
