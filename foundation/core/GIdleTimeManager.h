#pragma once

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/core/GStopwatch.h"
#include "foundation/core/GTable.h"

#include <cstdint>

class GIdleTimeTask;

// Runs idle tasks in rotation on the idle tick (signal 101): at most one slot
// every 0.25 s, and within a slot further tasks for about 0.05 s. It listens
// to the tick only while it has tasks. Tasks are not owned. The task table
// is used on the thread that fires signal 101 only.
class GIdleTimeManager : private GReceiver<GEmptyMessage>
{
public:
    static constexpr int32_t kIdleTickSignal = 101;
    static constexpr double kSlotInterval = 0.25;
    static constexpr double kSlotLength = 0.05;

    static void CreateInstance();
    static void DeleteInstance();
    static GIdleTimeManager* GetInstance();

    ~GIdleTimeManager() override;

    void AddTask(GIdleTimeTask* task);
    void RemoveTask(GIdleTimeTask* task);
    bool HasTasks() const { return mTasks.GetCount() > 0; }
    bool IsRunning() const { return mRunning; }

    // Runs the next task once, whatever the time since the last slot;
    // returns whether tasks remain.
    bool RunNextTask();

private:
    GIdleTimeManager();

    void Receive(int32_t signalID, const GEmptyMessage& message) override;
    void MoveToNext();
    void RunCurrent();
    void UpdateListening();

    GStopwatch mSlotWatch;
    int32_t mPosition;
    GTable<GIdleTimeTask*> mTasks;
    bool mRunning;
};
