/*
 * Gives GCallbackAssert's destructor its out-of-line definition, with the default behaviour.
 */
#include "foundation/system/GCallbackAssert.h"

GCallbackAssert::~GCallbackAssert() = default;
