#include "numerictext.h"

#include <QRegularExpression>
#include <cfenv>
#include <cmath>

#include "modgen.h"

namespace tilm {

bool IsNumericText(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    const QString invariant = ToInvariantDecimal(text.trimmed());
    if (!re.match(invariant).hasMatch()) return false;
    bool ok = false;
    const double v = invariant.toDouble(&ok);
    return ok && std::isfinite(v);
}

double NumericValue(const QString& text) {
    return Val(ToInvariantDecimal(text.trimmed()));
}

std::optional<qint64> ParseProfileNumber(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    const qint64 v = t.toLongLong();
    if (v < 1 || v > 2147483647LL) return std::nullopt;
    return v;
}

qint64 RoundHalfEven(double value) {
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(old);
    return qint64(r);
}

}  // namespace tilm
