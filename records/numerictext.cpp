/*
 * Turns text typed into number boxes into doubles and refusal messages. ReadTypedNumber is the
 * core: it trims the text, accepts only the user's decimal symbol, matches a strict pattern,
 * converts, then checks the whole-number rule before the range. The box helpers, input-box parsers
 * and check functions all build on it. Custom period answers take a separate path: they are read
 * leniently, rounded, and only range-checked.
 */
#include "numerictext.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "mlstrings.h"
#include "modgen.h"

namespace tilm {

namespace {
// A number written with "." as the decimal point, once the user's decimal
// symbol has been turned into ".".
const QRegularExpression& numberPattern() {
    // Built once on first use. Both "5." and ".5" match, but a lone "." or a sign with no digits
    // does not.
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    return re;
}

QString limitText(double v) {
    return ToLocalDecimal(QVariant(v));
}
}  // namespace

TypedNumber ReadTypedNumber(const QString& text, const NumberLimits& limits) {
    TypedNumber n;
    const QString t = text.trimmed();
    const QChar symbol = DecimalSymbol();
    // Only the user's decimal symbol marks the decimals: "14,1" is no number
    // where the symbol is ".", nor "14.1" where it is ",".
    if (t.isEmpty() || (symbol != QLatin1Char('.') && t.contains(QLatin1Char('.')))) return n;
    QString invariant = t;
    // Where the symbol is ",", "14,1" becomes "14.1"; where it is ".", this changes nothing.
    invariant.replace(symbol, QLatin1Char('.'));
    if (!numberPattern().match(invariant).hasMatch()) return n;
    bool ok = false;
    const double v = invariant.toDouble(&ok);
    // Overflowing text such as "1e999" fails here and stays NotANumber.
    if (!ok || !std::isfinite(v)) return n;
    // Turns -0 into plain 0 so "-0" is stored and shown as 0.
    n.value = v == 0 ? 0.0 : v;
    // The whole-number test comes first: with whole and min 1, "2.5" is NotWhole and "0" is
    // OutOfRange.
    if (limits.whole && std::trunc(v) != v)
        n.refusal = NumberRefusal::NotWhole;
    else if ((limits.min && v < *limits.min) || (limits.max && v > *limits.max))
        n.refusal = NumberRefusal::OutOfRange;
    else
        n.refusal = NumberRefusal::None;
    return n;
}

QString NumberRefusalMessage(const QString& caption, NumberRefusal refusal,
                             const NumberLimits& limits) {
    // Trailing colons and blanks of the label are stripped, so "Period: :" names the box "Period".
    QString box = caption.trimmed();
    while (box.endsWith(QLatin1Char(':'))) box = box.chopped(1).trimmed();
    switch (refusal) {
        case NumberRefusal::None:
            return QString();
        case NumberRefusal::NotANumber:
            // The example shown to the user uses the local symbol, e.g. "12,5" where the decimal
            // symbol is a comma.
            return LoadText(1760).arg(box,
                                      QStringLiteral("12") + DecimalSymbol() + QStringLiteral("5"));
        case NumberRefusal::NotWhole:
            return LoadText(1761).arg(box);
        case NumberRefusal::OutOfRange:
            if (limits.min && limits.max)
                return LoadText(1762).arg(box, limitText(*limits.min), limitText(*limits.max));
            if (limits.min) return LoadText(1763).arg(box, limitText(*limits.min));
            if (limits.max) return LoadText(1764).arg(box, limitText(*limits.max));
            break;
    }
    // Reached by OutOfRange when the limits give neither bound; it falls back to the not-a-number
    // message.
    return LoadText(1760).arg(box, QStringLiteral("12") + DecimalSymbol() + QStringLiteral("5"));
}

bool IsNumericText(const QString& text) {
    return ReadTypedNumber(text).ok();
}

double NumericValue(const QString& text) {
    const TypedNumber n = ReadTypedNumber(text);
    return n.ok() ? n.value : 0.0;
}

std::optional<qint64> ParseProfileNumber(const QString& text) {
    // At most ten digits, so toLongLong cannot overflow before the range test.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    const qint64 v = t.toLongLong();
    // 2147483647 is the largest 32-bit signed integer; 0 and larger values are refused.
    if (v < 1 || v > 2147483647LL) return std::nullopt;
    return v;
}

NumberAnswer ParseNumberAnswer(const QString& answer, const NumberLimits& limits) {
    NumberAnswer a;
    // A null text (Cancel) and an all-blank answer both give Outcome::Keep with value 0.
    if (answer.isNull() || answer.trimmed().isEmpty()) return a;
    const TypedNumber n = ReadTypedNumber(answer, limits);
    a.outcome = n.ok() ? NumberAnswer::Outcome::Set : NumberAnswer::Outcome::Refused;
    a.value = n.ok() ? n.value : 0.0;
    a.refusal = n.refusal;
    return a;
}

std::function<QString(const QString&)> NumberAnswerCheck(const QString& caption,
                                                         const NumberLimits& limits) {
    // Caption and limits are copied into the closure, so it can outlive the caller's objects.
    return [caption, limits](const QString& answer) {
        const NumberAnswer a = ParseNumberAnswer(answer, limits);
        return a.outcome == NumberAnswer::Outcome::Refused
                   ? NumberRefusalMessage(caption, a.refusal, limits)
                   : QString();
    };
}

namespace {
NumberLimits periodLimits() {
    // Its whole flag is never tested here, since period answers are rounded before the range
    // check.
    return NumberLimits{1.0, double(std::numeric_limits<qint16>::max()), true};
}
}  // namespace

NumberAnswer ParsePeriodAnswer(const QString& answer) {
    NumberAnswer a;
    // Whatever ValIgnoringBlanks reads; a read of exactly 0 keeps the period silently.
    const double read = ValIgnoringBlanks(answer);
    if (read == 0) return a;
    const NumberLimits limits = periodLimits();
    // "0.4" is not 0 as read, but it rounds to 0 and is then refused as out of range, as is "-3".
    const double days = RoundHalfEven(read, 0);
    if (!(days >= *limits.min && days <= *limits.max)) {
        a.outcome = NumberAnswer::Outcome::Refused;
        a.refusal = NumberRefusal::OutOfRange;
        return a;
    }
    a.outcome = NumberAnswer::Outcome::Set;
    a.value = days;
    return a;
}

std::function<QString(const QString&)> PeriodAnswerCheck(const QString& caption) {
    return [caption](const QString& answer) {
        const NumberAnswer a = ParsePeriodAnswer(answer);
        return a.outcome == NumberAnswer::Outcome::Refused
                   ? NumberRefusalMessage(caption, a.refusal, periodLimits())
                   : QString();
    };
}

// 0 is allowed here, unlike the Custom period boxes whose minimum is 1.
NumberLimits DaysBackLimits() {
    return NumberLimits{0.0, double(std::numeric_limits<qint16>::max()), true};
}

NumberLimits BatteryLimits() {
    return NumberLimits{0.0, std::nullopt, false};
}

}  // namespace tilm
