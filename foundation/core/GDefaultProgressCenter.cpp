/*
 * Tracks nested tasks for each thread and reports how far the calling thread has come. BeginTask
 * opens a level on that thread's stack; EndTask closes it, credits its share to the level below
 * and updates the progressor. Stacks that run empty are kept for reuse up to a limit. An abort
 * request stays pending until a CheckAbort, which BeginTask also makes, turns it into an
 * exception.
 */
#include "foundation/core/GDefaultProgressCenter.h"

#include "foundation/core/GProgressor.h"
#include "foundation/errors/GAbortException.h"

#include <pthread.h>

namespace
{
void* CurrentThread()
{
    return reinterpret_cast<void*>(::pthread_self());
}
} // namespace

GDefaultProgressCenter::GDefaultProgressCenter() : mAbortRequested(false) {}

GDefaultProgressCenter::~GDefaultProgressCenter()
{
    for (auto entry = mStacks.begin(); entry != mStacks.end(); ++entry)
        delete entry->GetValue();
    for (TaskStack* stack : mSpareStacks)
        delete stack;
}

// The lock covers the table lookup alone. A stack in use belongs to the calling thread, so its
// tasks are changed without the lock.
GDefaultProgressCenter::TaskStack* GDefaultProgressCenter::FindStack()
{
    std::lock_guard<std::mutex> lock(mMutex);
    TaskStack* const* stack = mStacks.FindValue(CurrentThread());
    return stack != nullptr ? *stack : nullptr;
}

void GDefaultProgressCenter::BeginTask(double share)
{
    CheckAbort();
    TaskStack* stack = FindStack();
    if (stack == nullptr)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int spares = mSpareStacks.GetCount();
        if (spares > 0)
        {
            stack = mSpareStacks[spares - 1];
            mSpareStacks.Remove(spares - 1);
        }
        else
        {
            stack = new TaskStack;
        }
        // At this point the stack is in neither container, so it has to be freed here if the
        // insertion throws.
        try
        {
            mStacks.Set(CurrentThread(), stack);
        }
        catch (...)
        {
            delete stack;
            throw;
        }
    }
    stack->Append(Task{share, 0});
}

void GDefaultProgressCenter::EndTask()
{
    TaskStack* stack = FindStack();
    if (stack == nullptr || stack->IsEmpty())
        return; // a close without an open task: nothing to close
    const int last = stack->GetCount() - 1;
    const double share = (*stack)[last].mShare;
    stack->Remove(last);
    if (stack->IsEmpty())
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStacks.Remove(CurrentThread());
        if (mSpareStacks.GetCount() < kMaxSpareStacks)
            mSpareStacks.Append(stack);
        else
            delete stack;
    }
    else
    {
        // The closed task's share goes to its parent, held at 1 in case the shares add up to more.
        double& done = (*stack)[last - 1].mDone;
        done += share;
        if (done > 1)
            done = 1;
    }
    // After the outermost task closes, GetProgress returns 1, so the progressor goes to its
    // maximum.
    if (mProgressor != nullptr)
    {
        const double value = static_cast<double>(mProgressor->GetMaximum()) * GetProgress();
        mProgressor->SetValue(static_cast<int32_t>(value));
    }
}

double GDefaultProgressCenter::GetProgress()
{
    const TaskStack* stack = FindStack();
    if (stack == nullptr || stack->IsEmpty())
        return 1;
    double progress = 0;
    // Works from the innermost level outwards. With an outer task of share 1, half done, and an
    // inner one of share 0.2, half done, it gives 0.5 * 0.2 = 0.1 and then (0.1 + 0.5) * 1 = 0.6.
    for (int i = stack->GetCount() - 1; i >= 0; --i)
        progress = (progress + (*stack)[i].mDone) * (*stack)[i].mShare;
    return progress;
}

void GDefaultProgressCenter::Abort()
{
    mAbortRequested = true;
}

void GDefaultProgressCenter::Reset()
{
    mAbortRequested = false;
    GProgressCenter::Reset();
}

void GDefaultProgressCenter::CheckAbort()
{
    // Reading and clearing are one atomic step, so a request throws once, in the thread that
    // checks first.
    if (mAbortRequested.exchange(false))
        throw GAbortException();
}

int GDefaultProgressCenter::GetSpareStackCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSpareStacks.GetCount();
}
