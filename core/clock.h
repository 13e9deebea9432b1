#pragma once

#include <QDateTime>
#include <optional>

namespace tilm {

// The program's clock: the local wall-clock time, replaceable in tests.
QDateTime Now();
QDate Today();
// Sets a fixed moment (an invalid QDateTime restores the system clock).
void SetNowForTesting(const QDateTime& moment);

// Milliseconds on the program's steady clock, which never goes back whatever
// the wall clock does: waits for a reply are measured on it (SteadyTimeout).
// Replaceable in tests.
qint64 SteadyMs();
// Tests: the steady clock stands at ms until it is moved on (no value: the
// system's clock again).
void SetSteadyForTesting(std::optional<qint64> ms);
// Tests: moves the standing steady clock on by ms; every wait measured on it
// whose time is up ends at once, before this returns.
void AdvanceSteadyForTesting(qint64 ms);

}  // namespace tilm
