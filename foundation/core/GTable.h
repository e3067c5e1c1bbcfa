#pragma once

#include "foundation/core/GAllocator.h"
#include "foundation/core/GChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// A growable array whose live iterators stay valid while the table changes
// under them: observers and receivers may detach themselves (or others) while
// a notification loop walks their table. Storage comes from GAllocator and
// doubles as it fills.
template <class T> class GTable
{
public:
    class Iterator;

    GTable() noexcept : mItems(nullptr), mCapacity(0), mCount(0), mIterators(nullptr) {}
    GTable(const GTable& other) : GTable() { *this = other; }
    GTable(GTable&& other) noexcept : GTable() { TakeStorage(other); }
    ~GTable();

    GTable& operator=(const GTable& other);
    GTable& operator=(GTable&& other);

    void SetCapacity(int capacity);
    T* Insert(int index, const T& value) { return Emplace(index, value); }
    T* Insert(int index, T&& value) { return Emplace(index, std::move(value)); }
    T* InsertEmpty(int index) { return Emplace(index); }
    T* Append(const T& value) { return Emplace(mCount, value); }
    T* Append(T&& value) { return Emplace(mCount, std::move(value)); }
    void AppendUnique(const T& value)
    {
        if (Find(value) < 0)
            Append(value);
    }
    int Find(const T& value) const;
    void Remove(int index);
    void SetCount(int count);
    void RemoveAll();

    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    bool IsEmpty() const { return mCount == 0; }
    T* GetData() { return mItems; }
    const T* GetData() const { return mItems; }
    T& operator[](int index)
    {
        G_CHECK(index >= 0 && index < mCount);
        return mItems[index];
    }
    const T& operator[](int index) const
    {
        G_CHECK(index >= 0 && index < mCount);
        return mItems[index];
    }

    // Plain walks over the elements; they do not survive changes to the
    // table. Use Iterator for walks that may change it.
    T* begin() { return mItems; }
    T* end() { return mItems + mCount; }
    const T* begin() const { return mItems; }
    const T* end() const { return mItems + mCount; }

private:
    template <class... Args> T* Emplace(int index, Args&&... args);
    void Relocate(T* to, T* from, int count);
    void AdjustForInsert(int index);
    void AdjustForRemove(int index);
    void DestroyAll();
    void FreeStorage();
    void TakeStorage(GTable& other) noexcept;

    T* mItems;
    std::int32_t mCapacity;
    std::int32_t mCount;
    mutable Iterator* mIterators; // newest first
};

// A live walk over a table. Next returns the next element, or null when the
// walk is over. Elements removed or added while the walk runs are handled:
// removing the current element goes on with the one after it, appended
// elements are visited, elements inserted before the current one are not,
// and a destroyed table ends the walk.
template <class T> class GTable<T>::Iterator
{
public:
    explicit Iterator(const GTable& table, bool backward = false)
        : mTable(const_cast<GTable*>(&table)), mBackward(backward), mIndex(backward ? table.mCount : -1),
          mState(kOn), mNext(table.mIterators)
    {
        // The iterator unlinks itself when it is destroyed, so the table never
        // keeps its address beyond its life.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        table.mIterators = this;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
    ~Iterator();
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    T* Next();
    int GetIndex() const
    {
        return mIndex;
    }

private:
    friend class GTable<T>;
    static constexpr std::int32_t kOn = 0;
    static constexpr std::int32_t kTableGone = 1;
    static constexpr std::int32_t kRemoved = 2;

    GTable* mTable;
    bool mBackward;
    std::int32_t mIndex;
    std::int32_t mState;
    Iterator* mNext;
};

template <class T> GTable<T>::Iterator::~Iterator()
{
    if (mState == kTableGone)
        return;
    for (Iterator** link = &mTable->mIterators; *link != nullptr; link = &(*link)->mNext)
    {
        if (*link == this)
        {
            *link = mNext;
            break;
        }
    }
}

template <class T> T* GTable<T>::Iterator::Next()
{
    if (mState == kTableGone)
        return nullptr;
    std::int32_t b = mBackward ? mIndex - 1 : mIndex + 1;
    if (b < -1)
    {
        mIndex = -1;
        return nullptr;
    }
    mIndex = std::min(b, mTable->mCount);
    mState = kOn;
    if (b < mTable->mCount && mIndex >= 0)
        return &mTable->mItems[mIndex];
    return nullptr;
}

template <class T> GTable<T>::~GTable()
{
    DestroyAll();
    FreeStorage();
    for (Iterator* it = mIterators; it != nullptr; it = it->mNext)
    {
        it->mIndex = -1;
        it->mState = Iterator::kTableGone;
    }
    mIterators = nullptr;
}

template <class T> void GTable<T>::FreeStorage()
{
    if (mCapacity != 0)
        GAllocator::GetInstance().Free(mItems, static_cast<std::uint64_t>(mCapacity) * sizeof(T));
    mItems = nullptr;
    mCapacity = 0;
}

template <class T> void GTable<T>::TakeStorage(GTable& other) noexcept
{
    mItems = other.mItems;
    mCapacity = other.mCapacity;
    mCount = other.mCount;
    other.mItems = nullptr;
    other.mCapacity = 0;
    other.mCount = 0;
}

template <class T> void GTable<T>::DestroyAll()
{
    if constexpr (!std::is_trivially_destructible_v<T>)
    {
        for (std::int32_t i = mCount - 1; i >= 0; --i)
            mItems[i].~T();
    }
    mCount = 0;
}

template <class T> void GTable<T>::RemoveAll()
{
    DestroyAll();
}

template <class T> GTable<T>& GTable<T>::operator=(const GTable& other)
{
    if (this == &other)
        return *this;
    RemoveAll();
    if (mIterators != nullptr)
    {
        for (std::int32_t i = 0; i < other.mCount; ++i)
            Insert(mCount, other.mItems[i]);
        return *this;
    }
    if (mCapacity < other.mCount)
        SetCapacity(
            static_cast<int>(std::max<std::int64_t>(2 * static_cast<std::int64_t>(mCapacity), other.mCount)));
    for (std::int32_t i = 0; i < other.mCount; ++i)
    {
        new (&mItems[i]) T(other.mItems[i]);
        mCount = i + 1;
    }
    return *this;
}

template <class T> GTable<T>& GTable<T>::operator=(GTable&& other)
{
    if (this == &other)
        return *this;
    // Live walks on either side must see element-wise changes.
    if (mIterators != nullptr || other.mIterators != nullptr)
        return *this = static_cast<const GTable&>(other);
    DestroyAll();
    FreeStorage();
    TakeStorage(other);
    return *this;
}

template <class T> void GTable<T>::Relocate(T* to, T* from, int count)
{
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        if (count > 0)
            std::memcpy(static_cast<void*>(to), static_cast<const void*>(from),
                        static_cast<std::size_t>(count) * sizeof(T));
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            new (&to[i]) T(std::move(from[i]));
            from[i].~T();
        }
    }
}

template <class T> void GTable<T>::SetCapacity(int capacity)
{
    static_assert(alignof(T) <= 8, "GAllocator blocks are 8-byte aligned");
    if (capacity <= mCapacity)
        return;
    T* items =
        static_cast<T*>(GAllocator::GetInstance().Allocate(static_cast<std::uint64_t>(capacity) * sizeof(T)));
    Relocate(items, mItems, mCount);
    if (mCapacity != 0)
        GAllocator::GetInstance().Free(mItems, static_cast<std::uint64_t>(mCapacity) * sizeof(T));
    mItems = items;
    mCapacity = capacity;
}

template <class T> template <class... Args> T* GTable<T>::Emplace(int index, Args&&... args)
{
    G_CHECK(index >= 0 && index <= mCount);
    // The new element is made first: the arguments may refer to an element of
    // this table, which growing or shifting would move.
    T value(std::forward<Args>(args)...);
    if (mCount == mCapacity)
    {
        std::int64_t grown = 2 * static_cast<std::int64_t>(std::max(mCount, 1));
        SetCapacity(
            static_cast<int>(std::min<std::int64_t>(grown, std::numeric_limits<std::int32_t>::max())));
    }
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        if (index < mCount)
            std::memmove(static_cast<void*>(&mItems[index + 1]), static_cast<const void*>(&mItems[index]),
                         static_cast<std::size_t>(mCount - index) * sizeof(T));
    }
    else
    {
        if (index < mCount)
        {
            new (&mItems[mCount]) T(std::move(mItems[mCount - 1]));
            for (std::int32_t i = mCount - 1; i > index; --i)
                mItems[i] = std::move(mItems[i - 1]);
            mItems[index].~T();
        }
    }
    new (&mItems[index]) T(std::move(value));
    ++mCount;
    AdjustForInsert(index);
    return &mItems[index];
}

template <class T> void GTable<T>::AdjustForInsert(int index)
{
    for (Iterator* it = mIterators; it != nullptr; it = it->mNext)
    {
        if (it->mState == Iterator::kTableGone)
            continue;
        if (it->mState == Iterator::kRemoved)
        {
            // The gap left by the removed element lies after a forward
            // iterator's index and at a backward one's; an element inserted
            // there is passed over.
            std::int32_t gap = it->mBackward ? it->mIndex : it->mIndex + 1;
            if (index == gap)
            {
                if (!it->mBackward)
                    ++it->mIndex;
                continue;
            }
        }
        if (it->mIndex >= index)
            ++it->mIndex;
    }
}

template <class T> void GTable<T>::AdjustForRemove(int index)
{
    for (Iterator* it = mIterators; it != nullptr; it = it->mNext)
    {
        if (it->mState == Iterator::kTableGone)
            continue;
        if (it->mIndex > index)
        {
            --it->mIndex;
        }
        else if (it->mIndex == index)
        {
            it->mState = Iterator::kRemoved;
            it->mIndex = it->mBackward ? index : index - 1;
        }
    }
}

template <class T> void GTable<T>::Remove(int index)
{
    G_CHECK(index >= 0 && index < mCount);
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        if (index + 1 < mCount)
            std::memmove(static_cast<void*>(&mItems[index]), static_cast<const void*>(&mItems[index + 1]),
                         static_cast<std::size_t>(mCount - index - 1) * sizeof(T));
    }
    else
    {
        for (std::int32_t i = index; i + 1 < mCount; ++i)
            mItems[i] = std::move(mItems[i + 1]);
        mItems[mCount - 1].~T();
    }
    --mCount;
    AdjustForRemove(index);
}

template <class T> void GTable<T>::SetCount(int count)
{
    G_CHECK(count >= 0);
    if (count < 0)
        count = 0;
    SetCapacity(count);
    while (mCount < count)
    {
        new (&mItems[mCount]) T();
        ++mCount;
        AdjustForInsert(mCount - 1);
    }
    while (mCount > count)
    {
        mItems[mCount - 1].~T();
        --mCount;
        AdjustForRemove(mCount);
    }
}

template <class T> int GTable<T>::Find(const T& value) const
{
    for (Iterator* it = mIterators; it != nullptr; it = it->mNext)
    {
        // An index at or past the end is possible after RemoveAll, which
        // leaves iterators alone.
        if (it->mState == Iterator::kOn && it->mIndex >= 0 && it->mIndex < mCount &&
            mItems[it->mIndex] == value)
            return it->mIndex;
    }
    for (std::int32_t i = 0; i < mCount; ++i)
    {
        if (mItems[i] == value)
            return i;
    }
    return -1;
}
