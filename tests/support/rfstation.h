#pragma once

// Runs the simulated RF base station (rfstation.py) on the far end of a
// socat pair and points a numbered port at the near end.

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "socatpair.h"

namespace tilmtest {

class RfStation {
  public:
    // config: the station's set-up (see rfstation.py); port: the "Comm N"
    // that reaches it (through TILMARVEX_COMM<N>).
    RfStation(const QJsonObject& config, int port = 1);
    ~RfStation();
    bool ok() const { return m_ok; }
    // The path the program opens to reach the station.
    QString device() const { return m_pair->programEnd(); }
    // The commands received so far.
    QStringList commands() const;
    // The station's state after its last command or change: clock, groups,
    // events, logger id.
    QJsonObject state() const;
    // Waits until the station has made one more of its "later" changes.
    bool waitChanged(int timeoutMs = 10000);
    // How many bytes the station sent wait unread at the program's end
    // while the program has it closed (-1 when it cannot be looked at).
    // Looking takes nothing from it.
    qsizetype unreadAtProgramEnd() const;

    // An event record for profile, time yyMMddhhmm and a moisture word
    // repeated six times.
    static QString eventRecord(int profile, const QString& time, int moistureWord = 0x4000);

  private:
    QTemporaryDir m_dir;
    std::unique_ptr<SocatPair> m_pair;
    QProcess m_station;
    int m_port;
    bool m_ok = false;
    QByteArray m_said;  // what the station printed, not yet looked at
};

}  // namespace tilmtest
