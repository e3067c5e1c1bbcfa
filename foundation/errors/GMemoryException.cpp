/*
 * Raises the out-of-memory failure by passing kOutOfMemory to the GException base.
 */
#include "foundation/errors/GMemoryException.h"

#include "foundation/errors/GMessageID.h"

GMemoryException::GMemoryException() : GException(GMessageID::kOutOfMemory) {}
