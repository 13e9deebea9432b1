/*
 * Helpers that compute the graph window's date navigation, fixed axis range, click read-out and
 * refill spinner limits without touching widgets or the database. The date helpers compare full
 * QDateTime moments, so the time of day carried by the end takes part in every test.
 */
#include "graphwindowmath.h"

#include <cmath>
#include <limits>

#include "modgen.h"

namespace tilm {

std::optional<QDateTime> DayBackEnd(const QDateTime& end, const QDateTime& first) {
    if (end <= first) return std::nullopt;
    return end.addDays(-1);
}

std::optional<QDateTime> DayForwardEnd(const QDateTime& end, int viewDays, const QDateTime& last) {
    // end + 2 - viewDays is the first day of the window after a one-day move. For 7 days ending on
    // day 10, the new window would start on day 5, so the move is refused when day 5 lies after
    // last.
    if (end.addDays(2 - viewDays) > last) return std::nullopt;
    return end.addDays(1);
}

QDateTime RefreshEnd(const QDateTime& end, int viewDays, const QDateTime& first,
                     const QDateTime& last) {
    // The window starts on end + 1 - viewDays. If that start is after last, the end is moved so
    // the window starts on last instead.
    if (end.addDays(1 - viewDays) > last) return last.addDays(viewDays - 1);
    if (end <= first) return first;
    return end;
}

int RoundHalfEvenToInt(double v) {
    if (std::isnan(v)) return 0;
    // Clamps before the int cast, because converting a double outside int's range is undefined.
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(RoundHalfEven(v));
}

std::optional<AxisRange> FixedAxisRange(const QString& maxText, const QString& minText) {
    const AxisRange r{ValIgnoringBlanks(ToInvariantDecimal(minText)),
                      ValIgnoringBlanks(ToInvariantDecimal(maxText))};
    // Written as a negation so that a NaN from either box also gives no range.
    if (!(r.max > r.min)) return std::nullopt;
    return r;
}

namespace {
double RoundTo5(double v) {
    return std::nearbyint(v * 1e5) / 1e5;
}
}  // namespace

QString ReadoutNumber(double v) {
    QString s = QString::number(RoundTo5(v), 'g', 15);
    // Rounding a small negative value can give negative zero, which prints as "-0".
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s.replace(QLatin1Char('.'), DecimalSymbol());
}

QString ReadoutText(double x, double y, const std::vector<ReadoutAxis>& axes) {
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Value on all axis:") + crlf;
    text += QStringLiteral("X:") +
            FromDayNumber(x).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + crlf;
    if (axes.empty()) return text;
    const double v1 = RoundTo5(y);
    const double range1 = axes[0].max - axes[0].min;
    for (size_t k = 0; k < axes.size(); ++k) {
        double v = v1;
        // Linear mapping between axes. With axis 1 at 0..100 and axis k at 2.8..3.8, y = 50 reads
        // 3.3 on axis k.
        if (k > 0 && range1 != 0)
            v = axes[k].min + (v1 - axes[0].min) / range1 * (axes[k].max - axes[k].min);
        text += axes[k].name + QLatin1Char(':') + ReadoutNumber(v) + crlf;
    }
    return text;
}

RefillSpinnerLimits RefillLimits(double uraw, double lraw) {
    // The limits are crossed: URAW's minimum is LRAW and LRAW's maximum is URAW.
    return RefillSpinnerLimits{RoundHalfEvenToInt(lraw), RoundHalfEvenToInt(uraw)};
}

}  // namespace tilm
