/*
 * Keeps the program's wall clock and steady clock, each replaceable in tests by a value held in
 * this file; Now, Today and SteadyMs return that value while it is set and the system's time
 * otherwise.
 */
#include "clock.h"

#include <QElapsedTimer>

#include "steadytimeout.h"

namespace tilm {

namespace {
QDateTime g_fixed;
std::optional<qint64> g_steady;
}  // namespace

QDateTime Now() {
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

QDate Today() {
    return Now().date();
}

void SetNowForTesting(const QDateTime& moment) {
    g_fixed = moment;
}

qint64 SteadyMs() {
    if (g_steady) return *g_steady;
    // The timer starts on the first unfixed call, so steady milliseconds count from then.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

void SetSteadyForTesting(std::optional<qint64> ms) {
    g_steady = ms;
}

void AdvanceSteadyForTesting(qint64 ms) {
    // Without a standing value, the move starts from the real elapsed time.
    g_steady = SteadyMs() + ms;
    SteadyTimeout::CheckAll();
}

}  // namespace tilm
