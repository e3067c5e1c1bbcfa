#pragma once

// Shared by the preference and localisation tests: the foundation started for
// the whole test program with the Linux line end, and small helpers to read
// and write text through memory streams.

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/core/GBuffer.h"
#include "foundation/files/GPathName.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/BufferTestSupport.h"
#include "support/FoundationTest.h"
#include "support/NativeFiles.h"

namespace prefstest
{
// With the Linux line end for the texts written.
class PrefsEnvironment : public ::FoundationEnvironment
{
public:
    void SetUp() override
    {
        ::FoundationEnvironment::SetUp();
        SetPlatformLineEnds(0, true);
    }
};

inline GString U8(const char* text)
{
    return GString::FromUTF8(text);
}

inline GPathName PathOf(const std::string& native)
{
    return GPathName(GString::FromUTF8(native.c_str()));
}

inline std::string ToUTF8(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

inline std::string ToStd(const GBuffer& bytes)
{
    return ToStdString(bytes);
}

// The text as bytes of the encoding (UTF-16 little-endian for Unicode).
inline GBuffer Encode(const std::string& utf8, GEncoding* encoding)
{
    return GString::FromUTF8(utf8.data(), static_cast<int>(utf8.size())).GetBytes(encoding);
}

using buffer_test::Bytes;

// Everything written through a text writer in an encoding.
template <class Fn> GBuffer WriteText(GEncoding* encoding, bool mark, Fn&& fn)
{
    GBuffer out;
    GMemoryOutStream stream(out);
    GText2BinStream writer(stream, encoding, mark);
    fn(writer);
    return out;
}
} // namespace prefstest
