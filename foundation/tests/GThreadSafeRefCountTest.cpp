/*
 * Checks that an intrusive reference count starts at zero and that the release dropping the last
 * reference destroys the object exactly once, both on one thread and with eight workers competing
 * against the main thread. The destructor adds to a counter that lives outside the object, so the
 * result can still be read after the object is gone.
 */
#include "foundation/core/GThreadSafeRefCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Counted : GThreadSafeRefCount
{
    explicit Counted(std::atomic<int>* deletions) : mDeletions(deletions) {}
    ~Counted() override { mDeletions->fetch_add(1); }
    std::atomic<int>* mDeletions;
};
} // namespace

TEST(GThreadSafeRefCount, LastReleaseDeletesOnce)
{
    std::atomic<int> deletions{0};
    auto* object = new Counted(&deletions);
    EXPECT_EQ(object->GetRefCount(), 0);
    object->AddRef();
    object->AddRef();
    EXPECT_EQ(object->GetRefCount(), 2);
    object->Release();
    EXPECT_EQ(deletions.load(), 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(deletions.load(), 1);
}

TEST(GThreadSafeRefCount, ReferencesAcrossThreadsDeleteExactlyOnce)
{
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<int> deletions{0};
        auto* object = new Counted(&deletions);
        object->AddRef();
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
        {
            // Taken before the worker starts, so its reference is counted however late it runs.
            // Nine references exist in all, one of them the main thread's.
            object->AddRef();
            threads.emplace_back(
                [object]
                {
                    for (int i = 0; i < 1000; ++i)
                    {
                        object->AddRef();
                        object->Release();
                    }
                    object->Release();
                });
        }
        object->Release();
        for (auto& thread : threads)
            thread.join();
        ASSERT_EQ(deletions.load(), 1);
    }
}
