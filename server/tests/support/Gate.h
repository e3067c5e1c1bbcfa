#pragma once

// A gate that threads wait at until a test opens it, and a counter that a
// test waits on, both with bounds so that a broken expectation fails instead
// of hanging.

#include <chrono>
#include <condition_variable>
#include <mutex>

class Gate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // False when the bound passed with the gate still shut.
    bool Wait(std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, bound, [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
};

class Counter
{
public:
    void Add()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mValue;
        mChanged.notify_all();
    }
    int Get()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValue;
    }
    // False when the bound passed below the value.
    bool WaitFor(int value, std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, bound, [&] { return mValue >= value; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mValue = 0;
};
