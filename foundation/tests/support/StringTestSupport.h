#pragma once

// Texts to and from UTF-8 std::string, for building inputs and comparing
// results in assertions.

#include <string>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GString.h"

namespace string_test
{
inline std::string Utf8(const GString& text)
{
    const GBuffer bytes = text.GetBytes(GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
    return std::string(bytes.GetData() != nullptr ? bytes.GetData() : "",
                       static_cast<size_t>(bytes.GetLength()));
}

inline GString FromUtf8(const std::string& text)
{
    return GString(text.data(), static_cast<int>(text.size()),
                   GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
}
} // namespace string_test
