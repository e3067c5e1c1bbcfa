/*
 * Finds the calling thread's stack of contexts in a table keyed by thread, adding an entry on
 * first use, and pushes, pops or reads at its end. The lock is held only while the table is
 * searched or changed; the stack itself is used after the lock is released, which works because
 * each thread asks only for its own. A stack stays in the table after its last context is popped.
 */
#include "foundation/errors/GExceptionContextRegistry.h"

#include "foundation/errors/GExceptionContext.h"

#include <memory>
#include <pthread.h>

namespace
{

uint64_t CurrentThread()
{
    return static_cast<uint64_t>(pthread_self());
}

} // namespace

GExceptionContextRegistry& GExceptionContextRegistry::GetInstance()
{
    // Made on first use and kept to the very end of the process, so that an
    // exception made while other statics are destroyed still finds it.
    static GExceptionContextRegistry* registry = new GExceptionContextRegistry;
    return *registry;
}

GExceptionContextRegistry::~GExceptionContextRegistry() = default;

GExceptionContextRegistry::Stack& GExceptionContextRegistry::GetStack()
{
    const uint64_t thread = CurrentThread();
    std::lock_guard<std::mutex> guard(mLock);
    Stack** found = mStacks.FindValue(thread);
    if (found != nullptr)
        return **found;
    auto stack = std::make_unique<Stack>();
    // The table gets the pointer before `stack` lets go of it, so if Set throws, the new stack is
    // still freed.
    mStacks.Set(thread, stack.get());
    return *stack.release();
}

int GExceptionContextRegistry::GetStackDepth()
{
    // Only looks, so asking for the depth adds no entry for a thread that has opened no context.
    const uint64_t thread = CurrentThread();
    std::lock_guard<std::mutex> guard(mLock);
    Stack** found = mStacks.FindValue(thread);
    return found != nullptr ? (*found)->GetCount() : 0;
}

void GExceptionContextRegistry::Push(GExceptionContext* context)
{
    std::unique_ptr<GExceptionContext> owned(context);
    Stack& stack = GetInstance().GetStack();
    stack.Append(owned.get());
    owned.release();
}

void GExceptionContextRegistry::Pop()
{
    Stack& stack = GetInstance().GetStack();
    const int count = stack.GetCount();
    if (count == 0)
        return;
    GExceptionContext* context = stack[count - 1];
    stack.Remove(count - 1);
    delete context;
}

int GExceptionContextRegistry::GetDepth()
{
    return GetInstance().GetStackDepth();
}

GLngString GExceptionContextRegistry::GetCurrentMessage()
{
    GExceptionContextRegistry& registry = GetInstance();
    if (registry.GetStackDepth() == 0)
        return GLngString();
    Stack& stack = registry.GetStack();
    return stack[stack.GetCount() - 1]->GetMessage();
}
