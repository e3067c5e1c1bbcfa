#pragma once

#include "foundation/core/GHashTable.h"
#include "foundation/core/GProgressCenter.h"
#include "foundation/core/GTable.h"

#include <atomic>
#include <mutex>

// Keeps one stack of open tasks per thread and turns it into one fraction:
// closed subtasks count by their shares, and each level scales by its own
// share. The abort request is process-wide.
class GDefaultProgressCenter : public GProgressCenter
{
public:
    static constexpr int kMaxSpareStacks = 5;

    GDefaultProgressCenter();
    ~GDefaultProgressCenter() override;

    void BeginTask(double share) override;
    void Abort() override;
    void EndTask() override;
    void Reset() override;
    void CheckAbort() override;

    // The overall fraction of the calling thread's tasks; 1 with none open.
    virtual double GetProgress();

    // Emptied stacks kept for reuse.
    int GetSpareStackCount();

private:
    struct Task
    {
        double mShare;
        double mDone;
    };
    using TaskStack = GTable<Task>;

    TaskStack* FindStack();

    std::mutex mMutex;
    GHashTable<void*, TaskStack*> mStacks; // by thread
    GTable<TaskStack*> mSpareStacks;
    std::atomic<bool> mAbortRequested;
};
