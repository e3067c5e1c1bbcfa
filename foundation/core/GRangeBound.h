#pragma once

// One bound of a range in a GRangeList. A bound may count from the end of a
// sequence whose length is known only later: 1 is the last item, 2 the one
// before it.
struct GRangeBound
{
    int mValue = 0;
    bool mFromEnd = false;

    // Open bounds: one more than the smallest and one less than the largest
    // 32-bit value; they never count from the end.
    static constexpr int kOpenStart = -2147483647;
    static constexpr int kOpenEnd = 2147483646;

    bool operator==(const GRangeBound& other) const
    {
        return mValue == other.mValue && mFromEnd == other.mFromEnd;
    }
};
