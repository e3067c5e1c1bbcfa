#pragma once

#include <cstdint>

// Told about a failed assertion: the condition's text, the source file and
// the line.
class GCallbackAssert
{
public:
    GCallbackAssert() = default;
    GCallbackAssert(const GCallbackAssert&) = delete;
    GCallbackAssert& operator=(const GCallbackAssert&) = delete;
    virtual ~GCallbackAssert();

    virtual void Assert(const char* condition, const char* fileName, int32_t line) = 0;
};
