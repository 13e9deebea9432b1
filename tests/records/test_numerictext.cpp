#include <gtest/gtest.h>

#include <cmath>

#include "modgen.h"
#include "numerictext.h"

using namespace tilm;

namespace {

struct DecimalSymbolScope {
    explicit DecimalSymbolScope(char c) { SetDecimalSymbol(QLatin1Char(c)); }
    ~DecimalSymbolScope() { SetDecimalSymbol(QLatin1Char('.')); }
};

}  // namespace

// One rule for every numeric box: a complete number in the user's decimal
// form, checked against the box's limits as typed.
TEST(TypedNumbers, TableOfCases) {
    using R = NumberRefusal;
    const NumberLimits any;
    const NumberLimits raw{0.0, 32767.0, true};
    const NumberLimits days{0.0, 32767.0, true};
    const struct {
        char symbol;
        const char* text;
        const NumberLimits& limits;
        R refusal;
        double value;
    } cases[] = {
        {'.', "14.1", any, R::None, 14.1},
        {'.', "  -2.5e1 ", any, R::None, -25},
        {'.', ".5", any, R::None, 0.5},
        {'.', "7.", any, R::None, 7},
        {'.', "-0", any, R::None, 0},
        {'.', "1x.5", any, R::NotANumber, 0},
        {'.', "14,1", any, R::NotANumber, 0},
        {'.', "1,000", any, R::NotANumber, 0},
        {'.', "", any, R::NotANumber, 0},
        {'.', "abc", any, R::NotANumber, 0},
        {'.', "inf", any, R::NotANumber, 0},
        {'.', "nan", any, R::NotANumber, 0},
        {'.', "0x10", any, R::NotANumber, 0},
        {'.', "1e400", any, R::NotANumber, 0},
        {'.', "1 5", any, R::NotANumber, 0},
        {',', "14,1", any, R::None, 14.1},
        {',', "14.1", any, R::NotANumber, 0},
        {',', "1.000,5", any, R::NotANumber, 0},
        {'.', "32767", raw, R::None, 32767},
        {'.', "32768", raw, R::OutOfRange, 32768},
        {'.', "1e300", raw, R::OutOfRange, 1e300},
        {'.', "12.5", raw, R::NotWhole, 12.5},
        {'.', "1e3", raw, R::None, 1000},
        {'.', "-1", days, R::OutOfRange, -1},
        {',', "3,0", days, R::None, 3},
    };
    for (const auto& c : cases) {
        DecimalSymbolScope symbol(c.symbol);
        SCOPED_TRACE(std::string(c.text) + " with " + c.symbol);
        const TypedNumber n = ReadTypedNumber(QString::fromLatin1(c.text), c.limits);
        EXPECT_EQ(n.refusal, c.refusal);
        if (c.refusal != R::NotANumber) EXPECT_DOUBLE_EQ(n.value, c.value);
        EXPECT_EQ(IsNumericText(QString::fromLatin1(c.text)), c.refusal != R::NotANumber);
    }
}

TEST(TypedNumbers, RefusalsNameTheBox) {
    DecimalSymbolScope symbol(',');
    EXPECT_EQ(
        NumberRefusalMessage(QStringLiteral("Rain:"), NumberRefusal::NotANumber),
        QStringLiteral("The box \"Rain\" does not hold a number. Type a number such as 12,5."));
    EXPECT_EQ(NumberRefusalMessage(QStringLiteral("Days"), NumberRefusal::OutOfRange,
                                   NumberLimits{0.0, 32767.0, true}),
              QStringLiteral("The box \"Days\" takes numbers from 0 to 32767."));
    EXPECT_EQ(NumberRefusalMessage(QStringLiteral("Volts"), NumberRefusal::OutOfRange,
                                   NumberLimits{0.5, std::nullopt, false}),
              QStringLiteral("The box \"Volts\" takes numbers of 0,5 or more."));
}

TEST(TypedNumbers, SettingsAnswers) {
    using D = DaysBackAnswer::Outcome;
    using B = BatteryAnswer::Outcome;
    const struct {
        const char* answer;
        D days;
        int value;
        B battery;
    } cases[] = {
        {"14", D::Set, 14, B::Set},          {"  30  ", D::Set, 30, B::Set},
        {"14.6", D::Refused, 0, B::Set},     {"14,6", D::Refused, 0, B::Refused},
        {"days", D::Refused, 0, B::Refused}, {"-3", D::Refused, 0, B::Refused},
        {"40000", D::Refused, 0, B::Set},    {"   ", D::Keep, 0, B::Keep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const DaysBackAnswer d = ParseDaysBackAnswer(QString::fromLatin1(c.answer));
        EXPECT_EQ(d.outcome, c.days);
        if (c.days == D::Set) EXPECT_EQ(d.days, c.value);
        EXPECT_EQ(ParseBatteryAnswer(QString::fromLatin1(c.answer)).outcome, c.battery);
    }
    EXPECT_EQ(ParseDaysBackAnswer(QString()).outcome, D::Keep);  // Cancel
    EXPECT_EQ(ParseBatteryAnswer(QString()).outcome, B::Keep);
    EXPECT_DOUBLE_EQ(ParseBatteryAnswer(QStringLiteral("3.2")).volts, 3.2);
}
