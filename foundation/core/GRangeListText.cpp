/*
 * Turns text into ranges and ranges back into text. Parsing filters the characters first, then
 * runs a state machine over the rest and hands each finished item to AddBounds, so items may come
 * in any order and may overlap. Writing walks the start and end tables in step and leaves most
 * open bounds blank. The short form uses the full one while the list is small enough and otherwise
 * shows just the outermost bounds.
 */
#include "foundation/core/GRangeList.h"

#include "foundation/text/GEncoding.h"

#include <climits>

// The text form of a range list: parsing and writing.

namespace
{

// Takes 64 bits so that a bound plus an offset cannot overflow: 2147483647 with offset 1 is
// written as 2147483648.
void AppendDecimal(GString& out, long long value)
{
    out += GString(value);
}

} // namespace

int GRangeList::Parse(const GString& text)
{
    return Parse(text.GetBytes(GEncoding::GetBuiltIn(GEncoding::kBuiltInASCII)));
}

// The list matches the text only when the result is 0. A character outside the syntax gives 1
// before the old ranges are cleared, so they stay; a malformed item gives 2 after the items before
// it were added, so "1-3,,5" leaves 1-3 in the list.
int GRangeList::Parse(const GBuffer& text)
{
    mAll = false;
    const char* data = text.GetData();
    const int length = text.GetLength();
    if (length == 0)
    {
        Clear();
        return 2;
    }

    // Blanks and tabs are dropped wherever they stand, even inside a number: "1 2" is read as 12.
    GBuffer chars;
    for (int i = 0; i < length; ++i)
    {
        const char c = data[i];
        if (c == ' ' || c == '\t')
            continue;
        if ((c >= '0' && c <= '9') || c == ',' || c == '-' || c == 'R' || c == 'r')
            chars += c;
        else
            return 1;
    }

    Clear();
    // The state tells what has been read of the current item, and so whether a dash is a sign or a
    // separator. "-5--3" passes through LeadingDash, HaveStart, HaveDash, NegativeEnd and
    // ItemDone, and adds -5 to -3.
    enum State
    {
        ItemStart,
        LeadingDash,
        HaveStart,
        HaveDash,
        NegativeEnd,
        ItemDone
    };
    State state = ItemStart;
    const char* p = chars.GetData();
    const int n = chars.GetLength();
    int i = 0;
    GRangeBound start;

    // A run of digits; false when there is none or it does not fit the limit.
    auto readNumber = [&](long long limit, long long& value)
    {
        if (i >= n || p[i] < '0' || p[i] > '9')
            return false;
        value = 0;
        // Once the value passes the limit, further digits are skipped but not added, so a long run
        // cannot overflow the 64-bit value.
        bool fits = true;
        while (i < n && p[i] >= '0' && p[i] <= '9')
        {
            if (fits)
            {
                value = value * 10 + (p[i] - '0');
                if (value > limit)
                    fits = false;
            }
            ++i;
        }
        return fits;
    };
    auto isDigit = [&]() { return i < n && p[i] >= '0' && p[i] <= '9'; };
    auto isR = [&]() { return i < n && (p[i] == 'R' || p[i] == 'r'); };
    // "R" followed by a number of at least 1.
    auto readFromEnd = [&](int& value)
    {
        ++i;
        long long number = 0;
        if (!readNumber(INT_MAX, number) || number < 1)
            return false;
        value = static_cast<int>(number);
        return true;
    };

    // Each pass consumes at least one character or returns, so the loop ends.
    while (i < n)
    {
        long long number = 0;
        int value = 0;
        switch (state)
        {
        case ItemStart:
            if (isDigit())
            {
                if (!readNumber(INT_MAX, number))
                    return 2;
                start = GRangeBound{static_cast<int>(number), false};
                state = HaveStart;
            }
            else if (p[i] == '-')
            {
                ++i;
                state = LeadingDash;
            }
            else if (isR())
            {
                if (!readFromEnd(value))
                    return 2;
                start = GRangeBound{value, true};
                state = HaveStart;
            }
            else
            {
                return 2;
            }
            break;
        case LeadingDash:
            if (isDigit())
            {
                // The limit is one higher than for positive numbers so that -2147483648 can be
                // read; the sign is applied in 64 bits before narrowing.
                if (!readNumber(-static_cast<long long>(INT_MIN), number))
                    return 2;
                start = GRangeBound{static_cast<int>(-number), false};
                state = HaveStart;
            }
            else if (p[i] == ',')
            {
                ++i;
                AddBounds(GRangeBound::kOpenStart, false, GRangeBound::kOpenEnd, false);
                state = ItemStart;
            }
            else if (p[i] == '-')
            {
                ++i;
                // A second dash means that the start was left out: "--3" runs from the open start
                // to -3.
                start = GRangeBound{GRangeBound::kOpenStart, false};
                state = NegativeEnd;
            }
            else
            {
                return 2;
            }
            break;
        case HaveStart:
            if (p[i] == '-')
            {
                ++i;
                state = HaveDash;
            }
            else if (p[i] == ',')
            {
                ++i;
                AddBounds(start.mValue, start.mFromEnd, start.mValue, start.mFromEnd);
                state = ItemStart;
            }
            else
            {
                return 2;
            }
            break;
        case HaveDash:
            if (isDigit())
            {
                if (!readNumber(INT_MAX, number))
                    return 2;
                AddBounds(start.mValue, start.mFromEnd, static_cast<int>(number), false);
                state = ItemDone;
            }
            else if (p[i] == '-')
            {
                ++i;
                state = NegativeEnd;
            }
            else if (p[i] == ',')
            {
                ++i;
                AddBounds(start.mValue, start.mFromEnd, GRangeBound::kOpenEnd, false);
                state = ItemStart;
            }
            else if (isR())
            {
                if (!readFromEnd(value))
                    return 2;
                AddBounds(start.mValue, start.mFromEnd, value, true);
                state = ItemDone;
            }
            else
            {
                return 2;
            }
            break;
        case NegativeEnd:
            if (!isDigit() || !readNumber(-static_cast<long long>(INT_MIN), number))
                return 2;
            AddBounds(start.mValue, start.mFromEnd, static_cast<int>(-number), false);
            state = ItemDone;
            break;
        case ItemDone:
            if (p[i] != ',')
                return 2;
            ++i;
            state = ItemStart;
            break;
        }
    }

    // The end of the text closes the last item as a comma would. ItemStart here means blank text
    // or a trailing comma, as in "5,", and NegativeEnd a dash without its number, as in "5--";
    // both give 2.
    switch (state)
    {
    case LeadingDash:
        AddBounds(GRangeBound::kOpenStart, false, GRangeBound::kOpenEnd, false);
        return 0;
    case HaveStart:
        AddBounds(start.mValue, start.mFromEnd, start.mValue, start.mFromEnd);
        return 0;
    case HaveDash:
        AddBounds(start.mValue, start.mFromEnd, GRangeBound::kOpenEnd, false);
        return 0;
    case ItemDone:
        return 0;
    case ItemStart:
    case NegativeEnd:
        break;
    }
    return 2;
}

void GRangeList::AppendBound(GString& out, const GRangeBound& bound, int offset, bool isStart) const
{
    // Which value counts as open depends on the side, so the open-end value used as a start is
    // still written in digits.
    if (!bound.mFromEnd && bound.mValue == (isStart ? GRangeBound::kOpenStart : GRangeBound::kOpenEnd))
        return;
    if (bound.mFromEnd)
        out += GString("R");
    AppendDecimal(out, static_cast<long long>(bound.mValue) + offset);
}

// Leaves out empty when all is set or there are no ranges. A range with equal bounds is written
// once, so 7 to 7 gives "7".
void GRangeList::ToText(GString& out, int offset, const GString& itemSeparator,
                        const GString& rangeSeparator) const
{
    out.Clear();
    if (mAll)
        return;
    const int count = GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out += itemSeparator;
        const GRangeBound& start = mStarts[i];
        const GRangeBound& end = mEnds[i];
        // An open start followed by "-" and a plain number or an "R" bound
        // would read back as a negative value or as malformed text, so the
        // open start is written as its number there.
        const bool ambiguous = !start.mFromEnd && start.mValue == GRangeBound::kOpenStart &&
                               !(start == end) &&
                               (end.mFromEnd || (end.mValue != GRangeBound::kOpenEnd && end.mValue >= 0));
        if (ambiguous)
            AppendDecimal(out, static_cast<long long>(start.mValue) + offset);
        else
            AppendBound(out, start, offset, true);
        if (!(mStarts[i] == mEnds[i]))
        {
            out += rangeSeparator;
            AppendBound(out, mEnds[i], offset, false);
        }
    }
}

void GRangeList::ToShortText(GString& out, int maxRanges, const GString& spanSeparator, int offset,
                             const GString& itemSeparator, const GString& rangeSeparator) const
{
    const int count = GetRangeCount();
    if (mAll || count <= maxRanges)
    {
        ToText(out, offset, itemSeparator, rangeSeparator);
        return;
    }
    // The ranges "1-3,7,10-12" with maxRanges 2 and "..." as spanSeparator give "1...12"; the gaps
    // between them are not shown. Equal outer bounds, as for a single value with maxRanges 0, are
    // written once.
    out.Clear();
    const GRangeBound& first = mStarts[0];
    const GRangeBound& last = mEnds[count - 1];
    AppendBound(out, first, offset, true);
    if (!(first == last))
    {
        out += spanSeparator;
        AppendBound(out, last, offset, false);
    }
}
