#pragma once

// The Ranch Systems window's three logs in the program folder, written
// while "Log to file" is ticked: LogfileCommAll.txt (every command line sent
// and every chunk received), LogfileComm.txt (the command lines) and
// LogfileMessages.txt. Each text is one line ended by CR LF; the files are
// readable by the user only. The unit password never reaches them: its
// command line is masked, and so is every copy of it the console prints.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace tilm {

// Masks secrets in a stream of received bytes by their content, wherever
// they stand and however the stream is cut into chunks: bytes that may be
// the start of a secret are held back until the following bytes tell.
class SecretMasker {
  public:
    // Masks secret from now on (an empty one masks nothing). Where one
    // secret begins another, the longer is masked whole.
    void add(const QByteArray& secret);
    // The chunk as it may be written: each secret replaced by kSecretMask,
    // without the bytes held back and with those held before.
    QByteArray apply(QByteArrayView chunk);
    // The stream ends: what is held back (the start of a secret), masked.
    QByteArray flush();

  private:
    QList<QByteArray> m_secrets;
    QByteArray m_held;
};

// The unit passwords of this run, in memory only and never written to any
// file: every one sent to a unit, loaded into a window's box or left in it
// when the window closed. A unit stays logged in after its window closed
// and may echo a password seconds late, so every Ranch window masks them
// all in its capture and logs, from its first byte.
void RememberRanchPassword(const QString& password);
const QList<QByteArray>& RanchRunPasswords();

// The unit passwords a unit refused in this run (it asked for its password
// again right after one, or did not take it): such a password goes to no
// unit again, whichever window asks, until the farmer types it again
// (TypedRanchPassword). A unit that counts failed logins locks itself out,
// and a refused password would only bring that nearer.
void RefuseRanchPassword(const QString& password);
void TypedRanchPassword(const QString& password);
bool RanchPasswordRefused(const QString& password);
// Tests: a run that refused none.
void ForgetRefusedRanchPasswords();

class RanchLogs {
  public:
    // Opens the three logs of folder for appending. False when one cannot be
    // opened (the others are closed again).
    bool open(const QString& folder);
    void close();
    bool isOpen() const { return m_all.isOpen(); }

    void AppendC(const QByteArray& text);
    void AppendA(const QByteArray& text);
    void AppendM(const QByteArray& text);
    // A chunk received from the console, with every copy of a password sent
    // masked (a chunk that is all held back writes nothing yet).
    void AppendReceived(QByteArrayView chunk);
    // From now on every copy of password the console prints is masked,
    // however late it comes: a password sent, or one the unit may still echo
    // from a login made before the logs were.
    void maskPassword(const QString& password);

  private:
    static void append(QFile& file, const QByteArray& text);
    QFile m_all, m_comm, m_messages;
    SecretMasker m_received;
};

}  // namespace tilm
