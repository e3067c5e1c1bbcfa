#pragma once

// The glyph tables and the built-in byte encodings without the rest of the
// foundation, for the encoding tests and fuzzers.

#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GMacExpertEncoding.h"
#include "foundation/text/GMacRomanEncoding.h"
#include "foundation/text/GPDFDocEncoding.h"
#include "foundation/text/GStandardEncoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GWinAnsiEncoding.h"

namespace encoding_test
{
// In the order foundation start creates them, and their removal in the order
// it stops them.
inline void InstallBuiltInEncodings()
{
    GUnicodeEncoding::InitGlyphTables();
    GASCIIEncoding::SetInstance(new GASCIIEncoding);
    GMacRomanEncoding::SetInstance(new GMacRomanEncoding);
    GPDFDocEncoding::SetInstance(new GPDFDocEncoding);
    GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
    GMacExpertEncoding::SetInstance(new GMacExpertEncoding);
    GStandardEncoding::SetInstance(new GStandardEncoding);
    GWinAnsiEncoding::SetInstance(new GWinAnsiEncoding);
}

inline void RemoveBuiltInEncodings()
{
    GUnicodeEncoding::FreeGlyphTables();
    GWinAnsiEncoding::SetInstance(nullptr);
    GUnicodeEncoding::SetInstance(nullptr);
    GStandardEncoding::SetInstance(nullptr);
    GPDFDocEncoding::SetInstance(nullptr);
    GMacRomanEncoding::SetInstance(nullptr);
    GMacExpertEncoding::SetInstance(nullptr);
    GASCIIEncoding::SetInstance(nullptr);
}
} // namespace encoding_test
