/*
 * Checks how GBuffer turns numbers into text and back. Constructing from a double gives up to six
 * decimals without an exponent, Assign switches to an exponent for large and small values, and
 * further forms take a precision or a printf-style format. Parsing reads the longest valid start
 * of the text and gives 0 when there is none. The helpers at the top each pick one of these paths
 * and return plain strings, so most tests are tables of input and expected text.
 */
#include "foundation/core/GBuffer.h"
#include "support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
using buffer_test::Text;

// The constructor and Assign format the same double differently: 123456.5 keeps all its digits
// here, while Auto15 writes 123456 as 1.23456e05.
std::string Fixed6(double v)
{
    return Text(GBuffer(v));
}

std::string Auto15(double v)
{
    GBuffer b;
    b.Assign(v);
    return Text(b);
}

std::string Precision(double v, int p)
{
    GBuffer b;
    b.Assign(v, p);
    return Text(b);
}

std::string Formatted(const char* format, double v)
{
    return Text(GBuffer(GBuffer(format), v));
}

// AssignStatic keeps the pointer instead of copying, so the argument must outlive the buffer, as a
// string literal does.
GBuffer Borrowed(const char* literal)
{
    GBuffer b;
    b.AssignStatic(literal);
    return b;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

} // namespace

TEST(GBufferNumbers, IntegerText)
{
    EXPECT_EQ("0", Text(GBuffer(0)));
    EXPECT_EQ("-42", Text(GBuffer(-42)));
    // The lowest int has no positive counterpart, so a conversion that negates in the same type
    // would overflow here. The long long minimum below tests the same edge.
    EXPECT_EQ("-2147483648", Text(GBuffer(std::numeric_limits<int>::min())));
    EXPECT_EQ("4294967295", Text(GBuffer(4294967295u)));
    EXPECT_EQ("-9223372036854775808", Text(GBuffer(std::numeric_limits<long long>::min())));
    EXPECT_EQ("18446744073709551615", Text(GBuffer(std::numeric_limits<unsigned long long>::max())));
    EXPECT_EQ("123", Text(GBuffer(123L)));

    GBuffer b("old");
    b.Assign(77);
    EXPECT_EQ("77", Text(b));
    b.Assign(7u);
    EXPECT_EQ("7", Text(b));
    b.Assign(-5000000000LL);
    EXPECT_EQ("-5000000000", Text(b));

    struct
    {
        // digits is a minimum count of digits, and the sign comes on top: -7 with 3 gives -007.
        // Zero with 0 digits gives empty text, while a negative count pads nothing.
        int value, digits;
        const char* text;
    } padded[] = {{7, 2, "07"}, {7, 0, "7"}, {0, 0, ""}, {123, 2, "123"}, {-7, 3, "-007"}, {5, -1, "5"}};
    for (const auto& c : padded)
    {
        b.Assign(c.value, c.digits);
        EXPECT_EQ(c.text, Text(b)) << c.value << " " << c.digits;
    }
}

TEST(GBufferNumbers, FixedSixDigits)
{
    struct
    {
        // Values are rounded to six decimals first, then trailing zeros and a bare point go:
        // 0.9999996 carries over to 1. A negative value that rounds to zero loses its sign, so
        // -0.0000001 gives 0.
        double value;
        const char* text;
    } cases[] = {
        {2.5, "2.5"},
        {3.0, "3"},
        {0.05, "0.05"},
        {3.14159265, "3.141593"},
        {0.9999996, "1"},
        {-0.0000001, "0"},
        {-0.0, "0"},
        {-2.25, "-2.25"},
        {1e20, "100000000000000000000"},
        {123456.5, "123456.5"},
        {0.0000005, "0.000001"},
        {-1.5e-7, "0"},
        // Large values keep every digit of their exact whole value.
        {1e23, "99999999999999991611392"},
        {-1152921504606846976.0, "-1152921504606846976"},
        {9007199254740993.0, "9007199254740992"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Fixed6(c.value)) << c.value;
    const std::string huge = Fixed6(1.5e300);
    // 1.5e300 has 301 digits before the point. Only the leading ones are compared as text; reading
    // the whole string back covers the rest.
    EXPECT_EQ(huge.size(), 301u);
    EXPECT_EQ(huge.substr(0, 17), "15000000000000000");
    EXPECT_EQ(GBuffer(huge.c_str()).ToDouble(), 1.5e300);
    EXPECT_EQ("nan", Fixed6(kNaN));
    // Negating a NaN flips its sign bit, and the text shows that bit.
    EXPECT_EQ("-nan", Fixed6(-kNaN));
    EXPECT_EQ("inf", Fixed6(kInf));
    EXPECT_EQ("-inf", Fixed6(-kInf));
}

TEST(GBufferNumbers, FifteenDigitsWithExponent)
{
    struct
    {
        // 99999.5 and 0.001 stay plain, while 123456 and 0.00025 get an exponent. The exponent has
        // at least two digits and no plus sign, and a whole mantissa keeps one decimal, as in
        // 1.0e100.
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {0.0, "0"},
        {123456.0, "1.23456e05"},
        {250000.0, "2.5e05"},
        {2.5e20, "2.5e20"},
        {1.5e10, "1.5e10"},
        {99999.5, "99999.5"},
        {0.001, "0.001"},
        {0.00025, "2.5e-04"},
        {-1.25e-7, "-1.25e-07"},
        {1e100, "1.0e100"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Auto15(c.value)) << c.value;
    EXPECT_EQ("inf", Auto15(kInf));
}

// In exponent form the mantissa carries up to fifteen decimals, so sixteen digits can appear.
// Rounding must not lift it to 10, which would need the next exponent.
TEST(GBufferNumbers, ValuesJustBelowAPowerOfTen)
{
    // log10 of these rounds up to 6, yet the mantissa stays between 1 and 10.
    EXPECT_EQ("9.999999999999998e05", Auto15(999999.9999999999));
    EXPECT_EQ("9.999999999999989e05", Auto15(999999.999999999));
    EXPECT_EQ("-9.999999999999989e05", Auto15(-999999.999999999));
    EXPECT_EQ("9.999999999999989e-04", Auto15(0.000999999999999999));
    EXPECT_EQ("1000000", Fixed6(999999.9999999999));
    EXPECT_EQ("1.0e06", Auto15(1e6));
    // The extremes keep their exponents and read back as themselves.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    // Only the exponent of the smallest double is compared as text; its digits are checked by
    // reading them back.
    EXPECT_EQ("e-324", Auto15(tiny).substr(Auto15(tiny).size() - 5));
    EXPECT_EQ(tiny, GBuffer(Auto15(tiny).c_str()).ToDouble());
    EXPECT_EQ("1.797693134862316e308", Auto15(huge));
}

TEST(GBufferNumbers, GivenPrecision)
{
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The usual printf rounding to
    // even would give 2 and -2.
    EXPECT_EQ("3", Precision(2.5, 0));
    EXPECT_EQ("-3", Precision(-2.5, 0));
    EXPECT_EQ("2.35", Precision(2.345, 2)); // 2.345 is stored just above
    EXPECT_EQ("1.5", Precision(1.5, 10));
    EXPECT_EQ("0", Precision(-0.004, 2));
    EXPECT_EQ("12345678.9", Precision(12345678.9, 1));
}

TEST(GBufferNumbers, GivenPrecisionOnSeveralThreads)
{
    // The precision is part of each call, not shared state.
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t, &failures]
            {
                // The thread number doubles as the precision: thread 0 expects 3 and thread 3
                // expects 3.142. A precision shared between threads would mix these up.
                const char* expected[] = {"3", "3.1", "3.14", "3.142"};
                for (int i = 0; i < 2000; ++i)
                {
                    GBuffer b;
                    b.Assign(3.14159, t);
                    if (Text(b) != expected[t])
                        ++failures[t];
                }
            });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), failures);
}

TEST(GBufferNumbers, FormattedText)
{
    EXPECT_EQ("12.5", Formatted("%f", 12.5));
    EXPECT_EQ("07", Formatted("%02.f", 7.0));
    EXPECT_EQ("1.250000e+01", Formatted("%e", 12.5)) << "exponent digits stay whole";
    EXPECT_EQ("2", Formatted("%f", 2.0));
    EXPECT_EQ("x = 1.50 mm", Formatted("x = %.2f mm", 1.5)) << "only trailing zeros at the very end go";
    EXPECT_EQ("50%", Formatted("%.0f%%", 50.0));
    EXPECT_EQ("plain", Formatted("plain", 1.0));
    EXPECT_EQ("", Text(GBuffer(GBuffer(), 3.0)));

    // 2000 spaces exceed the area before the number is reached, leaving 1023 characters and the
    // terminator.
    std::string wide(2000, ' ');
    wide += "%f";
    EXPECT_EQ(1023, GBuffer(GBuffer(wide.c_str()), 1.0).GetLength()) << "cut at the 1024-byte area";

    // Formats that would read arguments never passed give empty text.
    for (const char* bad : {"%s", "%d", "%f %f", "%*f", "%1$f", "%n", "%Lf", "%"})
        EXPECT_EQ("", Formatted(bad, 1.0)) << bad;
}

TEST(GBufferNumbers, ParseIntegers)
{
    struct
    {
        // Values beyond 32 bits wrap: 4294967297 is 2^32 + 1 and gives 1. Backspace is skipped as
        // leading space but form feed is not, and a second sign ends the number before it begins.
        const char* text;
        int value;
    } cases[] = {
        {" -42abc", -42},
        {"+7", 7},
        {"\f5", 0},
        {"\t\n\v\r\b 12", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967297", 1},
        {"--3", 0},
        {"12 34", 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, GBuffer(c.text).ToInt()) << c.text;
    EXPECT_EQ(0, GBuffer().ToInt());
    EXPECT_EQ(-9000000000LL, GBuffer(" -9000000000x").ToInt64());
    EXPECT_EQ(std::numeric_limits<long long>::min(), GBuffer("-9223372036854775808").ToInt64());
    EXPECT_EQ(0, GBuffer().ToInt64());

    EXPECT_EQ(-42L, GBuffer("  -42abc").ToLong());
    EXPECT_EQ(0L, GBuffer().ToLong());
    // An unterminated borrowed text is read within its own length.
    static const char digits[] = {'1', '2', '3', '4'};
    GBuffer part;
    // The array has no zero byte, and the length of 2 must stop the parser at 12 although more
    // digits follow.
    part.Borrow(digits, 2);
    EXPECT_EQ(12L, part.ToLong());
    EXPECT_EQ(12, part.ToInt());
}

TEST(GBufferNumbers, ParseDoubles)
{
    struct
    {
        // Unlike the integer parser, this one skips no leading space, so " 1" gives 0. An exponent
        // without digits is ignored, and a second point ends the number.
        const char* text;
        double value;
    } cases[] = {
        {"1.5e3x", 1500.0}, {" 1", 0.0}, {".5", 0.5},  {"5.", 5.0}, {"-2.25", -2.25}, {"+3", 3.0},
        {"1e-2", 0.01},     {"1e", 1.0}, {"abc", 0.0}, {"", 0.0},   {"-.5e1", -5.0},  {"1.5.5", 1.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, GBuffer(c.text).ToDouble()) << c.text;
    // The names for infinity and NaN are accepted in any of these letter cases, and NaN may carry
    // a bracketed payload.
    EXPECT_EQ(kInf, GBuffer("INF").ToDouble());
    EXPECT_EQ(-kInf, GBuffer("-Infinity").ToDouble());
    EXPECT_TRUE(std::isnan(GBuffer("nan(123)").ToDouble()));
    EXPECT_TRUE(std::isnan(GBuffer("NaN").ToDouble()));
    EXPECT_EQ(0.0, GBuffer().ToDouble());

    static const char bytes[] = {'2', '.', '5', '9'};
    GBuffer part;
    part.Borrow(bytes, 3);
    EXPECT_EQ(2.5, part.ToDouble());
    EXPECT_EQ(0.25, Borrowed("0.25").ToDouble());
}

TEST(GBufferNumbers, TextRoundTrips)
{
    for (double v : {0.1, 1.0 / 3.0, 123.456, -98765.4321, 1e-5, 6.02214076e23})
    {
        GBuffer b;
        b.Assign(v);
        // Fifteen digits do not always restore the same double, so the tolerance scales with the
        // value: 1/3 may be off by about 3.3e-15.
        EXPECT_NEAR(v, b.ToDouble(), std::fabs(v) * 1e-14) << Text(b);
    }
}
