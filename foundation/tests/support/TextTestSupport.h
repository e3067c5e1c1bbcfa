#pragma once

// Shared by the text and encoding tests: the foundation started for the whole
// test program, and small builders for byte and UTF-16 buffers.

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "foundation/core/GBuffer.h"
#include "foundation/platform/linux/PLinuxPlatformEncodingFactory.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GMacExpertEncoding.h"
#include "foundation/text/GMacRomanEncoding.h"
#include "foundation/text/GPDFDocEncoding.h"
#include "foundation/text/GStandardEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GWinAnsiEncoding.h"
#include "support/BufferTestSupport.h"
#include "support/FoundationTest.h"

namespace texttest
{
using buffer_test::Bytes;
using buffer_test::Units;

inline GBuffer Bytes(const char* text)
{
    return GBuffer(text);
}

// The installed built-in encodings, as the tests pass them around.
inline GEncoding* ASCII()
{
    return GASCIIEncoding::GetInstance();
}
inline GEncoding* Unicode()
{
    return GUnicodeEncoding::GetInstance();
}
inline GEncoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}
inline GEncoding* MacRoman()
{
    return GMacRomanEncoding::GetInstance();
}
inline GEncoding* WinAnsi()
{
    return GWinAnsiEncoding::GetInstance();
}

// Hex text of a buffer's bytes, for readable failure messages.
inline std::string Hex(const GBuffer& b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < b.GetLength(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(b.GetData()[i]);
        if (i > 0)
            s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}
} // namespace texttest

// Runs the foundation for every test program that includes this header.
inline const bool kTextEncodingsEnvironmentRegistered =
    (::testing::AddGlobalTestEnvironment(new FoundationEnvironment), true);
