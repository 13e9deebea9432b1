#pragma once

// The Ranch Systems window's three logs in the program folder, written
// while "Log to file" is ticked: LogfileCommAll.txt (every command line sent
// and every chunk received), LogfileComm.txt (the command lines) and
// LogfileMessages.txt. Each text is one line ended by CR LF; the files are
// readable by the user only. The unit password never reaches them: its
// command line is masked, and so is the console's echo of it.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tilm {

// Masks the console's echo of a secret in the received text that follows it,
// even when the echo arrives split over several chunks.
class EchoMasker {
  public:
    void arm(const QByteArray& secret);
    QByteArray apply(QByteArrayView chunk);
    bool armed() const { return !m_secret.isEmpty(); }

  private:
    QByteArray m_secret;
    qsizetype m_matched = 0;
};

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
    // A chunk received from the console, with any echo of the password masked.
    void AppendReceived(QByteArrayView chunk);
    // The password line has just gone out: mask its echo.
    void passwordSent(const QString& password);

  private:
    static void append(QFile& file, const QByteArray& text);
    QFile m_all, m_comm, m_messages;
    EchoMasker m_echo;
};

}  // namespace tilm
