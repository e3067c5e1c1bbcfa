#include "foundation/errors/GMemoryException.h"

namespace
{
constexpr int kOutOfMemoryID = 2451;
}

GMemoryException::GMemoryException() : GException(kOutOfMemoryID) {}
