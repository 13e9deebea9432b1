#include "steadytimeout.h"

#include <QList>
#include <QPointer>
#include <algorithm>
#include <climits>

#include "clock.h"

namespace tilm {

namespace {

// Every timeout alive, for CheckAll (user-interface thread only).
QList<SteadyTimeout*>& Alive() {
    static QList<SteadyTimeout*> alive;
    return alive;
}

}  // namespace

SteadyTimeout::SteadyTimeout(int intervalMs, QObject* parent)
    : QObject(parent), m_interval(intervalMs) {
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &SteadyTimeout::check);
    Alive().append(this);
}

SteadyTimeout::~SteadyTimeout() {
    Alive().removeOne(this);
}

void SteadyTimeout::setInterval(int ms) {
    m_interval = ms;
    if (m_active) start();
}

void SteadyTimeout::start() {
    m_end = SteadyMs() + m_interval;
    m_active = true;
    m_wake.start(std::max(0, m_interval));
}

void SteadyTimeout::stop() {
    m_active = false;
    m_wake.stop();
}

void SteadyTimeout::check() {
    if (!m_active) return;
    const qint64 left = m_end - SteadyMs();
    if (left > 0) {
        m_wake.start(int(std::min<qint64>(left, INT_MAX)));
        return;
    }
    stop();
    emit timeout();
}

void SteadyTimeout::CheckAll() {
    // A timeout that runs out may end or start others: each is looked at
    // once, if it is still alive.
    QList<QPointer<SteadyTimeout>> all;
    for (SteadyTimeout* t : std::as_const(Alive())) all.append(t);
    for (const QPointer<SteadyTimeout>& t : std::as_const(all))
        if (t) t->check();
}

}  // namespace tilm
