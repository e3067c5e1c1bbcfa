// Workers that wait a while for the next job before they end: reuse,
// the bound on threads, and the prompt end of idle workers.

#include "server/core/GThreadPool.h"

#include "server/core/GCVCActiveObject.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace
{
using namespace std::chrono_literals;

using Pool = GThreadPool<GCVCActiveObject*>;

// Far longer than any bound below: a worker that ends within one was ended,
// it did not time out.
constexpr auto kLongLinger = std::chrono::hours(1);

// Notes the kernel's id of the thread it runs on (ids of ended threads are
// not handed out again soon, unlike pthread_t values), then waits at an
// optional gate.
class ThreadJob : public GCVCActiveObject
{
public:
    ThreadJob(std::mutex& lock, std::multiset<pid_t>& threads, Gate* gate = nullptr,
              Counter* started = nullptr)
        : mLock(lock), mThreads(threads), mGate(gate), mStarted(started)
    {
    }
    void Run() override
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mThreads.insert(gettid());
        }
        if (mStarted != nullptr)
            mStarted->Add();
        if (mGate != nullptr)
            mGate->Wait();
    }

private:
    std::mutex& mLock;
    std::multiset<pid_t>& mThreads;
    Gate* mGate;
    Counter* mStarted;
};

// Waits, with a bound, until the pool holds the given number of threads.
bool WaitForThreads(Pool& pool, int count)
{
    for (int i = 0; i < 3000; ++i)
    {
        if (pool.GetThreadCount() == count)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

size_t Distinct(std::mutex& lock, const std::multiset<pid_t>& threads)
{
    std::lock_guard<std::mutex> guard(lock);
    return std::set<pid_t>(threads.begin(), threads.end()).size();
}
} // namespace

TEST(GThreadPoolLingerTest, JobsOneAfterAnotherRunOnTheSameWorker)
{
    std::mutex lock;
    std::multiset<pid_t> threads;
    Pool pool(10, kLongLinger);
    for (int i = 0; i < 5; ++i)
    {
        pool.Post(new ThreadJob(lock, threads), true);
        pool.WaitForJobs();
    }
    EXPECT_EQ(5u, threads.size());
    EXPECT_EQ(1u, Distinct(lock, threads));
    EXPECT_EQ(1, pool.GetThreadCount()) << "the worker waits for the next job";
}

TEST(GThreadPoolLingerTest, BurstsReuseIdleWorkersWithinTheBound)
{
    constexpr int kGreatest = 4;
    std::mutex lock;
    std::multiset<pid_t> threads;
    Pool pool(kGreatest, kLongLinger);
    for (int round = 0; round < 3; ++round)
    {
        Gate gate;
        Counter started;
        for (int i = 0; i < 2 * kGreatest; ++i)
            pool.Post(new ThreadJob(lock, threads, &gate, &started), true);
        ASSERT_TRUE(started.WaitFor(kGreatest));
        EXPECT_LE(pool.GetThreadCount(), kGreatest);
        gate.Open();
        pool.WaitForJobs();
    }
    EXPECT_EQ(static_cast<size_t>(6 * kGreatest), threads.size());
    EXPECT_EQ(static_cast<size_t>(kGreatest), Distinct(lock, threads));
    EXPECT_EQ(kGreatest, pool.GetThreadCount());
}

TEST(GThreadPoolLingerTest, AWorkerEndsWhenItsLingerPasses)
{
    std::mutex lock;
    std::multiset<pid_t> threads;
    Pool pool(10, 20ms);
    pool.Post(new ThreadJob(lock, threads), true);
    pool.WaitForJobs();
    EXPECT_TRUE(WaitForThreads(pool, 0));
}

TEST(GThreadPoolLingerTest, DismissedIdleWorkersEndAtOnceAndLaterJobsStillRun)
{
    std::mutex lock;
    std::multiset<pid_t> threads;
    Pool pool(10, kLongLinger);
    Gate gate;
    Counter started;
    for (int i = 0; i < 3; ++i)
        pool.Post(new ThreadJob(lock, threads, &gate, &started), true);
    ASSERT_TRUE(started.WaitFor(3));
    gate.Open();
    pool.WaitForJobs();
    pool.DismissIdleWorkers();
    EXPECT_TRUE(WaitForThreads(pool, 0));

    pool.Post(new ThreadJob(lock, threads), true);
    pool.WaitForJobs();
    EXPECT_EQ(4u, threads.size());
}

TEST(GThreadPoolLingerTest, DestroyingAPoolWithIdleWorkersReturnsAtOnce)
{
    std::mutex lock;
    std::multiset<pid_t> threads;
    auto pool = std::make_unique<Pool>(10, kLongLinger);
    Gate gate;
    Counter started;
    for (int i = 0; i < 3; ++i)
        pool->Post(new ThreadJob(lock, threads, &gate, &started), true);
    ASSERT_TRUE(started.WaitFor(3));
    gate.Open();
    pool->WaitForJobs();
    ASSERT_EQ(3, pool->GetThreadCount());

    auto done = std::make_shared<std::promise<void>>();
    std::future<void> destroyed = done->get_future();
    // Detached, so that a destructor that hangs fails the test instead of
    // holding it.
    std::thread(
        [done, owned = pool.release()]
        {
            delete owned;
            done->set_value();
        })
        .detach();
    EXPECT_EQ(std::future_status::ready, destroyed.wait_for(30s));
}

TEST(GThreadPoolLingerTest, CancellingEndsIdleWorkers)
{
    std::mutex lock;
    std::multiset<pid_t> threads;
    Pool pool(10, kLongLinger);
    pool.Post(new ThreadJob(lock, threads), true);
    pool.WaitForJobs();
    pool.CancelQueuedJobs();
    EXPECT_TRUE(WaitForThreads(pool, 0));
}
