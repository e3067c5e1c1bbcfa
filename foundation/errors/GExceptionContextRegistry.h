#pragma once

// The per-thread stacks of exception contexts, one process-wide instance made
// on first use. Its lock guards the table of threads only: a stack is touched
// by its own thread alone.

#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"

#include <cstdint>
#include <mutex>

class GExceptionContext;

class GExceptionContextRegistry
{
public:
    // The message of the calling thread's innermost context, or an empty
    // message when it has none open.
    static GLngString GetCurrentMessage();

    // The calling thread takes over the context (pushed innermost).
    static void Push(GExceptionContext* context);
    // Deletes the calling thread's innermost context; nothing when none is open.
    static void Pop();
    // Number of contexts open on the calling thread.
    static int GetDepth();

private:
    using Stack = GTable<GExceptionContext*>;

    GExceptionContextRegistry() = default;
    ~GExceptionContextRegistry();

    static GExceptionContextRegistry& GetInstance();
    Stack& GetStack();
    int GetStackDepth();

    std::mutex mLock;
    GHashTable<uint64_t, Stack*> mStacks;
};
