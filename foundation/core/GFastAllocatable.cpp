/*
 * Routes object allocation to the shared GAllocator instance, which is handed the block's size
 * again on release.
 */
#include "foundation/core/GFastAllocatable.h"

#include "foundation/core/GAllocator.h"

GFastAllocatable::~GFastAllocatable() = default;

void* GFastAllocatable::operator new(std::size_t size)
{
    return GAllocator::GetInstance().Allocate(size);
}

void GFastAllocatable::operator delete(void* block, std::size_t size)
{
    GAllocator::GetInstance().Free(block, size);
}
