/*
 * Turns buffers and character codes into standard vectors and strings, so that assertions compare
 * contents and not storage. Bytes and Units, taken over from the buffer helpers, make the input;
 * BytesOf, UnitsOf, CodeBytes and String copy results out, so what they return outlives the
 * buffer. Tests that need the built-in encodings derive from the fixture at the end.
 */
#pragma once

// Helpers for the encoding tests: building byte and UTF-16 buffers from lists,
// reading them back, and installing the built-in encodings without the rest
// of the foundation.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GMacExpertEncoding.h"
#include "foundation/text/GMacRomanEncoding.h"
#include "foundation/text/GPDFDocEncoding.h"
#include "foundation/text/GStandardEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GWinAnsiEncoding.h"
#include "support/BufferTestSupport.h"
#include "support/BuiltInEncodings.h"
#include "foundation/text/GStdStringBridge.h"

namespace encoding_test
{
using buffer_test::Bytes;
using buffer_test::Units;

inline std::vector<unsigned char> BytesOf(const GBuffer& b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(b.GetData());
    return std::vector<unsigned char>(p, p + b.GetLength());
}

inline std::vector<unsigned short> UnitsOf(const GBuffer& b)
{
    std::vector<unsigned short> units;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(b.GetData());
    // The low byte comes first: 0x34 0x12 gives 0x1234. The bound i + 1 leaves out an odd last
    // byte, so check the length separately where that matters.
    for (int i = 0; i + 1 < b.GetLength(); i += 2)
        units.push_back(static_cast<unsigned short>(p[i] | (p[i + 1] << 8)));
    return units;
}

inline std::vector<unsigned char> CodeBytes(const GCharCode& code)
{
    return std::vector<unsigned char>(code.GetData(), code.GetData() + code.GetLength());
}

// No length is passed along; for bytes with a zero among them use Bytes, which takes the size.
inline GBuffer Text(const char* s)
{
    return GBuffer(s);
}

inline std::string String(const GBuffer& b)
{
    return ToStdString(b);
}

class BuiltInEncodingsTest : public ::testing::Test
{
protected:
    // Runs once before the suite's first test, so its tests share the encodings. A derived fixture
    // with its own SetUpTestSuite hides this one and must call it.
    static void SetUpTestSuite() { InstallBuiltInEncodings(); }
    static void TearDownTestSuite() { RemoveBuiltInEncodings(); }
};
} // namespace encoding_test
