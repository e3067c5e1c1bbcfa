#pragma once

// A digest source for watcher tests: the whole content stands in for a
// digest; a file that cannot be read has none.

#include "foundation/core/GBuffer.h"
#include "foundation/files/GPathName.h"
#include "foundation/tests/support/StringTestSupport.h"

#include <fstream>
#include <sstream>
#include <string>

inline bool ContentDigest(const GPathName& file, GBuffer& outDigest)
{
    std::ifstream in(string_test::Utf8(file.GetString()), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    outDigest = GBuffer(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}
