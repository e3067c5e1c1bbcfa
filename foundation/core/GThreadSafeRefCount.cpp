/*
 * Defines the virtual destructor through which Release destroys the derived object.
 */
#include "foundation/core/GThreadSafeRefCount.h"

GThreadSafeRefCount::~GThreadSafeRefCount() = default;
