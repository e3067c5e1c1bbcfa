/*
 * Checks a set of integers held as ranges that join when they overlap or touch, with bounds that
 * may be plain values, open ends or positions counted from the end, written with R. Many tests
 * build a list from text, run one operation and compare the written form, so reading and writing
 * are exercised along with it. Later tests compare a list with an array of flags as a model and
 * read written text back. Result codes are small ints whose meaning differs from method to method.
 */
#include "foundation/core/GRangeList.h"

#include "foundation/text/GEncoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/FoundationTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace
{
// ASCII is enough because range text consists of digits, signs, R and plain separators; any other
// character would be substituted without notice.
std::string Ascii(const GString& text)
{
    return ToStdString(text, GEncoding::GetBuiltIn(GEncoding::kBuiltInASCII));
}

// Offset 0 with these separators gives the syntax that Parse reads, so written text can be
// compared with input text directly.
std::string Text(const GRangeList& list)
{
    GString out;
    list.ToText(out, 0, GString(","), GString("-"));
    return Ascii(out);
}

class GRangeListTest : public FoundationTest
{
};
} // namespace

// Result 0 means the whole text was read, 2 that it was malformed; ranges completed before the
// error are kept. In "1-2-3" the range 1-2 is stored before the second dash fails, while in
// "1-3,5-R" the unfinished 5-R is dropped. After a number the first dash separates and a second
// one is a sign, so "5--3" runs from 5 to -3 and is stored as -3-5.
TEST_F(GRangeListTest, ParseAndWrite)
{
    const struct
    {
        const char* in;
        int result;
        const char* text;
    } cases[] = {
        {"41500-41505", 0, "41500-41505"},
        {"1-3,5-9,2-6", 0, "1-9"},
        {"1-3,4", 0, "1-4"}, // adjacent ranges join
        {"3-1", 0, "1-3"},
        {"1 2", 0, "12"}, // blanks are dropped even inside numbers
        {"1\t-\t3", 0, "1-3"},
        {"-", 0, "-"},     // everything
        {"-5", 0, "-5"},   // the single value -5
        {"--5", 0, "--5"}, // open start to -5
        {"5-", 0, "5-"},   // 5 to open end
        {"5--3", 0, "-3-5"},
        {"R3-R1", 0, "R1-R3"}, // stored in raw order
        {"r2", 0, "R2"},
        {"1-3,7,R2-R1", 0, "1-3,7,R1-R2"},
        {"1,R", 2, "1"},
        {"1-3,5-R", 2, "1-3"},
        {"R0", 2, ""},
        {"1,2,", 2, "1-2"}, // a trailing comma: what was read stays
        {"", 2, ""},
        {",", 2, ""},
        {"5--", 2, ""},
        {"1-2-3", 2, "1-2"},
        {"-R1", 2, ""},
        {"4294967296", 2, ""}, // does not fit 32 bits
        {"-2147483648", 0, "-2147483648"},
        {"2147483647", 0, "2147483647"},
    };
    for (const auto& c : cases)
    {
        // A fresh list keeps ranges of the previous case out. Validity is checked after failed
        // parses too, since a partial result must still be well formed.
        GRangeList list;
        EXPECT_EQ(list.Parse(GString(c.in)), c.result) << c.in;
        EXPECT_EQ(Text(list), c.text) << c.in;
        EXPECT_TRUE(list.IsValid()) << c.in;
    }
}

TEST_F(GRangeListTest, ForeignCharacterLeavesRangesAlone)
{
    GRangeList list("7-9");
    // Unlike result 2, result 1 stores nothing from the text: not even the 1 in "1;2" is added.
    EXPECT_EQ(list.Parse(GString("1;2")), 1);
    EXPECT_EQ(Text(list), "7-9");
    list.SetAll();
    EXPECT_EQ(list.Parse(GString("x")), 1);
    EXPECT_FALSE(list.IsAll()); // the all flag is cleared first

    GRangeList fromBytes;
    EXPECT_EQ(fromBytes.Parse(GBuffer("10-12")), 0);
    EXPECT_EQ(Text(fromBytes), "10-12");
}

TEST_F(GRangeListTest, WritingWithOffsetAndSeparators)
{
    GRangeList list("1-3,7,R2");
    GString out;
    list.ToText(out, 10, GString("; "), GString(".."));
    EXPECT_EQ(Ascii(out), "11..13; 17; R12"); // the offset reaches counted-from-end values too

    GRangeList many("1-2,4,6-8,10");
    // The second argument is the largest number of ranges still written in full. Four ranges
    // exceed 2, so just the lowest start and the highest end appear around the joining text; a
    // limit of 4 gives the full list.
    many.ToShortText(out, 2, GString(" to "), 0, GString(","), GString("-"));
    EXPECT_EQ(Ascii(out), "1 to 10");
    many.ToShortText(out, 4, GString(" to "), 0, GString(","), GString("-"));
    EXPECT_EQ(Ascii(out), "1-2,4,6-8,10");
    GRangeList open("--3,5,9-");
    // Three ranges exceed the limit of 1 and both outer bounds are open, so neither side has a
    // number and the joining text stands alone.
    open.ToShortText(out, 1, GString("~"), 0, GString(","), GString("-"));
    EXPECT_EQ(Ascii(out), "~");

    GRangeList all;
    all.SetAll();
    // The all flag is not a range, so there is nothing to write, unlike the list "-"; the old
    // content of out is replaced all the same.
    all.ToText(out, 0, GString(","), GString("-"));
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(GRangeListTest, Counts)
{
    GRangeList ports("41500-41505");
    EXPECT_EQ(ports.GetCount(), 6);
    int first = 0, count = 0;
    // GetRange returns a start and a number of values, not an end: 41505 - 41500 + 1 = 6.
    ports.GetRange(0, first, count);
    EXPECT_EQ(first, 41500);
    EXPECT_EQ(count, 6);

    // The open range spans more than 32 bits: counts must not wrap.
    GRangeList everything("-");
    EXPECT_EQ(everything.GetCount(), INT_MAX);
    everything.GetRange(0, first, count);
    EXPECT_EQ(first, GRangeBound::kOpenStart);
    EXPECT_EQ(count, INT_MAX);
    // The limit must hold for the sum over several ranges too, not just within one.
    GRangeList twoHalves("--1,1-");
    EXPECT_EQ(twoHalves.GetCount(), INT_MAX);
    GRangeList wide;
    // These bounds enclose 2^32 values, a count that would wrap to 0 in 32 bits.
    wide.AddRange(INT_MIN, INT_MAX);
    EXPECT_EQ(wide.GetCount(), INT_MAX);
    EXPECT_GT(wide.GetCount(), 0);

    GRangeList all;
    all.SetAll();
    EXPECT_EQ(all.Add(5), 0);
    EXPECT_EQ(all.GetCount(), INT_MAX);
    EXPECT_TRUE(all.Contains(-12345));
    EXPECT_EQ(all.GetRangeCount(), 0);

    GRangeList empty;
    EXPECT_EQ(empty.GetCount(), 0);
    first = count = 77;
    empty.GetRange(0, first, count); // outside: outputs unchanged
    EXPECT_EQ(first, 77);
    // Unlike GetRange, GetBounds writes its outputs for an empty list. The list "-1" has the same
    // bounds, so a pair of -1 does not prove that a list is empty.
    empty.GetBounds(first, count);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, -1);
}

// Result 0 means no new value, 1 that the values went in as a range of their own, and 3 that
// existing ranges were extended or absorbed. Joining a neighbour that merely touches does not
// count as absorbing, which is why 21-25 next to 10-20 gives 1.
TEST_F(GRangeListTest, AddResults)
{
    GRangeList list;
    EXPECT_EQ(list.AddRange(10, 20), 1);
    EXPECT_EQ(list.AddRange(12, 15), 0); // inside
    EXPECT_EQ(list.AddRange(21, 25), 1); // own range, joined with the adjacent one
    EXPECT_EQ(Text(list), "10-25");
    EXPECT_EQ(list.AddRange(30, 31), 1);
    EXPECT_EQ(list.AddRange(5, 35), 3); // absorbs both
    EXPECT_EQ(Text(list), "5-35");
    EXPECT_EQ(list.AddRange(30, 40), 3); // extends the end
    EXPECT_EQ(list.AddRange(1, 6), 3);   // extends the start
    EXPECT_EQ(Text(list), "1-40");
    EXPECT_EQ(list.AddCount(50, 3), 1);
    // A negative count runs downwards from the given value: 60, 59, 58.
    EXPECT_EQ(list.AddCount(60, -3), 1);
    EXPECT_EQ(list.AddCount(70, 0), 0);
    EXPECT_EQ(Text(list), "1-40,50-52,58-60");
    EXPECT_EQ(list.AddCount(INT_MAX - 1, 10), 1); // clamped, no overflow
    EXPECT_TRUE(list.Contains(INT_MAX));

    GTable<int> values;
    values.Append(100);
    values.Append(41);
    // The values need not be sorted: 41 touches 1-40 and extends it to 1-41, while 100 stands
    // alone.
    EXPECT_EQ(list.AddValues(values), 1);
    EXPECT_EQ(Text(list).substr(0, 5), "1-41,");

    GRangeList other("200-201,300");
    EXPECT_EQ(list.AddList(other), 1);
    // Here the list is read while it is being added to; it holds every value already, so the
    // result is 0.
    EXPECT_EQ(list.AddList(list), 0);
    EXPECT_TRUE(list.Contains(300));
    EXPECT_TRUE(list.IsValid());
}

TEST_F(GRangeListTest, Queries)
{
    GRangeList list("41500-41505");
    // Walking the ports: GetNext from 0 reaches every port, then stays.
    std::string walk;
    int value = 0;
    // Six steps visit the ports and the seventh returns the last one again. A caller sees the end
    // when it gets back the value it passed in.
    for (int i = 0; i < 7; ++i)
    {
        value = list.GetNext(value);
        walk += std::to_string(value) + " ";
    }
    EXPECT_EQ(walk, "41500 41501 41502 41503 41504 41505 41505 ");

    // The starting value need not be in the list: from 5, in the gap, the next is 7 and the
    // previous is 3. With nothing beyond, the input comes back, as for -5 downwards and 20
    // upwards.
    GRangeList gaps("1-3,7-9");
    const struct
    {
        int value, next, previous;
    } steps[] = {{-5, 1, -5}, {2, 3, 1}, {3, 7, 2}, {5, 7, 3}, {7, 8, 3}, {9, 9, 8}, {20, 20, 9}};
    for (const auto& s : steps)
    {
        EXPECT_EQ(gaps.GetNext(s.value), s.next) << s.value;
        EXPECT_EQ(gaps.GetPrevious(s.value), s.previous) << s.value;
    }
    EXPECT_EQ(GRangeList().GetNext(4), 4);
    GRangeList all;
    all.SetAll();
    EXPECT_EQ(all.GetNext(4), 5);
    EXPECT_EQ(all.GetPrevious(4), 3);
    EXPECT_EQ(all.GetNext(INT_MAX), INT_MAX);

    // 1 means equal to a stored range, 0 inside one, and 2 not fully covered: 3 and 7 are both
    // contained, but 4 to 6 are missing.
    EXPECT_EQ(gaps.CheckRange(1, 3), 1);
    EXPECT_EQ(gaps.CheckRange(2, 3), 0);
    EXPECT_EQ(gaps.CheckRange(3, 7), 2);
    EXPECT_EQ(GRangeList().CheckRange(1, 1), 2);
    EXPECT_EQ(all.CheckRange(1, 1), 0);

    int index = -1;
    // On a hit the index names the range; on a miss it is where the value would go: 5 between the
    // two ranges at 1, and 50 after both at 2.
    EXPECT_TRUE(gaps.FindRange(8, false, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(gaps.FindRange(5, false, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(gaps.FindRange(50, false, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(gaps.FindRange(2, true, index)); // no counted-from-end bounds
    EXPECT_EQ(index, 2);

    int first = 0, last = 0;
    gaps.GetBounds(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 9);
    GRangeBound start, end;
    gaps.GetRangeBounds(1, start, end);
    EXPECT_EQ(start.mValue, 7);
    EXPECT_EQ(end.mValue, 9);
    EXPECT_FALSE(gaps.HasFromEndBounds());
    EXPECT_TRUE(GRangeList("R2").HasFromEndBounds());
}

// 1 means equal, 0 that the first list is contained in the second, and 2 that it is not, so
// operand order matters: "" against "1" gives 0, the reverse 2. A plain 1 and R1 cannot be related
// without a length and give 2 both ways.
TEST_F(GRangeListTest, CompareWith)
{
    const struct
    {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"1-3", "1-3", 1},   {"1-3,5", "1-3,5", 1}, {"2-3", "1-5", 0}, // inside
        {"1-3", "1-3,5", 0},                                           // equal ranges but fewer of them
        {"1-6", "1-3", 2},                                             // not inside
        {"1", "R1", 2},                                                // the other counts from the end
        {"R1", "1", 2},      {"", "", 1},           {"", "1", 0},      {"1", "", 2},
    };
    for (const auto& c : cases)
    {
        GRangeList a(c.a);
        GRangeList b(c.b);
        EXPECT_EQ(a.CompareWith(b), c.result) << c.a << " / " << c.b;
    }
    GRangeList all;
    all.SetAll();
    EXPECT_EQ(GRangeList("1-3").CompareWith(all), 0);
}

TEST_F(GRangeListTest, IntersectionOffsetAndResolve)
{
    const struct
    {
        const char* a;
        const char* b;
        const char* result;
    } cases[] = {
        {"1-10", "5-15", "5-10"},
        {"1-3,5-9,12-20", "2-6,8-13,19", "2-3,5-6,8-9,12-13,19"},
        {"1-3", "4-6", ""},
        {"1-100", "10,20-21,30", "10,20-21,30"},
        {"10,20-21,30", "1-100", "10,20-21,30"},
    };
    for (const auto& c : cases)
    {
        // The constructor with two lists builds their intersection. One range can yield several
        // pieces: 5-9 meets 2-6 in 5-6 and 8-13 in 8-9.
        GRangeList both{GRangeList(c.a), GRangeList(c.b)};
        EXPECT_EQ(Text(both), c.result) << c.a << " & " << c.b;
    }

    GRangeList moved("5-8,R2");
    // Offset shifts plain values and leaves R2 alone, whereas the offset given to ToText moves
    // both kinds.
    moved.Offset(10);
    EXPECT_EQ(Text(moved), "15-18,R2");
    GRangeList open("--3,9-");
    open.Offset(100);
    // Open bounds stay open; an open start before a value that is not
    // negative is written as its number, so that "-97" is not read as -97.
    EXPECT_EQ(Text(open), "-2147483647-97,109-");

    // A position n from the end becomes count - n + 1, so with 10 the bounds R3 and R1 become 8
    // and 10.
    GRangeList fromEnd("R3-R1");
    fromEnd.ResolveFromEnd(10);
    EXPECT_EQ(Text(fromEnd), "8-10");
    GRangeList mixed("1-2,R1");
    mixed.ResolveFromEnd(3);
    EXPECT_EQ(Text(mixed), "1-3"); // rebuilt and joined
    GRangeList plain("4-5");
    plain.ResolveFromEnd(3);
    EXPECT_EQ(Text(plain), "4-5");
}

TEST_F(GRangeListTest, CopyAssignCompareAndClasses)
{
    GRangeList a("1-3,R2");
    GRangeList b(a);
    EXPECT_TRUE(a == b);
    b.Add(10);
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    // The reference makes this a self-assignment, which must not lose the ranges before they are
    // copied.
    GRangeList& self = b;
    b = self;
    EXPECT_TRUE(a == b);
    GRangeList all;
    all.SetAll();
    // Neither list has ranges, so equality has to compare the all flag as well; Clear drops that
    // flag.
    EXPECT_FALSE(all == GRangeList());
    all.Clear();
    EXPECT_TRUE(all == GRangeList());

    // An int argument selects a predefined class, not a value: class 0 holds 65-90, the codes of A
    // to Z, and an unknown number such as 7 gives an empty list.
    EXPECT_EQ(Text(GRangeList(0)), "65-90");
    EXPECT_EQ(GRangeList(1).GetRangeCount(), 6);
    EXPECT_TRUE(GRangeList(1).Contains(0x4E00));
    EXPECT_EQ(Text(GRangeList(2)), "0-65535");
    EXPECT_EQ(GRangeList(7).GetRangeCount(), 0);
}

TEST_F(GRangeListTest, AddingAgreesWithASetOfValues)
{
    // Ranges added in many orders must describe exactly the values added,
    // ordered, with neither overlaps nor adjacent neighbours.
    unsigned seed = 12345;
    // The fixed seed repeats the same sequence in each run. Unsigned arithmetic wraps by
    // definition, and the shift takes higher bits because the low bits of such a generator repeat
    // quickly.
    auto next = [&seed](int span)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(span));
    };
    for (int round = 0; round < 300; ++round)
    {
        GRangeList list;
        bool values[41] = {};
        for (int step = 0; step < 8; ++step)
        {
            // a lies in -20 to 20 and b is at most 5 above it, capped at 20, so v + 20 stays
            // within the 41 flags.
            const int a = next(41) - 20;
            const int b = std::min(20, a + next(6));
            const int result = (step % 2 == 0) ? list.AddRange(a, b) : list.AddRange(b, a);
            bool changed = false;
            for (int v = a; v <= b; ++v)
            {
                changed = changed || !values[v + 20];
                values[v + 20] = true;
            }
            EXPECT_EQ(result != 0, changed);
        }
        int count = 0;
        for (int v = -20; v <= 20; ++v)
        {
            EXPECT_EQ(list.Contains(v), values[v + 20]) << v;
            count += values[v + 20] ? 1 : 0;
        }
        EXPECT_EQ(list.GetCount(), count);
        EXPECT_TRUE(list.IsValid());
        for (int i = 1; i < list.GetRangeCount(); ++i)
        {
            GRangeBound previousStart, previousEnd, start, end;
            list.GetRangeBounds(i - 1, previousStart, previousEnd);
            list.GetRangeBounds(i, start, end);
            EXPECT_GT(start.mValue, previousEnd.mValue + 1); // not adjacent
        }
        GString text;
        list.ToText(text, 0, GString(","), GString("-"));
        GRangeList reread;
        // Parse answers an empty text with 2, so 0 can be expected just for a list with ranges.
        if (list.GetRangeCount() > 0)
        {
            EXPECT_EQ(reread.Parse(text), 0);
        }
        EXPECT_TRUE(reread == list);
    }
}

// AddBounds builds the lists without the parser, so writing is checked on its own before the text
// is read back. An open start written as -2147483647 must come back as the same open start for the
// lists to be equal.
TEST_F(GRangeListTest, WrittenTextReadsBackAsTheSameList)
{
    const int open = GRangeBound::kOpenStart;
    const int openEnd = GRangeBound::kOpenEnd;
    const struct
    {
        int start;
        bool startFromEnd;
        int end;
        bool endFromEnd;
        const char* text;
    } cases[] = {
        {open, false, openEnd, false, "-"},
        {5, false, openEnd, false, "5-"},
        {open, false, -5, false, "--5"},
        {-9, false, -5, false, "-9--5"},
        {-3, false, 5, false, "-3-5"},
        // "-5" and "-R2" would read back as the value -5 and as malformed text.
        {open, false, 5, false, "-2147483647-5"},
        {open, false, 0, false, "-2147483647-0"},
        {open, false, 2, true, "-2147483647-R2"},
        {3, true, 1, true, "R1-R3"},
        {7, false, 7, false, "7"},
    };
    for (const auto& c : cases)
    {
        GRangeList list;
        list.AddBounds(c.start, c.startFromEnd, c.end, c.endFromEnd);
        EXPECT_EQ(Text(list), c.text);
        GRangeList back;
        EXPECT_EQ(back.Parse(GString(c.text)), 0) << c.text;
        EXPECT_TRUE(back == list) << c.text;
    }
}

TEST_F(GRangeListTest, RangesOfMixedKindsNeverEndBeforeTheyStart)
{
    // Bounds of the two kinds are placed independently; where their places
    // disagree the new range stays one of its own instead of turning an
    // existing range around (87-3 and 7-5 before).
    const struct
    {
        const char* in;
        const char* text;
        const char* resolved; // with a count of 400
    } cases[] = {
        {"12-8,7,R311-87,R3,R1-3", "7-12,R1-3,87-R311", "3-400"},
        {"7-R213,5-R1", "R1-5,7-R213", "5-400"},
    };
    for (const auto& c : cases)
    {
        // Bounds are ordered by their raw numbers, so R311-87 is held as 87-R311. With a count of
        // 400, R311 becomes 90 and R1 becomes 400; R1-3 then turns into 3-400, which takes in 7-12
        // and 87-90.
        GRangeList list(c.in);
        EXPECT_TRUE(list.IsValid()) << c.in;
        EXPECT_EQ(Text(list), c.text) << c.in;
        list.ResolveFromEnd(400);
        EXPECT_TRUE(list.IsValid()) << c.in;
        EXPECT_EQ(Text(list), c.resolved) << c.in;
    }
}
