#pragma once

// Reading numbers that the user typed into the records dialogs and the main
// window's settings boxes. Every numeric box goes through ReadTypedNumber: a
// box takes a complete number written in the user's decimal form, or it is
// refused with a message that names the box; nothing is ever stored as a
// different number than the one typed.

#include <QString>
#include <functional>
#include <optional>

namespace tilm {

// What a box accepts beyond being a number.
struct NumberLimits {
    std::optional<double> min;  // smallest allowed value
    std::optional<double> max;  // largest allowed value
    bool whole = false;         // no fraction
};

enum class NumberRefusal { None, NotANumber, NotWhole, OutOfRange };

struct TypedNumber {
    NumberRefusal refusal = NumberRefusal::NotANumber;
    double value = 0;
    bool ok() const { return refusal == NumberRefusal::None; }
};

// The number in text: blanks around it, an optional sign, digits with at most
// one decimal symbol (the user's, DecimalSymbol()) and an optional exponent;
// nothing else, no group separators. The limits are checked on the value as
// typed, before anything converts it to a whole number.
TypedNumber ReadTypedNumber(const QString& text, const NumberLimits& limits = {});
// The message for a refused box; caption is the text of the box's label.
QString NumberRefusalMessage(const QString& caption, NumberRefusal refusal,
                             const NumberLimits& limits = {});

// True when the text is a complete number in the user's decimal form.
bool IsNumericText(const QString& text);
// The number of a text that IsNumericText accepts; 0 for any other text.
double NumericValue(const QString& text);
// A profile number: digits only, from 1 to 2147483647; nothing else names a
// readings table.
std::optional<qint64> ParseProfileNumber(const QString& text);

// The answer to an input box that asks for one number.
struct NumberAnswer {
    enum class Outcome { Keep, Set, Refused } outcome = Outcome::Keep;
    double value = 0;
    NumberRefusal refusal = NumberRefusal::None;
};
// Cancel (a null text) or blanks keep the value; otherwise the answer is a
// number within the limits or it is refused.
NumberAnswer ParseNumberAnswer(const QString& answer, const NumberLimits& limits);
// The check of an input box that asks for one number: the message that
// names the box (caption, the box's prompt) when the answer is refused,
// empty when it is taken.
std::function<QString(const QString&)> NumberAnswerCheck(const QString& caption,
                                                         const NumberLimits& limits);

// The answer to a Custom period box of the readings and graph windows. These
// boxes store nothing, they set the period shown: the answer is read by the
// number it begins with ("." as the decimal point, blanks ignored), to the
// nearest whole day with halves to the even neighbour ("2.5" gives 2, "3.5"
// gives 4, "14 days" gives 14). Cancel (a null text), an empty answer, one
// that does not begin with a number and 0 keep the period without a word; a
// period below 1 or above 32767 days is refused.
NumberAnswer ParsePeriodAnswer(const QString& answer);
// The check of a Custom period box: the message that names the box (caption,
// its prompt) when ParsePeriodAnswer refuses the answer, empty otherwise.
std::function<QString(const QString&)> PeriodAnswerCheck(const QString& caption);

// The enquiry period (Settings > Default Enquiry Period): whole days from 0
// to 32767.
NumberLimits DaysBackLimits();
// The battery warning level: volts from 0 up.
NumberLimits BatteryLimits();

}  // namespace tilm
