#pragma once

// The glyph tables and the built-in encodings without the rest of the
// foundation, for the encoding tests and fuzzers.

#include "foundation/text/GBuiltInEncodings.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace encoding_test
{
// In the order foundation start creates them, and their removal in the order
// it stops them.
inline void InstallBuiltInEncodings()
{
    GUnicodeEncoding::InitGlyphTables();
    GBuiltInEncodings::Install();
}

inline void RemoveBuiltInEncodings()
{
    GUnicodeEncoding::FreeGlyphTables();
    GBuiltInEncodings::Remove();
}
} // namespace encoding_test
