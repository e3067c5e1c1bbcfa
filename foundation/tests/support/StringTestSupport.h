#pragma once

// Texts to and from UTF-8 std::string, for building inputs and comparing
// results in assertions.

#include <string>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GStdStringBridge.h"

namespace string_test
{
inline std::string Utf8(const GString& text)
{
    return ToStdString(text, GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
}

inline GString FromUtf8(const std::string& text)
{
    return ToGString(text, GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
}
} // namespace string_test
