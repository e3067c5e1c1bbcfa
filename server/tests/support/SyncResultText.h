#pragma once

// The text form of a registration's or subscription's error, as it goes to
// a client in mLngError.

#include "foundation/tests/support/StringTestSupport.h"
#include "server/sync/GCVCBoolResult.h"

#include <string>

inline std::string ErrorText(const GCVCBoolResult& result)
{
    GString text;
    result.mError.ToText(text);
    return string_test::Utf8(text);
}
