#pragma once

#include <cstddef>

// Base of objects that live in the small-block allocator: operator new takes
// the block from GAllocator, operator delete gives it back with the object's
// size (the virtual destructor makes that the size of the most derived class).
class GFastAllocatable
{
public:
    GFastAllocatable() = default;
    GFastAllocatable(const GFastAllocatable&) = default;
    GFastAllocatable& operator=(const GFastAllocatable&) = default;
    virtual ~GFastAllocatable();

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};
