#pragma once

#include "foundation/errors/GException.h"

#include <new>

// Out of memory (message 2451). It is also a std::bad_alloc, so handlers of
// either kind catch it. Constructing it allocates nothing.
class GMemoryException : public GException, public std::bad_alloc
{
public:
    GMemoryException();
};
