#pragma once

// An ordered set of integers held as closed ranges, written and read in a
// compact text syntax such as "41500-41505" or "1-3,7,R2-R1" (R counts from
// the end of a sequence whose length is known only later).
//
// Within bounds of the same kind (counted from the start or from the end)
// ranges are ordered, do not overlap and are not adjacent. Counts are summed
// in 64 bits: the open range "-" alone spans more than 32 bits.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GRangeBound.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

class GRangeList
{
public:
    GRangeList() = default;
    explicit GRangeList(const char* text);
    explicit GRangeList(const GString& text);
    GRangeList(const GRangeList& other);
    // The intersection of a and b.
    GRangeList(const GRangeList& a, const GRangeList& b);
    // UTF-16 code ranges: 0 the letters A-Z, 1 the CJK ranges, 2 every unit.
    explicit GRangeList(int characterClass);
    ~GRangeList();

    GRangeList& operator=(const GRangeList& other);
    bool operator==(const GRangeList& other) const;

    // 0 valid, 1 a character outside the syntax, 2 malformed or empty.
    int Parse(const GString& text);
    int Parse(const GBuffer& text);

    // Open bounds are left out ("5-", "--3", "-"), except an open start before
    // a bound that is not a negative number: that one is written as its number,
    // so that the text reads back as the same list.
    void ToText(GString& out, int offset, const GString& itemSeparator, const GString& rangeSeparator) const;
    void ToShortText(GString& out, int maxRanges, const GString& spanSeparator, int offset,
                     const GString& itemSeparator, const GString& rangeSeparator) const;

    // The adders return 0 when nothing changed, 1 when the values became a
    // range of their own, 3 when existing ranges were extended or absorbed.
    int AddBounds(int start, bool startFromEnd, int end, bool endFromEnd);
    int Add(int value);
    int AddFromEnd(int value);
    int AddRange(int first, int last);
    int AddCount(int start, int count);
    int AddValues(const GTable<int>& values);
    int AddList(const GRangeList& other);

    void Clear();
    void SetAll();
    bool IsAll() const { return mAll; }

    int GetRangeCount() const;
    // count is end - start + 1, at most 2147483647.
    void GetRange(int index, int& first, int& count) const;
    void GetRangeBounds(int index, GRangeBound& start, GRangeBound& end) const;
    // 2147483647 when all is set or the sum does not fit.
    int GetCount() const;
    void GetBounds(int& first, int& last) const;
    bool Contains(int value) const;
    int CheckRange(int first, int last) const;
    int GetNext(int value) const;
    int GetPrevious(int value) const;
    bool FindRange(int value, bool fromEnd, int& index) const;
    bool HasFromEndBounds() const;
    bool IsValid() const;
    int CompareWith(const GRangeList& other) const;

    void Offset(int delta);
    void ResolveFromEnd(int count);

private:
    struct Place
    {
        int index;
        bool inside;
    };

    Place Locate(const GRangeBound& bound) const;
    // Adds first to last (first not above last when both are of one kind).
    int Merge(const GRangeBound& first, const GRangeBound& last);
    long long SumOfCounts() const;
    void RemoveRanges(int index, int number);
    bool JoinWithNext(int index, int next);
    void Append(const GRangeBound& start, const GRangeBound& end);
    void AppendBound(GString& out, const GRangeBound& bound, int offset, bool isStart) const;

    bool mAll = false;
    GTable<GRangeBound> mStarts;
    GTable<GRangeBound> mEnds;
};
