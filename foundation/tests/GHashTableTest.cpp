/*
 * Pins down how GHashTable lays out its buckets as well as what it stores. A key's hash modulo the
 * bucket count gives its home bucket; if that is taken, the key goes to the next free one, and
 * each home keeps a count of its keys so that a lookup knows when to stop. The helpers turn a
 * table into plain vectors of positions, keys and home counts, which the tests compare with fixed
 * expectations. Other tests cover growth, copying, and agreement with std::map over a long mixed
 * run.
 */
#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/core/GHashTable.h"
#include "support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using buffer_test::Text;

// Lists the used buckets with their index, so a key that moved shows up even if the sequence of
// keys is unchanged. A bucket is read only after IsUsed has confirmed it.
template <class K, class V> std::vector<std::pair<int, K>> Order(const GHashTable<K, V>& t)
{
    std::vector<std::pair<int, K>> order;
    for (int i = 0; i < t.GetCapacity(); ++i)
    {
        if (t.IsUsed(i))
            order.emplace_back(i, t.GetBucket(i).GetKey());
    }
    return order;
}

std::vector<std::pair<int, std::string>> TextOrder(const GHashTable<GBuffer, int>& t)
{
    std::vector<std::pair<int, std::string>> order;
    for (const auto& [index, key] : Order(t))
        order.emplace_back(index, Text(key));
    return order;
}

// Home counts go by where the keys belong, not where they lie: a bucket can be used and have a
// count of 0 when its key was pushed there from an earlier home.
std::vector<int> HomeCounts(const GHashTable<GBuffer, int>& t)
{
    std::vector<int> counts;
    for (int i = 0; i < t.GetCapacity(); ++i)
        counts.push_back(t.GetHomeCount(i));
    return counts;
}

// A key that counts how often it is hashed, to see where a probe stops.
struct CountedKey
{
    int value;
    // The counter is shared by all keys, and storing or removing keys raises it too, so it has to
    // be reset right before the lookup being measured.
    static int hashes;
    unsigned int Hash() const
    {
        ++hashes;
        return static_cast<unsigned int>(value);
    }
    bool operator==(const CountedKey& other) const { return value == other.value; }
};
int CountedKey::hashes = 0;

} // namespace

TEST(GHashTable, BucketCountsFollowThePrimes)
{
    // In these cases the bucket count is more than twice the number of keys as long as that is
    // possible: 8 keys need more than 16 and get 17, while 9 need more than 18 and get 37. Twice
    // 2000000000 does not fit an int, so the count stays at 2147483647.
    struct
    {
        int keys;
        int buckets;
    } cases[] = {{0, 7},
                 {3, 7},
                 {4, 17},
                 {8, 17},
                 {9, 37},
                 {18, 37},
                 {19, 79},
                 {1000, 2729},
                 {50000, 175447},
                 {1073741823, 2147483647},
                 {2000000000, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(c.buckets, (GHashTable<int, int>::BucketCountFor(c.keys))) << c.keys;
    // The constructor takes a number of keys, not of buckets. The extra parentheses keep the comma
    // between the template arguments from splitting the macro's argument.
    EXPECT_EQ(37, (GHashTable<int, int>(10).GetCapacity()));
}

TEST(GHashTable, EmptyTableFindAllocatesNothing)
{
    GHashTable<int, int> t;
    GHashTable<int, int>::Position p;
    // Find only looks and leaves a table without buckets as it is. FindSlot has to name a place
    // for the key, so it allocates the first 7 buckets, but it adds no key. Key 3 has home 3
    // modulo 7, and that bucket is free.
    EXPECT_FALSE(t.Find(3, p));
    EXPECT_EQ(0, t.GetCapacity());
    EXPECT_EQ(nullptr, t.FindValue(3));
    EXPECT_FALSE(t.FindSlot(3, p));
    EXPECT_EQ(7, t.GetCapacity());
    EXPECT_EQ(3, p.home);
    EXPECT_EQ(3, p.slot);
    EXPECT_EQ(0, t.GetCount());
}

TEST(GHashTable, GrowsAtThreeQuarters)
{
    GHashTable<int, int> t;
    // Three quarters of 7 is 5.25, so five keys fit and the sixth makes the table grow to 17.
    // Three quarters of 17 is 12.75, so the thirteenth key takes it to 37.
    const int expected[] = {7, 7, 7, 7, 7, 17, 17, 17, 17, 17, 17, 17, 37, 37};
    for (int i = 0; i < 14; ++i)
    {
        t.Set(i * 10, i);
        EXPECT_EQ(expected[i], t.GetCapacity()) << "after insertion " << i + 1;
    }
    // Growth puts every key into a new bucket array, so all values are looked up again afterwards.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(i, *t.FindValue(i * 10));
    t.Set(30, 99);
    EXPECT_EQ(14, t.GetCount()) << "setting a present key replaces its value";
    EXPECT_EQ(99, *t.FindValue(30));
}

TEST(GHashTable, RemovalKeepsProbeChains)
{
    // 0, 7 and 14 all have home 0 in 7 buckets and lie in buckets 0, 1, 2.
    GHashTable<int, const char*> t;
    t.Set(0, "a");
    t.Set(7, "b");
    t.Set(14, "c");
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {1, 7}, {2, 14}}), Order(t));
    EXPECT_TRUE(t.Remove(7));
    EXPECT_FALSE(t.Remove(7));
    GHashTable<int, const char*>::Position p;
    ASSERT_TRUE(t.Find(0, p));
    EXPECT_EQ(0, p.slot);
    // The search for 14 has to pass the freed bucket 1. A free bucket does not end a probe here;
    // the home count says that one more key with home 0 is still to come.
    ASSERT_TRUE(t.Find(14, p));
    EXPECT_EQ(2, p.slot) << "nothing moves on removal";
    EXPECT_EQ(2, t.GetHomeCount(0));
    // 21 also has home 0. The probe first checks both remaining keys with that home and then
    // offers the first free bucket it met.
    EXPECT_FALSE(t.FindSlot(21, p));
    EXPECT_EQ(1, p.slot) << "the freed bucket is where a new key with home 0 goes";
    EXPECT_EQ(0, p.home);
}

TEST(GHashTable, AbsentLookupStopsAfterTheHomeCount)
{
    GHashTable<CountedKey, int> t;
    for (int v : {0, 7, 14, 3})
        t.Set(CountedKey{v}, v);
    // The removal leaves a gap in the chain, so the count below also shows that the probe crosses
    // it.
    t.Remove(CountedKey{7});
    // Buckets: 0 holds 0, 1 is free, 2 holds 14, 3 holds 3 (home 3).
    CountedKey::hashes = 0;
    GHashTable<CountedKey, int>::Position p;
    EXPECT_FALSE(t.Find(CountedKey{21}, p));
    // The key itself, then 0 and 14; bucket 3 is never looked at.
    EXPECT_EQ(3, CountedKey::hashes);

    CountedKey::hashes = 0;
    EXPECT_FALSE(t.Find(CountedKey{5}, p));
    EXPECT_EQ(1, CountedKey::hashes) << "no key has home 5: the probe ends at once";
}

TEST(GHashTable, BufferKeysKeepTheirBucketOrder)
{
    // Expected orders worked out by hand from the rules (MurmurHash2 of the
    // key modulo the bucket count, linear probing, growth by re-insertion in
    // bucket order). Stored dictionaries are written in this order.
    GHashTable<GBuffer, int> t;
    // The home counts show one collision: home 5 has two keys, k0 and k2. k0 came first and got
    // bucket 5, so k2 went on to 6, whose own count is 0.
    for (int i = 0; i < 5; ++i)
        t.Set(GBuffer(("k" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(7, t.GetCapacity());
    EXPECT_EQ(
        (std::vector<std::pair<int, std::string>>{{1, "k3"}, {2, "k1"}, {4, "k4"}, {5, "k0"}, {6, "k2"}}),
        TextOrder(t));
    EXPECT_EQ((std::vector<int>{0, 1, 1, 0, 1, 2, 0}), HomeCounts(t));

    // The sixth key makes the table grow, and twelve keys are the most that 17 buckets take. Homes
    // 8 to 11 have counts of 2, 1, 1 and 1, and their five keys fill buckets 8 to 12.
    for (int i = 5; i < 12; ++i)
        t.Set(GBuffer(("k" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(17, t.GetCapacity());
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{0, "k7"},
                                                        {3, "k6"},
                                                        {4, "k10"},
                                                        {5, "k11"},
                                                        {6, "k8"},
                                                        {8, "k1"},
                                                        {9, "k0"},
                                                        {10, "k4"},
                                                        {11, "k2"},
                                                        {12, "k9"},
                                                        {13, "k3"},
                                                        {15, "k5"}}),
              TextOrder(t));
    EXPECT_EQ((std::vector<int>{1, 0, 0, 2, 1, 0, 1, 0, 2, 1, 1, 1, 0, 1, 0, 1, 0}), HomeCounts(t));

    // Three removals and three insertions bring the count back to twelve, so the table must not
    // grow. x3 has home 3 and passes the used buckets 4, 5 and 6 to reach 7, while x1 has home 10
    // and takes bucket 13, which k3 left free.
    for (const char* k : {"k3", "k7", "k0"})
        EXPECT_TRUE(t.Remove(GBuffer(k)));
    for (const char* k : {"x1", "x2", "x3"})
        t.Set(GBuffer(k), 0);
    EXPECT_EQ(17, t.GetCapacity());
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{3, "k6"},
                                                        {4, "k10"},
                                                        {5, "k11"},
                                                        {6, "k8"},
                                                        {7, "x3"},
                                                        {8, "k1"},
                                                        {10, "k4"},
                                                        {11, "k2"},
                                                        {12, "k9"},
                                                        {13, "x1"},
                                                        {14, "x2"},
                                                        {15, "k5"}}),
              TextOrder(t));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 3, 1, 0, 1, 0, 1, 1, 2, 1, 0, 0, 1, 1, 0}), HomeCounts(t));

    std::vector<std::string> walked;
    // Iteration visits the used buckets by rising index and skips the free ones.
    for (const auto& bucket : t)
        walked.push_back(Text(bucket.GetKey()));
    EXPECT_EQ(
        (std::vector<std::string>{"k6", "k10", "k11", "k8", "x3", "k1", "k4", "k2", "k9", "x1", "x2", "k5"}),
        walked);
}

TEST(GHashTable, MatchesAMapUnderMixedChanges)
{
    GHashTable<int, int> t;
    std::map<int, int> model;
    // The fixed seed makes every run use the same sequence, so a failure can be repeated. The
    // unsigned multiplication wraps around by definition, and the shift drops the low bits, which
    // are the least random.
    std::uint32_t state = 12345;
    auto next = [&state]
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int step = 0; step < 20000; ++step)
    {
        int key = static_cast<int>(next() % 3000);
        if (next() % 3 == 0)
        {
            // Remove must return true exactly when the model had the key. About a third of the
            // steps remove; the others add a key or replace its value.
            EXPECT_EQ(model.erase(key) == 1, t.Remove(key));
        }
        else
        {
            t.Set(key, step);
            model[key] = step;
        }
        if (step % 1000 == 0)
        {
            // Negative keys hash as large unsigned values.
            t.Set(-1 - step, step);
            model[-1 - step] = step;
        }
    }
    ASSERT_EQ(static_cast<int>(model.size()), t.GetCount());
    // The range covers each key the run could have stored and many it never did, so both missing
    // and surplus keys are found.
    for (int key = -20000; key < 3000; ++key)
    {
        const int* v = t.FindValue(key);
        auto it = model.find(key);
        ASSERT_EQ(it != model.end(), v != nullptr) << key;
        if (v != nullptr)
        {
            EXPECT_EQ(it->second, *v);
        }
    }
    // Every stored key is counted once by its home bucket.
    long homes = 0;
    for (int i = 0; i < t.GetCapacity(); ++i)
        homes += t.GetHomeCount(i);
    EXPECT_EQ(t.GetCount(), homes);
    EXPECT_LE(t.GetCount(), t.GetCapacity() * 3 / 4);
}

TEST(GHashTable, CopiesKeepBucketsAndHomeCounts)
{
    GHashTable<GBuffer, int> t;
    for (int i = 0; i < 12; ++i)
        t.Set(GBuffer(("k" + std::to_string(i)).c_str()), i);
    // The removal leaves a gap, and a copy has to reproduce it. Inserting the keys anew could move
    // those that had been pushed past their home.
    t.Remove(GBuffer("k3"));
    GHashTable<GBuffer, int> copy(t);
    EXPECT_EQ(TextOrder(t), TextOrder(copy));
    EXPECT_EQ(HomeCounts(t), HomeCounts(copy));
    GHashTable<GBuffer, int> assigned;
    // The target already holds a key, which the assignment has to drop and not merge with the
    // copied ones.
    assigned.Set(GBuffer("other"), 1);
    assigned = copy;
    EXPECT_EQ(TextOrder(t), TextOrder(assigned));
    EXPECT_EQ(nullptr, assigned.FindValue(GBuffer("other")));
    EXPECT_EQ(11, *assigned.FindValue(GBuffer("k11")));

    GHashTable<GBuffer, int> moved(std::move(assigned));
    EXPECT_EQ(11, moved.GetCount());
    // The moved-from table must report itself as empty and not keep the old count.
    EXPECT_EQ(0, assigned.GetCount());

    // RemoveAll keeps the 17 buckets but sets the home counts to zero. A count left over would
    // make later probes search for keys that are gone.
    t.RemoveAll();
    EXPECT_EQ(0, t.GetCount());
    EXPECT_EQ(17, t.GetCapacity());
    EXPECT_EQ(std::vector<int>(17, 0), HomeCounts(t));
    EXPECT_EQ(nullptr, t.FindValue(GBuffer("k1")));
}

TEST(GHashTable, NestedTablesAndCharCodeKeys)
{
    GHashTable<GBuffer, GHashTable<GBuffer, GBuffer>> sections;
    GHashTable<GBuffer, GBuffer> section;
    section.Set(GBuffer("key"), GBuffer("value"));
    // The table stores its own copy of the section, so the change on the next line does not reach
    // "main".
    sections.Set(GBuffer("main"), section);
    section.Set(GBuffer("key"), GBuffer("changed"));
    // Twenty more keys make the outer table grow twice, to 17 and to 37 buckets, so the nested
    // tables must survive being re-inserted.
    for (int i = 0; i < 20; ++i)
        sections.Set(GBuffer(i), section);
    EXPECT_EQ("value", Text(*sections.FindValue(GBuffer("main"))->FindValue(GBuffer("key"))));
    EXPECT_EQ("changed", Text(*sections.FindValue(GBuffer(19))->FindValue(GBuffer("key"))));

    GHashTable<GCharCode, int> codes;
    // Codes below 256 are stored as one byte and the rest as two, since the length is part of the
    // key.
    for (unsigned int c = 0; c < 300; ++c)
        codes.Set(GCharCode(c, c < 256 ? 1 : 2), static_cast<int>(c));
    codes.Set(GCharCode(0x41u, 2), -1); // the 2-byte code differs from the 1-byte one
    EXPECT_EQ(0x41, *codes.FindValue(GCharCode(0x41u, 1)));
    EXPECT_EQ(-1, *codes.FindValue(GCharCode(0x41u, 2)));
    EXPECT_EQ(299, *codes.FindValue(GCharCode(299u, 2)));
}

TEST(GHashTable, SetWithItsOwnKeyWhileGrowing)
{
    GHashTable<GBuffer, GBuffer> t;
    // Five keys are the most that 7 buckets hold, so the next new key is sure to cause growth.
    for (int i = 0; i < 5; ++i)
        t.Set(GBuffer(i), GBuffer(i * 2));
    ASSERT_EQ(7, t.GetCapacity());
    // Key and value taken from the table; the sixth key makes it grow.
    int used = 0;
    while (!t.IsUsed(used))
        ++used;
    // The expected value is copied before the call, because growth replaces the buckets it is read
    // from.
    GBuffer expected = t.GetBucket(used).GetValue();
    // The value argument comes from a bucket of the table itself, so Set must not lose it while it
    // replaces the bucket array.
    t.Set(GBuffer(99), t.GetBucket(used).GetValue());
    EXPECT_EQ(17, t.GetCapacity());
    EXPECT_EQ(expected, *t.FindValue(GBuffer(99)));
}
