/*
 * Rotates through registered idle tasks and drops each one whose step reports that it is finished.
 * Both the timed path, Receive, and the direct one, RunNextTask, advance with MoveToNext, run with
 * RunCurrent and end with UpdateListening. RunCurrent indexes the table unchecked, so both test
 * HasTasks and move first.
 */
#include "foundation/core/GIdleTimeManager.h"

#include "foundation/core/GIdleTimeTask.h"

namespace
{
GIdleTimeManager* gInstance = nullptr;

struct RestoreFlag
{
    bool& mFlag;
    bool mSaved;
    ~RestoreFlag() { mFlag = mSaved; }
};
} // namespace

void GIdleTimeManager::CreateInstance()
{
    // The replacement is built before the old manager goes, so GetInstance still returns the old
    // pointer while its destructor runs.
    GIdleTimeManager* manager = new GIdleTimeManager;
    delete gInstance;
    gInstance = manager;
}

void GIdleTimeManager::DeleteInstance()
{
    delete gInstance;
    gInstance = nullptr;
}

GIdleTimeManager* GIdleTimeManager::GetInstance()
{
    return gInstance;
}

GIdleTimeManager::GIdleTimeManager() : mPosition(0), mRunning(false) {}

GIdleTimeManager::~GIdleTimeManager() = default;

void GIdleTimeManager::AddTask(GIdleTimeTask* task)
{
    if (mTasks.Find(task) >= 0)
        return;
    mTasks.Append(task);
    UpdateListening();
}

void GIdleTimeManager::RemoveTask(GIdleTimeTask* task)
{
    const int index = mTasks.Find(task);
    if (index >= 0)
        mTasks.Remove(index);
    UpdateListening();
}

bool GIdleTimeManager::RunNextTask()
{
    if (HasTasks())
    {
        MoveToNext();
        RunCurrent();
    }
    UpdateListening();
    return HasTasks();
}

void GIdleTimeManager::MoveToNext()
{
    ++mPosition;
    // Also brings the position back into range after removals have shortened the table.
    if (mPosition >= mTasks.GetCount())
        mPosition = 0;
}

void GIdleTimeManager::RunCurrent()
{
    GIdleTimeTask* task = mTasks[mPosition];
    // A task may delete itself in this call, so afterwards its pointer is only looked up, never
    // dereferenced.
    if (!task->DoIdleTime())
    {
        // The task may have removed itself or others meanwhile.
        const int index = mTasks.Find(task);
        if (index >= 0)
            mTasks.Remove(index);
    }
}

void GIdleTimeManager::Receive(int32_t signalID, const GEmptyMessage&)
{
    if (signalID != kIdleTickSignal || mSlotWatch.GetElapsedSeconds() < kSlotInterval)
        return;
    // Restores the previous value rather than false, so a nested call leaves the flag set for the
    // outer one.
    RestoreFlag restore{mRunning, mRunning};
    mRunning = true;
    mSlotWatch.Restart();
    if (HasTasks())
    {
        MoveToNext();
        RunCurrent();
    }
    while (HasTasks() && mSlotWatch.GetElapsedSeconds() < kSlotLength)
    {
        MoveToNext();
        RunCurrent();
    }
    UpdateListening();
}

void GIdleTimeManager::UpdateListening()
{
    // Acts only when the table has become empty or stopped being empty, so repeated calls are
    // harmless.
    const bool listening = IsListeningTo(kIdleTickSignal);
    if (HasTasks() && !listening)
    {
        Listen(kIdleTickSignal);
        mSlotWatch.Start();
    }
    else if (!HasTasks() && listening)
    {
        mSlotWatch.Stop();
        StopListening(kIdleTickSignal);
    }
}
