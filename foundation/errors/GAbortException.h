#pragma once

#include "foundation/errors/GException.h"

// The user cancelled the action under way (message 2459).
class GAbortException : public GException
{
public:
    GAbortException();
};
