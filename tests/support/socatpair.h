#pragma once

// A pseudo-terminal pair made by socat: what is written to one end is read
// at the other. The ends are symbolic links in a temporary folder.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tilmtest {

class SocatPair {
  public:
    SocatPair();
    ~SocatPair();
    // False when socat could not make the pair (the test then fails).
    bool ok() const { return m_ok; }
    // Names unique to the pair: a serial port's lock file is named after
    // the last part of its path.
    QString programEnd() const;
    QString peerEnd() const;

  private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    bool m_ok = false;
};

}  // namespace tilmtest
