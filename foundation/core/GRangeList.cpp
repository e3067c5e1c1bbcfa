/*
 * Keeps a set of integers as ranges in two parallel tables, where entry i of the starts and of the
 * ends form one range. The shown adding methods lead to AddBounds, which lets Merge find the
 * places of both bounds with Locate and then fuse, extend or insert ranges so that they stay in
 * order and disjoint. A separate flag stands for all values and leaves the tables empty. Contains,
 * CheckRange, GetNext and GetPrevious compare stored numbers alone, so a list with from-end bounds
 * needs ResolveFromEnd before them.
 */
#include "foundation/core/GRangeList.h"

#include <algorithm>
#include <climits>

namespace
{

// Callers compute in 64 bits and narrow here, so a result beyond the int range sticks at the limit
// instead of overflowing.
int ClampToInt(long long value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// a ends one below b (same kind): the two ranges are adjacent.
bool IsJustBelow(const GRangeBound& a, const GRangeBound& b)
{
    // The sum is widened because a value of INT_MAX plus one would overflow an int.
    return a.mFromEnd == b.mFromEnd && static_cast<long long>(a.mValue) + 1 == b.mValue;
}

} // namespace

GRangeList::GRangeList(const char* text)
{
    Parse(GString(text));
}

GRangeList::GRangeList(const GString& text)
{
    Parse(text);
}

GRangeList::GRangeList(const GRangeList& other) : mAll(other.mAll), mStarts(other.mStarts), mEnds(other.mEnds)
{
}

// Builds the intersection of two lists by walking both in ascending order. It relies on each list
// being sorted and disjoint.
GRangeList::GRangeList(const GRangeList& a, const GRangeList& b)
{
    const int countA = a.GetRangeCount();
    const int countB = b.GetRangeCount();
    int j = 0;
    for (int i = 0; i < countA; ++i)
    {
        const int startA = a.mStarts[i].mValue;
        const int endA = a.mEnds[i].mValue;
        // The last range of b that was visited may reach past the end of the previous range of a,
        // so it is tried again. With a = 1-3, 6-9 and b = 2-7, the first pass adds 2-3 and the
        // step back lets 2-7 also yield 6-7.
        if (j > 0)
            --j;
        for (; j < countB; ++j)
        {
            const int startB = b.mStarts[j].mValue;
            const int endB = b.mEnds[j].mValue;
            if (startB > endA)
                break;
            if (endB >= startA)
                AddRange(std::max(startA, startB), std::min(endA, endB));
        }
    }
}

GRangeList::GRangeList(int characterClass)
{
    switch (characterClass)
    {
    case 0:
        AddRange(65, 90);
        break;
    case 1:
        AddRange(0x2E80, 0x2EFF);
        AddRange(0x3000, 0x30FF);
        AddRange(0x31C0, 0x4DBF);
        AddRange(0x4E00, 0x9FFF);
        AddRange(0xF900, 0xFAFF);
        AddRange(0xFE30, 0xFE4F);
        break;
    case 2:
        AddRange(0, 0xFFFF);
        break;
    // An unknown class adds no range.
    default:
        break;
    }
}

GRangeList::~GRangeList() = default;

GRangeList& GRangeList::operator=(const GRangeList& other)
{
    mAll = other.mAll;
    if (this != &other)
    {
        mStarts = other.mStarts;
        mEnds = other.mEnds;
    }
    return *this;
}

bool GRangeList::operator==(const GRangeList& other) const
{
    if (mAll != other.mAll)
        return false;
    const int count = GetRangeCount();
    if (count != other.GetRangeCount())
        return false;
    for (int i = 0; i < count; ++i)
    {
        if (!(mStarts[i] == other.mStarts[i]) || !(mEnds[i] == other.mEnds[i]))
            return false;
    }
    return true;
}

// ---- Adding -------------------------------------------------------------------

GRangeList::Place GRangeList::Locate(const GRangeBound& bound) const
{
    // Returns the range holding the bound, or else the index where it would be inserted. With 1-3
    // and 7-9, 8 gives index 1 inside, 5 gives index 1 outside and 12 gives index 2 outside.
    // Bounds of the other kind are passed over, as their order is unknown until the length is.
    const int count = GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        const GRangeBound& start = mStarts[i];
        const GRangeBound& end = mEnds[i];
        if (start.mFromEnd == bound.mFromEnd && bound.mValue < start.mValue)
            return {i, false};
        if (end.mFromEnd == bound.mFromEnd && bound.mValue <= end.mValue)
            return {i, true};
    }
    return {count, false};
}

void GRangeList::RemoveRanges(int index, int number)
{
    for (int k = 0; k < number; ++k)
    {
        // Later entries move down after each removal, so the same index is removed again. Both
        // tables must shrink together.
        mStarts.Remove(index);
        mEnds.Remove(index);
    }
}

bool GRangeList::JoinWithNext(int index, int next)
{
    if (index < 0 || next >= GetRangeCount() || index >= next)
        return false;
    // Only ranges that touch are joined, such as 1-3 and 4-6 into 1-6; bounds of different kinds
    // never are.
    if (!IsJustBelow(mEnds[index], mStarts[next]))
        return false;
    mEnds[index] = mEnds[next];
    RemoveRanges(next, 1);
    return true;
}

void GRangeList::Append(const GRangeBound& start, const GRangeBound& end)
{
    mStarts.Append(start);
    mEnds.Append(end);
}

int GRangeList::AddBounds(int start, bool startFromEnd, int end, bool endFromEnd)
{
    // The result is 0 when nothing was added, 1 when a range was inserted without absorbing
    // others, and 3 when existing ranges were extended or replaced.
    if (mAll)
        return 0;
    GRangeBound first = GRangeBound{start, startFromEnd};
    GRangeBound last = GRangeBound{end, endFromEnd};
    if (last.mValue < first.mValue)
        std::swap(first, last);
    // With plain bounds throughout, the order is fully known and Merge can work in place.
    // Otherwise the work is done on a copy, which replaces this list only if it passes IsValid.
    if (!first.mFromEnd && !last.mFromEnd && !HasFromEndBounds())
        return Merge(first, last);

    // Bounds of the two kinds are placed independently, and their places can
    // disagree: merging could then leave a range that ends before it starts,
    // or ranges out of order. Such a range is kept as one of its own, or,
    // when even that breaks the order, left out.
    GRangeList merged(*this);
    const int result = merged.Merge(first, last);
    if (merged.IsValid())
    {
        *this = std::move(merged);
        return result;
    }
    // Second attempt, again on a fresh copy: the range is inserted at the place of its first bound
    // without merging.
    GRangeList alone(*this);
    const int at = Locate(first).index;
    alone.mStarts.Insert(at, first);
    alone.mEnds.Insert(at, last);
    if (alone.IsValid())
    {
        *this = std::move(alone);
        return 1;
    }
    return 0;
}

int GRangeList::Merge(const GRangeBound& first, const GRangeBound& last)
{
    // Expects first to be not above last by value. From here l is the place of the start and m
    // that of the end, and the four cases below depend on which of the two falls inside an
    // existing range.
    const Place s = Locate(first);
    const Place e = (first == last) ? s : Locate(last);
    const int l = s.index;
    // Bounds of different kinds are never compared, so with mixed kinds the
    // end may be located before the start: never walk backwards.
    int m = std::max(e.index, l);

    if (s.inside && e.inside && e.index >= l)
    {
        if (l == m)
            return 0;
        // Copied before the removal, because entry m is among those deleted. Adding 2-10 to 1-3,
        // 5-7, 9-11 keeps the end 11 and leaves 1-11.
        const GRangeBound newEnd = mEnds[m];
        RemoveRanges(l + 1, m - l);
        mEnds[l] = newEnd;
        return 3;
    }
    if (s.inside)
    {
        // Here m is the first range beyond the new end, so those between l and m are swallowed.
        // Adding 2-8 to 1-3, 5-7, 9-11 removes 5-7, sets the first end to 8, and then joins 9-11
        // to give 1-11.
        m = std::max(m, l + 1);
        RemoveRanges(l + 1, m - l - 1);
        mEnds[l] = last;
        JoinWithNext(l, l + 1);
        return 3;
    }
    if (e.inside && e.index >= l)
    {
        // Once the covered ranges are gone, the one that held the end sits at index l and only its
        // start has to move. Adding 0-6 to 1-3, 5-7 leaves 0-7.
        RemoveRanges(l, m - l);
        mStarts[l] = first;
        if (l > 0)
            JoinWithNext(l - 1, l);
        return 3;
    }
    RemoveRanges(l, m - l);
    mStarts.Insert(l, first);
    mEnds.Insert(l, last);
    // The next range is joined first, while the new one is still at index l; joining the previous
    // one removes that entry. Adding 4 between 1-3 and 5-7 gives 4-7, then 1-7.
    JoinWithNext(l, l + 1);
    if (l > 0)
        JoinWithNext(l - 1, l);
    // Joining a neighbour does not count here, so that example returns 1.
    return m == l ? 1 : 3;
}

int GRangeList::Add(int value)
{
    return AddBounds(value, false, value, false);
}

int GRangeList::AddFromEnd(int value)
{
    return AddBounds(value, true, value, true);
}

int GRangeList::AddRange(int first, int last)
{
    return AddBounds(first, false, last, false);
}

int GRangeList::AddCount(int start, int count)
{
    if (count > 0)
        return AddRange(start, ClampToInt(static_cast<long long>(start) + count - 1));
    // A negative count runs downwards and includes the start: start 10 with count -3 adds 8-10,
    // while count 3 adds 10-12.
    if (count < 0)
        return AddRange(ClampToInt(static_cast<long long>(start) + count + 1), start);
    return 0;
}

int GRangeList::AddValues(const GTable<int>& values)
{
    int result = 0;
    const int count = values.GetCount();
    // The results are combined by OR, so 0 means that no value changed the list, and one 3 makes
    // the total 3.
    for (int i = 0; i < count; ++i)
        result |= Add(values[i]);
    return result;
}

int GRangeList::AddList(const GRangeList& other)
{
    // Copy first: the other list may be this one.
    const GRangeList source(other);
    int result = 0;
    const int count = source.GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        const GRangeBound& start = source.mStarts[i];
        const GRangeBound& end = source.mEnds[i];
        result |= AddBounds(start.mValue, start.mFromEnd, end.mValue, end.mFromEnd);
    }
    return result;
}

void GRangeList::Clear()
{
    mAll = false;
    mStarts.RemoveAll();
    mEnds.RemoveAll();
}

void GRangeList::SetAll()
{
    mStarts.RemoveAll();
    mEnds.RemoveAll();
    // While this flag is set AddBounds adds nothing; Clear resets it.
    mAll = true;
}

// ---- Queries ------------------------------------------------------------------

int GRangeList::GetRangeCount() const
{
    return mStarts.GetCount();
}

void GRangeList::GetRange(int index, int& first, int& count) const
{
    // A bad index leaves the output arguments untouched, so the caller has to initialise them or
    // check the index.
    if (index < 0 || index >= GetRangeCount())
        return;
    first = mStarts[index].mValue;
    count = ClampToInt(static_cast<long long>(mEnds[index].mValue) - mStarts[index].mValue + 1);
}

void GRangeList::GetRangeBounds(int index, GRangeBound& start, GRangeBound& end) const
{
    if (index < 0 || index >= GetRangeCount())
        return;
    start = mStarts[index];
    end = mEnds[index];
}

long long GRangeList::SumOfCounts() const
{
    long long sum = 0;
    const int count = GetRangeCount();
    // Summed in 64 bits because one range can exceed an int: open at both ends, it counts
    // 4294967294.
    for (int i = 0; i < count; ++i)
        sum += static_cast<long long>(mEnds[i].mValue) - mStarts[i].mValue + 1;
    return sum;
}

int GRangeList::GetCount() const
{
    if (mAll)
        return INT_MAX;
    return ClampToInt(SumOfCounts());
}

void GRangeList::GetBounds(int& first, int& last) const
{
    const int count = GetRangeCount();
    // A list without ranges, which includes one set to all, reports -1 for both.
    if (count == 0)
    {
        first = -1;
        last = -1;
        return;
    }
    first = mStarts[0].mValue;
    last = mEnds[0].mValue;
    // All ranges are visited because, with mixed kinds of bounds, the stored numbers need not
    // ascend.
    for (int i = 1; i < count; ++i)
    {
        first = std::min(first, mStarts[i].mValue);
        last = std::max(last, mEnds[i].mValue);
    }
}

bool GRangeList::Contains(int value) const
{
    if (mAll)
        return true;
    const int count = GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        if (mStarts[i].mValue <= value && value <= mEnds[i].mValue)
            return true;
    }
    return false;
}

int GRangeList::CheckRange(int first, int last) const
{
    // Returns 1 for an exact match with one range, 0 when the span lies within something larger,
    // and 2 otherwise. Against 1-9, the span 1-9 gives 1, 2-5 gives 0 and 8-12 gives 2.
    if (mAll)
        return 0;
    const int count = GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        const int start = mStarts[i].mValue;
        const int end = mEnds[i].mValue;
        if (start <= first && last <= end)
            return (start == first && end == last) ? 1 : 0;
    }
    return 2;
}

int GRangeList::GetNext(int value) const
{
    // Steps to the next member above the value, and returns the value unchanged when there is
    // none, which is how a caller sees the end. With 1-3 and 7-9, 2 gives 3, both 3 and 5 give 7,
    // and 9 gives 9.
    if (mAll)
        return value == INT_MAX ? value : value + 1;
    const int count = GetRangeCount();
    if (count == 0)
        return value;
    int index = -1;
    for (int i = 0; i < count; ++i)
    {
        // Ends up at the last range that starts at or below the value.
        if (mStarts[i].mValue <= value)
            index = i;
    }
    if (index < 0)
        return mStarts[0].mValue;
    if (value < mEnds[index].mValue)
        return value + 1;
    if (index + 1 < count)
        return mStarts[index + 1].mValue;
    return value;
}

int GRangeList::GetPrevious(int value) const
{
    // Mirror of GetNext, searching for the first range that ends at or above the value. With 1-3
    // and 7-9, 7 gives 3, 12 gives 9 and 1 stays 1.
    if (mAll)
        return value == INT_MIN ? value : value - 1;
    const int count = GetRangeCount();
    if (count == 0)
        return value;
    int index = -1;
    for (int i = 0; i < count; ++i)
    {
        if (mEnds[i].mValue >= value)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
        return mEnds[count - 1].mValue;
    if (mStarts[index].mValue < value)
        return value - 1;
    if (index > 0)
        return mEnds[index - 1].mValue;
    return value;
}

bool GRangeList::FindRange(int value, bool fromEnd, int& index) const
{
    // On failure the index is the insertion place, which equals the range count when no range lies
    // beyond the value.
    const int count = GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        const GRangeBound& start = mStarts[i];
        const GRangeBound& end = mEnds[i];
        if (start.mFromEnd == fromEnd && value < start.mValue)
        {
            index = i;
            return false;
        }
        if (end.mFromEnd == fromEnd && value <= end.mValue &&
            (start.mFromEnd != fromEnd || start.mValue <= value))
        {
            index = i;
            return true;
        }
    }
    index = count;
    return false;
}

bool GRangeList::HasFromEndBounds() const
{
    const int count = GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        if (mStarts[i].mFromEnd || mEnds[i].mFromEnd)
            return true;
    }
    return false;
}

bool GRangeList::IsValid() const
{
    if (mAll)
        return true;
    if (mStarts.GetCount() != mEnds.GetCount())
        return false;
    const int count = GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        // Only bounds of the same kind can be compared, so a mixed pair passes. Touching ranges
        // such as 1-3 and 4-6 are valid; sharing a value is not.
        if (mStarts[i].mFromEnd == mEnds[i].mFromEnd && mStarts[i].mValue > mEnds[i].mValue)
            return false;
        if (i > 0 && mStarts[i].mFromEnd == mEnds[i - 1].mFromEnd && mStarts[i].mValue <= mEnds[i - 1].mValue)
            return false;
    }
    return true;
}

int GRangeList::CompareWith(const GRangeList& other) const
{
    // For plain ranges the result is 1 when both lists match, 0 when this one lies within the
    // other, and 2 when it does not. Lists with from-end bounds give 2 unless this one is empty
    // and the other is plain.
    if (other.HasFromEndBounds())
        return 2;
    const int count = GetRangeCount();
    const int otherCount = other.GetRangeCount();
    if (count == 0)
        return otherCount == 0 ? 1 : 0;
    if (HasFromEndBounds())
        return 2;
    if (other.mAll)
        return 0;
    if (otherCount == 0)
        return 2;
    bool allEqual = true;
    for (int i = 0; i < count; ++i)
    {
        const int start = mStarts[i].mValue;
        const int end = mEnds[i].mValue;
        bool equal = false;
        bool inside = false;
        for (int k = 0; k < otherCount && !equal; ++k)
        {
            const int otherStart = other.mStarts[k].mValue;
            const int otherEnd = other.mEnds[k].mValue;
            if (otherStart == start && otherEnd == end)
                equal = true;
            else if (otherStart <= start && end <= otherEnd)
                inside = true;
        }
        // Each range must fit into a single range of the other list.
        if (!equal && !inside)
            return 2;
        allEqual = allEqual && equal;
    }
    // The count matters because 1-3 matches a range of 1-3, 7-9 exactly and yet is only a part of
    // that list, giving 0.
    return (allEqual && count >= otherCount) ? 1 : 0;
}

// ---- Changing values ------------------------------------------------------------

void GRangeList::Offset(int delta)
{
    auto shift = [delta](GRangeBound& bound, int open)
    {
        // Open bounds stay open and from-end bounds keep their distance from the end. Shifting a
        // range from 1 to the open end by 5 moves only its start, to 6.
        if (bound.mFromEnd || bound.mValue == open)
            return;
        bound.mValue = ClampToInt(static_cast<long long>(bound.mValue) + delta);
    };
    const int count = GetRangeCount();
    for (int i = 0; i < count; ++i)
    {
        shift(mStarts[i], GRangeBound::kOpenStart);
        shift(mEnds[i], GRangeBound::kOpenEnd);
    }
}

void GRangeList::ResolveFromEnd(int count)
{
    if (!HasFromEndBounds())
        return;
    auto resolve = [count](GRangeBound& bound)
    {
        if (!bound.mFromEnd)
            return;
        // Position 1 from the end is the last item, so with a count of 10, 1 becomes 10 and 3
        // becomes 8.
        bound.mValue = ClampToInt(static_cast<long long>(count) - bound.mValue + 1);
        bound.mFromEnd = false;
    };
    GRangeList resolved;
    const int ranges = GetRangeCount();
    for (int i = 0; i < ranges; ++i)
    {
        GRangeBound start = mStarts[i];
        GRangeBound end = mEnds[i];
        resolve(start);
        resolve(end);
        // Resolving reverses the order of from-end bounds and can make ranges overlap, so the list
        // is rebuilt through AddBounds, which swaps and merges. From-end 1-3 with a count of 10
        // arrives as 10 and 8 and is stored as 8-10.
        resolved.AddBounds(start.mValue, false, end.mValue, false);
    }
    mStarts = resolved.mStarts;
    mEnds = resolved.mEnds;
}
