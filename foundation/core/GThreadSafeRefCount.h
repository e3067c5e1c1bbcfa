#pragma once

#include <atomic>
#include <cstdint>

// Base of objects shared by counted references across threads. The count
// starts at 0; the creator takes the first reference. The release that takes
// the count from 1 to 0 deletes the object.
class GThreadSafeRefCount
{
public:
    GThreadSafeRefCount() : mRefCount(0) {}
    GThreadSafeRefCount(const GThreadSafeRefCount&) = delete;
    GThreadSafeRefCount& operator=(const GThreadSafeRefCount&) = delete;
    virtual ~GThreadSafeRefCount();

    void AddRef() { mRefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release()
    {
        if (mRefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }
    int32_t GetRefCount() const { return mRefCount.load(std::memory_order_seq_cst); }

private:
    std::atomic<int32_t> mRefCount;
};
