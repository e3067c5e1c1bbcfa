#pragma once

// An operation's outcome as the programs keep it: the failure (an empty
// message means success) and the value.

#include "foundation/errors/GLngString.h"

template <class Value> struct GCVASResult
{
    GLngString mError;
    Value mValue{};
};
