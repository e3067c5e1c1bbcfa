#pragma once

class GProgressor;

// The bookkeeping side of progress: long operations open nested tasks, each a
// share of its parent, close them, and check whether they are to stop. The
// centre moves its progressor as tasks close.
class GProgressCenter
{
public:
    GProgressCenter();
    virtual ~GProgressCenter();
    GProgressCenter(const GProgressCenter&) = delete;
    GProgressCenter& operator=(const GProgressCenter&) = delete;

    // Opens a task that stands for the given fraction of the open one.
    virtual void BeginTask(double share) = 0;
    virtual void Abort();
    virtual void EndTask() = 0;
    // Deletes the current progressor when owned, then keeps the new one.
    virtual void SetProgressor(GProgressor* progressor);
    virtual void Reset();
    // Throws GAbortException once after Abort.
    virtual void CheckAbort() = 0;

    GProgressor* GetProgressor() const { return mProgressor; }
    void SetOwnsProgressor(bool owns) { mOwnsProgressor = owns; }

    // Installs the process-wide centre and returns the one installed before,
    // which the caller deletes.
    static GProgressCenter* SetInstance(GProgressCenter* center);
    static GProgressCenter* GetInstance();

protected:
    GProgressor* mProgressor;
    bool mOwnsProgressor;
};
