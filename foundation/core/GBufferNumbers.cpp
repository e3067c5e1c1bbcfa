// Number text of GBuffer: decimal text of integers and doubles, printf-style
// text of a double, and reading numbers back from text.

#include "foundation/core/GBuffer.h"

#include <boost/spirit/include/karma_generate.hpp>
#include <boost/spirit/include/karma_real.hpp>
#include <boost/spirit/include/qi_parse.hpp>
#include <boost/spirit/include/qi_real.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace
{

namespace karma = boost::spirit::karma;
namespace qi = boost::spirit::qi;

// Karma's real-number policy with the precision and the choice of form per
// call. Karma scales a value for the scientific form by the truncated log10,
// which rounds up just below a power of ten and then yields a mantissa below
// 1 ("0.999999999999999e06"). So this policy scales the value itself, to a
// mantissa from 1 to below 10 (10 only by rounding, then written as 1 with the
// exponent raised), lets Karma write the mantissa in fixed form and writes
// the exponent after it.
class RealPolicy : public karma::real_policies<double>
{
public:
    RealPolicy(unsigned precision, bool alwaysFixed) : mPrecision(precision), mAlwaysFixed(alwaysFixed) {}

    static int floatfield(double) { return fmtflags::fixed; }
    unsigned precision(double) const { return mPrecision; }

    template <typename Inserter, typename OutputIterator, typename Policies>
    bool call(OutputIterator& sink, double n, const Policies& p) const
    {
        double v = std::fabs(n);
        if (mAlwaysFixed || v == 0 || (v >= 1e-3 && v < 1e5))
            return Inserter::call_n(sink, n, p);
        int exponent = static_cast<int>(std::floor(std::log10(v)));
        double m = Scale(v, exponent);
        while (m >= 10)
            m = Scale(v, ++exponent);
        while (m < 1)
            m = Scale(v, --exponent);
        unsigned digits = std::min(mPrecision, 16u); // Karma's own limit for doubles
        double whole;
        double fraction = std::modf(m, &whole);
        double scale = boost::spirit::traits::pow10<double>(digits);
        if (whole >= 9 && std::floor(fraction * scale + 0.5) >= scale)
        {
            m = 1;
            ++exponent;
        }
        if (!Inserter::call_n(sink, std::signbit(n) ? -m : m, p))
            return false;
        std::string e = "e";
        if (exponent < 0)
            e += '-';
        int magnitude = std::abs(exponent);
        if (magnitude < 10)
            e += '0';
        e += std::to_string(magnitude);
        for (char c : e)
        {
            *sink = c;
            ++sink;
        }
        return true;
    }

private:
    // v / 10^exponent through the table of powers 10^0 to 10^308.
    static double Scale(double v, int exponent)
    {
        if (exponent >= 0)
            return v / boost::spirit::traits::pow10<double>(static_cast<unsigned>(exponent));
        unsigned up = static_cast<unsigned>(-exponent);
        if (up > 308)
            return v * boost::spirit::traits::pow10<double>(308) *
                   boost::spirit::traits::pow10<double>(up - 308);
        return v * boost::spirit::traits::pow10<double>(up);
    }

    unsigned mPrecision;
    bool mAlwaysFixed;
};

// Trailing fractional zeros and a trailing point go, unless the text has an
// exponent, whose digits stay whole.
void CleanUp(std::string& text)
{
    if (text.find('.') == std::string::npos || text.find_first_of("eE") != std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

// From 2^53 on every double is a whole number.
constexpr double kFirstWholeOnly = 9007199254740992.0;

std::string RealText(double value, unsigned precision, bool alwaysFixed)
{
    // Karma finds the integer digits of the fixed form by repeated division,
    // which goes wrong for large values (1e23 came out as 1099...); such a
    // value is whole, and its exact digits are written here.
    if (alwaysFixed && std::isfinite(value) && std::fabs(value) >= kFirstWholeOnly)
    {
        char digits[400];
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
        if (result.ec == std::errc())
            return std::string(digits, result.ptr);
    }
    std::string text;
    std::back_insert_iterator<std::string> sink(text);
    karma::real_generator<double, RealPolicy> generator(RealPolicy(precision, alwaysFixed));
    if (!karma::generate(sink, generator, value))
        text.clear();
    CleanUp(text);
    return text;
}

// A printf format that reads at most one double: "%%" anywhere, and at most
// one conversion made of flags, a width and a precision given as digits and
// a floating-point conversion letter. Anything else (another conversion, a
// length modifier, "*" or "$" arguments) would read arguments that were never
// passed, so such a format gives empty text.
bool IsDoubleFormat(const char* format)
{
    int conversions = 0;
    for (const char* p = format; *p != 0; ++p)
    {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p != 0 && std::strchr("-+ #0'", *p) != nullptr)
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.')
        {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == 0 || std::strchr("eEfFgGaA", *p) == nullptr)
            return false;
        ++conversions;
    }
    return conversions <= 1;
}

template <typename T> void AssignDecimal(GBuffer& out, T value)
{
    char text[24];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.Assign(text, static_cast<int>(result.ptr - text));
}

// White space as the text helpers define it: form feed is not included.
bool IsSpace(unsigned char c)
{
    return c == 8 || c == 9 || c == 10 || c == 11 || c == 13 || c == 32;
}

// Decimal digits after optional white space and sign, wrapping silently.
template <typename Unsigned> Unsigned ParseDecimal(const char* p, int length)
{
    int i = 0;
    while (i < length && IsSpace(static_cast<unsigned char>(p[i])))
        ++i;
    bool negative = false;
    if (i < length && (p[i] == '+' || p[i] == '-'))
        negative = p[i++] == '-';
    Unsigned value = 0;
    for (; i < length && p[i] >= '0' && p[i] <= '9'; ++i)
        value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(p[i] - '0'));
    return negative ? static_cast<Unsigned>(Unsigned(0) - value) : value;
}

} // namespace

GBuffer::GBuffer(int value) : GBuffer()
{
    Assign(value);
}

GBuffer::GBuffer(unsigned int value) : GBuffer()
{
    Assign(value);
}

GBuffer::GBuffer(long long value) : GBuffer()
{
    Assign(value);
}

GBuffer::GBuffer(unsigned long long value) : GBuffer()
{
    AssignDecimal(*this, value);
}

GBuffer::GBuffer(double value) : GBuffer()
{
    std::string text = RealText(value, 6, true);
    CopyFrom(text.data(), static_cast<int>(text.size()), static_cast<int>(text.size()));
}

GBuffer::GBuffer(const GBuffer& format, double value) : GBuffer()
{
    Assign(format, value);
}

void GBuffer::Assign(int value)
{
    AssignDecimal(*this, value);
}

void GBuffer::Assign(unsigned int value)
{
    AssignDecimal(*this, value);
}

void GBuffer::Assign(long long value)
{
    AssignDecimal(*this, value);
}

void GBuffer::Assign(int value, int minDigits)
{
    char text[1024];
    int n = std::snprintf(text, sizeof text, "%.*d", minDigits, value);
    if (n < 0)
        n = 0;
    if (n >= static_cast<int>(sizeof text))
        n = sizeof text - 1;
    Assign(text, n);
}

void GBuffer::Assign(double value)
{
    std::string text = RealText(value, 15, false);
    CopyFrom(text.data(), static_cast<int>(text.size()), static_cast<int>(text.size()));
}

void GBuffer::Assign(double value, int precision)
{
    std::string text = RealText(value, precision < 0 ? 0u : static_cast<unsigned>(precision), true);
    CopyFrom(text.data(), static_cast<int>(text.size()), static_cast<int>(text.size()));
}

void GBuffer::Assign(const GBuffer& format, double value)
{
    const char* f = format.GetCString();
    char text[1024];
    int n = -1;
    if (IsDoubleFormat(f))
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        n = std::snprintf(text, sizeof text, f, value);
#pragma GCC diagnostic pop
    }
    if (n < 0)
    {
        Assign(nullptr, 0);
        return;
    }
    if (n >= static_cast<int>(sizeof text))
        n = sizeof text - 1;
    std::string result(text, static_cast<std::size_t>(n));
    CleanUp(result);
    CopyFrom(result.data(), static_cast<int>(result.size()), static_cast<int>(result.size()));
}

long GBuffer::ToLong() const
{
    return std::strtol(GetCString(), nullptr, 10);
}

int GBuffer::ToInt() const
{
    return static_cast<int>(ParseDecimal<unsigned int>(mData, mLength));
}

long long GBuffer::ToInt64() const
{
    return static_cast<long long>(ParseDecimal<unsigned long long>(mData, mLength));
}

double GBuffer::ToDouble() const
{
    double value = 0.0;
    const char* first = mData;
    const char* last = mData + mLength;
    if (mLength <= 0 || !qi::parse(first, last, qi::double_, value))
        return 0.0;
    return value;
}
