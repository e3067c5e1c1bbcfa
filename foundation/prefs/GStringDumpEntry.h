#pragma once

// One text of a string table as the developer dump writes it. Entries sort
// by the encoding object's identity first, then by ascending ID.

#include "foundation/text/GString.h"

#include <cstdint>
#include <functional>

class GEncoding;

struct GStringDumpEntry
{
    GEncoding* mEncoding;
    int32_t mID;
    GString mText;

    bool operator<(const GStringDumpEntry& other) const
    {
        if (mEncoding != other.mEncoding)
            return std::less<GEncoding*>()(mEncoding, other.mEncoding);
        return mID < other.mID;
    }
};
