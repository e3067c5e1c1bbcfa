/*
 * The constructor subscribes each idler to the slow idle signal, so its Receive trims the shared
 * allocator; SetInstance owns the installed idler through a file-local pointer.
 */
#include "foundation/core/GAllocatorIdler.h"

#include "foundation/core/GAllocator.h"

namespace
{
GAllocatorIdler* gInstance = nullptr;
}

GAllocatorIdler::GAllocatorIdler()
{
    Listen(kSlowIdleSignal);
}

GAllocatorIdler::~GAllocatorIdler() = default;

void GAllocatorIdler::Receive(int32_t, const GEmptyMessage&)
{
    GAllocator::GetInstance().Trim();
}

void GAllocatorIdler::SetInstance(GAllocatorIdler* idler)
{
    delete gInstance;
    gInstance = idler;
}

GAllocatorIdler* GAllocatorIdler::GetInstance()
{
    return gInstance;
}
