#include "clock.h"

namespace tilm {

namespace {
QDateTime g_fixed;
}

QDateTime Now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }

QDate Today() { return Now().date(); }

void SetNowForTesting(const QDateTime& moment) { g_fixed = moment; }

}  // namespace tilm
