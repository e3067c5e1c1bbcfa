#pragma once

// The UTF-16 and UTF-8 encodings the text benchmarks convert through,
// installed once without the rest of the foundation.

#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

inline void EnsureEncodings()
{
    if (GUnicodeEncoding::GetInstance() == nullptr)
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
    if (GUTF8Encoding::GetInstance() == nullptr)
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
}
