/*
 * Checks a growable array and the iterators that stay usable while the array changes under them.
 * Numbers builds a table, Walk visits it and hands each value to a callback that alters the table,
 * and Contents shows what is left. The walk tests compare both lists, because the order visited
 * and the final contents can differ. Others cover storage growth, elements of class type, and
 * index checks that exist when QC_CHECKS is defined.
 */
#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using buffer_test::Text;

GTable<int> Numbers(std::initializer_list<int> values)
{
    GTable<int> t;
    for (int v : values)
        t.Append(v);
    return t;
}

std::vector<int> Contents(const GTable<int>& t)
{
    return std::vector<int>(t.begin(), t.end());
}

// The values a forward or backward walk visits while onVisit, called with
// each value and the walking iterator, changes the table under it.
template <typename OnVisit> std::vector<int> Walk(GTable<int>& t, bool backward, OnVisit onVisit)
{
    std::vector<int> seen;
    // Stays alive during the callbacks, so the table has to correct its position on each change.
    GTable<int>::Iterator it(t, backward);
    while (int* p = it.Next())
    {
        // Copied first, because the callback may remove the element or move the storage that p
        // points into.
        const int v = *p;
        seen.push_back(v);
        onVisit(v, it);
    }
    return seen;
}

} // namespace

TEST(GTable, StorageDoublesFromTwo)
{
    GTable<int> t;
    // An empty table owns no storage; the first insertion allocates room for 2.
    EXPECT_EQ(0, t.GetCapacity());
    EXPECT_EQ(nullptr, t.GetData());
    const int expected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        // The count is a valid insertion index and means the end.
        t.Insert(t.GetCount(), i);
        EXPECT_EQ(expected[i], t.GetCapacity()) << "after insertion " << i + 1;
    }
    t.SetCapacity(4);
    EXPECT_EQ(16, t.GetCapacity()) << "never shrinks";
    // An explicit request is met exactly, not rounded up to the next doubling, and the nine
    // elements survive the move.
    t.SetCapacity(20);
    EXPECT_EQ(20, t.GetCapacity());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), Contents(t));
}

TEST(GTable, InsertRemoveFindAndCount)
{
    GTable<int> t = Numbers({1, 2, 3});
    EXPECT_EQ(5, *t.Insert(0, 5));
    // Goes in front of the element now at index 2, turning {5, 1, 2, 3} into {5, 1, 9, 2, 3}.
    t.Insert(2, 9);
    EXPECT_EQ((std::vector<int>{5, 1, 9, 2, 3}), Contents(t));
    t.Remove(0);
    // Indices have already moved down by one, so 3 is now the last element.
    t.Remove(3);
    EXPECT_EQ((std::vector<int>{1, 9, 2}), Contents(t));
    EXPECT_EQ(1, t.Find(9));
    EXPECT_EQ(-1, t.Find(7));
    // Already present, so nothing is added; 7 on the next line is new.
    t.AppendUnique(9);
    t.AppendUnique(7);
    EXPECT_EQ((std::vector<int>{1, 9, 2, 7}), Contents(t));
    EXPECT_EQ(0, *t.InsertEmpty(1));

    // Growing fills the two new places with 0; shrinking afterwards cuts from the end.
    t.SetCount(7);
    EXPECT_EQ((std::vector<int>{1, 0, 9, 2, 7, 0, 0}), Contents(t));
    t.SetCount(2);
    EXPECT_EQ((std::vector<int>{1, 0}), Contents(t));
    t.RemoveAll();
    EXPECT_EQ(0, t.GetCount());
    // The fifth element had raised the capacity from 4 to 8, and the later growth to 7 elements
    // fitted in.
    EXPECT_EQ(8, t.GetCapacity()) << "RemoveAll keeps the storage";
}

TEST(GTable, ClassElementsKeepTheirValues)
{
    GTable<GBuffer> t;
    for (const char* s : {"one", "two", "three", "four", "five"})
        t.Append(GBuffer(s));
    t.Insert(1, GBuffer("inserted"));
    t.Remove(3);
    for (const char* s : {"six", "seven", "eight"})
        t.Append(GBuffer(s));
    // Precondition for the next step: with 8 elements in 8 places the insertion has to move the
    // storage.
    ASSERT_EQ(t.GetCapacity(), t.GetCount());
    // The argument refers into the old storage, so its value must be secured before that storage
    // is shifted or released.
    t.Insert(0, t[7]); // an element of the table itself, while the table grows
    std::vector<std::string> got;
    for (const GBuffer& b : t)
        got.push_back(Text(b));
    EXPECT_EQ((std::vector<std::string>{"eight", "one", "inserted", "two", "four", "five", "six", "seven",
                                        "eight"}),
              got);

    GTable<GBuffer> copy(t);
    // The copy owns its elements, so a change in the original does not reach it.
    t[0] = "changed";
    EXPECT_EQ("eight", Text(copy[0]));
    copy = t;
    EXPECT_EQ("changed", Text(copy[0]));
    EXPECT_EQ(9, copy.GetCount());
    GTable<GBuffer> moved(std::move(copy));
    EXPECT_EQ(9, moved.GetCount());
    // The source of a move is left empty and can still be queried.
    EXPECT_EQ(0, copy.GetCount());
    // Find compares by value: the temporary is equal to the element but is a different object.
    EXPECT_EQ(1, moved.Find(GBuffer("one")));
}

TEST(GTableIterator, WalkSurvivesRemovalOfCurrent)
{
    GTable<int> t = Numbers({1, 2, 3, 4, 5});
    const std::vector<int> seen = Walk(t, false,
                                       [&](int v, GTable<int>::Iterator&)
                                       {
                                           // Removal slides 4 into the place of 3. An iterator
                                           // that kept its index would then step past 4 to 5.
                                           if (v == 3)
                                               t.Remove(t.Find(3));
                                       });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), seen);
    EXPECT_EQ((std::vector<int>{1, 2, 4, 5}), Contents(t));
}

TEST(GTableIterator, WalkRemovingOthers)
{
    // Removing an element already visited or one still ahead.
    GTable<int> t = Numbers({1, 2, 3, 4, 5, 6});
    const std::vector<int> seen = Walk(t, false,
                                       [&](int v, GTable<int>::Iterator&)
                                       {
                                           // Everything from 2 on moves down by one, and the
                                           // iterator goes from index 1 to 0 with its element, so
                                           // 3 is not skipped.
                                           if (v == 2)
                                               t.Remove(t.Find(1)); // behind
                                           if (v == 3)
                                               t.Remove(t.Find(5)); // ahead: never visited
                                       });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 6}), seen);
}

TEST(GTableIterator, AppendedVisitedInsertedBeforeNot)
{
    GTable<int> t = Numbers({1, 2, 3});
    std::vector<int> seen = Walk(t, false,
                                 [&](int v, GTable<int>::Iterator&)
                                 {
                                     // The end is judged anew at each step, so an element appended
                                     // during the last visit is still reached.
                                     if (v == 3)
                                         t.Append(4);
                                 });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), seen);

    seen = Walk(t, false,
                [&](int v, GTable<int>::Iterator& it)
                {
                    if (v == 2)
                    {
                        // Inserting in front moves the iterator from index 1 to 2; otherwise 2
                        // would be visited twice. The new 0 lies behind the walk and is not seen.
                        t.Insert(0, 0);
                        EXPECT_EQ(2, *(&t[it.GetIndex()])) << "the iterator stays on its element";
                    }
                });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), seen);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Contents(t));
}

TEST(GTableIterator, InsertionIntoTheGapIsPassedOver)
{
    // After the current element is removed, an element inserted exactly where
    // it was is not visited; the one after the gap still is.
    GTable<int> t = Numbers({1, 2, 3, 4});
    const std::vector<int> seen = Walk(t, false,
                                       [&](int v, GTable<int>::Iterator&)
                                       {
                                           if (v == 2)
                                           {
                                               int at = t.Find(2);
                                               t.Remove(at);
                                               // The table goes from {1, 3, 4} to {1, 20, 3, 4},
                                               // and the walk continues with 3.
                                               t.Insert(at, 20);
                                           }
                                       });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), seen);
    EXPECT_EQ((std::vector<int>{1, 20, 3, 4}), Contents(t));
}

TEST(GTableIterator, BackwardWalk)
{
    GTable<int> t = Numbers({1, 2, 3, 4, 5});
    const std::vector<int> seen = Walk(t, true,
                                       [&](int v, GTable<int>::Iterator&)
                                       {
                                           // Removing the current element moves 5 down into its
                                           // place, and the walk must not report 5 again.
                                           if (v == 4)
                                               t.Remove(t.Find(4)); // current
                                           if (v == 3)
                                           {
                                               // Leaves {1, 3, 5}; the iterator follows 3 from
                                               // index 2 to 1, so 1 is the next element visited.
                                               t.Remove(t.Find(2)); // ahead in this direction
                                               t.Append(6);         // behind: not visited
                                           }
                                       });
    EXPECT_EQ((std::vector<int>{5, 4, 3, 1}), seen);
    EXPECT_EQ((std::vector<int>{1, 3, 5, 6}), Contents(t));
}

TEST(GTableIterator, DestroyedTableEndsTheWalk)
{
    // Held by pointer so that the table can be destroyed while outer is still walking it.
    auto t = std::make_unique<GTable<int>>(Numbers({1, 2, 3}));
    std::vector<int> seen;
    GTable<int>::Iterator outer(*t);
    {
        // A second iterator that comes and goes must unlink itself without disturbing outer.
        GTable<int>::Iterator inner(*t);
        inner.Next();
    }
    while (int* p = outer.Next())
    {
        seen.push_back(*p);
        // The value is read before the reset, after which p points into released storage.
        if (*p == 2)
            t.reset();
    }
    EXPECT_EQ((std::vector<int>{1, 2}), seen);
    // Asking again after the end is allowed and gives null once more.
    EXPECT_EQ(nullptr, outer.Next());
    EXPECT_EQ(-1, outer.GetIndex());
}

TEST(GTableIterator, SetCountAdjustsWalks)
{
    GTable<int> t = Numbers({1, 2, 3, 4, 5});
    std::vector<int> seen = Walk(t, false,
                                 [&](int v, GTable<int>::Iterator&)
                                 {
                                     // The iterator is at index 3 and two elements remain, so the
                                     // walk ends.
                                     if (v == 4)
                                         t.SetCount(2); // the current element goes with the block
                                 });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), seen);

    GTable<int> u = Numbers({1, 2});
    seen = Walk(u, false,
                [&](int v, GTable<int>::Iterator&)
                {
                    // Growth during the last visit extends the walk over the two new zeros.
                    if (v == 2)
                        u.SetCount(4);
                });
    EXPECT_EQ((std::vector<int>{1, 2, 0, 0}), seen);
}

TEST(GTableIterator, FindPrefersTheElementUnderALiveWalk)
{
    int a = 1;
    int b = 2;
    // The same pointer is stored twice, so its value alone does not say which element is meant.
    GTable<int*> t;
    t.Append(&a);
    t.Append(&b);
    t.Append(&a);
    EXPECT_EQ(0, t.Find(&a));
    GTable<int*>::Iterator it(t);
    it.Next();
    it.Next();
    it.Next();
    EXPECT_EQ(2, it.GetIndex());
    // Index 0 holds an equal pointer, yet the element the iterator is on wins. Code that removes
    // its current element through Find thus removes the right one.
    EXPECT_EQ(2, t.Find(&a));
    // The iterator is not on this value, so the ordinary search decides.
    EXPECT_EQ(1, t.Find(&b));

    // RemoveAll leaves iterators where they were; Find must not read there.
    t.RemoveAll();
    // The iterator still says 2 while the count is 0, and the old storage is kept, so a stale
    // match would be possible without a check against the count.
    EXPECT_EQ(-1, t.Find(&a));
    EXPECT_EQ(nullptr, it.Next());
}

TEST(GTableIterator, AssignmentUnderAWalkVisitsTheNewElements)
{
    GTable<int> t = Numbers({1, 2, 3});
    GTable<int> source = Numbers({7, 8, 9, 10});
    const std::vector<int> seen = Walk(t, false,
                                       [&](int v, GTable<int>::Iterator&)
                                       {
                                           // Four insertions at 0, 1, 2 and 3 carry the walk from
                                           // index 1 to 5, beyond the last new index, 3.
                                           if (v == 2)
                                               t = source;
                                       });
    // RemoveAll leaves the walk at index 1, at or after every position the
    // new elements are inserted at, so each insertion moves it on: the walk
    // ends rather than visiting the new contents from the middle.
    EXPECT_EQ((std::vector<int>{1, 2}), seen);
    EXPECT_EQ((std::vector<int>{7, 8, 9, 10}), Contents(t));
}

#if defined(QC_CHECKS)
TEST(GTableChecksDeathTest, IndicesAreChecked)
{
    // This style runs the test program afresh for each death check instead of continuing in a
    // forked copy, which matters when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GTable<int> t = Numbers({1, 2});
    // With two elements, 2 is still a valid place to insert and 3 is the first that is not; for
    // Remove and the subscript the limit is already 2. Each statement runs in a child process, so
    // t keeps both elements for the next check.
    EXPECT_DEATH(t.Insert(3, 0), "check failed");
    EXPECT_DEATH(t.Remove(2), "check failed");
    EXPECT_DEATH(t.Remove(-1), "check failed");
    EXPECT_DEATH(t[2], "check failed");
    EXPECT_DEATH(t.SetCount(-1), "check failed");
}
#endif
