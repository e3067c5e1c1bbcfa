/*
 * Keeps keys and values in one block of raw buckets, where entries are built and destroyed by
 * hand. Lookups and insertions go through Probe, which finds the key or the first free bucket on
 * its way; FindSlot adds growth to that, and SetImpl fills the slot. A stored key is recorded
 * twice, by the used bit of its slot and in the count of its home, and both must change together
 * or probes stop too early. Growth moves the entries, so positions, iterators and value pointers
 * must not be kept across insertions.
 */
#pragma once

#include "foundation/core/GAllocator.h"
#include "foundation/core/GChecks.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Hash and equality of hash-table keys: integers (and enums, pointers) hash to
// their value as unsigned 32-bit; other keys bring their own Hash() and
// operator==. Specialise for a key type that needs something else.
template <class Key> struct GHashKeyTraits
{
    // Keys wider than 32 bits, pointers among them, are cut to their low half. Two that differ
    // only above it share a home, and Equal still tells them apart.
    static unsigned int Hash(const Key& key)
    {
        if constexpr (std::is_integral_v<Key> || std::is_enum_v<Key>)
            return static_cast<unsigned int>(key);
        else if constexpr (std::is_pointer_v<Key>)
            return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(key));
        else
            return key.Hash();
    }
    static bool Equal(const Key& a, const Key& b) { return a == b; }
};

// Open addressing with linear probing and no deletion markers: each bucket
// counts the stored keys whose home it is, so a probe knows when it has seen
// them all and removal never moves a key. The table stays at most three
// quarters full; its bucket counts follow a fixed list of primes. The order of
// the buckets is the order of iteration, which stored files depend on.
template <class Key, class Value> class GHashTable
{
public:
    // The home is the bucket the hash selects, and the slot is where the key sits or would go.
    // They differ after a collision, and changes need both: the slot for the entry, the home for
    // its count.
    struct Position
    {
        std::int32_t slot;
        std::int32_t home;
    };

    class Bucket
    {
    public:
        bool IsUsed() const { return (mFlags & 1u) != 0; }
        // The object was made by placement new in raw bytes, hence the launder. It exists only
        // while the bucket is used.
        const Key& GetKey() const { return *std::launder(reinterpret_cast<const Key*>(mKey)); }
        Value& GetValue() { return *std::launder(reinterpret_cast<Value*>(mValue)); }
        const Value& GetValue() const { return *std::launder(reinterpret_cast<const Value*>(mValue)); }

    private:
        friend class GHashTable;
        Key& KeyRef() { return *std::launder(reinterpret_cast<Key*>(mKey)); }
        std::uint32_t HomeCount() const { return mFlags >> 1; }

        // Adding 2 counts one more key without touching the used bit. A free bucket can have a
        // count above zero, when keys that belong to it sit further on.
        std::uint32_t mFlags; // bit 0: used; bits 1-31: keys whose home this is
        alignas(Key) unsigned char mKey[sizeof(Key)];
        alignas(Value) unsigned char mValue[sizeof(Value)];
    };

    // Walks the used buckets in bucket order. Not valid across changes.
    template <class B> class BasicIterator
    {
    public:
        // Skips free buckets at once, so begin() of a table without entries equals end().
        BasicIterator(B* bucket, B* end) : mBucket(bucket), mEnd(end) { SkipFree(); }
        B& operator*() const { return *mBucket; }
        B* operator->() const { return mBucket; }
        BasicIterator& operator++()
        {
            ++mBucket;
            SkipFree();
            return *this;
        }
        bool operator==(const BasicIterator& other) const { return mBucket == other.mBucket; }

    private:
        void SkipFree()
        {
            while (mBucket != mEnd && !mBucket->IsUsed())
                ++mBucket;
        }
        B* mBucket;
        B* mEnd;
    };
    using iterator = BasicIterator<Bucket>;
    using const_iterator = BasicIterator<const Bucket>;

    // Takes no memory; the first FindSlot allocates the buckets.
    GHashTable() noexcept : mBuckets(nullptr), mCapacity(0), mCount(0) {}
    explicit GHashTable(int count) : GHashTable() { AllocateBuckets(BucketCountFor(count)); }
    // Once the delegated constructor is done the object counts as constructed, so if copying an
    // entry throws, the destructor runs and releases the entries made so far.
    GHashTable(const GHashTable& other) : GHashTable() { CopyBuckets(other); }
    GHashTable(GHashTable&& other) noexcept
        : mBuckets(other.mBuckets), mCapacity(other.mCapacity), mCount(other.mCount)
    {
        other.mBuckets = nullptr;
        other.mCapacity = 0;
        other.mCount = 0;
    }
    ~GHashTable()
    {
        // The block is raw memory to the allocator, so the entries must be destroyed before it is
        // given back.
        RemoveAll();
        FreeBuckets();
    }

    GHashTable& operator=(const GHashTable& other)
    {
        if (this != &other)
        {
            RemoveAll();
            FreeBuckets();
            CopyBuckets(other);
        }
        return *this;
    }
    // Swaps, so the old entries live on in other until that table is cleared or destroyed.
    GHashTable& operator=(GHashTable&& other) noexcept
    {
        std::swap(mBuckets, other.mBuckets);
        std::swap(mCapacity, other.mCapacity);
        std::swap(mCount, other.mCount);
        return *this;
    }

    bool FindSlot(const Key& key, Position& position);
    bool Find(const Key& key, Position& position) const;
    void Set(const Key& key, const Value& value) { SetImpl(key, value); }
    void Set(const Key& key, Value&& value) { SetImpl(key, std::move(value)); }
    bool Remove(const Key& key);
    void RemoveAll();

    // The value stored for key, or null.
    Value* FindValue(const Key& key)
    {
        Position position;
        return Find(key, position) ? &mBuckets[position.slot].GetValue() : nullptr;
    }
    // The cast is harmless because the other overload merely looks the key up, and the result is
    // const again.
    const Value* FindValue(const Key& key) const { return const_cast<GHashTable*>(this)->FindValue(key); }
    bool Contains(const Key& key) const
    {
        Position position;
        return Find(key, position);
    }

    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    // Bucket access by index, 0 to GetCapacity() - 1, for walks in bucket order.
    bool IsUsed(int index) const { return GetBucket(index).IsUsed(); }
    const Bucket& GetBucket(int index) const
    {
        G_CHECK(index >= 0 && index < mCapacity);
        return mBuckets[index];
    }
    Bucket& GetBucket(int index)
    {
        G_CHECK(index >= 0 && index < mCapacity);
        return mBuckets[index];
    }
    // The number of stored keys whose home is the bucket.
    int GetHomeCount(int index) const { return static_cast<int>(GetBucket(index).HomeCount()); }

    iterator begin() { return iterator(mBuckets, mBuckets + mCapacity); }
    iterator end() { return iterator(mBuckets + mCapacity, mBuckets + mCapacity); }
    const_iterator begin() const { return const_iterator(mBuckets, mBuckets + mCapacity); }
    const_iterator end() const { return const_iterator(mBuckets + mCapacity, mBuckets + mCapacity); }

    // The bucket count of a table made for count keys.
    static int BucketCountFor(int count);

private:
    using Traits = GHashKeyTraits<Key>;

    // Needs a table with buckets, as a capacity of 0 would divide by zero; Find and FindSlot deal
    // with that case before they probe.
    std::uint32_t HomeOf(unsigned int hash) const { return hash % static_cast<std::uint32_t>(mCapacity); }
    bool Probe(const Key& key, unsigned int hash, Position& position, std::int32_t& freeSlot,
               std::int32_t& last) const;
    std::int32_t NextFree(std::int32_t after) const;
    bool Grow();
    void AllocateBuckets(int capacity);
    void FreeBuckets();
    void CopyBuckets(const GHashTable& other);
    // Compares addresses as integers, since ordering pointers into unrelated objects is not
    // defined by the language.
    bool Inside(const void* p) const
    {
        auto a = reinterpret_cast<std::uintptr_t>(p);
        auto b = reinterpret_cast<std::uintptr_t>(mBuckets);
        return mBuckets != nullptr && a >= b &&
               a < b + static_cast<std::uintptr_t>(mCapacity) * sizeof(Bucket);
    }
    template <class V> void SetImpl(const Key& key, V&& value);

    Bucket* mBuckets;
    std::int32_t mCapacity;
    std::int32_t mCount;
};

// Picks the first listed size of at least twice the count, so a table made for its keys starts no
// more than half full: 100 keys want 200 buckets and get 331. Fewer than 4 keys get 7.
template <class Key, class Value> int GHashTable<Key, Value>::BucketCountFor(int count)
{
    static constexpr std::int32_t kSizes[] = {
        17,       37,       79,        163,       331,       673,        1361,
        2729,     5471,     10949,     21911,     43853,     87719,      175447,
        350899,   701819,   1403641,   2807303,   5614657,   11229331,   22458671,
        44917381, 89834777, 179669557, 359339171, 718678369, 1437356741, 2147483647};
    if (count < 4)
        return 7;
    // Doubled in 64 bits, as twice a large count does not fit an int.
    std::int64_t want = 2 * static_cast<std::int64_t>(count);
    for (std::int32_t size : kSizes)
    {
        if (size >= want)
            return size;
    }
    return kSizes[sizeof kSizes / sizeof kSizes[0] - 1];
}

// Overwrites mBuckets without freeing it, so the caller must have released or saved the old block.
template <class Key, class Value> void GHashTable<Key, Value>::AllocateBuckets(int capacity)
{
    static_assert(alignof(Bucket) <= 8, "GAllocator blocks are 8-byte aligned");
    std::uint64_t bytes = static_cast<std::uint64_t>(capacity) * sizeof(Bucket);
    mBuckets = static_cast<Bucket*>(GAllocator::GetInstance().Allocate(bytes));
    // Zero flags mean a free bucket that is home to no key.
    std::memset(static_cast<void*>(mBuckets), 0, bytes);
    mCapacity = capacity;
}

// Gives back the memory without destroying entries; callers run RemoveAll first. The size passed
// is computed from the capacity, which must therefore still be the one allocated with.
template <class Key, class Value> void GHashTable<Key, Value>::FreeBuckets()
{
    if (mCapacity != 0)
        GAllocator::GetInstance().Free(mBuckets, static_cast<std::uint64_t>(mCapacity) * sizeof(Bucket));
    mBuckets = nullptr;
    mCapacity = 0;
}

// Expects a table without buckets. With the same capacity each entry can keep its bucket number,
// so nothing is hashed again and the copy iterates in the same order.
template <class Key, class Value> void GHashTable<Key, Value>::CopyBuckets(const GHashTable& other)
{
    if (other.mCapacity == 0)
        return;
    AllocateBuckets(other.mCapacity);
    for (std::int32_t i = 0; i < mCapacity; ++i)
    {
        const Bucket& from = other.mBuckets[i];
        Bucket& to = mBuckets[i];
        if (from.IsUsed())
        {
            new (to.mKey) Key(from.GetKey());
            // The key already exists but the bucket is not yet marked as used, so RemoveAll would
            // miss it; it is destroyed here.
            try
            {
                new (to.mValue) Value(from.GetValue());
            }
            catch (...)
            {
                to.KeyRef().~Key();
                throw;
            }
            ++mCount;
        }
        // Home counts describe keys stored elsewhere, so they are copied
        // whether or not the bucket is used. The used bit is set only once its
        // key and value exist.
        to.mFlags = from.mFlags;
    }
}

// Returns true with the key's slot. Otherwise the slot is -1, freeSlot is the first free bucket
// met or -1, and last is where the walk ended, from which NextFree can go on. The home is set in
// both cases.
template <class Key, class Value>
bool GHashTable<Key, Value>::Probe(const Key& key, unsigned int hash, Position& position,
                                   std::int32_t& freeSlot, std::int32_t& last) const
{
    const std::int32_t h = static_cast<std::int32_t>(HomeOf(hash));
    position.home = h;
    position.slot = -1;
    freeSlot = -1;
    last = h;
    std::uint32_t seen = 0;
    const Bucket& home = mBuckets[h];
    if (home.IsUsed())
    {
        if (Traits::Equal(home.GetKey(), key))
        {
            position.slot = h;
            return true;
        }
        // The home bucket may hold a key displaced from another home, and such a key must not be
        // counted.
        seen = HomeOf(Traits::Hash(home.GetKey())) == static_cast<std::uint32_t>(h) ? 1 : 0;
    }
    else
    {
        freeSlot = h;
    }
    const std::uint32_t homeCount = home.HomeCount();
    std::int32_t i = h;
    // The count ends the walk, not a free bucket, because removal leaves gaps. In 7 buckets the
    // keys 1, 8 and 15 share home 1 and fill buckets 1 to 3. With 8 removed the count is 2, so a
    // search for 15 passes the free bucket 2 and finds it in 3. A search for 22 stops after 3 and
    // reports bucket 2 as free.
    for (std::int32_t n = 1; seen < homeCount && n < mCapacity; ++n)
    {
        i = i + 1 == mCapacity ? 0 : i + 1;
        last = i;
        const Bucket& b = mBuckets[i];
        if (b.IsUsed())
        {
            if (Traits::Equal(b.GetKey(), key))
            {
                position.slot = i;
                return true;
            }
            if (HomeOf(Traits::Hash(b.GetKey())) == static_cast<std::uint32_t>(h))
                ++seen;
        }
        else if (freeSlot < 0)
        {
            freeSlot = i;
        }
    }
    return false;
}

// Starts behind the given bucket and wraps round, reaching that bucket itself last; -1 means the
// table is full.
template <class Key, class Value> std::int32_t GHashTable<Key, Value>::NextFree(std::int32_t after) const
{
    std::int32_t i = after;
    for (std::int32_t n = 0; n < mCapacity; ++n)
    {
        i = i + 1 == mCapacity ? 0 : i + 1;
        if (!mBuckets[i].IsUsed())
            return i;
    }
    return -1;
}

template <class Key, class Value> bool GHashTable<Key, Value>::Grow()
{
    // The new size follows from the number of keys, not from the old capacity: 5 keys in 7 buckets
    // count as 7, want 14 and get 17.
    int capacity = BucketCountFor(mCount > 7 ? mCount : 7);
    // No larger size is on offer, so the table stays as it is and the caller goes on with the
    // buckets it has.
    if (capacity <= mCapacity)
        return false;
    Bucket* old = mBuckets;
    std::int32_t oldCapacity = mCapacity;
    AllocateBuckets(capacity);
    mCount = 0;
    // Entries are placed in the old bucket order. A new key always lands on
    // the first free bucket at or after its home.
    for (std::int32_t i = 0; i < oldCapacity; ++i)
    {
        Bucket& from = old[i];
        if (!from.IsUsed())
            continue;
        std::int32_t h = static_cast<std::int32_t>(HomeOf(Traits::Hash(from.GetKey())));
        std::int32_t slot = mBuckets[h].IsUsed() ? NextFree(h) : h;
        Bucket& to = mBuckets[slot];
        new (to.mKey) Key(std::move(from.KeyRef()));
        new (to.mValue) Value(std::move(from.GetValue()));
        // The moved-from objects still need their destructors, as freeing the old block runs none.
        from.KeyRef().~Key();
        from.GetValue().~Value();
        to.mFlags |= 1u;
        // The count goes to the home even when the entry landed in a later bucket.
        mBuckets[h].mFlags += 2u;
        ++mCount;
    }
    GAllocator::GetInstance().Free(old, static_cast<std::uint64_t>(oldCapacity) * sizeof(Bucket));
    return true;
}

// For a new key this only chooses the bucket. The caller must build the key and value there, set
// the used bit and raise the home's count, as SetImpl does.
template <class Key, class Value> bool GHashTable<Key, Value>::FindSlot(const Key& key, Position& position)
{
    if (mCapacity == 0)
        AllocateBuckets(7);
    const unsigned int hash = Traits::Hash(key);
    for (;;)
    {
        std::int32_t freeSlot;
        std::int32_t last;
        if (Probe(key, hash, position, freeSlot, last))
            return true;
        // Checked after the probe has missed, so replacing a stored value does not grow the table.
        // With 7 buckets the limit is 7 * 3 / 4 = 5, so the sixth key brings growth.
        if (mCount >= static_cast<std::int64_t>(mCapacity) * 3 / 4 && Grow())
            continue;
        // Probe may have seen all keys of this home without meeting a gap; the search then
        // continues from its last bucket.
        position.slot = freeSlot >= 0 ? freeSlot : NextFree(last);
        G_CHECK(position.slot >= 0);
        return false;
    }
}

template <class Key, class Value> bool GHashTable<Key, Value>::Find(const Key& key, Position& position) const
{
    if (mCapacity == 0)
    {
        position.slot = -1;
        position.home = -1;
        return false;
    }
    std::int32_t freeSlot;
    std::int32_t last;
    if (Probe(key, Traits::Hash(key), position, freeSlot, last))
        return true;
    position.slot = -1;
    return false;
}

template <class Key, class Value>
template <class V>
void GHashTable<Key, Value>::SetImpl(const Key& key, V&& value)
{
    // Growth moves the stored entries; a key or value taken from this table
    // is copied out first.
    if (Inside(&key) || Inside(&value))
    {
        // The value is copied even when it came as an rvalue, so the stored entry is not emptied.
        // The copies lie outside the buckets, so the nested call does not come back here.
        Key keyCopy(key);
        Value valueCopy(value);
        SetImpl(keyCopy, std::move(valueCopy));
        return;
    }
    Position position;
    if (FindSlot(key, position))
    {
        // The stored key stays and its value is assigned over.
        mBuckets[position.slot].GetValue() = std::forward<V>(value);
        return;
    }
    Bucket& b = mBuckets[position.slot];
    new (b.mKey) Key(key);
    // The flags are still untouched here, so if the value's constructor throws, destroying the key
    // leaves the bucket free as before.
    try
    {
        new (b.mValue) Value(std::forward<V>(value));
    }
    catch (...)
    {
        b.KeyRef().~Key();
        throw;
    }
    b.mFlags |= 1u;
    mBuckets[position.home].mFlags += 2u;
    ++mCount;
}

template <class Key, class Value> bool GHashTable<Key, Value>::Remove(const Key& key)
{
    Position position;
    if (!Find(key, position))
        return false;
    Bucket& b = mBuckets[position.slot];
    b.KeyRef().~Key();
    b.GetValue().~Value();
    // Clears the used bit alone. The bucket's own count stays, because it describes keys that may
    // be stored elsewhere.
    b.mFlags &= ~1u;
    // The home's count drops with the key; left too high, it would make later probes walk on for a
    // key that is gone.
    mBuckets[position.home].mFlags -= 2u;
    --mCount;
    return true;
}

// Destroys the entries but keeps the block, so the capacity stays for reuse.
template <class Key, class Value> void GHashTable<Key, Value>::RemoveAll()
{
    for (std::int32_t i = 0; i < mCapacity; ++i)
    {
        Bucket& b = mBuckets[i];
        if (b.IsUsed())
        {
            b.KeyRef().~Key();
            b.GetValue().~Value();
        }
        // Free buckets are reset too, since their home counts referred to keys that are now gone.
        b.mFlags = 0;
    }
    mCount = 0;
}
