#pragma once

// Runs posted jobs on threads of their own; the poster never waits for a job.
//
// With a greatest worker count of 0 every job starts at once on a detached
// thread of its own. Above 0 the jobs wait in a queue, in posting order, for
// one of at most that many worker threads; a worker takes the next queued job
// as soon as it is done. A worker that finds the queue empty waits up to the
// linger time for the next job before it ends (with no linger it ends at
// once, so an idle pool holds no thread): requests that come one after
// another then reuse a thread instead of each starting one. Idle workers
// end at once when the pool is dismissed, cancelled or destroyed.
//
// A job posted with delete-after-run belongs to the pool: it is deleted once
// it has run, after the pool lock was released. A job posted without it stays
// its poster's; it passes through the done queue and WaitForJobs takes it off
// the pool's books without deleting it.
//
// Jobs offer Run(); an exception that leaves Run is dropped, the job counts
// as finished all the same.

#include "foundation/core/GHashTable.h"
#include "server/core/GThreadPoolSupport.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

template <class TJob> class GThreadPool
{
public:
    explicit GThreadPool(int greatestWorkers, std::chrono::milliseconds linger = std::chrono::milliseconds(0))
        : mGreatest(greatestWorkers > 0 ? greatestWorkers : 0), mFreePlaces(mGreatest), mLinger(linger)
    {
    }

    // Waits for every job, then until the last pool thread has left.
    ~GThreadPool()
    {
        WaitForJobs();
        DismissIdleWorkers();
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mThreads == 0; });
    }

    GThreadPool(const GThreadPool&) = delete;
    GThreadPool& operator=(const GThreadPool&) = delete;

    // Returns at once. After CancelQueuedJobs a job is not run: one posted
    // with delete-after-run is deleted, another is left to its poster.
    void Post(TJob job, bool deleteAfterRun)
    {
        bool startDetached = false;
        bool startWorker = false;
        bool wakeIdle = false;
        bool refused = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            refused = mClosed;
            if (!refused)
            {
                mJobs.Set(job, deleteAfterRun);
                if (mGreatest == 0)
                {
                    ++mThreads;
                    startDetached = true;
                }
                else
                {
                    mQueue.push_back(job);
                    mDismissed = false;
                    startWorker = ReserveWorkerLocked();
                    wakeIdle = mIdle > 0;
                }
            }
        }
        // Each post wakes one idle worker; a woken one that finds the queue
        // empty again waits on.
        if (wakeIdle)
            mWork.notify_one();
        if (startDetached)
        {
            if (!GThreadPoolSupport::StartDetachedThread([this, job] { RunDetached(job); }))
                UndoDetachedStart(job);
        }
        else if (startWorker)
        {
            StartWorker();
        }
        else if (refused && deleteAfterRun)
        {
            delete job;
        }
    }

    // Posts a job that the pool owns from now on: it is deleted once it has
    // run, or unrun when the pool refuses or cancels it.
    void Post(std::unique_ptr<std::remove_pointer_t<TJob>> job) { Post(job.release(), true); }

    // Returns once every posted job has finished (and, with delete-after-run,
    // has been deleted). Sleeps while it waits.
    void WaitForJobs()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;)
        {
            if (SettleLocked() == 0)
                return;
            mChanged.wait(lock);
        }
    }

    // The same within a bound; returns the number of jobs still unfinished
    // when the bound passed, 0 when all finished.
    int WaitForJobs(std::chrono::milliseconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;)
        {
            const int left = SettleLocked();
            if (left == 0)
                return 0;
            if (mChanged.wait_until(lock, deadline) == std::cv_status::timeout)
                return SettleLocked();
        }
    }

    // For the shut-down: takes the queued jobs out unrun (those posted with
    // delete-after-run are deleted) and refuses later posts the same way.
    // Jobs already running go on.
    void CancelQueuedJobs()
    {
        std::vector<TJob> drop;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mClosed = true;
            for (TJob job : mQueue)
            {
                const bool* deleteAfterRun = mJobs.FindValue(job);
                if (deleteAfterRun != nullptr && *deleteAfterRun)
                    drop.push_back(job);
                mJobs.Remove(job);
            }
            mQueue.clear();
            mChanged.notify_all();
        }
        mWork.notify_all();
        for (TJob job : drop)
            delete job;
    }

    // Idle workers end now instead of at the end of their linger; so do
    // workers that fall idle before the next post.
    void DismissIdleWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDismissed = true;
        }
        mWork.notify_all();
    }

    // Takes the job's entry off the books without deleting the job.
    void RemoveJob(TJob job)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs.Remove(job);
        mChanged.notify_all();
    }

    // Jobs posted and not yet finished (queued, running or being deleted).
    int GetJobCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mJobs.GetCount() + mFinishing;
    }

    // Jobs waiting in the queue for a worker.
    int GetQueuedCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int>(mQueue.size());
    }

    // Worker and job threads alive, busy or idle.
    int GetThreadCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads;
    }

    int GetGreatestWorkers() const { return mGreatest; }

    // For tests: how long a worker waits for work before it ends.
    void SetLinger(std::chrono::milliseconds linger)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLinger = linger;
    }

private:
    // Moves the done queue off the books; the number of unfinished jobs.
    int SettleLocked()
    {
        while (!mDone.empty())
        {
            mJobs.Remove(mDone.front());
            mDone.pop_front();
        }
        return mJobs.GetCount() + mFinishing;
    }

    // Counts a new worker in when more jobs wait than workers without a job
    // (just started, idle, or done with one and about to look at the queue)
    // and the bound allows one.
    bool ReserveWorkerLocked()
    {
        const int withoutJob = mThreads - (mGreatest - mFreePlaces);
        if (static_cast<int>(mQueue.size()) <= withoutJob || mThreads >= mGreatest || mFreePlaces <= 0)
            return false;
        ++mThreads;
        return true;
    }

    void StartWorker()
    {
        if (GThreadPoolSupport::StartDetachedThread([this] { RunWorker(); }))
            return;
        // Without any worker left the queued jobs would wait for ever.
        std::vector<TJob> drop;
        int dropped = 0;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            --mThreads;
            if (mThreads == 0)
            {
                for (TJob job : mQueue)
                {
                    const bool* deleteAfterRun = mJobs.FindValue(job);
                    if (deleteAfterRun != nullptr && *deleteAfterRun)
                        drop.push_back(job);
                    mJobs.Remove(job);
                    ++dropped;
                }
                mQueue.clear();
            }
            mChanged.notify_all();
        }
        if (dropped > 0)
            GThreadPoolSupport::LogDroppedJobs(dropped);
        for (TJob job : drop)
            delete job;
    }

    void UndoDetachedStart(TJob job)
    {
        bool deleteIt = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const bool* deleteAfterRun = mJobs.FindValue(job);
            deleteIt = deleteAfterRun != nullptr && *deleteAfterRun;
            mJobs.Remove(job);
            --mThreads;
            mChanged.notify_all();
        }
        GThreadPoolSupport::LogDroppedJobs(1);
        if (deleteIt)
            delete job;
    }

    void RunDetached(TJob job)
    {
        RunJob(job);
        FinishJob(job);
        std::lock_guard<std::mutex> lock(mMutex);
        --mThreads;
        mChanged.notify_all();
    }

    // An idle worker's wait for the next job; false when it should end.
    bool WaitForWorkLocked(std::unique_lock<std::mutex>& lock)
    {
        if (mLinger.count() <= 0 || mDismissed || mClosed)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + mLinger;
        ++mIdle;
        (void)mWork.wait_until(lock, deadline, [this] { return !mQueue.empty() || mDismissed || mClosed; });
        --mIdle;
        return !mQueue.empty();
    }

    void RunWorker()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mQueue.empty() || WaitForWorkLocked(lock))
        {
            TJob job = mQueue.front();
            mQueue.pop_front();
            --mFreePlaces;
            const bool another = ReserveWorkerLocked();
            lock.unlock();
            if (another)
                StartWorker();
            RunJob(job);
            FinishJob(job, true);
            lock.lock();
        }
        // The pool may be destroyed as soon as this count reaches 0, so it is
        // the thread's last touch of the pool.
        --mThreads;
        mChanged.notify_all();
    }

    static void RunJob(TJob job)
    {
        try
        {
            job->Run();
        }
        catch (...)
        {
            // A failing job logs its own failure; the pool goes on.
        }
    }

    // A worker gives its place back as the job leaves the books: a job
    // posted once the wait saw this one finish finds the worker free.
    void FinishJob(TJob job, bool givePlaceBack = false)
    {
        bool deleteIt = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (givePlaceBack)
                ++mFreePlaces;
            const bool* deleteAfterRun = mJobs.FindValue(job);
            if (deleteAfterRun != nullptr && *deleteAfterRun)
            {
                // Off the table at once, so that a new job at the same address
                // gets an entry of its own; the wait still sees it finishing.
                mJobs.Remove(job);
                ++mFinishing;
                deleteIt = true;
            }
            else if (deleteAfterRun != nullptr)
            {
                mDone.push_back(job);
            }
            mChanged.notify_all();
        }
        if (!deleteIt)
            return;
        delete job;
        std::lock_guard<std::mutex> lock(mMutex);
        --mFinishing;
        mChanged.notify_all();
    }

    const int mGreatest;
    std::mutex mMutex;
    std::condition_variable mChanged;
    // Idle workers wait on this one, so that a post wakes one of them only.
    std::condition_variable mWork;
    GHashTable<TJob, bool> mJobs;
    std::deque<TJob> mQueue;
    std::deque<TJob> mDone;
    int mFreePlaces;
    int mThreads = 0;
    int mFinishing = 0;
    // Workers waiting for a job.
    int mIdle = 0;
    std::chrono::milliseconds mLinger;
    bool mDismissed = false;
    bool mClosed = false;
};
