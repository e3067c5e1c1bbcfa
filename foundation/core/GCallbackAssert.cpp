/*
 * Gives the assertion callback interface an out-of-line virtual destructor, defined once here.
 */
#include "foundation/core/GCallbackAssert.h"

GCallbackAssert::~GCallbackAssert() = default;
