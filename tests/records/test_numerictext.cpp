/*
 * Checks the shared reading of typed numbers. ReadTypedNumber needs a complete number in the
 * current decimal symbol and then tests it against a box's limits. IsNumericText agrees with it on
 * what counts as a number. NumberRefusalMessage names the box in the refusal. ParseNumberAnswer
 * and ParsePeriodAnswer turn free-text answers into Set, Keep or Refused. A scope object switches
 * the decimal symbol for one case at a time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modgen.h"
#include "numerictext.h"

using namespace tilm;

namespace {

// Sets the decimal symbol for its own lifetime, then always restores '.' rather than whatever
// symbol was set before.
struct DecimalSymbolScope {
    explicit DecimalSymbolScope(char c) { SetDecimalSymbol(QLatin1Char(c)); }
    ~DecimalSymbolScope() { SetDecimalSymbol(QLatin1Char('.')); }
};

}  // namespace

// One rule for every numeric box: a complete number in the user's decimal
// form, checked against the box's limits as typed.
TEST(TypedNumbers, TableOfCases) {
    using R = NumberRefusal;
    // Default limits refuse nothing by range, so only the form of the text matters in the `any`
    // cases.
    const NumberLimits any;
    // The third field demands a whole number: with it, "12.5" is NotWhole, while "1e3" passes as
    // 1000.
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
        // Constructed inside the loop, so every case starts with its own symbol and ends back on
        // '.'.
        DecimalSymbolScope symbol(c.symbol);
        SCOPED_TRACE(std::string(c.text) + " with " + c.symbol);
        const TypedNumber n = ReadTypedNumber(QString::fromLatin1(c.text), c.limits);
        EXPECT_EQ(n.refusal, c.refusal);
        // The parsed value is reported even when the limits refuse it; for example, "32768" gives
        // OutOfRange with the value 32768.
        if (c.refusal != R::NotANumber) EXPECT_DOUBLE_EQ(n.value, c.value);
        // IsNumericText takes no limits, so it is true for every case except NotANumber, including
        // out-of-range and fractional ones.
        EXPECT_EQ(IsNumericText(QString::fromLatin1(c.text)), c.refusal != R::NotANumber);
    }
}

TEST(TypedNumbers, RefusalsNameTheBox) {
    // The comma symbol appears in the messages, both in the example "12,5" and in a lower bound of
    // 0.5 shown as "0,5". A trailing colon on the label is dropped from the quoted box name.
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

// The enquiry period setting and the battery warning level.
TEST(TypedNumbers, SettingsAnswers) {
    using O = NumberAnswer::Outcome;
    // For each answer, there is an expected outcome and value under the days-back limits, and an
    // outcome under the battery limits.
    const struct {
        const char* answer;
        O days;
        int value;
        O battery;
    } cases[] = {
        {"14", O::Set, 14, O::Set},
        {"  30  ", O::Set, 30, O::Set},
        {"0", O::Set, 0, O::Set},
        {"14.6", O::Refused, 0, O::Set},
        {"14,6", O::Refused, 0, O::Refused},
        {"days", O::Refused, 0, O::Refused},
        {" 10 days", O::Refused, 0, O::Refused},
        {"-3", O::Refused, 0, O::Refused},
        {"40000", O::Refused, 0, O::Set},
        {"   ", O::Keep, 0, O::Keep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The days-back limits accept only whole numbers from 0 up, so "14.6", "-3" and "40000"
        // are refused. The battery limits accept fractions and 40000 but still refuse negatives
        // and the comma form.
        const NumberAnswer d = ParseNumberAnswer(QString::fromLatin1(c.answer), DaysBackLimits());
        EXPECT_EQ(d.outcome, c.days);
        EXPECT_EQ(d.value, c.value);
        EXPECT_EQ(ParseNumberAnswer(QString::fromLatin1(c.answer), BatteryLimits()).outcome,
                  c.battery);
    }
    // A null string is what a cancelled input box returns; it keeps the current setting.
    EXPECT_EQ(ParseNumberAnswer(QString(), DaysBackLimits()).outcome, O::Keep);  // Cancel
    // The battery level keeps its fraction instead of rounding.
    EXPECT_DOUBLE_EQ(ParseNumberAnswer(QStringLiteral("3.2"), BatteryLimits()).value, 3.2);
}

// The Custom period of the readings and graph windows stores nothing: it is
// read by its leading number, to the nearest whole day, halves to even.
TEST(TypedNumbers, PeriodAnswers) {
    using O = NumberAnswer::Outcome;
    // Only the leading number counts: "14 days" gives 14. Spaces inside it are dropped, so "1 4"
    // gives 14, and a comma ends it, so "14,6" gives 14. Text with no leading number, and a zero,
    // give Keep. "0.4", which rounds to 0, is refused, as are "-2" and anything above 32767. "2.5"
    // rounds to 2 and "3.5" rounds to 4.
    const struct {
        const char* answer;
        O outcome;
        int days;
    } cases[] = {
        {"14", O::Set, 14},       {" 14 ", O::Set, 14},     {"14 days", O::Set, 14},
        {"2.5", O::Set, 2},       {"3.5", O::Set, 4},       {"0.5e1", O::Set, 5},
        {"1 4", O::Set, 14},      {"32767", O::Set, 32767}, {"0", O::Keep, 0},
        {"", O::Keep, 0},         {"abc", O::Keep, 0},      {"days 14", O::Keep, 0},
        {"0.4", O::Refused, 0},   {"-2", O::Refused, 0},    {"32768", O::Refused, 0},
        {"1e400", O::Refused, 0}, {"14,6", O::Set, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const NumberAnswer a = ParsePeriodAnswer(QString::fromLatin1(c.answer));
        EXPECT_EQ(a.outcome, c.outcome);
        EXPECT_EQ(a.value, c.days);
    }
    EXPECT_EQ(ParsePeriodAnswer(QString()).outcome, O::Keep);  // Cancel
    // Only a refused period gets a message, and it names the box.
    const auto check = PeriodAnswerCheck(QStringLiteral("Number of days before 2025/03/10 : "));
    EXPECT_TRUE(check(QStringLiteral("abc")).isEmpty());
    EXPECT_TRUE(check(QStringLiteral("40000")).contains(QStringLiteral("Number of days before")));
}
