#pragma once

// Reading numbers that the user typed into the records dialogs.

#include <QString>
#include <optional>

namespace tilm {

// True when the text, apart from leading and trailing blanks, reads as a
// number written with the user's decimal symbol (a sign, digits, one decimal
// symbol and an exponent are allowed). Values that do not fit a double are not
// numbers.
bool IsNumericText(const QString& text);
// The number at the start of the text after the decimal symbol became ".".
double NumericValue(const QString& text);
// A profile number: digits only, from 1 to 2147483647; nothing else names a
// readings table.
std::optional<qint64> ParseProfileNumber(const QString& text);
// Rounds to the nearest whole number, halves to the even neighbour.
qint64 RoundHalfEven(double value);

}  // namespace tilm
