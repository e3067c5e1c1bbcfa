/*
 * Runs callbacks on real detached threads, and provokes a failed thread creation in a child
 * process. Detached threads cannot be joined, so each one reports by raising a shared count under
 * a mutex, and the test waits for that count.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/unix/GThreadBase.h"
#include "foundation/platform/unix/PUNIXThreadImp.h"

namespace
{

struct Signal
{
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    pthread_t thread{};

    void Raise()
    {
        std::lock_guard<std::mutex> lock(mutex);
        thread = PUNIXThreadImp::GetCurrentThread();
        ++count;
        // Notifying under the lock keeps a waiter from returning, and destroying this object,
        // while notify_all is still running.
        changed.notify_all();
    }
    bool WaitFor(int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition also covers raises made before the wait began and wakeups without cause.
        // After 20 seconds the result is false, so a lost thread fails the test instead of hanging
        // it.
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return count >= wanted; });
    }
};

void RaiseSignal(void* data)
{
    static_cast<Signal*>(data)->Raise();
}

class CountingThread : public GThreadBase<PUNIXThreadImp>
{
public:
    explicit CountingThread(Signal& signal) : mSignal(signal) {}
    void Run() override { mSignal.Raise(); }

private:
    Signal& mSignal;
};

} // namespace

TEST(PUNIXThreadImp, RunsCallbacksOnDetachedThreads)
{
    Signal signal;
    for (int i = 0; i < 8; ++i)
        PUNIXThreadImp::StartDetachedThread(&RaiseSignal, &signal);
    ASSERT_TRUE(signal.WaitFor(8));
    std::lock_guard<std::mutex> lock(signal.mutex);
    EXPECT_FALSE(pthread_equal(signal.thread, PUNIXThreadImp::GetCurrentThread()));
}

TEST(PUNIXThreadImp, ThreadBaseRunsItsBody)
{
    Signal signal;
    CountingThread thread(signal);
    thread.StartDetached();
    EXPECT_TRUE(signal.WaitFor(1));
}

TEST(PUNIXThreadImp, CreationWithoutResourcesRaises40253)
{
    // In a child process, make every new thread ask for an impossible stack,
    // so that the system has no resources to create it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // Asks for 2 to the power 46 bytes, or 64 TiB. The default applies to the whole process,
        // hence the child.
        if (pthread_attr_setstacksize(&attributes, size_t(1) << 46) != 0 ||
            pthread_setattr_default_np(&attributes) != 0)
            _exit(3);
        std::atomic<bool> ran{false};
        int status = 1;
        try
        {
            PUNIXThreadImp::StartDetachedThread(
                [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ran);
        }
        catch (const GSimpleException& e)
        {
            status = e.GetMessageID() == 40253 ? 0 : 2;
        }
        // Exit codes tell the outcomes apart: 0 is the expected exception, 1 no exception, 2
        // another message ID, 3 a failed setup and 4 a callback that ran after all.
        _exit(ran.load() ? 4 : status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
