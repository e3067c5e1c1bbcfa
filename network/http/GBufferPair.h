#pragma once

// Two byte strings: a name and its value.

#include "foundation/core/GBuffer.h"

struct GBufferPair
{
    GBuffer first;
    GBuffer second;

    bool operator==(const GBufferPair& other) const { return first == other.first && second == other.second; }
};
