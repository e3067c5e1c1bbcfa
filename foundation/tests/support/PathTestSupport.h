#pragma once

// Shared by the path and file-system tests: the foundation started for the
// whole test program (encodings for path texts, message tables for error
// texts), and small helpers that build paths from UTF-8 bytes and read texts
// back as bytes.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "support/EnvironmentScope.h"
#include "support/FoundationTest.h"

namespace pathtest
{

inline ::testing::Environment* const gFoundation =
    ::testing::AddGlobalTestEnvironment(new FoundationEnvironment);

// A path from native (UTF-8 or any other) bytes.
inline GPathName P(const std::string& bytes)
{
    return GPathName::FromNativeBytes(bytes);
}

// A text from UTF-8 bytes.
inline GString S(const std::string& bytes)
{
    return PLinuxPathNameImpBase::FromUnits(PLinuxPathNameImp::DecodeNative(bytes.data(), bytes.size()));
}

inline std::string Text(const GString& text)
{
    return PLinuxPathNameImp::EncodeNative(PLinuxPathNameImpBase::ToUnits(text));
}

inline std::string Text(const GPathName& path)
{
    return path.GetNativeBytes();
}

using ::EnvironmentScope;

} // namespace pathtest
