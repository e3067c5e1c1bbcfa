#pragma once

#include "foundation/errors/GException.h"

// The exception most code throws: a failure described by its message ID alone.
class GSimpleException : public GException
{
public:
    explicit GSimpleException(int messageID);
};
