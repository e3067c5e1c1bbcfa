#pragma once

#include "foundation/core/GCallbackAssert.h"

// Reports failed assertions to the dump log, when it writes at the current
// message level.
class GDebugAssertHandler : public GCallbackAssert
{
public:
    void Assert(const char* condition, const char* fileName, int32_t line) override;
};
