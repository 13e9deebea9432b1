#pragma once

#include <QDateTime>

namespace tilm {

// The program's clock: the local wall-clock time, replaceable in tests.
QDateTime Now();
QDate Today();
// Sets a fixed moment (an invalid QDateTime restores the system clock).
void SetNowForTesting(const QDateTime& moment);

}  // namespace tilm
