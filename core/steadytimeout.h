#pragma once

// A single-shot timeout measured on the program's steady clock (SteadyMs):
// it runs out when the clock has gone on by its interval since it started,
// never before, whatever the system's timers do (a timer may wake a little
// early, or late on a loaded machine). A timer only wakes it to look at the
// clock. In tests the clock stands still until moved on, and a move ends
// every timeout whose time is up at once.

#include <QObject>
#include <QTimer>

namespace tilm {

class SteadyTimeout : public QObject {
    Q_OBJECT
  public:
    explicit SteadyTimeout(int intervalMs, QObject* parent = nullptr);
    ~SteadyTimeout() override;

    // As a running timer's, a new interval starts it anew.
    void setInterval(int ms);
    int interval() const { return m_interval; }
    // Starts it (anew, when it runs) from the clock's time now.
    void start();
    void stop();
    bool isActive() const { return m_active; }

    // Ends every running timeout whose time is up (the clock was moved on).
    static void CheckAll();

  signals:
    void timeout();

  private:
    // Runs out when the clock has reached the end; otherwise sleeps until it
    // should have.
    void check();

    QTimer m_wake;
    int m_interval;
    qint64 m_end = 0;
    bool m_active = false;
};

}  // namespace tilm
