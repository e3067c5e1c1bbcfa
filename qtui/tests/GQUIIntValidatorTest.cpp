/*
 * Tests both halves of GQUIIntValidator with tables of typed texts. The validate function sorts a
 * text into acceptable, unfinished or impossible and changes nothing, while fixup rewrites it as a
 * whole number within the range. Together they let a field take unfinished input while the user
 * types and repair it afterwards.
 */
#include "qtui/widgets/GQUIIntValidator.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// A null repaired text means that fixup is not tried for this case.
struct ValidateCase
{
    const char* typed;
    QValidator::State state;
    const char* repaired;
};

// Works on a copy, because fixup changes the string it is given.
QString Repair(const GQUIIntValidator& validator, const char* text)
{
    QString input = QString::fromUtf8(text);
    validator.fixup(input);
    return input;
}
} // namespace

TEST(GQUIIntValidatorTest, TypedTextsWithBottomZero)
{
    GQUIIntValidator validator;
    validator.SetBottom(0);
    // Only the plain spelling of a number in range is acceptable. Thus 007 and +4 are unfinished
    // although their values fit, and so is -5, which lies below the bottom; fixup then makes them
    // 7, 4 and 0.
    const ValidateCase cases[] = {
        {"12", QValidator::Acceptable, "12"},
        {"0", QValidator::Acceptable, "0"},
        {"2147483647", QValidator::Acceptable, "2147483647"},
        {"", QValidator::Intermediate, "0"},
        {"-", QValidator::Intermediate, "0"},
        {"-5", QValidator::Intermediate, "0"},
        {"007", QValidator::Intermediate, "7"},
        {"+4", QValidator::Intermediate, "4"},
        {" 12 ", QValidator::Intermediate, "12"},
        {"99999999999", QValidator::Intermediate, "2147483647"},
        {"12a", QValidator::Invalid, nullptr},
        {"1.5", QValidator::Invalid, nullptr},
        {"--1", QValidator::Invalid, nullptr},
        {"1 2", QValidator::Invalid, nullptr},
    };
    for (const ValidateCase& c : cases)
    {
        SCOPED_TRACE(c.typed);
        QString input = QString::fromUtf8(c.typed);
        int position = 3;
        EXPECT_EQ(validator.validate(input, position), c.state);
        // validate looks at the text only.
        EXPECT_EQ(input, QString::fromUtf8(c.typed));
        EXPECT_EQ(position, 3);
        if (c.repaired != nullptr)
        {
            EXPECT_EQ(Repair(validator, c.typed), QString::fromUtf8(c.repaired));
        }
    }
}

TEST(GQUIIntValidatorTest, FixupRoundsAndClamps)
{
    GQUIIntValidator bottomZero;
    bottomZero.SetBottom(0);
    // Without a bottom set, the range is that of a 32-bit integer.
    GQUIIntValidator whole;
    // Halves are rounded away from zero, and the result is then limited to the range: -2.5 becomes
    // -3 in the whole range but 0 where the bottom is 0. The entries hold references, so both
    // validators must outlive the table.
    const struct
    {
        const GQUIIntValidator& validator;
        const char* input;
        const char* repaired;
    } cases[] = {
        {bottomZero, "2.5", "3"},
        {bottomZero, "2.4", "2"},
        {bottomZero, "99999999999", "2147483647"},
        {bottomZero, "1e3", "1000"},
        {bottomZero, "-2.5", "0"},
        {whole, "-2.5", "-3"},
        {whole, "-2.4", "-2"},
        {whole, "-99999999999", "-2147483648"},
        {whole, "2147483646.7", "2147483647"},
        {whole, "abc", "0"},
        // Not numbers and infinities never reach an integer conversion.
        {whole, "nan", "0"},
        {bottomZero, "nan", "0"},
        {whole, "inf", "2147483647"},
        {whole, "-inf", "-2147483648"},
        {bottomZero, "-inf", "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Repair(c.validator, c.input), QString::fromUtf8(c.repaired));
    }
}

// What is not a number counts as 0 and is then limited like any other value, which gives 5 here.
// The text 4 is below the bottom but only unfinished, since more digits, as in 42, can still make
// it valid.
TEST(GQUIIntValidatorTest, BottomAboveZeroRepairsNotNumbersToBottom)
{
    GQUIIntValidator validator;
    validator.SetBottom(5);
    EXPECT_EQ(Repair(validator, "nan"), QStringLiteral("5"));
    EXPECT_EQ(Repair(validator, ""), QStringLiteral("5"));
    EXPECT_EQ(Repair(validator, "3"), QStringLiteral("5"));
    QString input = QStringLiteral("4");
    int position = 0;
    EXPECT_EQ(validator.validate(input, position), QValidator::Intermediate);
    // Setting the bottom must leave the top where it was.
    EXPECT_EQ(validator.GetTop(), std::numeric_limits<int32_t>::max());
}
