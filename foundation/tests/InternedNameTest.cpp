/*
 * Fills interned name handles from several threads and in large numbers, and checks that equal
 * texts lead to the same table entry. Handles are compared by entry, so the tests look at entry
 * pointers as well as at the text and hash stored there. The table is shared by all handles in the
 * process, which is why each test uses texts of its own.
 */
#include "foundation/io/GInternedName.h"
#include "support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
using buffer_test::Bytes;
}

TEST(InternedName, EqualTextsShareOneEntryAcrossThreads)
{
    constexpr int kThreads = 8;
    std::vector<const GInternedName::Entry*> entries(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop goes on changing it. Each thread writes just its
        // own slot of entries, so the vector needs no lock.
        threads.emplace_back(
            [&entries, t]
            {
                GInternedName name;
                // Each thread also adds names of its own, so the lookups of "abc"
                // race with insertions and growth.
                for (int i = 0; i < 300; ++i)
                {
                    GInternedName other;
                    other.Assign(Bytes("thread" + std::to_string(t) + "-" + std::to_string(i)));
                }
                name.Assign(Bytes("abc"));
                entries[static_cast<size_t>(t)] = name.GetEntry();
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The entries are read after the joins, when no thread can still be writing.
    for (const GInternedName::Entry* entry : entries)
    {
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry, entries[0]);
    }
    EXPECT_EQ(std::string(entries[0]->text.GetData(), 3), "abc");
    EXPECT_EQ(entries[0]->hash, Bytes("abc").Hash());
}

TEST(InternedName, HandlesCompareAsPointers)
{
    GInternedName a, b, c, none;
    a.Assign(Bytes("name-one"));
    b.Assign(Bytes("name-one"));
    c.Assign(Bytes("name-two"));
    EXPECT_TRUE(none.IsNull());
    // A null handle still gives a text, an empty one, so callers need not test for null first.
    EXPECT_EQ(none.GetText().GetLength(), 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, none);
    GInternedName copy = c;
    EXPECT_EQ(copy, c);

    // Reassigning the same text keeps the entry; another text moves the handle.
    const GInternedName::Entry* before = a.GetEntry();
    a.Assign(Bytes("name-one"));
    EXPECT_EQ(a.GetEntry(), before);
    a.Assign(Bytes("name-two"));
    EXPECT_EQ(a, c);

    GInternedName empty1, empty2;
    empty1.Assign(GBuffer());
    empty2.Assign(Bytes(""));
    // Empty text is a name with an entry of its own and differs from a handle that was never
    // assigned.
    EXPECT_FALSE(empty1.IsNull());
    EXPECT_EQ(empty1, empty2);
}

TEST(InternedName, EntriesSurviveGrowthAndOwnTheirText)
{
    // Far more names than the first bucket count holds at three quarters.
    std::vector<GInternedName> names(2000);
    for (size_t i = 0; i < names.size(); ++i)
    {
        std::string text = "grow-" + std::to_string(i);
        GBuffer borrowed;
        // The buffer points into text's own storage. Overwriting text below with the same length
        // changes those bytes in place, which would show in an entry that had not copied them.
        borrowed.Borrow(text.data(), static_cast<int>(text.size()));
        names[i].Assign(borrowed);
        text.assign(text.size(), '#'); // the table keeps its own copy
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string expected = "grow-" + std::to_string(i);
        const GBuffer& text = names[i].GetText();
        ASSERT_EQ(std::string(text.GetData(), static_cast<size_t>(text.GetLength())), expected);
        GInternedName again;
        again.Assign(Bytes(expected));
        EXPECT_EQ(again, names[i]);
    }
}
