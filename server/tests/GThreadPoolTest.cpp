/*
 * Posts small jobs to a GThreadPool and checks, from counters, how often they were started,
 * finished and deleted. The jobs refer to counters and gates on the test's stack, so these are
 * declared before the pool and outlive its threads. A typical test waits for a started count,
 * looks at the pool while a gate holds the jobs, opens the gate, and calls WaitForJobs before it
 * reads the final counts. The parameterized tests run with a bound of 0 and of 32; the others
 * choose a bound that suits their case.
 */
#include "server/core/GThreadPool.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "server/core/GCVCActiveObject.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
// What the jobs of one test did.
struct Tally
{
    Counter started;
    // Stays behind started when the work throws.
    Counter finished;
    // Added to by the destructor, so it also counts jobs that were deleted without having run.
    Counter deleted;
};

// Keeps a reference to the Tally, which must therefore outlive the job's deletion and not just its
// run.
class TestJob : public GCVCActiveObject
{
public:
    TestJob(Tally& tally, std::function<void()> work = {}) : mTally(tally), mWork(std::move(work)) {}
    ~TestJob() override { mTally.deleted.Add(); }

    void Run() override
    {
        mTally.started.Add();
        if (mWork)
            mWork();
        // Not reached when mWork throws, because nothing here catches; the pool has to deal with
        // the exception.
        mTally.finished.Add();
    }

private:
    Tally& mTally;
    // May be empty, which Run checks first: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> mWork;
};

using Pool = GThreadPool<GCVCActiveObject*>;

// Every test runs with one job thread per job and with the executor's bound.
class GThreadPoolTest : public ::testing::TestWithParam<int>
{
protected:
    // The hook is a global. Clearing it here also covers a test that returns early from a failed
    // ASSERT, which would otherwise leave later tests with pools that cannot start threads.
    ~GThreadPoolTest() override { gThreadPoolStartHookForTesting = nullptr; }
};

// The names must differ between parameters. A third value would also be called "Workers" here and
// clash with 32.
INSTANTIATE_TEST_SUITE_P(Modes, GThreadPoolTest, ::testing::Values(0, 32),
                         [](const auto& info) { return info.param == 0 ? "Detached" : "Workers"; });

TEST_P(GThreadPoolTest, PostReturnsBeforeTheJobEndsAndTheJobIsDeletedOnce)
{
    Tally tally;
    Gate gate;
    Pool pool(GetParam());
    pool.Post(new TestJob(tally, [&] { gate.Wait(); }), true);
    ASSERT_TRUE(tally.started.WaitFor(1));
    EXPECT_EQ(tally.finished.Get(), 0) << "the post came back while the job still ran";
    EXPECT_EQ(pool.GetJobCount(), 1);
    gate.Open();
    pool.WaitForJobs();
    EXPECT_EQ(tally.finished.Get(), 1);
    EXPECT_EQ(tally.deleted.Get(), 1);
    EXPECT_EQ(pool.GetJobCount(), 0);
}

TEST_P(GThreadPoolTest, ManyJobsEachRunAndAreDeletedExactlyOnce)
{
    constexpr int kJobs = 200;
    // Sized once and never grown, because atomics cannot be moved. One counter per job is needed:
    // with a single total, a job run twice would hide one that never ran.
    std::vector<std::atomic<int>> runs(kJobs);
    std::vector<std::atomic<int>> deletions(kJobs);
    class CountingJob : public GCVCActiveObject
    {
    public:
        CountingJob(std::atomic<int>& runs, std::atomic<int>& deletions) : mRuns(runs), mDeletions(deletions)
        {
        }
        ~CountingJob() override { ++mDeletions; }
        void Run() override { ++mRuns; }

    private:
        std::atomic<int>& mRuns;
        std::atomic<int>& mDeletions;
    };
    {
        Pool pool(GetParam());
        for (int i = 0; i < kJobs; ++i)
            pool.Post(new CountingJob(runs[i], deletions[i]), true);
        pool.WaitForJobs();
        for (int i = 0; i < kJobs; ++i)
        {
            EXPECT_EQ(runs[i].load(), 1) << i;
            EXPECT_EQ(deletions[i].load(), 1) << i;
        }
    }
}

TEST_P(GThreadPoolTest, TwoBlockingJobsRunAtTheSameTime)
{
    // Each job waits for the other to have started: one after the other
    // they would both time out.
    Tally tally;
    std::atomic<int> metTheOther{0};
    Pool pool(GetParam());
    for (int i = 0; i < 2; ++i)
        pool.Post(new TestJob(tally,
                              [&]
                              {
                                  // Run has already counted this job, so 2 means that both are
                                  // inside their work together.
                                  if (tally.started.WaitFor(2))
                                      ++metTheOther;
                              }),
                  true);
    pool.WaitForJobs();
    EXPECT_EQ(metTheOther.load(), 2);
    EXPECT_EQ(tally.deleted.Get(), 2);
}

TEST_P(GThreadPoolTest, AJobThatThrowsIsStillDeletedAndThePoolGoesOn)
{
    // The int matches no handler for a class type, so it takes a catch-all to stop it. An
    // exception that left a thread's function would end the whole process.
    const std::vector<std::function<void()>> throwers = {
        [] { throw GSimpleException(GMessageID::kGeneralException); },
        [] { throw std::runtime_error("broken"); },
        [] { throw 42; },
    };
    Tally tally;
    Pool pool(GetParam());
    for (const auto& thrower : throwers)
        pool.Post(new TestJob(tally, thrower), true);
    pool.WaitForJobs();
    EXPECT_EQ(tally.started.Get(), 3);
    EXPECT_EQ(tally.finished.Get(), 0);
    EXPECT_EQ(tally.deleted.Get(), 3);
    EXPECT_EQ(pool.GetJobCount(), 0);

    pool.Post(new TestJob(tally), true);
    pool.WaitForJobs();
    EXPECT_EQ(tally.finished.Get(), 1);
}

TEST_P(GThreadPoolTest, AFinishedJobIsDeletedOutsideThePoolLock)
{
    // A destructor that posts would deadlock if the pool deleted the job
    // while it held its lock.
    class PostsWhenDeleted : public GCVCActiveObject
    {
    public:
        PostsWhenDeleted(Pool& pool, Tally& tally) : mPool(pool), mTally(tally) {}
        // The first job must stay in the pool's count until this destructor returns. If it left
        // the count earlier, WaitForJobs could come back before the second job was posted.
        ~PostsWhenDeleted() override { mPool.Post(new TestJob(mTally), true); }
        void Run() override {}

    private:
        Pool& mPool;
        Tally& mTally;
    };
    Tally tally;
    Pool pool(GetParam());
    pool.Post(new PostsWhenDeleted(pool, tally), true);
    pool.WaitForJobs();
    EXPECT_EQ(tally.finished.Get(), 1);
    EXPECT_EQ(tally.deleted.Get(), 1);
}

TEST_P(GThreadPoolTest, WaitingWithNothingPostedReturnsAtOnce)
{
    Pool pool(GetParam());
    pool.WaitForJobs();
    EXPECT_EQ(pool.WaitForJobs(std::chrono::milliseconds(0)), 0);
}

TEST_P(GThreadPoolTest, BoundedWaitReportsTheJobsStillRunning)
{
    Tally tally;
    Gate gate;
    Pool pool(GetParam());
    pool.Post(new TestJob(tally, [&] { gate.Wait(); }), true);
    pool.Post(new TestJob(tally, [&] { gate.Wait(); }), true);
    ASSERT_TRUE(tally.started.WaitFor(2));
    // The gate is still closed, so neither job can end in the 20 ms and the wait returns the 2
    // that are left.
    EXPECT_EQ(pool.WaitForJobs(std::chrono::milliseconds(20)), 2);
    gate.Open();
    EXPECT_EQ(pool.WaitForJobs(std::chrono::seconds(30)), 0);
    EXPECT_EQ(tally.deleted.Get(), 2);
}

TEST_P(GThreadPoolTest, AJobOfThePostersIsHandedBackNotDeleted)
{
    Tally tally;
    // Declared before the pool, so the pool is gone before the job is. Posting with false leaves
    // the deletion to this pointer, after the checks below.
    auto job = std::make_unique<TestJob>(tally);
    Pool pool(GetParam());
    pool.Post(job.get(), false);
    pool.WaitForJobs();
    EXPECT_EQ(tally.finished.Get(), 1);
    EXPECT_EQ(tally.deleted.Get(), 0);
    EXPECT_EQ(pool.GetJobCount(), 0);
}

TEST_P(GThreadPoolTest, AThreadThatCannotStartLeavesNothingBehind)
{
    gThreadPoolStartHookForTesting = [] { return false; };
    Tally tally;
    {
        Pool pool(GetParam());
        // The failed start is settled inside Post itself, so the counts can be checked straight
        // away without a wait.
        pool.Post(new TestJob(tally), true);
        EXPECT_EQ(tally.deleted.Get(), 1) << "the job is deleted unrun";
        EXPECT_EQ(tally.started.Get(), 0);
        EXPECT_EQ(pool.GetJobCount(), 0);
        EXPECT_EQ(pool.GetQueuedCount(), 0);
        // Would not return if the failed start had left its job in the count.
        pool.WaitForJobs();

        // Once threads start again the pool works as before.
        gThreadPoolStartHookForTesting = nullptr;
        pool.Post(new TestJob(tally), true);
        pool.WaitForJobs();
        EXPECT_EQ(tally.finished.Get(), 1);
    } // the destructor does not wait for a thread that never started
    EXPECT_EQ(tally.deleted.Get(), 2);
}

TEST_P(GThreadPoolTest, DestroyingThePoolRightAfterTheWaitIsSafe)
{
    // A job thread that is still leaving must not touch a freed pool (the
    // sanitizer build catches it).
    Tally tally;
    for (int round = 0; round < 50; ++round)
    {
        auto pool = std::make_unique<Pool>(GetParam());
        for (int i = 0; i < 4; ++i)
            pool->Post(new TestJob(tally), true);
        pool->WaitForJobs();
        pool.reset();
    }
    // 50 rounds of 4 jobs.
    EXPECT_EQ(tally.deleted.Get(), 200);
}

TEST(GThreadPoolBoundTest, AtMostTheGreatestNumberRunAndTheRestFollowInOrder)
{
    constexpr int kGreatest = 32;
    constexpr int kJobs = 40;
    Tally tally;
    Gate gate;
    std::mutex orderMutex;
    std::vector<int> order;
    Pool pool(kGreatest);
    for (int i = 0; i < kJobs; ++i)
        pool.Post(new TestJob(tally,
                              [&, i]
                              {
                                  {
                                      // The lock ends before the wait at the gate. Held any
                                      // longer, it would stop the other jobs at the mutex, and the
                                      // test as well when it reads the order.
                                      std::lock_guard<std::mutex> lock(orderMutex);
                                      order.push_back(i);
                                  }
                                  gate.Wait();
                              }),
                  true);
    ASSERT_TRUE(tally.started.WaitFor(kGreatest));
    // 40 posted less 32 running leaves 8 queued; the closed gate keeps both numbers steady.
    EXPECT_EQ(pool.GetQueuedCount(), kJobs - kGreatest);
    EXPECT_EQ(tally.started.Get(), kGreatest);
    {
        // The waiting ones are the last posted.
        std::lock_guard<std::mutex> lock(orderMutex);
        // A job counts itself as started before it notes its number, so the list may still be
        // short of 32 entries here. That is why the entries are checked and not their count.
        for (const int i : order)
            EXPECT_LT(i, kGreatest);
    }
    gate.Open();
    pool.WaitForJobs();
    EXPECT_EQ(tally.finished.Get(), kJobs);
    EXPECT_EQ(tally.deleted.Get(), kJobs);
}

TEST(GThreadPoolBoundTest, WithoutABoundEveryJobStartsAtOnce)
{
    constexpr int kJobs = 40;
    Tally tally;
    Gate gate;
    // A bound of 0 means no bound, so all 40 jobs can stand at the gate together.
    Pool pool(0);
    for (int i = 0; i < kJobs; ++i)
        pool.Post(new TestJob(tally, [&] { gate.Wait(); }), true);
    EXPECT_TRUE(tally.started.WaitFor(kJobs));
    gate.Open();
    pool.WaitForJobs();
    EXPECT_EQ(tally.deleted.Get(), kJobs);
}

TEST(GThreadPoolBoundTest, CancellingDeletesQueuedAndLaterJobsUnrun)
{
    Tally tally;
    Gate gate;
    // With one worker held at the gate, the next two jobs have to stay in the queue.
    Pool pool(1);
    pool.Post(new TestJob(tally, [&] { gate.Wait(); }), true);
    ASSERT_TRUE(tally.started.WaitFor(1));
    pool.Post(new TestJob(tally), true);
    pool.Post(new TestJob(tally), true);
    EXPECT_EQ(pool.GetQueuedCount(), 2);

    pool.CancelQueuedJobs();
    // The queued jobs are deleted within the cancelling call, while the running one is left alone.
    EXPECT_EQ(tally.deleted.Get(), 2);
    EXPECT_EQ(pool.GetQueuedCount(), 0);
    // Cancelling lasts: a job posted afterwards is deleted inside Post, which brings the count to
    // 3.
    pool.Post(new TestJob(tally), true);
    EXPECT_EQ(tally.deleted.Get(), 3);

    gate.Open();
    pool.WaitForJobs();
    EXPECT_EQ(tally.started.Get(), 1) << "only the running job ran";
    // Two queued jobs, one posted late, and the one that ran.
    EXPECT_EQ(tally.deleted.Get(), 4);
}
} // namespace
